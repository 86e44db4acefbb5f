// Page 4-01: movement of equity; the eight capital items are the columns,
// the eight indicators the rows.
#include "writers/common.h"
#include "writers/pages/lines.h"

#include <array>
#include <string>
#include <vector>

namespace {

using kestirep::Form;

constexpr int kItems = 8;       // columns, one array each
constexpr int kIndicators = 8;  // rows, one element of every array each
constexpr int kBalanceRows = 4; // rows 1 to 4: balances and movements in money

constexpr std::string_view kHead =
    "<html> <head> <meta http-equiv=\"Content-Language\" content=\"ru\"> <meta http-equiv=\"Content-Type\" content=\"text/html;\n"
    "charset=windows-1251\">  <style> <!-- table { padding:2; font-family: Arial; color: #000000;  \n"
    "font-size: 8pt } --> </style> </head> <body bgcolor=\"#FFFFFF\"> <center>  \n";

constexpr std::string_view kTableHead =
    "<table border=\"1\" cellspacing=\"0\" style=\"border-collapse: collapse\"  \n"
    "bordercolor=\"#000000\" width=\"638\" cellpadding=\"0\"> <tr> <td width=\"632\"  \n"
    "colspan=\"9\" align=\"center\"><font size=\"2\"><br><b>Анализ  движения собственного  \n"
    "капитала</b><br>&nbsp;</font></td> </tr> <tr> <td width=\"91\" align=\"center\">Показатели</td>  \n";

constexpr const char *kWidths[kItems] = {"68", "68", "68", "68", "68", "68", "68", "69"};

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

enum class Digits { Money, Percent, Coefficient };
struct RowForm {
    Form form;
    Digits digits;
};
constexpr std::array<RowForm, kIndicators> kRowForms{{
    {Form::Plain, Digits::Money},
    {Form::Plain, Digits::Money},
    {Form::Plain, Digits::Money},
    {Form::Plain, Digits::Money},
    {Form::Signed, Digits::Money},
    {Form::Plain, Digits::Percent},
    {Form::Plain, Digits::Coefficient},
    {Form::Plain, Digits::Coefficient},
}};

// The last row and the centring block are left open; browsers close them.
constexpr std::string_view kTail = " </table> </body> </html>\n";

} // namespace

char *KestiSend401(const KestiExtended *a1, int a1Last, const KestiExtended *a2, int a2Last,
                   const KestiExtended *a3, int a3Last, const KestiExtended *a4, int a4Last,
                   const KestiExtended *a5, int a5Last, const KestiExtended *a6, int a6Last,
                   const KestiExtended *a7, int a7Last, const KestiExtended *a8, int a8Last,
                   int decimals, const char *firmName, const char *periodText,
                   const char *currencyUnit, int coefPrecision, int percentPrecision)
{
    using namespace kestirep;
    return guarded([&]() -> char * {
        const auto arrays = copyArrays<kItems>(
            {a1, a2, a3, a4, a5, a6, a7, a8},
            {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last}, kIndicators);
        Page page("4-01");

        // The money rows 1 to 4 share one form and are converted per array;
        // the other rows value by value as their cells are written.
        std::array<std::vector<std::string>, kItems> balances;
        for (int k = 0; k < kItems; ++k)
            formatArray(arrays[k], kBalanceRows, decimals, Form::Plain, balances[k]);

        writeLines(page, kHead);
        page.titleBlock(firmName, periodText, currencyUnit);

        std::string body(kTableHead);
        for (int k = 0; k < kItems; ++k) {
            body += "<td width=\"";
            body += kWidths[k];
            body += "\" align=\"center\">";
            body += kItemHeads[k];
            body += "</td>";
        }
        body += "</tr>\n";
        for (int e = 0; e < kIndicators; ++e) {
            const RowForm rf = kRowForms[e];
            const int digits = rf.digits == Digits::Money     ? decimals
                               : rf.digits == Digits::Percent ? percentPrecision
                                                              : coefPrecision;
            body += "<tr><td width=\"91\">";
            body += kLabels[e];
            body += "</td>";
            for (int k = 0; k < kItems; ++k) {
                body += "<td width=\"";
                body += kWidths[k];
                body += "\" align=\"right\">";
                body += e < kBalanceRows ? balances[k][e] : format(arrays[k][e], digits, rf.form);
                body += "</td>";
            }
            body += e + 1 < kIndicators ? std::string_view("</tr>\n") : kTail;
        }
        writeLines(page, body);
        return page.finish();
    });
}
