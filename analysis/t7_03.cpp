// The page of the control ratios (T7_03): the checks of analysis/checks.h
// written by the report library. Apart from the checks themselves, which
// kesti-cli check runs without the writers.
#include "analysis/checks.h"

#include <cerrno>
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
