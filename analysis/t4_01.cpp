// Movement of equity: eight capital items of form 3 with their movement,
// growth rate and receipt and retirement coefficients.
#include "analysis/analyses.h"

namespace kesti::analysis {

Arrays computeT4_01(Source &src)
{
    static const char *const kLines[8] = {"S010", "S020", "S030", "S050", "S060", "S070", "S080", "S090"};
    // The closing balances follow the opening, received and used tables.
    src.recalculate("FORMA3");
    const Row &opening = src.row("FORMA3_OLD");
    const Row &received = src.row("FORMA3_POST");
    const Row &used = src.row("FORMA3_ISPOL");
    const Row &closing = src.row("FORMA3");
    Arrays items(8, Array(8));
    for (size_t i = 0; i < 8; ++i) {
        Array &a = items[i];
        a[0] = opening[kLines[i]];
        a[1] = received[kLines[i]];
        a[2] = used[kLines[i]];
        a[3] = closing[kLines[i]];
    }
    for (Array &a : items)
        a[4] = a[1] - a[2];
    for (Array &a : items) {
        a[5] = guarded([&] { return checked(quotient(a[3], a[0]) * 100); });
        a[6] = guarded([&] { return quotient(a[1], a[3]); });
        a[7] = guarded([&] { return quotient(a[2], a[0]); });
    }
    return items;
}

} // namespace kesti::analysis
