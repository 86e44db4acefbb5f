#include "analysis/checks.h"

#include "data/tdb.h"
#include "entry/amount.h"
#include "entry/calculated_lines.h"

#include <algorithm>
#include <cerrno>
#include <limits>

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

Arrays computeT7_03(Source &src)
{
    const std::vector<CheckResult> results = runChecks(src.db());
    Arrays a(4, Array(results.size()));
    const Ext none = std::numeric_limits<Ext>::quiet_NaN();
    for (size_t i = 0; i < results.size(); ++i) {
        const CheckResult &r = results[i];
        a[0][i] = r.leftEmpty ? none : Ext(r.left.count()) / Amount::kScale;
        a[1][i] = r.rightEmpty ? none : Ext(r.right.count()) / Amount::kScale;
        a[2][i] = r.state == CheckState::NotApplicable ? none : Ext(r.difference.count()) / Amount::kScale;
        a[3][i] = Ext(int(r.state));
    }
    return a;
}

Report runT7_03(const Analysis &analysis, TDB &db)
{
    Source src(db);
    const Arrays arrays = computeT7_03(src);
    const WriterTail tail = writerTail(src, db);
    const std::string codes = lineCodes(src.period());
    const std::vector<KestiExtended> a1 = pack(arrays[0]), a2 = pack(arrays[1]), a3 = pack(arrays[2]),
                                     a4 = pack(arrays[3]);
    errno = 0;
    char *written = KestiSend703Codes(a1.data(), int(a1.size()) - 1, a2.data(), int(a2.size()) - 1, a3.data(),
                                      int(a3.size()) - 1, a4.data(), int(a4.size()) - 1, tail.decimals,
                                      tail.firmName.c_str(), tail.periodText.c_str(), tail.unit.c_str(), tail.rK,
                                      tail.rP, codes.c_str());
    return finishRun(written, src, analysis);
}

} // namespace kesti::analysis
