// "Ввод по новым формам…": sample 1 typed into the window gives the same
// period as its file; totals follow the typing; a text that is no number
// is refused and the window comes back with what was typed.
#include "support.h"

#include "app/importaction.h"
#include "app/modernentry.h"
#include "import/efiling.h"
#include "import/modernentry.h"
#include "tests/data/dbtest.h"
#include "tests/import/support.h"

#include <QAction>
#include <QFileInfo>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <tuple>

using namespace kesti;
using namespace kesti::app;
using kesti::test::answerModal;
using kesti::test::Messages;

namespace {

// Types statement lines into the entry window, imports them and checks which tables and columns
// they reach. The handlers for the modal windows are set with answerModal before ImportModernLines
// is triggered, because they must be waiting when the windows open. A successful run passes
// through two windows, the entry window and then the import preview, each confirmed by its own
// ImportButton. typeSample gives the tests the same starting figures, and each test adds or spoils
// cells on top of them before it imports.
class ModernEntry : public kesti::test::ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        // Showing the window is enough here: the cells are set directly, so no test depends on
        // keyboard focus.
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
    // The figures come from the sample file through the program's own reader, so typing and file
    // import start from the same values.
    const import::EfilingFile f = import::readEfilingFile(test::samplePath(1));
    for (const auto &[key, v] : f.statements.values()) {
        const import::ModernLine *line = import::modernLine(key.first);
        // A line with a sum is worked out by the window from other lines. Typing it would hide a
        // wrong total.
        if (!line->sum.empty())
            continue;
        // The file may hold a line or column for which the window has no cell; cell() then gives
        // null and the value is passed over.
        if (QTableWidgetItem *cell = e->cell(key.first, key.second))
            cell->setText(import::amountText(v));
    }
}

TEST_F(ModernEntry, TypedLinesImportAsTheFileDoes)
{
    QAction *typing = main_->action("ImportModernLines");
    EXPECT_EQ(typing->text(), "Ввод по новым формам…");
    EXPECT_TRUE(typing->isEnabled());

    // Filled inside the handler, while the entry window is open, and checked after the import has
    // ended.
    QString total1100, total4500;
    bool editable = true;
    answerModal<TModernEntry>([&](TModernEntry *e) {
        typeSample(e);
        // An interim balance at 31 March: on its own tab.
        e->cell(1150, import::ModernColumn::Q1)->setText(QStringLiteral("4700"));
        // The liabilities match the 4700 of assets: 4700,5 - 0,5 = 4700, expected below in P700.
        // The single decimal typed here is also what makes the period's DECIMAL 1.
        e->cell(1310, import::ModernColumn::Q1)->setText(QStringLiteral("4700,5"));
        e->cell(1370, import::ModernColumn::Q1)->setText(QStringLiteral("-0,5"));
        // Costs by element, from the explanations.
        e->cell(5610, import::ModernColumn::Y0)->setText(QStringLiteral("7000"));
        // With the 7000 above this gives the sum 7500 expected in S660. The 3000 on the next line
        // is typed under Y1 and therefore belongs in FORMA5_6_OLD.
        e->cell(5650, import::ModernColumn::Y0)->setText(QStringLiteral("500"));
        e->cell(5620, import::ModernColumn::Y1)->setText(QStringLiteral("3000"));
        // Totals are read before the import button is pressed, so they show that the window adds
        // up while it is being filled.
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

    // The expected figures are nested by file name, then table, then line. They are looked up
    // under the name of the sample file, which ties the typed import to the result wanted from
    // that file.
    const QJsonObject want = test::expected()
                                 .value("files").toObject()
                                 .value(QFileInfo(test::samplePath(1)).fileName()).toObject()
                                 .value("tables").toObject();
    TDB &db = *p_->DB;
    EXPECT_EQ(db.BASIS().asText("FIRM_NAME"), "ООО «Ромашка»");
    EXPECT_EQ(db.BASIS().asInt("DECIMAL"), 1);   // the most decimals typed
    for (auto t = want.begin(); t != want.end(); ++t) {
        TTable &table = db.table(t.key().toStdString());
        const QJsonObject lines = t.value().toObject();
        // Compares the lines that the sample expects. The figures typed in addition to the sample
        // are checked one by one further down.
        for (auto l = lines.begin(); l != lines.end(); ++l)
            EXPECT_EQ(table.asDouble(l.key().toStdString()), l.value().toDouble()) << t.key().toStdString() << "." << l.key().toStdString();
    }
    EXPECT_EQ(db.table("BALANS").asDouble("A300"), 12300);
    EXPECT_EQ(db.table("BALANS_04").asDouble("A122"), 4700);
    EXPECT_EQ(db.table("BALANS_04").asDouble("P410"), 4700.5);
    EXPECT_EQ(db.table("BALANS_04").asDouble("P460"), -0.5);
    EXPECT_EQ(db.table("BALANS_04").asDouble("P700"), 4700);
    // The interim figures were typed under Q1 and went to BALANS_04; they must not leave a row in
    // this table too.
    EXPECT_TRUE(db.table("BALANS_07").isEmpty());
    EXPECT_EQ(db.table("FORMA5_6").asDouble("S610"), 7000);
    EXPECT_EQ(db.table("FORMA5_6").asDouble("S660"), 7500);
    EXPECT_EQ(db.table("FORMA5_6_OLD").asDouble("S620"), 3000);
}

TEST_F(ModernEntry, ANonNumberIsRefusedAndTheWindowComesBack)
{
    QString kept;
    int shown = 0;
    answerModal<TModernEntry>(
        [&](TModernEntry *e) {
            // The handler serves two openings, hence the 2 passed below. The first fills the
            // window and tries to import, the second looks at what came back and cancels.
            if (++shown == 1) {
                typeSample(e);
                // Typed after typeSample, so it replaces the sample's figure. The last two
                // characters are letters, not zeros.
                e->cell(1150, import::ModernColumn::Y0)->setText(QStringLiteral("48OO"));
                e->ImportButton->click();
            } else {
                kept = e->cell(1110, import::ModernColumn::Y0)->text();
                e->CancelButton->click();
            }
        },
        2);
    main_->action("ImportModernLines")->trigger();
    ASSERT_EQ(messages_.texts.size(), 1);
    EXPECT_EQ(messages_.texts[0], "Значение «48OO» в строке 1150 не является числом.");
    EXPECT_EQ(kept, "120");
    // Neither the refused import nor the cancel may leave a period behind.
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
        // Each entry is a line code, a column and the text to type. The figures of a line agree
        // with each other: for 5552, 1200 - 200 = 1000, and for 5700, 300 + 120 - 50 - 20 = 350.
        for (const auto &[code, column, text] : std::vector<std::tuple<int, C, const char *>>{
                 {5552, C::NG, "1200"}, {5552, C::PG, "200"}, {5552, C::KG, "1000"}, {5553, C::NG, "800"},
                 {5553, C::KG, "500"}, {5200, C::NG, "6000"}, {5200, C::AN, "1500"}, {1, C::Q1, "1,0525"},
                 {5700, C::NG, "300"}, {5700, C::PT, "120"}, {5700, C::PG, "50"}, {5700, C::SP, "20"},
                 {5700, C::KG, "350"}, {5800, C::NG, "100"}, {5800, C::KG, "150"}, {5810, C::NG, "80"},
                 {5810, C::KG, "30"}, {5510, C::RN, "10"}, {5510, C::RE, "25"}}) {
            QTableWidgetItem *cell = e->cell(code, column);
            // A missing cell ends the handler here, before the null pointer could be used and
            // before anything is imported.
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
    // The index 1,0525 has four decimals, yet DECIMAL stays 0 because the amounts are whole.
    EXPECT_EQ(db.BASIS().asInt("DECIMAL"), 0);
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
    // The index was typed for Q1, so it goes to FORMA2_04 and leaves no row here.
    EXPECT_TRUE(db.table("FORMA2_07").isEmpty());
}

} // namespace
