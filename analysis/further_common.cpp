// Arithmetic and balance lines shared by the further analyses.
#include "analysis/further.h"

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

double tested(Ext v)
{
    return guarded([&] { return roundStep(v, 6); });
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
