// Pages 2-19 and 2-20: quarterly dynamics of the assets and of the sources
// of the property. Both share one shape: per row five values at the quarter
// dates, four quarterly growth rates and the growth over the year; each
// value on a line of its own. Described for the generic writer in the
// pages' own markup.
#include "writers/common.h"
#include "writers/generic.h"
#include "writers/pages/head.h"
#include "writers/pagedefs/pagedefs.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kestirep::Form;
using namespace kestirep::generic;

// Arrays 0 to 4 are the values at the five dates, 5 to 8 the quarterly rates and 9 the growth over
// the year, in the order of the columns in both table heads.
constexpr int kArrays = 10;
constexpr int kDateColumns = 5; // the rest are growth rates in per cent

// What quarterlyPage and the markup need to tell the two pages apart. It owns no text: its members
// refer to constants that last as long as the program.
struct Layout {
    const char *name;
    std::string_view tableHead;
    // Its length sets the number of rows, and with it the length of each array of the page.
    std::span<const std::string_view> rowOpenings;
};

// kSmallPrint does not fit here: it has a padding of 2, and this page has 1.
const std::string kHead219 =
    kestirep::pages::compactHead(" table { padding:1; font-family: Arial; color: #000000; font-size: 8pt }\n");

// As 2-19 but without the blank after the comment opener.
const std::string kHead220 =
    kestirep::pages::compactHead("table { padding:1; font-family: Arial; color: #000000; font-size: 8pt }\n");

// Ends inside the open label cell of the first row, so the opening of row 0 starts with the
// label's content and brings no tr or td tag for it.
constexpr std::string_view kTableHead219 =
    "<table border=\"1\" cellspacing=\"0\" style=\"border-collapse: collapse\" bordercolor=\"#111111\" width=\"657\" cellpadding=\"0\">" "\n"
    "<tr><td width=\"632\" colspan=\"11\"><p align=\"center\"><font size=\"2\"><br><b>Динамика состояния активов по кварталам" "\n"
    "отчетного периода</b><br>&nbsp;</font></td></tr><tr><td width=\"207\" align=\"center\" rowspan=\"2\"><b>Показатели</b></td>" "\n"
    "<td width=\"208\" colspan=\"5\" align=\"center\"><b>Абсолютные значения</b></td><td width=\"162\" colspan=\"4\" align=\"center\">" "\n"
    "<b>Темпы прироста, % (+, -)</b></td><td width=\"59\" align=\"center\" rowspan=\"2\"><b>Годовой<br>при-<br>рост, %</b></td>" "\n"
    "</tr><tr><td width=\"44\" align=\"center\"><b>на<br>01.01</b></td><td width=\"44\" align=\"center\"><b>на<br>01.04</b></td>" "\n"
    "<td width=\"44\" align=\"center\"><b>на<br>01.07</b></td><td width=\"44\" align=\"center\"><b>на<br>01.10</b></td>" "\n"
    "<td width=\"44\" align=\"center\"><b>на<br>01.01</b></td><td width=\"44\" align=\"center\"><b>за I<br>кв.</b></td>" "\n"
    "<td width=\"45\" align=\"center\"><b>за II<br>кв.</b></td><td width=\"45\" align=\"center\"><b>за III<br>кв.</b></td>" "\n"
    "<td width=\"45\" align=\"center\"><b>за IV<br>кв.</b></td></tr><tr><td width=\"207\" align=\"left\">" "\n";

// Like the head of 2-19, it leaves the first label cell open for row 0. The column order is the
// same too, which lets one function describe both pages; the widths and the title differ.
constexpr std::string_view kTableHead220 =
    "<table border=\"1\" cellspacing=\"0\" style=\"border-collapse: collapse\" bordercolor=\"#111111\" width=\"638\" cellpadding=\"0\">" "\n"
    "<tr><td colspan=\"11\" width=\"634\"><p align=\"center\"><font size=\"2\"><br><b>Динамика источников имущества по кварталам" "\n"
    "отчетного периода</b><br>&nbsp;</font></td></tr><tr><td align=\"center\" rowspan=\"2\" width=\"223\"><b>Показатели</b></td>" "\n"
    "<td colspan=\"5\" align=\"center\" width=\"202\"><b>Абсолютные значения</b></td>" "\n"
    "<td colspan=\"4\" align=\"center\" width=\"161\"><b>Темпы прироста, % (+, -)</b></td>" "\n"
    "<td align=\"center\" rowspan=\"2\" width=\"41\"><b>Годовой<br>при-<br>рост, %</b></td></tr><tr>" "\n"
    "<td align=\"center\" width=\"41\"><b>на<br>01.01</b></td><td align=\"center\" width=\"41\"><b>на<br>01.04</b></td>" "\n"
    "<td align=\"center\" width=\"41\"><b>на<br>01.07</b></td><td align=\"center\" width=\"41\"><b>на<br>01.10</b></td>" "\n"
    "<td align=\"center\" width=\"41\"><b>на<br>01.01</b></td><td align=\"center\" width=\"41\"><b>за I<br>кв.</b></td>" "\n"
    "<td align=\"center\" width=\"41\"><b>за II<br>кв.</b></td><td align=\"center\" width=\"41\"><b>за III<br>кв.</b></td>" "\n"
    "<td align=\"center\" width=\"41\"><b>за IV<br>кв.</b></td></tr><tr><td align=\"left\" width=\"223\">" "\n";

// The total, then six pairs of an amount and its share, 13 in all. isShareRow relies on this
// order, so rows can be added or removed only in pairs. Headings such as "из них:" are part of the
// next row's text and do not count as rows.
constexpr std::array<std::string_view, 13> kRowOpenings219{{
    /* 0 */ "<p align=\"left\">Всего имущества</td><td align=\"right\">",
    /* 1 */ "</td></tr><tr><td width=\"665\" align=\"left\" colspan=\"11\"><p align=\"left\">в том числе:</td></tr><tr>" "\n" "<td width=\"207\" align=\"left\"><p align=\"left\">1. Внеоборотные активы</td><td align=\"right\">",
    /* 2 */ "</td></tr><tr><td width=\"207\" align=\"left\"><p align=\"left\">- в % к имуществу</td><td align=\"right\">",
    /* 3 */ "</td></tr><tr><td width=\"665\" align=\"left\" colspan=\"11\">из них:</td></tr><tr>" "\n" "<td width=\"207\" align=\"left\">1.1. Основные средства</td><td align=\"right\">",
    /* 4 */ "</td></tr><tr><td width=\"207\" align=\"left\">- в % к имуществу</td><td align=\"right\">",
    /* 5 */ "</td></tr><tr>" "\n" "<td width=\"207\" align=\"left\">2. Оборотные активы</td><td align=\"right\">",
    /* 6 */ "</td></tr><tr><td width=\"207\" align=\"left\">- в % к имуществу</td><td align=\"right\">",
    /* 7 */ "</td></tr><tr><td width=\"665\" align=\"left\" colspan=\"11\">из них:</td></tr><tr>" "\n" "<td width=\"207\" align=\"left\">2.1. Материальные оборотные средства</td><td align=\"right\">",
    /* 8 */ "</td></tr><tr><td width=\"207\" align=\"left\">- в % ко всем оборотным активам</td><td align=\"right\">",
    /* 9 */ "</td></tr><tr><td width=\"207\" align=\"left\">2.2. Денежные средства</td><td align=\"right\">",
    /* 10 */ "</td></tr><tr><td width=\"207\" align=\"left\">- в % ко всем оборотным активам</td><td align=\"right\">",
    /* 11 */ "</td></tr><tr><td width=\"207\" align=\"left\">2.3. Средства в расчетах</td><td align=\"right\">",
    /* 12 */ "</td></tr><tr><td width=\"207\" align=\"left\">- в % ко всем оборотным активам</td><td align=\"right\">",
}};

// The total and seven pairs, 15 rows. The amount and share rows alternate as on 2-19, so the same
// parity rule holds.
constexpr std::array<std::string_view, 15> kRowOpenings220{{
    /* 0 */ "Всего источников финансирования</td><td align=\"right\">",
    /* 1 */ "</td></tr><tr><td align=\"left\" colspan=\"11\" width=\"634\">из них:</td></tr><tr><td align=\"left\" width=\"223\">" "\n" "1. Собственный капитал</td><td align=\"right\">",
    /* 2 */ "</td></tr><tr><td align=\"left\" width=\"223\">- в % ко всему капиталу</td><td align=\"right\">",
    /* 3 */ "</td></tr><tr><td align=\"left\" width=\"223\">2. Заемный капитал, всего</td><td align=\"right\">",
    /* 4 */ "</td></tr><tr><td align=\"left\" width=\"223\">- в % ко всему капиталу</td><td align=\"right\">",
    /* 5 */ "</td></tr><tr><td align=\"left\" colspan=\"11\" width=\"634\">в том числе:</td></tr><tr>" "\n" "<td align=\"left\" width=\"223\">2.1. Долгосрочные кредиты и займы</td><td align=\"right\">",
    /* 6 */ "</td></tr><tr><td align=\"left\" width=\"223\">- в % ко всему заемному капиталу</td><td align=\"right\">",
    /* 7 */ "</td></tr><tr><td align=\"left\" width=\"223\">2.2. Краткосрочные обязательства, всего</td><td align=\"right\">",
    /* 8 */ "</td></tr><tr><td align=\"left\" width=\"223\">- в % ко всему заемному капиталу</td><td align=\"right\">",
    /* 9 */ "</td></tr><tr><td align=\"left\" colspan=\"11\" width=\"634\">в том числе:</td></tr><tr>" "\n" "<td align=\"left\" width=\"223\">2.2.1. Краткосрочные кредиты и займы</td><td align=\"right\">",
    /* 10 */ "</td></tr><tr><td align=\"left\" width=\"223\">- в % ко всему заемному капиталу</td><td align=\"right\">",
    /* 11 */ "</td></tr><tr><td align=\"left\" width=\"223\">2.2.2. Кредиторская задолженность</td><td align=\"right\">",
    /* 12 */ "</td></tr><tr><td align=\"left\" width=\"223\">- в % ко всему заемному капиталу</td><td align=\"right\">",
    /* 13 */ "</td></tr><tr><td align=\"left\" width=\"223\">2.2.3. Прочие обязательства</td><td align=\"right\">",
    /* 14 */ "</td></tr><tr><td align=\"left\" width=\"223\">- в % ко всему заемному капиталу</td><td align=\"right\">",
}};

// The span takes its length from the array, 13 here and 15 for kSources, so no row count has to be
// kept in step by hand.
constexpr Layout kAssets{"2-19", kTableHead219, kRowOpenings219};
constexpr Layout kSources{"2-20", kTableHead220, kRowOpenings220};


// Row 0 and the odd rows are amounts, the even rows from 2 on shares in per cent.
bool isShareRow(int row)
{
    // Row 0 is even but has no share after it, hence the lower bound. Rows 1 and 2 are the first
    // pair: 1 gives false and 2 gives true.
    return row >= 2 && row % 2 == 0;
}

// The description of one of the two pages.
PageDef quarterlyPage(const Layout &layout, std::string_view caption, const Markup &markup,
                      std::vector<std::string> &openings)
{
    // Used for the table, for the openings and for the declared array lengths, so the three agree.
    const int rows = static_cast<int>(layout.rowOpenings.size());
    // The label and ten values make eleven columns, the number the title and the headings span.
    Table t{1 + kArrays, false, {}, {}, {}};
    // Each row's opening is a line of the file of its own.
    openings.resize(static_cast<size_t>(rows));
    for (int k = 0; k < rows; ++k) {
        // The string is kept in the caller's vector because the constant has no break at its end.
        // The vector got its full size before the loop, so no string already given to a row is
        // moved by a later one.
        openings[static_cast<size_t>(k)] = std::string(layout.rowOpenings[static_cast<size_t>(k)]) + "\n";
        // Applies to the five dated columns only. In row 2 the dates show percentages, in row 3
        // amounts, while the growth columns of both are percentages.
        const Digits valueDigits = isShareRow(k) ? Digits::Percent : Digits::Money;
        Row row{Row::Kind::Data, openings[static_cast<size_t>(k)], {}};
        for (int a = 0; a < kArrays; ++a) {
            // False for a = 0 to 4 and true for 5 to 9, so the yearly growth is printed in the
            // same way as the quarterly rates.
            const bool growth = a >= kDateColumns;
            row.cells.push_back(number(a, k, growth ? Digits::Percent : valueDigits,
                                       growth ? Form::Signed : Form::Plain));
        }
        t.rows.push_back(std::move(row));
    }
    // Ten arrays, each with one item per row: 130 values for 2-19 and 150 for 2-20. The page keeps
    // the address of the markup, so the caller has to pass one that outlives it.
    return {layout.name, caption, std::vector<int>(kArrays, rows), {std::move(t)}, &markup};
}

// The row opening has opened the first value cell, so ten values need this text nine times. The
// breaks around the tags leave each value alone on its line.
constexpr std::string_view kBetweenValues = "\n</td><td align=\"right\">\n";
// Starts by closing the last value cell and its row, which the next row's opening does for the
// other rows.
constexpr std::string_view kTail = "</td></tr></table></center></body></html>\n";

// Built at the first call, then returned unchanged. The head is a string built during static
// initialisation, so page219 must not be called from a static initialiser in another file.
const PageDef &describe219()
{
    // The text after a row's opening is empty here, because quarterlyPage has already added the
    // break to each opening; a break in both places would leave a blank line.
    static const Markup markup{kHead219, kTableHead219, "", "", {}, kBetweenValues, "\n", "\n", kTail};
    // Static and declared before the page, so that the opening strings exist while it is built and
    // last longer than it does. It is filled once, by the page's initialiser, and must not be
    // changed afterwards.
    static std::vector<std::string> openings;
    static const PageDef page =
        quarterlyPage(kAssets, "Динамика состояния активов по кварталам", markup, openings);
    return page;
}

// Has its own markup and openings, separate from those of 2-19. Sharing the vector would let the
// second page built overwrite the strings of the first.
const PageDef &describe220()
{
    static const Markup markup{kHead220, kTableHead220, "", "", {}, kBetweenValues, "\n", "\n", kTail};
    static std::vector<std::string> openings;
    // kSources has to go with the markup that holds kTableHead220: the first row's opening
    // continues the label cell which that head leaves open.
    static const PageDef page =
        quarterlyPage(kSources, "Динамика источников имущества по кварталам", markup, openings);
    return page;
}

} // namespace

namespace kestirep::pagedefs {

const PageDef &page219() { return describe219(); }
const PageDef &page220() { return describe220(); }

} // namespace kestirep::pagedefs
