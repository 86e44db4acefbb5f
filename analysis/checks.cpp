/*
 * Evaluates each control ratio of kCheckDefs on the current period and hands the results to the
 * page of the checks. For a ratio, runChecks() asks whether its two lines are empty, takes their
 * values through value() and turns them into Amounts, so equality is tested on exact decimal
 * counts and not on doubles. Table rows are evaluated once per run and shared by the checks
 * through a local cache. computeT7_03() only spreads the results over arrays, while checkTables()
 * derives from the same list which tables must be available.
 */
#include "analysis/checks.h"

#include "data/tdb.h"
#include "entry/amount.h"
#include "entry/calculated_lines.h"

#include <algorithm>
#include <array>
#include <map>

namespace kesti::analysis {

namespace {

// The values of one table's current row, calculated lines included.
struct Evaluated {
    std::array<double, kMaxLineColumns> row{};
};

// The cache keys are views of the literals in kCheckDefs, which live as long as the program, so no
// name is copied.
double value(TDB &db, std::map<std::string_view, Evaluated> &cache, const CheckSide &side)
{
    auto it = cache.find(side.table);
    if (it == cache.end()) {
        it = cache.emplace(side.table, Evaluated{}).first;
        evaluateCurrent(db, db.table(side.table), it->second.row.data());
    }
    return it->second.row[size_t(table(side.table).indexOf(side.column))];
}

Amount amountOf(double v, const CheckSide &side)
{
    Amount a;
    if (!Amount::tryFromDouble(v, a))
        throw Error("Строка " + std::string(side.column) + " таблицы " + std::string(side.table) + " " +
                    Amount::kRangeText);
    return a;
}

} // namespace

// Names come out once, in order of first appearance. A closing table brings in its three
// companions even where no check names them.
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
            if (c && c->isClosing())
                for (const Table *companion : {c->opening, c->increase, c->decrease})
                    add(companion->name);
        }
    return names;
}

std::vector<CheckResult> runChecks(TDB &db)
{
    std::map<std::string_view, Evaluated> cache;
    std::vector<CheckResult> out;
    out.reserve(kCheckDefs.size());
    for (const CheckDef &d : kCheckDefs) {
        CheckResult r{&d};
        const bool leftEmpty = lineIsEmpty(db, d.left.table, d.left.column);
        const bool rightEmpty = lineIsEmpty(db, d.right.table, d.right.column);
        // One filled side is enough: 100 against an empty line gives a difference of 100 and
        // Differs. With both empty, the zeros and NotApplicable of CheckResult stay.
        if (!leftEmpty || !rightEmpty) {
            const Amount l = amountOf(value(db, cache, d.left), d.left);
            const Amount p = amountOf(value(db, cache, d.right), d.right);
            Amount diff;
            if (!Amount::trySub(l, p, diff))
                throw Error("Разность сторон соотношения «" + std::string(d.text) + "» " + Amount::kRangeText);
            r.left = l.toDouble();
            r.right = p.toDouble();
            r.difference = diff.toDouble();
            r.state = diff.count() == 0 ? CheckState::Holds : CheckState::Differs;
        }
        out.push_back(r);
    }
    return out;
}

// Index i is the same check in all four arrays and in kCheckDefs.
Arrays computeT7_03(Source &src)
{
    const std::vector<CheckResult> results = runChecks(src.db());
    Arrays a(4, Array(results.size()));
    for (size_t i = 0; i < results.size(); ++i) {
        a[0][i] = results[i].left;
        a[1][i] = results[i].right;
        a[2][i] = results[i].difference;
        a[3][i] = Ext(int(results[i].state));
    }
    return a;
}

} // namespace kesti::analysis
