// Horizontal analysis of the balance: the 27 items at both dates and the
// end value as a percentage of the start value.
#include "analysis/analyses.h"

namespace kesti::analysis {

Arrays computeT2_03(Source &src)
{
    const Array start = balanceItems(src.row("BALANS_OLD"));
    const Array end = balanceItems(src.row("BALANS"));
    Array endToStart(27);
    for (size_t k = 0; k < 27; ++k)
        if (start[k] != 0)
            endToStart[k] = checked(quotient(end[k], start[k]) * 100);
    return {start, end, endToStart};
}

} // namespace kesti::analysis
