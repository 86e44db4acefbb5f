#pragma once
// The conversion of a stored double to a four-decimal count, for the files
// of this folder that are built without errno for the math functions (see
// CMakeLists.txt): llrintl then becomes one rounding store instead of a
// call. It rounds in the current mode; callers make sure that is
// round-to-nearest-even (see NearestRounding).
#include <cfenv>
#include <cmath>
#include <cstdint>

namespace kesti::rounding {

// False when the value is not a number or its count does not fit into
// 64 bits. After rounding the count must lie in [-2^63, 2^63); just below
// 2^63 the long double grid step is 0.5, and 2^63 - 0.5 is a tie that goes
// up to 2^63.
[[gnu::always_inline]] inline bool toCount(double value, std::int64_t &count)
{
    constexpr long double kTwo63 = 9223372036854775808.0L;   // exact in long double
    const long double scaled = static_cast<long double>(value) * 10000.0L;
    if (!(scaled >= -kTwo63 && scaled < kTwo63 - 0.5L))
        return false;
    count = llrintl(scaled);
    return true;
}

// Puts the rounding mode to nearest-even for its lifetime (nothing in the
// program changes it, so this normally costs one read of the mode).
class NearestRounding {
public:
    NearestRounding() : saved_(std::fegetround())
    {
        if (saved_ != FE_TONEAREST)
            std::fesetround(FE_TONEAREST);
    }
    ~NearestRounding()
    {
        if (saved_ != FE_TONEAREST)
            std::fesetround(saved_);
    }
    NearestRounding(const NearestRounding &) = delete;
    NearestRounding &operator=(const NearestRounding &) = delete;

private:
    int saved_;
};

} // namespace kesti::rounding
