// Fuzzes the number forms of the report pages: any 80-bit value, any digit
// count, any form, checked against a slow reference conversion below that
// expands the value exactly in decimal and rounds on the digit string.
#include "writers/common.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The reference is not what is fuzzed: its loops, run thousands of times
// per input on long limb strings, are kept out of the coverage that guides
// the fuzzer (counted, they took most of the run and steered it to inputs
// new only to the reference).
#if defined(__clang__)
#define REFERENCE_CODE __attribute__((no_sanitize("coverage")))
#else
#define REFERENCE_CODE
#endif

namespace {

using kestirep::Form;

// ---- reference: exact decimal expansion on base-10^9 limbs ----------------
constexpr uint32_t kBase = 1000000000u;

REFERENCE_CODE void multiply(std::vector<uint32_t> &limbs, uint64_t factor) // factor <= 2^32
{
    uint64_t carry = 0;
    uint32_t *l = limbs.data();
    for (uint32_t *const end = l + limbs.size(); l != end; ++l) {
        const uint64_t p = *l * factor + carry;   // below 2^63
        *l = static_cast<uint32_t>(p % kBase);
        carry = p / kBase;
    }
    while (carry) {
        limbs.push_back(static_cast<uint32_t>(carry % kBase));
        carry /= kBase;
    }
}

REFERENCE_CODE std::string digitsOf(const std::vector<uint32_t> &limbs)
{
    std::string s = std::to_string(limbs.back());
    for (size_t i = limbs.size() - 1; i-- > 0;) {
        std::string part = std::to_string(limbs[i]);
        s += std::string(9 - part.size(), '0') + part;
    }
    return s;
}

// Adds one to the decimal digit string; may make it one digit longer.
REFERENCE_CODE void increment(std::string &digits)
{
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

REFERENCE_CODE std::string reference(const unsigned char raw[10], int digitsWanted, Form form, char sep)
{
    uint64_t m = 0;
    for (int i = 7; i >= 0; --i)
        m = m << 8 | raw[i];
    const int se = raw[8] | raw[9] << 8;
    const bool negative = (se & 0x8000) != 0;
    const int ex = se & 0x7fff;
    const bool top = (m >> 63) != 0;
    const int d = std::clamp(digitsWanted, 0, 18);

    if (ex == 0x7fff) {
        if (top && (m << 1) == 0) {
            if (negative)
                return "-INF";
            return form == Form::Signed ? "+INF" : "INF";
        }
        return "NAN";
    }
    if (ex != 0 && !top)
        return "NAN";
    const bool zero = m == 0;
    if (zero && form != Form::Bare)
        return "-";
    if (zero)
        return d ? "0" + std::string(1, sep) + std::string(static_cast<size_t>(d), '0') : "0";

    // value = m * 2^e2 = D * 10^E exactly
    const int e2 = (ex == 0 ? 1 : ex) - 16383 - 63;
    // Below 2^(64 + e2) <= 2^-68, about 3.4e-21: no 18-digit rounding can
    // lift it to half of the last of at most 18 decimals, so it is zero
    // with the sign dropped, whatever its digits.
    if (e2 < -131) {
        const std::string text = d ? "0" + std::string(1, sep) + std::string(static_cast<size_t>(d), '0') : "0";
        return !negative && form == Form::Signed ? "+" + text : text;
    }
    std::vector<uint32_t> limbs;
    uint64_t mm = m;
    while (mm) {
        limbs.push_back(static_cast<uint32_t>(mm % kBase));
        mm /= kBase;
    }
    int E = 0;
    if (e2 >= 0) {
        for (int left = e2; left > 0; left -= 32)
            multiply(limbs, uint64_t(1) << std::min(left, 32));
    } else {
        for (int left = -e2; left > 0; left -= 13) {
            uint32_t f = 1;
            for (int i = 0; i < std::min(left, 13); ++i)
                f *= 5;
            multiply(limbs, f);
        }
        E = e2;
    }
    std::string D = digitsOf(limbs);

    // 18 significant digits, half away from zero on the 19th.
    if (D.size() > 18) {
        const bool up = D[18] >= '5';
        E += static_cast<int>(D.size()) - 18;
        D.resize(18);
        if (up)
            increment(D);
    }
    while (D.size() > 1 && D.back() == '0') {
        D.pop_back();
        ++E;
    }
    const int intDigits = static_cast<int>(D.size()) + E;

    std::string body;
    if (intDigits > 18) {
        body = D.substr(0, 1);
        if (D.size() > 1)
            body += sep + D.substr(1);
        body += "E" + std::to_string(intDigits - 1);
        if (negative)
            return "-" + body;
        return form == Form::Signed ? "+" + body : body;
    }
    // Place the digits around the separator: intPart . frac (all exact).
    std::string all = D; // value = all * 10^E
    int frac = 0;
    if (E >= 0)
        all += std::string(static_cast<size_t>(E), '0');
    else
        frac = -E;
    if (static_cast<int>(all.size()) <= frac)
        all.insert(0, static_cast<size_t>(frac - static_cast<int>(all.size()) + 1), '0');
    if (frac > d) {
        const bool up = all[all.size() - static_cast<size_t>(frac - d)] >= '5';
        all.resize(all.size() - static_cast<size_t>(frac - d));
        frac = d;
        if (up)
            increment(all);
    }
    all += std::string(static_cast<size_t>(d - frac), '0');
    const std::string intPart = all.substr(0, all.size() - static_cast<size_t>(d));
    std::string text = intPart.empty() ? "0" : intPart;
    // Leading zeros from the padding above.
    while (text.size() > 1 && text[0] == '0')
        text.erase(0, 1);
    if (d)
        text += sep + all.substr(all.size() - static_cast<size_t>(d));
    const bool roundsToZero = all.find_first_not_of('0') == std::string::npos;
    if (negative)
        return roundsToZero ? text : "-" + text;
    return form == Form::Signed ? "+" + text : text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 13)
        return 0;
    unsigned char raw[10];
    std::memcpy(raw, data, 10);
    const int digits = static_cast<int8_t>(data[10]);
    const Form form = static_cast<Form>(data[11] % 3);
    const char sep = (data[12] & 1) ? ',' : '.';
    if (data[12] & 6) {
        // Most of the exponent range is far from any balance, and a value
        // beyond 2^64 takes the long exact path of both conversions (a
        // millisecond each): spend three runs in four on magnitudes from
        // about 1e-25 to 1e25.
        const int ex = 16383 - 84 + (raw[8] % 168);
        raw[8] = static_cast<unsigned char>(ex & 0xff);
        raw[9] = static_cast<unsigned char>((raw[9] & 0x80) | (ex >> 8));
        raw[7] |= 0x80;
    }
    long double v = 0.0L;
    std::memcpy(&v, raw, 10);

    kestirep::setDecimalSeparator(sep);
    const std::string got = kestirep::format(v, digits, form);
    const std::string want = reference(raw, digits, form, sep);
    std::vector<std::string> cells;
    kestirep::formatArray({v}, 1, digits, form, cells);
    if (got != want || cells.size() != 1 || cells[0] != got) {
        std::fprintf(stderr, "bytes");
        for (unsigned char b : raw)
            std::fprintf(stderr, " %02x", b);
        std::fprintf(stderr, " digits %d form %d: got \"%s\", reference \"%s\"\n", digits,
                     static_cast<int>(form), got.c_str(), want.c_str());
        std::abort();
    }
    return 0;
}
