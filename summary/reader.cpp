// The table across firms from a database: the register in one select, the
// lines of every period in one more, the figures of the periods the table
// takes computed on a few threads while the lines are read.
#include "summary/summary.h"

#include "data/codec.h"
#include "data/connection.h"
#include "data/fb.h"
#include "data/schema.h"
#include "entry/calculated_lines.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <unordered_set>

namespace kesti::summary {

namespace {

std::string q(std::string_view name) { return fb::quoteName(name); }

std::string alias(size_t i) { return "T" + std::to_string(i); }

// The stored number columns of a table, by catalogue index.
std::vector<int> numberColumns(const Table &t)
{
    std::vector<int> out;
    for (size_t c = 1; c < t.columns.size(); ++c)
        if (isStoredColumn(t.columns[c].kind) && t.columns[c].type == ColumnType::Double)
            out.push_back(int(c));
    return out;
}

// The rows of one period as the lines select gave them.
class BatchRows final : public StoredRows {
public:
    struct Slot {
        bool read = false;   // the select took the table
        bool has = false;
        std::array<double, kMaxLineColumns> value{};
        std::array<unsigned char, kMaxLineColumns> empty{};
    };
    std::vector<Slot> parts = std::vector<Slot>(neededTables().size());

    const double *values(const Table &t) const override
    {
        const Slot &s = slot(t);
        return s.has ? s.value.data() : nullptr;
    }
    bool isEmpty(const Table &t, int column) const override
    {
        const Slot &s = slot(t);
        return !s.has || s.empty[size_t(column)];
    }

private:
    const Slot &slot(const Table &t) const
    {
        const std::vector<const Table *> &all = neededTables();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == &t && parts[i].read)
                return parts[i];
        throw Error("Сводная таблица не читает таблицу " + std::string(t.name));
    }
};

// The fields of the register the figures take, after MAS_ID.
constexpr std::string_view kRecord[] = {"FIRM_NAME", "START", "END", "ED_IZM", "INDEX_INFL",
                                        "RABOT",     "DECIMAL", "R_K", "R_P"};

std::string recordFields(bool withIdentity)
{
    std::string s = "B." + q("MAS_ID");
    for (std::string_view f : kRecord)
        s += ", B." + q(f);
    s += withIdentity ? ", F." + q("INN") + ", F." + q("ORIGIN") : ", null, null";
    return s;
}

std::string identityJoin(bool withIdentity)
{
    return withIdentity ? " left join " + q(identityTable().name) + " F on F." + q("MAS_ID") + " = B." + q("MAS_ID")
                        : std::string();
}

PeriodInfo periodOf(const fb::Message &m)
{
    PeriodInfo p;
    analysis::Period &r = p.period;
    r.masId = int(m.asInt(0));
    r.firmName = cp1251::decode(m.asBytes(1));
    if (!m.isNull(2))
        r.start = QDate::fromJulianDay(m.asJulianDay(2));
    if (!m.isNull(3))
        r.end = QDate::fromJulianDay(m.asJulianDay(3));
    r.unit = cp1251::decode(m.asBytes(4));
    r.inflationIndex = m.asDouble(5);
    r.employees = int(m.asInt(6));
    r.decimals = int(m.asInt(7));
    r.rK = int(m.asInt(8));
    r.rP = int(m.asInt(9));
    if (!m.isNull(10))
        p.inn = cp1251::decode(m.asBytes(10)).trimmed();
    if (!m.isNull(11))
        r.origin = cp1251::decode(m.asBytes(11)).trimmed();
    return p;
}

// Where each table's fields begin in a lines select, after its MAS_ID.
struct Layout {
    std::vector<size_t> slot;                // per table: its index in neededTables()
    std::vector<std::vector<int>> columns;   // per table
    std::vector<int> first;                  // field of its MAS_ID
};

Layout layout(const std::vector<const Table *> &tables, int firstField)
{
    Layout l;
    int field = firstField;
    const std::vector<const Table *> &all = neededTables();
    for (const Table *t : tables) {
        l.slot.push_back(size_t(std::find(all.begin(), all.end(), t) - all.begin()));
        l.columns.push_back(numberColumns(*t));
        l.first.push_back(field);
        field += 1 + int(l.columns.back().size());
    }
    return l;
}

void fill(BatchRows &rows, const fb::Message &m, const Layout &l)
{
    for (BatchRows::Slot &s : rows.parts)
        s.read = false;
    for (size_t t = 0; t < l.columns.size(); ++t) {
        BatchRows::Slot &s = rows.parts[l.slot[t]];
        const int first = l.first[t];
        s.read = true;
        s.has = !m.isNull(first);
        if (!s.has)
            continue;
        s.value.fill(0);
        s.empty.fill(1);
        const std::vector<int> &cols = l.columns[t];
        for (size_t i = 0; i < cols.size(); ++i) {
            const int f = first + 1 + int(i);
            if (m.isNull(f))
                continue;
            s.value[size_t(cols[i])] = m.asDouble(f);
            s.empty[size_t(cols[i])] = 0;
        }
    }
}

std::string selectOf(const std::vector<const Table *> &tables, std::string fields, const std::string &from)
{
    std::string joins;
    for (size_t i = 0; i < tables.size(); ++i) {
        const Table &t = *tables[i];
        const std::string a = alias(i);
        fields += ", " + a + "." + q("MAS_ID");
        for (int c : numberColumns(t))
            fields += ", " + a + "." + q(t.columns[size_t(c)].name);
        joins += " left join " + q(t.name) + " " + a + " on " + a + "." + q("MAS_ID") + " = B." + q("MAS_ID");
    }
    return "select " + fields + " from " + from + joins;
}

// Periods asked for by one statement: MAS_ID in a list of this many.
constexpr size_t kInList = 128;

// At most this many connections read at once, each at least this many periods.
constexpr size_t kParts = 4;
constexpr size_t kLeastPerPart = 500;

} // namespace

std::string linesSelect(bool withIdentity, bool withRecord)
{
    return selectOf(neededTables(), withRecord ? recordFields(withIdentity) : "B." + q("MAS_ID"),
                    q("BASIS") + " B" + (withRecord ? identityJoin(withIdentity) : ""));
}

std::vector<PeriodInfo> readPeriods(fb::Attachment &att, fb::Transaction &tra)
{
    const bool identity = schema::hasTable(att, identityTable());
    fb::Statement s;
    s.prepare(att, tra,
              "select " + recordFields(identity) + " from " + q("BASIS") + " B" + identityJoin(identity) +
                  " order by B." + q("MAS_ID"));
    s.open(tra);
    std::vector<PeriodInfo> out;
    while (s.fetch())
        out.push_back(periodOf(s.out()));
    s.close();
    return out;
}

FirmTable read(fb::Attachment &att, fb::Transaction &tra, const ConnectParams &params, const Options &options,
               const Progress &progress)
{
    const std::vector<PeriodInfo> periods = readPeriods(att, tra);
    const std::vector<Choice> chosen = choose(periods, options);
    // MAS_ID -> index into periods, for the periods whose figures are needed.
    std::unordered_map<int, size_t> wanted;
    for (const Choice &c : chosen) {
        wanted.emplace(periods[c.period].period.masId, c.period);
        if (c.previous)
            wanted.emplace(periods[*c.previous].period.masId, *c.previous);
    }
    const size_t total = wanted.size();
    if (progress && !progress(0, total))
        throw Cancelled();
    std::unordered_map<int, Figures> computed;
    if (wanted.empty())
        return assemble(periods, chosen, computed, options);

    // The engine spends its time taking the lines out of the records, and
    // does so on several connections at once: the periods are split into
    // ranges of MAS_ID, each read and computed on a thread of its own with
    // a connection of its own (the caller's for the first).
    // The periods shown take every needed table; a previous period only
    // what its change takes.
    std::unordered_set<int> shown;
    for (const Choice &c : chosen)
        shown.insert(periods[c.period].period.masId);
    std::vector<int> ids;
    ids.reserve(wanted.size());
    for (const auto &[masId, index] : wanted)
        ids.push_back(masId);
    std::sort(ids.begin(), ids.end());
    const size_t parts = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kParts);
    const size_t per = std::max<size_t>((ids.size() + parts - 1) / parts, kLeastPerPart);
    struct Part {
        std::vector<int> full, change;   // MAS_IDs, ascending
        std::vector<std::pair<int, Figures>> figures;
    };
    std::vector<Part> ranges;
    for (size_t i = 0; i < ids.size(); i += per) {
        Part part;
        for (size_t k = i; k < std::min(ids.size(), i + per); ++k)
            (shown.count(ids[k]) ? part.full : part.change).push_back(ids[k]);
        ranges.push_back(std::move(part));
    }

    std::atomic<size_t> done{0};
    std::atomic<bool> stop{false};
    std::string marks;
    for (size_t i = 0; i < kInList; ++i)
        marks += i ? ", ?" : "?";
    const std::string where = " where B." + q("MAS_ID") + " in (" + marks + ")";
    const std::string from = q("BASIS") + " B";
    const std::vector<const Table *> &narrow = changeTables();
    const Layout fullLayout = layout(neededTables(), 1), changeLayout = layout(narrow, 1);
    const std::string fullSql = selectOf(neededTables(), "B." + q("MAS_ID"), from) + where;
    const std::string changeSql = selectOf(narrow, "B." + q("MAS_ID"), from) + where;
    const auto work = [&](Part &part, fb::Attachment &a, fb::Transaction &t) {
        BatchRows rows;
        std::unordered_set<int> seen;
        for (const bool full : {true, false}) {
            const std::vector<int> &list = full ? part.full : part.change;
            if (list.empty())
                continue;
            fb::Statement s;
            s.prepare(a, t, full ? fullSql : changeSql);
            const Layout &l = full ? fullLayout : changeLayout;
            for (size_t from = 0; from < list.size() && !stop; from += kInList) {
                // A short last list repeats its last period.
                for (size_t i = 0; i < kInList; ++i)
                    s.in().setInt(int(i), list[std::min(list.size() - 1, from + i)]);
                s.open(t);
                while (!stop && s.fetch()) {
                    const fb::Message &m = s.out();
                    const int masId = int(m.asInt(0));
                    const auto w = wanted.find(masId);
                    if (w == wanted.end() || !seen.insert(masId).second)
                        continue;
                    fill(rows, m, l);
                    const PeriodInfo &p = periods[w->second];
                    part.figures.emplace_back(masId, full ? figures(p, rows) : changeFigures(p, rows));
                    ++done;
                }
                s.close();
            }
        }
    };
    std::vector<std::future<void>> running;
    for (size_t i = 0; i < ranges.size(); ++i)
        running.push_back(std::async(std::launch::async, [&, i] {
            if (i == 0)
                return work(ranges[i], att, tra);
            fb::Attachment own = fb::Attachment::attach(params);
            fb::Transaction t;
            t.start(own, fb::TransactionKind::Default);
            work(ranges[i], own, t);
            t.commit();
            own.detach();
        }));
    bool cancelled = false;
    for (std::future<void> &f : running)
        while (f.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            if (progress && !cancelled && !progress(done, total)) {
                cancelled = true;
                stop = true;
            }
    for (std::future<void> &f : running)
        f.get();   // the first failure, with its message
    if (cancelled)
        throw Cancelled();
    computed.reserve(total);
    for (Part &part : ranges)
        for (auto &[masId, f] : part.figures)
            computed.emplace(masId, std::move(f));
    if (progress)
        progress(total, total);
    return assemble(periods, chosen, computed, options);
}

} // namespace kesti::summary
