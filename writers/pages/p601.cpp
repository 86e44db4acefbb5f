// Page 6-01: borrowed funds; 17 rows alternating amounts and shares, six
// value columns; described for the generic writer in the page's own markup.
#include "writers/common.h"
#include "writers/generic.h"
#include "writers/pages/head.h"
#include "writers/pagedefs/pagedefs.h"

#include <array>
#include <string>

namespace {

using kestirep::Form;
using namespace kestirep::generic;

// The caller's arrays hold one more element, always 0, that is never shown.
constexpr int kRows = 17;
constexpr int kColumns = 6;
constexpr int kMovementColumns = 4; // columns 1 to 4: balances and movements

const std::string kHead = kestirep::pages::spacedHead(true,
                                                   " table { padding:2; \n"
                                                   "font-family: Arial; color: #000000; font-size: 8pt } ",
                                                   " \n", "");

constexpr std::string_view kTableHead =
    "<table border=\"1\" cellspacing=\"0\" style=\"border-collapse: collapse\" bordercolor=\"#000000\" width=\"638\" cellpadding=\"0\">\n"
    "<tr><td width=\"632\" colspan=\"7\" align=\"center\"><font size=\"2\"><br><b>Анализ заемных средств</b><br>&nbsp;</font></td></tr>\n"
    "<tr><td width=\"205\" rowspan=\"2\"><p align=\"center\">Показатели</td>"
    "<td width=\"422\" colspan=\"6\" align=\"center\">Движение средств</td></tr>\n"
    "<tr><td width=\"74\" align=\"center\">Остаток<br>на<br>начало<br>отчетного<br>периода</td>"
    "<td width=\"73\" align=\"center\">Получено</td>"
    "<td width=\"73\" align=\"center\">Погашено</td>"
    "<td width=\"74\" align=\"center\">Остаток<br>на<br>конец<br>отчетного<br>периода</td>"
    "<td width=\"44\" align=\"center\">Темп роста остатка, %</td>"
    "<td width=\"59\" align=\"center\">Изменение<br>удельного\n"
    "веса<br>остатка<br>(+, -), %</td></tr>\n";

constexpr const char *kWidths[kColumns] = {"74", "74", "74", "74", "44", "59"};

// Even rows are amounts (the last one the total), odd rows their shares.
constexpr const char *kLabels[kRows] = {
    "1. Долгосрочные кредиты банков",
    "- удельный вес в итоге, %",
    "1.1. В том числе не погашенные в срок",
    "- удельный вес в п. 1, %",
    "2. Прочие долгосрочные займы",
    "- удельный вес в итоге, %",
    "2.1. В том числе не погашенные в срок",
    "- удельный вес в п. 2, %",
    "3. Краткосрочные кредиты банков",
    "- удельный вес в итоге, %",
    "3.1. В том числе не погашенные в срок",
    "- удельный вес в п. 3, %",
    "4. Прочие краткосрочные займы",
    "- удельный вес в итоге, %",
    "4.1. В том числе не погашенные в срок",
    "- удельный вес в п. 4, %",
    "Итого кредитов и займов",
};

constexpr Form kPercentForms[] = {Form::Plain, Form::Signed}; // columns 5 and 6

const PageDef &describe601()
{
    static const std::array<std::string, kColumns> cellOpen = [] {
        std::array<std::string, kColumns> open;
        for (int c = 0; c < kColumns; ++c)
            open[c] = std::string("<td width=\"") + kWidths[c] + "\" align=\"right\">";
        return open;
    }();
    // The last row is closed by the tail.
    static const Markup markup{kHead,
                               kTableHead,
                               "<tr><td width=\"205\">",
                               "</td>",
                               {cellOpen.begin(), cellOpen.end()},
                               "</td>",
                               "</td></tr>\n",
                               "</td>\n",
                               "</tr> </table> </body> </html> \n"};
    static const PageDef page = [] {
        Table t{1 + kColumns, false, {}, {}, {}};
        for (int r = 0; r < kRows; ++r) {
            // Balances and movements alternate amounts and shares row by row;
            // growth and change of share keep the percentage precision.
            const Digits digits = r % 2 == 0 ? Digits::Money : Digits::Percent;
            Row row{Row::Kind::Data, kLabels[r], {}};
            for (int c = 0; c < kMovementColumns; ++c)
                row.cells.push_back(number(c, r, digits, Form::Plain));
            for (int c = kMovementColumns; c < kColumns; ++c)
                row.cells.push_back(number(c, r, Digits::Percent, kPercentForms[c - kMovementColumns]));
            t.rows.push_back(std::move(row));
        }
        return PageDef{"6-01", "Анализ заемных средств", std::vector<int>(kColumns, kRows),
                       {std::move(t)}, &markup};
    }();
    return page;
}

} // namespace

namespace kestirep::pagedefs {

const PageDef &page601() { return describe601(); }

} // namespace kestirep::pagedefs
