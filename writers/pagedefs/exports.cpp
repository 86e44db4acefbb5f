// The C exports of the pages: each hands its arrays and the common
// arguments to the generic writer with its page description.
#include "writers/kestirep.h"
#include "writers/pagedefs/pagedefs.h"

#include <array>
#include <cerrno>

namespace kestirep::pagedefs {

namespace {

// Connects the C functions below with the page descriptions. An export receives each array as a
// pointer and an int; send regroups them into a list of pointers and a list of ints and hands
// both, with the PageDef, to generic::writePage. N is spelt out as send<N> because a braced list
// gives std::array no size to deduce. The work runs inside guarded, and since send is noexcept, an
// exception that got past it would end the program instead of crossing into C. kPages offers
// descriptions by name, apart from this path.
template <size_t N>
char *send(const PageDef &page, const std::array<const KestiExtended *, N> &first,
           const std::array<int, N> &last, int decimals, const char *firmName,
           const char *periodText, const char *currencyUnit, int coefPrecision,
           int percentPrecision) noexcept
{
    return guarded([&]() -> char * {
        // The two data() pointers carry no count, so the description alone tells the writer how
        // many arrays there are. One that lists 5 arrays behind an export of 4 would point it at a
        // fifth entry that does not exist.
        if (page.arrayLengths.size() != N)
            throw IoError{EINVAL};   // a description that does not fit its export
        return generic::writePage(page, first.data(), last.data(), decimals, firmName, periodText,
                                  currencyUnit, coefPrecision, percentPrecision);
    });
}

// Each entry names a page function without calling it, so the table is a compile-time constant and
// creates no PageDef. The name is a plain string the compiler does not compare with the exports,
// so a renamed export has to be changed here too. The ten pages exported first below, KestiSend202
// to KestiSend607, are not listed.
constexpr NamedPage kPages[] = {
    {"KestiSend206", page206},
    {"KestiSend207", page207},
    {"KestiSend208", page208},
    {"KestiSend211", page211},
    {"KestiSend212", page212},
    {"KestiSend218", page218},
    {"KestiSend221", page221},
    {"KestiSend223", page223},
    {"KestiSend2232", page2232},
    {"KestiSend225", page225},
    {"KestiSend302", page302},
    {"KestiSend305", page305},
    {"KestiSend306", page306},
    {"KestiSend310", page310},
    {"KestiSend311", page311},
    {"KestiSend312", page312},
    {"KestiSend313", page313},
    {"KestiSend402", page402},
    {"KestiSend504", page504},
    {"KestiSend602", page602},
    {"KestiSend603", page603},
    {"KestiSend6032", page6032},
    {"KestiSend604", page604},
    {"KestiSend60402", page60402},
    {"KestiSend605", page605},
    {"KestiSend608", page608},
    {"KestiSend610", page610},
    {"KestiSend611", page611},
    {"KestiSend612", page612},
    {"KestiSend613", page613},
    {"KestiSend702", page702},
    {"KestiSend703", page703},
};

} // namespace

// The span points at a static array, so it stays valid for the whole run, and its length follows
// the table.
std::span<const NamedPage> allPages() { return kPages; }

} // namespace kestirep::pagedefs

// P(3) becomes const KestiExtended *a3, int a3Last. The bodies below spell out these pasted names,
// so both have to agree.
#define P(n) const KestiExtended *a##n, int a##n##Last
// These six arguments close the signature of every export below. They belong to the C interface:
// adding or moving one changes what all callers must pass.
#define TAIL int decimals, const char *firmName, const char *periodText, \
             const char *currencyUnit, int coefPrecision, int percentPrecision
// Keeps the order of TAIL and of send's parameters. Three of the names are int and three const
// char *, so two of a kind swapped here would still compile.
#define TAIL_ARGS decimals, firmName, periodText, currencyUnit, coefPrecision, percentPrecision

using kestirep::pagedefs::send;
using namespace kestirep::pagedefs;

extern "C" {

// The first ten pages. 6.07 reads only its first two arrays, 2.19 and 2.20
// no coefficient: the rest is the common shape of the exports.
char *KestiSend202(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), TAIL)
{
    // The other exports repeat this shape: the pointers, then the ints in the same order, so that
    // position i of both lists belongs to one array. More entries than N do not compile; fewer
    // would leave null and 0 at the end.
    return send<8>(page202(), {a1, a2, a3, a4, a5, a6, a7, a8}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last}, TAIL_ARGS);
}

char *KestiSend203(P(1), P(2), P(3), TAIL)
{
    return send<3>(page203(), {a1, a2, a3}, {a1Last, a2Last, a3Last}, TAIL_ARGS);
}

char *KestiSend204(P(1), P(2), P(3), P(4), P(5), P(6), TAIL)
{
    return send<6>(page204(), {a1, a2, a3, a4, a5, a6}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last}, TAIL_ARGS);
}

char *KestiSend219(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), TAIL)
{
    return send<10>(page219(), {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last}, TAIL_ARGS);
}

char *KestiSend220(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), TAIL)
{
    return send<10>(page220(), {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last}, TAIL_ARGS);
}

char *KestiSend301(P(1), P(2), P(3), P(4), P(5), P(6), TAIL)
{
    return send<6>(page301(), {a1, a2, a3, a4, a5, a6}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last}, TAIL_ARGS);
}

char *KestiSend401(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), TAIL)
{
    return send<8>(page401(), {a1, a2, a3, a4, a5, a6, a7, a8}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last}, TAIL_ARGS);
}

char *KestiSend502(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), P(11), TAIL)
{
    return send<11>(page502(), {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last, a11Last}, TAIL_ARGS);
}

char *KestiSend601(P(1), P(2), P(3), P(4), P(5), P(6), TAIL)
{
    return send<6>(page601(), {a1, a2, a3, a4, a5, a6}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last}, TAIL_ARGS);
}

// The third array still counts: send compares the number of arrays, not their use, so the
// description must list three lengths.
char *KestiSend607(P(1), P(2), P(3), TAIL)
{
    return send<3>(page607(), {a1, a2, a3}, {a1Last, a2Last, a3Last}, TAIL_ARGS);
}

// Cells count arrays from 0 and arguments from 1: a1 is array 0, the start values, and a5 is array
// 4, the marks at the end.
char *KestiSend206(P(1), P(2), P(3), P(4), P(5), TAIL)
{
    return send<5>(page206(), {a1, a2, a3, a4, a5}, {a1Last, a2Last, a3Last, a4Last, a5Last}, TAIL_ARGS);
}

char *KestiSend207(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(page207(), {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

char *KestiSend208(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(page208(), {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

char *KestiSend211(P(1), P(2), P(3), P(4), P(5), TAIL)
{
    return send<5>(page211(), {a1, a2, a3, a4, a5}, {a1Last, a2Last, a3Last, a4Last, a5Last}, TAIL_ARGS);
}

char *KestiSend212(P(1), P(2), P(3), TAIL)
{
    return send<3>(page212(), {a1, a2, a3}, {a1Last, a2Last, a3Last}, TAIL_ARGS);
}

char *KestiSend218(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(page218(), {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

// Values and points alternate, so a1 and a2 belong to the first date and a9 and a10 to the last.
char *KestiSend221(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), TAIL)
{
    return send<10>(page221(), {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last}, TAIL_ARGS);
}

char *KestiSend223(P(1), P(2), P(3), TAIL)
{
    return send<3>(page223(), {a1, a2, a3}, {a1Last, a2Last, a3Last}, TAIL_ARGS);
}

// C linkage allows no overloads, so the one-array variant of 2-23 needs a name of its own beside
// KestiSend223.
char *KestiSend2232(P(1), TAIL)
{
    return send<1>(page2232(), {a1}, {a1Last}, TAIL_ARGS);
}

char *KestiSend225(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(page225(), {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

char *KestiSend302(P(1), P(2), P(3), P(4), P(5), P(6), P(7), TAIL)
{
    return send<7>(page302(), {a1, a2, a3, a4, a5, a6, a7}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last}, TAIL_ARGS);
}

char *KestiSend305(P(1), P(2), P(3), P(4), P(5), P(6), P(7), TAIL)
{
    return send<7>(page305(), {a1, a2, a3, a4, a5, a6, a7}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last}, TAIL_ARGS);
}

char *KestiSend306(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(page306(), {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

char *KestiSend310(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(page310(), {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

char *KestiSend311(P(1), P(2), P(3), P(4), P(5), P(6), P(7), TAIL)
{
    return send<7>(page311(), {a1, a2, a3, a4, a5, a6, a7}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last}, TAIL_ARGS);
}

char *KestiSend312(P(1), P(2), P(3), P(4), P(5), P(6), TAIL)
{
    return send<6>(page312(), {a1, a2, a3, a4, a5, a6}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last}, TAIL_ARGS);
}

char *KestiSend313(P(1), P(2), P(3), TAIL)
{
    return send<3>(page313(), {a1, a2, a3}, {a1Last, a2Last, a3Last}, TAIL_ARGS);
}

// a3 holds the single code of the conclusion, while a1 and a2 hold 23 elements each.
char *KestiSend402(P(1), P(2), P(3), TAIL)
{
    return send<3>(page402(), {a1, a2, a3}, {a1Last, a2Last, a3Last}, TAIL_ARGS);
}

char *KestiSend504(P(1), P(2), TAIL)
{
    return send<2>(page504(), {a1, a2}, {a1Last, a2Last}, TAIL_ARGS);
}

char *KestiSend602(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), P(11), TAIL)
{
    return send<11>(page602(), {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last, a11Last}, TAIL_ARGS);
}

char *KestiSend603(P(1), P(2), P(3), TAIL)
{
    return send<3>(page603(), {a1, a2, a3}, {a1Last, a2Last, a3Last}, TAIL_ARGS);
}

char *KestiSend6032(P(1), TAIL)
{
    return send<1>(page6032(), {a1}, {a1Last}, TAIL_ARGS);
}

char *KestiSend604(P(1), P(2), P(3), TAIL)
{
    return send<3>(page604(), {a1, a2, a3}, {a1Last, a2Last, a3Last}, TAIL_ARGS);
}

char *KestiSend60402(P(1), TAIL)
{
    return send<1>(page60402(), {a1}, {a1Last}, TAIL_ARGS);
}

char *KestiSend605(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), P(11), TAIL)
{
    return send<11>(page605(), {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last, a11Last}, TAIL_ARGS);
}

// All twelve pointers have one type, so the compiler would not notice two of them swapped in the
// list.
char *KestiSend608(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), P(11), P(12), TAIL)
{
    return send<12>(page608(), {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last, a11Last, a12Last}, TAIL_ARGS);
}

char *KestiSend610(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(page610(), {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

char *KestiSend611(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), P(11), P(12), TAIL)
{
    return send<12>(page611(), {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last, a11Last, a12Last}, TAIL_ARGS);
}

char *KestiSend612(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(page612(), {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

char *KestiSend613(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), P(11), P(12), TAIL)
{
    return send<12>(page613(), {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last, a11Last, a12Last}, TAIL_ARGS);
}

// Even the findings in a4 travel as KestiExtended numbers; page703 looks them up as CheckState
// codes. Each array needs one element per entry of kCheckDefs.
char *KestiSend703(P(1), P(2), P(3), P(4), TAIL)
{
    return send<4>(page703(), {a1, a2, a3, a4}, {a1Last, a2Last, a3Last, a4Last}, TAIL_ARGS);
}

} // extern "C"
