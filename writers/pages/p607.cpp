// Page 6-07: receivables against payables, both methods of the analysis;
// described for the generic writer in the page's own markup.
#include "writers/common.h"
#include "writers/generic.h"
#include "writers/pages/head.h"
#include "writers/pagedefs/pagedefs.h"

namespace {

using kestirep::Form;
using namespace kestirep::generic;

// Describes a small comparison table in which each of three indicators is a row and the two kinds
// of debt stand side by side. A row takes the same element from two arrays and prints both with
// the precision set for that indicator. As on the other pages, the markup and the description are
// statics created on the first call, and page607() returns that one object each time.
constexpr int kRows = 3;

const std::string kHead = kestirep::pages::spacedHead(true,
                                                   " table { padding:2; \n"
                                                   "font-family: Arial; color: #000000; font-size: 10pt } ",
                                                   " ", " ");

// Payables are headed first and receivables second, which must match the order of the two cells in
// each row.
constexpr std::string_view kTableHead =
    "<table border=\"1\" cellspacing=\"0\" style=\"border-collapse: \n"
    "collapse\" bordercolor=\"#000000\" width=\"638\" cellpadding=\"0\"> <tr> <td width=\"100%\" \n"
    "colspan=\"3\"><p align=\"center\"><b><br>Сравнительный анализ дебиторской и кредиторской задолженности</b><br>&nbsp;</td></tr>\n"
    "<tr><td width=\"40%\" align=\"center\">Показатели</td>"
    "<td width=\"30%\" align=\"center\">Кредиторская задолженность</td>"
    "<td width=\"30%\" align=\"center\">Дебиторская задолженность</td></tr>\n";

struct RowDef {
    const char *label;
    Digits digits;
};
// The index is also the element number. Precision sits with the label, so both columns of a row
// share it: row 0 uses percentage digits, row 1 coefficient digits.
constexpr RowDef kRowsTable[kRows] = {
    {"1. Темп роста", Digits::Percent},
    {"2. Оборачиваемость, в оборотах", Digits::Coef},
    {"3. Оборачиваемость, в днях", Digits::Zero},
};

const PageDef &describe607()
{
    // The ending of the last row also closes the table and the document, which is why the final
    // string is empty.
    static const Markup markup{kHead,
                               kTableHead,
                               "<tr><td width=\"40%\">",
                               "</td>",
                               {"<td width=\"30%\" align=\"center\">"},
                               "</td>",
                               "</td></tr>\n",
                               "</td> </tr> </table> </body> </html> \n",
                               ""};
    // Payables (the first array), then receivables (the second).
    static const PageDef page = [] {
        // Three columns: the label and two values, as in the caption's span.
        Table t{3, false, {}, {}, {}};
        for (int e = 0; e < kRows; ++e)
            t.rows.push_back(Row{Row::Kind::Data, kRowsTable[e].label,
                                 {number(0, e, kRowsTable[e].digits, Form::Plain),
                                  number(1, e, kRowsTable[e].digits, Form::Plain)}});
        return PageDef{"6-07", "Сравнительный анализ дебиторской и кредиторской задолженности",
                       {kRows, kRows, kRows}, {std::move(t)}, &markup};
    }();
    return page;
}

} // namespace

namespace kestirep::pagedefs {

const PageDef &page607() { return describe607(); }

} // namespace kestirep::pagedefs
