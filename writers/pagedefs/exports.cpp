// The C exports of the pages: thin shims that copy their arguments into a
// PageData and hand it to the one page writer (writers/page.h).
#include "writers/kestirep.h"
#include "writers/common.h"
#include "writers/page.h"

#include <array>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace {

using kestirep::PageData;
using kestirep::PageId;

// A null pointer becomes an empty string, because building a std::string from NULL is undefined.
// The bytes are copied as they stand, with no change of code page here.
std::string text(const char *cp1251) { return cp1251 ? cp1251 : ""; }

// Fills the fields that the exports have in common and leaves the arrays empty, for send to
// append. The strings are copies, so the caller's buffers are not referred to after this. A
// lineCodes left out and one passed as NULL give the same empty string. The texts that only 7-01
// has are set by its own export.
PageData tail(PageId page, int decimals, const char *firmName, const char *periodText, const char *currencyUnit,
              int coefPrecision, int percentPrecision, const char *lineCodes = nullptr)
{
    PageData d;
    d.page = page;
    d.decimals = decimals;
    d.firmName = text(firmName);
    d.periodText = text(periodText);
    d.currencyUnit = text(currencyUnit);
    d.coefPrecision = coefPrecision;
    d.percentPrecision = percentPrecision;
    d.lineCodes = text(lineCodes);
    return d;
}

// The caller's arrays copied at the page's lengths, then the page; NULL
// with errno on failure.
template <size_t N>
char *send(PageData data, const std::array<const KestiExtended *, N> &first, const std::array<int, N> &last) noexcept
{
    // An exception must not leave a function that C code calls, so the copying and the writing run
    // inside guarded. The lambda works on data by reference: the arrays it appends land in this
    // function's own copy, not in anything of the caller's.
    return kestirep::guarded([&]() -> char * {
        // The lengths are asked for from the filled data, so page and the texts have to be set
        // before send is called.
        const std::vector<int> lengths = kestirep::arrayLengths(data);
        // N is what the export passes and lengths what the page expects. For example, movementPage
        // declares 11 lengths for 6-02 and 12 for 6-08, as KestiSend602 and KestiSend608 send. The
        // test has to come before the loop, which would otherwise read past the end of lengths or
        // leave arrays out.
        if (lengths.size() != N)
            throw kestirep::IoError{EINVAL};   // an id that does not fit its export
        // The order of appending is the array number that the page's cells use, counted from 0: a1
        // becomes array 0 and a11 array 10. Both the caller's own bound, last[i], and the page's
        // length go to copyArray.
        for (size_t i = 0; i < N; ++i)
            data.arrays.push_back(kestirep::copyArray(first[i], last[i], lengths[i]));
        return kestirep::cPath(kestirep::writePage(data));
    });
}

// The short form for exports without texts of their own. N has to be written out at each call,
// since it cannot be deduced from a braced list. A list longer than N does not compile, but a
// shorter one is silently filled up with null pointers or zeros, so change N and both lists
// together.
template <size_t N>
char *send(PageId page, const std::array<const KestiExtended *, N> &first, const std::array<int, N> &last,
           int decimals, const char *firmName, const char *periodText, const char *currencyUnit, int coefPrecision,
           int percentPrecision) noexcept
{
    // Three arguments select the other overload, so both ways in share the same length check and
    // copying.
    return send<N>(tail(page, decimals, firmName, periodText, currencyUnit, coefPrecision, percentPrecision), first,
                   last);
}

} // namespace

// One array as two parameters, named by pasting the number: P(3) gives "const KestiExtended *a3,
// int a3Last". The bodies below rely on exactly these names. C linkage keeps parameter types out
// of the symbol name, so a caller built against another parameter list would still link; the list
// is part of the binary interface.
#define P(n) const KestiExtended *a##n, int a##n##Last
// The parameters that end the plain exports. The coded forms add lineCodes after them, and 7-01
// puts its own texts before them.
#define TAIL int decimals, const char *firmName, const char *periodText, \
             const char *currencyUnit, int coefPrecision, int percentPrecision
// The same names in the same order as TAIL, and as the parameters of tail and of the short send.
// The three strings share one type, as do the integers, so a swap here would compile and put
// values in the wrong fields.
#define TAIL_ARGS decimals, firmName, periodText, currencyUnit, coefPrecision, percentPrecision

extern "C" {

// The first ten pages. 6.07 reads only its first two arrays, 2.19 and 2.20
// no coefficient: the rest is the common shape of the exports.
char *KestiSend202(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), TAIL)
{
    return send<8>(PageId::P202, {a1, a2, a3, a4, a5, a6, a7, a8}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last}, TAIL_ARGS);
}

char *KestiSend203(P(1), P(2), P(3), TAIL)
{
    return send<3>(PageId::P203, {a1, a2, a3}, {a1Last, a2Last, a3Last}, TAIL_ARGS);
}

char *KestiSend204(P(1), P(2), P(3), P(4), P(5), P(6), TAIL)
{
    return send<6>(PageId::P204, {a1, a2, a3, a4, a5, a6}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last}, TAIL_ARGS);
}

char *KestiSend219(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), TAIL)
{
    return send<10>(PageId::P219, {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last}, TAIL_ARGS);
}

char *KestiSend220(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), TAIL)
{
    return send<10>(PageId::P220, {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last}, TAIL_ARGS);
}

char *KestiSend301(P(1), P(2), P(3), P(4), P(5), P(6), TAIL)
{
    return send<6>(PageId::P301, {a1, a2, a3, a4, a5, a6}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last}, TAIL_ARGS);
}

char *KestiSend401(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), TAIL)
{
    return send<8>(PageId::P401, {a1, a2, a3, a4, a5, a6, a7, a8}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last}, TAIL_ARGS);
}

char *KestiSend502(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), P(11), TAIL)
{
    return send<11>(PageId::P502, {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last, a11Last}, TAIL_ARGS);
}

char *KestiSend601(P(1), P(2), P(3), P(4), P(5), P(6), TAIL)
{
    return send<6>(PageId::P601, {a1, a2, a3, a4, a5, a6}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last}, TAIL_ARGS);
}

char *KestiSend607(P(1), P(2), P(3), TAIL)
{
    return send<3>(PageId::P607, {a1, a2, a3}, {a1Last, a2Last, a3Last}, TAIL_ARGS);
}

char *KestiSend206(P(1), P(2), P(3), P(4), P(5), TAIL)
{
    return send<5>(PageId::P206, {a1, a2, a3, a4, a5}, {a1Last, a2Last, a3Last, a4Last, a5Last}, TAIL_ARGS);
}

char *KestiSend207(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(PageId::P207, {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

char *KestiSend208(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(PageId::P208, {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

char *KestiSend211(P(1), P(2), P(3), P(4), P(5), TAIL)
{
    return send<5>(PageId::P211, {a1, a2, a3, a4, a5}, {a1Last, a2Last, a3Last, a4Last, a5Last}, TAIL_ARGS);
}

char *KestiSend212(P(1), P(2), P(3), TAIL)
{
    return send<3>(PageId::P212, {a1, a2, a3}, {a1Last, a2Last, a3Last}, TAIL_ARGS);
}

char *KestiSend218(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(PageId::P218, {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

char *KestiSend221(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), TAIL)
{
    return send<10>(PageId::P221, {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last}, TAIL_ARGS);
}

char *KestiSend223(P(1), P(2), P(3), TAIL)
{
    return send<3>(PageId::P223, {a1, a2, a3}, {a1Last, a2Last, a3Last}, TAIL_ARGS);
}

// A page with a single array still goes through the same send, as a list of one pointer and one
// bound.
char *KestiSend2232(P(1), TAIL)
{
    return send<1>(PageId::P2232, {a1}, {a1Last}, TAIL_ARGS);
}

char *KestiSend225(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(PageId::P225, {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

char *KestiSend302(P(1), P(2), P(3), P(4), P(5), P(6), P(7), TAIL)
{
    return send<7>(PageId::P302, {a1, a2, a3, a4, a5, a6, a7}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last}, TAIL_ARGS);
}

char *KestiSend305(P(1), P(2), P(3), P(4), P(5), P(6), P(7), TAIL)
{
    return send<7>(PageId::P305, {a1, a2, a3, a4, a5, a6, a7}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last}, TAIL_ARGS);
}

char *KestiSend306(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(PageId::P306, {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

char *KestiSend310(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(PageId::P310, {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

char *KestiSend311(P(1), P(2), P(3), P(4), P(5), P(6), P(7), TAIL)
{
    return send<7>(PageId::P311, {a1, a2, a3, a4, a5, a6, a7}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last}, TAIL_ARGS);
}

char *KestiSend312(P(1), P(2), P(3), P(4), P(5), P(6), TAIL)
{
    return send<6>(PageId::P312, {a1, a2, a3, a4, a5, a6}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last}, TAIL_ARGS);
}

char *KestiSend313(P(1), P(2), P(3), TAIL)
{
    return send<3>(PageId::P313, {a1, a2, a3}, {a1Last, a2Last, a3Last}, TAIL_ARGS);
}

char *KestiSend402(P(1), P(2), P(3), TAIL)
{
    return send<3>(PageId::P402, {a1, a2, a3}, {a1Last, a2Last, a3Last}, TAIL_ARGS);
}

char *KestiSend504(P(1), P(2), TAIL)
{
    return send<2>(PageId::P504, {a1, a2}, {a1Last, a2Last}, TAIL_ARGS);
}

// The eleven arrays are those of movementPage up to kGrowth: a1 is kO and a11 is kGrowth. This
// page has no coefficients, hence no twelfth.
char *KestiSend602(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), P(11), TAIL)
{
    return send<11>(PageId::P602, {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last, a11Last}, TAIL_ARGS);
}

char *KestiSend603(P(1), P(2), P(3), TAIL)
{
    return send<3>(PageId::P603, {a1, a2, a3}, {a1Last, a2Last, a3Last}, TAIL_ARGS);
}

// Method 2 of the receivables' turnover has one column of values, so one array, where KestiSend603
// sends three for the same rows.
char *KestiSend6032(P(1), TAIL)
{
    return send<1>(PageId::P6032, {a1}, {a1Last}, TAIL_ARGS);
}

char *KestiSend604(P(1), P(2), P(3), TAIL)
{
    return send<3>(PageId::P604, {a1, a2, a3}, {a1Last, a2Last, a3Last}, TAIL_ARGS);
}

char *KestiSend60402(P(1), TAIL)
{
    return send<1>(PageId::P60402, {a1}, {a1Last}, TAIL_ARGS);
}

char *KestiSend605(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), P(11), TAIL)
{
    return send<11>(PageId::P605, {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last, a11Last}, TAIL_ARGS);
}

// The twelfth array holds the coefficients and has its own length: page608 has 9 rows but 2
// coefficients, so a1 to a11 are 9 long and a12 is 2.
char *KestiSend608(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), P(11), P(12), TAIL)
{
    return send<12>(PageId::P608, {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last, a11Last, a12Last}, TAIL_ARGS);
}

char *KestiSend610(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(PageId::P610, {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

char *KestiSend611(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), P(11), P(12), TAIL)
{
    return send<12>(PageId::P611, {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last, a11Last, a12Last}, TAIL_ARGS);
}

// The first three arrays fill the state table and the fourth the efficiency table, with lengths 7,
// 7, 7 and 9 in page612.
char *KestiSend612(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(PageId::P612, {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

char *KestiSend613(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), P(11), P(12), TAIL)
{
    return send<12>(PageId::P613, {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last, a11Last, a12Last}, TAIL_ARGS);
}

// All four arrays have one element per check, in kCheckDefs order: left side, right side,
// difference and the code of the finding.
char *KestiSend703(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(PageId::P703, {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

// The summary pages: 7-01 with its texts, and the coded forms of the three.
char *KestiSend701(P(1), P(2), P(3), const char *columns, const char *otherUnit, const char *withoutForm2,
                   const char *pictures, TAIL)
{
    // The null lineCodes becomes an empty string in tail, so the plain and the coded export take
    // one path and differ only in that field.
    return KestiSend701Codes(a1, a1Last, a2, a2Last, a3, a3Last, columns, otherUnit, withoutForm2, pictures,
                             TAIL_ARGS, nullptr);
}

char *KestiSend701Codes(P(1), P(2), P(3), const char *columns, const char *otherUnit, const char *withoutForm2,
                        const char *pictures, TAIL, const char *lineCodes)
{
    // The four texts have to be in place before send, which hands the whole of data to
    // arrayLengths and writePage.
    PageData data = tail(PageId::P701, TAIL_ARGS, lineCodes);
    data.columns = text(columns);
    data.otherUnit = text(otherUnit);
    data.withoutForm2 = text(withoutForm2);
    data.pictures = text(pictures);
    // data is moved to spare a copy of its strings and is not used after this.
    return send<3>(std::move(data), {a1, a2, a3}, {a1Last, a2Last, a3Last});
}

char *KestiSend702(P(1), P(2), TAIL)
{
    return send<2>(PageId::P702, {a1, a2}, {a1Last, a2Last}, TAIL_ARGS);
}

char *KestiSend702Codes(P(1), P(2), TAIL, const char *lineCodes)
{
    // The short send has no place for lineCodes, so the data is built by tail here and passed to
    // the long one.
    return send<2>(tail(PageId::P702, TAIL_ARGS, lineCodes), {a1, a2}, {a1Last, a2Last});
}

char *KestiSend703Codes(P(1), P(2), P(3), P(4), TAIL, const char *lineCodes)
{
    // The arrays are the same as for KestiSend703: in page703 the codes change only the text of
    // the checks, not the columns or the lengths.
    return send<4>(tail(PageId::P703, TAIL_ARGS, lineCodes), {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last});
}

} // extern "C"
