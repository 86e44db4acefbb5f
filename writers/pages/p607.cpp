// Page 6-07: receivables against payables, both methods of the analysis.
#include "writers/common.h"
#include "writers/pages/lines.h"

#include <array>
#include <string>
#include <vector>

namespace {

using kestirep::Form;

constexpr int kRows = 3;

constexpr std::string_view kHead =
    "<html> <head> <meta http-equiv=\"Content-Language\" content=\"ru\"> <meta http-equiv=\"Content-Type\" \n"
    "content=\"text/html; charset=windows-1251\"> <style> <!-- table { padding:2; \n"
    "font-family: Arial; color: #000000; font-size: 10pt } --> </style> </head> <body bgcolor=\"#FFFFFF\"> <center> \n";

constexpr std::string_view kTableHead =
    "<table border=\"1\" cellspacing=\"0\" style=\"border-collapse: \n"
    "collapse\" bordercolor=\"#000000\" width=\"638\" cellpadding=\"0\"> <tr> <td width=\"100%\" \n"
    "colspan=\"3\"><p align=\"center\"><b><br>Сравнительный анализ дебиторской и кредиторской задолженности</b><br>&nbsp;</td></tr>\n"
    "<tr><td width=\"40%\" align=\"center\">Показатели</td>"
    "<td width=\"30%\" align=\"center\">Кредиторская задолженность</td>"
    "<td width=\"30%\" align=\"center\">Дебиторская задолженность</td></tr>\n";

enum class Digits { Percent, Coefficient, WholeDays };
struct Row {
    const char *label;
    Digits digits;
};
constexpr std::array<Row, kRows> kRowsTable{{
    {"1. Темп роста", Digits::Percent},
    {"2. Оборачиваемость, в оборотах", Digits::Coefficient},
    {"3. Оборачиваемость, в днях", Digits::WholeDays},
}};

constexpr std::string_view kCell = "<td width=\"30%\" align=\"center\">";
constexpr std::string_view kTail = "</td> </tr> </table> </body> </html> \n";

} // namespace

// The third array and the money decimals are part of the common shape only.
char *KestiSend607(const KestiExtended *a1, int a1Last, const KestiExtended *a2, int a2Last,
                   const KestiExtended * /*a3*/, int /*a3Last*/, int /*decimals*/,
                   const char *firmName, const char *periodText, const char *currencyUnit,
                   int coefPrecision, int percentPrecision)
{
    using namespace kestirep;
    return guarded([&]() -> char * {
        const std::vector<long double> payables = copyArray(a1, a1Last, kRows);
        const std::vector<long double> receivables = copyArray(a2, a2Last, kRows);
        Page page("6-07");

        writeLines(page, kHead);
        page.titleBlock(firmName, periodText, currencyUnit);

        std::string body(kTableHead);
        for (int e = 0; e < kRows; ++e) {
            const Row &row = kRowsTable[e];
            const int digits = row.digits == Digits::Percent       ? percentPrecision
                               : row.digits == Digits::Coefficient ? coefPrecision
                                                                   : 0;
            body += "<tr><td width=\"40%\">";
            body += row.label;
            body += "</td>";
            body += kCell;
            body += format(payables[e], digits, Form::Plain);
            body += "</td>";
            body += kCell;
            body += format(receivables[e], digits, Form::Plain);
            body += e + 1 < kRows ? std::string_view("</td></tr>\n") : kTail;
        }
        writeLines(page, body);
        return page.finish();
    });
}
