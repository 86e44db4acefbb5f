// Form 5 sections: composition and movement of receivables, payables,
// intangible and fixed assets and funds of financing, with their shares
// and coefficients; state and efficiency of intangible and fixed assets.
#include "analysis/further.h"

#include <functional>
#include <string>

namespace kesti::analysis {

namespace {

// A movement row: the sum of some lines of each of the four tables.
struct MovementRow {
    std::vector<const char *> lines;
    // Counted rows get every column. Memo rows keep amounts, change and growth but no shares.
    // MemoBalances rows also leave the increase and decrease at 0.
    enum Kind { Counted, Memo, MemoBalances } kind = Counted;
};

// The sections below are filled by position, so this order matters: exchanging closing and opening
// would reverse the sign of every change and recalculate the other table.
struct Section {
    const char *closing, *opening, *increase, *decrease;
};

// The unrounded amounts behind the arrays, with the same row indices, for callers that append
// coefficients of their own.
struct Movement {
    std::vector<Ext> o, in, out, c;   // per row
    size_t base;
};

Ext sum(const Row &r, const std::vector<const char *> &lines)
{
    Ext s = 0;
    for (const char *l : lines)
        s += r[l];
    return s;
}

// O, O%, In, In%, Out, Out%, C, C%, dSum, d%, Growth; shares of the
// balances rounded (their change is shown), those of the movements not.
Arrays movementArrays(Source &src, const Section &section, const std::vector<MovementRow> &rows,
                      size_t base, Movement *totals = nullptr)
{
    // Comes before the rows are read, so that the sums are taken from the recalculated section.
    src.recalculate(section.closing);
    const Row &o = src.row(section.opening);
    const Row &in = src.row(section.increase);
    const Row &out = src.row(section.decrease);
    const Row &c = src.row(section.closing);
    const int rP = src.period().rP;
    const size_t n = rows.size();
    // All four vectors start at zero, which is what in and out keep for a MemoBalances row.
    Movement m{std::vector<Ext>(n), std::vector<Ext>(n), std::vector<Ext>(n), std::vector<Ext>(n), base};
    for (size_t i = 0; i < n; ++i) {
        m.o[i] = sum(o, rows[i].lines);
        m.c[i] = sum(c, rows[i].lines);
        // For MemoBalances the movement tables are not consulted at all for the row's lines.
        if (rows[i].kind != MovementRow::MemoBalances) {
            m.in[i] = sum(in, rows[i].lines);
            m.out[i] = sum(out, rows[i].lines);
        }
    }
    // The outer index is the column and the inner one the row; elements that are skipped below
    // stay zero.
    Arrays a(11, Array(n));
    for (size_t i = 0; i < n; ++i) {
        const bool counted = rows[i].kind == MovementRow::Counted;
        a[0][i] = m.o[i];
        a[2][i] = m.in[i];
        a[4][i] = m.out[i];
        a[6][i] = m.c[i];
        a[8][i] = m.c[i] - m.o[i];
        // Growth is the closing balance as a percentage of the opening one, not the increment: 100
        // rising to 120 gives 120. An opening balance of 0 shows 0.
        a[10][i] = percentOf(amount(m.c[i]), amount(m.o[i])).shown();
        if (!counted)
            continue;
        // Both shares are rounded before they are subtracted, so the change agrees with the two
        // printed shares. With one decimal, 33.33 and 41.67 become 33.3 and 41.7 and differ by
        // 8.4, whereas the unrounded difference of 8.34 would print as 8.3.
        const Value oShare = roundedShare(m.o[i], m.o[base], rP);
        const Value cShare = roundedShare(m.c[i], m.c[base], rP);
        a[1][i] = oShare.shown();
        a[3][i] = percentOf(amount(m.in[i]), amount(m.in[base])).shown();
        a[5][i] = percentOf(amount(m.out[i]), amount(m.out[base])).shown();
        a[7][i] = cShare.shown();
        a[9][i] = (cShare - oShare).shown();
    }
    if (totals)
        *totals = m;
    return a;
}

// Receivables and payables share these four tables and differ only in the lines their callers
// list.
const Section kDebts{"FORMA5_2", "FORMA5_2_OLD", "FORMA5_2_VOZN", "FORMA5_2_POG"};
const Section kAssets{"FORMA5_3", "FORMA5_3_OLD", "FORMA5_3_POST", "FORMA5_3_OUT"};
const Section kFinancing{"FORMA5_4", "FORMA5_4_OLD", "FORMA5_4_NACHISL", "FORMA5_4_ISPOLZ"};

Ext average(const Row &s, const Row &e, const char *line) { return (Ext(s[line]) + e[line]) / 2; }

} // namespace

Arrays computeT6_02(Source &src)
{
    // The last argument is the index of the row that counts as 100 %, here S210 + S220. Inserting
    // a row before it without changing the 7 would relate every share to the wrong total.
    return movementArrays(src, kDebts,
                          {{{"S210"}}, {{"S211"}}, {{"S212"}}, {{"S220"}}, {{"S221"}}, {{"S222"}},
                           {{"S223"}}, {{"S210", "S220"}}, {{"SSOM"}, MovementRow::MemoBalances}},
                          7);
}

Arrays computeT6_05(Source &src)
{
    // Row 7, the sum of S230 and S240, is the base, so payables take their shares from their own
    // total although the tables also hold receivables.
    return movementArrays(src, kDebts,
                          {{{"S230"}}, {{"S231"}}, {{"S232"}}, {{"S240"}}, {{"S241"}}, {{"S242"}},
                           {{"S243"}}, {{"S230", "S240"}}},
                          7);
}

Arrays computeT6_8(Source &src)
{
    Movement m;
    Arrays a = movementArrays(src, kAssets,
                              {{{"S310"}}, {{"S311"}}, {{"S312"}}, {{"S313"}}, {{"S320"}}, {{"S330"}},
                               {{"S340"}}, {{"S349"}}, {{"S350"}}},
                              8, &m);
    // A twelfth array follows the eleven columns. Receipts are related to the closing total and
    // disposals to the opening one: opening 180, receipts 50, disposals 30 and closing 200 give
    // 0.25 and about 0.167. Index 8 is S350, the same row as the base.
    a.push_back({ratio(amount(m.in[8]), amount(m.c[8])).shown(), ratio(amount(m.out[8]), amount(m.o[8])).shown()});
    return a;
}

Arrays computeT6_11(Source &src)
{
    Movement m;
    // The base S370 is row 10, not the last one: S371 and S372 follow it and still get shares of
    // it.
    Arrays a = movementArrays(src, kAssets,
                              {{{"S360"}}, {{"S361"}}, {{"S362"}}, {{"S363"}}, {{"S364"}}, {{"S365"}},
                               {{"S366"}}, {{"S367"}}, {{"S368"}}, {{"S369"}}, {{"S370"}}, {{"S371"}},
                               {{"S372"}}},
                              10, &m);
    // The third coefficient is the net movement over the opening total. Opening 1000, receipts 300
    // and disposals 100 give 0.2; it is negative when disposals exceed receipts.
    a.push_back({ratio(amount(m.in[10]), amount(m.c[10])).shown(),
                 ratio(amount(m.out[10]), amount(m.o[10])).shown(),
                 ratio(amount(m.in[10] - m.out[10]), amount(m.o[10])).shown()});
    return a;
}

Arrays computeT6_13(Source &src)
{
    Movement m;
    // The base S430 is row 9; the three Memo rows after it show amounts without shares.
    Arrays a = movementArrays(src, kFinancing,
                              {{{"S410"}}, {{"S411"}}, {{"S420"}}, {{"S421"}}, {{"S422"}}, {{"S423"}},
                               {{"S424"}}, {{"S425"}}, {{"S426"}}, {{"S430"}},
                               {{"S440"}, MovementRow::Memo}, {{"S450"}, MovementRow::Memo},
                               {{"S460"}, MovementRow::Memo}},
                              9, &m);
    // The amount used is measured against everything available in the year, opening plus
    // additions: 320 used out of 100 + 300 gives 0.8.
    a.push_back({ratio(amount(m.out[9]), amount(m.o[9] + m.in[9])).shown()});
    return a;
}

// Table 1 at the two dates, table 2 over the reporting year on averages.
Arrays computeT6_10(Source &src)
{
    src.recalculate("FORMA5_3");
    const Row &s = src.row("BALANS_OLD");
    const Row &e = src.row("BALANS");
    // Pairs a balance with the form 5 row of the same date. Amounts come first and percentages
    // after them; a zero S350 or A300 leaves just its own percentage not computed.
    const auto state = [](const Row &b, const Row &f5) {
        return std::vector<Value>{amount(b["A110"]), amount(f5["S350"]), amount(f5["S393"]),
                                  percentOf(amount(f5["S393"]), amount(f5["S350"])),
                                  percentOf(amount(b["A110"]), amount(b["A300"]))};
    };
    const std::vector<Value> start = state(s, src.row("FORMA5_3_OLD"));
    const std::vector<Value> end = state(e, src.row("FORMA5_3"));
    Array change(start.size());
    // The percentages are subtracted as they are, so their change is in percentage points: 40
    // after 35 shows 5.
    for (size_t i = 0; i < start.size(); ++i)
        change[i] = (end[i] - start[i]).shown();
    const Row &f = src.row("FORMA2");
    const Value mean = amount(average(s, e, "A110"));
    // The amounts come first, followed by revenue per unit of the average A110 and S190 as a
    // percentage of it. A zero average leaves these last two not computed, shown as 0.
    const std::vector<Value> eff{mean, amount(f["S010"]), amount(f["S190"]), ratio(amount(f["S010"]), mean),
                                 percentOf(amount(f["S190"]), mean)};
    return {shownArray(start), shownArray(end), change, shownArray(eff)};
}

Arrays computeT6_12(Source &src)
{
    src.recalculate("FORMA5_3");
    const Row &s = src.row("BALANS_OLD");
    const Row &e = src.row("BALANS");
    // The last four values all divide by S370, so a zero cost leaves the three amounts only. Cost
    // 1000 and wear 400 give a remainder of 600 and shares of 40 and 60, which always add up to
    // 100 apart from rounding.
    const auto state = [](const Row &f5) {
        const Value cost = amount(f5["S370"]), wear = amount(f5["S394"]);
        return std::vector<Value>{cost,
                                  wear,
                                  cost - wear,
                                  percentOf(wear, cost),
                                  percentOf(cost - wear, cost),
                                  percentOf(amount(Ext(f5["S363"]) + f5["S364"]), cost),
                                  percentOf(amount(f5["S371"]), cost)};
    };
    const std::vector<Value> start = state(src.row("FORMA5_3_OLD"));
    const std::vector<Value> end = state(src.row("FORMA5_3"));
    Array change(start.size());
    for (size_t i = 0; i < start.size(); ++i)
        change[i] = (end[i] - start[i]).shown();
    const Row &f = src.row("FORMA2");
    // The balance rows serve only this average; the table at the two dates is built from form 5
    // alone.
    const Value mean = amount(average(s, e, "A120"));
    const Value revenue = amount(f["S010"]), sales = amount(f["S050"]);
    const Value staff = amount(src.period().employees);
    // The fifth and sixth values are each other's inverse: revenue 900 on a mean of 300 gives 3
    // and about 0.333. With no employees the last two are not computed, while the others are
    // unaffected.
    const std::vector<Value> eff{mean,
                                 revenue,
                                 sales,
                                 staff,
                                 ratio(revenue, mean),
                                 ratio(mean, revenue),
                                 percentOf(sales, mean),
                                 ratio(mean, staff),
                                 ratio(revenue, staff)};
    return {shownArray(start), shownArray(end), change, shownArray(eff)};
}

} // namespace kesti::analysis
