// Balance sheet ratios against their norms: solvency, structure of the
// balance, Beaver's indicators, stability, type of financial situation,
// need for own working capital, net assets.
#include "analysis/further.h"
#include "ratios/normdefs.h"

#include <functional>

namespace kesti::analysis {

using namespace ratios;   // the norms the verdicts are read from

namespace {

// An empty passes means that the ratio has no fixed norm; ratiosWithNorms then asks endMark for
// the end mark, so such an entry needs a caller that supplies one.
struct Ratio {
    std::function<Value(const Row &)> value;
    std::function<bool(double)> passes;   // on the tested value
};

// Start, End, Change, MarkStart, MarkEnd of ratios with norms.
Arrays ratiosWithNorms(Source &src, const std::vector<Ratio> &ratios,
                       const std::function<int(size_t, const Value &, const Value &)> &endMark = {})
{
    const Row &s = src.row("BALANS_OLD");
    const Row &e = src.row("BALANS");
    const size_t n = ratios.size();
    std::vector<Value> start(n), end(n), change(n);
    // A ratio without a norm never gets a start mark; its element keeps the initial zero, which
    // equals kNotTested.
    Array markStart(n), markEnd(n);
    for (size_t i = 0; i < n; ++i) {
        start[i] = ratios[i].value(s);
        end[i] = ratios[i].value(e);
        change[i] = end[i] - start[i];
        // The norm is evaluated even for a value that is not computed, whose v is 0 and might
        // pass; mark() looks at ok first and discards that answer. Calling an empty endMark would
        // throw std::bad_function_call.
        if (ratios[i].passes) {
            markStart[i] = mark(start[i], ratios[i].passes(tested(start[i].v)));
            markEnd[i] = mark(end[i], ratios[i].passes(tested(end[i].v)));
        } else {
            markEnd[i] = endMark(i, start[i], end[i]);
        }
    }
    return {shownArray(start), shownArray(end), shownArray(change), markStart, markEnd};
}

Value line(const Row &b, const char *name) { return amount(b[name]); }

// The page's mark of a ratio with a norm of the table.
std::function<bool(double)> meets(NormId id)
{
    return [id](double x) { return norm(id).zone[size_t(normZone(norm(id), x))].meets; };
}

} // namespace

Arrays computeT2_06(Source &src)
{
    const std::vector<Ratio> ratios = {
        {[](const Row &b) {
             return ratio(amount(Ext(b["A1"]) + 0.5L * b["A2"] + 0.3L * b["A3"]),
                          amount(Ext(b["P1"]) + 0.5L * b["P2"] + 0.3L * b["P3"]));
         },
         meets(kNormL1)},
        {[](const Row &b) { return ratio(amount(Ext(b["A250"]) + b["A260"]), amount(currentLiabilities(b))); },
         meets(kNormL2)},
        {[](const Row &b) {
             return ratio(amount(Ext(b["A240"]) + b["A250"] + b["A260"]), amount(currentLiabilities(b)));
         },
         meets(kNormL3)},
        {[](const Row &b) { return ratio(line(b, "A290"), amount(currentLiabilities(b))); },
         meets(kNormL4)},
        // Manoeuvrability: a fall over the period is the good sign, so only
        // the end is marked.
        {[](const Row &b) {
             return ratio(amount(Ext(b["A210"]) + b["A220"] + b["A230"]),
                          amount(Ext(b["A290"]) - currentLiabilities(b)));
         },
         {}},
        {[](const Row &b) { return ratio(line(b, "A290"), line(b, "A300")); },
         meets(kNormL6)},
        {[](const Row &b) { return ratio(amount(ownWorkingCapital(b)), line(b, "A290")); },
         meets(kNormL7)},
    };
    return ratiosWithNorms(src, ratios, [](size_t, const Value &start, const Value &end) {
        if (!start.ok || !end.ok)
            return int(kNotTested);
        return mark(end, tested(end.v) < tested(start.v));
    });
}

Arrays computeT2_11(Source &src)
{
    const std::vector<Ratio> ratios = {
        {[](const Row &b) { return ratio(amount(borrowedCapital(b)), line(b, "P490")); },
         meets(kNormU1)},
        {[](const Row &b) { return ratio(amount(ownWorkingCapital(b)), line(b, "A290")); },
         meets(kNormU2)},
        {[](const Row &b) { return ratio(line(b, "P490"), line(b, "P700")); },
         meets(kNormU3)},
        {[](const Row &b) { return ratio(line(b, "P490"), amount(borrowedCapital(b))); },
         meets(kNormU4)},
        {[](const Row &b) { return ratio(amount(Ext(b["P490"]) + b["P590"]), line(b, "P700")); },
         meets(kNormU5)},
    };
    return ratiosWithNorms(src, ratios);
}

// Structure of the balance: current liquidity and own working capital at
// the end decide; then the restoration (6 months) or loss (3 months)
// coefficient over the period's length in months.
Arrays computeT2_07(Source &src)
{
    const Row &s = src.row("BALANS_OLD");
    const Row &e = src.row("BALANS");
    const auto liquidity = [](const Row &b) { return ratio(line(b, "A290"), amount(currentLiabilities(b))); };
    const auto own = [](const Row &b) { return ratio(amount(ownWorkingCapital(b)), line(b, "A290")); };
    const Value sK = liquidity(s), eK = liquidity(e), sO = own(s), eO = own(e);
    const int months = periodMonths(src.period().start, src.period().end);

    // A ratio that is not computed does not count as failed; the ok test keeps its v of 0 from
    // being read as below the norm.
    const bool liquidityFails = eK.ok && tested(eK.v) < 2;
    const bool ownFails = eO.ok && tested(eO.v) < 0.1;
    // One failed ratio is enough for 1. The code is 2 when neither fails and at least one is
    // computed, and 0 when neither is. Liquidity 2.1 with own capital 0.08 gives 1.
    const int structure = (liquidityFails || ownFails) ? 1 : (eK.ok || eO.ok) ? 2 : 0;

    // Extends the period's change in liquidity over the horizon and divides by 2, the liquidity
    // norm tested above. Start 1.5, end 1.8, 12 months and horizon 6 give (1.8 + 0.5 × 0.3) / 2 =
    // 0.975. The Ext cast prevents integer division, where 6 / 12 would be 0, and periodMonths()
    // never returns 0 months.
    const auto coefficient = [&](int horizon) {
        Value k = eK + amount(Ext(horizon) / months) * (eK - sK);
        if (k.ok)
            k.v /= 2;
        return k;
    };
    // The structure code selects at most one of the two coefficients. Even the selected one stays
    // not computed when the liquidity at either date is.
    const Value restore = structure == 1 ? coefficient(6) : notComputed();
    const Value lose = structure == 2 ? coefficient(3) : notComputed();
    // Codes 1 and 2 belong to restoration, 3 and 4 to loss, the lower of each pair meaning a
    // coefficient of at least 1. It stays 0 when neither coefficient is computed. The 0.975 of the
    // example above gives 2.
    int outlook = 0;
    if (restore.ok)
        outlook = tested(restore.v) >= 1 ? 1 : 2;
    else if (lose.ok)
        outlook = tested(lose.v) >= 1 ? 3 : 4;

    // The coefficients cover the whole period and are put in the end column, so their start
    // elements are fixed zeros.
    const Array start{sK.shown(), sO.shown(), 0, 0};
    const Array end{eK.shown(), eO.shown(), restore.shown(), lose.shown()};
    const Array marks{Ext(mark(eK, !liquidityFails)), Ext(mark(eO, !ownFails)),
                      Ext(mark(restore, restore.ok && tested(restore.v) >= 1)),
                      Ext(mark(lose, lose.ok && tested(lose.v) >= 1))};
    return {start, end, marks, Array{Ext(structure), Ext(outlook), Ext(months)}};
}

// Beaver: the previous year on its year-end balance (the period's start),
// the reporting year on the end; each value put in one of three groups.
Arrays computeT2_08(Source &src)
{
    // Holds references, not copies, so the rows have to stay in place in src until values() has
    // run for both years.
    struct Year {
        const Row &balance, &profit, &costs;
    };
    const Year prev{src.row("BALANS_OLD"), src.row("FORMA2_OLD"), src.row("FORMA5_6_OLD")};
    const Year cur{src.row("BALANS"), src.row("FORMA2"), src.row("FORMA5_6")};
    // Five indicators whose order must match the groups table below, since the two are joined by
    // index alone.
    const auto values = [](const Year &y) {
        const Row &b = y.balance;
        return std::vector<Value>{
            ratio(amount(Ext(y.profit["S190"]) + y.costs["S640"]), amount(borrowedCapital(b))),
            percentOf(line(y.profit, "S190"), line(b, "A300")),
            percentOf(amount(borrowedCapital(b)), line(b, "P700")),
            ratio(amount(ownWorkingCapital(b)), line(b, "A300")),
            ratio(line(b, "A290"), amount(currentLiabilities(b))),
        };
    };
    using Rule = int (*)(double);
    // The third scale runs the other way, a lower share being better: 37 is group 1, 79.9 is group
    // 2 and 80 is group 3. Limits are not uniformly inclusive: exactly 0.35 on the first scale is
    // group 2, and exactly 1 on the last is group 3.
    static const Rule groups[5] = {
        [](double x) { return x > 0.35 ? 1 : x >= 0.17 ? 2 : 3; },
        [](double x) { return x >= 6 ? 1 : x >= 2 ? 2 : 3; },
        [](double x) { return x <= 37 ? 1 : x < 80 ? 2 : 3; },
        [](double x) { return x >= 0.4 ? 1 : x >= 0.1 ? 2 : 3; },
        [](double x) { return x >= 2 ? 1 : x > 1 ? 2 : 3; },
    };
    const std::vector<Value> p = values(prev), c = values(cur);
    Array pg(5), cg(5);
    // Group 0 marks a value that is not computed; without the ok test its zero would be graded,
    // and on the third scale it would land in the best group.
    for (size_t i = 0; i < 5; ++i) {
        pg[i] = p[i].ok ? groups[i](tested(p[i].v)) : 0;
        cg[i] = c[i].ok ? groups[i](tested(c[i].v)) : 0;
    }
    return {shownArray(p), pg, shownArray(c), cg};
}

// Coverage of inventories by own working capital, by working capital and
// by all normal sources: the three-component indicator and the type.
Arrays computeT2_12(Source &src)
{
    const auto column = [](const Row &b) {
        Array a(9);
        const Ext stocks = Ext(b["A210"]) + b["A220"];
        const Ext own = ownWorkingCapital(b);
        // Each sum builds on the one before, adding P590 and then P610, so the three surpluses
        // below go from the narrowest source to the widest.
        const Ext working = own + b["P590"];
        const Ext sources = working + b["P610"];
        a[0] = stocks;
        a[1] = own;
        a[2] = working;
        a[3] = sources;
        a[4] = own - stocks;
        a[5] = working - stocks;
        a[6] = sources - stocks;
        const bool s = tested(a[4]) >= 0, t = tested(a[5]) >= 0, o = tested(a[6]) >= 0;
        // The three answers become decimal digits. Stocks 500, own 300, P590 100 and P610 200 give
        // surpluses of -200, -100 and 100, hence the digits 0, 0, 1 and the code 1.
        a[7] = 100 * s + 10 * t + o;
        // Tested from the widest source down, so the first shortage found sets the type. In the
        // example all sources suffice but working capital does not, which gives type 3.
        a[8] = !o ? 4 : !t ? 3 : !s ? 2 : 1;
        return a;
    };
    const Array start = column(src.row("BALANS_OLD"));
    const Array end = column(src.row("BALANS"));
    Array change(9);
    // Stops after the seven amounts: the indicator and the type are codes whose difference would
    // mean nothing, so their change elements stay zero.
    for (size_t i = 0; i < 7; ++i)
        change[i] = end[i] - start[i];
    return {start, end, change};
}

// Current financial need against own working capital, with and without
// short-term credits.
Arrays computeT2_25(Source &src)
{
    const auto column = [](const Row &b) {
        Array a(8);
        a[0] = Ext(b["A210"]) + b["A220"];
        a[1] = Ext(b["A230"]) + b["A240"];
        a[2] = b["P620"];
        // Stocks 500 plus receivables 300 less payables 400 make a need of 400. With 350 in a[4]
        // the balance a[5] is -50, and P610 of 80 lifts a[7] to 30.
        a[3] = a[0] + a[1] - a[2];
        a[4] = Ext(b["P490"]) + b["P590"] - b["A190"];
        a[5] = a[4] - a[3];
        a[6] = b["P610"];
        a[7] = a[5] + a[6];
        return a;
    };
    const Array start = column(src.row("BALANS_OLD"));
    const Array end = column(src.row("BALANS"));
    Array change(8);
    for (size_t i = 0; i < 8; ++i)
        change[i] = end[i] - start[i];
    // Only the end column decides: 1 when own working capital covers the need, 2 when it does so
    // only with P610, 3 when even that is short. The figures above (-50 and 30) give 2; exact
    // cover counts as enough.
    const int conclusion = tested(end[5]) >= 0 ? 1 : tested(end[7]) >= 0 ? 2 : 3;
    return {start, end, change, Array{Ext(conclusion)}};
}

// Net assets: assets taken into the calculation less liabilities taken
// into it; own shares bought back and founders' unpaid contributions out,
// deferred income and capital other than the charter capital not counted.
Arrays computeT4_02(Source &src)
{
    const auto column = [](const Row &b) {
        // Elements 0 to 10 are assets with their total in 11, 12 to 18 liabilities with their
        // total in 19. Both totals are accumulated with +=, so they rely on the array starting at
        // zero.
        Array a(23);
        a[0] = b["A110"];
        a[1] = b["A120"];
        a[2] = b["A130"];
        a[3] = b["A135"];
        a[4] = Ext(b["A140"]) + b["A250"] - b["A252"];
        a[5] = b["A150"];
        a[6] = b["A210"];
        a[7] = b["A220"];
        a[8] = Ext(b["A230"]) + b["A240"] - b["A244"];
        a[9] = b["A260"];
        a[10] = b["A270"];
        for (size_t i = 0; i < 11; ++i)
            a[11] += a[i];
        // Position in this list sets the output element, 12 + i; an added line would run into the
        // total at 19.
        const char *const liabilities[7] = {"P510", "P520", "P610", "P620", "P630", "P650", "P660"};
        for (size_t i = 0; i < 7; ++i) {
            a[12 + i] = b[liabilities[i]];
            a[19] += a[12 + i];
        }
        a[20] = a[11] - a[19];
        a[21] = b["P410"];
        a[22] = a[20] - a[21];
        return a;
    };
    const Array start = column(src.row("BALANS_OLD"));
    const Array end = column(src.row("BALANS"));
    const double net = tested(end[20]);
    // Net assets are compared at the end date with P410 of the same date. Net assets of 80 against
    // 100 give 2; equality gives 3, and any negative value gives 1 whatever P410 is.
    const int conclusion = net < 0 ? 1 : net < tested(end[21]) ? 2 : 3;
    return {start, end, Array{Ext(conclusion)}};
}

} // namespace kesti::analysis
