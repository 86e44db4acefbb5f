// Page 2-04: liquidity of the balance, asset groups А1..А4 against
// liability groups П1..П4, then the legend and the picture of the formula;
// described for the generic writer in the page's own markup, every value
// on a line of its own after a separator line.
#include "writers/common.h"
#include "writers/generic.h"
#include "writers/pages/head.h"
#include "writers/pagedefs/pagedefs.h"

#include <array>
#include <string>
#include <string_view>

namespace {

using kestirep::Form;
using namespace kestirep::generic;

// Also the length of the two surplus arrays, which have no item for the total row.
constexpr int kGroups = 4;
constexpr int kElements = kGroups + 1; // the groups and the total row "БАЛАНС"

// This page has no opening html tag.
const std::string kHead =
    kestirep::pages::compactHead("table { font-family: Arial; color: #000000; font-size: 10pt; padding-left:2;\n"
                                 "padding-right:2 } ",
                                 false);

// The numbered row states how the last two columns relate to the others: 7 is 2 minus 5, and 8 is
// 3 minus 6. They are read from arrays 4 and 5 and not computed here. With 120 for А1 and 150 for
// П1 at the start, column 7 stands for -30.
constexpr std::string_view kTableHead =
    "<table border=\"1\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" bordercolor=\"#000000\" width=\"638\">" "\n"
    "<tr><td width=\"100%\" colspan=\"8\"><p align=\"center\"><br><b>Анализ ликвидности баланса</b><br>&nbsp;</td></tr>" "\n"
    "<tr><td width=\"12%\" align=\"center\">АКТИВ</td><td width=\"12%\" align=\"center\">На начало<br>периода</td>" "\n"
    "<td width=\"12%\" align=\"center\">На конец<br>периода</td><td width=\"12%\" align=\"center\">ПАССИВ</td>" "\n"
    "<td width=\"13%\" align=\"center\">На начало<br>периода</td><td width=\"13%\" align=\"center\">На конец<br>периода</td>" "\n"
    "<td width=\"26%\" colspan=\"2\" align=\"center\">Платежный излишек<br>или недостаток (+, -)</td></tr>" "\n"
    "<tr><td width=\"12%\" align=\"center\"><b>1</b></td><td width=\"12%\" align=\"center\"><b>2</b></td>" "\n"
    "<td width=\"12%\" align=\"center\"><b>3</b></td><td width=\"12%\" align=\"center\"><b>4</b></td>" "\n"
    "<td width=\"13%\" align=\"center\"><b>5</b></td><td width=\"13%\" align=\"center\"><b>6</b></td>" "\n"
    "<td width=\"13%\" align=\"center\"><b>7=2-5</b></td><td width=\"13%\" align=\"center\"><b>8=3-6</b></td></tr>" "\n";

// The two labels of one printed row, each leaving its own cell open. The asset label opens the
// row; the liability label comes after two values and first closes the cell of the second one.
struct Group {
    std::string_view assetLabel;
    std::string_view liabilityLabel;
};
// Each asset label also closes the row before it.
constexpr std::array<Group, kGroups> kGroupLabels{{
    {"<tr><td width=\"12%\"><p align=\"center\">А1", "</td><td width=\"12%\"><p align=\"center\">П1"},
    {"</td></tr><tr><td width=\"12%\" align=\"center\">А2", "</td><td width=\"12%\" align=\"center\">П2"},
    {"</td></tr><tr><td width=\"12%\" align=\"center\">А3", "</td><td width=\"12%\" align=\"center\">П3"},
    {"</td></tr><tr><td width=\"12%\" align=\"center\">А4", "</td><td width=\"12%\" align=\"center\">П4"},
}};

// Closes whatever cell is open, a label or a value, and opens the next value cell. Because the
// labels leave their cells open, the same text serves after both.
constexpr std::string_view kValueSeparator = "</td><td width=\"12%\" align=\"right\">";
// Does for the total row what an asset label does for a group: it closes the row of А4 and opens a
// new one.
constexpr std::string_view kTotalAssets = "</td></tr><tr><td width=\"12%\" align=\"center\">БАЛАНС";
constexpr std::string_view kTotalLiabilities = "</td><td width=\"12%\" align=\"center\">БАЛАНС";
// The total row has no surplus of its own.
constexpr std::string_view kTotalSurplus =
    "</td><td width=\"13%\" align=\"center\">-</td><td width=\"13%\" align=\"center\">-</td></tr><tr>";

// Starts with a cell and not with a row, because the tr tag it needs is the last tag of
// kTotalSurplus. The two texts have to stay together, or the first legend row loses its opening.
constexpr std::string_view kLegend =
    "<td width=\"100%\" align=\"center\" colspan=\"8\">&nbsp;</td></tr><tr><td width=\"100%\" align=\"center\" colspan=\"8\">" "\n"
    "<b>Расшифровка показателей</b></td></tr><tr><td width=\"12%\" align=\"center\">&nbsp;</td>" "\n"
    "<td width=\"36%\" colspan=\"3\" align=\"center\">Формула<br>(S - сумма; стр. - строка баланса)</td>" "\n"
    "<td width=\"52%\" colspan=\"4\" align=\"center\">Значение</td></tr><tr><td width=\"12%\" align=\"center\">А1</td>" "\n"
    "<td width=\"36%\" align=\"center\" colspan=\"3\"><p align=\"center\">S стр. (250, 260)</td><td width=\"52%\" align=\"left\"" "\n"
    "colspan=\"4\"><p align=\"left\">Наиболее ликвидные активы</td></tr><tr><td width=\"12%\" align=\"center\">А2</td>" "\n"
    "<td width=\"36%\" align=\"center\" colspan=\"3\"><p align=\"center\">стр. 240</td><td width=\"52%\" align=\"left\" colspan=\"4\">" "\n"
    "<p align=\"left\">Быстрореализуемые активы</td></tr><tr><td width=\"12%\" align=\"center\">А3</td>" "\n"
    "<td width=\"36%\" align=\"center\" colspan=\"3\">S стр. (210, 220, 230, 270)</td><td width=\"52%\" align=\"left\" colspan=\"4\">" "\n"
    "Медленно реализуемые активы</td></tr><tr><td width=\"12%\" align=\"center\">А4</td><td width=\"36%\" align=\"center\"" "\n"
    "colspan=\"3\">стр. 190</td><td width=\"52%\" align=\"left\" colspan=\"4\">Труднореализуемые активы</td></tr><tr>" "\n"
    "<td width=\"12%\" align=\"center\">П1</td><td width=\"36%\" align=\"center\" colspan=\"3\">стр. 620</td><td width=\"52%\"" "\n"
    "align=\"left\" colspan=\"4\">Наиболее срочные обязательства</td></tr><tr><td width=\"12%\" align=\"center\">П2</td>" "\n"
    "<td width=\"36%\" align=\"center\" colspan=\"3\">S стр. (610, 630, 660)</td><td width=\"52%\" align=\"left\" colspan=\"4\">" "\n"
    "Краткосрочные пассивы</td></tr><tr><td width=\"12%\" align=\"center\">П3</td><td width=\"36%\" align=\"center\" colspan=\"3\">S" "\n"
    "стр. (590, 640, 650)</td><td width=\"52%\" align=\"left\" colspan=\"4\">Долгосрочные пассивы</td></tr><tr>" "\n"
    "<td width=\"12%\" align=\"center\">П4</td><td width=\"36%\" align=\"center\" colspan=\"3\">стр. 490</td>" "\n"
    "<td width=\"52%\" align=\"left\" colspan=\"4\">Постоянные, или устойчивые пассивы</td></tr><tr>" "\n"
    "<td width=\"100%\" align=\"center\" colspan=\"8\"><b>Формула абсолютной ликвидности баланса:<br>" "\n"
    "<img border=\"0\" src=\"Images/2-4.gif\" width=\"71\" height=\"96\"></b></td></tr><tr>" "\n"
    "<td width=\"100%\" align=\"center\" colspan=\"8\"><b>Дополнительные показатели:</b></td></tr><tr>" "\n"
    "<td width=\"50%\" align=\"center\" colspan=\"4\"><i>Текущая ликвидность</i></td>" "\n"
    "<td width=\"50%\" align=\"center\" colspan=\"4\">ТЛ</td></tr><tr><td width=\"50%\" align=\"center\" colspan=\"4\">" "\n"
    "<i>Перспективная ликвидность</i></td><td width=\"50%\" align=\"center\" colspan=\"4\">ПЛ</td></tr></table>" "\n"
    "</center></body></html>" "\n";

// Every value: the separator line, then the value on a line of its own.
const std::string kValueOpen = std::string(kValueSeparator) + "\n";

// Builds the description once. The texts put together at run time are static like the markup and
// the page, and are declared before them, so they are ready when the page is built and outlive it.
const PageDef &describe204()
{
    // The first liability value needs more in front of it than the other values: the label in the
    // middle of the row, then the usual separator. For k = 0 this gives the П1 label, a break,
    // kValueSeparator and a break. The fifth entry, k = 4, takes the label of the total.
    static const std::array<std::string, kElements> liabilityOpen = [] {
        std::array<std::string, kElements> open;
        // The bound is tested before the labels are indexed, since kGroupLabels has four entries
        // and k runs to 4.
        for (int k = 0; k < kElements; ++k)
            open[k] = std::string(k < kGroups ? kGroupLabels[k].liabilityLabel : kTotalLiabilities) + "\n" +
                      kValueOpen;
        return open;
    }();
    // Ends the total row in place of the plain break that ends a group's row. After the last value
    // it fills columns 7 and 8 with dashes, closes the row and opens the one in which the legend
    // starts.
    static const std::string lastRowClose = "\n" + std::string(kTotalSurplus) + "\n";
    // kValueOpen stands before the values that have no open text of their own, which is five of
    // the six in a group's row.
    static const Markup markup{kHead, kTableHead, "", "\n", {kValueOpen}, "\n", "\n", lastRowClose, kLegend};
    static const PageDef page = [] {
        // The asset label and six values. The liability label is printed through the open text of
        // the third value, so it is not counted, although the table shows eight columns.
        Table t{1 + 6, false, {}, {}, {}};
        for (int k = 0; k < kElements; ++k) {
            // The asset label is the row's own opening; for k = 4 the text of the total takes its
            // place.
            Row row{Row::Kind::Data, k < kGroups ? kGroupLabels[k].assetLabel : kTotalAssets, {}};
            row.cells.push_back(number(0, k, Digits::Money, Form::Plain));
            row.cells.push_back(number(1, k, Digits::Money, Form::Plain));
            Cell startLiabilities = number(2, k, Digits::Money, Form::Plain);
            // Replaces the common separator for this cell only, and already contains it; without
            // this the row would have no liability label.
            startLiabilities.open = liabilityOpen[k];
            row.cells.push_back(startLiabilities);
            row.cells.push_back(number(3, k, Digits::Money, Form::Plain));
            // The total row has no surplus of its own.
            if (k < kGroups) {
                // Signed, since the head announces a surplus or a shortage. Arrays 4 and 5 end at
                // item 3, so reading them for the total row would run past their declared length.
                row.cells.push_back(number(4, k, Digits::Money, Form::Signed));
                row.cells.push_back(number(5, k, Digits::Money, Form::Signed));
            }
            t.rows.push_back(std::move(row));
        }
        // The lengths stand in the order of the array numbers: four arrays of five items for the
        // amounts, then two of four for the surpluses. They have to change together with the cells
        // above.
        return PageDef{"2-04", "Анализ ликвидности баланса",
                       {kElements, kElements, kElements, kElements, kGroups, kGroups}, {std::move(t)}, &markup};
    }();
    return page;
}

} // namespace

namespace kestirep::pagedefs {

const PageDef &page204() { return describe204(); }

} // namespace kestirep::pagedefs
