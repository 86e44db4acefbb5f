// The Valut action of the main window: the dialog, the conversion and the
// register standing on the new period afterwards.
#include "support.h"

#include "app/program.h"
#include "conversion/ui/tvalutform.h"
#include "../data/dbtest.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace kesti;
using namespace kesti::app;
using kesti::test::answerModal;
using kesti::test::Messages;

namespace {

class Valut : public kesti::test::ProgramTest {
protected:
    // A fatal failure in the base SetUp() returns from that function alone; the macro stops this
    // one too, before main_ and p_ are used. The steps then leave one period with one amount, and
    // the register standing on it.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        main_->show();
        TDB &db = *p_->DB;
        source_ = test::appendPeriod(db, {{"FIRM_NAME", QStringLiteral("Фирма")},
                                          {"START", QDate(2024, 1, 1)},
                                          {"END", QDate(2024, 12, 31)},
                                          {"ED_IZM", QStringLiteral("руб.")}});
        test::enter(db, "BALANS", {{"A111", 1000000.0}});
        // The refresh commits what was posted above, so reads through Raw can see the source rows
        // from the start.
        main_->action("DBIndex")->trigger();
        ASSERT_EQ(db.BASIS().asInt("MAS_ID"), source_);
    }
    // Reads through Raw instead of the program's tables, so a value still waiting in the program's
    // open transaction does not count. An empty optional equals no number, so a missing value
    // fails the comparison.
    std::optional<double> committed(const std::string &sql) { return test::Raw(db_).number(sql); }
    double periods() { return test::Raw(db_).count("BASIS"); }

    int source_ = 0;
    Messages messages_;
};

TEST_F(Valut, ApplyingMakesTheConvertedPeriodCurrentInTheRegister)
{
    QAction *valut = main_->action("Valut");
    EXPECT_TRUE(valut->isEnabled());
    EXPECT_EQ(valut->shortcut(), QKeySequence("Ctrl+Alt+V"));
    EXPECT_TRUE(main_->PopupMenu1->actions().contains(valut));

    QString shownStart, shownEnd;
    // Registered before trigger(), which runs the dialog and returns after it has closed. The
    // form's texts are copied out because the form is not to be used after that.
    answerModal<TValutForm>([&](TValutForm *f) {
        shownStart = f->DBText1->text();
        shownEnd = f->DBText2->text();
        f->ComboBox1->setEditText(QStringLiteral("$ тыс. долл."));
        // The two rates differ tenfold to show which one is applied: A111 is divided by the end
        // rate, 1000000 / 30 = 33333.3333, while the start rate would give 333333.3333.
        f->E_Start->setText("3");
        f->E_End->setText("30");
        f->Button1->click();
    });
    valut->trigger();
    EXPECT_TRUE(messages_.texts.isEmpty()) << messages_.texts.join(" | ").toStdString();
    EXPECT_EQ(shownStart, "01.01.2024");
    EXPECT_EQ(shownEnd, "31.12.2024");

    TTable &b = p_->DB->BASIS();
    const int id = b.asInt("MAS_ID");
    // Fatal on purpose: if the register still stood on the source period, the checks below would
    // be reading the wrong row.
    ASSERT_NE(id, source_);
    EXPECT_EQ(periods(), 2);
    EXPECT_EQ(main_->DBGrid1->currentIndex().row(), b.recNo()) << "the grid stands on the new period";
    EXPECT_EQ(main_->findChild<QComboBox *>("DBComboBox_ED_IZM")->currentText(), "$ тыс. долл.");
    // Save disabled and Add enabled mean that the conversion leaves no record open for editing.
    EXPECT_FALSE(main_->action("Save")->isEnabled());
    EXPECT_TRUE(main_->action("Add")->isEnabled());
    // The quotient is expected rounded to four decimals, hence the exact comparison.
    EXPECT_EQ(p_->DB->table("BALANS").asDouble("A111"), 33333.3333);
    // Posted in the open transaction; the next refresh commits them.
    main_->action("DBIndex")->trigger();
    EXPECT_EQ(committed("select A111 from BALANS where MAS_ID = " + std::to_string(id)), 33333.3333);
    // The source amount is read back as well: conversion adds a period and must leave the old one
    // as it was.
    EXPECT_EQ(committed("select A111 from BALANS where MAS_ID = " + std::to_string(source_)), 1000000);
}

TEST_F(Valut, CancelChangesNothingAndAnOverflowIsTold)
{
    // Button2 leaves the dialog without converting; the period count, the current record and the
    // absence of messages are checked together.
    answerModal<TValutForm>([](TValutForm *f) { f->Button2->click(); });
    main_->action("Valut")->trigger();
    EXPECT_EQ(periods(), 1);
    EXPECT_EQ(p_->DB->BASIS().asInt("MAS_ID"), source_);
    EXPECT_TRUE(messages_.texts.isEmpty());

    answerModal<TValutForm>([](TValutForm *f) {
        f->E_Start->setText("1");
        // The comma is the decimal separator. 1000000 / 0,000000001 = 1e15, beyond the permitted
        // range, so the message must name the field and the period must not be stored without its
        // amounts.
        f->E_End->setText("0,000000001");
        f->Button1->click();
    });
    main_->action("Valut")->trigger();
    ASSERT_EQ(messages_.texts.size(), 1);
    EXPECT_TRUE(messages_.texts[0].contains("A111")) << messages_.texts[0].toStdString();
    EXPECT_TRUE(messages_.texts[0].contains("выходит за пределы допустимого диапазона"));
    EXPECT_TRUE(messages_.texts[0].contains("ничего не записано"));
    EXPECT_EQ(p_->DB->BASIS().asInt("MAS_ID"), source_) << "stored whole or not at all";
    EXPECT_EQ(periods(), 1);
}

TEST_F(Valut, UnsavedEditsOfThePeriodComeFirst)
{
    auto *firm = main_->findChild<QLineEdit *>("DBEdit_FIRM_NAME");
    firm->setFocus();
    // The line edit inserts the event's text, so the key code does not matter. sendEvent()
    // delivers at once, which is why the table can be checked for editing right after it.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("Ы"));
    QApplication::sendEvent(firm, &press);
    ASSERT_TRUE(p_->DB->BASIS().isEditing());
    answerModal<TValutForm>([](TValutForm *f) { f->Button2->click(); }, 0);   // no dialog at all
    main_->action("Valut")->trigger();
    // Comparing the whole list also proves that this is the single message shown.
    EXPECT_EQ(messages_.texts, QStringList{"Сохраните или отмените изменения отчетного периода перед валютизацией"});
    // Drops the typed letter, so the edit does not outlive the check; the count confirms that the
    // refused action added no period.
    main_->action("Cancel")->trigger();
    EXPECT_EQ(periods(), 1);
}

} // namespace
