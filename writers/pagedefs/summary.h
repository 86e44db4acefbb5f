#pragma once
// The dynamics page, built at each call from the period texts it is given.
#include "writers/generic.h"
#include "writers/pagedefs/linecodes.h"
#include "writers/summary_layout.h"

#include <deque>
#include <string>

namespace kestirep::pagedefs {

struct DynamicsPage {
    std::deque<std::string> texts;   // what the description's texts point into
    generic::PageDef def;
};

// Texts are windows-1251, one item per line ('\n'): the period texts of the
// columns, the periods left out for another unit, the periods without
// form No. 2, the pictures (paths relative to the page). The line numbers
// of the labels carry the codes given.
// How many period columns the page has for these column texts (1 to
// kMaxDynamicsColumns; no text is one column without a heading).
int dynamicsColumns(const char *columns);

DynamicsPage dynamicsPage(const char *columns, const char *otherUnit, const char *withoutForm2,
                          const char *pictures, const LineCodes &codes = LineCodes());

// A page whose texts name old lines with their codes, built at the call;
// what the description points into is held beside it.
struct CodedPage {
    std::deque<std::string> texts;
    std::deque<generic::CodeTexts> codeTexts;
    generic::PageDef def;
};
CodedPage page702(const LineCodes &codes);
CodedPage page703(const LineCodes &codes);

} // namespace kestirep::pagedefs
