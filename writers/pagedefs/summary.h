#pragma once
// The dynamics page, built at each call from the period texts it is given.
#include "writers/generic.h"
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
// form No. 2, the pictures (paths relative to the page).
DynamicsPage dynamicsPage(const char *columns, const char *otherUnit, const char *withoutForm2,
                          const char *pictures);

} // namespace kestirep::pagedefs
