// "Ввод по новым формам…": sample 1 typed into the window gives the same
// period as its file; totals follow the typing; a text that is no number
// is refused and the window comes back with what was typed.
#include "support.h"
#include "entry/calculated_lines.h"

#include "app/importaction.h"
#include "app/modernentry.h"
#include "import/efiling.h"
#include "import/modernentry.h"
#include "tests/data/dbtest.h"
#include "tests/import/support.h"

#include <QAction>
#include <QFileInfo>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <tuple>

using namespace kesti;
using namespace kesti::app;
using kesti::test::answerModal;
using kesti::test::Messages;

namespace {

// Types figures into the entry window for the new forms, then checks what the window shows and
// what reaches the database. The import tests set their answers with answerModal before triggering
// the menu action: one for the entry window and, where the import goes through, one for the
// preview after it. The other tests build TModernEntry themselves and read its cells after each
// change. Cells are found by line code and column, stored amounts by table and line name.
// messages_ records what the program says and holds the answer to its questions.
class ModernEntry : public kesti::test::ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        main_->show();
    }
    Messages messages_;
};

// Types every line of sample 1 that the window has (not the totals).
void typeSample(TModernEntry *e)
{
    e->FirmEdit->setText(QStringLiteral("ООО «Ромашка»"));
    e->InnEdit->setText(QStringLiteral("7701234567"));
    e->YearEdit->setValue(2024);
    // The figures come from the sample file itself, so the stored period can be held against the
    // results expected of that file.
    const import::EfilingFile f = import::readEfilingFile(test::samplePath(1));
    for (const auto &[key, v] : f.statements.values()) {
        const import::ModernLine *line = import::modernLine(key.first);
        // A line with a sum is a total that the window works out from the others, so it is not
        // typed.
        if (!line->sum.empty())
            continue;
        // The file may hold a line and column for which the window has no cell; those are passed
        // over.
        if (QTableWidgetItem *cell = e->cell(key.first, key.second))
            cell->setText(import::amountText(v));
    }
}

TEST_F(ModernEntry, TypedLinesImportAsTheFileDoes)
{
    QAction *typing = main_->action("ImportModernLines");
    EXPECT_EQ(typing->text(), "Ввод по новым формам…");
    EXPECT_TRUE(typing->isEnabled());

    QString total1100, total4500;
    // Starts as true so that the check below fails if the handler never runs.
    bool editable = true;
    answerModal<TModernEntry>([&](TModernEntry *e) {
        typeSample(e);
        // An interim balance at 31 March: on its own tab.
        e->cell(1150, import::ModernColumn::Q1)->setText(QStringLiteral("4700"));
        // 4700,5 and -0,5 add up to the 4700 typed on the asset side, so the interim balance
        // agrees while still carrying a decimal.
        e->cell(1310, import::ModernColumn::Q1)->setText(QStringLiteral("4700,5"));
        e->cell(1370, import::ModernColumn::Q1)->setText(QStringLiteral("-0,5"));
        // Costs by element, from the explanations.
        e->cell(5610, import::ModernColumn::Y0)->setText(QStringLiteral("7000"));
        e->cell(5650, import::ModernColumn::Y0)->setText(QStringLiteral("500"));
        e->cell(5620, import::ModernColumn::Y1)->setText(QStringLiteral("3000"));
        // The totals are read before Import is clicked and kept in locals, because the checks run
        // after the action has returned.
        total1100 = e->cell(1100, import::ModernColumn::Y0)->text();
        total4500 = e->cell(4500, import::ModernColumn::Y0)->text();
        editable = e->cell(1100, import::ModernColumn::Y0)->flags() & Qt::ItemIsEditable;
        e->ImportButton->click();
    });
    answerModal<TImportPreview>([](TImportPreview *p) { p->ImportButton->click(); });
    typing->trigger();
    EXPECT_TRUE(messages_.texts.isEmpty()) << messages_.texts.join(" | ").toStdString();
    EXPECT_EQ(total1100, "5800");
    EXPECT_EQ(total4500, "710");
    EXPECT_FALSE(editable);

    // The expected results are keyed by file name, then table, then line.
    const QJsonObject want = test::expected()
                                 .value("files").toObject()
                                 .value(QFileInfo(test::samplePath(1)).fileName()).toObject()
                                 .value("tables").toObject();
    TDB &db = *p_->DB;
    EXPECT_EQ(db.BASIS().asText("FIRM_NAME"), "ООО «Ромашка»");
    // Sample 1 has whole amounts only; the one decimal comes from 4700,5 and -0,5.
    EXPECT_EQ(db.BASIS().asInt("DECIMAL"), 1);   // the most decimals typed
    for (auto t = want.begin(); t != want.end(); ++t) {
        const QJsonObject lines = t.value().toObject();
        for (auto l = lines.begin(); l != lines.end(); ++l)
            EXPECT_EQ(lineAmount(db, t.key().toStdString(), l.key().toStdString()).toDouble(), l.value().toDouble()) << t.key().toStdString() << "." << l.key().toStdString();
    }
    EXPECT_EQ(lineAmount(db, "BALANS", "A300").toDouble(), 12300);
    // A Q1 figure goes to the _04 table under the same line as the year's: 1150 is A122 in both.
    EXPECT_EQ(db.table("BALANS_04").asDouble("A122"), 4700);
    EXPECT_EQ(db.table("BALANS_04").asDouble("P410"), 4700.5);
    EXPECT_EQ(db.table("BALANS_04").asDouble("P460"), -0.5);
    // 4700.5 less 0.5.
    EXPECT_EQ(lineAmount(db, "BALANS_04", "P700").toDouble(), 4700);
    // Nothing was typed for a later quarter, so no row may appear there.
    EXPECT_TRUE(db.table("BALANS_07").isEmpty());
    EXPECT_EQ(db.table("FORMA5_6").asDouble("S610"), 7000);
    // 7000 and 500, the two elements typed for Y0; the 3000 typed for Y1 belongs to the _OLD
    // table.
    EXPECT_EQ(lineAmount(db, "FORMA5_6", "S660").toDouble(), 7500);
    EXPECT_EQ(db.table("FORMA5_6_OLD").asDouble("S620"), 3000);
}

TEST_F(ModernEntry, ANonNumberIsRefusedAndTheWindowComesBack)
{
    QString kept;
    // Counts the openings of the window: the first types and is refused, the second reads back
    // what was kept and cancels.
    int shown = 0;
    answerModal<TModernEntry>(
        [&](TModernEntry *e) {
            if (++shown == 1) {
                typeSample(e);
                // Two letters O in place of zeros, which look right on the screen; the message has
                // to point them out.
                e->cell(1150, import::ModernColumn::Y0)->setText(QStringLiteral("48OO"));
                e->ImportButton->click();
            } else {
                // Looks at a cell other than the refused one: the rest of the typing must survive
                // too.
                kept = e->cell(1110, import::ModernColumn::Y0)->text();
                e->CancelButton->click();
            }
        },
        2);
    main_->action("ImportModernLines")->trigger();
    ASSERT_EQ(messages_.texts.size(), 1);
    EXPECT_EQ(messages_.texts[0], "Значение «48OO» («Баланс», строка 1150, графа «На 31 декабря отчетного года») не "
                                  "принято: это не число: в нем буквы «OO».");
    EXPECT_EQ(kept, "120");
    // The refusal comes before anything is stored, so not even the period's own row exists.
    EXPECT_EQ(test::Raw(db_).count("BASIS"), 0);
}

// The explanation tabs and the quarter's inflation index: typed in their
// cells, stored where the file's lines would go; the index leaves the
// period's decimals to the amounts.
TEST_F(ModernEntry, ExplanationsAndTheInflationIndexReachTheirTables)
{
    using C = import::ModernColumn;
    QStringList tabs;
    answerModal<TModernEntry>([&](TModernEntry *e) {
        typeSample(e);
        // The figures of a line agree with each other: for 5700, 300 + 120 - 50 - 20 = 350, and
        // for 5552, 1200 - 200 = 1000.
        for (const auto &[code, column, text] : std::vector<std::tuple<int, C, const char *>>{
                 {5552, C::NG, "1200"}, {5552, C::PG, "200"}, {5552, C::KG, "1000"}, {5553, C::NG, "800"},
                 {5553, C::KG, "500"}, {5200, C::NG, "6000"}, {5200, C::AN, "1500"}, {1, C::Q1, "1,0525"},
                 {5700, C::NG, "300"}, {5700, C::PT, "120"}, {5700, C::PG, "50"}, {5700, C::SP, "20"},
                 {5700, C::KG, "350"}, {5800, C::NG, "100"}, {5800, C::KG, "150"}, {5810, C::NG, "80"},
                 {5810, C::KG, "30"}, {5510, C::RN, "10"}, {5510, C::RE, "25"}}) {
            QTableWidgetItem *cell = e->cell(code, column);
            // Names the line and column that have no cell, instead of failing on a null pointer in
            // the next statement.
            ASSERT_TRUE(cell) << code << " " << import::columnName(column);
            cell->setText(QString::fromUtf8(text));
        }
        for (const import::ModernEntryTab &t : import::modernEntryTabs())
            tabs << t.caption;
        e->ImportButton->click();
    });
    answerModal<TImportPreview>([](TImportPreview *p) { p->ImportButton->click(); });
    main_->action("ImportModernLines")->trigger();
    EXPECT_TRUE(messages_.texts.isEmpty()) << messages_.texts.join(" | ").toStdString();
    EXPECT_TRUE(tabs.contains("Пояснения: кредиты и займы"));

    TDB &db = *p_->DB;
    // The index has four decimals and the amounts none, so the period stays at 0.
    EXPECT_EQ(db.BASIS().asInt("DECIMAL"), 0);
    // Some values are worked out. S080 in FORMA3_ISPOL is PG and SP together, 50 + 20 = 70. Where
    // only two balances are typed, their difference is stored: S250 rises from 100 to 150, giving
    // 50 in FORMA5_2_VOZN; S260 falls from 80 to 30, giving 50 in FORMA5_2_POG; S090 goes from 10
    // to 25, giving 15 in FORMA3_POST.
    const std::vector<std::tuple<const char *, const char *, double>> want = {
        {"BALANS", "P511", 1000},       {"BALANS", "P512", 500},        {"BALANS_OLD", "P511", 1200},
        {"BALANS_OLD", "P512", 800},    {"BALANS", "A122", 4800},       {"FORMA5_1_OLD", "S110", 1200},
        {"FORMA5_1_OLD", "S120", 800},  {"FORMA5_1_POG", "S110", 200},  {"FORMA5_3_OLD", "S369", 6000},
        {"FORMA5_3_OLD", "S397", 1500}, {"FORMA2_04", "INDEX", 1.0525}, {"FORMA3_OLD", "S080", 300},
        {"FORMA3_POST", "S080", 120},   {"FORMA3_ISPOL", "S080", 70},   {"FORMA5_2_OLD", "S250", 100},
        {"FORMA5_2_VOZN", "S250", 50},  {"FORMA5_2_OLD", "S260", 80},   {"FORMA5_2_POG", "S260", 50},
        {"FORMA3_OLD", "S090", 10},     {"FORMA3_POST", "S090", 15},
    };
    // A net change goes one way only.
    EXPECT_EQ(db.table("FORMA5_2_POG").asDouble("S250"), 0);
    EXPECT_EQ(db.table("FORMA5_2_VOZN").asDouble("S260"), 0);
    EXPECT_EQ(db.table("FORMA3_ISPOL").asDouble("S090"), 0);
    for (const auto &[table, line, value] : want)
        EXPECT_EQ(db.table(table).asDouble(line), value) << table << "." << line;
    EXPECT_TRUE(db.table("FORMA2_07").isEmpty());
}

// A cell that holds no number is marked as it is typed and when it is
// left, and the line under the grid says what is wrong; a number takes the
// mark away.
TEST_F(ModernEntry, ACellThatHoldsNoNumberIsMarkedWithWhatIsWrong)
{
    // Shown without a modal loop, so the test can change a cell and look at the window in turn.
    TModernEntry e(main_);
    e.show();
    QTableWidgetItem *cell = e.cell(1150, import::ModernColumn::Y0);
    const QString place = QStringLiteral("«Баланс», строка 1150, графа «На 31 декабря отчетного года»: ");
    struct Case {
        const char *text, *problem;
    };
    // The limits are met one at a time. 999999999999999 has just the 15 digits allowed, so it
    // passes the digit count and fails on the range. 0,00001 has five decimals, while -1 234,5678
    // has four and is accepted with its space and comma. An empty cell is no error.
    for (const Case &c : std::initializer_list<Case>{
             {"12а", "это не число: в нем буква «а»"},
             {"4800 руб", "это не число: в нем буквы «руб»"},
             {"12%", "это не число: знак «%» в сумме не пишется"},
             {"1,2,3", "это не число"},
             {"12345678901234567", "слишком много цифр: в сумме не больше 15 значащих цифр, здесь 17"},
             {"999999999999999", "слишком много цифр: сумма выходит за пределы допустимого диапазона (±922 337 203 685 477,5807)"},
             {"0,00001", "больше четырех знаков после запятой"},
             {"-1 234,5678", ""},
             {"", ""}}) {
        cell->setText(QString::fromUtf8(c.text));
        const QString problem = QString::fromUtf8(c.problem);
        EXPECT_EQ(e.Problem->text(), problem.isEmpty() ? QString() : place + problem + QLatin1Char('.')) << c.text;
        // The tooltip is the same sentence without the place and with a capital letter, hence
        // toLower.
        EXPECT_EQ(cell->toolTip().toLower(), problem) << c.text;
        // The mark is the cell's background brush; NoBrush means that the cell is not marked.
        EXPECT_EQ(cell->background().style() != Qt::NoBrush, !problem.isEmpty()) << c.text;
    }

    // Another cell still wrong stays said when this one is mended; its
    // statement is marked in the list.
    e.cell(2110, import::ModernColumn::Y0)->setText(QStringLiteral("O"));
    // Now two cells are wrong; mending this one must bring the line back to the problem in 2110.
    cell->setText(QStringLiteral("x"));
    cell->setText(QStringLiteral("100"));
    EXPECT_TRUE(e.Problem->text().startsWith(QStringLiteral("«Финансовые результаты», строка 2110"))) << e.Problem->text().toStdString();
    EXPECT_NE(e.Sections->item(1)->background().style(), Qt::NoBrush);
    EXPECT_EQ(e.Sections->item(0)->background().style(), Qt::NoBrush);

    // As typed, before the cell is left: the editor itself is marked.
    auto *grid = qobject_cast<QTableWidget *>(e.Pages->widget(0));   // the balance
    grid->setCurrentItem(cell);
    grid->editItem(cell);
    // The grid makes its cell editor as a child of the viewport, and only once editing has begun.
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    // Selects the 100 already there, so that the 5 replaces it.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_5);
    // keyClick takes key codes or Latin characters, so the Cyrillic letter is sent as a key press
    // carrying its own text.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("б"));
    QApplication::sendEvent(editor, &letter);
    EXPECT_EQ(editor->toolTip(), QStringLiteral("Это не число: в нем буква «б»"));
    // The cell being edited comes first in this line, although 2110 is still wrong.
    EXPECT_EQ(e.Problem->text(), place + QStringLiteral("это не число: в нем буква «б»."));
    // Leaves 5 in the editor, which is a number again.
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(editor->toolTip(), QString());
}

// Delete clears the chosen figure cells, not the totals, and the totals follow.
TEST_F(ModernEntry, DeleteClearsTheChosenCells)
{
    TModernEntry e(main_);
    e.show();
    auto *grid = qobject_cast<QTableWidget *>(e.Pages->widget(0));   // the balance
    QTableWidgetItem *a = e.cell(1110, import::ModernColumn::Y0), *b = e.cell(1150, import::ModernColumn::Y0);
    a->setText(QStringLiteral("100"));
    b->setText(QStringLiteral("20"));
    // A figure in the other column that is not selected, to show that Delete goes no further than
    // the selection.
    e.cell(1150, import::ModernColumn::Y1)->setText(QStringLiteral("7"));
    QTableWidgetItem *total = e.cell(1100, import::ModernColumn::Y0);
    ASSERT_EQ(total->text(), "120");
    grid->setFocus();
    // Only the three cells chosen next may count, not one left selected by the grid.
    grid->clearSelection();
    a->setSelected(true);
    b->setSelected(true);
    // The total is chosen along with its parts. It must end up empty because nothing is left to
    // add, not because Delete wrote to it.
    total->setSelected(true);
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(a->text(), QString());
    EXPECT_EQ(b->text(), QString());
    // With no figures left the total is blank, not 0.
    EXPECT_EQ(total->text(), QString());
    EXPECT_EQ(e.cell(1150, import::ModernColumn::Y1)->text(), "7");
    EXPECT_EQ(e.cell(1100, import::ModernColumn::Y1)->text(), "7");
}

// Escape asks before typed figures go; "Нет" keeps the window and them.
// An empty window closes without a question, and so does "Отмена".
TEST_F(ModernEntry, EscapeAsksBeforeTypedFiguresAreDropped)
{
    TModernEntry e(main_);
    e.show();
    QTest::keyClick(&e, Qt::Key_Escape);
    EXPECT_FALSE(e.isVisible());
    EXPECT_TRUE(messages_.texts.isEmpty());

    e.show();
    e.cell(1110, import::ModernColumn::Y0)->setText(QStringLiteral("100"));
    // The reply that the next question will get; it stays in force until it is changed.
    messages_.answer = QMessageBox::No;
    QTest::keyClick(&e, Qt::Key_Escape);
    ASSERT_EQ(messages_.texts.size(), 1);
    EXPECT_EQ(messages_.texts[0], "Закрыть окно без импорта? Введенные суммы пропадут.\n«Нет» вернет к вводу.");
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(e.cell(1110, import::ModernColumn::Y0)->text(), "100");

    messages_.answer = QMessageBox::Yes;
    QTest::keyClick(&e, Qt::Key_Escape);
    // The count runs on through the test: the second Escape has asked again.
    EXPECT_EQ(messages_.texts.size(), 2);
    EXPECT_FALSE(e.isVisible());

    e.show();
    e.CancelButton->click();
    // Still two, so the button closed the window without asking.
    EXPECT_EQ(messages_.texts.size(), 2);
    EXPECT_FALSE(e.isVisible());
}

// Every statement of the window is named whole, the last as the first:
// none is cut at the window's edge.
TEST_F(ModernEntry, EveryStatementIsNamedWhole)
{
    TModernEntry e(main_);
    e.show();
    // Lets pending layout events run, since the rectangles measured below depend on the final
    // sizes.
    QApplication::processEvents();
    EXPECT_FALSE(e.Pages->tabBar()->isVisible());
    // Must hold before the loop, which uses the row number as an index into the list of tabs.
    ASSERT_EQ(e.Sections->count(), int(import::modernEntryTabs().size()));
    // Item rectangles are in viewport coordinates, so one lying inside this area is visible
    // without scrolling.
    const QRect room = e.Sections->viewport()->rect();
    for (int i = 0; i < e.Sections->count(); ++i) {
        QListWidgetItem *item = e.Sections->item(i);
        EXPECT_EQ(item->text(), import::modernEntryTabs()[size_t(i)].caption);
        const QRect r = e.Sections->visualItemRect(item);
        EXPECT_TRUE(room.contains(r)) << item->text().toStdString();
        // Measures the caption wrapped to the item's width. One long word would exceed the width,
        // too many lines the height.
        const QRect text = e.Sections->fontMetrics().boundingRect(r, Qt::TextWordWrap, item->text());
        EXPECT_LE(text.width(), r.width()) << item->text().toStdString();
        EXPECT_LE(text.height(), r.height()) << item->text().toStdString();
    }
    // The list chooses the page, the page the list.
    e.Sections->setCurrentRow(e.Sections->count() - 1);
    EXPECT_EQ(e.Pages->currentIndex(), e.Sections->count() - 1);
    // The other direction, to a row different from the last one, so that an unchanged selection
    // cannot pass.
    e.Pages->setCurrentIndex(2);
    EXPECT_EQ(e.Sections->currentRow(), 2);
}

} // namespace
