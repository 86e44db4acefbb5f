// The seven entry windows as data, checked against the catalogue: every
// line a window offers is bound where the catalogue says it is typed, and
// the lines that do not apply show the right mark.
#include "entry/layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace kesti;

namespace {

// Joins both names with a dot, so the same field in two tables is counted apart: BALANS.P470 and
// BALANS_OLD.P470 are separate entries. The text also serves as the label in failure messages.
std::string key(std::string_view table, std::string_view field)
{
    return std::string(table) + "." + std::string(field);
}

} // namespace

// Checks the binding in both directions. The first pass walks the windows and compares each bound
// cell with its catalogue column, counting the entered ones; the second walks the catalogue and
// demands that each entered column was counted once. Either pass alone would let a mismatch on the
// other side through.
TEST(EntryLayouts, EveryTypedColumnHasExactlyOneEnteredCellAndNothingElseIsTyped)
{
    // Counts entered cells per table and field over all windows together, so a column offered once
    // in each of two windows ends with a count of 2 and fails below.
    std::map<std::string, int> entered;
    // Heading rows are not filtered out here: entryCell is asked about every row and column pair,
    // so a heading that came back as an entered cell would be counted too.
    for (const EntryLayout &l : entryLayouts())
        for (const EntryTab &t : l.pages)
            for (const EntryRow &r : t.rows)
                for (const EntryColumn &c : t.columns) {
                    // The kind must be looked at before the rest of the cell. Table and column are
                    // read only for entered and calculated cells; for a cross or an empty cell
                    // this loop uses nothing but the kind.
                    const EntryCell cell = entryCell(r, c);
                    if (cell.kind == CellKind::Entered || cell.kind == CellKind::Calculated) {
                        // The column number is cast to size_t, so a negative one would become a
                        // huge index. The kind test above has to come first, because the subscript
                        // itself checks nothing.
                        const Column &col = cell.table->columns[size_t(cell.column)];
                        // Comparing two booleans catches both mistakes at once: a cell open for
                        // typing over a column that is not entered, and a calculated cell over a
                        // column the catalogue expects to be typed.
                        EXPECT_EQ(cell.kind == CellKind::Entered, col.kind == ColumnKind::Entered)
                            << l.name << " " << key(c.table, r.field);
                        if (cell.kind == CellKind::Entered)
                            ++entered[key(c.table, r.field)];
                    }
                    // A cross may stand on a line whose field the table does not have, and then
                    // there is nothing to compare. Only when indexOf finds the field must the
                    // catalogue mark that column as not offered.
                    if (cell.kind == CellKind::Cross && table(c.table).indexOf(r.field) >= 0) {
                        EXPECT_EQ(table(c.table).column(r.field).kind, ColumnKind::NotOffered);
                    }
                }
    // The reverse pass starts from the catalogue, since a column that no window shows leaves no
    // trace in the first pass.
    for (const Table *t : statementTables())
        for (const Column &c : t->columns)
            if (c.kind == ColumnKind::Entered) {
                // The subscript creates a zero for a key never counted, so a column missing from
                // the windows fails as 0 against 1, and one offered twice as 2 against 1. It also
                // means that the key looked up at the end would exist, even uncounted, if the
                // catalogue listed BALANS_OLD.P470 as entered. Its absence therefore speaks for
                // both sides.
                EXPECT_EQ(entered[key(t->name, c.name)], 1) << key(t->name, c.name);
            }
    // The opening balance offers neither line of the reporting year.
    EXPECT_EQ(entered.count("BALANS_OLD.P470"), 0u);
}

// Treats the column tables of each window as the truth and holds its open, post and calculation
// lists against them. A new column on a table not used before therefore needs a matching entry in
// openOrder.
TEST(EntryLayouts, EachWindowOpensAndSavesExactlyTheTablesItShows)
{
    // Stops the test when the number of windows changes, so adding or removing a window means
    // updating this number on purpose.
    ASSERT_EQ(entryLayouts().size(), 7u);
    for (const EntryLayout &l : entryLayouts()) {
        // Sets drop repeats and order. Several columns or pages may share a table without harm,
        // while a repeat inside openOrder disappears here and has to be caught separately by the
        // size comparison below.
        std::set<std::string_view> shown, opened(l.openOrder.begin(), l.openOrder.end());
        for (const EntryTab &t : l.pages)
            for (const EntryColumn &c : t.columns)
                shown.insert(c.table);
        // Set equality works both ways: a table shown but not opened fails, and so does one opened
        // but not shown.
        EXPECT_EQ(shown, opened) << l.name;
        // Finds duplicates in openOrder. If a list of 3 names held one of them twice, the set
        // would have 2 elements and the sizes would differ, although the set comparison above
        // could still pass.
        EXPECT_EQ(opened.size(), l.openOrder.size()) << l.name;
        // Only membership is required: each posted table must be among the opened ones. A table
        // left out of postOrder, or a changed order, does not fail here.
        for (std::string_view p : l.postOrder)
            EXPECT_TRUE(opened.count(p)) << l.name << " " << p;
        // The same subset rule holds for the tables to be calculated: each must be one that the
        // window opens.
        for (std::string_view c : l.calcTables)
            EXPECT_TRUE(opened.count(c)) << l.name << " " << c;
    }
    // Pins the count for the window with the longest column list in this test. Removing a table
    // from both the columns and openOrder would keep the sets equal, and only this number would
    // notice.
    EXPECT_EQ(entryLayout("TForma_5").openOrder.size(), 18u);
}

// Looks up chosen cells by window, table and field, and compares their kind with a fixed
// expectation. The two tests above check the layouts against the catalogue and themselves; this
// one states the answers independently.
TEST(EntryLayouts, CellsThatDoNotApplyAreCrossedOrLeftOutAsEachFormDraws)
{
    // One expectation: the three names locate a cell, and kind is what entryCell must return for
    // it.
    struct Case {
        const char *window, *table, *field;
        CellKind kind;
    };
    // Many cases are contrasts on one field. P470 is crossed in BALANS_OLD but entered in BALANS,
    // and S393 is entered in FORMA5_3_OLD but empty in FORMA5_3_POST. FORMA4_OSN shows the
    // difference between the two blanks: S260 carries a cross, S295 nothing. When a layout
    // changes, keep both sides of such a pair.
    const Case cases[] = {
        {"TBAL_FORM", "BALANS_OLD", "P470", CellKind::Cross},
        {"TBAL_FORM", "BALANS_OLD", "P475", CellKind::Cross},
        {"TBAL_FORM", "BALANS", "P470", CellKind::Entered},
        {"TBAL_GOD", "BALANS_04", "P475", CellKind::Entered},
        {"TBAL_FORM", "BALANS_OLD", "A300", CellKind::Calculated},
        {"TForma_3", "FORMA3_POST", "S079", CellKind::Calculated},
        {"TForma_3", "FORMA3", "S010", CellKind::Calculated},
        {"TForma_4", "FORMA4", "S010", CellKind::Entered},
        {"TForma_4", "FORMA4_OSN", "S010", CellKind::Cross},
        {"TForma_4", "FORMA4_INVEST", "S180", CellKind::Entered},
        {"TForma_4", "FORMA4_FINANS", "S180", CellKind::Cross},
        {"TForma_4", "FORMA4_OSN", "S260", CellKind::Cross},
        {"TForma_4", "FORMA4", "S260", CellKind::Calculated},
        {"TForma_4", "FORMA4_OSN", "S295", CellKind::Empty},
        {"TForma_5", "FORMA5_3_OLD", "S393", CellKind::Entered},
        {"TForma_5", "FORMA5_3_POST", "S393", CellKind::Empty},
        {"TForma_5", "FORMA5_3", "S394", CellKind::Calculated},
        {"TForma_5", "FORMA5_2_VOZN", "SSOM", CellKind::Empty},
        {"TForma_5", "FORMA5_2", "SSOM", CellKind::Entered},
        {"TForma_5", "FORMA5_6_OLD", "SPER", CellKind::Calculated},
        {"TForma_2_GOD", "FORMA2_10", "INDEX", CellKind::Entered},
    };
    for (const Case &c : cases) {
        // Without this flag a misspelt or removed name would match no cell, run no comparison and
        // let the case pass unnoticed.
        bool found = false;
        for (const EntryTab &t : entryLayout(c.window).pages)
            for (const EntryRow &r : t.rows)
                for (const EntryColumn &col : t.columns)
                    if (r.kind == RowKind::Line && r.field == c.field && col.table == c.table) {
                        // The loops go on after a match, so if the field appears on more than one
                        // line of the window, each of those cells must have the expected kind.
                        EXPECT_EQ(entryCell(r, col).kind, c.kind) << c.window << " " << c.table << "." << c.field;
                        found = true;
                    }
        EXPECT_TRUE(found) << c.window << " " << c.table << "." << c.field;
    }
    // These two marks look alike but are different letters: the first is the Cyrillic one, the
    // second the Latin one. Retyping either with the wrong keyboard layout breaks the comparison
    // though the source looks unchanged.
    EXPECT_EQ(entryLayout("TForma_4").cross, "Х");
    EXPECT_EQ(entryLayout("TBAL_FORM").cross, "X");
}

namespace {

// One text line per row: window|tab|L or H|code|name|cells, a cell being
// E (entered), C (calculated), X (cross mark) or - (nothing).
std::vector<std::string> rowsOf(const EntryLayout &l)
{
    std::vector<std::string> out;
    for (const EntryTab &t : l.pages)
        for (const EntryRow &r : t.rows) {
            std::string s = std::string(l.name) + "|" + std::string(t.title) + "|";
            // A heading has no code and no cells, so its text ends with a bar. The quarterly
            // helper further down recognises headings by that last character, so the two must
            // change together.
            if (r.kind != RowKind::Line) {
                out.push_back(s + "H||" + std::string(r.caption) + "|");
                continue;
            }
            // The code may be empty on a real line, which then reads L|| and is told from a
            // heading by the letter L alone.
            s += "L|" + std::string(r.code) + "|" + std::string(r.caption) + "|";
            for (const EntryColumn &c : t.columns)
                switch (entryCell(r, c).kind) {
                case CellKind::Entered: s += 'E'; break;
                case CellKind::Calculated: s += 'C'; break;
                case CellKind::Cross: s += 'X'; break;
                case CellKind::Empty: s += '-'; break;
                }
            out.push_back(s);
        }
    return out;
}

// Cuts the text at line feeds. Empty text gives no lines, and a closing line feed adds no empty
// last line, but an empty line in the middle is kept as an empty string.
std::vector<std::string> split(std::string_view text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        // For the last line no line feed is found and end is npos. The length passed to substr is
        // then far too large, and substr cuts it to what is left of the text.
        const size_t end = text.find('\n', at);
        out.emplace_back(text.substr(at, end - at));
        // The npos case needs its own branch: npos + 1 wraps to 0 and the loop would start over
        // without end. For "a\nb" the position goes 0, 2, 3 and the loop stops with two lines.
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    return out;
}

// The paper forms, line by line, as the accountant sees them.
constexpr std::string_view kPaperForms = R"(TBAL_FORM|АКТИВ 110 - 138|H||I. ВНЕОБОРОТНЫЕ АКТИВЫ|
TBAL_FORM|АКТИВ 110 - 138|L|110|Нематериальные активы|CC
TBAL_FORM|АКТИВ 110 - 138|H||в том числе:|
TBAL_FORM|АКТИВ 110 - 138|L|111|патенты, лицензии, товарные знаки, и т.п. активы|EE
TBAL_FORM|АКТИВ 110 - 138|L|112|организационные расходы|EE
TBAL_FORM|АКТИВ 110 - 138|L|113|деловая репутация организации|EE
TBAL_FORM|АКТИВ 110 - 138|L|120|Основные средства|CC
TBAL_FORM|АКТИВ 110 - 138|H||в том числе:|
TBAL_FORM|АКТИВ 110 - 138|L|121|земельные участки и объекты природопользования|EE
TBAL_FORM|АКТИВ 110 - 138|L|122|здания, машины, оборудование|EE
TBAL_FORM|АКТИВ 110 - 138|L|130|Незавершенное строительство|EE
TBAL_FORM|АКТИВ 110 - 138|L|135|Доходные вложения в материальные ценности|CC
TBAL_FORM|АКТИВ 110 - 138|H||в том числе:|
TBAL_FORM|АКТИВ 110 - 138|L|136|имущество для передачи в лизинг|EE
TBAL_FORM|АКТИВ 110 - 138|L|137|имущество предоставляемое по договору проката|EE
TBAL_FORM|140 - 217|L|140|Долгосрочные финансовые вложения|CC
TBAL_FORM|140 - 217|H||в том числе:|
TBAL_FORM|140 - 217|L|141|инвестиции в дочерние общества|EE
TBAL_FORM|140 - 217|L|142|инвестиции в зависимые общества|EE
TBAL_FORM|140 - 217|L|143|инвестиции в другие организации|EE
TBAL_FORM|140 - 217|L|144|займы предоставленные (более 12 мес.)|EE
TBAL_FORM|140 - 217|L|145|прочие долгосрочные финансовые вложения|EE
TBAL_FORM|140 - 217|L|150|Прочие внеоборотные активы|EE
TBAL_FORM|140 - 217|L|190|ИТОГО ПО РАЗДЕЛУ I.|CC
TBAL_FORM|140 - 217|H||II. ОБОРОТНЫЕ АКТИВЫ|
TBAL_FORM|140 - 217|L|210|Запасы|CC
TBAL_FORM|140 - 217|H||в том числе:|
TBAL_FORM|140 - 217|L|211|сырье, материалы и другие аналогичные ценности|EE
TBAL_FORM|140 - 217|L|212|животные на выращивании и откорме|EE
TBAL_FORM|140 - 217|L|213|затраты в незавершенном производстве|EE
TBAL_FORM|140 - 217|L|214|готовая продукция и товары для перепродажи|EE
TBAL_FORM|140 - 217|L|215|товары отгруженные|EE
TBAL_FORM|140 - 217|L|216|расходы будущих периодов|EE
TBAL_FORM|140 - 217|L|217|прочие запасы и затраты|EE
TBAL_FORM|220 - 246|L|220|НДС по приобретенным ценностям|EE
TBAL_FORM|220 - 246|L|230|Дебиторская задолженность (более 12 мес.)|CC
TBAL_FORM|220 - 246|H||в том числе:|
TBAL_FORM|220 - 246|L|231|покупатели и заказчики|EE
TBAL_FORM|220 - 246|L|232|векселя к получению|EE
TBAL_FORM|220 - 246|L|233|задолженность дочерних и зависимых обществ|EE
TBAL_FORM|220 - 246|L|234|авансы выданные|EE
TBAL_FORM|220 - 246|L|235|прочие дебиторы|EE
TBAL_FORM|220 - 246|L|240|Дебиторская задолженность (до 12 мес.)|CC
TBAL_FORM|220 - 246|H||в том числе:|
TBAL_FORM|220 - 246|L|241|покупатели и заказчики|EE
TBAL_FORM|220 - 246|L|242|векселя к получению|EE
TBAL_FORM|220 - 246|L|243|задолженность дочерних и зависимых обществ|EE
TBAL_FORM|220 - 246|L|244|задолженность участников в уставный капитал|EE
TBAL_FORM|220 - 246|L|245|авансы выданные|EE
TBAL_FORM|220 - 246|L|246|прочие дебиторы|EE
TBAL_FORM|250 - 300|L|250|Краткосрочные финансовые вложения|CC
TBAL_FORM|250 - 300|H||в том числе:|
TBAL_FORM|250 - 300|L|251|займы предоставленные (до 12 мес.)|EE
TBAL_FORM|250 - 300|L|252|собственные акции, выкупленные у акционеров|EE
TBAL_FORM|250 - 300|L|253|прочие краткосрочные финансовые вложения|EE
TBAL_FORM|250 - 300|L|260|Денежные средства|CC
TBAL_FORM|250 - 300|H||в том числе:|
TBAL_FORM|250 - 300|L|261|касса|EE
TBAL_FORM|250 - 300|L|262|расчетные счета|EE
TBAL_FORM|250 - 300|L|263|валютные счета|EE
TBAL_FORM|250 - 300|L|264|прочие денежные средства|EE
TBAL_FORM|250 - 300|L|270|Прочие оборотные активы|EE
TBAL_FORM|250 - 300|L|290|ИТОГО ПО РАЗДЕЛУ II.|CC
TBAL_FORM|250 - 300|L|300|Б А Л А Н С|CC
TBAL_FORM|ПАССИВ 410 - 490|H||III. КАПИТАЛ И РЕЗЕРВЫ|
TBAL_FORM|ПАССИВ 410 - 490|L|410|Уставный капитал|EE
TBAL_FORM|ПАССИВ 410 - 490|L|420|Добавочный капитал|EE
TBAL_FORM|ПАССИВ 410 - 490|L|430|Резервный капитал|CC
TBAL_FORM|ПАССИВ 410 - 490|H||в том числе:|
TBAL_FORM|ПАССИВ 410 - 490|L|431|резервные фонды по законодательству|EE
TBAL_FORM|ПАССИВ 410 - 490|L|432|резервы по уставу|EE
TBAL_FORM|ПАССИВ 410 - 490|L|440|Фонд социальной сферы|EE
TBAL_FORM|ПАССИВ 410 - 490|L|450|Целевые финансирование и поступления|EE
TBAL_FORM|ПАССИВ 410 - 490|L|460|Нераспределенная прибыль прошлых лет|EE
TBAL_FORM|ПАССИВ 410 - 490|L|465|Непокрытый убыток прошлых лет ( )|EE
TBAL_FORM|ПАССИВ 410 - 490|L|470|Нераспределенная прибыль отчетного года|XE
TBAL_FORM|ПАССИВ 410 - 490|L|475|Непокрытый убыток отчетного года ( )|XE
TBAL_FORM|ПАССИВ 410 - 490|L|490|ИТОГО ПО РАЗДЕЛУ III.|CC
TBAL_FORM|510 - 612|H||IV. ДОЛГОСРОЧНЫЕ ОБЯЗАТЕЛЬСТВА|
TBAL_FORM|510 - 612|L|510|Заемные средства|CC
TBAL_FORM|510 - 612|H||в том числе:|
TBAL_FORM|510 - 612|L|511|кредиты банков (погашение более чем через 12 мес.)|EE
TBAL_FORM|510 - 612|L|512|заемные средства (погашение более чем через 12 мес.)|EE
TBAL_FORM|510 - 612|L|520|Прочие долгосрочные обязательства|EE
TBAL_FORM|510 - 612|L|590|ИТОГО ПО РАЗДЕЛУ IV.|CC
TBAL_FORM|510 - 612|H||V. КРАТКОСРОЧНЫЕ ОБЯЗАТЕЛЬСТВА|
TBAL_FORM|510 - 612|L|610|Заемные средства|CC
TBAL_FORM|510 - 612|H||в том числе:|
TBAL_FORM|510 - 612|L|611|кредиты банков (погашение в течение 12 мес.)|EE
TBAL_FORM|510 - 612|L|612|заемные средства (погашение в течение 12 мес.)|EE
TBAL_FORM|620 - 700|L|620|Кредиторская задолженность|CC
TBAL_FORM|620 - 700|H||в том числе:|
TBAL_FORM|620 - 700|L|621|поставщики и подрядчики|EE
TBAL_FORM|620 - 700|L|622|векселя к уплате|EE
TBAL_FORM|620 - 700|L|623|задолженность перед дочерними и завис. обществами|EE
TBAL_FORM|620 - 700|L|624|задолженность перед персоналом организации|EE
TBAL_FORM|620 - 700|L|625|задолженность перед гос. внебюджетными фондами|EE
TBAL_FORM|620 - 700|L|626|задолженность перед бюджетом|EE
TBAL_FORM|620 - 700|L|627|авансы полученные|EE
TBAL_FORM|620 - 700|L|628|прочие кредиторы|EE
TBAL_FORM|620 - 700|L|630|Задолженность участникам по выплате доходов|EE
TBAL_FORM|620 - 700|L|640|Доходы будущих периодов|EE
TBAL_FORM|620 - 700|L|650|Резервы предстоящих расходов и платежей|EE
TBAL_FORM|620 - 700|L|660|Прочие краткосрочные обязательства|EE
TBAL_FORM|620 - 700|L|690|ИТОГО ПО РАЗДЕЛУ V.|CC
TBAL_FORM|620 - 700|L|700|Б А Л А Н С|CC
TForma_2|010 - 050|H||1. ДОХОДЫ И РАСХОДЫ ПО ОБЫЧНЫМ ВИДАМ ДЕЯТЕЛЬНОСТИ|
TForma_2|010 - 050|L|010|Выручка (нетто) от продажи|CC
TForma_2|010 - 050|H||в том числе:|
TForma_2|010 - 050|L|011|продукции|EE
TForma_2|010 - 050|L|012|товаров|EE
TForma_2|010 - 050|L|013|услуг промышленного характера|EE
TForma_2|010 - 050|L|020|Себестоимость проданных товаров и т.д.|CC
TForma_2|010 - 050|H||в том числе проданных:|
TForma_2|010 - 050|L|021|продукции|EE
TForma_2|010 - 050|L|022|товаров|EE
TForma_2|010 - 050|L|023|услуг промышленного характера|EE
TForma_2|010 - 050|L|029|Валовая прибыль|CC
TForma_2|010 - 050|L|030|Коммерческие расходы|EE
TForma_2|010 - 050|L|040|Управленческие расходы|EE
TForma_2|010 - 050|L|050|Прибыль (убыток) от продаж|CC
TForma_2|060 - 190|H||2. ОПЕРАЦИОННЫЕ ДОХОДЫ И РАСХОДЫ|
TForma_2|060 - 190|L|060|Проценты к получению|EE
TForma_2|060 - 190|L|070|Проценты к уплате|EE
TForma_2|060 - 190|L|080|Доходы от участия в других организациях|EE
TForma_2|060 - 190|L|090|Прочие операционные доходы|EE
TForma_2|060 - 190|L|100|Прочие операционные расходы|EE
TForma_2|060 - 190|H||3. ВНЕРЕАЛИЗАЦИОННЫЕ ДОХОДЫ И РАСХОДЫ|
TForma_2|060 - 190|L|120|Внереализационные доходы|EE
TForma_2|060 - 190|L|130|Внереализационные расходы|EE
TForma_2|060 - 190|L|140|Прибыль (убыток) до налогообложения|CC
TForma_2|060 - 190|L|150|Налог на прибыль и иные аналогичные платежи|EE
TForma_2|060 - 190|L|160|Прибыль (убыток) от обычной деятельности|CC
TForma_2|060 - 190|H||4. ЧРЕЗВЫЧАЙНЫЕ ДОХОДЫ И РАСХОДЫ|
TForma_2|060 - 190|L|170|Чрезвычайные доходы|EE
TForma_2|060 - 190|L|180|Чрезвычайные расходы|EE
TForma_2|060 - 190|L|190|Чистая (нераспределенная) прибыль (убыток)|CC
TForma_3||H||I. КАПИТАЛ|
TForma_3||L|010|Уставный (складочный) капитал|EEEC
TForma_3||L|020|Добавочный капитал|EEEC
TForma_3||L|030|Резервный фонд|EEEC
TForma_3||L|040||EEEC
TForma_3||L|050|Нераспределенная прибыль прошлых лет|EEEC
TForma_3||L|060|Фонд социальной сферы|EEEC
TForma_3||L|070|Целевые финансирование и поступления|EEEC
TForma_3||L|079|ИТОГО по разделу I.|CCCC
TForma_3||H||II. РЕЗЕРВЫ ПРЕДСТОЯЩИХ РАСХОДОВ|
TForma_3||L|080|Всего|EEEC
TForma_3||H||III. ОЦЕНОЧНЫЕ РЕЗЕРВЫ|
TForma_3||L|090|Всего|EEEC
TForma_4|010 - 110|L|010|1. Остаток денежных средств на начало года|EXXX
TForma_4|010 - 110|L|020|2. Поступило денежных средств всего|EEEE
TForma_4|010 - 110|H||в том числе|
TForma_4|010 - 110|L|030|выручка от продажи товаров, работ и услуг|EEXX
TForma_4|010 - 110|L|040|выручка от продажи основных средств и др.|EEEE
TForma_4|010 - 110|L|050|авансы, полученные от покупателей (заказч.)|EEXX
TForma_4|010 - 110|L|060|бюджетные ассигнования и др. цел. финансир.|EEEE
TForma_4|010 - 110|L|070|безвозмездно|EEEE
TForma_4|010 - 110|L|080|кредиты полученные|EEEE
TForma_4|010 - 110|L|085|займы полученные|EEEE
TForma_4|010 - 110|L|090|дивиденды, проценты по фин. влож. из банка|EEEE
TForma_4|010 - 110|L|110|прочие поступления|EEEE
TForma_4|120 - 260|L|120|3. Направлено денежных средств - всего|EEEE
TForma_4|120 - 260|H||в том числе|
TForma_4|120 - 260|L|130|на оплату приобрет. товаров, работ, услуг|EEEE
TForma_4|120 - 260|L|140|на оплату труда|EXXX
TForma_4|120 - 260|L|150|отчисления в гос. внебюджетные фонды|EXXX
TForma_4|120 - 260|L|160|на выдачу подотчетных сумм|EEEE
TForma_4|120 - 260|L|170|на выдачу авансов|EEEE
TForma_4|120 - 260|L|180|на оплату долевого участия в строительстве|EXEX
TForma_4|120 - 260|L|190|на оплату машин, оборудования и транспорта|EXEX
TForma_4|120 - 260|L|200|на финансовые вложения|EEEE
TForma_4|120 - 260|L|210|на выплату дивидендов, процентов по ЦБ|EXEE
TForma_4|120 - 260|L|220|на рассчеты с бюджетом|EEXE
TForma_4|120 - 260|L|230|на оплату по полученным кредитам, займам|EEEE
TForma_4|120 - 260|L|250|прочие выплаты, перечисления и т.п.|EEEE
TForma_4|120 - 260|L|260|4. Остаток денежных средств|CXXX
TForma_4|120 - 260|H||Наличные денежные средства:|
TForma_4|120 - 260|L|295|Поступило из банка в кассу|E---
TForma_5|110 - 141|H||1. ДВИЖЕНИЕ ЗАЕМНЫХ СРЕДСТВ|
TForma_5|110 - 141|L|110|Долгосрочные кредиты банков|EEEC
TForma_5|110 - 141|H||в том числе|
TForma_5|110 - 141|L|111|не погашенные в срок|EEEC
TForma_5|110 - 141|L|120|Прочие долгосрочные займы|EEEC
TForma_5|110 - 141|H||в том числе|
TForma_5|110 - 141|L|121|не погашенные в срок|EEEC
TForma_5|110 - 141|L|130|Краткосрочные кредиты|EEEC
TForma_5|110 - 141|H||в том числе|
TForma_5|110 - 141|L|131|не погашенные в срок|EEEC
TForma_5|110 - 141|L|140|Краткосрочные займы|EEEC
TForma_5|110 - 141|H||в том числе|
TForma_5|110 - 141|L|141|не погашенные в срок|EEEC
TForma_5|210 - 223|H||2. ДЕБИТОРСКАЯ И КРЕДИТОРСКАЯ ЗАДОЛЖЕННОСТЬ|
TForma_5|210 - 223|H||ДЕБИТОРСКАЯ ЗАДОЛЖЕННОСТЬ:|
TForma_5|210 - 223|L|210|краткосрочная|EEEC
TForma_5|210 - 223|H||в том числе|
TForma_5|210 - 223|L|211|просроченная|EEEC
TForma_5|210 - 223|L|212|из нее длительностью свыше 3 мес.|EEEC
TForma_5|210 - 223|L|220|долгосрочная|EEEC
TForma_5|210 - 223|H||в том числе|
TForma_5|210 - 223|L|221|просроченная|EEEC
TForma_5|210 - 223|L|222|из нее длительностью свыше 3 мес.|EEEC
TForma_5|210 - 223|L|223|из стр. 220 задолженность, платежи по ко-|EEEC
TForma_5|210 - 223|H||торой ожидаются более чем через 12 мес.|
TForma_5|210 - 223|H||после отчетной даты|
TForma_5|210 - 223|H||справочно|
TForma_5|210 - 223|L||сомнительная дебиторская задолженность|E--E
TForma_5|230 - 243|H||КРЕДИТОРСКАЯ ЗАДОЛЖЕННОСТЬ:|
TForma_5|230 - 243|L|230|краткосрочная|EEEC
TForma_5|230 - 243|H||в том числе|
TForma_5|230 - 243|L|231|просроченная|EEEC
TForma_5|230 - 243|L|232|из нее длительностью свыше 3 мес.|EEEC
TForma_5|230 - 243|L|240|долгосрочная|EEEC
TForma_5|230 - 243|H||в том числе|
TForma_5|230 - 243|L|241|просроченная|EEEC
TForma_5|230 - 243|L|242|из нее длительностью свыше 3 мес.|EEEC
TForma_5|230 - 243|L|243|из стр. 240 задолженность, платежи по ко-|EEEC
TForma_5|230 - 243|H||торой ожидаются более чем через 12 мес.|
TForma_5|230 - 243|H||после отчетной даты|
TForma_5|250 - 261|H||ОБЕСПЕЧЕНИЯ:|
TForma_5|250 - 261|L|250|полученные|EEEC
TForma_5|250 - 261|H||в том числе|
TForma_5|250 - 261|L|251|от третьих лиц|EEEC
TForma_5|250 - 261|L|260|выданные|EEEC
TForma_5|250 - 261|H||в том числе|
TForma_5|250 - 261|L|261|третьим лицам|EEEC
TForma_5|310 - 350|H||3. АМОРТИЗИРУЕМОЕ ИМУЩЕСТВО|
TForma_5|310 - 350|H||I. Нематериальные активы|
TForma_5|310 - 350|L|310|Права на объекты интеллектуальной собств-сти|CCCC
TForma_5|310 - 350|H||в том числе права, возникающие:|
TForma_5|310 - 350|L|311|из авторских и иных договоров|EEEC
TForma_5|310 - 350|L|312|из патентов, свидетельств|EEEC
TForma_5|310 - 350|L|313|из прав "ноу-хау"|EEEC
TForma_5|310 - 350|L|320|Права на пользование природными объектами|EEEC
TForma_5|310 - 350|L|330|Организационные расходы|EEEC
TForma_5|310 - 350|L|340|Деловая репутация организации|EEEC
TForma_5|310 - 350|L|349|Прочие|EEEC
TForma_5|310 - 350|L|350|Итого|CCCC
TForma_5|360 - 372|H||II. Основные средства|
TForma_5|360 - 372|L|360|Земельные участки и объекты природопользов.|EEEC
TForma_5|360 - 372|L|361|Здания|EEEC
TForma_5|360 - 372|L|362|Сооружения|EEEC
TForma_5|360 - 372|L|363|Машины и оборудование|EEEC
TForma_5|360 - 372|L|364|Транспортные средства|EEEC
TForma_5|360 - 372|L|365|Производственный и хозяйственный инвентарь|EEEC
TForma_5|360 - 372|L|366|Рабочий скот|EEEC
TForma_5|360 - 372|L|367|Продуктивный скот|EEEC
TForma_5|360 - 372|L|368|Многолетние насаждения|EEEC
TForma_5|360 - 372|L|369|Другие виды основных средств|EEEC
TForma_5|360 - 372|L|370|Итого|CCCC
TForma_5|360 - 372|H||в том числе:|
TForma_5|360 - 372|L|371|производственные|EEEC
TForma_5|360 - 372|L|372|непроизводственные|EEEC
TForma_5|381 - 397|H||III. Доходные вложения в материальные ценности|
TForma_5|381 - 397|L|381|Имущество для передачи в лизинг|EEEC
TForma_5|381 - 397|L|382|Имущество, предоставляемое в прокат|EEEC
TForma_5|381 - 397|L|383|Прочие|EEEC
TForma_5|381 - 397|L|385|Итого|CCCC
TForma_5|381 - 397|H||Справочно - амортизация амортизируемого имущества|
TForma_5|381 - 397|L|393|Нематериальных активов|E--E
TForma_5|381 - 397|L|394|Основных средств - всего|C--C
TForma_5|381 - 397|L|395|- зданий и сооружений|E--E
TForma_5|381 - 397|L|396|- машин, оборуования, транспортных средств|E--E
TForma_5|381 - 397|L|397|- других|E--E
TForma_5|410 - 460|H||4. ДВИЖЕНИЕ СРЕДСТВ ФИНАНСИРОВАНИЯ ДОЛГОСРОЧНЫХ ИНВЕСТИЦИЙ И ФИНАНСОВЫХ ВЛОЖЕНИЙ|
TForma_5|410 - 460|L|410|Собственные средства организации - всего|EEEC
TForma_5|410 - 460|H||в том числе:|
TForma_5|410 - 460|L|411|прибыль, оставшаяся в распоряжении|EEEC
TForma_5|410 - 460|L|420|Привлеченные средства - всего|CCCC
TForma_5|410 - 460|H||в том числе:|
TForma_5|410 - 460|L|421|кредиты банков|EEEC
TForma_5|410 - 460|L|422|заемные средства других организаций|EEEC
TForma_5|410 - 460|L|423|долевое участие в строительстве|EEEC
TForma_5|410 - 460|L|424|из бюджета|EEEC
TForma_5|410 - 460|L|425|из внебюджетных фондов|EEEC
TForma_5|410 - 460|L|426|прочие|EEEC
TForma_5|410 - 460|L|430|Всего собственных и привлеченных средств|CCCC
TForma_5|410 - 460|L|440|Незавершенное строительство|EEEC
TForma_5|410 - 460|L|450|Инвестиции в дочерние общества|EEEC
TForma_5|410 - 460|L|460|Инвестиции в зависимые общества|EEEC
TForma_5|610 - 660|H||6. РАСХОДЫ ПО ОБЫЧНЫМ ВИДАМ ДЕЯТЕЛЬНОСТИ|
TForma_5|610 - 660|L|610|Материальные затраты|EE
TForma_5|610 - 660|L|620|Затраты на оплату труда|EE
TForma_5|610 - 660|L|630|Отчисления на социальные нужды|EE
TForma_5|610 - 660|L|640|Амортизация|EE
TForma_5|610 - 660|L|650|Прочие расходы|EE
TForma_5|610 - 660|L|660|Итого по элементам затрат|CC
TForma_5|610 - 660|H||из них:|
TForma_5|610 - 660|L||Постоянные|EE
TForma_5|610 - 660|L||Переменные|CC)";

// Runs to the longer of the two lists and fills the shorter with "(none)", so a missing or extra
// row at the end fails too. Rows are paired by position: one row missing in the middle shifts all
// later ones, so the first reported row is the one to look at.
void expectRows(const std::vector<std::string> &actual, const std::vector<std::string> &expected)
{
    for (size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        EXPECT_EQ(i < actual.size() ? actual[i] : "(none)", i < expected.size() ? expected[i] : "(none)")
            << "row " << i;
    }
}

} // namespace

// Compares the five annual windows with the literal text, then derives the expected rows of the
// two quarterly windows from the annual layouts, so the long text need not be repeated for them.
TEST(EntryLayouts, EveryLineNameCodeAndCellIsThatOfThePaperForm)
{
    const std::vector<std::string> paper = split(kPaperForms);
    std::vector<std::string> actual;
    // The order must be that of the blocks in kPaperForms, because the rows are joined into one
    // list and compared by position.
    for (const char *w : {"TBAL_FORM", "TForma_2", "TForma_3", "TForma_4", "TForma_5"}) {
        const auto rows = rowsOf(entryLayout(w));
        actual.insert(actual.end(), rows.begin(), rows.end());
    }
    expectRows(actual, paper);

    // The quarterly windows repeat the annual ones; every column takes the
    // kind of the reporting column, so 470 and 475 are typed everywhere.
    auto quarterly = [](const char *annual, const char *name, char kindFrom) {
        // Builds the expected rows from the annual layout as it stands, not from the paper text. A
        // wrong annual caption is therefore reported by the comparison above, and the quarterly
        // one only checks that both windows agree.
        std::vector<std::string> out;
        for (std::string s : rowsOf(entryLayout(annual))) {
            // Everything before the first bar is the window name, and only that is replaced; tab
            // title, code and caption must be the same in both windows.
            s.replace(0, s.find('|'), name);
            // Headings end with a bar and keep their text. A line always ends with at least one
            // cell letter.
            if (s[s.size() - 1] != '|') {
                const size_t bar = s.rfind('|');
                const char k = kindFrom == 'l' ? s.back() : s[bar + 1];
                // Replaces the annual letters with three equal ones, one for each column expected
                // in the quarterly window: XE becomes EEE, CC becomes CCC.
                s = s.substr(0, bar + 1) + std::string(3, k);
            }
            out.push_back(s);
        }
        return out;
    };
    expectRows(rowsOf(entryLayout("TBAL_GOD")), quarterly("TBAL_FORM", "TBAL_GOD", 'l'));
    auto f2 = quarterly("TForma_2", "TForma_2_GOD", 'f');
    // The bars and the L tie the search to the code field. A plain search for 050 would already
    // stop at the first row, since the tab title 010 - 050 contains it.
    const auto after050 = std::find_if(f2.begin(), f2.end(), [](const std::string &s) {
        return s.find("|L|050|") != std::string::npos;
    });
    // Has to stop the test: with no such row the iterator is end(), and stepping past it for the
    // insertion would be undefined.
    ASSERT_NE(after050, f2.end());
    f2.insert(after050 + 1, "TForma_2_GOD|010 - 050|L||Справочно:  Индекс инфляции за квартал|EEE");
    expectRows(rowsOf(entryLayout("TForma_2_GOD")), f2);
}
