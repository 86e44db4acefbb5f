// Page 3-01: factor analysis of profit, 24 profit and loss lines by six
// value columns (amounts, then levels as a percentage of revenue),
// described for the generic writer in the page's own markup.
#include "writers/common.h"
#include "writers/generic.h"
#include "writers/pages/head.h"
#include "writers/pagedefs/pagedefs.h"

#include <array>

namespace {

using kestirep::Form;
using namespace kestirep::generic;

// Builds one static page description that pairs fixed Russian labels and table markup with the
// positions of the figures to be shown; no figure is computed or stored here. A cell names its
// array by column and its element by row, so six arrays of 24 elements are expected from whoever
// supplies the values. The description is assembled on the first call of page301() and the same
// object is returned afterwards. Label order, column forms and the loop bounds all rest on the two
// counts below and must change together.
constexpr int kRows = 24;
constexpr int kColumns = 6;

// Filled during start-up, not at compile time, so page301() must not be called from another file's
// static initialiser that may run earlier.
const std::string kHead = kestirep::pages::compactHead(kestirep::pages::kSmallPrint);

constexpr std::string_view kTableHead =
    "<table border=\"1\" cellspacing=\"0\" width=\"641\" cellpadding=\"0\" bordercolor=\"#000000\" style=\"border-collapse: collapse\">\n"
    "<tr><td width=\"632\" colspan=\"7\" align=\"center\"><b><font size=\"2\"><br>Факторный анализ прибыли</font></b><br>&nbsp;</td></tr>\n"
    "<tr><td width=\"212\" valign=\"middle\" align=\"center\">Показатели</td>"
    "<td width=\"77\" valign=\"middle\" align=\"center\">За<br>отчетный<br>период</td>"
    "<td width=\"72\" valign=\"middle\" align=\"center\">За<br>прошлый<br>период</td>"
    "<td width=\"64\" valign=\"middle\" align=\"center\">Отклонение<br>(+, -)</td>"
    "<td width=\"61\" valign=\"middle\" align=\"center\">Уровень в<br>% к выручке в<br>отчетном<br>периоде</td>"
    "<td width=\"57\" valign=\"middle\" align=\"center\">Уровень в<br>% к выручке в<br>базисном<br>периоде</td>"
    "<td width=\"62\" valign=\"middle\" align=\"center\">Отклонение<br>(+, -)</td></tr>\n";

// Amount columns follow the money decimals, level columns the percentage precision.
constexpr std::array<Form, kColumns> kForms{Form::Plain, Form::Plain, Form::Signed,
                                           Form::Plain, Form::Plain, Form::Signed};

// The position is the element number: label r stands beside element r of each array, so moving a
// label without moving the data misnames a line. Too few entries would still compile and leave
// null pointers at the end.
constexpr const char *kLabels[kRows] = {
    "Выручка (нетто) от продажи товаров, работ, услуг (за минусом НДС, акцизов и аналогичных обязательных платежей)",
    "&nbsp;&nbsp;&nbsp;&nbsp; продукции",
    "&nbsp;&nbsp;&nbsp;&nbsp; товаров",
    "&nbsp;&nbsp;&nbsp;&nbsp; услуг промышленного характера",
    "Себестоимость проданных товаров, продукции, работ, услуг",
    "&nbsp;&nbsp;&nbsp;&nbsp; продукции",
    "&nbsp;&nbsp;&nbsp;&nbsp; товаров",
    "&nbsp;&nbsp;&nbsp;&nbsp; услуг промышленного характера",
    "Коммерческие расходы",
    "Управленческие расходы",
    "Прибыль (убыток) от продаж",
    "Проценты к получению",
    "Проценты к уплате",
    "Доходы от участия в других организациях",
    "Прочие операционные доходы",
    "Прочие операционные расходы",
    "Прочие внереализационные доходы",
    "Прочие внереализационные расходы",
    "Прибыль (убыток) до налогообложения",
    "Налог на прибыль",
    "Прибыль (убыток) по обычной деятельности",
    "Чрезвычайные доходы",
    "Чрезвычайные расходы",
    "Чистая прибыль отчетного периода",
};

// Revenue and cost of sales are each followed by their breakdown.
constexpr bool subheadingAfter(int row) { return row == 0 || row == 4; }
// Brings its own row tags and spans all seven columns, because it is inserted as a raw row and not
// as a data row.
constexpr std::string_view kSubheading =
    "<tr><td width=\"212\" colspan=\"7\">&nbsp;&nbsp;&nbsp;&nbsp; в том числе:</td></tr>\n";

const PageDef &describe301()
{
    // The font tag opened with a value cell is closed by both the cell ending and the row endings,
    // so these strings have to be edited together.
    static const Markup markup{kHead,
                               kTableHead,
                               "<tr><td width=\"212\">",
                               "</td>",
                               {"<td align=\"right\"><font size=\"2\">"},
                               "</font></td>",
                               "</font></td></tr>\n",
                               "</font></td></tr>\n",
                               "</table></center></body></html>\n"};
    static const PageDef page = [] {
        Table t{1 + kColumns, false, {}, {}, {}};
        // Yields 26 table rows from 24 elements: the sub-headings after rows 0 and 4 take no
        // element number, so r stays in step with the arrays.
        for (int r = 0; r < kRows; ++r) {
            Row row{Row::Kind::Data, kLabels[r], {}};
            // Column 2, for example, gets money digits with the signed form, and column 5
            // percentage digits with the signed form.
            for (int c = 0; c < kColumns; ++c)
                row.cells.push_back(number(c, r, c < 3 ? Digits::Money : Digits::Percent, kForms[c]));
            t.rows.push_back(std::move(row));
            if (subheadingAfter(r))
                t.rows.push_back(raw(kSubheading));
        }
        // The parentheses matter: they give six sizes of 24, while braces would give a list of the
        // two numbers 6 and 24.
        return PageDef{"3-01", "Факторный анализ прибыли", std::vector<int>(kColumns, kRows),
                       {std::move(t)}, &markup};
    }();
    return page;
}

} // namespace

namespace kestirep::pagedefs {

const PageDef &page301() { return describe301(); }

} // namespace kestirep::pagedefs
