#include "conversion/rates.h"

#include "entry/amount.h"
#include "entry/numbertext.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace kesti {

double ValutRates::of(RateDate d) const
{
    switch (d) {
    case RateDate::Start: return start;
    case RateDate::End: return end;
    case RateDate::Apr: return apr;
    case RateDate::Jul: return jul;
    case RateDate::Oct: return oct;
    }
    return 1;
}

RateProblem checkRates(const RateTexts &texts, bool intraYear, ValutRates &out, const QLocale &locale)
{
    ValutRates r;
    std::pair<const QString *, double *> wanted[5] = {{&texts.start, &r.start}, {&texts.end, &r.end}};
    int n = 2;
    if (intraYear) {
        wanted[n++] = {&texts.apr, &r.apr};
        wanted[n++] = {&texts.jul, &r.jul};
        wanted[n++] = {&texts.oct, &r.oct};
    }
    // Every box is read before any is compared with 0.
    for (int i = 0; i < n; ++i) {
        const std::optional<double> v = parseUserNumber(*wanted[i].first, locale);
        if (!v)
            return RateProblem::Unreadable;
        *wanted[i].second = *v;
    }
    for (int i = 0; i < n; ++i)
        if (!(*wanted[i].second > 0))
            return RateProblem::NotPositive;
    out = r;
    return RateProblem::None;
}

QString rateProblemText(RateProblem problem)
{
    switch (problem) {
    case RateProblem::None: return {};
    case RateProblem::Unreadable: return QStringLiteral("Вы не ввели курсы валют или ввели недопустимые значения!!!");
    case RateProblem::NotPositive: return QStringLiteral("Курсы валют должны быть больше \"0\"");
    }
    return {};
}

namespace {

using Wide = __int128;

// count / rate in ten-thousandths, rounded half to even, with the rate
// taken as mantissa × 10^exponent from its shortest decimal text.
bool divideCount(std::int64_t count, double rate, std::int64_t &out)
{
    if (!std::isfinite(rate) || !(rate > 0))
        return false;
    if (count == 0) {
        out = 0;
        return true;
    }
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rate, std::chars_format::scientific);
    if (ec != std::errc())
        return false;
    // "d.ddde+XX": at most 17 significant digits.
    Wide mantissa = 0;
    int fraction = 0;
    const char *p = buf;
    bool afterPoint = false;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        mantissa = mantissa * 10 + (*p - '0');
        if (afterPoint)
            ++fraction;
    }
    int exponent = 0;
    if (p < end) {
        ++p;
        if (*p == '+')
            ++p;
        std::from_chars(p, end, exponent);
    }
    exponent -= fraction;

    Wide num = count, den = mantissa;
    for (; exponent < 0; ++exponent)
        if (__builtin_mul_overflow(num, Wide(10), &num))
            return false;   // |count| × 10^k beyond 2^127 over a mantissa below 10^17: far out of range
    for (; exponent > 0; --exponent)
        if (__builtin_mul_overflow(den, Wide(10), &den)) {
            out = 0;        // a divisor beyond 2^127 leaves less than a half of the last decimal
            return true;
        }
    Wide q = num / den;
    const Wide rem = num % den;
    const Wide twice = 2 * (rem < 0 ? -rem : rem);
    if (twice > den || (twice == den && (q & 1) != 0))
        q += num < 0 ? -1 : 1;
    if (q > std::numeric_limits<std::int64_t>::max() || q < std::numeric_limits<std::int64_t>::min())
        return false;
    out = std::int64_t(q);
    return true;
}

} // namespace

bool divideAmount(double value, double rate, double &out)
{
    Amount source;
    if (!Amount::tryFromDouble(value, source))
        return false;
    std::int64_t count = 0;
    if (!divideCount(source.count(), rate, count))
        return false;
    const double result = Amount::fromCount(count).toDouble();
    // The stored double must read back as an amount (near the ends of the
    // range the nearest double can lie just outside it).
    Amount back;
    if (!Amount::tryFromDouble(result, back))
        return false;
    out = result;
    return true;
}

} // namespace kesti
