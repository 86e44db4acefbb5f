#pragma once
// What the summary pages (7-01, 7-02) and their analyses agree on: the
// rows of the dynamics and the elements of the conclusion's two arrays.
// Constants only, so that the program may include it beside kestirep.h.

namespace kestirep {

// Rows of the dynamics, in page order; the values of a period are these
// rows, period after period.
enum DynamicsRow : int {
    kRevenue, kCostOfSales, kSalesProfit, kNetProfit, kBalanceTotal, kEquity, kCurrentAssets,
    kShortTermLiabilities, kOwnWorkingCapital, kCurrentLiquidity, kAutonomy, kReturnOnSales,
    kReturnOnAssets, kAssetTurnover,
    kDynamicsRows
};
inline constexpr int kMaxDynamicsColumns = 12;

// The conclusion's first array: the figures its paragraphs quote.
struct ConclusionValue {
    enum : int {
        kTotalStart, kTotalEnd, kTotalChange, kTotalChangePercent, kCurrentAssetsShare, kOwnWorkingCapital,
        kAbsoluteLiquidity, kQuickLiquidity, kCurrentLiquidity, kAutonomy, kStability, kScoringPoints,
        kBeaverGroup1, kBeaverGroup2, kBeaverGroup3, kBeaverMissing, kNetAssets, kCharterCapital,
        kNetAssetsExcess, kReturnOnSales, kNetProfit, kPeriods, kReturnOnSalesFirst, kReturnOnSalesLast,
        kReturnOnSalesChange,
        kCount
    };
};
// The second: the codes that choose its phrases.
struct ConclusionCode {
    enum : int {
        kStructure,       // 0 empty balance, 1 grew, 2 fell, 3 unchanged, 4 shares not roundable
        kOwnWorking,      // 1 not negative, 2 negative
        kLiquidity,       // 0 not computable, 1 computed
        kAbsoluteMark,    // verdicts: the zone of the value among its norm's limits + 1
        kQuickMark,       // (ratios/normdefs.h); 0 not computable
        kCurrentMark,
        kAutonomyMark,
        kStabilityMark,
        kSituation,       // type of financial situation 1..4
        kScoringClass,    // 1..5
        kBeaver,          // 0 nothing computable, 1 all computed, 2 some not computable
        kNetAssets,       // 1 negative, 2 below the charter capital, 3 equal to it, 4 above it
        kReturnOnSales,   // 0 not computable, 1 computed
        kTrend,           // 0 one period, 1 grew, 2 fell, 3 unchanged, 4 not computable
        kNetProfit,       // 1 profit (or none), 2 loss
        kSummary,         // the closing paragraph: 0 the balance total at the end is 0, 1 written
        kCount
    };
};
inline constexpr int kConclusionValues = ConclusionValue::kCount;
inline constexpr int kConclusionCodes = ConclusionCode::kCount;

} // namespace kestirep
