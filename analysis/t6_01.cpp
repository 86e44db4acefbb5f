// Borrowed funds: form 5 section 1, balances, movements, shares of each
// kind and of its overdue part, growth and change of the shares.
#include "analysis/analyses.h"

namespace kesti::analysis {

Arrays computeT6_01(Source &src)
{
    static const char *const kTables[4] = {"FORMA5_1_OLD", "FORMA5_1_POL", "FORMA5_1_POG", "FORMA5_1"};
    static const char *const kLines[8] = {"S110", "S111", "S120", "S121", "S130", "S131", "S140", "S141"};
    const int rP = src.period().rP;
    // The closing balances follow the opening, received and repaid tables.
    src.recalculate("FORMA5_1");
    Arrays a(6, Array(18));   // Opening, Received, Repaid, Closing, Growth, ShareDelta
    for (size_t t = 0; t < 4; ++t) {
        const Row &r = src.row(kTables[t]);
        for (size_t j = 0; j < 8; ++j)
            a[t][2 * j] = r[kLines[j]];
        a[t][16] = ((a[t][0] + a[t][4]) + a[t][8]) + a[t][12];
    }
    for (size_t k = 1; k <= 13; k += 4) {
        for (size_t t = 0; t < 4; ++t) {
            const bool rounded = t == 0 || t == 3;
            Array &x = a[t];
            x[k] = guarded([&] {
                const Ext share = checked(quotient(x[k - 1], x[16]) * 100);
                return rounded ? Ext(roundStep(share, rP)) : share;
            });
            x[k + 2] = guarded([&] {
                const Ext share = checked(quotient(x[k + 1], x[k - 1]) * 100);
                return rounded ? Ext(roundStep(share, rP)) : share;
            });
        }
    }
    Array &opening = a[0], &closing = a[3], &growth = a[4], &delta = a[5];
    for (size_t k = 0; k <= 16; k += 2) {
        growth[k] = guarded([&] { return checked(quotient(closing[k], opening[k]) * 100); });
        delta[k + 1] = closing[k + 1] - opening[k + 1];
    }
    return a;
}

} // namespace kesti::analysis
