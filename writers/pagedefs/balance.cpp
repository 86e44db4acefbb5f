// Pages of the balance sheet analyses: solvency, structure of the balance,
// Beaver's indicators, stability, type of situation, scoring, business
// activity, need for own working capital, net assets.
#include "ratios/normdefs.h"
#include "writers/pagedefs/layouts.h"
#include "writers/pagedefs/pagedefs.h"

namespace kestirep::pagedefs {

namespace {

// Holds views, not copies. The pages built from these rows live until the program ends, so the
// texts must last as long; string literals do.
struct NormRow {
    std::string_view label;
    std::string_view norm;
};

// The norm as the ratio's page prints it.
std::string_view normText(kesti::ratios::NormId id) { return kesti::ratios::norm(id).text; }

// Start, End, Change, MarkStart, MarkEnd; coefficients with their norm.
PageDef ratiosPage(std::string_view file, std::string_view caption,
                   std::initializer_list<NormRow> rows)
{
    // The number of rows is also the length of each of the five arrays, so adding a row to a page
    // lengthens what its caller has to supply.
    const int n = static_cast<int>(rows.size());
    // Seven columns: the label, the norm and one for each of the five arrays.
    Table t{7, true, headerRatios(), {}, {}};
    int i = 0;
    for (const NormRow &r : rows) {
        Row row;
        row.label = r.label;
        // The first argument of a cell is the array and the second the element, so row i reads
        // element i of all five arrays. The change is printed with its sign, and the two marks are
        // codes looked up in markTexts().
        row.cells = {textLeft(r.norm),
                     number(0, i, kCoef, Form::Plain),
                     number(1, i, kCoef, Form::Plain),
                     number(2, i, kCoef, Form::Signed),
                     code(3, i, markTexts()),
                     code(4, i, markTexts())};
        t.rows.push_back(std::move(row));
        ++i;
    }
    // Seven rows, as on 2-06, give the lengths {7, 7, 7, 7, 7}.
    return {file, caption, {n, n, n, n, n}, {std::move(t)}};
}

// The short form of the class for a table cell; classTexts() has the sentence for the same codes 1
// to 5.
const CodeTexts &classRoman()
{
    static const CodeTexts t{{1, "I"}, {2, "II"}, {3, "III"}, {4, "IV"}, {5, "V"}};
    return t;
}

// The position of a label is the element it is printed with, in the value array and in the points
// array alike, so the order here must match the order in which the arrays are filled.
constexpr std::string_view kScoringLabels[6] = {
    "L2 — коэффициент абсолютной ликвидности",
    "L3 — коэффициент «критической оценки»",
    "L4 — коэффициент текущей ликвидности",
    "U1 — коэффициент финансовой независимости",
    "U3 — коэффициент обеспеченности собственными источниками финансирования",
    "U4 — коэффициент финансовой независимости в части формирования запасов",
};

// The scoring rows for dates whose (value, points) arrays are listed.
std::vector<Row> scoringRows(std::initializer_list<std::pair<int, int>> dates)
{
    // Gives eight rows, with two cells for each listed date. For {{0, 1}, {2, 3}} the first row
    // holds element 0 of arrays 0, 1, 2 and 3, in that order. The caller's table therefore needs
    // one column for the label and two for each date.
    std::vector<Row> rows;
    for (int i = 0; i < 6; ++i) {
        Row r;
        r.label = kScoringLabels[i];
        for (const auto &[value, points] : dates) {
            r.cells.push_back(number(value, i, kCoef, Form::Plain));
            r.cells.push_back(number(points, i, Digits::One, Form::Bare));
        }
        rows.push_back(std::move(r));
    }
    // The two closing rows are filled date by date beside each other and appended after the six
    // ratios.
    Row total{Row::Kind::Data, "Итого баллов", {}};
    Row klass{Row::Kind::Data, "Класс", {}};
    // Total and class come from elements 6 and 7 of the points array. The value array has nothing
    // to show in these rows, and its cell is crossed out so that the next cell still falls under
    // the points column. Elements 6 and 7 of a value array are thus never printed.
    for (const auto &[value, points] : dates) {
        (void)value;
        total.cells.push_back(cross());
        total.cells.push_back(number(points, 6, Digits::One, Form::Bare));
        klass.cells.push_back(cross());
        klass.cells.push_back(code(points, 7, classRoman()));
    }
    rows.push_back(std::move(total));
    rows.push_back(std::move(klass));
    return rows;
}

// Carries the precision row by row, because the table mixes turnover ratios with periods in days.
struct TurnoverRow {
    std::string_view label;
    Digits digits;
};
// Shared by both methods of 2-23. The index of a row is also the element read from each array, so
// a change of order or number here affects both pages and the arrays given to them.
constexpr TurnoverRow kActivityRows[11] = {
    {"1. Общий коэффициент оборачиваемости (ресурсоотдача), обороты", kCoef},
    {"2. Коэффициент оборачиваемости мобильных средств (оборотных активов), обороты", kCoef},
    {"3. Коэффициент отдачи нематериальных активов, обороты", kCoef},
    {"4. Фондоотдача, обороты", kCoef},
    {"5. Коэффициент отдачи собственного капитала, обороты", kCoef},
    {"6. Оборачиваемость материальных средств (запасов), дни", kDays},
    {"7. Оборачиваемость денежных средств, дни", kDays},
    {"8. Коэффициент оборачиваемости средств в расчетах, обороты", kCoef},
    {"9. Срок погашения дебиторской задолженности, дни", kDays},
    {"10. Коэффициент оборачиваемости кредиторской задолженности, обороты", kCoef},
    {"11. Срок погашения кредиторской задолженности, дни", kDays},
};

} // namespace

// Keyed by the same codes as classRoman(): code 3 prints "III" in the table and the third sentence
// in the line below it.
const CodeTexts &classTexts()
{
    static const CodeTexts t{
        {1, "I класс — организации с абсолютной финансовой устойчивостью и абсолютно платежеспособные"},
        {2, "II класс — организации нормального финансового состояния"},
        {3, "III класс — организации, финансовое состояние которых можно оценить как среднее"},
        {4, "IV класс — организации с неустойчивым финансовым состоянием"},
        {5, "V класс — организации с кризисным финансовым состоянием"}};
    return t;
}

// The codes run from the most stable situation, 1, to the crisis, 4. situationConclusions() uses
// the same numbers, so one code selects both the type and its explanation, and the two lists have
// to be changed together.
const CodeTexts &situationTypes()
{
    static const CodeTexts t{{1, "Абсолютная независимость финансового состояния"},
                             {2, "Нормальная независимость финансового состояния"},
                             {3, "Неустойчивое финансовое состояние"},
                             {4, "Кризисное финансовое состояние"}};
    return t;
}

const CodeTexts &situationConclusions()
{
    static const CodeTexts t{
        {1, "Запасы и затраты полностью покрываются собственными оборотными средствами."},
        {2, "Запасы и затраты покрываются собственными оборотными средствами и долгосрочными "
            "кредитами и займами."},
        {3, "Для покрытия запасов и затрат привлекаются краткосрочные кредиты и займы."},
        {4, "Запасы и затраты не обеспечены источниками их формирования."}};
    return t;
}

// More than one of these sentences can hold for the same figures, for example a negative value
// that is also below the charter capital. The code picks a single one, and that choice is made
// where the array is filled, not here.
const CodeTexts &netAssetsConclusions()
{
    static const CodeTexts t{
        {1, "Стоимость чистых активов отрицательна."},
        {2, "Стоимость чистых активов на конец периода меньше уставного капитала."},
        {3, "Стоимость чистых активов на конец периода не меньше уставного капитала."}};
    return t;
}


// The description is built on the first call and kept, so later calls return the same object. The
// order of the rows fixes the order of the figures: L1 is element 0 of each array and L7 element
// 6. L5 has no numeric norm, and its cell states the desired direction of change instead.
const PageDef &page206()
{
    static const PageDef p = ratiosPage(
        "2-06", "Коэффициенты платежеспособности",
        {{"1. Общий показатель платежеспособности (L1)", normText(kesti::ratios::kNormL1)},
         {"2. Коэффициент абсолютной ликвидности (L2)", normText(kesti::ratios::kNormL2)},
         {"3. Коэффициент «критической оценки» (L3)", normText(kesti::ratios::kNormL3)},
         {"4. Коэффициент текущей ликвидности (L4)", normText(kesti::ratios::kNormL4)},
         {"5. Коэффициент маневренности функционирующего капитала (L5)",
          "уменьшение в динамике — положительный факт"},
         {"6. Доля оборотных средств в активах (L6)", normText(kesti::ratios::kNormL6)},
         {"7. Коэффициент обеспеченности собственными средствами (L7)", normText(kesti::ratios::kNormL7)}});
    return p;
}

// Five rows, so each of the five arrays holds five elements, U1 first.
const PageDef &page211()
{
    static const PageDef p = ratiosPage(
        "2-11", "Показатели финансовой устойчивости",
        {{"1. Коэффициент капитализации (плечо финансового рычага) (U1)", normText(kesti::ratios::kNormU1)},
         {"2. Коэффициент обеспеченности собственными источниками финансирования (U2)",
          normText(kesti::ratios::kNormU2)},
         {"3. Коэффициент финансовой независимости (автономии) (U3)", normText(kesti::ratios::kNormU3)},
         {"4. Коэффициент финансирования (U4)", normText(kesti::ratios::kNormU4)},
         {"5. Коэффициент финансовой устойчивости (U5)", normText(kesti::ratios::kNormU5)}});
    return p;
}

// Arrays: Start[4], End[4], Mark[4], Conclusion[3] (structure, outlook, months).
const PageDef &page207()
{
    // Code 0 has a text of its own here. An array that writePage() had to lengthen is filled with
    // zeros, so a conclusion that was not supplied reads as a lack of data.
    static const CodeTexts structure{
        {1, "Структура баланса признается неудовлетворительной, а предприятие — неплатежеспособным."},
        {2, "Оснований для признания структуры баланса неудовлетворительной нет."},
        {0, "Недостаточно данных для оценки структуры баланса."}};
    // A single code tells both which coefficient was judged and how it came out: 1 and 2 speak of
    // restoring solvency, 3 and 4 of losing it. The page therefore prints one outlook, not one for
    // each coefficient.
    static const CodeTexts outlook{
        {1, "Коэффициент восстановления платежеспособности не менее 1: у предприятия есть реальная "
            "возможность восстановить платежеспособность в течение 6 месяцев."},
        {2, "Коэффициент восстановления платежеспособности меньше 1: у предприятия в ближайшее "
            "время нет реальной возможности восстановить платежеспособность."},
        {3, "Коэффициент утраты платежеспособности не менее 1: у предприятия есть реальная "
            "возможность не утратить платежеспособность в течение 3 месяцев."},
        {4, "Коэффициент утраты платежеспособности меньше 1: предприятие в ближайшее время может "
            "утратить платежеспособность."}};
    // The lambda can use structure and outlook without capturing them because they are static, and
    // they stand above p so that they are ready when it runs.
    static const PageDef p = [] {
        Table t{5, true,
                {{{"Показатель"}, {"На начало периода"}, {"На конец периода"}, {"Норматив"},
                  {"Соответствие нормативу"}}},
                {}, {}};
        // The array ends with the lambda, but its views point to string literals, so the rows
        // built from them stay valid.
        const NormRow rows[4] = {
            {"Коэффициент текущей ликвидности", "не менее 2,0"},
            {"Коэффициент обеспеченности собственными средствами", "не менее 0,1"},
            {"Коэффициент восстановления платежеспособности (за 6 месяцев)", "не менее 1,0"},
            {"Коэффициент утраты платежеспособности (за 3 месяца)", "не менее 1,0"},
        };
        // The coefficients of restoring and losing solvency have no value at the start of the
        // period. Rows 2 and 3 show a cross there, and elements 2 and 3 of the first array are not
        // printed although its length is 4.
        for (int i = 0; i < 4; ++i) {
            Row r;
            r.label = rows[i].label;
            r.cells = {i < 2 ? number(0, i, kCoef, Form::Plain) : cross(),
                       number(1, i, kCoef, Form::Plain), textLeft(rows[i].norm),
                       code(2, i, markTexts())};
            t.rows.push_back(std::move(r));
        }
        // The last array is not a column of figures. Its element 0 is the code for the structure,
        // element 1 the code for the outlook and element 2 the length of the period in months,
        // printed without decimals.
        t.lines = {codeLine(3, 0, structure), codeLine(3, 1, outlook),
                   numberLine("Т — продолжительность отчетного периода, мес.: ", 3, 2, Digits::Zero)};
        return PageDef{"2-07", "Оценка структуры баланса", {4, 4, 4, 3}, {std::move(t)}};
    }();
    return p;
}

// Arrays: Prev, PrevGroup, Cur, CurGroup (5 each).
const PageDef &page208()
{
    // The group is printed as its bare number, yet it goes through a code table like the other
    // codes. There is no text here for 0.
    static const CodeTexts groups{{1, "1"}, {2, "2"}, {3, "3"}};
    // The three group values are fixed wording with ranges such as "6–8", so they are kept as
    // text. The digits apply only to the two computed values of the row.
    struct BeaverRow {
        std::string_view label, formula, g1, g2, g3;
        Digits digits;
    };
    static const BeaverRow rows[5] = {
        {"Коэффициент Бивера", "(ф. 2 стр. 190 + ф. 5 стр. 640) / (стр. 590 + стр. 690)", "0,4–0,45",
         "0,17", "-0,15", kCoef},
        {"Рентабельность активов, %", "ф. 2 стр. 190 / стр. 300 х 100", "6–8", "4", "-22", kPercent},
        {"Финансовый леверидж, %", "(стр. 590 + стр. 690) / стр. 700 х 100", "не более 37",
         "не более 50", "не менее 80", kPercent},
        {"Коэффициент покрытия активов чистым оборотным капиталом", "(стр. 490 - стр. 190) / стр. 300",
         "0,4", "не более 0,3", "около 0,06", kCoef},
        {"Коэффициент текущей ликвидности", "стр. 290 / (стр. 610 + 620 + 630 + 660)",
         "2,0–3,2 и более", "1,0–2,0", "не более 1,0", kCoef},
    };
    // In a header cell the first number is the rows it spans and the second the columns. The upper
    // row covers 1 + 1 + 3 + 2 + 2 = 9 columns; the lower one has 7 cells, because the label and
    // the formula reach down into it.
    static const PageDef p = [] {
        Table t{9, true,
                {{{"Показатель", 2},
                  {"Формула расчета", 2},
                  {"Значения показателей по группам", 1, 3},
                  {"За прошлый период", 1, 2},
                  {"За отчетный период", 1, 2}},
                 {{"Группа 1 «Благополучные компании»"},
                  {"Группа 2 «За 5 лет до банкротства»"},
                  {"Группа 3 «За 1 год до банкротства»"},
                  {"значение"},
                  {"группа"},
                  {"значение"},
                  {"группа"}}},
                {}, {}};
        for (int i = 0; i < 5; ++i) {
            const BeaverRow &b = rows[i];
            Row r;
            r.label = b.label;
            // Eight cells after the label complete the nine columns. Arrays 0 and 1 give the value
            // and group of the previous period, arrays 2 and 3 those of the current one.
            r.cells = {textLeft(b.formula),         text(b.g1), text(b.g2), text(b.g3),
                       number(0, i, b.digits, Form::Plain), code(1, i, groups),
                       number(2, i, b.digits, Form::Plain), code(3, i, groups)};
            t.rows.push_back(std::move(r));
        }
        return PageDef{"2-08", "Система показателей Бивера", {5, 5, 5, 5}, {std::move(t)}};
    }();
    return p;
}

// Arrays: Start, End, Change (9 each; elements 7 and 8 of Change unused).
const PageDef &page212()
{
    // The code is the triple written as a decimal number: hundreds for ±Фс, tens for ±Фт and units
    // for ±Фо. A shortage of own funds with the other two sources sufficient is (0; 1; 1), so
    // 0·100 + 1·10 + 1 = 11.
    static const CodeTexts triples{{0, "(0; 0; 0)"},   {1, "(0; 0; 1)"},   {10, "(0; 1; 0)"},
                                   {11, "(0; 1; 1)"},  {100, "(1; 0; 0)"}, {101, "(1; 0; 1)"},
                                   {110, "(1; 1; 0)"}, {111, "(1; 1; 1)"}};
    // Static references, so that the lambda below can name them without a capture.
    static const CodeTexts &types = situationTypes();
    static const CodeTexts &conclusions = situationConclusions();
    static const PageDef p = [] {
        Table t{4, true, headerDates(), {}, {}};
        // The element is the printed row number less one. Rows 1 to 4 are amounts and show a sign
        // only in the change; rows 5 to 7 are surpluses or shortages and show it in every column.
        // Rows 8 and 9 hold codes, for which a difference means nothing, so their change is
        // crossed out. With stocks of 500 and own funds of 420, row 5 is -80.
        t.rows = {
            row("1. Общая величина запасов и затрат (ЗЗ)", 0, kMoney, {plain(0), plain(1), sign(2)}),
            row("2. Наличие собственных оборотных средств (СОС)", 1, kMoney,
                {plain(0), plain(1), sign(2)}),
            row("3. Функционирующий капитал (КФ)", 2, kMoney, {plain(0), plain(1), sign(2)}),
            row("4. Общая величина источников (ВИ)", 3, kMoney, {plain(0), plain(1), sign(2)}),
            row("5. Излишек (+), недостаток (-) собственных оборотных средств (±Фс = СОС - ЗЗ)", 4,
                kMoney, {sign(0), sign(1), sign(2)}),
            row("6. Излишек (+), недостаток (-) функционирующего капитала (±Фт = КФ - ЗЗ)", 5, kMoney,
                {sign(0), sign(1), sign(2)}),
            row("7. Излишек (+), недостаток (-) общей величины источников (±Фо = ВИ - ЗЗ)", 6,
                kMoney, {sign(0), sign(1), sign(2)}),
            Row{Row::Kind::Data,
                "8. Трехкомпонентный показатель типа финансовой ситуации S(Ф) = [S(±Фс); S(±Фт); "
                "S(±Фо)]",
                {code(0, 7, triples), code(1, 7, triples), cross()}},
            Row{Row::Kind::Data, "9. Тип финансовой ситуации",
                {code(0, 8, types), code(1, 8, types), cross()}},
        };
        // Explains the situation at the end of the period: it reads the same element as the last
        // filled cell of row 9.
        t.lines = {codeLine(1, 8, conclusions)};
        return PageDef{"2-12", "Определение типа финансовой ситуации", {9, 9, 9}, {std::move(t)}};
    }();
    return p;
}

// Arrays: StartValue, StartPoints, EndValue, EndPoints (8 each; element 6
// of a points array is the total, element 7 the class).
const PageDef &page218()
{
    static const PageDef p = [] {
        // Five columns: the label, then value and points for each of the two dates. The pairs
        // given to scoringRows() name the arrays in the same order as the header.
        Table t{5, true,
                {{{"Показатели финансового состояния", 2},
                  {"На начало периода", 1, 2},
                  {"На конец периода", 1, 2}},
                 {{"Фактическое значение коэффициента"},
                  {"Количество баллов"},
                  {"Фактическое значение коэффициента"},
                  {"Количество баллов"}}},
                scoringRows({{0, 1}, {2, 3}}),
                {codeLine(1, 7, classTexts(), "На начало периода: "),
                 codeLine(3, 7, classTexts(), "На конец периода: ")}};
        // All four arrays have length 8, though only the points arrays use their last two
        // elements, for the total and the class.
        return PageDef{"2-18", "Классификация уровня финансового состояния организации",
                       {8, 8, 8, 8}, {std::move(t)}};
    }();
    return p;
}

// Arrays: value and points at 01.01, 01.04, 01.07, 01.10 and the end (8 each).
const PageDef &page221()
{
    static const PageDef p = [] {
        // The two header rows grow together. The label cell spans both, so parts starts directly
        // with the first date and gets two cells for each of them: 6 cells above, 10 below, 11
        // columns in all.
        std::vector<HeaderCell> dates{{"Показатели финансового состояния", 2}};
        std::vector<HeaderCell> parts;
        // "на 01.01" appears twice on purpose: the first is the start of the year, the last its
        // end.
        for (std::string_view d : {"на 01.01", "на 01.04", "на 01.07", "на 01.10", "на 01.01"}) {
            dates.push_back({d, 1, 2});
            parts.push_back({"значение"});
            parts.push_back({"баллы"});
        }
        // Date k takes arrays 2k and 2k + 1, so the closing date uses 8 and 9. The sentence below
        // the table is given for that date alone, from the class in element 7 of array 9.
        Table t{11, true, {dates, parts},
                scoringRows({{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}}),
                {codeLine(9, 7, classTexts(), "На конец периода: ")}};
        return PageDef{"2-21",
                       "Классификация уровня финансового состояния организации по кварталам",
                       {8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
                       {std::move(t)}};
    }();
    return p;
}

// Arrays: Prev, Cur, Change (11 each).
const PageDef &page223()
{
    // Each row takes its label and precision from kActivityRows and reads the element of the same
    // index, so the change is printed with the precision of the values it compares.
    static const PageDef p = [] {
        Table t{4, true, headerYears(), {}, {}};
        for (int i = 0; i < 11; ++i)
            t.rows.push_back(row(kActivityRows[i].label, i, kActivityRows[i].digits,
                                 {plain(0), plain(1), sign(2)}));
        t.lines = {fixedLine("Коэффициенты рассчитаны по остаткам на конец каждого периода (для "
                             "прошлого периода — по балансу на начало отчетного периода).")};
        return PageDef{"2-23", "Значения коэффициентов деловой активности - метод №1",
                       {11, 11, 11}, {std::move(t)}};
    }();
    return p;
}

// Array: Cur (11).
const PageDef &page2232()
{
    // Has one array and no column of changes, because this method gives figures for the reporting
    // period only. Labels and precision come from the same table as in page223(), which keeps the
    // two methods comparable row by row.
    static const PageDef p = [] {
        Table t{2, true, headerReportingYear(), {}, {}};
        for (int i = 0; i < 11; ++i)
            t.rows.push_back(row(kActivityRows[i].label, i, kActivityRows[i].digits, {plain(0)}));
        t.lines = {fixedLine("Коэффициенты рассчитаны по средним остаткам за отчетный период ((на "
                             "начало + на конец) / 2); за прошлый период не рассчитываются: в базе "
                             "нет баланса на начало прошлого года.")};
        // The page has the same number as that of page223(), so the two are written to the same
        // place and the later one replaces the earlier.
        return PageDef{"2-23", "Значения коэффициентов деловой активности - метод №2", {11},
                       {std::move(t)}};
    }();
    return p;
}

// Arrays: Start, End, Change (8 each), Conclusion[1].
const PageDef &page225()
{
    // The three codes follow rows 6 and 8 of the table: a surplus in row 6 fits text 1, a shortage
    // there that the loans make up in row 8 fits text 2, and a shortage left in row 8 fits text 3.
    static const CodeTexts conclusions{
        {1, "Собственный оборотный капитал полностью покрывает текущие финансовые потребности."},
        {2, "Собственного оборотного капитала недостаточно для покрытия текущих финансовых "
            "потребностей; недостаток покрывается краткосрочными кредитами и займами."},
        {3, "Собственного оборотного капитала и краткосрочных кредитов и займов недостаточно для "
            "покрытия текущих финансовых потребностей."}};
    static const PageDef p = [] {
        Table t{4, true, headerDates(), {}, {}};
        // The lists are named because eight rows share them. The elements behind an
        // initializer_list live as long as the variable it was created in, here until the lambda
        // returns, which is after the last row is built.
        const std::initializer_list<Col> amounts{plain(0), plain(1), sign(2)};
        const std::initializer_list<Col> surplus{sign(0), sign(1), sign(2)};
        // The formulas in the labels are only printed; the arrays bring the results ready. Stocks
        // of 500, receivables of 300 and payables of 600 leave needs of 200. Own working capital
        // of 150 then makes row 6 -50, and loans of 80 make row 8 +30. Rows 6 and 8 can be
        // negative in any column, hence the other list.
        t.rows = {
            row("1. Запасы (с учетом НДС по приобретенным ценностям)", 0, kMoney, amounts),
            row("2. Дебиторская задолженность", 1, kMoney, amounts),
            row("3. Кредиторская задолженность", 2, kMoney, amounts),
            row("4. Текущие финансовые потребности — потребность в собственном оборотном капитале "
                "(стр. 1 + стр. 2 - стр. 3)",
                3, kMoney, amounts),
            row("5. Собственный оборотный капитал (капитал и резервы + долгосрочные обязательства - "
                "внеоборотные активы)",
                4, kMoney, amounts),
            row("6. Излишек (+), недостаток (-) собственного оборотного капитала (стр. 5 - стр. 4)",
                5, kMoney, surplus),
            row("7. Краткосрочные кредиты и займы", 6, kMoney, amounts),
            row("8. Излишек (+), недостаток (-) с учетом краткосрочных кредитов и займов (стр. 6 + "
                "стр. 7)",
                7, kMoney, surplus),
        };
        t.lines = {codeLine(3, 0, conclusions)};
        // The fourth array holds the conclusion's code alone, so its length is 1.
        return PageDef{"2-25", "Расчет потребности в собственном оборотном капитале",
                       {8, 8, 8, 1}, {std::move(t)}};
    }();
    return p;
}

// Arrays: Start, End (23 each), Conclusion[1].
const PageDef &page402()
{
    static const CodeTexts &conclusions = netAssetsConclusions();
    // The line expression is shown as text and is not evaluated here; the totals and derived rows
    // leave it empty.
    struct NetRow {
        std::string_view label, line;
    };
    // The position in this list is the element in both arrays, and item numbers are one higher:
    // item 12, the total of assets, is element 11. With assets of 1000 and liabilities of 700,
    // item 21 is 300; with a charter capital of 100, item 23 is +200.
    static const NetRow rows[23] = {
        {"1. Нематериальные активы", "110"},
        {"2. Основные средства", "120"},
        {"3. Незавершенное строительство", "130"},
        {"4. Доходные вложения в материальные ценности", "135"},
        {"5. Долгосрочные и краткосрочные финансовые вложения", "140+250-252"},
        {"6. Прочие внеоборотные активы", "150"},
        {"7. Запасы", "210"},
        {"8. Налог на добавленную стоимость по приобретенным ценностям", "220"},
        {"9. Дебиторская задолженность", "230+240-244"},
        {"10. Денежные средства", "260"},
        {"11. Прочие оборотные активы", "270"},
        {"12. Итого активы, принимаемые к расчету (сумма данных пунктов 1 - 11)", ""},
        {"13. Долгосрочные обязательства по займам и кредитам", "510"},
        {"14. Прочие долгосрочные обязательства", "520"},
        {"15. Краткосрочные обязательства по займам и кредитам", "610"},
        {"16. Кредиторская задолженность", "620"},
        {"17. Задолженность участникам (учредителям) по выплате доходов", "630"},
        {"18. Резервы предстоящих расходов", "650"},
        {"19. Прочие краткосрочные обязательства", "660"},
        {"20. Итого пассивы, принимаемые к расчету (сумма данных пунктов 13 - 19)", ""},
        {"21. Стоимость чистых активов (итого активы, принимаемые к расчету (стр. 12) минус итого "
         "пассивы, принимаемые к расчету (стр. 20))",
         ""},
        {"22. Уставный капитал", "410"},
        {"23. Превышение (+), недостаток (-) чистых активов над уставным капиталом", ""},
    };
    static const PageDef p = [] {
        Table t{4, true,
                {{{"Наименование показателя"}, {"Код строки баланса"},
                  {"На начало отчетного периода"}, {"На конец отчетного периода"}}},
                {}, {}};
        for (int i = 0; i < 23; ++i) {
            // Headings are extra table rows without figures. They are added inside the loop but do
            // not advance i, so the figures stay matched to their elements.
            if (i == 0)
                t.rows.push_back(section("I. Активы"));
            // Element 12 is item 13, the first of the liabilities; the total of assets before it
            // still belongs to the first section.
            if (i == 12)
                t.rows.push_back(section("II. Пассивы"));
            // Only the last row, the excess or shortage against the charter capital, is printed
            // with a sign.
            const Form form = i == 22 ? Form::Signed : Form::Plain;
            Row r;
            r.label = rows[i].label;
            r.cells = {text(rows[i].line), number(0, i, kMoney, form), number(1, i, kMoney, form)};
            t.rows.push_back(std::move(r));
        }
        // The code stands alone in the third array. It selects one of the three sentences about
        // the net assets.
        t.lines = {codeLine(2, 0, conclusions)};
        return PageDef{"4-02", "Расчет чистых активов в балансовой оценке", {23, 23, 1},
                       {std::move(t)}};
    }();
    return p;
}

} // namespace kestirep::pagedefs
