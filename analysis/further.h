#pragma once
// The further analyses of the Анализ menu (solvency, stability, scoring,
// activity, costs, profitability, net assets, indirect cash flow, form 5
// movements and turnover) and the arithmetic they share.
//
// Every division is guarded: a zero divisor or an arithmetic failure gives
// a value that is not computed; the page shows it as "-" (the element is
// 0). A value computed from one that is not computed is not computed
// either, and marks, groups and conclusions only look at computed values.
// Norms and scales test a value rounded to 6 decimals, never its print.
#include "analysis/analysis.h"

namespace kesti::analysis {

// A value and whether it could be computed.
struct Value {
    Ext v = 0;
    bool ok = true;

    Ext shown() const { return ok ? v : 0; }   // what goes into the array
};

inline Value notComputed() { return {0, false}; }

// a / b; not computed when b is 0 or the quotient overflows.
Value ratio(Value a, Value b);
// a / b × 100.
Value percentOf(Value a, Value b);
inline Value operator+(Value a, Value b) { return {a.v + b.v, a.ok && b.ok}; }
inline Value operator-(Value a, Value b) { return {a.v - b.v, a.ok && b.ok}; }
inline Value operator*(Value a, Value b) { return {a.v * b.v, a.ok && b.ok}; }
inline Value amount(Ext v) { return {v, true}; }

// v rounded to `digits` decimals (0..18), halves to even, as the double
// nearest to the decimal result; 0 for a value beyond the double range.
double decimalRound(Ext v, int digits);
// The value as norms and scales test it: rounded to 6 decimals.
double tested(Ext v);
// Mark code of a norm test: 0 not computed, 1 passed ("да"), 2 failed ("нет").
int mark(const Value &v, bool passed);
// A share in % rounded to R_P; not computed when the base is 0 or R_P is
// out of range.
Value roundedShare(Ext part, Ext base, int rP);

// Lines of a balance row (calculated lines included).
Ext currentLiabilities(const Row &b);   // P610 + P620 + P630 + P660
Ext borrowedCapital(const Row &b);      // P590 + P690
Ext ownWorkingCapital(const Row &b);    // P490 - A190

// The writer's array of a column of values.
Array shownArray(const std::vector<Value> &values);

// The reporting period in months from START and END (12 unless both are
// whole months from the 1st to a month's last day).
int periodMonths(const QDate &start, const QDate &end);

// Mark, group, class and conclusion codes shared with the pages.
enum MarkCode { kNotTested = 0, kYes = 1, kNo = 2 };

Arrays computeT2_06(Source &src);   // solvency ratios
Arrays computeT2_07(Source &src);   // structure of the balance
Arrays computeT2_08(Source &src);   // Beaver's indicators
Arrays computeT2_11(Source &src);   // financial stability
Arrays computeT2_12(Source &src);   // type of financial situation
Arrays computeT2_18(Source &src);   // scoring at the start and the end
Arrays computeT2_21(Source &src);   // scoring by quarter
Arrays computeT2_23(Source &src);   // business activity, year-end balances
Arrays computeT2_23_2(Source &src); // business activity, average balances
Arrays computeT2_25(Source &src);   // need for own working capital
Arrays computeT3_02(Source &src);   // costs by element
Arrays computeT3_05(Source &src);   // factor analysis of costs
Arrays computeT3_06(Source &src);   // break-even volume
Arrays computeT3_10(Source &src);   // factors of net profit, year
Arrays computeT3_11(Source &src);   // factors of net profit, by quarter
Arrays computeT3_12(Source &src);   // factors of return on sales
Arrays computeT3_13(Source &src);   // profitability ratios
Arrays computeT4_02(Source &src);   // net assets
Arrays computeT5_04(Source &src);   // cash flow, indirect method
Arrays computeT6_02(Source &src);   // movement of receivables
Arrays computeT6_03(Source &src);   // turnover of receivables, method 1
Arrays computeT6_03_2(Source &src); // turnover of receivables, method 2
Arrays computeT6_04(Source &src);   // turnover of payables, method 1
Arrays computeT6_04_02(Source &src); // turnover of payables, method 2
Arrays computeT6_05(Source &src);   // movement of payables
Arrays computeT6_8(Source &src);    // movement of intangible assets
Arrays computeT6_10(Source &src);   // efficiency of intangible assets
Arrays computeT6_11(Source &src);   // movement of fixed assets
Arrays computeT6_12(Source &src);   // state and efficiency of fixed assets
Arrays computeT6_13(Source &src);   // movement of funds of financing

} // namespace kesti::analysis
