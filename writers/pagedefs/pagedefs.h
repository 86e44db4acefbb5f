#pragma once
// The pages of the further analyses, each described once as data for the
// generic writer. The numbers are those of the analyses (page206 writes
// Temp/2-06); the two methods of a pair write the same file.
#include "writers/generic.h"
#include "writers/page.h"

#include <span>

namespace kestirep::pagedefs {

using generic::PageDef;

// The first ten pages, each in its own fixed markup (writers/pages/).
const PageDef &page202();
const PageDef &page203();
const PageDef &page204();
const PageDef &page219();
const PageDef &page220();
const PageDef &page301();
const PageDef &page401();
const PageDef &page502();
const PageDef &page601();
const PageDef &page607();

// The further analyses' pages in the common frame.
const PageDef &page206();
const PageDef &page207();
const PageDef &page208();
const PageDef &page211();
const PageDef &page212();
const PageDef &page218();
const PageDef &page221();
const PageDef &page223();
const PageDef &page2232();
const PageDef &page225();
const PageDef &page302();
const PageDef &page305();
const PageDef &page306();
const PageDef &page310();
const PageDef &page311();
const PageDef &page312();
const PageDef &page313();
const PageDef &page402();
const PageDef &page504();
const PageDef &page602();
const PageDef &page603();
const PageDef &page6032();
const PageDef &page604();
const PageDef &page60402();
const PageDef &page605();
const PageDef &page608();
const PageDef &page610();
const PageDef &page611();
const PageDef &page612();
const PageDef &page613();
const PageDef &page703();

const PageDef &page702();

// Texts that the conclusion page shares with the pages that give them:
// the scoring classes (2.18), the type of financial situation and what it
// means (2.12), the net assets against the charter capital (4.02).
const generic::CodeTexts &classTexts();
const generic::CodeTexts &situationTypes();
const generic::CodeTexts &situationConclusions();
const generic::CodeTexts &netAssetsConclusions();

// A page above with its id and the name of its export.
struct NamedPage {
    PageId id;
    const char *exportName;
    const PageDef &(*page)();
};
// The pages in the common frame, for checks and tests.
std::span<const NamedPage> allPages();

} // namespace kestirep::pagedefs
