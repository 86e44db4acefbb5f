#include "data/registerlist.h"

#include "data/catalogue.h"
#include "data/codec.h"
#include "data/fb.h"
#include "data/schema.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace kesti {

namespace {

// windows-1251 folded for finding and sorting: Latin and Cyrillic letters
// upper case, Ё as Е, blanks dropped (0).
const std::array<unsigned char, 256> &foldTable()
{
    static const std::array<unsigned char, 256> t = [] {
        std::array<unsigned char, 256> f{};
        for (int c = 0; c < 256; ++c)
            f[size_t(c)] = (unsigned char)(c);
        for (int c = 'a'; c <= 'z'; ++c)
            f[size_t(c)] = (unsigned char)(c - 'a' + 'A');
        for (int c = 0xE0; c <= 0xFF; ++c)
            f[size_t(c)] = (unsigned char)(c - 0x20);
        f[0xA8] = f[0xB8] = 0xC5;   // Ё, ё
        for (int c : {int(' '), int('\t'), int('\n'), int('\r'), int('\v'), int('\f'), 0xA0})
            f[size_t(c)] = 0;
        return f;
    }();
    return t;
}

std::string foldBytes(std::string_view bytes)
{
    const auto &f = foldTable();
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes)
        if (f[c])
            out.push_back(char(f[c]));
    return out;
}

uint64_t headOf(std::string_view key)
{
    uint64_t h = 0;
    for (size_t i = 0; i < 8; ++i)
        h = (h << 8) | (i < key.size() ? uint64_t((unsigned char)key[i]) : 0);
    return h;
}

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

} // namespace

RegisterList::Span RegisterList::add(std::string &pool, std::string_view bytes)
{
    Span s{uint32_t(pool.size()), uint32_t(bytes.size())};
    pool.append(bytes);
    return s;
}

int RegisterList::unitOf(std::string_view bytes)
{
    for (size_t i = 0; i < units_.size(); ++i)
        if (units_[i] == bytes)
            return int(i);
    units_.emplace_back(bytes);
    return int(units_.size()) - 1;
}

void RegisterList::push(int masId, int start, int end, std::string_view firm, std::string_view unit,
                        std::string_view inn, double inflation, bool hasInflation)
{
    masId_.push_back(masId);
    start_.push_back(start);
    end_.push_back(end);
    inflation_.push_back(hasInflation ? inflation : kNone);
    firm_.push_back(add(firms_, firm));
    const std::string key = foldBytes(firm);
    key_.push_back(add(keys_, key));
    keyHead_.push_back(headOf(key));
    inn_.push_back(add(inns_, inn));
    unit_.push_back(uint16_t(unitOf(unit)));
}

RegisterList RegisterList::read(fb::Attachment &att, fb::Transaction &tra, int limit, const std::atomic<bool> *stop)
{
    const bool identity = schema::hasTable(att, identityTable());
    const std::string q = fb::quoteName("MAS_ID");
    std::string sql = "select ";
    if (limit > 0)
        sql += "first " + std::to_string(limit) + " ";
    sql += "B." + q + ", B." + fb::quoteName("START") + ", B." + fb::quoteName("END") + ", B." +
           fb::quoteName("FIRM_NAME") + ", B." + fb::quoteName("ED_IZM") + ", B." + fb::quoteName("INDEX_INFL") + ", " +
           (identity ? "F." + fb::quoteName("INN") : std::string("cast(null as varchar(12))")) + " from " +
           fb::quoteName("BASIS") + " B";
    // The left join keeps the register's own scan as the outer stream: the
    // natural order the table objects list it in.
    if (identity)
        sql += " left join " + fb::quoteName(std::string(identityTable().name)) + " F on F." + q + " = B." + q;
    fb::Statement st;
    st.prepare(att, tra, sql);
    RegisterList out;
    st.open(tra);
    while (st.fetch()) {
        const fb::Message &m = st.out();
        out.push(int(m.asInt(0)), m.isNull(1) ? 0 : m.asJulianDay(1), m.isNull(2) ? 0 : m.asJulianDay(2),
                 m.isNull(3) ? std::string_view() : m.asBytes(3), m.isNull(4) ? std::string_view() : m.asBytes(4),
                 m.isNull(6) ? std::string_view() : m.asBytes(6), m.asDouble(5), !m.isNull(5));
        if (stop && stop->load(std::memory_order_relaxed))
            break;
    }
    st.close();
    st.free();
    return out;
}

std::string_view RegisterList::firmBytes(int i) const
{
    const Span s = firm_[size_t(i)];
    return std::string_view(firms_).substr(s.at, s.size);
}

std::string_view RegisterList::keyBytes(int i) const
{
    const Span s = key_[size_t(i)];
    return std::string_view(keys_).substr(s.at, s.size);
}

QString RegisterList::firm(int i) const { return cp1251::decode(firmBytes(i)); }
QString RegisterList::unit(int i) const { return cp1251::decode(units_[unit_[size_t(i)]]); }

QString RegisterList::inn(int i) const
{
    const Span s = inn_[size_t(i)];
    return QString::fromLatin1(inns_.data() + s.at, qsizetype(s.size));
}

RegisterList::Period RegisterList::period(int i) const
{
    Period p;
    p.masId = masId(i);
    p.start = start(i);
    p.end = end(i);
    p.firm = firm(i);
    p.unit = unit(i);
    p.inn = inn(i);
    p.hasInflation = hasInflation(i);
    p.inflation = p.hasInflation ? inflation(i) : 0;
    return p;
}

int RegisterList::find(int id) const
{
    const auto it = std::find(masId_.begin(), masId_.end(), id);
    return it == masId_.end() ? -1 : int(it - masId_.begin());
}

void RegisterList::append(const Period &p)
{
    push(p.masId, p.start, p.end, cp1251::encode(p.firm), cp1251::encode(p.unit), p.inn.toLatin1().toStdString(),
         p.inflation, p.hasInflation);
}

void RegisterList::update(int i, const Period &p)
{
    const size_t at = size_t(i);
    const std::string firm = cp1251::encode(p.firm), key = foldBytes(firm);
    masId_[at] = p.masId;
    start_[at] = p.start;
    end_[at] = p.end;
    inflation_[at] = p.hasInflation ? p.inflation : kNone;
    firm_[at] = add(firms_, firm);
    key_[at] = add(keys_, key);
    keyHead_[at] = headOf(key);
    inn_[at] = add(inns_, p.inn.toLatin1().toStdString());
    unit_[at] = uint16_t(unitOf(cp1251::encode(p.unit)));
}

void RegisterList::erase(int i)
{
    const auto drop = [i](auto &v) { v.erase(v.begin() + i); };
    drop(masId_);
    drop(start_);
    drop(end_);
    drop(inflation_);
    drop(firm_);
    drop(key_);
    drop(keyHead_);
    drop(inn_);
    drop(unit_);
}

std::string RegisterList::folded(const QString &text) { return foldBytes(cp1251::encode(text)); }

std::vector<int> RegisterList::matching(const QString &text) const
{
    const std::string needle = folded(text);
    std::vector<int> out;
    if (needle.empty()) {
        out.resize(size_t(size()));
        for (int i = 0; i < size(); ++i)
            out[size_t(i)] = i;
        return out;
    }
    const std::string_view inns(inns_);
    for (int i = 0; i < size(); ++i) {
        const Span s = inn_[size_t(i)];
        if (keyBytes(i).find(needle) != std::string_view::npos ||
            (s.size && inns.substr(s.at, s.size).find(needle) != std::string_view::npos))
            out.push_back(i);
    }
    return out;
}

void RegisterList::sort(std::vector<int> &positions, Column column, bool descending) const
{
    // The units' order once, not per comparison.
    std::vector<int> unitRank;
    if (column == Column::Unit) {
        std::vector<int> u(units_.size());
        for (size_t i = 0; i < u.size(); ++i)
            u[i] = int(i);
        std::sort(u.begin(), u.end(), [&](int a, int b) { return foldBytes(units_[size_t(a)]) < foldBytes(units_[size_t(b)]); });
        unitRank.resize(u.size());
        for (size_t r = 0; r < u.size(); ++r)
            unitRank[size_t(u[r])] = int(r);
    }
    // -1, 0, 1 by the column alone.
    auto byFirm = [this](int a, int b) {
        const uint64_t ha = keyHead_[size_t(a)], hb = keyHead_[size_t(b)];
        if (ha != hb)
            return ha < hb ? -1 : 1;
        const int c = keyBytes(a).compare(keyBytes(b));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    };
    auto byColumn = [&](int a, int b) {
        auto three = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
        switch (column) {
        case Column::Start: return three(start_[size_t(a)], start_[size_t(b)]);
        case Column::End: return three(end_[size_t(a)], end_[size_t(b)]);
        case Column::Firm: return byFirm(a, b);
        case Column::Unit: return three(unitRank[unit_[size_t(a)]], unitRank[unit_[size_t(b)]]);
        case Column::Inflation: {
            // No index before any index.
            const double x = inflation_[size_t(a)], y = inflation_[size_t(b)];
            const bool nx = std::isnan(x), ny = std::isnan(y);
            if (nx || ny)
                return nx == ny ? 0 : nx ? -1 : 1;
            return three(x, y);
        }
        case Column::Inn: {
            const Span x = inn_[size_t(a)], y = inn_[size_t(b)];
            const int c = std::string_view(inns_).substr(x.at, x.size).compare(std::string_view(inns_).substr(y.at, y.size));
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        }
        return 0;
    };
    std::sort(positions.begin(), positions.end(), [&](int a, int b) {
        int c = byColumn(a, b);
        if (descending)
            c = -c;
        if (c == 0 && column != Column::Firm)
            c = byFirm(a, b);
        if (c == 0 && column != Column::Start)
            c = start_[size_t(a)] < start_[size_t(b)] ? -1 : start_[size_t(a)] > start_[size_t(b)] ? 1 : 0;
        return c != 0 ? c < 0 : a < b;
    });
}

size_t RegisterList::memoryBytes() const
{
    return masId_.capacity() * sizeof(int) * 3 + inflation_.capacity() * sizeof(double) + firms_.capacity() +
           keys_.capacity() + inns_.capacity() + (firm_.capacity() + key_.capacity() + inn_.capacity()) * sizeof(Span) +
           keyHead_.capacity() * sizeof(uint64_t) + unit_.capacity() * sizeof(uint16_t);
}

} // namespace kesti
