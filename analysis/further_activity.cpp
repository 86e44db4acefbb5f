// Business activity and the turnover of receivables and payables. Method 1
// takes each year's closing balance (for the previous year the balance at
// the period's start), method 2 the average of the reporting year's
// opening and closing balances; the previous year's average would need
// the balance at its start, which no table holds.
#include "analysis/further.h"

#include <functional>

namespace kesti::analysis {

namespace {

constexpr int kDaysInYear = 360;

// N / B, or B × 360 / N for days; not computed when N or B is 0.
Value turnover(Ext revenue, Ext balance, bool days)
{
    // Zero revenue is refused in both modes, although as a divisor it matters just for days: a
    // turnover of 0 would count as computed and changes() would then show a full fall instead of
    // 0. With revenue 720 and balance 180 the result is 4 turns, or 180 × 360 / 720 = 90 days.
    if (revenue == 0 || balance == 0)
        return notComputed();
    return days ? ratio(amount(balance * kDaysInYear), amount(revenue))
                : ratio(amount(revenue), amount(balance));
}

struct ActivityItem {
    const char *line;
    bool days;
};
// The position here is the position in the arrays handed to the writer, so reordering or inserting
// an entry shifts the page's rows. A240 and P620 appear twice, once as turns and once as days.
constexpr ActivityItem kActivity[11] = {
    {"A300", false}, {"A290", false}, {"A110", false}, {"A120", false}, {"P490", false}, {"A210", true},
    {"A260", true},  {"A240", false}, {"A240", true},  {"P620", false}, {"P620", true},
};

// The callback decides which balance a line stands for, so one loop serves both the closing
// balances of computeT2_23 and the averages of computeT2_23_2.
std::vector<Value> activity(Ext revenue, const std::function<Ext(const char *)> &balance)
{
    std::vector<Value> v;
    for (const ActivityItem &item : kActivity)
        v.push_back(turnover(revenue, balance(item.line), item.days));
    return v;
}

// Both vectors must have the same length, since cur is indexed by prev's size. Where either year
// is not computed the change is shown as 0, not as the other year's whole value.
Array changes(const std::vector<Value> &prev, const std::vector<Value> &cur)
{
    Array a(prev.size());
    for (size_t i = 0; i < prev.size(); ++i)
        a[i] = (cur[i] - prev[i]).shown();
    return a;
}

// The balances of one year of a turnover analysis.
struct DebtYear {
    Ext revenue, debt, overdue, doubtful, base;
};

// Gives six values, and a seventh, the doubtful share, for receivables. Both years must be built
// with the same flag, or changes() would pair vectors of different lengths.
std::vector<Value> debtRows(const DebtYear &y, bool receivables)
{
    std::vector<Value> v{amount(y.revenue), amount(y.debt), turnover(y.revenue, y.debt, false),
                         turnover(y.revenue, y.debt, true), percentOf(amount(y.debt), amount(y.base)),
                         percentOf(amount(y.overdue), amount(y.debt))};
    if (receivables)
        v.push_back(percentOf(amount(y.doubtful), amount(y.debt)));
    return v;
}

Arrays debtTurnover(Source &src, bool receivables, bool average)
{
    // Runs before any debt figure is read, so the sums below use what the recalculation leaves.
    src.recalculate("FORMA5_2");
    const Row &open = src.row("FORMA5_2_OLD");
    const Row &close = src.row("FORMA5_2");
    const Row &s = src.row("BALANS_OLD");
    const Row &e = src.row("BALANS");
    const auto year = [&](const Row &debts, const Row &balance, Ext revenue) {
        // The braces zero every field; doubtful is not set for payables and would otherwise enter
        // the averaging below undefined.
        DebtYear y{};
        y.revenue = revenue;
        if (receivables) {
            y.debt = Ext(debts["S210"]) + debts["S220"];
            y.overdue = Ext(debts["S211"]) + debts["S221"];
            y.doubtful = debts["SSOM"];
            y.base = balance["A290"];
        } else {
            y.debt = Ext(debts["S230"]) + debts["S240"];
            y.overdue = Ext(debts["S231"]) + debts["S241"];
            y.base = borrowedCapital(balance);
        }
        return y;
    };
    const Ext v = src.row("FORMA2")["S010"];
    // Only the balances are averaged; both years carry the reporting year's revenue. Debts of 200
    // and 400 give a mean of 300, so revenue of 1200 makes 4 turns and 90 days. This branch
    // returns a single array, against three for method 1.
    if (average) {
        const DebtYear a = year(open, s, v), b = year(close, e, v);
        const DebtYear mean{v, (a.debt + b.debt) / 2, (a.overdue + b.overdue) / 2,
                            (a.doubtful + b.doubtful) / 2, (a.base + b.base) / 2};
        return {shownArray(debtRows(mean, receivables))};
    }
    // The opening debts go with the previous year's revenue, so each column relates a year's
    // revenue to the balance at that year's end.
    const std::vector<Value> prev = debtRows(year(open, s, src.row("FORMA2_OLD")["S010"]), receivables);
    const std::vector<Value> cur = debtRows(year(close, e, v), receivables);
    return {shownArray(prev), shownArray(cur), changes(prev, cur)};
}

} // namespace

Arrays computeT2_23(Source &src)
{
    const Row &s = src.row("BALANS_OLD");
    const Row &e = src.row("BALANS");
    const std::vector<Value> prev =
        activity(src.row("FORMA2_OLD")["S010"], [&](const char *l) { return Ext(s[l]); });
    const std::vector<Value> cur =
        activity(src.row("FORMA2")["S010"], [&](const char *l) { return Ext(e[l]); });
    return {shownArray(prev), shownArray(cur), changes(prev, cur)};
}

Arrays computeT2_23_2(Source &src)
{
    const Row &s = src.row("BALANS_OLD");
    const Row &e = src.row("BALANS");
    // The balances are averaged before the division, which differs from averaging two ratios:
    // revenue 600 on balances of 100 and 300 gives 600 / 200 = 3, not (6 + 2) / 2 = 4.
    return {shownArray(activity(src.row("FORMA2")["S010"],
                                [&](const char *l) { return (Ext(s[l]) + e[l]) / 2; }))};
}

Arrays computeT6_03(Source &src) { return debtTurnover(src, true, false); }
Arrays computeT6_03_2(Source &src) { return debtTurnover(src, true, true); }
Arrays computeT6_04(Source &src) { return debtTurnover(src, false, false); }
Arrays computeT6_04_02(Source &src) { return debtTurnover(src, false, true); }

} // namespace kesti::analysis
