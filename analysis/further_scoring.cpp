// Integral scoring of the financial state: six coefficients, points by
// linear deduction rules, five classes; at the start and end of the
// period or at each quarter's date.
#include "analysis/further.h"

namespace kesti::analysis {

namespace {

struct Criterion {
    double full;          // points at or above `top`
    double top, bottom;   // between them: slope * x + offset
    double slope, offset;
};
// L2, L3, L4, U1, U3, U4.
constexpr Criterion kCriteria[6] = {
    {20, 0.5, 0.1, 40, 0},   {18, 1.5, 1, 30, -27},   {16.5, 2, 1, 15, -13.5},
    {17, 0.6, 0.4, 80, -31}, {15, 0.5, 0.1, 30, 0},   {13.5, 1, 0.5, 25, -11.5},
};

double points(const Criterion &c, double x)
{
    if (x >= c.top)
        return c.full;
    if (x < c.bottom)
        return 0;
    return decimalRound(Ext(c.slope) * x + c.offset, 1);
}

int scoringClass(double total)
{
    return total >= 97 ? 1 : total >= 67 ? 2 : total >= 37 ? 3 : total >= 11 ? 4 : 5;
}

// Values and points (total in element 6, class code in element 7) of one balance.
std::pair<Array, Array> score(const Row &b)
{
    const Ext liabilities = currentLiabilities(b);
    const Ext own = ownWorkingCapital(b);
    const Ext stocks = Ext(b["A210"]) + b["A220"];
    struct Coefficient {
        Ext numerator, divisor;
        bool unboundedScoresFull;   // a zero divisor under a positive numerator
    };
    const Coefficient k[6] = {
        {Ext(b["A250"]) + b["A260"], liabilities, true},
        {Ext(b["A240"]) + b["A250"] + b["A260"], liabilities, true},
        {Ext(b["A290"]), liabilities, true},
        {Ext(b["P490"]), Ext(b["P700"]), false},
        {own, Ext(b["A290"]), false},
        {own, stocks, true},
    };
    Array values(8), pts(8);
    double total = 0;
    for (size_t i = 0; i < 6; ++i) {
        const Value x = ratio(amount(k[i].numerator), amount(k[i].divisor));
        values[i] = x.shown();
        double p = 0;
        if (x.ok)
            p = points(kCriteria[i], tested(x.v));
        else if (k[i].divisor == 0 && k[i].unboundedScoresFull && tested(k[i].numerator) > 0)
            p = kCriteria[i].full;
        pts[i] = p;
        total += p;
    }
    total = decimalRound(total, 1);
    pts[6] = total;
    pts[7] = scoringClass(total);
    return {values, pts};
}

} // namespace

Arrays computeT2_18(Source &src)
{
    auto [sv, sp] = score(src.row("BALANS_OLD"));
    auto [ev, ep] = score(src.row("BALANS"));
    return {sv, sp, ev, ep};
}

Arrays computeT2_21(Source &src)
{
    Arrays out;
    for (const char *table : {"BALANS_OLD", "BALANS_04", "BALANS_07", "BALANS_10", "BALANS"}) {
        auto [v, p] = score(src.row(table));
        out.push_back(std::move(v));
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace kesti::analysis
