// Pages of the analyses of costs, profit and profitability, and of the
// indirect cash flow.
#include "writers/pagedefs/layouts.h"
#include "writers/pagedefs/pagedefs.h"

namespace kestirep::pagedefs {

namespace {

// Row order shared by two pages: page302 reads label i for element i, while page305 reads label i
// - 1 because its element 0 is revenue. A change of order has to be made in the data of both.
constexpr std::string_view kCostElements[8] = {
    "Материальные затраты",
    "Затраты на оплату труда",
    "Отчисления на социальные нужды",
    "Амортизация",
    "Прочие затраты",
    "Итого по элементам затрат",
    "&nbsp;&nbsp;в том числе переменные",
    "&nbsp;&nbsp;постоянные",
};

// The lines of form 2 in the order of the additive model of net profit.
constexpr std::string_view kProfitFactors[17] = {
    "Выручка (нетто) от продажи товаров, продукции, работ, услуг",
    "&nbsp;&nbsp;в том числе за счет изменения цен",
    "&nbsp;&nbsp;за счет изменения физического объема продаж",
    "Себестоимость проданных товаров, продукции, работ, услуг",
    "Коммерческие расходы",
    "Управленческие расходы",
    "Проценты к получению",
    "Проценты к уплате",
    "Доходы от участия в других организациях",
    "Прочие операционные доходы",
    "Прочие операционные расходы",
    "Внереализационные доходы",
    "Внереализационные расходы",
    "Налог на прибыль и иные аналогичные обязательные платежи",
    "Чрезвычайные доходы",
    "Чрезвычайные расходы",
    "Чистая прибыль (убыток) отчетного периода",
};
// Rows 1 and 2 of kProfitFactors divide the revenue influence between price and volume. They have
// no amounts of their own, so page310 and page311 cross out the value columns. The indices are
// tied to the order of that list.
constexpr bool isRevenueSplit(int row) { return row == 1 || row == 2; }

} // namespace

// Arrays: Prev, PrevShare, Cur, CurShare, dSum, dShare, Growth (8 each).
const PageDef &page302()
{
    // The lambda is called on the spot, which lets the rows be filled in a loop while p itself
    // stays const and is built only once.
    static const PageDef p = [] {
        // Eight columns: the label, three pairs and the growth rate. The first header row spans
        // the pairs, and the second names the six columns under them.
        Table t{8, true,
                {{{"Элементы затрат", 2},
                  {"За прошлый период", 1, 2},
                  {"За отчетный период", 1, 2},
                  {"Изменение (+, -)", 1, 2},
                  {"Темп роста, %", 2}},
                 {{"сумма"}, {"уд. вес, %"}, {"сумма"}, {"уд. вес, %"}, {"суммы"}, {"уд. веса"}}},
                {}, {}};
        for (int i = 0; i < 8; ++i) {
            Row r;
            r.label = kCostElements[i];
            // Written out cell by cell because row() applies one kind of digits to the whole row,
            // and here sums and shares alternate.
            r.cells = {number(0, i, kMoney, Form::Plain),   number(1, i, kPercent, Form::Plain),
                       number(2, i, kMoney, Form::Plain),   number(3, i, kPercent, Form::Plain),
                       number(4, i, kMoney, Form::Signed),  number(5, i, kPercent, Form::Signed),
                       number(6, i, kPercent, Form::Plain)};
            t.rows.push_back(std::move(r));
        }
        // Seven arrays, one per value column, with 8 elements each.
        return PageDef{"3-02", "Анализ затрат по элементам", {8, 8, 8, 8, 8, 8, 8}, {std::move(t)}};
    }();
    return p;
}

// Arrays: Prev, Cur, Dev, Level0, Level1, InflN, InflZ (9 each: revenue,
// then the eight elements).
const PageDef &page305()
{
    static const PageDef p = [] {
        Table t{8, true,
                {{{"Показатель", 2},
                  {"За прошлый период", 2},
                  {"За отчетный период", 2},
                  {"Отклонение (+, -)", 2},
                  {"Затраты на 1 руб. выручки, коп.", 1, 2},
                  {"Влияние на отклонение (+, -)", 1, 2}},
                 {{"за прошлый период"},
                  {"за отчетный период"},
                  {"объема продаж"},
                  {"затрат на 1 руб. выручки"}}},
                {}, {}};
        // Revenue is element 0. Costs per rouble and the influences have no meaning for it, so
        // four of its cells are crossed, though arrays 3 to 6 still keep an element 0.
        t.rows.push_back(row("Выручка (нетто) от продажи", 0, kMoney,
                             {plain(0), plain(1), sign(2), crossCol(), crossCol(), crossCol(),
                              crossCol()}));
        // Starts at 1 because element 0 is taken by revenue: element 1 goes with kCostElements[0],
        // and element 8 with kCostElements[7].
        for (int i = 1; i < 9; ++i) {
            Row r;
            r.label = kCostElements[i - 1];
            // Arrays 3 and 4 take percent digits under a heading in kopecks. Both are hundredths:
            // costs of 45 on revenue of 60 are 75 kopecks per rouble, or 75%.
            r.cells = {number(0, i, kMoney, Form::Plain),  number(1, i, kMoney, Form::Plain),
                       number(2, i, kMoney, Form::Signed), number(3, i, kPercent, Form::Plain),
                       number(4, i, kPercent, Form::Plain), number(5, i, kMoney, Form::Signed),
                       number(6, i, kMoney, Form::Signed)};
            t.rows.push_back(std::move(r));
        }
        return PageDef{"3-05", "Факторный анализ затрат", {9, 9, 9, 9, 9, 9, 9}, {std::move(t)}};
    }();
    return p;
}

// Arrays: Prev, Cur, Change (11 each), Conclusion[1].
const PageDef &page306()
{
    // Keys are the codes expected in the Conclusion array. Code 3 covers a margin of zero or less,
    // for which no break-even volume exists. Being static, the map can be used in the lambda below
    // without a capture.
    static const CodeTexts conclusions{
        {1, "Выручка отчетного периода превышает критический объем реализации (порог "
            "рентабельности)."},
        {2, "Выручка отчетного периода не достигает критического объема реализации: деятельность "
            "убыточна."},
        {3, "Критический объем реализации не определяется: маржинальный доход не положителен."}};
    struct BreakEvenRow {
        std::string_view label;
        Digits digits;
    };
    // The position of a row is its element in Prev, Cur and Change. In the usual break-even
    // arithmetic, revenue 1000, variable costs 600 and fixed costs 300 give a margin of 400, a
    // share of 0.4, a threshold of 750, a reserve of 250 or 25%, a profit of 100 and a leverage of
    // 4.
    static const BreakEvenRow rows[11] = {
        {"1. Выручка (нетто) от продажи", kMoney},
        {"2. Переменные затраты", kMoney},
        {"3. Постоянные затраты", kMoney},
        {"4. Маржинальный доход", kMoney},
        {"5. Доля маржинального дохода в выручке", kCoef},
        {"6. Критический объем реализации (порог рентабельности)", kMoney},
        {"7. Запас финансовой прочности", kMoney},
        {"8. Запас финансовой прочности, %", kPercent},
        {"9. Прибыль (маржинальный доход - постоянные затраты)", kMoney},
        {"10. Операционный рычаг (сила воздействия)", kCoef},
        {"Справочно: прибыль (убыток) от продаж (ф. 2 стр. 050)", kMoney},
    };
    // Has to follow the two static tables above, since the lambda reads them as soon as p is
    // initialized.
    static const PageDef p = [] {
        Table t{4, true, headerYears(), {}, {}};
        for (int i = 0; i < 11; ++i)
            t.rows.push_back(row(rows[i].label, i, rows[i].digits, {plain(0), plain(1), sign(2)}));
        // Takes element 0 of array 3, the one that has length 1 in the lengths below.
        t.lines = {codeLine(3, 0, conclusions)};
        return PageDef{"3-06", "Анализ критического объема реализации", {11, 11, 11, 1},
                       {std::move(t)}};
    }();
    return p;
}

// Arrays: Prev, Cur, Dev, Infl (17 each).
const PageDef &page310()
{
    static const PageDef p = [] {
        Table t{5, true,
                {{{"Показатели"}, {"За прошлый период"}, {"За отчетный период"},
                  {"Отклонение (+, -)"}, {"Влияние на чистую прибыль (+, -)"}}},
                {}, {}};
        // The split rows show only their influence from array 3. Their elements in arrays 0 to 2
        // are never read here but still count in the length of 17.
        for (int i = 0; i < 17; ++i)
            t.rows.push_back(isRevenueSplit(i)
                                 ? row(kProfitFactors[i], i, kMoney,
                                       {crossCol(), crossCol(), crossCol(), sign(3)})
                                 : row(kProfitFactors[i], i, kMoney,
                                       {plain(0), plain(1), sign(2), sign(3)}));
        return PageDef{"3-10", "Влияние факторов на чистую прибыль отчетного периода",
                       {17, 17, 17, 17}, {std::move(t)}};
    }();
    return p;
}

// Arrays: Q1, Q2, Q3, Q4, Infl2, Infl3, Infl4 (18 each; element 17 of the
// influences unused).
const PageDef &page311()
{
    static const PageDef p = [] {
        // Four quarters but three influences, because each influence compares a quarter with the
        // one before it and the first has none to compare with.
        Table t{8, true,
                {{{"Показатели", 2},
                  {"Значения по кварталам", 1, 4},
                  {"Влияние на изменение чистой прибыли (+, -)", 1, 3}},
                 {{"I кв."},
                  {"II кв."},
                  {"III кв."},
                  {"IV кв."},
                  {"II кв. к I кв."},
                  {"III кв. к II кв."},
                  {"IV кв. к III кв."}}},
                {}, {}};
        // Covers elements 0 to 16 only; the inflation index is added after the loop since it has
        // other digits and no label in kProfitFactors.
        for (int i = 0; i < 17; ++i)
            t.rows.push_back(
                isRevenueSplit(i)
                    ? row(kProfitFactors[i], i, kMoney,
                          {crossCol(), crossCol(), crossCol(), crossCol(), sign(4), sign(5), sign(6)})
                    : row(kProfitFactors[i], i, kMoney,
                          {plain(0), plain(1), plain(2), plain(3), sign(4), sign(5), sign(6)}));
        // Element 17 extends the quarter arrays to 18. The influence arrays are given the same
        // length, although this row crosses them out.
        t.rows.push_back(row("Индекс инфляции за квартал", 17, kCoef,
                             {plain(0), plain(1), plain(2), plain(3), crossCol(), crossCol(),
                              crossCol()}));
        return PageDef{"3-11", "Внутригодовая динамика влияния факторов на прибыль",
                       {18, 18, 18, 18, 18, 18, 18}, {std::move(t)}};
    }();
    return p;
}

// Arrays: one per column: I–IV quarters, previous year, reporting year (11 each).
const PageDef &page312()
{
    static const PageDef p = [] {
        Table t{7, true,
                {{{"Показатели"}, {"I кв."}, {"II кв."}, {"III кв."}, {"IV кв."},
                  {"За прошлый год"}, {"За отчетный год"}}},
                {}, {}};
        // Elements 0 to 4 of each array. The local array may end with the lambda, as the views in
        // it point to string literals.
        const std::string_view amounts[5] = {
            "Выручка (нетто) от продажи", "Себестоимость проданных товаров, продукции, работ, услуг",
            "Коммерческие расходы", "Управленческие расходы", "Прибыль (убыток) от продаж"};
        for (int i = 0; i < 5; ++i)
            t.rows.push_back(row(amounts[i], i, kMoney,
                                 {plain(0), plain(1), plain(2), plain(3), plain(4), plain(5)}));
        // Element 5 is kept apart from the amounts because it is shown with percent digits.
        t.rows.push_back(row("Рентабельность продаж, %", 5, kPercent,
                             {plain(0), plain(1), plain(2), plain(3), plain(4), plain(5)}));
        const std::string_view changes[5] = {
            "Изменение рентабельности продаж, п.п.", "в том числе за счет изменения: выручки",
            "себестоимости", "коммерческих расходов", "управленческих расходов"};
        // These rows are elements 6 to 10. The first quarter and the previous year are crossed
        // out, having no earlier period on this page; the other quarters are compared with the
        // quarter before, and the reporting year with the previous one.
        for (int i = 0; i < 5; ++i)
            t.rows.push_back(row(changes[i], 6 + i, kPercent,
                                 {crossCol(), sign(1), sign(2), sign(3), crossCol(), sign(5)}));
        // Five amounts, the profitability and five changes make 11 elements in each of the six
        // arrays.
        return PageDef{"3-12", "Динамика влияния факторов на рентабельность продаж, %",
                       {11, 11, 11, 11, 11, 11}, {std::move(t)}};
    }();
    return p;
}

// Arrays: Prev, Cur, Change (8 each).
const PageDef &page313()
{
    static const PageDef p = [] {
        Table t{4, true, headerYears(), {}, {}};
        const std::string_view labels[8] = {
            "1. Рентабельность продаж",
            "2. Бухгалтерская рентабельность от обычной деятельности",
            "3. Чистая рентабельность",
            "4. Экономическая рентабельность",
            "5. Рентабельность собственного капитала",
            "6. Валовая рентабельность",
            "7. Затратоотдача",
            "8. Рентабельность перманентного капитала",
        };
        // Every row reads all three arrays, including rows 4, 5 and 8 (elements 3, 4 and 7), which
        // have no value for the previous year. No cell is crossed here, so what appears there
        // depends on the data.
        for (int i = 0; i < 8; ++i)
            t.rows.push_back(row(labels[i], i, kPercent, {plain(0), plain(1), sign(2)}));
        t.lines = {fixedLine("Показатели 4, 5 и 8 рассчитаны по средней за отчетный период величине "
                             "активов и капитала; за прошлый период не рассчитываются.")};
        return PageDef{"3-13", "Показатели рентабельности, %", {8, 8, 8}, {std::move(t)}};
    }();
    return p;
}

// Arrays: Sum[27], Conclusion[1].
const PageDef &page504()
{
    // The only code with a text is 1, for a calculated closing balance that differs from the
    // balance sheet.
    static const CodeTexts conclusions{
        {1, "Расчетный остаток денежных средств не совпадает с остатком по балансу: итог актива "
            "баланса не равен итогу пассива."}};
    // Long labels are joined from adjacent literals, so commas alone separate the elements. With a
    // comma lost, two labels would merge, the later ones would move up by one and the last would
    // be empty, all without a compile error.
    static const std::string_view labels[27] = {
        "Чистая прибыль (убыток) отчетного периода",
        "Амортизация",
        "Изменение запасов",
        "Изменение НДС по приобретенным ценностям",
        "Изменение дебиторской задолженности",
        "Изменение прочих оборотных активов",
        "Изменение кредиторской задолженности",
        "Изменение задолженности участникам по выплате доходов",
        "Изменение доходов будущих периодов",
        "Изменение резервов предстоящих расходов и платежей",
        "Изменение прочих краткосрочных обязательств",
        "Итого по текущей деятельности",
        "Приобретение (-), выбытие (+) нематериальных активов, основных средств, незавершенного "
        "строительства и прочих внеоборотных активов",
        "Изменение долгосрочных финансовых вложений",
        "Изменение краткосрочных финансовых вложений",
        "Итого по инвестиционной деятельности",
        "Изменение долгосрочных кредитов и займов",
        "Изменение прочих долгосрочных обязательств",
        "Изменение краткосрочных кредитов и займов",
        "Изменение уставного, добавочного, резервного капитала, фонда социальной сферы и целевого "
        "финансирования",
        "Распределение прибыли и прочие изменения нераспределенной прибыли",
        "Итого по финансовой деятельности",
        "Изменение остатка денежных средств за период (стр. I + II + III)",
        "Остаток денежных средств на начало периода",
        "Остаток денежных средств на конец периода (расчетный)",
        "Справочно: остаток денежных средств на конец периода по балансу (стр. 260)",
        "Справочно: остаток денежных средств по отчету о движении денежных средств (ф. 4 стр. 260)",
    };
    static const PageDef p = [] {
        Table t{2, true, {{{"Показатель"}, {"Сумма"}}}, {}, {}};
        for (int i = 0; i < 27; ++i) {
            // Section headings take no element: i counts data only, so the table has 30 rows for
            // 27 elements. The limits 12 and 16 follow the subtotals in elements 11 and 15 and
            // have to move with them if a line is added.
            if (i == 0)
                t.rows.push_back(section("I. Движение денежных средств по текущей деятельности"));
            if (i == 12)
                t.rows.push_back(
                    section("II. Движение денежных средств по инвестиционной деятельности"));
            if (i == 16)
                t.rows.push_back(
                    section("III. Движение денежных средств по финансовой деятельности"));
            // Elements 0 to 22 are flows and carry a sign, the last of them being the total
            // change; elements 23 to 26 are balances and are shown plain.
            t.rows.push_back(row(labels[i], i, kMoney, {i < 23 ? sign(0) : plain(0)}));
        }
        // Reads the single element of array 1, whereas all the rows above come from array 0.
        t.lines = {codeLine(1, 0, conclusions)};
        return PageDef{"5-04", "Движение денежных средств (косвенный метод)", {27, 1},
                       {std::move(t)}};
    }();
    return p;
}

} // namespace kestirep::pagedefs
