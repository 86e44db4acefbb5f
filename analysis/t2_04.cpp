// Liquidity of the balance: asset groups A1..A4 against liability groups
// P1..P4 at both dates, and the surplus or shortfall of each pair.
#include "analysis/analyses.h"

namespace kesti::analysis {

namespace {

Array groups(const Row &r, const char *const (&lines)[4])
{
    Array a(5);
    for (size_t k = 0; k < 4; ++k)
        a[k] = r[lines[k]];
    a[4] = a[0] + a[1] + a[2] + a[3];
    return a;
}

} // namespace

Arrays computeT2_04(Source &src)
{
    static const char *const kAssets[4] = {"A1", "A2", "A3", "A4"};
    static const char *const kLiabilities[4] = {"P1", "P2", "P3", "P4"};
    const Row &s = src.row("BALANS_OLD");
    const Row &e = src.row("BALANS");
    const Array startAssets = groups(s, kAssets);
    const Array endAssets = groups(e, kAssets);
    const Array startLiab = groups(s, kLiabilities);
    const Array endLiab = groups(e, kLiabilities);
    Array startSurplus(5), endSurplus(5);
    for (size_t k = 0; k < 5; ++k) {
        startSurplus[k] = startAssets[k] - startLiab[k];
        endSurplus[k] = endAssets[k] - endLiab[k];
    }
    return {startAssets, endAssets, startLiab, endLiab, startSurplus, endSurplus};
}

} // namespace kesti::analysis
