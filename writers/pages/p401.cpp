// Page 4-01: movement of equity; the eight capital items are the columns,
// the eight indicators the rows. Described for the generic writer in the
// page's own markup.
#include "writers/common.h"
#include "writers/generic.h"
#include "writers/pages/head.h"
#include "writers/pagedefs/pagedefs.h"

#include <array>
#include <string>

namespace {

using kestirep::Form;
using namespace kestirep::generic;

// Describes a table that is read across the arrays: column k comes from array k and row e from
// element e of each of them. The head is put together at run time from a fixed caption and the
// item names, and the same width list also feeds the value cells, so head and body stay aligned.
// Number formats belong to rows here, not to columns. The pieces are function-level statics built
// in order on the first call, each from those before it, and page401() then hands out the same
// object.
constexpr int kItems = 8;       // columns, one array each
constexpr int kIndicators = 8;  // rows, one element of every array each

const std::string kHead = kestirep::pages::spacedHead(false,
                                                   " table { padding:2; font-family: Arial; color: #000000;  \n"
                                                   "font-size: 8pt } ",
                                                   " ", "  ");

// Ends inside an open table row, after the cell for the label column; tableHead() adds the item
// cells and closes that row. The caption spans nine columns, the label plus eight items.
constexpr std::string_view kTableHead =
    "<table border=\"1\" cellspacing=\"0\" style=\"border-collapse: collapse\"  \n"
    "bordercolor=\"#000000\" width=\"638\" cellpadding=\"0\"> <tr> <td width=\"632\"  \n"
    "colspan=\"9\" align=\"center\"><font size=\"2\"><br><b>Анализ  движения собственного  \n"
    "капитала</b><br>&nbsp;</font></td> </tr> <tr> <td width=\"91\" align=\"center\">Показатели</td>  \n";

// Kept as text because the widths are only joined into tags, once for the head and once for the
// value cells.
constexpr const char *kWidths[kItems] = {"68", "68", "68", "68", "68", "68", "68", "69"};

// In array order: entry k heads the column filled from array k.
constexpr const char *kItemHeads[kItems] = {
    "Уставный<br>капитал",
    "Добавочный<br>капитал",
    "Резервный<br>капитал",
    "Нераспре-<br>деленная<br>прибыль<br>прошлых<br>лет",
    "Фонды<br>соц.<br>сферы",
    "Целевые<br>финанси-<br>рование<br>и посту-<br>пления",
    "Резервы<br>пред-<br>тоящих<br>расходов",
    "Оценочные<br>резервы",
};

// '\n' is a line break of the file inside the label.
constexpr const char *kLabels[kIndicators] = {
    "Остаток на начало отчетного периода",
    "Поступило",
    "Использовано",
    "Остаток \nна конец отчетного периода",
    "Абсолютное изменение остатка",
    "Темп роста, %",
    "Коэффициент поступления",
    "Коэффициент выбытия",
};

// How one indicator is printed across all eight columns.
struct RowForm {
    Form form;
    Digits digits;
};
// Parallel to kLabels, so a row moved in one must be moved in the other. The outer braces are for
// the std::array, the inner for the array it wraps; with a single pair the list would not compile.
constexpr std::array<RowForm, kIndicators> kRowForms{{
    {Form::Plain, Digits::Money},
    {Form::Plain, Digits::Money},
    {Form::Plain, Digits::Money},
    {Form::Plain, Digits::Money},
    {Form::Signed, Digits::Money},
    {Form::Plain, Digits::Percent},
    {Form::Plain, Digits::Coef},
    {Form::Plain, Digits::Coef},
}};

// The table head: caption row and the items' heads.
std::string tableHead()
{
    std::string head(kTableHead);
    for (int k = 0; k < kItems; ++k) {
        head += "<td width=\"";
        head += kWidths[k];
        head += "\" align=\"center\">";
        head += kItemHeads[k];
        head += "</td>";
    }
    head += "</tr>\n";
    return head;
}

const PageDef &describe401()
{
    // Static like the markup built from it, so the text stays alive even if the markup merely
    // refers to it.
    static const std::string head = tableHead();
    // One opening tag per column, as the widths differ: columns 0 to 6 are 68 wide and column 7 is
    // 69.
    static const std::array<std::string, kItems> cellOpen = [] {
        std::array<std::string, kItems> open;
        for (int k = 0; k < kItems; ++k)
            open[k] = std::string("<td width=\"") + kWidths[k] + "\" align=\"right\">";
        return open;
    }();
    // The last row and the centring block are left open; browsers close them.
    static const Markup markup{kHead,
                               head,
                               "<tr><td width=\"91\">",
                               "</td>",
                               {cellOpen.begin(), cellOpen.end()},
                               "</td>",
                               "</td></tr>\n",
                               "</td> </table> </body> </html>\n",
                               ""};
    static const PageDef page = [] {
        Table t{1 + kItems, false, {}, {}, {}};
        for (int e = 0; e < kIndicators; ++e) {
            Row row{Row::Kind::Data, kLabels[e], {}};
            // k is the array and e the element. Both counts are 8, so swapping the two would
            // compile, stay in range and silently transpose the table.
            for (int k = 0; k < kItems; ++k)
                row.cells.push_back(number(k, e, kRowForms[e].digits, kRowForms[e].form));
            t.rows.push_back(std::move(row));
        }
        // Eight arrays of eight elements; the first argument is the number of arrays, the second
        // the length of each.
        return PageDef{"4-01", "Анализ движения собственного капитала",
                       std::vector<int>(kItems, kIndicators), {std::move(t)}, &markup};
    }();
    return page;
}

} // namespace

namespace kestirep::pagedefs {

const PageDef &page401() { return describe401(); }

} // namespace kestirep::pagedefs
