// The one way into the page writer: a page's description chosen (or built
// from the call's texts) for its id, the arrays brought to the page's
// lengths, then the described page written with its data.
#include "writers/page.h"
#include "writers/common.h"
#include "writers/generic.h"
#include "writers/pagedefs/pagedefs.h"
#include "writers/pagedefs/summary.h"

#include <cerrno>
#include <optional>

namespace kestirep {

namespace pagedefs {

namespace {

// Every page with a fixed description: the first ten in their own markup,
// then the ones in the common frame (allPages()). 7-01 is built at each call.
constexpr NamedPage kPages[] = {
    {PageId::P202, "KestiSend202", page202},     {PageId::P203, "KestiSend203", page203},
    {PageId::P204, "KestiSend204", page204},     {PageId::P219, "KestiSend219", page219},
    {PageId::P220, "KestiSend220", page220},     {PageId::P301, "KestiSend301", page301},
    {PageId::P401, "KestiSend401", page401},     {PageId::P502, "KestiSend502", page502},
    {PageId::P601, "KestiSend601", page601},     {PageId::P607, "KestiSend607", page607},
    {PageId::P206, "KestiSend206", page206},     {PageId::P207, "KestiSend207", page207},
    {PageId::P208, "KestiSend208", page208},     {PageId::P211, "KestiSend211", page211},
    {PageId::P212, "KestiSend212", page212},     {PageId::P218, "KestiSend218", page218},
    {PageId::P221, "KestiSend221", page221},     {PageId::P223, "KestiSend223", page223},
    {PageId::P2232, "KestiSend2232", page2232},  {PageId::P225, "KestiSend225", page225},
    {PageId::P302, "KestiSend302", page302},     {PageId::P305, "KestiSend305", page305},
    {PageId::P306, "KestiSend306", page306},     {PageId::P310, "KestiSend310", page310},
    {PageId::P311, "KestiSend311", page311},     {PageId::P312, "KestiSend312", page312},
    {PageId::P313, "KestiSend313", page313},     {PageId::P402, "KestiSend402", page402},
    {PageId::P504, "KestiSend504", page504},     {PageId::P602, "KestiSend602", page602},
    {PageId::P603, "KestiSend603", page603},     {PageId::P6032, "KestiSend6032", page6032},
    {PageId::P604, "KestiSend604", page604},     {PageId::P60402, "KestiSend60402", page60402},
    {PageId::P605, "KestiSend605", page605},     {PageId::P608, "KestiSend608", page608},
    {PageId::P610, "KestiSend610", page610},     {PageId::P611, "KestiSend611", page611},
    {PageId::P612, "KestiSend612", page612},     {PageId::P613, "KestiSend613", page613},
    {PageId::P702, "KestiSend702", page702},     {PageId::P703, "KestiSend703", page703},
};
// allPages() skips this many entries from the front of kPages, so its span begins at P206. The
// number has to change together with the table whenever an entry joins or leaves the leading
// group.
constexpr size_t kOwnMarkup = 10;

// Searches by id and calls page() for the matching entry only, so looking up one page does not
// build the descriptions of the others. The throw reaches writePage() as EINVAL, while
// arrayLengths() turns it into an empty list.
const PageDef &fixedPage(PageId id)
{
    for (const NamedPage &p : kPages)
        if (p.id == id)
            return p.page();
    throw IoError{EINVAL};   // 7-01, or an id from elsewhere
}

} // namespace

std::span<const NamedPage> allPages() { return std::span(kPages).subspan(kOwnMarkup); }

} // namespace pagedefs

namespace {

using generic::PageDef;

// The description a call writes, with what a built one points into.
struct Described {
    // Not owned: it refers to a description that fixedPage() handed out.
    const PageDef *fixed = nullptr;
    std::optional<pagedefs::DynamicsPage> dynamics;
    std::optional<pagedefs::CodedPage> coded;
    // describe() fills one of the three members, so the order of the tests only finds which. For a
    // built page the reference points into this object, which must therefore outlive every use of
    // it.
    const PageDef &def() const { return dynamics ? dynamics->def : coded ? coded->def : *fixed; }
};

Described describe(const PageData &d)
{
    Described out;
    switch (d.page) {
    case PageId::P701:
        out.dynamics.emplace(pagedefs::dynamicsPage(d.columns.c_str(), d.otherUnit.c_str(), d.withoutForm2.c_str(),
                                                    d.pictures.c_str(), pagedefs::LineCodes(d.lineCodes.c_str())));
        break;
    case PageId::P702:
    case PageId::P703:
        // Both pages take the built form only when the call brings line codes. The break inside
        // the block leaves the switch, so a coded page never reaches the fixed one below.
        if (const pagedefs::LineCodes codes(d.lineCodes.c_str()); !codes.empty()) {
            out.coded.emplace(d.page == PageId::P702 ? pagedefs::page702(codes) : pagedefs::page703(codes));
            break;
        }
        // Reached by 7-02 and 7-03 without line codes, which then use their table entries like any
        // other page.
        [[fallthrough]];
    default:
        out.fixed = &pagedefs::fixedPage(d.page);
    }
    return out;
}

} // namespace

// Line codes are not looked at here: 7-02 and 7-03 answer with the lengths of their fixed form, so
// the coded form has to keep the same lengths for callers to size their arrays correctly.
std::vector<int> arrayLengths(const PageData &data)
{
    // 7-01 has to be answered before the table is searched, because it has no entry there and
    // would come back empty. With 3 columns of 14 rows the lengths are 42, 14 and 14.
    if (data.page == PageId::P701) {
        const int rows = kDynamicsRows;
        return {pagedefs::dynamicsColumns(data.columns.c_str()) * rows, rows, rows};
    }
    try {
        return pagedefs::fixedPage(data.page).arrayLengths;
    } catch (const IoError &) {
        return {};
    }
}

Written writePage(const PageData &data) noexcept
{
    try {
        // Kept in a local until the page is written, since def may refer into it.
        const Described page = describe(data);
        const PageDef &def = page.def();
        if (data.arrays.size() != def.arrayLengths.size())
            return {{}, EINVAL};
        // The arrays as long as the page reads them; most already are.
        const std::vector<std::vector<long double>> *arrays = &data.arrays;
        // Stays empty unless some array has the wrong length; the caller's arrays are const, so
        // the fitting needs a copy. The first mismatch copies the whole set, fits every array at
        // once and ends the search. On 2-06, which reads 7 elements, an array of 5 gains two zeros
        // and one of 9 loses its last two.
        std::vector<std::vector<long double>> fitted;
        for (size_t i = 0; i < data.arrays.size(); ++i)
            if (data.arrays[i].size() != size_t(def.arrayLengths[i])) {
                fitted = data.arrays;
                for (size_t k = 0; k < fitted.size(); ++k)
                    fitted[k].resize(size_t(def.arrayLengths[k]), 0.0L);
                arrays = &fitted;
                break;
            }
        return {generic::writeDescribed(def, *arrays, data.decimals, data.firmName.c_str(), data.periodText.c_str(),
                                        data.currencyUnit.c_str(), data.coefPrecision, data.percentPrecision),
                0};
    } catch (const IoError &e) {
        return {{}, e.code};
    } catch (...) {
        // Whatever is not an IoError, a failed allocation for instance, is reported as EIO,
        // because nothing may leave a noexcept function.
        return {{}, EIO};
    }
}

} // namespace kestirep
