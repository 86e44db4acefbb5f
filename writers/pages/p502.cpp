// Page 5-02: cash flow by the direct method; 26 lines of the cash flow
// statement, amounts by activity and their relative values; described for
// the generic writer in the page's own markup.
#include "writers/common.h"
#include "writers/generic.h"
#include "writers/pages/head.h"
#include "writers/pagedefs/pagedefs.h"

#include <array>
#include <string>

namespace {

using kestirep::Form;
using namespace kestirep::generic;

// Turns a list of row definitions into the page's table, where a row either shows one element
// across eleven arrays or is a sub-heading with text only. Row position and element number differ,
// so the element is always taken from the definition. Tags are prepared first in static arrays,
// then attached cell by cell, because alignment depends on the row as well as the column. The two
// balance rows print an amount and fill the other ten columns with a cross. All of it is built
// once, on the first call of page502().
constexpr int kElements = 27;
constexpr int kArrays = 11;
// Loops count arrays from zero, so the amounts are k = 0 to 3 and the percentages k = 4 to 10.
constexpr int kMoneyArrays = 4; // arrays 1 to 4 are amounts, 5 to 11 percentages

const std::string kHead = kestirep::pages::spacedHead(true,
                                                   " table { padding:2; \n"
                                                   "font-family: Arial; color: #000000; font-size: 8pt } ",
                                                   " \n", "");

// Three header rows make twelve columns through row and column spans: the label, the sum, three
// activities, the relative total and six relative values by activity. Array 4 therefore falls
// under the relative total.
constexpr std::string_view kTableHead =
    "<table border=\"1\" cellspacing=\"0\" style=\"border-collapse: collapse\" bordercolor=\"#000000\" width=\"638\" cellpadding=\"0\">\n"
    "<tr><td width=\"632\" colspan=\"12\"><p align=\"center\"><b><font size=\"2\"><br>Анализ отчета о движении денежных средств прямым методом</font><br>&nbsp;</b></td></tr>\n"
    "<tr><td width=\"150\" rowspan=\"3\" align=\"center\">Показатели</td>"
    "<td width=\"65\" rowspan=\"3\" align=\"center\">Сумма</td>"
    "<td width=\"152\" colspan=\"3\" align=\"center\">В том числе<br>по видам<br>деятельности</td>"
    "<td width=\"250\" colspan=\"7\" align=\"center\">Относительные величины</td></tr>\n"
    "<tr><td width=\"53\" rowspan=\"2\" align=\"center\">Теку-<br>щей</td>"
    "<td width=\"52\" rowspan=\"2\" align=\"center\">Инве-<br>сти-<br>цион-<br>ной</td>"
    "<td width=\"52\" rowspan=\"2\" align=\"center\">Фина-<br>нсо-<br>вой</td>"
    "<td width=\"36\" rowspan=\"2\" align=\"center\">Всего</td>"
    "<td width=\"214\" colspan=\"6\" align=\"center\"><p align=\"center\">По видам<br>деятельности</td></tr>\n"
    "<tr><td width=\"36\" align=\"center\">Теку-<br>щей</td>"
    "<td width=\"35\" align=\"center\">Инве-<br>сти-<br>цион-<br>ной</td>"
    "<td width=\"38\" align=\"center\">Фина-<br>нсо-<br>вой</td>"
    "<td width=\"40\" align=\"center\">Теку-<br>щей</td>"
    "<td width=\"33\" align=\"center\">Инве-<br>сти-<br>цион-<br>ной</td>"
    "<td width=\"36\" align=\"center\">Фина-<br>нсо-<br>вой</td></tr>\n";

// Repeats the widths written out in the table head, in array order; a change in one place needs
// the same change in the other.
constexpr const char *kWidths[kArrays] = {"65", "53", "52", "52", "36", "36",
                                          "35", "38", "40", "33", "36"};

// One table row: the element shown, or a sub-heading (element -1).
struct RowDef {
    int element;
    const char *text;
};
// Gives page order. Positions run ahead of elements: position 3 shows element 2 after the first
// sub-heading, and position 15 shows element 14, as the numbering goes from 12 to 14.
constexpr RowDef kRows[] = {
    {0, "1. Остаток денежных средств на начало отчетного периода"},
    {1, "2. Поступило денежных средств - всего"},
    {-1, "в том числе:"},
    {2, "выручка от продажи товаров, продукции, работ и услуг"},
    {3, "выручка от продажи основных средств и иного имущества"},
    {4, "авансы, полученные от покупателей (заказчиков)"},
    {5, "бюджетные ассигнования и иное целевое финансирование"},
    {6, "безвозмездно"},
    {7, "кредиты полученные"},
    {8, "займы полученные"},
    {9, "дивиденды, проценты по финансовым вложениям"},
    {10, "прочие поступления"},
    {11, "справочно из стр. 020: поступило из банка в кассу организации"},
    {12, "3. Направлено денежных средств - всего"},
    {-1, "в том числе"},
    {14, "на оплату приобретенных товаров, оплату работ, услуг"},
    {15, "на оплату труда"},
    {16, "отчисления на социальные нужды"},
    {17, "на выдачу подотчетных сумм"},
    {18, "на выдачу авансов"},
    {19, "на оплату долевого участия в строительстве"},
    {20, "на оплату машин и транспортных средств"},
    {21, "на финансовые вложения"},
    {22, "на выплату дивидендов, процентов"},
    {23, "на расчеты с бюджетом"},
    {24, "на оплату процентов по полученным кредитам, займам"},
    {25, "прочие выплаты"},
    {26, "4. Остаток денежных средств на конец периода"},
};

// The opening and closing balances have an amount only.
constexpr int kOpening = 0;
// An element number, not a row position: the closing balance is the 28th entry of kRows, at
// position 27.
constexpr int kClosing = 26;

const PageDef &describe502()
{
    // Two entries per column, at 2k for right-aligned values and 2k + 1 for centred crosses.
    // Column 4 thus uses entries 8 and 9, both 36 wide.
    static const std::array<std::string, 2 * kArrays> opens = [] {
        // Per column: the value's tags, then those of a cell that shows "Х".
        std::array<std::string, 2 * kArrays> o;
        for (int k = 0; k < kArrays; ++k) {
            o[2 * k] = std::string("<td width=\"") + kWidths[k] + "\" align=\"right\">";
            o[2 * k + 1] = std::string("<td width=\"") + kWidths[k] + "\" align=\"center\">";
        }
        return o;
    }();
    // Runs parallel to kRows, so the row loop can use one index for both. Only positions 2 and 14
    // receive text; the rest stay empty and are not read.
    static const std::array<std::string, sizeof kRows / sizeof kRows[0]> headings = [] {
        std::array<std::string, sizeof kRows / sizeof kRows[0]> h;
        for (size_t i = 0; i < h.size(); ++i)
            if (kRows[i].element < 0)
                h[i] = std::string("<tr><td width=\"626\" colspan=\"12\">") + kRows[i].text + "</td></tr>\n";
        return h;
    }();
    // The last row is closed by the tail.
    static const Markup markup{kHead,
                               kTableHead,
                               "<tr><td width=\"150\">",
                               "</td>",
                               {},
                               "</td>",
                               "</td></tr>\n",
                               "</td>\n",
                               "</tr> </table> </body> </html> \n"};
    static const PageDef page = [] {
        Table t{1 + kArrays, false, {}, {}, {}};
        for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i) {
            const int e = kRows[i].element;
            if (e < 0) {
                t.rows.push_back(raw(headings[i]));
                // Must skip the cell loop, since -1 is a marker and not an element that number()
                // could be given.
                continue;
            }
            // For elements 0 and 26 this gives one number at k = 0 and crosses at k = 1 to 10.
            const bool amountOnly = e == kOpening || e == kClosing;
            Row row{Row::Kind::Data, kRows[i].text, {}};
            for (int k = 0; k < kArrays; ++k) {
                Cell c = amountOnly && k > 0 ? cross()
                                             : number(k, e, k < kMoneyArrays ? Digits::Money : Digits::Percent,
                                                      Form::Plain);
                // Each cell carries its own opening tag because the markup's list of cell openings
                // is empty.
                c.open = amountOnly && k > 0 ? opens[2 * k + 1] : opens[2 * k];
                // The opening balance's amount is right-aligned through a paragraph instead of the
                // cell. This has to follow the general assignment, which would otherwise overwrite
                // it; the closing balance keeps the general tag.
                if (e == kOpening && k == 0)
                    c.open = "<td width=\"65\"><p align=\"right\">";
                row.cells.push_back(c);
            }
            t.rows.push_back(std::move(row));
        }
        // Declares eleven arrays of 27 elements, so kElements must stay above the highest element
        // number in kRows, now 26.
        return PageDef{"5-02", "Анализ отчета о движении денежных средств прямым методом",
                       std::vector<int>(kArrays, kElements), {std::move(t)}, &markup};
    }();
    return page;
}

} // namespace

namespace kestirep::pagedefs {

// The reference is to a static object that lasts until the program ends; the caller must not free
// it.
const PageDef &page502() { return describe502(); }

} // namespace kestirep::pagedefs
