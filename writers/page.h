#pragma once
// One way to hand a page its figures: everything a page is written from in
// one structure, and one writer that every page of the library goes
// through. The C exports (kestirep.h) are shims that copy their arguments
// into a PageData; the analyses of the program fill one directly.
//
// Exported from libKestiRep beside the C exports, so that the program
// writes its pages through the same library; nothing throws across it.
#include <string>
#include <vector>

namespace kestirep {

// The pages, one per writer export (a "Codes" form writes its export's page).
enum class PageId : unsigned char {
    P202, P203, P204, P219, P220, P301, P401, P502, P601, P607,
    P206, P207, P208, P211, P212, P218, P221, P223, P2232, P225,
    P302, P305, P306, P310, P311, P312, P313, P402, P504,
    P602, P603, P6032, P604, P60402, P605, P608, P610, P611, P612, P613,
    P701, P702, P703,
};

struct PageData {
    PageId page = PageId::P202;
    // The indicator arrays in the page's order. An array shorter than the
    // page reads it gives 0 for the rest; what lies beyond is not read.
    std::vector<std::vector<long double>> arrays;
    int decimals = 0;            // money
    std::string firmName;        // windows-1251, as every text here
    std::string periodText;
    std::string currencyUnit;
    int coefPrecision = 0;
    int percentPrecision = 0;
    // 7-01: the period texts of its columns, the periods left out for
    // another unit, those without form No. 2, the charts' paths relative
    // to the page; one item a line ('\n').
    std::string columns, otherUnit, withoutForm2, pictures;
    // 7-01, 7-02, 7-03: "F.NNN=CCCC" a line, the four-digit code of old
    // line NNN of form F; empty: the old line numbers alone.
    std::string lineCodes;
};

// What a page was written as: the path relative to the working folder
// ("Temp/2-02"), or the operating system's error code with no path.
struct Written {
    std::string path;
    int error = 0;
};

#define KESTIREP_PAGE_API __attribute__((visibility("default")))

// How many elements of each array the page reads (7-01: as many as its
// columns ask).
KESTIREP_PAGE_API std::vector<int> arrayLengths(const PageData &data);

// Writes Temp/<page> under the working folder and its data beside it
// (Temp/<page>.json), each in place of an earlier one in one step. A
// count of arrays that is not the page's is EINVAL; nothing is written then.
KESTIREP_PAGE_API Written writePage(const PageData &data) noexcept;

#undef KESTIREP_PAGE_API

} // namespace kestirep
