/*
 * Keeps the register's periods in memory as parallel columns, so one grid position indexes every
 * per-period vector. Firm names, folded keys and INNs lie end to end in shared byte pools and are
 * reached through offset-and-length spans, while units are stored once and referred to by number.
 * Reading fills the columns from the database; appending, updating and erasing keep them in step
 * and drop the cached firm ranking. Searching scans the folded keys and INNs, and sorting rebuilds
 * the ranking when it is gone, then uses it as the order itself or to break ties.
 */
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
#include <unordered_map>

namespace kesti {

namespace {

// windows-1251 folded for finding and sorting: Latin and Cyrillic letters
// upper case, Ё as Е, blanks and quotes dropped (0).
const std::array<unsigned char, 256> &foldTable()
{
    // Built once on first use. Zero doubles as the mark for "drop this byte", so a folded key
    // never holds a zero byte; headOf and rank rely on that.
    static const std::array<unsigned char, 256> t = [] {
        std::array<unsigned char, 256> f{};
        for (int c = 0; c < 256; ++c)
            f[size_t(c)] = (unsigned char)(c);
        for (int c = 'a'; c <= 'z'; ++c)
            f[size_t(c)] = (unsigned char)(c - 'a' + 'A');
        // In windows-1251 the lower case Cyrillic letters sit 0x20 above their capitals: 0xE0
        // becomes 0xC0.
        for (int c = 0xE0; c <= 0xFF; ++c)
            f[size_t(c)] = (unsigned char)(c - 0x20);
        f[0xA8] = f[0xB8] = 0xC5;   // Ё, ё
        for (int c : {int(' '), int('\t'), int('\n'), int('\r'), int('\v'), int('\f'), 0xA0})
            f[size_t(c)] = 0;
        // Quotes too: «Ромашка», "Ромашка" and Ромашка are one firm to find.
        for (int c : {int('"'), int('\''), 0xAB, 0xBB, 0x84, 0x93, 0x94, 0x91, 0x92})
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

// Packs the first 8 bytes with the first one highest, so comparing two numbers gives the same
// order as comparing the bytes. "AB" becomes 0x4142000000000000; the zero padding puts a shorter
// key before any longer one that begins with it.
uint64_t headOf(std::string_view key)
{
    uint64_t h = 0;
    for (size_t i = 0; i < 8; ++i)
        h = (h << 8) | (i < key.size() ? uint64_t((unsigned char)key[i]) : 0);
    return h;
}

// Marks a period without an inflation index, so no separate flag column is needed.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Returns an offset, not a pointer, so a span stays good when the pool grows and moves. Adding 3
// bytes to a pool of 5 gives {5, 3}.
RegisterList::Span RegisterList::add(std::string &pool, std::string_view bytes)
{
    Span s{uint32_t(pool.size()), uint32_t(bytes.size())};
    pool.append(bytes);
    return s;
}

// A linear search over the distinct unit texts, which suits a register that repeats a few of them.
// Units are compared byte for byte, so two spellings get two numbers.
int RegisterList::unitOf(std::string_view bytes)
{
    for (size_t i = 0; i < units_.size(); ++i)
        if (units_[i] == bytes)
            return int(i);
    units_.emplace_back(bytes);
    return int(units_.size()) - 1;
}

// Adds one element to every per-period column; a column left out here would shift against the
// others. The cached ranking goes first, since a new firm can change the rank of the existing
// ones.
void RegisterList::push(int masId, int start, int end, std::string_view firm, std::string_view unit,
                        std::string_view inn, double inflation, bool hasInflation)
{
    firmRank_.clear();
    firmOrder_.clear();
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

// A limit above zero reads just that many periods, and zero or less reads them all. When `stop` is
// raised the list comes back with what was read so far, so a caller that can stop the reading has
// to check the flag itself.
RegisterList RegisterList::read(fb::Attachment &att, fb::Transaction &tra, int limit, const std::atomic<bool> *stop)
{
    const bool identity = schema::hasTable(att, identityTable());
    const std::string q = fb::quoteName("MAS_ID");
    const std::string firmTable = fb::quoteName(std::string(identityTable().name));
    std::string sql = "select ";
    if (limit > 0)
        sql += "first " + std::to_string(limit) + " ";
    sql += "B." + q + ", B." + fb::quoteName("START") + ", B." + fb::quoteName("END") + ", B." +
           fb::quoteName("FIRM_NAME") + ", B." + fb::quoteName("ED_IZM") + ", B." + fb::quoteName("INDEX_INFL");
    // The first screen takes each period's INN by its key; the whole
    // register reads the identity table apart, in one pass of its own: an
    // index lookup per period costs ten times the register's own scan.
    const bool joined = identity && limit > 0;
    // The null column keeps INN at index 6 in both forms of the query, so one fetch loop serves
    // them.
    sql += joined ? ", F." + fb::quoteName("INN") : std::string(", cast(null as varchar(12))");
    sql += " from " + fb::quoteName("BASIS") + " B";
    if (joined)   // the register's scan stays the outer stream: its natural order
        sql += " left join " + firmTable + " F on F." + q + " = B." + q;
    RegisterList out;
    fb::Statement st;
    st.prepare(att, tra, sql);
    st.open(tra);
    while (st.fetch()) {
        const fb::Message &m = st.out();
        // A missing date becomes 0 and a missing text becomes empty. The inflation number is
        // ignored by push when its column is null.
        out.push(int(m.asInt(0)), m.isNull(1) ? 0 : m.asJulianDay(1), m.isNull(2) ? 0 : m.asJulianDay(2),
                 m.isNull(3) ? std::string_view() : m.asBytes(3), m.isNull(4) ? std::string_view() : m.asBytes(4),
                 m.isNull(6) ? std::string_view() : m.asBytes(6), m.asDouble(5), !m.isNull(5));
        if (stop && stop->load(std::memory_order_relaxed))
            break;
    }
    st.close();
    st.free();
    if (identity && !joined && !out.empty()) {
        // Positions by MAS_ID: the identifiers are dense as the sequence
        // gives them; a hash where they are not.
        const auto [lo, hi] = std::minmax_element(out.masId_.begin(), out.masId_.end());
        // Counted in 64 bits because the distance between two int identifiers can overflow an int.
        // Identifiers 10, 12 and 15 span 6, which is within 4 times 3, so a plain vector of 6
        // slots is used, with -1 in the gaps.
        const int64_t span = int64_t(*hi) - int64_t(*lo) + 1;
        std::vector<int> at;
        std::unordered_map<int, int> sparse;
        if (span <= int64_t(out.size()) * 4) {
            at.assign(size_t(span), -1);
            for (int i = 0; i < out.size(); ++i)
                at[size_t(out.masId_[size_t(i)] - *lo)] = i;
        } else {
            for (int i = 0; i < out.size(); ++i)
                sparse.emplace(out.masId_[size_t(i)], i);
        }
        const int base = *lo;
        st.prepare(att, tra, "select " + q + ", " + fb::quoteName("INN") + " from " + firmTable + " where " +
                                 fb::quoteName("INN") + " is not null");
        st.open(tra);
        while (st.fetch() && !(stop && stop->load(std::memory_order_relaxed))) {
            const int id = int(st.out().asInt(0));
            int i = -1;
            if (!at.empty()) {
                // The bounds are checked before indexing: the identity table may hold a MAS_ID
                // outside the range read, for instance after a stopped first pass.
                if (id >= base && int64_t(id) - base < span)
                    i = at[size_t(id - base)];
            } else if (const auto it = sparse.find(id); it != sparse.end()) {
                i = it->second;
            }
            // Rows with no period in the list are skipped. For the others the empty span stored by
            // push is replaced by one that points at the new text.
            if (i >= 0)
                out.inn_[size_t(i)] = add(out.inns_, st.out().asBytes(1));
        }
        st.close();
        st.free();
    }
    // The doubling of the reading gives back what it took beyond the register.
    for (std::string *pool : {&out.firms_, &out.keys_, &out.inns_})
        pool->shrink_to_fit();
    for (auto *v : {&out.masId_, &out.start_, &out.end_})
        v->shrink_to_fit();
    for (auto *v : {&out.firm_, &out.key_, &out.inn_})
        v->shrink_to_fit();
    out.inflation_.shrink_to_fit();
    out.keyHead_.shrink_to_fit();
    out.unit_.shrink_to_fit();
    return out;
}

// The view points into the pool, so it must not be kept across a push or an update, which may move
// the bytes.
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

// Gathers one position into a value that owns its texts, fit for append or update. A missing index
// is handed out as 0 with hasInflation false, so the internal NaN does not leave the list.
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

// Scans from the front and returns the position of the first match, or -1.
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

// New texts go to the end of the pools and the spans are redirected; the old bytes stay where they
// are, so no other period's span has to move. The key and its head must be replaced together with
// the firm, or searching and sorting would still see the old name.
void RegisterList::update(int i, const Period &p)
{
    firmRank_.clear();
    firmOrder_.clear();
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

// Removes the position from all nine columns, so later periods move down by one and positions held
// by a caller from `i` on no longer fit. Pool bytes and unit texts stay, which keeps the remaining
// spans and unit numbers valid.
void RegisterList::erase(int i)
{
    firmRank_.clear();
    firmOrder_.clear();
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
    // Text made up of nothing but blanks or quotes folds to nothing too, and then every period
    // matches.
    if (needle.empty()) {
        out.resize(size_t(size()));
        for (int i = 0; i < size(); ++i)
            out[size_t(i)] = i;
        return out;
    }
    const std::string_view inns(inns_);
    // Each period's bytes are searched apart rather than the whole pool, so a match cannot run
    // from one period into the next. The INN is compared as stored, with the same folded needle;
    // digits are unchanged by folding.
    for (int i = 0; i < size(); ++i) {
        const Span s = inn_[size_t(i)];
        if (keyBytes(i).find(needle) != std::string_view::npos ||
            (s.size && inns.substr(s.at, s.size).find(needle) != std::string_view::npos))
            out.push_back(i);
    }
    return out;
}

// Fills the cached firm order on demand. Though const, it writes firmRank_ and firmOrder_, so
// calls on one list from several threads need a lock outside. The size test is enough to tell a
// stale cache because push, update and erase clear it.
void RegisterList::rank() const
{
    if (firmRank_.size() == size_t(size()))
        return;
    // The key's first 16 bytes compared as two numbers; the rest only
    // where they agree.
    struct Key {
        uint64_t h0, h1;
        int pos;
    };
    std::vector<Key> keys(static_cast<size_t>(size()));
    for (int i = 0; i < size(); ++i) {
        const std::string_view k = keyBytes(i);
        keys[size_t(i)] = {keyHead_[size_t(i)], k.size() > 8 ? headOf(k.substr(8)) : 0, i};
    }
    std::sort(keys.begin(), keys.end(), [this](const Key &a, const Key &b) {
        if (a.h0 != b.h0)
            return a.h0 < b.h0;
        if (a.h1 != b.h1)
            return a.h1 < b.h1;
        const std::string_view ka = keyBytes(a.pos), kb = keyBytes(b.pos);
        // With both keys at 16 bytes or fewer, equal heads already mean equal keys. The min keeps
        // substr within a shorter key, where a start past the end would throw.
        if (ka.size() > 16 || kb.size() > 16) {
            const int c = ka.substr(std::min<size_t>(16, ka.size())).compare(kb.substr(std::min<size_t>(16, kb.size())));
            if (c != 0)
                return c < 0;
        }
        // Periods of one firm go by start date, then by position. The position makes every
        // comparison decisive, so the ranks are unique and the result is repeatable.
        if (start_[size_t(a.pos)] != start_[size_t(b.pos)])
            return start_[size_t(a.pos)] < start_[size_t(b.pos)];
        return a.pos < b.pos;
    });
    // The two vectors are inverses. Keys C, A, B at positions 0, 1, 2 give the order {1, 2, 0} and
    // the ranks {2, 0, 1}.
    firmOrder_.resize(keys.size());
    firmRank_.resize(keys.size());
    for (size_t r = 0; r < keys.size(); ++r) {
        firmOrder_[r] = keys[r].pos;
        firmRank_[size_t(keys[r].pos)] = uint32_t(r);
    }
}

// Reorders the given positions in place. They must be valid and distinct: a list as long as the
// register is taken to be the whole register and is simply replaced by the cached order.
void RegisterList::sort(std::vector<int> &positions, Column column, bool descending) const
{
    rank();
    if (column == Column::Firm) {
        if (positions.size() == firmOrder_.size())
            positions = firmOrder_;
        else
            std::sort(positions.begin(), positions.end(),
                      [this](int a, int b) { return firmRank_[size_t(a)] < firmRank_[size_t(b)]; });
    } else {
        // Each period's value as a number in the column's order, its rank by
        // firm beside it for the ties.
        std::vector<int> unitRank;
        // Units are ranked once, so each period then costs a lookup instead of a fold and a text
        // comparison.
        if (column == Column::Unit) {
            std::vector<int> u(units_.size());
            for (size_t i = 0; i < u.size(); ++i)
                u[i] = int(i);
            std::sort(u.begin(), u.end(),
                      [&](int a, int b) { return foldBytes(units_[size_t(a)]) < foldBytes(units_[size_t(b)]); });
            unitRank.resize(u.size());
            for (size_t r = 0; r < u.size(); ++r)
                unitRank[size_t(u[r])] = int(r);
        }
        auto valueOf = [&](int i) -> uint64_t {
            switch (column) {
            case Column::Start: return uint64_t(uint32_t(start_[size_t(i)]));
            case Column::End: return uint64_t(uint32_t(end_[size_t(i)]));
            case Column::Unit: return uint64_t(unitRank[unit_[size_t(i)]]);
            case Column::Inflation: {
                const double x = inflation_[size_t(i)];
                if (std::isnan(x))
                    return 0;   // no index before any index
                uint64_t bits = 0;
                std::memcpy(&bits, &x, sizeof bits);
                // Turns the double's bits into an unsigned number with the same order: positives
                // get the top bit set, negatives are inverted so that larger magnitudes come
                // first. 1.0 gives 0xBFF0000000000000 and -1.0 gives 0x400FFFFFFFFFFFFF. No real
                // number yields 0, which is left for the missing index.
                return (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
            }
            case Column::Inn: {
                // Up to 12 characters in base 12: a digit as itself and one,
                // anything else after the digits, nothing before them.
                const Span s = inn_[size_t(i)];
                uint64_t v = 0;
                for (uint32_t k = 0; k < 12; ++k) {
                    const unsigned char c = k < s.size ? (unsigned char)inns_[s.at + k] : 0;
                    // "77" starts with the digits 8, 8 and then ten zeros, so it sorts before
                    // "770", whose third digit is 1. Twelve base-12 digits fit easily in 64 bits;
                    // characters past the twelfth do not count.
                    v = v * 12 + (k >= s.size ? 0 : (c >= '0' && c <= '9') ? uint64_t(c - '0' + 1) : 11);
                }
                return v;
            }
            case Column::Firm: break;
            }
            return 0;
        };
        struct Entry {
            uint64_t value;
            uint32_t rank;
        };
        std::vector<Entry> e(positions.size());
        for (size_t k = 0; k < positions.size(); ++k)
            e[k] = {valueOf(positions[k]), firmRank_[size_t(positions[k])]};
        std::sort(e.begin(), e.end(),
                  [](const Entry &a, const Entry &b) { return a.value != b.value ? a.value < b.value : a.rank < b.rank; });
        // Ranks are unique, so the rank alone leads back to the position and the entries need not
        // carry it.
        for (size_t k = 0; k < e.size(); ++k)
            positions[k] = firmOrder_[e[k].rank];
    }
    // Reversing the finished list turns the ties round as well: equal values then run backwards by
    // firm.
    if (descending)
        std::reverse(positions.begin(), positions.end());
}

// Counts reserved capacity rather than used size. The capacity of masId_ stands for the start and
// end columns too, as the three grow and shrink together.
size_t RegisterList::memoryBytes() const
{
    return masId_.capacity() * sizeof(int) * 3 + inflation_.capacity() * sizeof(double) + firms_.capacity() +
           keys_.capacity() + inns_.capacity() + (firm_.capacity() + key_.capacity() + inn_.capacity()) * sizeof(Span) +
           keyHead_.capacity() * sizeof(uint64_t) + unit_.capacity() * sizeof(uint16_t) +
           firmRank_.capacity() * sizeof(uint32_t) + firmOrder_.capacity() * sizeof(int);
}

} // namespace kesti
