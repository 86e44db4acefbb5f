#include "data/tdbrows.h"

#include "data/error.h"
#include "data/schema.h"
#include "data/tdb_impl.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

namespace kesti {

namespace {
// Periods per slice: one statement per table for 64 neighbouring periods
// costs about a third of a period's separate selects per period.
constexpr int kSlice = 64;
} // namespace

void PeriodRows::readSlice(fb::Attachment &att, fb::Transaction &tra, TableObj &t, int from, int to)
{
    Kept &k = of(t);
    if (!k.bySlice.prepared())
        k.bySlice.prepare(att, tra, schema::selectAll(t.def_, true) + " where " + fb::quoteName("MAS_ID") +
                                       " between ? and ?");
    k.slice.reset(from, to);
    k.bySlice.in().setInt(0, from);
    k.bySlice.in().setInt(1, to);
    k.bySlice.open(tra);
    Row r;
    while (k.bySlice.fetch()) {
        t.readRow(r, k.bySlice.out());
        if (!r.null[0]) {
            const int masId = int(r.num[0]);
            k.slice.put(masId, std::move(r));
        }
        r = Row();
    }
    k.bySlice.close();
}

void PeriodRows::readOne(fb::Attachment &att, fb::Transaction &tra, TableObj &t, bool hasPeriod, int masId)
{
    t.cur_ = -1;
    if (!hasPeriod)
        return;
    Kept &k = of(t);
    if (k.slice.covers(masId)) {
        if (const Row *kept = k.slice.find(masId)) {
            t.row_ = *kept;
            t.cur_ = 0;
        }
        return;
    }
    if (!k.byMasId.prepared())
        k.byMasId.prepare(att, tra, schema::selectByMasId(t.def_, true));
    k.byMasId.in().setInt(0, masId);
    k.byMasId.open(tra);
    if (k.byMasId.fetch()) {
        t.readRow(t.row_, k.byMasId.out());
        t.cur_ = 0;
    }
    k.byMasId.close();
}

void PeriodRows::read(fb::Attachment &att, fb::Transaction &tra, const std::vector<TTable *> &reading,
                      bool hasPeriod, int masId)
{
    if (!hasPeriod) {
        for (TTable *s : reading)
            readOne(att, tra, impl(s), false, 0);
        return;
    }
    // A first visit costs what the separate selects cost; a step to a
    // neighbour (an arrow key, the next period of an analysis) reads the
    // periods ahead in that direction for every table at once.
    auto covered = [&] { return reading.empty() || of(impl(reading.front())).slice.covers(masId); };
    const bool walking = last_ && masId != *last_ && std::abs(long(masId) - long(*last_)) <= 2;
    if (walking && !covered()) {
        const long from = masId > *last_ ? masId : std::max(long(INT_MIN), long(masId) - (kSlice - 1));
        const long to = masId > *last_ ? std::min(long(INT_MAX), long(masId) + (kSlice - 1)) : masId;
        for (TTable *s : reading)
            readSlice(att, tra, impl(s), int(from), int(to));
    }
    if (covered()) {
        for (TTable *s : reading)
            readOne(att, tra, impl(s), true, masId);
    } else {
        readTogether(att, tra, reading, masId);
    }
    last_ = masId;
}

void PeriodRows::readTogether(fb::Attachment &att, fb::Transaction &tra, const std::vector<TTable *> &reading,
                              int masId)
{
    // Left joins from the one-row system table: each table's row by its
    // MAS_ID, no row where it has none. The engine's work is that of the
    // separate selects, without their round trips. Each table's columns as
    // T.*: the engine prepares that in a good deal less time than the
    // same columns by name, which a first visit waits for.
    if (!together_.prepared()) {
        std::string list, from = " from RDB$DATABASE";
        int n = 0;
        for (TTable *s : reading) {
            const std::string a = "T" + std::to_string(++n);
            list += (list.empty() ? "" : ", ") + a + ".RDB$DB_KEY, " + a + ".*";
            from += " left join " + fb::quoteName(impl(s).def_.name) + " " + a + " on " + a + "." +
                    fb::quoteName("MAS_ID") + " = ?";
        }
        together_.prepare(att, tra, "select " + list + from);
        try {
            placeTogether(reading);
        } catch (...) {
            together_.free();
            throw;
        }
    }
    for (int i = 0; i < int(reading.size()); ++i)
        together_.in().setInt(i, masId);
    together_.open(tra);
    const bool got = together_.fetch();
    for (size_t i = 0; i < reading.size(); ++i) {
        TableObj &t = impl(reading[i]);
        const Placed &p = placed_[i];
        t.cur_ = -1;
        if (got && !together_.out().isNull(p.first)) {
            t.readRow(t.row_, together_.out(), p.first, &p.columns);
            t.cur_ = 0;
        }
    }
    together_.close();
}

void PeriodRows::placeTogether(const std::vector<TTable *> &reading)
{
    // The fields come table by table, each after its key, in the order
    // the database keeps the table's columns; a column the program does
    // not know is passed over.
    const fb::Message &out = together_.out();
    placed_.assign(reading.size(), Placed());
    int f = 0;
    for (size_t i = 0; i < reading.size(); ++i) {
        const TableObj &t = impl(reading[i]);
        Placed &p = placed_[i];
        p.first = f++;
        std::vector<char> seen(t.def_.columns.size(), 0);
        for (; f < out.count(); ++f) {
            const std::string name = out.fieldName(f);
            if (name == "DB_KEY")
                break;   // the next table's key
            const int c = t.def_.indexOf(name);
            const bool stored = c >= 0 && std::find(t.stored_.begin(), t.stored_.end(), c) != t.stored_.end();
            p.columns.push_back(stored ? c : -1);
            if (stored)
                seen[size_t(c)] = 1;
        }
        for (int c : t.stored_)
            if (!seen[size_t(c)])
                throw Error("В таблице " + std::string(t.def_.name) + " базы данных нет столбца " +
                            std::string(t.def_.columns[size_t(c)].name));
    }
}

void PeriodRows::drop()
{
    for (auto &[t, k] : kept_) {
        k.slice.clear();
        k.byMasId.close();
    }
    last_.reset();
}

void PeriodRows::free()
{
    kept_.clear();   // their statements freed with them
    last_.reset();
    together_.free();
    placed_.clear();
}

} // namespace kesti
