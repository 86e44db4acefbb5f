// Page 3-01: factor analysis of profit, 24 profit and loss lines by six
// value columns (amounts, then levels as a percentage of revenue).
#include "writers/common.h"
#include "writers/pages/lines.h"

#include <array>
#include <string>
#include <vector>

namespace {

using kestirep::Form;

constexpr int kRows = 24;
constexpr int kColumns = 6;

constexpr std::string_view kHead =
    "<html><head><meta http-equiv=\"Content-Language\" content=\"ru\"><meta http-equiv=\"Content-Type\" content=\"text/html;\n"
    "charset=windows-1251\"><style><!-- table { padding:2; font-family: Arial; color: #000000; font-size: 8pt }\n"
    "--></style></head><body bgcolor=\"#FFFFFF\"><center>\n";

constexpr std::string_view kTableHead =
    "<table border=\"1\" cellspacing=\"0\" width=\"641\" cellpadding=\"0\" bordercolor=\"#000000\" style=\"border-collapse: collapse\">\n"
    "<tr><td width=\"632\" colspan=\"7\" align=\"center\"><b><font size=\"2\"><br>Факторный анализ прибыли</font></b><br>&nbsp;</td></tr>\n";

struct HeadCell {
    const char *width;
    const char *text;
};
constexpr HeadCell kHeadCells[] = {
    {"212", "Показатели"},
    {"77", "За<br>отчетный<br>период"},
    {"72", "За<br>прошлый<br>период"},
    {"64", "Отклонение<br>(+, -)"},
    {"61", "Уровень в<br>% к выручке в<br>отчетном<br>периоде"},
    {"57", "Уровень в<br>% к выручке в<br>базисном<br>периоде"},
    {"62", "Отклонение<br>(+, -)"},
};

// Amount columns follow the money decimals, level columns the percentage precision.
struct ColumnForm {
    Form form;
    bool percent;
};
constexpr std::array<ColumnForm, kColumns> kColumnForms{{
    {Form::Plain, false},
    {Form::Plain, false},
    {Form::Signed, false},
    {Form::Plain, true},
    {Form::Plain, true},
    {Form::Signed, true},
}};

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
constexpr std::string_view kSubheading =
    "<tr><td width=\"212\" colspan=\"7\">&nbsp;&nbsp;&nbsp;&nbsp; в том числе:</td></tr>\n";

constexpr std::string_view kTail = "</table></center></body></html>\n";

} // namespace

char *KestiSend301(const KestiExtended *a1, int a1Last, const KestiExtended *a2, int a2Last,
                   const KestiExtended *a3, int a3Last, const KestiExtended *a4, int a4Last,
                   const KestiExtended *a5, int a5Last, const KestiExtended *a6, int a6Last,
                   int decimals, const char *firmName, const char *periodText,
                   const char *currencyUnit, int /*coefPrecision*/, int percentPrecision)
{
    using namespace kestirep;
    return guarded([&]() -> char * {
        const auto arrays = copyArrays<kColumns>(
            {a1, a2, a3, a4, a5, a6}, {a1Last, a2Last, a3Last, a4Last, a5Last, a6Last}, kRows);
        Page page("3-01");

        std::array<std::vector<std::string>, kColumns> cells;
        for (int c = 0; c < kColumns; ++c)
            formatArray(arrays[c], kRows,
                        kColumnForms[c].percent ? percentPrecision : decimals,
                        kColumnForms[c].form, cells[c]);

        writeLines(page, kHead);
        page.titleBlock(firmName, periodText, currencyUnit);

        std::string body(kTableHead);
        body += "<tr>";
        for (const HeadCell &h : kHeadCells) {
            body += "<td width=\"";
            body += h.width;
            body += "\" valign=\"middle\" align=\"center\">";
            body += h.text;
            body += "</td>";
        }
        body += "</tr>\n";
        for (int r = 0; r < kRows; ++r) {
            body += "<tr><td width=\"212\">";
            body += kLabels[r];
            body += "</td>";
            for (int c = 0; c < kColumns; ++c) {
                body += "<td align=\"right\"><font size=\"2\">";
                body += cells[c][r];
                body += "</font></td>";
            }
            body += "</tr>\n";
            if (subheadingAfter(r))
                body += kSubheading;
        }
        body += kTail;
        writeLines(page, body);
        return page.finish();
    });
}
