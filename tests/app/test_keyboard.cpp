// The register as the keyboard uses it: typed dates, the tab order and the
// counts that cannot be negative.
#include "support.h"

#include "app/mainwindow.h"
#include "app/program.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

using namespace kesti;
using namespace kesti::app;

namespace {

// Drives the main window with synthetic clicks and keys, then checks what the fields hold, where
// the focus went and whether Save is offered. SetUp leaves the window shown and active, which the
// focus checks rely on. Tests that enter a record trigger Add first, since Save and Cancel are off
// while browsing. Refusals are read from messages_, cleared just before the step whose messages
// are to be counted.
class RegisterKeyboard : public kesti::test::ProgramTest {
protected:
    void SetUp() override
    {
        // A fatal assertion in a called function only leaves that function; this wrapper makes
        // SetUp return as well, so showActive never runs on a base that failed to set up.
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(showActive());
    }
    // The column must name an existing field: findChild gives null otherwise, and callers use the
    // result unchecked.
    QLineEdit *edit(const char *column) { return main_->findChild<QLineEdit *>(QStringLiteral("DBEdit_") + column); }

    // One click at a character of the picker's text, then digits typed.
    static void clickAndType(QDateEdit *picker, int charIndex, const char *digits)
    {
        auto *text = picker->findChild<QLineEdit *>();
        // On failure this leaves the helper only, and the calling test goes on to its own checks.
        ASSERT_NE(text, nullptr);
        text->setCursorPosition(charIndex);
        // The rectangle is taken while the cursor stands before the wanted character, so its
        // centre moved two pixels right falls on that character.
        const QPoint at = text->inputMethodQuery(Qt::ImCursorRectangle).toRect().center() + QPoint(2, 0);
        // Back to the start, so that the click itself has to choose the section and not the move
        // that measured its place.
        text->setCursorPosition(0);
        QTest::mouseClick(text, Qt::LeftButton, {}, at);
        QTest::keyClicks(text, digits);
    }

    kesti::test::Messages messages_;
};

} // namespace

TEST_F(RegisterKeyboard, DatePickersTakeTypedDigitsAfterOneClick)
{
    struct Case {
        bool second;        // which picker
        // Day is 0-1, month 3-4, year 6-9. A click on a later digit must still take the whole
        // section: at 4, typing 11 turns 15.03.2024 into 15.11.2024.
        int at;             // character clicked in "dd.MM.yyyy"
        const char *typed;
        QDate expected;
    };
    const Case cases[] = {
        {false, 0, "05", QDate(2024, 3, 5)},
        {false, 4, "11", QDate(2024, 11, 15)},
        {false, 7, "2019", QDate(2019, 3, 15)},
        {true, 8, "2030", QDate(2030, 12, 31)},
    };
    // A stored period, so that Cancel brings its dates back.
    main_->action("Add")->trigger();
    main_->DateTimePicker1->setDate(QDate(2024, 3, 15));
    main_->DateTimePicker2->setDate(QDate(2024, 12, 31));
    main_->action("Save")->trigger();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // From the second case on, the date typed before is still pending; Cancel brings back the
        // stored period.
        if (main_->action("Cancel")->isEnabled())
            main_->action("Cancel")->trigger();
        ASSERT_EQ(main_->DateTimePicker1->date(), QDate(2024, 3, 15));
        // Save has to be off here, or finding it on after the typing would prove nothing.
        ASSERT_FALSE(main_->action("Save")->isEnabled());
        QDateEdit *picker = c.second ? main_->DateTimePicker2 : main_->DateTimePicker1;
        clickAndType(picker, c.at, c.typed);
        EXPECT_EQ(picker->date(), c.expected);
        // A typed date is a change like any other: Save is offered.
        EXPECT_TRUE(main_->action("Save")->isEnabled());
    }
}

TEST_F(RegisterKeyboard, TabRunsThroughTheFieldsRowByRowThenTheButtonsAndTheGrid)
{
    edit("FIRM_NAME")->setFocus();
    ASSERT_TRUE(kesti::test::waitFor([&] { return QApplication::focusWidget() == edit("FIRM_NAME"); }));
    QStringList order{QApplication::focusWidget()->objectName()};
    // The bound ends the loop if Tab never comes back to the first field; the expected ring has 18
    // stops.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QString name = QApplication::focusWidget()->objectName();
        if (name == order.first())
            break;
        if (name != order.last())   // the pickers step through their sections first
            order << name;
    }
    // Save, Clear and Cancel are disabled while browsing and take no focus.
    EXPECT_EQ(order, (QStringList{"DBEdit_FIRM_NAME", "DateTimePicker1", "DateTimePicker2", "DBComboBox_ED_IZM",
                                  "DBEdit_RABOT", "DBEdit_INDEX_INFL", "DBComboBox_DECIMAL", "FirmEdit_INN",
                                  "FirmEdit_KPP", "FirmEdit_OKVED", "FirmEdit_OKPO", "FirmEdit_OKFS", "DBEdit_R_K",
                                  "DBEdit_R_P", "ButtonAdd", "ButtonDelete", "FindEdit", "DBGrid1"}));
}

TEST_F(RegisterKeyboard, RoundingCountsRefuseAMinusAsThePrecisionListDoes)
{
    main_->action("Add")->trigger();
    for (const char *column : {"R_K", "R_P"}) {
        SCOPED_TRACE(column);
        QLineEdit *e = edit(column);
        e->setFocus();
        e->clear();
        // Only the minus is dropped: the digit after it stays, so -2 leaves 2 and not an empty
        // field.
        QTest::keyClicks(e, "-2");
        EXPECT_EQ(e->text(), "2");
        e->clear();
        QTest::keyClicks(e, "4");
        EXPECT_EQ(e->text(), "4");
    }
    auto *precision = main_->findChild<QComboBox *>("DBComboBox_DECIMAL");
    for (int i = 0; i < precision->count(); ++i)
        EXPECT_GE(precision->itemText(i).toInt(), 0);
}

TEST_F(RegisterKeyboard, OneTabLeavesADateFieldAndTheArrowsMoveBetweenItsSections)
{
    QDateEdit *first = main_->DateTimePicker1;
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(kesti::test::waitFor([&] { return QApplication::focusWidget() == first; }));
    // Fixes the starting section, whichever one the focus has chosen.
    first->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(first, Qt::Key_Right);
    QTest::keyClick(first, Qt::Key_Right);
    QTest::keyClick(first, Qt::Key_Right);
    EXPECT_EQ(first->currentSection(), QDateTimeEdit::MonthSection);
    // Sent from the month, the middle section, so a Tab that merely moved on to the year would be
    // caught.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), main_->DateTimePicker2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "DBComboBox_ED_IZM");
    // Backwards each picker is one stop too: from the unit list to the second picker, then to the
    // first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), first);
}

TEST_F(RegisterKeyboard, ADateThatDoesNotExistIsRefusedAsTypedNeverChanged)
{
    main_->action("Add")->trigger();
    QDateEdit *picker = main_->DateTimePicker1;
    picker->setDate(QDate(2005, 1, 15));
    // The day goes first while the month is January, which has 31 days; the 02 typed next is what
    // makes the date impossible.
    clickAndType(picker, 0, "31");
    clickAndType(picker, 3, "02");
    auto *text = picker->findChild<QLineEdit *>();
    EXPECT_EQ(text->text(), "31.02.2005");
    // The picker must not quietly fall back to the last day of February.
    EXPECT_NE(picker->date(), QDate(2005, 2, 28));
    // Leaving the field says so and keeps the text and the focus.
    messages_.texts.clear();
    QTest::keyClick(picker, Qt::Key_Tab);
    ASSERT_TRUE(kesti::test::waitFor([&] { return !messages_.texts.isEmpty(); }));
    EXPECT_TRUE(messages_.texts[0].contains("31.02.2005")) << messages_.texts[0].toStdString();
    EXPECT_EQ(text->text(), "31.02.2005");
    EXPECT_TRUE(kesti::test::waitFor([&] { return QApplication::focusWidget() == picker; }));
    // Saving is refused too; a mended date saves.
    messages_.texts.clear();
    main_->action("Save")->trigger();
    // Exactly one message: the check on saving must not repeat itself.
    ASSERT_EQ(messages_.texts.size(), 1);
    EXPECT_TRUE(messages_.texts[0].contains("31.02.2005"));
    EXPECT_TRUE(main_->action("Save")->isEnabled());
    // Only the day is retyped; the 02 and 2005 already in the text complete the date.
    clickAndType(picker, 0, "28");
    EXPECT_EQ(picker->date(), QDate(2005, 2, 28));
}

TEST_F(RegisterKeyboard, APeriodThatEndsBeforeItStartsIsRefusedNamingBothDates)
{
    main_->action("Add")->trigger();
    main_->DateTimePicker1->setDate(QDate(2005, 2, 28));
    main_->DateTimePicker2->setDate(QDate(2004, 1, 1));
    messages_.texts.clear();
    main_->action("Save")->trigger();
    ASSERT_EQ(messages_.texts.size(), 1);
    EXPECT_TRUE(messages_.texts[0].contains("28.02.2005") && messages_.texts[0].contains("01.01.2004"))
        << messages_.texts[0].toStdString();
    EXPECT_TRUE(main_->action("Save")->isEnabled());   // still editing, nothing stored
    // Asks the data set itself, since the button alone would not prove that the record is still
    // open.
    EXPECT_TRUE(p_->DB->BASIS().isEditing());
    // The same day at both ends is a period.
    main_->DateTimePicker2->setDate(QDate(2005, 2, 28));
    messages_.texts.clear();
    main_->action("Save")->trigger();
    EXPECT_TRUE(messages_.texts.isEmpty());
    EXPECT_FALSE(main_->action("Save")->isEnabled());
}

TEST_F(RegisterKeyboard, TextFieldsTakeNoMoreThanTheirColumnsHold)
{
    struct Case {
        QLineEdit *field;
        int length;
    };
    auto *unit = main_->findChild<QComboBox *>(QStringLiteral("DBComboBox_ED_IZM"));
    ASSERT_TRUE(unit);
    // The unit is a combo box, so its limit is tested on the line edit inside it.
    const Case cases[] = {{edit("FIRM_NAME"), 100}, {unit->lineEdit(), 15}};
    main_->action("Add")->trigger();
    for (const Case &c : cases) {
        c.field->setFocus();
        QTest::keyClicks(c.field, QString(c.length + 5, QLatin1Char('x')));
        EXPECT_EQ(c.field->text().size(), c.length) << c.field->objectName().toStdString();
        c.field->clear();
        // insert() brings the whole text at once, so the limit must cut a long piece as well as
        // stop single keys.
        c.field->insert(QString(c.length + 5, QLatin1Char('y')));   // pasted
        EXPECT_EQ(c.field->text().size(), c.length);
    }
}
