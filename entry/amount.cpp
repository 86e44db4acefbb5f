/*
 * Rounds under a nearest-even guard into a local count, so a failure leaves out untouched.
 */
#include "entry/amount.h"

#include "entry/amount_rounding.h"

namespace kesti {

bool Amount::tryFromDouble(double value, Amount &out)
{
    const rounding::NearestRounding nearest;
    std::int64_t count;
    if (!rounding::toCount(value, count))
        return false;
    out.count_ = count;
    return true;
}

} // namespace kesti
