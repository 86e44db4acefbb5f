// The number forms of the report pages: the fixed-point conversion (18
// significant digits, half away from zero, exact for every 80-bit value)
// and the bare, plain and signed forms on it. fuzz/fuzz_numforms.cpp checks
// it against a slow exact reference.
#include "writers/common.h"
#include "shared/decimalsep.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace kestirep {

namespace {

using u128 = unsigned __int128;

// The limit on digits taken from a value; convert() also caps the requested decimals at it, which
// bounds the text it can write.
constexpr int kSignificant = 18;

// 10^19 is the largest power of ten that fits 64 bits, so wider code multiplies or divides in
// steps of 19 digits.
constexpr uint64_t kPow10[20] = {
    1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
    1000000000000000000ull,
    10000000000000000000ull,
};

// The bound on k holds because 10^38 is below 2^128, about 3.4 * 10^38; 10^39 would overflow.
u128 pow10wide(int k) // k in 0..38
{
    u128 r = 1;
    while (k >= 19) {
        r *= kPow10[19];
        k -= 19;
    }
    return r * kPow10[k];
}

// Zero counts as one digit. The test d < 20 keeps a 20-digit n from reading past the table.
int digitCount(uint64_t n)
{
    int d = 1;
    while (d < 20 && n >= kPow10[d])
        ++d;
    return d;
}

// Strips 19 digits at a time until the rest fits 64 bits: 10^20 leaves 10 after one step, giving
// 19 + 2 = 21.
int digitCountWide(u128 n)
{
    int d = 0;
    while (n >= kPow10[19]) {
        n /= kPow10[19];
        d += 19;
    }
    return d + digitCount(static_cast<uint64_t>(n));
}

// Shared by the whole process. Relaxed order is enough because no other data is published through
// it; convert() loads it once, so one number never mixes two separators.
std::atomic<char> g_separator{kesti::shared::localeDecimalSeparator()};

// The binary pieces of a finite, non-zero value: |v| = mantissa * 2^exp2.
struct Binary {
    uint64_t mantissa;
    int exp2;
};

enum class Kind { Zero, Finite, Infinite, NotANumber };

// Takes apart the x87 80-bit layout: 64 mantissa bits with an explicit integer bit, then sign and
// 15-bit exponent. The sign is set for every kind, b only for Finite.
Kind decode(long double v, bool &negative, Binary &b)
{
    unsigned char raw[10];
    std::memcpy(raw, &v, sizeof raw);
    uint64_t m;
    uint16_t se;
    std::memcpy(&m, raw, 8);
    std::memcpy(&se, raw + 8, 2);
    negative = (se & 0x8000u) != 0;
    const int ex = se & 0x7fff;
    const bool integerBit = (m >> 63) != 0;
    if (ex == 0x7fff)
        return (integerBit && (m << 1) == 0) ? Kind::Infinite : Kind::NotANumber;
    if (ex != 0 && !integerBit)
        return Kind::NotANumber; // unnormal: the FPU refuses it as well
    // A non-zero exponent without the integer bit has already returned, so a zero mantissa here
    // means a true zero.
    if (m == 0)
        return Kind::Zero;
    b.mantissa = m;
    // A denormal has exponent field 0 but the scale of field 1. The extra 63 makes the mantissa an
    // integer: 1.0 is 2^63 * 2^-63.
    b.exp2 = (ex == 0 ? 1 : ex) - 16383 - 63;
    return Kind::Finite;
}

// A decimal value n * 10^e with at most 18 digits in n.
struct Decimal {
    uint64_t n;
    int e;
};

// From the first 19 significant digits t (truncated, 10^18 <= t < 10^19) of
// a value t * 10^q: rounded half away from zero to 18 digits.
Decimal roundSignificant(uint64_t t, int q)
{
    // The 19th digit alone decides half away from zero, so digits truncated after it cannot change
    // the result.
    uint64_t n = t / 10 + (t % 10 >= 5 ? 1 : 0);
    int e = q + 1;
    // Nineteen nines round up to 10^18, which has 19 digits; it becomes 10^17 with the exponent
    // one higher.
    if (n == kPow10[kSignificant]) {
        n = kPow10[kSignificant - 1];
        ++e;
    }
    return {n, e};
}

// Reduces a wide integer of at least 19 digits, times 10^q, to its first 19.
Decimal fromWide(u128 x, int q)
{
    const int extra = digitCountWide(x) - 19;
    if (extra > 0) {
        x /= pow10wide(extra);
        q += extra;
    }
    return roundSignificant(static_cast<uint64_t>(x), q);
}

// Rounds down for negative e too: e = -3 gives -0.903 and so -1.
int floorLog10Pow2(int e) // floor(e * log10(2))
{
    return static_cast<int>(std::floor(e * 0.30102999566398119521));
}

// m must not be zero, as __builtin_clzll is undefined there.
int bitLength(uint64_t m)
{
    return 64 - __builtin_clzll(m);
}

// ---- exact conversion of the rare magnitudes, on a small big integer ----
struct Big {
    // Not initialised: only the limbs below size hold a value, and each operation has to keep size
    // right.
    uint64_t limb[300]; // little-endian; 2^16446 * 2^64 needs 259
    int size = 0;

    void set(uint64_t v)
    {
        limb[0] = v;
        size = 1;
    }
    void mul(uint64_t f)
    {
        uint64_t carry = 0;
        for (int i = 0; i < size; ++i) {
            // Cannot overflow: the largest product plus the largest carry is still below 2^128.
            const u128 p = static_cast<u128>(limb[i]) * f + carry;
            limb[i] = static_cast<uint64_t>(p);
            carry = static_cast<uint64_t>(p >> 64);
        }
        if (carry)
            limb[size++] = carry;
    }
    void shiftLeft(int bits)
    {
        const int words = bits / 64, rest = bits % 64;
        limb[size] = 0;
        // Goes from the top down so that each limb is read before a shifted one overwrites it. The
        // limb cleared above catches the bits that spill out of the top.
        for (int i = size; i >= 0; --i) {
            uint64_t w = limb[i] << rest;
            // rest = 0 is left out because shifting a 64-bit word by 64 is undefined.
            if (rest && i > 0)
                w |= limb[i - 1] >> (64 - rest);
            limb[i + words] = w;
        }
        for (int i = 0; i < words; ++i)
            limb[i] = 0;
        size += words + 1;
        trim();
    }
    void shiftRight(int bits)
    {
        const int words = bits / 64, rest = bits % 64;
        if (words >= size) {
            size = 0;
            return;
        }
        // Goes upwards, the reverse of shiftLeft(), since here sources lie above their targets.
        // Bits shifted out are dropped, so the result is the floor.
        for (int i = 0; i + words < size; ++i) {
            uint64_t w = limb[i + words] >> rest;
            if (rest && i + words + 1 < size)
                w |= limb[i + words + 1] << (64 - rest);
            limb[i] = w;
        }
        size -= words;
        trim();
    }
    void divide(uint64_t d)
    {
        u128 rem = 0;
        for (int i = size - 1; i >= 0; --i) {
            // rem is below d, so the quotient fits one limb. The final remainder is dropped.
            const u128 cur = (rem << 64) | limb[i];
            limb[i] = static_cast<uint64_t>(cur / d);
            rem = cur % d;
        }
        trim();
    }
    void trim()
    {
        while (size > 0 && limb[size - 1] == 0)
            --size;
    }
    // The whole value only while size is at most 2; callers check that first.
    u128 low() const
    {
        u128 r = size > 0 ? limb[0] : 0;
        if (size > 1)
            r |= static_cast<u128>(limb[1]) << 64;
        return r;
    }
};

uint64_t pow5(int k) // k in 0..27, 5^27 < 2^64
{
    uint64_t r = 1;
    while (k-- > 0)
        r *= 5;
    return r;
}

Decimal slowDecimal(const Binary &b)
{
    Big big;
    big.set(b.mantissa);
    if (b.exp2 >= 0) {
        big.shiftLeft(b.exp2);
        int q = 0;
        // Repeated floor division equals one floor division by the product, so the leading digits
        // stay exact. The last step starts from at least 2^128 and leaves at least 20 digits,
        // enough for fromWide().
        while (big.size > 2) {
            big.divide(kPow10[19]);
            q += 19;
        }
        return fromWide(big.low(), q);
    }
    // |v| * 10^p = m * 5^p / 2^(s - p): pick p so the quotient has 19 or 20 digits.
    const int s = -b.exp2;
    // The position of the highest set bit of |v|, so 2^lb <= |v| < 2^(lb+1). A denormal's mantissa
    // may be short, hence bitLength().
    const int lb = b.exp2 + bitLength(b.mantissa) - 1;
    int p = 18 - floorLog10Pow2(lb);
    for (;;) {
        big.set(b.mantissa);
        // Multiplies by 5^p in factors that fit 64 bits: p = 60 goes as 27, 27 and 6. The twos of
        // 10^p are taken off the shift below.
        for (int left = p; left > 0; left -= 27)
            big.mul(pow5(std::min(left, 27)));
        if (s > p)
            big.shiftRight(s - p);
        else
            big.shiftLeft(p - s);
        const u128 x = big.size <= 2 ? big.low() : ~static_cast<u128>(0);
        if (big.size <= 2 && x < kPow10[18]) {
            ++p; // the estimate of the magnitude fell one short
            continue;
        }
        if (big.size > 2) {
            --p;
            continue;
        }
        return fromWide(x, -p);
    }
}

// 18 significant digits of a finite non-zero |v|, half away from zero.
Decimal toDecimal(const Binary &b)
{
    const uint64_t m = b.mantissa;
    const int e2 = b.exp2;
    // The shifted mantissa stays below 2^127, so the integer is exact in 128 bits.
    if (e2 >= 0 && e2 <= 63) {
        const u128 x = static_cast<u128>(m) << e2;
        if (x < kPow10[18])
            return {static_cast<uint64_t>(x), 0};
        return fromWide(x, 0);
    }
    if (e2 < 0 && e2 >= -127 && (m >> 63)) {
        const int s = -e2;
        // Scales |v| to 19 or 20 digits before the point. For 1.0, e2 is -63, p is 18 and x
        // becomes 10^18.
        const int p = 18 - floorLog10Pow2(e2 + 63);
        u128 x = 0;
        bool ok = false;
        if (p >= 0 && p <= 19) {
            x = (static_cast<u128>(m) * kPow10[p]) >> s;
            ok = true;
        } else if (p > 19 && p <= 38 && s >= 64) {
            // m * 10^p can need about 190 bits, so it is built from two 64-bit halves. The lowest
            // 64 bits are left out of hi; with s >= 64 the shift would discard them anyway.
            const u128 a = static_cast<u128>(m) * kPow10[19];
            const uint64_t c = kPow10[p - 19];
            const u128 lo = static_cast<u128>(static_cast<uint64_t>(a)) * c;
            const u128 hi = static_cast<u128>(static_cast<uint64_t>(a >> 64)) * c + (lo >> 64);
            const int shift = s - 64;
            x = shift >= 128 ? 0 : hi >> shift;
            ok = true;
        }
        // A quotient outside 19 or 20 digits is not used; slowDecimal() then works the value out.
        if (ok && x >= kPow10[18] && x < pow10wide(20))
            return fromWide(x, -p);
    }
    return slowDecimal(b);
}

// Collects digits from the last to the first, pads with leading zeros, then reverses. Returns the
// end of the text and adds no NUL.
char *putDigits(char *out, uint64_t n, int minDigits)
{
    char tmp[24];
    int len = 0;
    do {
        tmp[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    while (len < minDigits)
        tmp[len++] = '0';
    while (len)
        *out++ = tmp[--len];
    return out;
}

// Writes the conversion of v into out (at least 64 bytes); returns its length.
size_t convert(char *out, long double v, int digits)
{
    const int d = std::clamp(digits, 0, kSignificant);
    const char sep = g_separator.load(std::memory_order_relaxed);
    char *p = out;
    bool negative = false;
    Binary b{};
    switch (decode(v, negative, b)) {
    case Kind::NotANumber:
        std::memcpy(out, "NAN", 3);
        return 3;
    case Kind::Infinite:
        if (negative)
            *p++ = '-';
        std::memcpy(p, "INF", 3);
        return static_cast<size_t>(p + 3 - out);
    case Kind::Zero:
        *p++ = '0';
        if (d > 0) {
            *p++ = sep;
            std::memset(p, '0', static_cast<size_t>(d));
            p += d;
        }
        return static_cast<size_t>(p - out);
    case Kind::Finite:
        break;
    }

    Decimal dec = toDecimal(b);
    if (dec.e > 0) {
        // More than 18 digits before the separator: d.ddd…E<exponent>.
        const int exponent = dec.e + digitCount(dec.n) - 1;
        uint64_t n = dec.n;
        while (n % 10 == 0)
            n /= 10;
        const int len = digitCount(n);
        if (negative)
            *p++ = '-';
        char digitsBuf[24];
        putDigits(digitsBuf, n, 1);
        *p++ = digitsBuf[0];
        if (len > 1) {
            *p++ = sep;
            std::memcpy(p, digitsBuf + 1, static_cast<size_t>(len - 1));
            p += len - 1;
        }
        *p++ = 'E';
        p = putDigits(p, static_cast<uint64_t>(exponent), 1);
        return static_cast<size_t>(p - out);
    }

    uint64_t n = dec.n;
    int frac = -dec.e; // digits of n after the separator
    // Rounds the 18 digits of dec, not v itself. For 0.125 with d = 2, n is 125 and 15 zeros, frac
    // 18 and r 16: kept is 12, the next digit 5, the result 13.
    if (frac > d) {
        const int r = frac - d;
        // n has at most 18 digits, so nothing is left of it; the test also keeps r inside kPow10.
        if (r > 19) {
            n = 0;
        } else {
            const uint64_t kept = n / kPow10[r];
            const bool up = (n / kPow10[r - 1]) % 10 >= 5;
            n = kept + (up ? 1 : 0);
        }
        frac = d;
    }
    // A negative value that rounds to zero loses its minus: -0.001 with two decimals reads as
    // plain zero.
    if (negative && n != 0)
        *p++ = '-';
    char digitsBuf[24];
    // Asking for frac + 1 digits guarantees one before the separator: 13 with frac 2 becomes
    // "013", split into 0 and 13.
    char *end = putDigits(digitsBuf, n, frac + 1);
    const int len = static_cast<int>(end - digitsBuf);
    const int intLen = len - frac;
    std::memcpy(p, digitsBuf, static_cast<size_t>(intLen));
    p += intLen;
    if (d > 0) {
        *p++ = sep;
        std::memcpy(p, digitsBuf + intLen, static_cast<size_t>(frac));
        p += frac;
        // When fewer digits than asked for are known after the separator, the rest are zeros.
        std::memset(p, '0', static_cast<size_t>(d - frac));
        p += d - frac;
    }
    return static_cast<size_t>(p - out);
}

void convertInto(std::string &cell, long double v, int digits, Form form)
{
    char buf[72];
    char *p = buf;
    // Tests the value before rounding, so only a true zero becomes "-"; a Signed 0.001 with two
    // decimals still shows a plus and zeros.
    if (form != Form::Bare && v == 0) {
        cell.assign(1, '-');
        return;
    }
    if (form == Form::Signed && v > 0)
        *p++ = '+';
    p += convert(p, v, digits);
    cell.assign(buf, static_cast<size_t>(p - buf));
}

} // namespace

std::string fixed(long double v, int digits)
{
    char buf[72];
    return std::string(buf, convert(buf, v, digits));
}

std::string format(long double v, int digits, Form form)
{
    std::string cell;
    convertInto(cell, v, digits, form);
    return cell;
}

// Gives exactly count cells, none for a negative count. Elements missing from values are formatted
// as zero, which is "-" in every form but Bare. The strings in cells are reused.
void formatArray(const std::vector<long double> &values, int count, int digits, Form form,
                 std::vector<std::string> &cells)
{
    const int n = std::max(0, count);
    cells.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        convertInto(cells[static_cast<size_t>(i)],
                    static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)] : 0.0L,
                    digits, form);
}

char decimalSeparator()
{
    return g_separator.load(std::memory_order_relaxed);
}

// Takes effect for later conversions on every thread; texts already made keep their separator.
void setDecimalSeparator(char separator)
{
    g_separator.store(separator, std::memory_order_relaxed);
}

} // namespace kestirep
