// The page of the control ratios (T7_03): the checks of analysis/checks.h
// written by the report library. Apart from the checks themselves, which
// kesti-cli check runs without the writers.
#include "analysis/checks.h"

#include <limits>

namespace kesti::analysis {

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
    Arrays arrays = computeT7_03(src);
    kestirep::PageData data = pageData(src, db, analysis.page);
    data.arrays = std::move(arrays);
    data.lineCodes = lineCodes(src.period());
    return writeReport(data, src, analysis);
}

} // namespace kesti::analysis
