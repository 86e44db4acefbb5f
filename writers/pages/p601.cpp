// Page 6-01: borrowed funds; 17 rows alternating amounts and shares, six
// value columns.
#include "writers/common.h"
#include "writers/pages/lines.h"

#include <array>
#include <string>
#include <vector>

namespace {

using kestirep::Form;

// The caller's arrays hold one more element, always 0, that is never shown.
constexpr int kRows = 17;
constexpr int kColumns = 6;
constexpr int kMovementColumns = 4; // columns 1 to 4: balances and movements

constexpr std::string_view kHead =
    "<html> <head> <meta http-equiv=\"Content-Language\" content=\"ru\"> <meta http-equiv=\"Content-Type\" \n"
    "content=\"text/html; charset=windows-1251\"> <style> <!-- table { padding:2; \n"
    "font-family: Arial; color: #000000; font-size: 8pt } --> </style> </head> \n"
    "<body bgcolor=\"#FFFFFF\"> <center>\n";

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

constexpr std::string_view kTail = "</tr> </table> </body> </html> \n";

} // namespace

char *KestiSend601(const KestiExtended *a1, int a1Last, const KestiExtended *a2, int a2Last,
                   const KestiExtended *a3, int a3Last, const KestiExtended *a4, int a4Last,
                   const KestiExtended *a5, int a5Last, const KestiExtended *a6, int a6Last,
                   int decimals, const char *firmName, const char *periodText,
                   const char *currencyUnit, int /*coefPrecision*/, int percentPrecision)
{
    using namespace kestirep;
    return guarded([&]() -> char * {
        const auto arrays = copyArrays<kColumns>(
            {a1, a2, a3, a4, a5, a6}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last}, kRows);
        Page page("6-01");

        // Growth and change of share keep one digit count down the column and
        // are converted per array; the movement columns alternate row by row.
        std::array<std::vector<std::string>, 2> percentCells;
        for (int i = 0; i < 2; ++i)
            formatArray(arrays[kMovementColumns + i], kRows, percentPrecision, kPercentForms[i],
                        percentCells[i]);

        writeLines(page, kHead);
        page.titleBlock(firmName, periodText, currencyUnit);

        std::string body(kTableHead);
        for (int r = 0; r < kRows; ++r) {
            const int digits = r % 2 == 0 ? decimals : percentPrecision;
            body += "<tr><td width=\"205\">";
            body += kLabels[r];
            body += "</td>";
            for (int c = 0; c < kColumns; ++c) {
                body += "<td width=\"";
                body += kWidths[c];
                body += "\" align=\"right\">";
                body += c < kMovementColumns ? format(arrays[c][r], digits, Form::Plain)
                                             : percentCells[c - kMovementColumns][r];
                body += "</td>";
            }
            body += r + 1 < kRows ? "</tr>\n" : "\n";
        }
        body += kTail;
        writeLines(page, body);
        return page.finish();
    });
}
