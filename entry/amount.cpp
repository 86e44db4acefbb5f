/*
 * Converts a stored double to a four-decimal count, and a count to decimal text by integer
 * arithmetic alone.
 */
#include "entry/amount.h"

#include "entry/amount_rounding.h"

namespace kesti {

bool Amount::tryFromDouble(double value, Amount &out)
{
    // Must live across toCount, whose llrintl rounds in the current mode.
    const rounding::NearestRounding nearest;
    std::int64_t count;
    if (!rounding::toCount(value, count))
        return false;
    out.count_ = count;
    return true;
}

std::string Amount::text(char point) const
{
    // The magnitude as unsigned: the count may be the 64-bit minimum.
    const std::uint64_t m = count_ < 0 ? 0 - std::uint64_t(count_) : std::uint64_t(count_);
    std::string out = (count_ < 0 ? "-" : "") + std::to_string(m / kScale);
    if (std::uint64_t frac = m % kScale) {
        int digits = 4;
        while (frac % 10 == 0) {
            frac /= 10;
            --digits;
        }
        const std::string f = std::to_string(frac);
        // Restores leading zeros: count 10500 leaves frac 5 and digits 2, giving "05" after the
        // point.
        out += point + std::string(size_t(digits) - f.size(), '0') + f;
    }
    return out;
}

} // namespace kesti
