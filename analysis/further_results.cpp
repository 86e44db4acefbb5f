// Costs by element and their factors, break-even volume, the factors of
// net profit and of return on sales, profitability ratios, and the cash
// flow reconstructed by the indirect method.
#include "analysis/further.h"

#include <array>
#include <cmath>
#include <functional>
#include <utility>

namespace kesti::analysis {

namespace {

// Turns rows of forms 2, 4 and 5 and of the balance into the arrays of seven result analyses. Each
// compute function asks Source for rows by table name, where the _OLD tables hold the earlier
// period, and returns its arrays in the fixed order its writer takes. Ratios travel as Value,
// whose ok flag tells whether a result exists, so a failed division does not stop the rest of the
// table. T3_10 and T3_11 share the profit column and its influences, while T3_11 and T3_12 share
// the conversion of cumulative tables into quarters.
constexpr const char *kCostLines[8] = {"S610", "S620", "S630", "S640", "S650", "S660", "SPER", "SPOST"};

// The lines of form 2 in the additive model of net profit, with their sign.
struct ProfitLine {
    const char *line;
    // Multiplied into the change of the line, so a cost that grows from 100 to 130 influences net
    // profit by -30.
    int sign;
};
// Rows 0 and 3..15; rows 1 and 2 split the revenue, row 16 is net profit.
constexpr ProfitLine kProfitLines[14] = {
    {"S010", 1},  {"S020", -1}, {"S030", -1}, {"S040", -1}, {"S060", 1},  {"S070", -1}, {"S080", 1},
    {"S090", 1},  {"S100", -1}, {"S120", 1},  {"S130", -1}, {"S150", -1}, {"S170", 1},  {"S180", -1},
};
// Maps the 14 model lines to table rows past the two split rows: k = 1 goes to row 3 and k = 13 to
// row 15.
constexpr size_t profitRow(size_t k) { return k == 0 ? 0 : k + 2; }

// One period's profit lines (17 rows; the split rows 1 and 2 stay 0).
using ProfitColumn = std::array<Ext, 17>;

// The callback decides where a line comes from, so the same layout serves a whole year in T3_10
// and a single quarter in T3_11.
ProfitColumn profitColumn(const std::function<Ext(const char *)> &line)
{
    ProfitColumn c{};
    for (size_t k = 0; k < 14; ++k)
        c[profitRow(k)] = line(kProfitLines[k].line);
    // Net profit is read from its own line, not summed from the rows above; the matching row of
    // profitInfluence is a sum.
    c[16] = line("S190");
    return c;
}

// Influences of the later period against the earlier one; the revenue
// split needs an index above 0.
Array profitInfluence(const ProfitColumn &earlier, const ProfitColumn &later, Ext index)
{
    Array infl(17);
    for (size_t k = 0; k < 14; ++k) {
        const size_t r = profitRow(k);
        infl[r] = kProfitLines[k].sign * (later[r] - earlier[r]);
        // Row 16 collects the 14 influences. The split rows stay out of this sum because row 0
        // already contains both of them.
        infl[16] += infl[r];
    }
    // Revenue of 1000 then 1320 with an index of 1.1 gives 1200 at earlier prices: 120 goes to row
    // 1 for prices and 200 to row 2 for volume, together the 320 of row 0.
    if (index > 0) {
        const Value comparable = ratio(amount(later[0]), amount(index));
        if (comparable.ok) {
            infl[1] = later[0] - comparable.v;
            infl[2] = comparable.v - earlier[0];
        }
    }
    return infl;
}

// Cumulative intra-year form 2 tables turned into quarters.
struct Quarters {
    // Points into rows held by Source, so a Quarters must not outlive it, nor be used after one of
    // these tables is recalculated.
    std::array<const Row *, 4> cumulative;   // to 1.04, 1.07, 1.10, year end
    // Subtracts the previous cumulative figure: 100 to the first date and 250 to the second make
    // 150 for the second quarter. The first quarter has nothing to subtract.
    Ext line(size_t q, const char *name) const
    {
        const Ext upto = (*cumulative[q])[name];
        return q == 0 ? upto : upto - (*cumulative[q - 1])[name];
    }
};

Quarters quarters(Source &src)
{
    // The order must stay chronological, since line() takes element q - 1 as the preceding date.
    return {{&src.row("FORMA2_04"), &src.row("FORMA2_07"), &src.row("FORMA2_10"), &src.row("FORMA2")}};
}

} // namespace

Arrays computeT3_02(Source &src)
{
    const int rP = src.period().rP;
    const Row &z0 = src.row("FORMA5_6_OLD");
    const Row &z = src.row("FORMA5_6");
    Array prev(8), cur(8), growth(8), dSum(8);
    std::vector<Value> prevShare(8), curShare(8), dShare(8);
    for (size_t i = 0; i < 8; ++i) {
        prev[i] = z0[kCostLines[i]];
        cur[i] = z[kCostLines[i]];
        // The base is S660 of the same period, also for SPER and SPOST, which split the costs in
        // another way.
        prevShare[i] = roundedShare(prev[i], z0["S660"], rP);
        curShare[i] = roundedShare(cur[i], z["S660"], rP);
        dSum[i] = cur[i] - prev[i];
        // Subtracts the shares after rounding, so the printed change agrees with the two printed
        // shares.
        dShare[i] = curShare[i] - prevShare[i];
        growth[i] = percentOf(amount(cur[i]), amount(prev[i])).shown();
    }
    return {prev, shownArray(prevShare), cur, shownArray(curShare), dSum, shownArray(dShare), growth};
}

Arrays computeT3_05(Source &src)
{
    const Row &z0 = src.row("FORMA5_6_OLD");
    const Row &z = src.row("FORMA5_6");
    const Ext v0 = src.row("FORMA2_OLD")["S010"];
    const Ext v = src.row("FORMA2")["S010"];
    Array prev(9), cur(9), dev(9), level0(9), level1(9), inflN(9), inflZ(9);
    prev[0] = v0;
    cur[0] = v;
    dev[0] = v - v0;
    // Both revenues serve as divisors. If either is zero, levels and influences stay 0 while sums
    // and deviations are still filled.
    const bool split = v0 != 0 && v != 0;
    for (size_t i = 1; i < 9; ++i) {
        prev[i] = z0[kCostLines[i - 1]];
        cur[i] = z[kCostLines[i - 1]];
        dev[i] = cur[i] - prev[i];
        if (!split)
            continue;
        const Value per0 = ratio(amount(prev[i]), amount(v0));
        const Value per1 = ratio(amount(cur[i]), amount(v));
        level0[i] = (per0 * amount(100)).shown();
        level1[i] = (per1 * amount(100)).shown();
        // With revenue 1000 then 1200 and a cost of 600 then 780, the cost per unit of revenue
        // goes from 0.6 to 0.65. Volume explains 200 * 0.6 = 120 and the level 0.05 * 1200 = 60,
        // together the deviation of 180. Using the old level here and the new revenue below is
        // what makes the two parts add up.
        inflN[i] = (amount(v - v0) * per0).shown();
        inflZ[i] = ((per1 - per0) * amount(v)).shown();
    }
    return {prev, cur, dev, level0, level1, inflN, inflZ};
}

Arrays computeT3_06(Source &src)
{
    const auto year = [](Ext revenue, const Row &costs) {
        // Starts with every element not computed, so an element skipped below is not mistaken for
        // a real zero. Element 10 is filled by the caller from form 2.
        std::vector<Value> r(11, notComputed());
        const Ext variable = costs["SPER"], fixedCosts = costs["SPOST"];
        const Ext margin = revenue - variable;
        r[0] = amount(revenue);
        r[1] = amount(variable);
        r[2] = amount(fixedCosts);
        r[3] = amount(margin);
        r[4] = ratio(amount(margin), amount(revenue));
        // A break-even volume exists only when each unit of sales leaves a positive margin.
        // Revenue 1000, variable costs 600 and fixed costs 300 leave a margin of 400 and give 300
        // * 1000 / 400 = 750.
        if (tested(margin) > 0 && tested(revenue) > 0)
            r[5] = ratio(amount(fixedCosts * revenue), amount(margin));
        // The safety margin depends on the break-even volume; in the same example it is 250, or 25
        // percent of revenue.
        if (r[5].ok) {
            r[6] = amount(revenue - r[5].v);
            r[7] = percentOf(r[6], amount(revenue));
        }
        r[8] = amount(margin - fixedCosts);
        // Margin over profit, 400 / 100 = 4 in the example. The divisor is zero when sales sit
        // exactly at break-even.
        r[9] = ratio(amount(margin), r[8]);
        return r;
    };
    std::vector<Value> prev = year(src.row("FORMA2_OLD")["S010"], src.row("FORMA5_6_OLD"));
    std::vector<Value> cur = year(src.row("FORMA2")["S010"], src.row("FORMA5_6"));
    prev[10] = amount(src.row("FORMA2_OLD")["S050"]);
    cur[10] = amount(src.row("FORMA2")["S050"]);
    Array change(11);
    for (size_t i = 0; i < 11; ++i)
        change[i] = (cur[i] - prev[i]).shown();
    // Code 3 means the current period has no break-even volume, 1 that revenue reaches it,
    // equality included, and 2 that revenue falls short. The ok test comes first because the
    // comparison needs a computed value.
    const int conclusion = !cur[5].ok ? 3 : tested(cur[0].v) >= tested(cur[5].v) ? 1 : 2;
    return {shownArray(prev), shownArray(cur), change, Array{Ext(conclusion)}};
}

Arrays computeT3_10(Source &src)
{
    const Row &f0 = src.row("FORMA2_OLD");
    const Row &f = src.row("FORMA2");
    const ProfitColumn prev = profitColumn([&](const char *l) { return Ext(f0[l]); });
    const ProfitColumn cur = profitColumn([&](const char *l) { return Ext(f[l]); });
    Array p(prev.begin(), prev.end()), c(cur.begin(), cur.end()), dev(17);
    for (size_t i = 0; i < 17; ++i)
        dev[i] = c[i] - p[i];
    dev[1] = dev[2] = 0;
    return {p, c, dev, profitInfluence(prev, cur, src.period().inflationIndex)};
}

Arrays computeT3_11(Source &src)
{
    const Quarters q = quarters(src);
    std::array<ProfitColumn, 4> columns;
    for (size_t k = 0; k < 4; ++k)
        columns[k] = profitColumn([&](const char *l) { return q.line(k, l); });
    // Quarter indices: the intra-year tables carry the first three, the
    // fourth is what the year's index leaves over them.
    std::array<Ext, 4> index{};
    index[0] = src.row("FORMA2_04")["INDEX"];
    index[1] = src.row("FORMA2_07")["INDEX"];
    index[2] = src.row("FORMA2_10")["INDEX"];
    const Ext year = src.period().inflationIndex;
    // Any index that is not positive leaves the fourth at 0, which makes profitInfluence skip the
    // revenue split. A yearly 1.21 over quarters of 1.1, 1 and 1 leaves 1.1.
    if (index[0] > 0 && index[1] > 0 && index[2] > 0 && year > 0)
        index[3] = ratio(amount(year), amount(index[0] * index[1] * index[2])).shown();
    Arrays out;
    for (size_t k = 0; k < 4; ++k) {
        Array a(columns[k].begin(), columns[k].end());
        a.push_back(index[k]);
        out.push_back(a);
    }
    // Starts at the second quarter because the first has no earlier column here, giving three
    // influence arrays after the four columns.
    for (size_t k = 1; k < 4; ++k) {
        Array infl = profitInfluence(columns[k - 1], columns[k], index[k]);
        // Pads to 18 elements, the length of the columns that carry an index at the end.
        infl.push_back(0);
        out.push_back(infl);
    }
    return out;
}

Arrays computeT3_12(Source &src)
{
    struct Period {
        Ext n, c, kr, ur, profit;
    };
    const auto fromRow = [](const Row &r) {
        return Period{r["S010"], r["S020"], r["S030"], r["S040"], r["S050"]};
    };
    const Quarters q = quarters(src);
    // Elements 0 to 3 are the quarters, 4 the previous year and 5 the current year; the
    // transitions below rely on these positions.
    std::array<Period, 6> p;
    for (size_t k = 0; k < 4; ++k)
        p[k] = {q.line(k, "S010"), q.line(k, "S020"), q.line(k, "S030"), q.line(k, "S040"), q.line(k, "S050")};
    p[4] = fromRow(src.row("FORMA2_OLD"));
    p[5] = fromRow(src.row("FORMA2"));
    const auto returnOnSales = [](const Period &x) { return percentOf(amount(x.profit), amount(x.n)); };
    Arrays out(6, Array(11));
    for (size_t k = 0; k < 6; ++k) {
        out[k][0] = p[k].n;
        out[k][1] = p[k].c;
        out[k][2] = p[k].kr;
        out[k][3] = p[k].ur;
        out[k][4] = p[k].profit;
        out[k][5] = returnOnSales(p[k]).shown();
    }
    // Each column against the one before it; the year against the previous year.
    constexpr std::pair<size_t, size_t> kTransitions[] = {{0, 1}, {1, 2}, {2, 3}, {4, 5}};
    for (const auto &[earlier, later] : kTransitions) {
        const Period &a = p[earlier], &b = p[later];
        const Value r0 = returnOnSales(a), r1 = returnOnSales(b);
        // Without both returns there is nothing to compare, so elements 6 to 10 of the column stay
        // 0.
        if (!r0.ok || !r1.ok)
            continue;
        Array &col = out[later];
        const Value n1 = amount(b.n);
        col[6] = (r1 - r0).shown();
        // Puts the new revenue against the old costs; the next three lines then replace one cost
        // at a time over the same new revenue. Revenue 1000 then 1250, S020 700 then 800, S030
        // steady at 50 and S040 50 then 75 raise the return from 20 to 26 percent: 16 - 8 - 0 - 2
        // = 6. The parts match the total change only if S050 equals revenue less the three costs.
        col[7] = (percentOf(amount(b.n - a.c - a.kr - a.ur), n1) - r0).shown();
        col[8] = percentOf(amount(-(b.c - a.c)), n1).shown();
        col[9] = percentOf(amount(-(b.kr - a.kr)), n1).shown();
        col[10] = percentOf(amount(-(b.ur - a.ur)), n1).shown();
    }
    return out;
}

Arrays computeT3_13(Source &src)
{
    const Row &f0 = src.row("FORMA2_OLD");
    const Row &f = src.row("FORMA2");
    const Row &s = src.row("BALANS_OLD");
    const Row &e = src.row("BALANS");
    const auto sales = [](const Row &r) {
        return std::vector<Value>{
            percentOf(amount(r["S050"]), amount(r["S010"])),
            percentOf(amount(r["S140"]), amount(r["S010"])),
            percentOf(amount(r["S190"]), amount(r["S010"])),
            notComputed(),
            notComputed(),
            percentOf(amount(r["S029"]), amount(r["S010"])),
            percentOf(amount(r["S050"]), amount(Ext(r["S020"]) + r["S030"] + r["S040"])),
            notComputed(),
        };
    };
    std::vector<Value> prev = sales(f0), cur = sales(f);
    // Averages opening and closing balances and adds up the lines: 400 and 600 count as 500. These
    // balances bound the current period, so the ratios built on them are left not computed for the
    // previous one.
    const auto average = [&](std::initializer_list<const char *> lines) {
        Ext sum = 0;
        for (const char *l : lines)
            sum += (Ext(s[l]) + e[l]) / 2;
        return amount(sum);
    };
    const Value profit = amount(f["S190"]);
    cur[3] = percentOf(profit, average({"A300"}));
    cur[4] = percentOf(profit, average({"P490"}));
    cur[7] = percentOf(profit, average({"P490", "P590"}));
    Array change(8);
    for (size_t i = 0; i < 8; ++i)
        change[i] = (cur[i] - prev[i]).shown();
    return {shownArray(prev), shownArray(cur), change};
}

// Net profit corrected by depreciation and by the changes of the balance
// lines; what remains must be the change of cash when the balance balances.
Arrays computeT5_04(Source &src)
{
    const Row &s = src.row("BALANS_OLD");
    const Row &e = src.row("BALANS");
    const Ext profit = src.row("FORMA2")["S190"];
    const Ext depreciation = src.row("FORMA5_6")["S640"];
    // Closing less opening balance, summed over the lines; callers negate it for assets, because
    // growth in an asset ties up cash, and keep the sign for liabilities.
    const auto d = [&](std::initializer_list<const char *> lines) {
        Ext sum = 0;
        for (const char *l : lines)
            sum += Ext(e[l]) - s[l];
        return sum;
    };
    Array a(27);
    a[0] = profit;
    a[1] = depreciation;
    a[2] = -d({"A210"});
    a[3] = -d({"A220"});
    a[4] = -d({"A230", "A240"});
    a[5] = -d({"A270"});
    a[6] = d({"P620"});
    a[7] = d({"P630"});
    a[8] = d({"P640"});
    a[9] = d({"P650"});
    a[10] = d({"P660"});
    for (size_t i = 0; i < 11; ++i)
        a[11] += a[i];
    // Depreciation lowers the book value without any payment, so it is added back to find the
    // spending: 500 growing to 520 after depreciation of 40 means an outflow of 60.
    a[12] = -(d({"A110", "A120", "A130", "A135", "A150"}) + depreciation);
    a[13] = -d({"A140"});
    a[14] = -d({"A250"});
    a[15] = a[12] + a[13] + a[14];
    a[16] = d({"P510"});
    a[17] = d({"P520"});
    a[18] = d({"P610"});
    a[19] = d({"P410", "P420", "P430", "P440", "P450"});
    // Net profit already entered through element 0, so it is taken out of the equity change to
    // avoid counting it twice.
    a[20] = d({"P460", "P465", "P470", "P475"}) - profit;
    for (size_t i = 16; i < 21; ++i)
        a[21] += a[i];
    a[22] = a[11] + a[15] + a[21];
    a[23] = s["A260"];
    a[24] = a[23] + a[22];
    a[25] = e["A260"];
    a[26] = src.row("FORMA4")["S260"];
    // Code 1 means that opening cash plus the reconstructed flow misses the closing cash of the
    // balance by at least 0.00005. The form 4 figure in element 26 is passed on but takes no part
    // in the test.
    const int conclusion = std::fabs(double(a[24] - a[25])) >= 0.00005 ? 1 : 0;
    return {a, Array{Ext(conclusion)}};
}

} // namespace kesti::analysis
