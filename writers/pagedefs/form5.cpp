// Pages of the form 5 analyses: movement of receivables, payables,
// intangible and fixed assets and funds of financing; turnover of
// receivables and payables; state and efficiency of intangible and fixed
// assets.
#include "writers/pagedefs/layouts.h"
#include "writers/pagedefs/pagedefs.h"

namespace kestirep::pagedefs {

namespace {

// Arrays of a movement page: O, O%, In, In%, Out, Out%, C, C%, dSum, d%,
// Growth (one element per row), then Coef when the page has coefficients.
enum MovementArray { kO, kOShare, kIn, kInShare, kOut, kOutShare, kC, kCShare, kDSum, kDShare, kGrowth, kCoefs };

// One row of a movement table; a row given by its label alone is Counted. Of the eleven cells a
// Counted row shows all, a Memo row crosses out the five shares, and a MemoBalances row also In
// and Out, which leaves O, C, dSum and Growth. The label is a view and not a copy: the pages pass
// string literals, which live as long as the program.
struct MovementRow {
    std::string_view label;
    enum Kind { Counted, Memo, MemoBalances } kind = Counted;
    // Memo: amounts only; MemoBalances: also no increase or decrease.
};

// Builds the table and its array lengths from one list of rows, so the two cannot drift apart. A
// row's place in the list is its index in each array, memo rows included: an element that a cross
// stands for still takes its place in the array.
PageDef movementPage(std::string_view file, std::string_view caption, std::string_view in,
                     std::string_view out, std::initializer_list<MovementRow> rows,
                     std::initializer_list<std::string_view> coefficients)
{
    // Twelve columns: the label and the eleven cells below. The words for in and out go into the
    // header only.
    Table t{12, true, headerMovement(in, out), {}, {}};
    int i = 0;
    for (const MovementRow &m : rows) {
        Row r;
        r.label = m.label;
        // Both lambdas capture by reference, so they read the i and m of the current pass and must
        // not be kept beyond it.
        const auto amount = [&](int array, Form form) { return number(array, i, kMoney, form); };
        const auto share = [&](int array, Form form) {
            return m.kind == MovementRow::Counted ? number(array, i, kPercent, form) : cross();
        };
        // Crossing out the increase and decrease is decided apart from the shares, because a Memo
        // row keeps these two amounts.
        const bool moves = m.kind != MovementRow::MemoBalances;
        // The cells stand in the order of the header's columns, and each names its array itself.
        // The two differences are signed. Growth is shown for memo rows too, although it is a
        // percentage, as it does not go through share.
        r.cells = {amount(kO, Form::Plain),
                   share(kOShare, Form::Plain),
                   moves ? amount(kIn, Form::Plain) : cross(),
                   share(kInShare, Form::Plain),
                   moves ? amount(kOut, Form::Plain) : cross(),
                   share(kOutShare, Form::Plain),
                   amount(kC, Form::Plain),
                   share(kCShare, Form::Plain),
                   amount(kDSum, Form::Signed),
                   share(kDShare, Form::Signed),
                   number(kGrowth, i, kPercent, Form::Plain)};
        t.rows.push_back(std::move(r));
        ++i;
    }
    const int n = i;
    // Round brackets matter here: they give eleven lengths of n, while braces would give the two
    // lengths 11 and n. Eleven is the number of arrays before kCoefs.
    std::vector<int> lengths(11, n);
    std::vector<Table> tables{std::move(t)};
    // Without coefficients there is neither a second table nor a twelfth length. The number of
    // lengths has to match the arrays that the page's export sends: 11 for 6-02 and 6-05, 12 for
    // 6-08, 6-11 and 6-13.
    if (coefficients.size() > 0) {
        Table c{2, false, {{{"Показатель"}, {"Значение"}}}, {}, {}};
        // The coefficients are counted anew from 0, as they are the elements of one array of their
        // own, kCoefs.
        int k = 0;
        for (std::string_view label : coefficients)
            c.rows.push_back(row(label, k++, kCoef, {plain(kCoefs)}));
        // Appended after the eleven others, so that it lands at index 11, the value of kCoefs. For
        // 6-11, with 13 rows and 3 coefficients, the lengths are eleven times 13, then 3.
        lengths.push_back(k);
        tables.push_back(std::move(c));
    }
    return {file, caption, std::move(lengths), std::move(tables)};
}

constexpr std::string_view kMethod1Note =
    "Коэффициенты рассчитаны по остаткам на конец каждого периода (для прошлого периода — по "
    "балансу на начало отчетного периода).";
// This is also the reason why the method 2 table has one column of values and no change.
constexpr std::string_view kMethod2Note =
    "Коэффициенты рассчитаны по средним остаткам за отчетный период ((на начало + на конец) / 2); "
    "за прошлый период не рассчитываются: в базе нет баланса на начало прошлого года.";

// A row with its own number format, since these tables mix money, ratios, days and percentages in
// one column. In a movement table the column decides the format instead.
struct UnitRow {
    std::string_view label;
    Digits digits;
};

// Method 1: Prev, Cur, Change; method 2: Cur only.
// A debt whose turnover is analysed by either method: the same rows, but
// for the second, which names the debt as an average over the year.
struct TurnoverDebt {
    std::string_view file;          // "6-03": both methods write the same file
    std::string_view caption1, caption2;
    std::string_view atEnd, average;   // row 2 by method 1 and by method 2
    // The number of rows is also the length of each array of the page. The second element has an
    // empty label, which turnoverPage fills in.
    std::vector<UnitRow> rows;   // row 2 stands for whichever
};

// Method 1: Prev, Cur, Change over two years; method 2: the reporting year
// by average balances.
PageDef turnoverPage(const TurnoverDebt &debt, bool average)
{
    const int n = static_cast<int>(debt.rows.size());
    // The label plus one column for method 2, or plus three for method 1; the header has to be
    // chosen by the same flag.
    Table t{average ? 2 : 4, true, average ? headerReportingYear() : headerYears(), {}, {}};
    int i = 0;
    for (const UnitRow &u : debt.rows) {
        // i counts from 0, so 1 is the second row. The label is replaced by position, so a row put
        // in before it would move the debt's name to the wrong line.
        const std::string_view label = i == 1 ? (average ? debt.average : debt.atEnd) : u.label;
        // Method 2 reads array 0 only. Method 1 reads arrays 0 and 1 for the two years and array
        // 2, signed, for the change.
        t.rows.push_back(average ? row(label, i, u.digits, {plain(0)})
                                 : row(label, i, u.digits, {plain(0), plain(1), sign(2)}));
        ++i;
    }
    t.lines = {fixedLine(average ? kMethod2Note : kMethod1Note)};
    // One length per array: for the 7 rows of the receivables {7, 7, 7} by method 1 and {7} by
    // method 2, as their exports send. The vector type is spelled out because a conditional
    // expression cannot take bare braced lists.
    return {debt.file, average ? debt.caption2 : debt.caption1,
            average ? std::vector<int>{n} : std::vector<int>{n, n, n}, {std::move(t)}};
}

// Built when the program starts, because it holds a vector. The pages read it on their first call,
// so that call must not come from the static initialisation of another source file.
const TurnoverDebt kReceivables{
    "6-03",
    "Анализ оборачиваемости дебиторской задолженности - Метод №1",
    "Анализ оборачиваемости дебиторской задолженности - Метод №2",
    "2. Дебиторская задолженность на конец периода",
    "2. Средняя дебиторская задолженность",
    {{"1. Выручка (нетто) от продажи", kMoney},
     {{}, kMoney},
     {"3. Оборачиваемость дебиторской задолженности, в оборотах", kCoef},
     {"4. Период погашения дебиторской задолженности, в днях", kDays},
     {"5. Доля дебиторской задолженности в общем объеме оборотных активов, %", kPercent},
     {"6. Доля просроченной дебиторской задолженности, %", kPercent},
     {"7. Доля сомнительной дебиторской задолженности в общем объеме дебиторской "
      "задолженности, %",
      kPercent}},
};

// One row fewer than the receivables, with no line for doubtful debt, so the arrays of 6-04 are 6
// long and not 7.
const TurnoverDebt kPayables{
    "6-04",
    "Анализ оборачиваемости кредиторской задолженности - Метод №1",
    "Анализ оборачиваемости кредиторской задолженности - Метод №2",
    "2. Кредиторская задолженность на конец периода",
    "2. Средняя кредиторская задолженность",
    {{"1. Выручка (нетто) от продажи", kMoney},
     {{}, kMoney},
     {"3. Оборачиваемость кредиторской задолженности, в оборотах", kCoef},
     {"4. Период погашения кредиторской задолженности, в днях", kDays},
     {"5. Доля кредиторской задолженности в общей сумме обязательств, %", kPercent},
     {"6. Доля просроченной кредиторской задолженности, %", kPercent}},
};

// Table 1: Start, End, Change over two dates; table 2: Eff for the year.
PageDef stateEfficiencyPage(std::string_view file, std::string_view caption,
                            std::initializer_list<UnitRow> state,
                            std::initializer_list<UnitRow> efficiency)
{
    // The label and three values: arrays 0 and 1 for the dates and array 2, signed, for the
    // change.
    Table t1{4, true, headerDates(), {}, {}};
    int i = 0;
    for (const UnitRow &u : state)
        t1.rows.push_back(row(u.label, i++, u.digits, {plain(0), plain(1), sign(2)}));
    // The count is kept before i starts again, as the lengths at the end need both.
    const int n1 = i;
    Table t2{2, false, headerReportingYear(), {}, {}};
    // Array 3 belongs to the second table alone, so its rows are counted from 0 although their
    // printed numbers run on: in 6-12 the row "8." reads element 0.
    i = 0;
    for (const UnitRow &u : efficiency)
        t2.rows.push_back(row(u.label, i++, u.digits, {plain(3)}));
    t2.lines = {fixedLine("Показатели эффективности рассчитаны за отчетный период по средней "
                          "стоимости; за прошлый период не рассчитываются: в базе нет баланса на "
                          "начало прошлого года.")};
    // The first three lengths are the rows of the state table, the last those of the efficiency
    // table: {5, 5, 5, 5} for 6-10 and {7, 7, 7, 9} for 6-12.
    return {file, caption, {n1, n1, n1, i}, {std::move(t1), std::move(t2)}};
}

} // namespace

const PageDef &page602()
{
    // Built on the first call and kept, so later calls return the same object; the language makes
    // this first building safe between threads. The nine rows give arrays of 9. The last, at index
    // 8, is a memo row with balances only, so its increase and decrease are crossed out.
    static const PageDef p = movementPage(
        "6-02", "Анализ состава и движения дебиторской задолженности", "Возникло", "Погашено",
        {{"1. Дебиторская задолженность краткосрочная — всего"},
         {"&nbsp;&nbsp;в том числе просроченная"},
         {"&nbsp;&nbsp;из нее длительностью свыше 3 месяцев"},
         {"2. Дебиторская задолженность долгосрочная — всего"},
         {"&nbsp;&nbsp;в том числе просроченная"},
         {"&nbsp;&nbsp;из нее длительностью свыше 3 месяцев"},
         {"&nbsp;&nbsp;из нее задолженность, платежи по которой ожидаются более чем через 12 "
          "месяцев после отчетной даты"},
         {"Итого дебиторская задолженность"},
         {"Справочно: сомнительная дебиторская задолженность", MovementRow::MemoBalances}},
        {});
    return p;
}

const PageDef &page605()
{
    // Eight rows and no memo row, so all eleven columns are filled throughout.
    static const PageDef p = movementPage(
        "6-05", "Анализ состава и движения кредиторской задолженности", "Возникло", "Погашено",
        {{"1. Кредиторская задолженность краткосрочная — всего"},
         {"&nbsp;&nbsp;в том числе просроченная"},
         {"&nbsp;&nbsp;из нее длительностью свыше 3 месяцев"},
         {"2. Кредиторская задолженность долгосрочная — всего"},
         {"&nbsp;&nbsp;в том числе просроченная"},
         {"&nbsp;&nbsp;из нее длительностью свыше 3 месяцев"},
         {"&nbsp;&nbsp;из нее задолженность, платежи по которой ожидаются более чем через 12 "
          "месяцев после отчетной даты"},
         {"Итого кредиторская задолженность"}},
        {});
    return p;
}

const PageDef &page608()
{
    // Nine rows and two coefficients, for receipt and for disposal: eleven arrays of 9 and one of
    // 2.
    static const PageDef p = movementPage(
        "6-08", "Анализ объема, структуры и динамики нематериальных активов", "Поступило", "Выбыло",
        {{"1. Права на объекты интеллектуальной собственности"},
         {"&nbsp;&nbsp;в том числе права, возникающие из авторских и иных договоров"},
         {"&nbsp;&nbsp;из патентов, свидетельств"},
         {"&nbsp;&nbsp;из прав «ноу-хау»"},
         {"2. Права на пользование природными объектами"},
         {"3. Организационные расходы"},
         {"4. Деловая репутация организации"},
         {"5. Прочие"},
         {"Итого нематериальных активов"}},
        {"Коэффициент поступления нематериальных активов",
         "Коэффициент выбытия нематериальных активов"});
    return p;
}

const PageDef &page611()
{
    // The last two rows split the total above them and so follow it; the total is element 10 of
    // each array, not the last one.
    static const PageDef p = movementPage(
        "6-11", "Анализ наличия и движения основных средств", "Поступило", "Выбыло",
        {{"Земельные участки и объекты природопользования"},
         {"Здания"},
         {"Сооружения"},
         {"Машины и оборудование"},
         {"Транспортные средства"},
         {"Производственный и хозяйственный инвентарь"},
         {"Рабочий скот"},
         {"Продуктивный скот"},
         {"Многолетние насаждения"},
         {"Другие виды основных средств"},
         {"Итого основных средств"},
         {"&nbsp;&nbsp;в том числе производственные"},
         {"&nbsp;&nbsp;непроизводственные"}},
        {"Коэффициент обновления", "Коэффициент выбытия", "Коэффициент прироста"});
    return p;
}

const PageDef &page613()
{
    // The three memo rows, at indexes 10 to 12, are Memo and not MemoBalances: they keep their
    // amounts of increase and decrease and lose only the shares. With the single coefficient the
    // lengths are eleven times 13, then 1.
    static const PageDef p = movementPage(
        "6-13", "Анализ состава и движения средств финансирования", "Начислено (поступило)",
        "Использовано",
        {{"1. Собственные средства организации — всего"},
         {"&nbsp;&nbsp;в том числе прибыль, оставшаяся в распоряжении организации"},
         {"2. Привлеченные средства — всего"},
         {"&nbsp;&nbsp;в том числе кредиты банков"},
         {"&nbsp;&nbsp;заемные средства других организаций"},
         {"&nbsp;&nbsp;долевое участие в строительстве"},
         {"&nbsp;&nbsp;из бюджета"},
         {"&nbsp;&nbsp;из внебюджетных фондов"},
         {"&nbsp;&nbsp;прочие"},
         {"Всего собственных и привлеченных средств"},
         {"Справочно: незавершенное строительство", MovementRow::Memo},
         {"Справочно: инвестиции в дочерние общества", MovementRow::Memo},
         {"Справочно: инвестиции в зависимые общества", MovementRow::Memo}},
        {"Коэффициент использования средств финансирования"});
    return p;
}

const PageDef &page603()
{
    // false selects method 1, with two years and the change.
    static const PageDef p = turnoverPage(kReceivables, false);
    return p;
}

const PageDef &page6032()
{
    static const PageDef p = turnoverPage(kReceivables, true);
    return p;
}

const PageDef &page604()
{
    static const PageDef p = turnoverPage(kPayables, false);
    return p;
}

const PageDef &page60402()
{
    static const PageDef p = turnoverPage(kPayables, true);
    return p;
}

const PageDef &page610()
{
    // The row numbers are part of the labels and run on from the first list into the second, so a
    // row added to the first means renumbering the second by hand. Rows 4 and 5 are percentages
    // and use kPercent, though the label of row 4 calls it a coefficient.
    static const PageDef p = stateEfficiencyPage(
        "6-10", "Анализ эффективности нематериальных активов",
        {{"1. Нематериальные активы по балансу (стр. 110)", kMoney},
         {"2. Первоначальная стоимость нематериальных активов (ф. 5 стр. 350)", kMoney},
         {"3. Амортизация нематериальных активов (ф. 5 стр. 393)", kMoney},
         {"4. Коэффициент износа нематериальных активов, %", kPercent},
         {"5. Доля нематериальных активов в активах, %", kPercent}},
        {{"6. Средняя стоимость нематериальных активов (стр. 110)", kMoney},
         {"7. Выручка (нетто) от продажи", kMoney},
         {"8. Чистая прибыль (убыток)", kMoney},
         {"9. Отдача нематериальных активов (выручка на 1 руб. нематериальных активов)", kCoef},
         {"10. Рентабельность нематериальных активов, %", kPercent}});
    return p;
}

const PageDef &page612()
{
    // The label of row 3 refers to rows 1 and 2 of this very table, unlike the line numbers of
    // form 5 in the labels above it, so it has to follow any renumbering. Rows 15 and 16 use the
    // money format, rows 12 and 13 that of coefficients, and the number of workers has one of its
    // own.
    static const PageDef p = stateEfficiencyPage(
        "6-12", "Анализ состояния и эффективности использования основных средств",
        {{"1. Первоначальная стоимость основных средств (ф. 5 стр. 370)", kMoney},
         {"2. Амортизация основных средств (ф. 5 стр. 394)", kMoney},
         {"3. Остаточная стоимость основных средств (стр. 1 - стр. 2)", kMoney},
         {"4. Коэффициент износа, %", kPercent},
         {"5. Коэффициент годности, %", kPercent},
         {"6. Доля активной части основных средств (машины, оборудование, транспортные средства), %",
          kPercent},
         {"7. Доля производственных основных средств, %", kPercent}},
        {{"8. Среднегодовая стоимость основных средств (стр. 120)", kMoney},
         {"9. Выручка (нетто) от продажи", kMoney},
         {"10. Прибыль (убыток) от продаж", kMoney},
         {"11. Среднесписочная численность работников, чел.", kHeads},
         {"12. Фондоотдача", kCoef},
         {"13. Фондоемкость", kCoef},
         {"14. Фондорентабельность, %", kPercent},
         {"15. Фондовооруженность", kMoney},
         {"16. Выручка на одного работника", kMoney}});
    return p;
}

} // namespace kestirep::pagedefs
