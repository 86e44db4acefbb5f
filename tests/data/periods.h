#pragma once
// Periods and statement lines put in through the table objects, the way
// the register and the entry windows do it; for the tests and the benches
// alike (no test framework here).
#include "data/tdb.h"

#include <QVariant>

#include <utility>
#include <vector>

namespace kesti::test {

using Fields = std::vector<std::pair<const char *, QVariant>>;
using Lines = std::vector<std::pair<const char *, double>>;

// A new period appended to the register with these fields and posted (not
// committed); its MAS_ID.
inline int appendPeriod(TDB &db, const Fields &fields)
{
    TTable &b = db.BASIS();
    b.append();
    for (const auto &[name, value] : fields)
        b.setValue(name, value);
    b.post();
    return b.asInt("MAS_ID");
}

// Commits by a refresh and makes the period current again; false when it
// is not found.
inline bool refreshOnPeriod(TDB &db, int masId)
{
    db.refresh();
    return db.BASIS().locate(masId);
}

// Types the lines into the period's row of a table (creating it) and posts.
inline void enter(TDB &db, const char *table, const Lines &lines)
{
    TTable &t = db.table(table);
    t.edit();
    for (const auto &[name, value] : lines)
        t.setValue(name, value);
    t.post();
}

} // namespace kesti::test
