#pragma once
// The compute function of every analysis: the current period's values in,
// the writer's arrays out (see analysis/analysis.h).
#include "analysis/analysis.h"

namespace kesti::analysis {

// The 27 condensed balance items of the comparative analytical balance at
// one date, from a balance row (BALANS_OLD or BALANS).
Array balanceItems(const Row &balance);

Arrays computeT2_02(Source &src);   // comparative analytical balance
Arrays computeT2_03(Source &src);   // horizontal analysis of the balance
Arrays computeT2_04(Source &src);   // liquidity of the balance
Arrays computeT2_19(Source &src);   // quarterly dynamics of assets
Arrays computeT2_20(Source &src);   // quarterly dynamics of sources
Arrays computeT3_01(Source &src);   // factor analysis of profit
Arrays computeT4_01(Source &src);   // movement of equity (recalculates FORMA3)
Arrays computeT5_02(Source &src);   // cash flow, direct method
Arrays computeT6_01(Source &src);   // borrowed funds (recalculates FORMA5_1)
Arrays computeT6_07(Source &src);   // receivables and payables, method 1 (recalculates FORMA5_2)
Arrays computeT6_07_2(Source &src); // the same, method 2

} // namespace kesti::analysis
