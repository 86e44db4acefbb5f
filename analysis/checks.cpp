/*
 * Evaluates the control ratios of kCheckDefs and lists the tables they need. One template does the
 * checking for both a connected database and a set of stored rows, so the two entry points apply
 * identical rules. Each result starts as not applicable and gets a difference and a verdict only
 * once both forms prove to be present.
 */
#include "analysis/checks.h"

#include "data/tdb.h"
#include "entry/amount.h"
#include "entry/calculated_lines.h"

#include <algorithm>

namespace kesti::analysis {

std::vector<std::string_view> checkTables()
{
    std::vector<std::string_view> names;
    const auto add = [&names](std::string_view name) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    for (const CheckDef &d : kCheckDefs)
        for (const CheckSide *side : {&d.left, &d.right}) {
            add(side->table);
            const CompiledLines *c = calculatedLines(side->table);
            // A closing table's lines follow from its companions, so those are listed too, and
            // add() drops names already there.
            if (c && c->isClosing())
                for (const Table *companion : {c->opening, c->increase, c->decrease})
                    add(companion->name);
        }
    return names;
}

namespace {

template <class Rows> std::vector<CheckResult> checksOf(Rows &db)
{
    std::vector<CheckResult> out;
    out.reserve(kCheckDefs.size());
    for (const CheckDef &d : kCheckDefs) {
        CheckResult r{&d};
        r.leftEmpty = lineIsEmpty(db, d.left.table, d.left.column);
        r.rightEmpty = lineIsEmpty(db, d.right.table, d.right.column);
        if (!r.leftEmpty)
            r.left = lineAmount(db, d.left.table, d.left.column);
        if (!r.rightEmpty)
            r.right = lineAmount(db, d.right.table, d.right.column);
        // One empty side still counts as 0: with both forms present, an empty left and a right of
        // 5 give a difference of -5 and Differs.
        if ((!r.leftEmpty || !r.rightEmpty) && formHasRow(db, d.left.table) && formHasRow(db, d.right.table)) {
            if (!Amount::trySub(r.left, r.right, r.difference))
                throw Error("Разность сторон соотношения «" + std::string(d.text) + "» " + Amount::kRangeText);
            r.state = r.difference.count() == 0 ? CheckState::Holds : CheckState::Differs;
        }
        out.push_back(r);
    }
    return out;
}

} // namespace

std::vector<CheckResult> runChecks(TDB &db) { return checksOf(db); }
std::vector<CheckResult> runChecks(const StoredRows &rows) { return checksOf(rows); }

} // namespace kesti::analysis
