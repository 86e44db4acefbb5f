// Page 2-02: comparative analytical balance, 27 items by eight columns,
// each value on a line of its own; described for the generic writer in
// the page's own markup.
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

// Must equal the size of the array that balanceItemLines returns, since the same k indexes both.
// The table of row openings is sized by it too.
constexpr int kRows = 27;
constexpr int kColumns = 8;

// Built during static initialisation, from constants that need no run-time setup, so the order of
// the source files does not matter to it. describe202 reads it, however, so page202 must not be
// called from a static initialiser in another file.
const std::string kHead =
    kestirep::pages::compactHead("table { font-family: Arial; color: #000000; font-size: 10pt; padding-left:1;\n"
                                 "padding-right:2 }");

// Ends inside an open cell nine columns wide. The opening of row 0 fills that cell with the first
// section heading and closes it, so the two texts form whole markup only when they follow each
// other.
constexpr std::string_view kTableHead =
    "<table border=\"1\" cellpadding=\"0\"cellspacing=\"0\" style=\"border-collapse: collapse\" bordercolor=\"#000000\" width=\"638\"><tr>" "\n"
    "<td width=\"636\" colspan=\"9\" align=\"center\"> <p align=\"center\"><br><b>Сравнительный аналитический баланс</b><br> &nbsp;</td>" "\n"
    "</tr> <tr> <td width=\"158\" rowspan=\"2\" align=\"center\">Наименование<br>статей</td> <td width=\"209\" colspan=\"3\"" "\n"
    "align=\"center\">Абсолютные величины</td> <td width=\"267\" colspan=\"5\" align=\"center\">Относительные величины, %</td>" "\n"
    "</tr> <tr> <td align=\"center\">на<br>начало<br>периода</td> <td align=\"center\">на<br>конец<br>" "\n"
    "периода</td> <td align=\"center\">изме-<br>нение<br>(+, -)</td> <td align=\"center\">на<br>начало<br>" "\n"
    "периода</td> <td align=\"center\">на<br>конец<br>периода</td> <td align=\"center\">изме-<br>нение<br>" "\n"
    "(+, -)</td> <td align=\"center\">в % к<br>вели-<br>чине<br>на<br>начало<br>периода</td> <td" "\n"
    "align=\"center\">в % к<br>изме-<br>нению<br>итога<br>баланса</td> </tr> <tr> <td width=\"636\" colspan=\"9\">" "\n";

// Each opens row k up to its first value cell and closes the row before.
constexpr std::array<std::string_view, kRows> kRowOpenings{{
    /* 0 */ "<b>1. Внеоборотные активы</b></td> </tr> <tr> <td width=\"158\">1.1. Нематериальные активы</td><td align=\"right\">",
    /* 1 */ "</td> </tr> <tr> <td width=\"158\">1.2. Основные средства</td> <td align=\"right\">",
    /* 2 */ "</td> </tr> <tr> <td width=\"158\">1.3. Прочие внеоборотные средства</td> <td align=\"right\">",
    /* 3 */ "</td> </tr> <tr> <td width=\"158\">ИТОГО по разделу 1</td> <td align=\"right\">",
    /* 4 */ "</td> </tr> <tr> <td width=\"631\" colspan=\"9\"><b>2. Оборотные активы</b></td> </tr> <tr> <td width=\"158\">" "\n" "2.1. Запасы</td> <td align=\"right\">",
    /* 5 */ "</td> </tr> <tr> <td width=\"158\">2.2. Дебиторская задолженность (платежи после 12 месяцев)</td> <td align=\"right\">",
    /* 6 */ "</td> </tr> <tr> <td width=\"158\">Медленнореализуемые активы</td> <td align=\"right\">",
    /* 7 */ "</td> </tr> <tr> <td width=\"158\">2.3. Дебиторская задолженность (платежи до 12 месяцев)</td> <td align=\"right\">",
    /* 8 */ "</td> </tr> <tr> <td width=\"158\">2.4. Краткосрочные финансовые вложения</td> <td align=\"right\">",
    /* 9 */ "</td> </tr> <tr> <td width=\"158\">2.5. Денежные средства</td> <td align=\"right\">",
    /* 10 */ "</td> </tr> <tr> <td width=\"158\">Наиболее ликвидные активы</td> <td align=\"right\">",
    /* 11 */ "</td> </tr> <tr> <td width=\"158\">ИТОГО по разделу 2</td> <td align=\"right\">",
    /* 12 */ "</td> </tr> <tr> <td width=\"158\">Стоимость имущества</td> <td align=\"right\">",
    /* 13 */ "</td> </tr> <tr> <td width=\"631\" colspan=\"9\"><b>3. Капитал и резервы</b></td> </tr> <tr> " "\n" "<td width=\"158\">3.1. Уставный капитал</td> <td align=\"right\">",
    /* 14 */ "</td> </tr> <tr> <td width=\"158\">3.2. Добавочный и резервный капитал</td> <td align=\"right\">",
    /* 15 */ "</td> </tr> <tr> <td width=\"158\">3.3. Фонд социальной сферы и целевые финансирования</td> <td align=\"right\">",
    /* 16 */ "</td> </tr> <tr> <td width=\"158\">3.4. Нераспределенная прибыль</td> <td align=\"right\">",
    /* 17 */ "</td> </tr> <tr> <td width=\"158\">ИТОГО по разделу 3</td> <td align=\"right\">",
    /* 18 */ "</td> </tr> <tr> <td width=\"631\" colspan=\"9\"><b>4. Долгосрочные обязательства</b></td> </tr> <tr> " "\n" "<td width=\"158\">Всего</td> <td align=\"right\">",
    /* 19 */ "</td> </tr> <tr> <td width=\"631\" colspan=\"9\"><b>5. Краткосрочные обязательства</b></td> </tr> <tr> " "\n" "<td width=\"158\">5.1. Заемные средства</td> <td align=\"right\">",
    /* 20 */ "</td> </tr> <tr> <td width=\"158\">5.2. Кредиторская задолженность</td> <td align=\"right\">",
    /* 21 */ "</td> </tr> <tr> <td width=\"158\">5.3. Прочие обязательства</td> <td align=\"right\">",
    /* 22 */ "</td> </tr> <tr> <td width=\"158\">Краткосрочные пассивы</td> <td align=\"right\">",
    /* 23 */ "</td> </tr> <tr> <td width=\"158\">ИТОГО по разделу 5</td> <td align=\"right\">",
    /* 24 */ "</td> </tr> <tr> <td width=\"158\">Всего заемных средств</td> <td align=\"right\">",
    /* 25 */ "</td> </tr> <tr> <td width=\"158\">Итог баланса</td> <td align=\"right\">",
    /* 26 */ "</td> </tr> <tr> <td width=\"158\">Величина собственных средств в обороте</td> <td align=\"right\">",
}};

// A row's opening leaves the cell of its first value open, so eight values need this text seven
// times. The breaks at its ends put the tags on a line of their own between two values.
constexpr std::string_view kBetweenValues = "\n</td> <td align=\"right\">\n";
// Starts by closing the last value cell of row 26, because no further row opening follows to do
// it.
constexpr std::string_view kClosing = "</td> </tr> </table> </center></body></html>\n";

// How one value column is printed. The entries follow the table head from left to right, three
// absolute columns and then five relative ones. Columns 2, 5, 6 and 7, which show changes, are
// Signed; the levels at the two dates are Bare.
struct Column {
    Form form;
    Digits digits;
};
// Absolute values, then shares and changes in per cent.
constexpr std::array<Column, kColumns> kColumnForms{{
    {Form::Bare, Digits::Money},
    {Form::Bare, Digits::Money},
    {Form::Signed, Digits::Money},
    {Form::Bare, Digits::Percent},
    {Form::Bare, Digits::Percent},
    {Form::Signed, Digits::Percent},
    {Form::Signed, Digits::Percent},
    {Form::Signed, Digits::Percent},
}};

// Builds the description at the first call and returns the same object from then on. The page
// keeps the address of the markup, so both are static, and the markup is declared first so that it
// is also destroyed last.
const PageDef &describe202()
{
    // Each row's opening is a line of its own, as is every value.
    static const Markup markup{kHead, kTableHead, "", "\n", {}, kBetweenValues, "\n", "\n", kClosing};
    static const PageDef page = [] {
        // The label and the eight values make nine columns, the same number the section headings
        // span.
        Table t{1 + kColumns, false, {}, {}, {}};
        for (int k = 0; k < kRows; ++k) {
            Row row{Row::Kind::Data, kRowOpenings[k], {}};
            // Item k of the shared list belongs to row k, so moving or inserting a row here means
            // changing that list as well, and page 2-03 reads it by the same index.
            row.lineCodes = kestirep::pages::balanceItemLines()[k];
            // The array number is the column and k is the item in it. Row 4, column 5 reads item 4
            // of array 5 and prints it as a signed percentage.
            for (int c = 0; c < kColumns; ++c)
                row.cells.push_back(number(c, k, kColumnForms[c].digits, kColumnForms[c].form));
            t.rows.push_back(std::move(row));
        }
        // Declares eight arrays of 27 items each, which covers the index pairs used by the cells:
        // arrays 0 to 7, items 0 to 26.
        return PageDef{"2-02", "Сравнительный аналитический баланс", std::vector<int>(kColumns, kRows),
                       {std::move(t)}, &markup};
    }();
    return page;
}

} // namespace

namespace kestirep::pagedefs {

const PageDef &page202() { return describe202(); }

} // namespace kestirep::pagedefs
