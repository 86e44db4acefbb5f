// Page 2-03: horizontal analysis of the balance, the items of 2-02 at the
// start and at the end with the end as a percentage of the start;
// described for the generic writer in the page's own markup.
#include "writers/common.h"
#include "writers/generic.h"
#include "writers/pages/head.h"
#include "writers/pagedefs/pagedefs.h"
#include "writers/pages/balanceitems.h"

#include <array>
#include <string>
#include <string_view>

namespace {

using kestirep::Form;
using namespace kestirep::generic;

// The same 27 items as on page 2-02; the list of line codes is indexed up to this bound.
constexpr int kRows = 27;

const std::string kHead =
    kestirep::pages::compactHead("table { font-family: Arial; color: #000000; font-size: 10pt; padding-left:2;\n"
                                 "padding-right:2 }");

// Ends after a complete row, unlike the head of 2-02, so each row opening below brings its own tr
// tag and row 0 has no open cell to fill.
constexpr std::string_view kTableHead =
    "<table border=\"1\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" bordercolor=\"#000000\" width=\"638\">" "\n"
    "<tr><td width=\"636\" colspan=\"5\"><p align=\"center\"><br><b>Горизонтальный анализ баланса</b><br>&nbsp;</td></tr><tr>" "\n"
    "<td width=\"296\" rowspan=\"2\"><p align=\"center\">Наименование<br>статей</td><td width=\"173\" colspan=\"2\" align=\"center\">" "\n"
    "На начало отчетного<br>периода</td><td width=\"165\" colspan=\"2\" align=\"center\">На конец отчетного<br>периода</td></tr>" "\n"
    "<tr><td width=\"117\" align=\"center\">валюта</td><td width=\"58\" align=\"center\">%</td><td width=\"108\" align=\"center\">" "\n"
    "валюта</td><td width=\"58\"><p align=\"center\">%</td></tr>" "\n";

// Each text opens a row and closes its label cell, leaving the value cells to describe203. Rows 0,
// 4, 13, 18 and 19 put a section heading in a table row before the label; such a text opens two
// table rows but still counts as one data row.
constexpr std::array<std::string_view, kRows> kRowOpenings{{
    /* 0 */ "<tr><td width=\"636\" colspan=\"5\"><b>1. Внеоборотные активы</b></td></tr><tr><td>1.1. Нематериальные активы</td>",
    /* 1 */ "<tr><td>1.2. Основные средства</td>",
    /* 2 */ "<tr><td>1.3. Прочие внеоборотные средства</td>",
    /* 3 */ "<tr><td>ИТОГО по разделу 1</td>",
    /* 4 */ "<tr><td width=\"637\" colspan=\"5\"><b>2. Оборотные активы</b></td></tr><tr><td>2.1. Запасы</td>",
    /* 5 */ "<tr><td>2.2. Дебиторская задолженность (платежи после 12 месяцев)</td>",
    /* 6 */ "<tr><td>Медленно реализуемые активы</td>",
    /* 7 */ "<tr><td>2.3. Дебиторская задолженность (платежи до 12 месяцев)</td>",
    /* 8 */ "<tr><td>2.4. Краткосрочные финансовые вложения</td>",
    /* 9 */ "<tr><td>2.5. Денежные средства</td>",
    /* 10 */ "<tr><td>Наиболее ликвидные активы</td>",
    /* 11 */ "<tr><td>ИТОГО по разделу 2</td>",
    /* 12 */ "<tr><td>Стоимость имущества</td>",
    /* 13 */ "<tr><td width=\"637\" colspan=\"5\"><b>3. Капитал и резервы</b></td></tr><tr><td>3.1. Уставный капитал</td>",
    /* 14 */ "<tr><td>3.2. Добавочный и резервный капитал</td>",
    /* 15 */ "<tr><td>3.3. Фонд социальной сферы и целевые финансирования</td>",
    /* 16 */ "<tr><td>3.4. Нераспределенная прибыль</td>",
    /* 17 */ "<tr><td>ИТОГО по разделу 3</td>",
    /* 18 */ "<tr><td width=\"637\" colspan=\"5\"><b>4. Долгосрочные обязательства</b></td></tr><tr><td width=\"296\">Всего</td>",
    /* 19 */ "<tr><td width=\"637\" colspan=\"5\"><b>5. Краткосрочные обязательства</b></td></tr><tr><td width=\"296\">5.1. Заемные средства</td>",
    /* 20 */ "<tr><td width=\"296\">5.2. Кредиторская задолженность</td>",
    /* 21 */ "<tr><td width=\"296\">5.3. Прочие обязательства</td>",
    /* 22 */ "<tr><td width=\"296\">Краткосрочные пассивы</td>",
    /* 23 */ "<tr><td width=\"296\">ИТОГО по разделу 5</td>",
    /* 24 */ "<tr><td width=\"296\">Всего заемных средств</td>",
    /* 25 */ "<tr><td width=\"296\">Итог баланса</td>",
    /* 26 */ "<tr><td width=\"296\">Величина собственных средств в обороте</td>",
}};

// Built once, at the first call. The markup is static because the page keeps its address.
const PageDef &describe203()
{
    // The label cells come with the rows' openings; each value cell's tags
    // close the cell before it.
    static const Markup markup{kHead,
                               kTableHead,
                               "",
                               "",
                               {},
                               "",
                               "</td></tr>\n",
                               "</td></tr>\n",
                               "</table></center></body></html>\n",
                               true};
    static const PageDef page = [] {
        // Five columns: the label, then an amount and a percentage for the start and for the end.
        // Only three of them take values from arrays.
        Table t{5, false, {}, {}, {}};
        for (int k = 0; k < kRows; ++k) {
            Cell start = number(0, k, Digits::Money, Form::Plain);
            // The row opening has already closed the label cell, so this text closes nothing,
            // unlike those of the three cells after it.
            start.open = "<td width=\"117\" align=\"right\">";
            // The start is the base of every percentage, so it always reads 100.
            Cell hundred = text("100");
            hundred.open = "</td><td width=\"58\" align=\"right\">";
            Cell end = number(1, k, Digits::Money, Form::Plain);
            // The break splits each row over two lines of the file: the label with the start pair,
            // then the end pair.
            end.open = "</td>\n<td width=\"108\" align=\"right\">";
            // Taken from array 2 and not computed here. For a start of 200 and an end of 250 the
            // data has to hold 125.
            Cell percent = number(2, k, Digits::Percent, Form::Plain);
            percent.open = "</td><td width=\"58\" align=\"right\">";
            // The order in the braces is the order of the columns. Since the later cells close the
            // one to their left, moving a cell to the front or from it means changing the open
            // texts too.
            Row row{Row::Kind::Data, kRowOpenings[k], {start, hundred, end, percent}};
            // The codes are matched to the labels by position alone, so the openings must keep the
            // order of the shared list.
            row.lineCodes = kestirep::pages::balanceItemLines()[k];
            t.rows.push_back(std::move(row));
        }
        // Three arrays of 27 items. The fixed 100 takes none, which is why the percentage in the
        // fifth column is array 2.
        return PageDef{"2-03", "Горизонтальный анализ баланса", {kRows, kRows, kRows}, {std::move(t)},
                       &markup};
    }();
    return page;
}

} // namespace

namespace kestirep::pagedefs {

const PageDef &page203() { return describe203(); }

} // namespace kestirep::pagedefs
