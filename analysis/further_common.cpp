// Arithmetic and balance lines shared by the further analyses.
#include "analysis/further.h"

#include <cmath>

namespace kesti::analysis {

Value ratio(Value a, Value b)
{
    if (!a.ok || !b.ok || b.v == 0)
        return notComputed();
    try {
        return {quotient(a.v, b.v), true};
    } catch (const ArithmeticError &) {
        return notComputed();
    }
}

Value percentOf(Value a, Value b)
{
    Value r = ratio(a, b);
    if (r.ok)
        r.v *= 100;
    return r;
}

double decimalRound(Ext v, int digits)
{
    // Scaling up and dividing back by the exact power of ten gives the
    // double nearest to the decimal result; the rounding step multiplies by
    // 10^-d stored as a double and would turn 0,1 into 0,09999999999999999.
    Ext power = 1;
    for (int i = 0; i < digits; ++i)
        power *= 10;
    const Ext q = std::nearbyint(v * power);
    const double r = double(q / power);
    return std::isfinite(r) ? r : 0;
}

double tested(Ext v)
{
    return decimalRound(v, 6);
}

int mark(const Value &v, bool passed)
{
    return !v.ok ? kNotTested : passed ? kYes : kNo;
}

Value roundedShare(Ext part, Ext base, int rP)
{
    if (base == 0)
        return notComputed();
    try {
        return {roundStep(quotient(part, base) * 100, rP), true};
    } catch (const ArithmeticError &) {
        return notComputed();
    } catch (const RangeError &) {
        return notComputed();
    }
}

Ext currentLiabilities(const Row &b)
{
    return Ext(b["P610"]) + b["P620"] + b["P630"] + b["P660"];
}

Ext borrowedCapital(const Row &b)
{
    return Ext(b["P590"]) + b["P690"];
}

Ext ownWorkingCapital(const Row &b)
{
    return Ext(b["P490"]) - b["A190"];
}

Array shownArray(const std::vector<Value> &values)
{
    Array a(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        a[i] = values[i].shown();
    return a;
}

int periodMonths(const QDate &start, const QDate &end)
{
    if (!start.isValid() || !end.isValid())
        return 12;
    const QDate next = end.addDays(1);
    if (start.day() != 1 || next.day() != 1)
        return 12;
    const int months = 12 * (next.year() - start.year()) + next.month() - start.month();
    return months > 0 ? months : 12;
}

} // namespace kesti::analysis
