// The period register on the main window: bound fields, pickers, the grid
// and the five actions, against a real database file.
#include "support.h"

#include "app/basismodel.h"
#include "app/dialogs.h"
#include "app/gridparts.h"
#include "app/mainwindow.h"
#include "entry/moneydisplay.h"
#include "app/program.h"
#include "../data/dbtest.h"
#include "data/codec.h"
#include "entry/ui/figurefit.h"

#include <functional>

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QKeyEvent>
#include <QTest>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>

using namespace kesti;
using namespace kesti::app;
using kesti::test::answerModal;
using kesti::test::Messages;

namespace {

// Works the register as a user would and compares three views of it: the widgets, the program's
// BASIS table and the database file. Text goes in through type(), the pickers are set directly,
// and the actions Add, Save, Clear, Cancel and Delete move the window between browsing and
// editing. committed() reads the file apart from the program, so a test can tell a change that is
// merely made from one that is committed. Questions and errors collect in messages_, while the
// delete dialog is answered by a handler set before the action is triggered.
class Register : public kesti::test::ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(showActive());
    }

    // Looked up through p_ on each call, so it cannot be used once a test has reset p_ to end the
    // program.
    TTable &basis() { return p_->DB->BASIS(); }
    QLineEdit *edit(const char *column) { return main_->findChild<QLineEdit *>(QStringLiteral("DBEdit_") + column); }
    QComboBox *combo(const char *column) { return main_->findChild<QComboBox *>(QStringLiteral("DBComboBox_") + column); }
    bool enabled(const char *a) { return main_->action(a)->isEnabled(); }
    // Looks at the five actions together. It is not the opposite of browsing(): if some buttons
    // have switched and others have not, both are false and the test fails either way.
    bool editing() { return enabled("Save") && enabled("Clear") && enabled("Cancel") && !enabled("Add") && !enabled("Delete"); }
    bool browsing() { return !enabled("Save") && !enabled("Clear") && !enabled("Cancel") && enabled("Add") && enabled("Delete"); }
    QString cell(int row, int column) { return main_->DBGrid1->model()->index(row, column).data().toString(); }
    // Types into a field as the user does.
    void type(QWidget *w, const QString &text)
    {
        // The field is not cleared, so the text joins what is already there: "!" typed into "Бета"
        // gives "Бета!". A test that wants to replace a value clears the field first.
        w->setFocus();
        // Key events that carry the text: QTest knows only ASCII keys.
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            // sendEvent delivers at once, so the field has handled the character before the next
            // one is sent.
            QApplication::sendEvent(w, &press);
            QApplication::sendEvent(w, &release);
        }
    }
    // A period stored and committed through the register itself.
    void addPeriod(const QString &firm, QDate start, QDate end)
    {
        // Goes through the same actions as the user and checks nothing itself. Callers look at
        // messages_ or the buttons where the result matters.
        main_->action("Add")->trigger();
        type(edit("FIRM_NAME"), firm);
        main_->DateTimePicker1->setDate(start);
        main_->DateTimePicker2->setDate(end);
        main_->action("Save")->trigger();
    }
    // Changes the program has made but not yet committed do not show here, which the delete test
    // relies on.
    std::optional<double> committed(const std::string &sql) { return test::Raw(db_).number(sql); }

    Messages messages_;
};

} // namespace

TEST_F(Register, AddWithDatesOnlyStoresAnOtherwiseEmptyPeriodWithItsNewId)
{
    addPeriod("Альфа", QDate(2020, 1, 1), QDate(2020, 12, 31));
    EXPECT_TRUE(browsing());
    main_->action("Add")->trigger();
    EXPECT_TRUE(editing());
    // A new period shows the default dates: the calendar year before today.
    const int lastYear = QDate::currentDate().year() - 1;
    EXPECT_EQ(main_->DateTimePicker1->date(), QDate(lastYear, 1, 1));
    EXPECT_EQ(main_->DateTimePicker2->date(), QDate(lastYear, 12, 31));
    main_->DateTimePicker1->setDate(QDate(2021, 1, 1));
    main_->DateTimePicker2->setDate(QDate(2021, 3, 31));
    main_->action("Save")->trigger();
    EXPECT_TRUE(browsing());
    EXPECT_TRUE(messages_.texts.isEmpty()) << messages_.texts.join("\n").toStdString();

    // Committed by the refresh that follows Save; the new period stays
    // current, in the fields and the grid alike.
    ASSERT_EQ(basis().recordCount(), 2);
    EXPECT_EQ(committed("select count(*) from BASIS"), 2.0);
    const auto id = committed("select MAS_ID from BASIS where \"START\" = '2021-01-01'");
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(basis().asInt("MAS_ID"), int(*id));
    EXPECT_EQ(basis().recNo(), 1);
    EXPECT_EQ(main_->DBGrid1->currentIndex().row(), 1);
    EXPECT_EQ(main_->DateTimePicker1->date(), QDate(2021, 1, 1));
    EXPECT_EQ(committed("select count(*) from BASIS where \"START\" = '2021-01-01' and \"END\" = '2021-03-31' "
                        "and FIRM_NAME is null and ED_IZM is null and RABOT is null and \"DECIMAL\" is null"),
              1.0);
    ASSERT_TRUE(basis().locate(int(*id)));
    EXPECT_EQ(main_->DateTimePicker1->date(), QDate(2021, 1, 1));
    // The grid lists both with the five columns.
    EXPECT_EQ(main_->DBGrid1->model()->rowCount(), 2);
    EXPECT_EQ(main_->DBGrid1->model()->headerData(2, Qt::Horizontal).toString(), "Название фирмы");
    EXPECT_EQ(cell(basis().recNo(), 0), "01.01.2021");
    EXPECT_EQ(cell(basis().recNo(), 1), "31.03.2021");
    EXPECT_EQ(cell(basis().recNo() == 0 ? 1 : 0, 2), "Альфа");
}

TEST_F(Register, PickerChangeAloneIsSavedAndEachPeriodShowsItsOwnDates)
{
    addPeriod("Фирма", QDate(2019, 1, 1), QDate(2019, 12, 31));
    addPeriod("Фирма", QDate(2020, 1, 1), QDate(2020, 12, 31));
    ASSERT_EQ(basis().recordCount(), 2);
    // Moving between the periods of one firm shows each one's dates.
    for (int row : {1, 0, 1}) {
        // Both periods carry the same firm name, so that field looks the same after the move. The
        // pickers must follow the change of record itself. The walk ends on row 1, whose id is
        // used below.
        main_->DBGrid1->setCurrentIndex(main_->DBGrid1->model()->index(row, 2));
        ASSERT_EQ(basis().recNo(), row);
        EXPECT_EQ(main_->DateTimePicker1->date(), basis().value("START").toDate());
        EXPECT_EQ(main_->DateTimePicker2->date(), basis().value("END").toDate());
    }
    const int id = basis().asInt("MAS_ID");

    // Only a picker changes: editing state, but the record is still browsed.
    main_->DateTimePicker2->setFocus();
    main_->DateTimePicker2->setDate(QDate(2020, 6, 30));
    EXPECT_TRUE(editing());
    // The table does not know of the new date yet, so Save has to take it from the picker and
    // cannot go by the table's state.
    EXPECT_EQ(basis().state(), TTable::State::Browse);
    // Pressed through the button this time, which must do the same as the action used elsewhere.
    main_->findChild<QPushButton *>("ButtonSave")->click();
    EXPECT_TRUE(browsing());
    EXPECT_EQ(committed("select count(*) from BASIS where MAS_ID = " + std::to_string(id)
                        + " and \"END\" = '2020-06-30'"),
              1.0);
}

TEST_F(Register, BoundFieldsStoreTypedValuesAndTheUnitIsCutTo15)
{
    addPeriod("Бета", QDate(2020, 1, 1), QDate(2020, 12, 31));
    EXPECT_TRUE(browsing());
    // Starting to type into a field of a stored period is editing.
    type(combo("ED_IZM")->lineEdit(), "очень длинная валюта баланса");
    EXPECT_TRUE(editing());
    type(edit("RABOT"), "125");
    // The index is typed with a decimal comma and must come back as the number 1.25 from the table
    // and as "1,25" in the field.
    type(edit("INDEX_INFL"), "1,25");
    combo("DECIMAL")->setFocus();
    QTest::keyClick(combo("DECIMAL"), Qt::Key_Down);   // "" -> "0"
    QTest::keyClick(combo("DECIMAL"), Qt::Key_Down);   // -> "1"
    type(edit("R_K"), "3");
    type(edit("R_P"), "2");
    main_->action("Save")->trigger();
    ASSERT_TRUE(messages_.texts.isEmpty()) << messages_.texts.join("\n").toStdString();
    EXPECT_EQ(basis().asText("ED_IZM"), QStringLiteral("очень длинная в"));
    // "очень" with its space is 6 characters, "длинная" with its space brings it to 14, and one
    // letter of the next word makes 15.
    EXPECT_EQ(basis().asText("ED_IZM").size(), 15);
    EXPECT_EQ(basis().asInt("RABOT"), 125);
    EXPECT_DOUBLE_EQ(basis().asDouble("INDEX_INFL"), 1.25);
    EXPECT_EQ(basis().asInt("DECIMAL"), 1);
    EXPECT_EQ(basis().asInt("R_K"), 3);
    EXPECT_EQ(basis().asInt("R_P"), 2);
    // The field must show the stored, shortened unit after Save, not the longer text that was
    // typed.
    EXPECT_EQ(combo("ED_IZM")->currentText(), QStringLiteral("очень длинная в"));
    EXPECT_EQ(edit("INDEX_INFL")->text(), "1,25");
    EXPECT_EQ(cell(0, 3), QStringLiteral("очень длинная в"));
    EXPECT_EQ(cell(0, 4), "1,25");

    // A unit picked from the list.
    type(edit("FIRM_NAME"), "!");
    combo("ED_IZM")->setFocus();
    combo("ED_IZM")->setCurrentIndex(4);
    // Setting the index from code does not emit activated(), which Qt sends for a choice made by
    // the user, so the test emits it itself.
    emit combo("ED_IZM")->activated(4);
    main_->action("Save")->trigger();
    EXPECT_EQ(basis().asText("ED_IZM"), "$ долл.");
    EXPECT_EQ(basis().asText("FIRM_NAME"), "Бета!");
    EXPECT_EQ(combo("ED_IZM")->count(), 12);
}

TEST_F(Register, ClearKeepsTheIdAndStatementRowsStillBelongToThePeriod)
{
    addPeriod("Гамма", QDate(2020, 1, 1), QDate(2020, 12, 31));
    const int id = basis().asInt("MAS_ID");
    TTable &balans = p_->DB->table("BALANS");
    const Table &def = balans.def();
    const auto line = std::find_if(def.columns.begin(), def.columns.end(),
                                   [](const Column &c) { return c.kind == ColumnKind::Entered; });
    ASSERT_NE(line, def.columns.end());
    balans.edit();
    balans.setValue(line->name, 500.0);
    balans.post();

    main_->action("Clear")->trigger();   // disabled while browsing: nothing
    EXPECT_EQ(basis().asText("FIRM_NAME"), "Гамма");
    type(edit("RABOT"), "7");
    main_->action("Clear")->trigger();
    EXPECT_TRUE(edit("FIRM_NAME")->text().isEmpty());
    EXPECT_TRUE(edit("RABOT")->text().isEmpty());
    EXPECT_EQ(main_->DateTimePicker2->date(), QDate(QDate::currentDate().year() - 1, 12, 31));
    main_->action("Save")->trigger();
    ASSERT_TRUE(messages_.texts.isEmpty()) << messages_.texts.join("\n").toStdString();
    const std::string where = " where MAS_ID = " + std::to_string(id);
    EXPECT_EQ(committed("select count(*) from BASIS" + where + " and FIRM_NAME is null and RABOT is null"), 1.0);
    EXPECT_EQ(committed("select " + std::string(line->name) + " from BALANS" + where), 500.0);
}

TEST_F(Register, CancellingANewPeriodLeavesTheRegisterAsItWas)
{
    addPeriod("Дельта", QDate(2018, 1, 1), QDate(2018, 12, 31));
    addPeriod("Эпсилон", QDate(2019, 1, 1), QDate(2019, 12, 31));
    // The second row is chosen on purpose: falling back to the first one after Cancel would then
    // show in the id, the dates and the current row.
    main_->DBGrid1->setCurrentIndex(main_->DBGrid1->model()->index(1, 0));
    const int id = basis().asInt("MAS_ID");
    const QString firm = edit("FIRM_NAME")->text();

    main_->action("Add")->trigger();
    EXPECT_EQ(main_->DBGrid1->model()->rowCount(), 3);   // the new row shows
    type(edit("FIRM_NAME"), "Не нужна");
    // The key goes to the main window and not to the field, so the shortcut is tested along with
    // the undoing.
    QTest::keyClick(main_, Qt::Key_Escape);               // Cancel's shortcut
    EXPECT_TRUE(browsing());
    EXPECT_EQ(basis().recordCount(), 2);
    EXPECT_EQ(main_->DBGrid1->model()->rowCount(), 2);
    EXPECT_EQ(basis().asInt("MAS_ID"), id);
    EXPECT_EQ(edit("FIRM_NAME")->text(), firm);
    EXPECT_EQ(main_->DateTimePicker1->date(), QDate(2019, 1, 1));
    EXPECT_EQ(main_->DBGrid1->currentIndex().row(), 1);
    EXPECT_EQ(committed("select count(*) from BASIS"), 2.0);
}

TEST_F(Register, DeleteAsksFirstNoChangesNothingYesRemovesAtOnce)
{
    addPeriod("Один", QDate(2018, 1, 1), QDate(2018, 12, 31));
    addPeriod("Два", QDate(2019, 1, 1), QDate(2019, 12, 31));
    main_->DBGrid1->setCurrentIndex(main_->DBGrid1->model()->index(0, 0));
    const int first = basis().asInt("MAS_ID");

    ASSERT_TRUE(browsing());
    QString caption;
    answerModal<TOKBottomDlg>([&](TOKBottomDlg *d) {
        // Read before the click, while the dialog is still open.
        caption = d->windowTitle();
        d->CancelBtn->click();
    });
    main_->action("Delete")->trigger();
    EXPECT_EQ(caption, "Удаление отчетного периода");
    EXPECT_EQ(basis().recordCount(), 2);
    EXPECT_EQ(main_->DBGrid1->model()->rowCount(), 2);

    // Escape must count as a refusal, just like the Cancel button.
    answerModal<TOKBottomDlg>([](TOKBottomDlg *d) { QTest::keyClick(d, Qt::Key_Escape); });
    main_->action("Delete")->trigger();
    EXPECT_EQ(basis().recordCount(), 2);
    EXPECT_EQ(committed("select count(*) from BASIS"), 2.0);

    answerModal<TOKBottomDlg>([](TOKBottomDlg *d) { d->OKBtn->click(); });
    main_->action("Delete")->trigger();
    EXPECT_EQ(basis().recordCount(), 1);
    EXPECT_EQ(main_->DBGrid1->model()->rowCount(), 1);
    // The id was taken from the selected row, so this shows that the right period went and not
    // merely one of the two.
    EXPECT_NE(basis().asInt("MAS_ID"), first);
    EXPECT_EQ(cell(0, 2), "Два");
    EXPECT_TRUE(browsing());
    // Not committed before the next refresh, disconnect or end.
    EXPECT_EQ(committed("select count(*) from BASIS"), 2.0);
    // Refreshing commits the deletion: the file goes from 2 periods to 1.
    main_->action("DBIndex")->trigger();
    EXPECT_EQ(committed("select count(*) from BASIS"), 1.0);

    // With the register empty the database layer says so.
    answerModal<TOKBottomDlg>([](TOKBottomDlg *d) { d->OKBtn->click(); });
    main_->action("Delete")->trigger();
    answerModal<TOKBottomDlg>([](TOKBottomDlg *d) { d->OKBtn->click(); });
    // The Delete before this one removes the last period without a message. This one finds the
    // register empty, so the single message counted below is its own.
    main_->action("Delete")->trigger();
    EXPECT_EQ(messages_.texts.size(), 1);
}

TEST_F(Register, FailedSaveKeepsEditingAndSaysWhy)
{
    addPeriod("Сигма", QDate(2020, 1, 1), QDate(2020, 12, 31));
    main_->action("Add")->trigger();
    // A lone minus can be typed, since a negative number starts that way, but it is refused on
    // Save.
    type(edit("INDEX_INFL"), "-");    // not a number yet
    main_->action("Save")->trigger();
    ASSERT_EQ(messages_.texts.size(), 1);
    EXPECT_TRUE(messages_.texts[0].contains("\"-\""));
    EXPECT_TRUE(editing());
    // The record is still the new one being inserted, so the corrected text can be saved without a
    // second Add.
    EXPECT_EQ(basis().state(), TTable::State::Insert);
    QTest::keyClick(edit("INDEX_INFL"), Qt::Key_Backspace);
    type(edit("INDEX_INFL"), "1,5");
    main_->action("Save")->trigger();
    // The list was not cleared, so a count still at 1 means that the second Save raised no
    // message.
    EXPECT_EQ(messages_.texts.size(), 1);
    EXPECT_TRUE(browsing());
    EXPECT_EQ(committed("select count(*) from BASIS where INDEX_INFL = 1.5"), 1.0);
}

TEST_F(Register, DBDecimalSetsTheMoneyDisplayFromThePeriod)
{
    struct Case {
        QVariant decimal;
        int expected;
    };
    // Values from 0 to 255 are taken as they are, and 255 is the upper edge. An empty value, 256
    // and -1 give 0.
    const Case cases[] = {{QVariant(), 0}, {2, 2}, {0, 0}, {3, 3}, {255, 255}, {256, 0}, {-1, 0}};
    basis().append();
    basis().post();
    for (const Case &c : cases) {
        basis().edit();
        basis().setValue("DECIMAL", c.decimal);
        basis().post();
        // 7 is not among the expected results, so a DBDecimal() that changed nothing would be
        // noticed in each case.
        MoneyDisplay::setDecimals(7);
        main_->DBDecimal();
        EXPECT_EQ(MoneyDisplay::decimals(), c.expected) << c.decimal.toString().toStdString();
    }
    MoneyDisplay::setDecimals(2);
    // Display text groups the thousands with no-break spaces and fills up the decimals. The edit
    // text on the next line has the same two decimals but no grouping, so it can be typed over.
    EXPECT_EQ(MoneyDisplay::text(1234567.5), QStringLiteral("1\u00a0234\u00a0567,50"));
    EXPECT_EQ(MoneyDisplay::editText(-1234.5), "-1234,50");
    MoneyDisplay::setDecimals(0);
    // With no decimals 1234.4 is shown rounded, as 1 234.
    EXPECT_EQ(MoneyDisplay::text(1234.4), QStringLiteral("1\u00a0234"));
}

// What the user never saved is never stored: refresh and disconnect ask,
// and "Нет" drops it, as the end of the program does; the buttons are back
// to browsing.
TEST_F(Register, EditsNeverSavedAreDroppedAndTheButtonsBrowseAgain)
{
    addPeriod("Сохранена", QDate(2020, 1, 1), QDate(2020, 12, 31));
    // The question whether to save is answered with No from here on.
    messages_.answer = QMessageBox::No;
    const std::pair<const char *, std::function<void()>> drops[] = {
        {"refresh", [this] { main_->action("DBIndex")->trigger(); }},
        {"disconnect and connect", [this] {
             // Connecting again is part of the step, as the checks after it read the register.
             main_->action("DBDisconnect")->trigger();
             main_->action("DBConnect")->trigger();
         }},
    };
    for (const auto &[how, drop] : drops) {
        SCOPED_TRACE(how);
        // Each way of dropping is tried on two kinds of edits: first a new period, then a change
        // to the stored one.
        main_->action("Add")->trigger();
        type(edit("FIRM_NAME"), "Новая");
        drop();
        EXPECT_TRUE(browsing());
        EXPECT_EQ(basis().recordCount(), 1);
        EXPECT_EQ(edit("FIRM_NAME")->text(), QStringLiteral("Сохранена"));
        type(edit("FIRM_NAME"), " изменена");
        EXPECT_TRUE(editing());
        drop();
        EXPECT_TRUE(browsing());
        EXPECT_EQ(edit("FIRM_NAME")->text(), QStringLiteral("Сохранена"));
        // One question for the new period and one for the changed one. The list is cleared
        // afterwards so that the next round counts from zero.
        EXPECT_EQ(messages_.texts.count(QStringLiteral("Сохранить изменения?")), 2);
        messages_.texts.clear();
        // Cancel has nothing left to undo.
        main_->action("Cancel")->trigger();
        EXPECT_EQ(basis().asText("FIRM_NAME"), QStringLiteral("Сохранена"));
    }
    main_->action("Add")->trigger();
    type(edit("FIRM_NAME"), "При выходе");
    // Destroys the program while a new period is being edited. From here on only the file can be
    // looked at, through committed().
    p_.reset();   // the end of the program
    EXPECT_EQ(committed("select count(*) from BASIS"), 1.0);
    EXPECT_EQ(committed("select count(*) from BASIS where \"START\" is null"), 0.0);
    // The last round cleared the list, so an empty one means that the end of the program dropped
    // the edit without asking.
    EXPECT_TRUE(messages_.texts.isEmpty()) << messages_.texts.join("\n").toStdString();
}

// Under the C locale as under Russian settings "1,08" and "1.08" are the
// same figure; a text that is no number is refused with its message.
TEST_F(Register, TypedNumbersTakeEitherSeparatorInAnyLocale)
{
    const struct {
        QLocale locale;
        const char *typed;
        double stored;
    } cases[] = {
        {QLocale::c(), "1,08", 1.08},
        {QLocale::c(), "1.5", 1.5},
        {QLocale(QLocale::Russian, QLocale::Russia), "1.5", 1.5},
        {QLocale(QLocale::Russian, QLocale::Russia), "2,25", 2.25},
    };
    addPeriod("Индекс", QDate(2020, 1, 1), QDate(2020, 12, 31));
    for (const auto &c : cases) {
        // The default locale holds for the whole process, so Russian is set again after the loop
        // for the steps that follow.
        QLocale::setDefault(c.locale);
        // Cleared first because type() adds to what is there; otherwise the second figure would be
        // joined to the first.
        edit("INDEX_INFL")->clear();
        type(edit("INDEX_INFL"), c.typed);
        main_->action("Save")->trigger();
        EXPECT_TRUE(messages_.texts.isEmpty()) << c.typed << ": " << messages_.texts.join("\n").toStdString();
        EXPECT_EQ(committed("select INDEX_INFL from BASIS"), c.stored) << c.typed;
    }
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    edit("INDEX_INFL")->clear();
    // Qt's own number conversion would read this as 100000, but here an exponent does not count as
    // a typed number.
    type(edit("INDEX_INFL"), "1e5");
    main_->action("Save")->trigger();
    ASSERT_EQ(messages_.texts.size(), 1);
    EXPECT_TRUE(messages_.texts[0].contains("не является допустимым значением")) << messages_.texts[0].toStdString();
    EXPECT_TRUE(editing());
    // The refused text left the figure of the last case above in place.
    EXPECT_EQ(committed("select INDEX_INFL from BASIS"), 2.25);
    // A firm name windows-1251 cannot hold is refused, naming the letter.
    messages_.texts.clear();
    // Drops the refused index, or the next Save would fail on it again and not on the firm name.
    main_->action("Cancel")->trigger();
    type(edit("FIRM_NAME"), "ü");
    main_->action("Save")->trigger();
    ASSERT_EQ(messages_.texts.size(), 1);
    EXPECT_TRUE(messages_.texts[0].contains("«ü»")) << messages_.texts[0].toStdString();
    // The name is compared as raw bytes, so the check covers the windows-1251 encoding in the file
    // and not just the decoded text.
    EXPECT_EQ(test::Raw(db_).bytes("select FIRM_NAME from BASIS"), cp1251::encode(QStringLiteral("Индекс")));
}

TEST_F(Register, ALongInflationIndexIsShownWholeOrAsHashesInTheGridAndItsField)
{
    main_->action("Add")->trigger();
    type(edit("FIRM_NAME"), "Альфа");
    type(edit("INDEX_INFL"), "123456789012345,678");
    main_->action("Save")->trigger();
    ASSERT_FALSE(main_->action("Save")->isEnabled());
    const QString whole = edit("INDEX_INFL")->text();
    ASSERT_TRUE(whole.startsWith("123456789012345"));

    // The grid's column: smaller, or "###" with the figure as its tooltip.
    QTableView *grid = main_->DBGrid1;
    auto *cells = qobject_cast<CellDelegate *>(grid->itemDelegateForColumn(4));
    auto *d = cells ? qobject_cast<ui::FigureDelegate *>(cells->drawer()) : nullptr;
    ASSERT_TRUE(d);
    const QModelIndex index = grid->model()->index(0, 4);
    EXPECT_EQ(index.data().toString(), whole);
    QStyleOptionViewItem opt;
    opt.initFrom(grid);
    opt.rect = grid->visualRect(index);
    opt.font = grid->font();
    const QString shown = d->shownText(opt, index);
    EXPECT_TRUE(shown == whole || shown == "###") << shown.toStdString();
    grid->setColumnWidth(4, 30);
    opt.rect = grid->visualRect(index);
    EXPECT_EQ(d->shownText(opt, index), "###");
    grid->setColumnWidth(4, 400);
    opt.rect = grid->visualRect(index);
    EXPECT_EQ(d->shownText(opt, index), whole);

    // The field likewise, once it is left.
    auto *field = qobject_cast<ui::FigureEdit *>(edit("INDEX_INFL"));
    ASSERT_TRUE(field);
    edit("FIRM_NAME")->setFocus();
    if (field->shownText() == "###")
        EXPECT_EQ(field->toolTip(), whole);
    else
        EXPECT_LE(QFontMetrics(field->font()).horizontalAdvance(whole), field->textRoom().width());
}

namespace {

QLineEdit *code(TMAIN *main, const char *column)
{
    return main->findChild<QLineEdit *>(QStringLiteral("FirmEdit_") + column);
}

} // namespace

TEST_F(Register, TheFirmsCodesAreTypedBesideThePeriodAndAWrongInnIsToldAndKept)
{
    main_->action("Add")->trigger();
    type(edit("FIRM_NAME"), "Ромашка");
    type(code(main_, "INN"), "7725123450");
    type(code(main_, "KPP"), "77250100A");
    type(code(main_, "OKFS"), "16");
    main_->action("Save")->trigger();
    EXPECT_TRUE(messages_.texts.isEmpty()) << messages_.texts.join("\n").toStdString();
    const int id = basis().asInt("MAS_ID");
    test::Raw raw(db_);
    const std::string where = " from BASIS_FIRM where MAS_ID = " + std::to_string(id);
    EXPECT_EQ(raw.bytes("select INN" + where), "7725123450");
    EXPECT_EQ(raw.bytes("select KPP" + where), "77250100A");
    EXPECT_EQ(raw.bytes("select OKFS" + where), "16");
    EXPECT_EQ(raw.bytes("select ORIGIN" + where), "typed");
    EXPECT_EQ(committed("select count(*)" + where + " and OKVED is null and OKPO is null"), 1.0);
    EXPECT_EQ(cell(main_->DBGrid1->currentIndex().row(), 5), "7725123450");
    // Letters have no place in an INN.
    code(main_, "INN")->setFocus();
    QTest::keyClick(code(main_, "INN"), Qt::Key_A);
    EXPECT_EQ(code(main_, "INN")->text(), "7725123450");

    // A check digit that disagrees is said, and the INN stored as typed.
    code(main_, "INN")->selectAll();
    type(code(main_, "INN"), "7725123451");
    EXPECT_TRUE(editing());
    main_->action("Save")->trigger();
    ASSERT_EQ(messages_.texts.size(), 1);
    EXPECT_EQ(messages_.texts[0], "Контрольное число ИНН 7725123451 не сходится");
    EXPECT_EQ(raw.bytes("select INN" + where), "7725123451");
    // Said once, when it is typed, not at every save of the period.
    type(code(main_, "OKPO"), "12345678");
    main_->action("Save")->trigger();
    EXPECT_EQ(messages_.texts.size(), 1);
    EXPECT_EQ(raw.bytes("select OKPO" + where), "12345678");

    // A period from an e-filing file keeps saying so when its codes are typed.
    raw.exec(cp1251::encode(QStringLiteral("insert into BASIS (FIRM_NAME) values ('Вектор')")));
    const int filed = int(*committed("select max(MAS_ID) from BASIS"));
    raw.exec("insert into BASIS_FIRM (MAS_ID, INN, ORIGIN) values (" + std::to_string(filed) +
             ", '500100732259', 'efiling 5.09')");
    main_->action("DBIndex")->trigger();
    ASSERT_TRUE(basis().locate(filed));
    EXPECT_EQ(code(main_, "INN")->text(), "500100732259");   // each period shows its own
    EXPECT_EQ(code(main_, "KPP")->text(), "");
    type(code(main_, "OKVED"), "62.01");
    main_->action("Save")->trigger();
    const std::string filedRow = " from BASIS_FIRM where MAS_ID = " + std::to_string(filed);
    EXPECT_EQ(raw.bytes("select OKVED" + filedRow), "62.01");
    EXPECT_EQ(raw.bytes("select ORIGIN" + filedRow), "efiling 5.09");
    ASSERT_TRUE(basis().locate(id));
    EXPECT_EQ(code(main_, "INN")->text(), "7725123451");

    // Cancel brings back the codes stored; a period typed without codes
    // gets no identity row.
    code(main_, "INN")->selectAll();
    type(code(main_, "INN"), "1");
    main_->action("Cancel")->trigger();
    EXPECT_EQ(code(main_, "INN")->text(), "7725123451");
    addPeriod("Без кодов", QDate(2020, 1, 1), QDate(2020, 12, 31));
    EXPECT_EQ(committed("select count(*) from BASIS_FIRM where MAS_ID = " + std::to_string(basis().asInt("MAS_ID"))),
              0.0);
    EXPECT_EQ(code(main_, "INN")->text(), "");
}

TEST_F(Register, SortAndFindSeeEveryPeriodOfALongRegisterAndTheGridFollowsTheCurrentOne)
{
    // More periods than the first screen: the rest is read after it.
    const int n = BasisModel::kFirstScreen * 2 + 5;
    test::Raw raw(db_);
    raw.exec(cp1251::encode(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < %1) do begin "
        "insert into BASIS (\"START\", \"END\", FIRM_NAME, ED_IZM) values "
        "(dateadd(:i day to date '2000-01-01'), date '2030-12-31', 'Фирма ' || :i, 'тыс. руб.'); "
        "i = i + 1; end end").arg(n)));
    raw.exec("insert into BASIS_FIRM (MAS_ID, INN, ORIGIN) select MAS_ID, '77' || MAS_ID, 'typed' from BASIS");
    main_->action("DBIndex")->trigger();
    auto *model = qobject_cast<BasisModel *>(main_->DBGrid1->model());
    ASSERT_TRUE(model);
    EXPECT_EQ(model->rowCount(), BasisModel::kFirstScreen);
    const QString first = cell(0, 2);
    // The rest follows the first screen.
    ASSERT_TRUE(test::waitFor([&] { return model->rowCount() == n; })) << model->rowCount();
    EXPECT_EQ(cell(0, 2), first);
    EXPECT_EQ(cell(n - 1, 2), QStringLiteral("Фирма %1").arg(n - 1));

    // Sorting at once after an opening still sees the whole register.
    main_->action("DBIndex")->trigger();
    QHeaderView *header = main_->DBGrid1->horizontalHeader();
    header->setSortIndicator(0, Qt::DescendingOrder);
    ASSERT_EQ(model->rowCount(), n);
    EXPECT_EQ(cell(0, 0), QDate(2000, 1, 1).addDays(n - 1).toString("dd.MM.yyyy"));
    // The current period keeps its place in the selection wherever it went.
    const int current = basis().asInt("MAS_ID");
    EXPECT_EQ(model->masIdAt(main_->DBGrid1->currentIndex().row()), current);
    EXPECT_EQ(main_->DBGrid1->currentIndex().row(), n - 1);
    // A click on a row of the sorted grid makes that period current.
    main_->DBGrid1->setCurrentIndex(model->index(3, 2));
    EXPECT_EQ(basis().asText("FIRM_NAME"), QStringLiteral("Фирма %1").arg(n - 4));
    header->setSortIndicator(2, Qt::AscendingOrder);
    EXPECT_EQ(cell(0, 2), "Фирма 0");
    EXPECT_EQ(cell(1, 2), "Фирма 1");
    EXPECT_EQ(cell(2, 2), "Фирма 10");

    // Find by the name, blanks and case aside, or by the INN.
    auto *find = main_->findChild<QLineEdit *>("FindEdit");
    ASSERT_TRUE(find);
    find->setText("ФИРМА1 2");
    ASSERT_EQ(model->rowCount(), 1 + (n > 120 ? 10 : 0));
    EXPECT_EQ(cell(0, 2), "Фирма 12");
    const int id = basis().asInt("MAS_ID");
    find->setText(QStringLiteral("77%1").arg(id));
    ASSERT_GE(model->rowCount(), 1);
    EXPECT_EQ(cell(0, 5), QStringLiteral("77%1").arg(id));
    EXPECT_EQ(main_->DBGrid1->currentIndex().row(), 0);   // the current period is among them
    find->setText("нет такой");
    EXPECT_EQ(model->rowCount(), 0);
    find->clear();
    EXPECT_EQ(model->rowCount(), n);
    EXPECT_EQ(model->masIdAt(main_->DBGrid1->currentIndex().row()), id);
    // A period saved in the sorted grid moves in it and stays current; the
    // refresh of the save shows the grid as it was, the saved period in it,
    // at once, and what another program added once the register is read anew.
    raw.exec(cp1251::encode(QStringLiteral("insert into BASIS (FIRM_NAME) values ('Фирма добавленная')")));
    edit("FIRM_NAME")->selectAll();
    type(edit("FIRM_NAME"), "Я последняя");
    main_->action("Save")->trigger();
    EXPECT_TRUE(messages_.texts.isEmpty()) << messages_.texts.join("\n").toStdString();
    EXPECT_EQ(basis().asInt("MAS_ID"), id);
    EXPECT_EQ(model->rowCount(), n);
    EXPECT_EQ(cell(n - 1, 2), "Я последняя");
    EXPECT_EQ(main_->DBGrid1->currentIndex().row(), n - 1);
    ASSERT_TRUE(test::waitFor([&] { return model->rowCount() == n + 1; })) << model->rowCount();
    EXPECT_EQ(cell(0, 2), "Фирма 0");
    EXPECT_EQ(cell(n - 1 + 1, 2), "Я последняя");
    EXPECT_EQ(model->rowOf(model->masIdAt(n)), n);
}

namespace {

// Paint events a widget receives.
struct PaintCount : QObject {
    explicit PaintCount(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
    int count = 0;
};

} // namespace

TEST_F(Register, WalkingTheGridDrawsWhatTheStockPartsDrawAndSparesTheTitlesAndTheScrollBar)
{
    // Firms of several periods, a name too long for its column, an
    // inflation index too long for its own, a period without dates.
    test::Raw raw(db_);
    raw.exec(cp1251::encode(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < 400) do begin "
        "insert into BASIS (\"START\", \"END\", FIRM_NAME, ED_IZM, INDEX_INFL) values "
        "(dateadd(:i month to date '2001-01-01'), dateadd(:i month to date '2001-12-31'), "
        "iif(mod(:i, 7) = 3, 'Общество с ограниченной ответственностью «Северная торговая компания ' || :i || '»', "
        "'Фирма ' || (:i / 4)), iif(mod(:i, 2) = 0, 'тыс. руб.', 'руб.'), "
        "iif(mod(:i, 5) = 0, 123456789012.5, iif(mod(:i, 3) = 0, null, 1.08))); "
        "i = i + 1; end "
        "insert into BASIS (FIRM_NAME) values ('Без дат'); end")));
    main_->action("DBIndex")->trigger();
    QTableView *grid = main_->DBGrid1;
    ASSERT_TRUE(test::waitFor([&] { return grid->model()->rowCount() == 401; })) << grid->model()->rowCount();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QApplication::processEvents();

    // The titles look the same for every row selected: never drawn again
    // by a step. The slider of a long register moves by a pixel now and
    // then, not at every step.
    PaintCount titles(grid->horizontalHeader()->viewport());
    PaintCount bar(grid->verticalScrollBar());
    const int before = grid->verticalScrollBar()->value();
    for (int step = 1; step <= 40; ++step) {
        QTest::keyClick(grid, Qt::Key_Down);
        QApplication::processEvents();
        ASSERT_EQ(grid->currentIndex().row(), step);
    }
    EXPECT_GT(grid->verticalScrollBar()->value(), before + 20);
    EXPECT_EQ(titles.count, 0);
    EXPECT_LT(bar.count, 25);
    EXPECT_GT(bar.count, 0);

    // What the window holds after each step is what drawing it whole
    // draws: nothing left behind by a part not drawn again. The last
    // rows too, the one without dates among them.
    QScreen *screen = main_->screen();
    for (int step = 0; step < 400; ++step) {
        if (step < 40)
            QTest::keyClick(grid, Qt::Key_Down);
        else
            QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();
        if (step % 10 == 0 || step >= 40) {
            const QImage held = screen->grabWindow(main_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage whole = main_->grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(held.size(), whole.size());
            ASSERT_TRUE(held == whole) << "step " << step;
        }
        if (step >= 40)
            break;
    }
    ASSERT_EQ(grid->currentIndex().row(), 400);

    // The cells as the stock delegates draw them, kept pictures included
    // (drawn twice over).
    for (int row : {40, 3, 17, 400}) {
        grid->setCurrentIndex(grid->model()->index(row, 0));
        QApplication::processEvents();
        QImage ours;
        for (int pass = 0; pass < 2; ++pass)
            ours = grid->viewport()->grab().toImage();
        QAbstractItemDelegate *cells = grid->itemDelegate();
        QAbstractItemDelegate *figures = grid->itemDelegateForColumn(4);
        QStyledItemDelegate stock;
        ui::FigureDelegate stockFigures;
        grid->setItemDelegate(&stock);
        grid->setItemDelegateForColumn(4, &stockFigures);
        const QImage theirs = grid->viewport()->grab().toImage();
        grid->setItemDelegate(cells);
        grid->setItemDelegateForColumn(4, figures);
        EXPECT_TRUE(ours == theirs) << "row " << row;
    }
}
