// Page 5-02: cash flow by the direct method; 26 lines of the cash flow
// statement, amounts by activity and their relative values.
#include "writers/common.h"
#include "writers/pages/lines.h"

#include <array>
#include <string>
#include <vector>

namespace {

using kestirep::Form;

constexpr int kElements = 27;
constexpr int kArrays = 11;
constexpr int kMoneyArrays = 4; // arrays 1 to 4 are amounts, 5 to 11 percentages

constexpr std::string_view kHead =
    "<html> <head> <meta http-equiv=\"Content-Language\" content=\"ru\"> <meta http-equiv=\"Content-Type\" \n"
    "content=\"text/html; charset=windows-1251\"> <style> <!-- table { padding:2; \n"
    "font-family: Arial; color: #000000; font-size: 8pt } --> </style> </head> \n"
    "<body bgcolor=\"#FFFFFF\"> <center>\n";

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

constexpr const char *kWidths[kArrays] = {"65", "53", "52", "52", "36", "36",
                                          "35", "38", "40", "33", "36"};

// One table row: the element shown, or a sub-heading (element -1).
struct Row {
    int element;
    const char *text;
};
constexpr Row kRows[] = {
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
constexpr int kClosing = 26;

constexpr std::string_view kTail = "</tr> </table> </body> </html> \n";

} // namespace

char *KestiSend502(const KestiExtended *a1, int a1Last, const KestiExtended *a2, int a2Last,
                   const KestiExtended *a3, int a3Last, const KestiExtended *a4, int a4Last,
                   const KestiExtended *a5, int a5Last, const KestiExtended *a6, int a6Last,
                   const KestiExtended *a7, int a7Last, const KestiExtended *a8, int a8Last,
                   const KestiExtended *a9, int a9Last, const KestiExtended *a10, int a10Last,
                   const KestiExtended *a11, int a11Last, int decimals, const char *firmName,
                   const char *periodText, const char *currencyUnit, int /*coefPrecision*/,
                   int percentPrecision)
{
    using namespace kestirep;
    return guarded([&]() -> char * {
        const auto arrays = copyArrays<kArrays>(
            {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11},
            {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last, a7Last, a8Last, a9Last, a10Last,
             a11Last},
            kElements);
        Page page("5-02");

        std::array<std::vector<std::string>, kArrays> cells;
        for (int k = 0; k < kArrays; ++k)
            formatArray(arrays[k], kElements, k < kMoneyArrays ? decimals : percentPrecision,
                        Form::Plain, cells[k]);

        writeLines(page, kHead);
        page.titleBlock(firmName, periodText, currencyUnit);

        std::string body(kTableHead);
        for (const Row &row : kRows) {
            const int e = row.element;
            if (e < 0) {
                body += "<tr><td width=\"626\" colspan=\"12\">";
                body += row.text;
                body += "</td></tr>\n";
                continue;
            }
            body += "<tr><td width=\"150\">";
            body += row.text;
            body += "</td>";
            body += e == kOpening ? "<td width=\"65\"><p align=\"right\">"
                                  : "<td width=\"65\" align=\"right\">";
            body += cells[0][e];
            body += "</td>";
            const bool amountOnly = e == kOpening || e == kClosing;
            for (int k = 1; k < kArrays; ++k) {
                body += "<td width=\"";
                body += kWidths[k];
                body += amountOnly ? "\" align=\"center\">Х</td>" : "\" align=\"right\">";
                if (!amountOnly) {
                    body += cells[k][e];
                    body += "</td>";
                }
            }
            // The last row is closed by the tail.
            body += e == kClosing ? "\n" : "</tr>\n";
        }
        body += kTail;
        writeLines(page, body);
        return page.finish();
    });
}
