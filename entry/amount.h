#pragma once
// Four-decimal amount: the fixed-point arithmetic of the calculated lines.
// An amount is a signed 64-bit count of ten-thousandths of the period's
// unit, so sums and differences are exact and two lines of 0.00004 add up
// to 0, not to 0.0001.
#include "data/error.h"

#include <cstdint>
#include <string>

namespace kesti {

class Amount {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Amount() = default;
    static constexpr Amount fromCount(std::int64_t count) { return Amount(count); }

    // A stored double times 10 000 in extended precision, rounded to the
    // nearest integer with ties to even. False when the value is not a
    // finite number or its count does not fit into 64 bits.
    static bool tryFromDouble(double value, Amount &out);
    // Throws Error when the value does not fit (see tryFromDouble).
    static Amount fromDouble(double value)
    {
        Amount a;
        if (!tryFromDouble(value, a))
            throw Error(rangeMessage());
        return a;
    }

    constexpr std::int64_t count() const { return count_; }
    // The amount in full, with `point` before the decimals and no trailing
    // zeros after it ("-12.5", "400"); exact, not rounded through a double.
    std::string text(char point) const;
    double toDouble() const
    {
        return static_cast<double>(static_cast<long double>(count_) / kScale);
    }

    // Exact sum and difference; false on 64-bit overflow (out unchanged).
    static bool tryAdd(Amount a, Amount b, Amount &out)
    {
        std::int64_t r;
        if (__builtin_add_overflow(a.count_, b.count_, &r))
            return false;
        out.count_ = r;
        return true;
    }
    static bool trySub(Amount a, Amount b, Amount &out)
    {
        std::int64_t r;
        if (__builtin_sub_overflow(a.count_, b.count_, &r))
            return false;
        out.count_ = r;
        return true;
    }
    friend Amount operator+(Amount a, Amount b)
    {
        Amount r;
        if (!tryAdd(a, b, r))
            throw Error(rangeMessage());
        return r;
    }
    friend Amount operator-(Amount a, Amount b)
    {
        Amount r;
        if (!trySub(a, b, r))
            throw Error(rangeMessage());
        return r;
    }
    friend constexpr bool operator==(Amount a, Amount b) { return a.count_ == b.count_; }

    // The end of every out-of-range message, after the amount it names.
    static constexpr const char *kRangeText =
        "выходит за пределы допустимого диапазона (±922 337 203 685 477,5807)";
    static std::string rangeMessage() { return std::string("Сумма ") + kRangeText; }

private:
    constexpr explicit Amount(std::int64_t count) : count_(count) {}
    std::int64_t count_ = 0;
};

} // namespace kesti
