// The statement entry windows as the user meets them: opened by the main
// window's actions on a real database file, typed into with key events,
// saved, cancelled and closed with their buttons and shortcuts.
#include "support.h"

#include "app/mainwindow.h"
#include "app/program.h"
#include "entry/ui/entrywindow.h"
#include "tests/entry/db_support.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QScreen>
#include <cstdio>

using namespace kesti;
using namespace kesti::app;
using kesti::test::Messages;
using kesti::ui::EntryCellEdit;
using kesti::ui::TEntryWindow;

namespace {

// Fixture for tests that work the entry windows the way a user does. open() triggers a main window
// action, type() and click() send key and mouse events, and the results are then read from two
// sides. db() is the program's own data, so it shows states and figures not yet saved. count() and
// stored() read the database file through a separate Raw connection, which sees committed rows
// only, so the tests commit before they call them.
class EntryWindows : public test::ProgramTest {
protected:
    void SetUp() override
    {
        // A fatal assertion in a called function returns from that function only. The wrapper
        // stops SetUp() here as well, so addPeriod() doesn't run on a program that failed to
        // start.
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        // The key of the new period goes into the where clauses of count() and stored(). Two
        // decimals is the default for the tests, which is why 10 is expected as "10,00".
        masId_ = addPeriod(2);
    }

    TDB &db() { return *p_->DB; }

    // START and END turn up as the headings of the opening and closing columns of the balance. The
    // firm name holds quotes and the unit holds dots and spaces, so a header that altered either
    // would fail the comparison.
    int addPeriod(int decimals)
    {
        return test::appendPeriod(db(), {{"START", QDate(2025, 1, 1)},
                                         {"END", QDate(2025, 12, 31)},
                                         {"FIRM_NAME", QStringLiteral("ООО \"Ромашка\"")},
                                         {"ED_IZM", QStringLiteral("тыс. долл. США")},
                                         {"DECIMAL", decimals}});
    }
    // Stored lines of the current period, committed before the window opens.
    void store(const char *table, const test::Lines &lines)
    {
        test::enter(db(), table, lines);
        // The commit also lets a second connection find the row, which the tests with a competing
        // user depend on.
        db().commit();
    }

    // The window is looked up by object name among the main window's children before the action
    // runs, so it has to exist already. A missing window is recorded as a failure and returned as
    // null, so callers assert on the result.
    TEntryWindow *open(const char *windowName, const char *action)
    {
        auto *w = p_->MAIN->findChild<TEntryWindow *>(QString::fromLatin1(windowName));
        EXPECT_TRUE(w);
        if (!w)
            return nullptr;
        QAction *a = p_->MAIN->action(QString::fromLatin1(action));
        EXPECT_TRUE(a->isEnabled());
        a->trigger();
        // Activation can arrive after trigger() returns. The keyboard focus belongs to the active
        // window, so the checks of focus and typing that follow need this wait.
        EXPECT_TRUE(test::waitFor([w] { return QApplication::activeWindow() == w; }));
        return w;
    }
    // gtest's ASSERT macros need a void function, so a missing cell is recorded here with its
    // table and field, and null is returned. Tests that expect a cell to be absent call cellFor()
    // directly instead.
    static EntryCellEdit *cell(TEntryWindow *w, const char *table, const char *field)
    {
        EntryCellEdit *e = w->cellFor(table, field);
        EXPECT_TRUE(e) << table << "." << field;
        return e;
    }
    // Types into a cell as the user does: focus, then key events.
    static void type(EntryCellEdit *e, const QString &text)
    {
        // A cell on a hidden page can't take the focus, so its page is turned up first. This has
        // to come before setFocus(), because turning a page moves the focus by itself. Windows
        // with a single page have no tab widget and skip the step.
        if (auto *w = qobject_cast<TEntryWindow *>(e->window()))
            if (QTabWidget *tabs = w->tabs())
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->widget(i)->isAncestorOf(e))
                        tabs->setCurrentIndex(i);
        e->setFocus(Qt::MouseFocusReason);
        // Selecting comes after focusing because a focused cell changes to its editing text. The
        // selection makes the typed text replace the old figure: typing 11 over "10,00" gives 11,
        // not a mixture of both.
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    // Buttons are named after their action plus "Button", so "Exit" looks for ExitButton. A
    // missing button ends this helper with a fatal failure, but not the test that called it.
    static void click(TEntryWindow *w, const char *button)
    {
        auto *b = w->findChild<QPushButton *>(QString::fromLatin1(button) + "Button");
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    double count(const char *table)
    {
        test::Raw raw(db_);
        return raw.count(table, "MAS_ID = " + std::to_string(masId_));
    }
    // An empty optional stands for a null field, so a figure that was never entered can be told
    // apart from a stored zero.
    std::optional<double> stored(const char *table, const char *field)
    {
        test::Raw raw(db_);
        return raw.number(std::string("select ") + field + " from " + table
                          + " where MAS_ID = " + std::to_string(masId_));
    }
    // "1 234,50" with the locale's own group separator.
    static QString money(const char *text) { return QString::fromUtf8(text).replace(' ', QLocale().groupSeparator()); }

    int masId_ = 0;
};

} // namespace

// The period has no row in either balance table, so opening the window puts both in Insert. Exit
// must post both, including BALANS_OLD, in which nothing is typed.
TEST_F(EntryWindows, NewPeriodOpensEmptyFollowsTheTypingAndExitStoresOneRowPerTable)
{
    Messages m;
    m.answer = QMessageBox::Yes;   // the balance typed does not agree: saved all the same
    TEntryWindow *w = open("BAL_FORM", "Balans_Show");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    // The main window is hidden while an entry window is open and comes back when that window
    // closes, as checked after Exit.
    EXPECT_FALSE(p_->MAIN->isVisible());
    EXPECT_EQ(w->windowTitle(), "БУХГАЛТЕРСКИЙ БАЛАНС (форма №1 по ОКУД)");
    EXPECT_EQ(db().table("BALANS").state(), TTable::State::Insert);
    EXPECT_EQ(db().table("BALANS_OLD").state(), TTable::State::Insert);
    // Empty text, not "0,00", marks a figure nobody has entered.
    EXPECT_EQ(cell(w, "BALANS", "A111")->text(), "");
    EXPECT_EQ(cell(w, "BALANS_OLD", "A111")->text(), "");

    // The header: the end date, the firm and the unit exactly as stored;
    // the columns headed by the period's dates.
    EXPECT_EQ(w->findChild<QLabel *>("DBText_END")->text(), "31.12.2025");
    EXPECT_EQ(w->findChild<QLabel *>("DBText_FIRM_NAME")->text(), "ООО \"Ромашка\"");
    EXPECT_EQ(w->findChild<QLabel *>("DBText_ED_IZM")->text(), "тыс. долл. США");
    EXPECT_EQ(w->findChild<QLabel *>("Heading_BALANS_OLD")->text(), "01.01.2025");
    EXPECT_EQ(w->findChild<QLabel *>("Heading_BALANS")->text(), "31.12.2025");

    // Lines 470 and 475 have no start-of-year cell, only the cross mark.
    for (const char *line : {"P470", "P475"}) {
        EXPECT_EQ(w->cellFor("BALANS_OLD", line), nullptr) << line;
        auto *x = w->findChild<QLabel *>(QStringLiteral("Cross_BALANS_OLD_") + line);
        ASSERT_TRUE(x) << line;
        EXPECT_EQ(x->text(), "X");
        EXPECT_FALSE(cell(w, "BALANS", line)->isReadOnly());
    }

    // Totals follow the typing, before anything is saved.
    EntryCellEdit *total = cell(w, "BALANS", "A110");
    EXPECT_TRUE(total->isReadOnly());
    EXPECT_TRUE(total->font().bold());
    // One figure is typed with a comma and the other with a dot, and both must be read as
    // decimals: 1234.5 + 0.25 = 1234.75. The same sum has to reach the subtotal A110 and the asset
    // total A300.
    type(cell(w, "BALANS", "A111"), "1234,5");
    type(cell(w, "BALANS", "A112"), "0.25");
    EXPECT_EQ(total->text(), money("1 234,75"));
    EXPECT_EQ(cell(w, "BALANS", "A300")->text(), money("1 234,75"));
    EXPECT_EQ(count("BALANS"), 0);

    click(w, "Exit");
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(p_->MAIN->isVisible());
    db().commit();
    EXPECT_EQ(count("BALANS"), 1);
    EXPECT_EQ(count("BALANS_OLD"), 1);
    EXPECT_EQ(stored("BALANS", "A111"), 1234.5);
    EXPECT_EQ(stored("BALANS", "A112"), 0.25);
    // The row of BALANS_OLD exists, as the count above shows, but its untouched figure stays null.
    EXPECT_EQ(stored("BALANS_OLD", "A111"), std::nullopt);
    // Assets of 1 234,75 stand against no liabilities, so the save asks about the balance, and it
    // asks once although two tables are stored.
    ASSERT_EQ(m.texts.size(), 1) << m.texts.join('\n').toStdString();
    EXPECT_TRUE(m.texts[0].startsWith("Баланс не сходится"));
}

TEST_F(EntryWindows, CtrlSAfterAChangeOfAStartCellAlonePostsThatTableOnly)
{
    Messages m;
    m.answer = QMessageBox::Yes;   // the balance typed does not agree: saved all the same
    TEntryWindow *w = open("BAL_FORM", "Balans_Show");
    ASSERT_TRUE(w);
    type(cell(w, "BALANS", "A111"), "1");
    QTest::keyClick(cell(w, "BALANS", "A111"), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(db().table("BALANS").state(), TTable::State::Browse);
    EXPECT_EQ(db().table("BALANS_OLD").state(), TTable::State::Browse);

    type(cell(w, "BALANS_OLD", "A121"), "7");
    EXPECT_EQ(db().table("BALANS_OLD").state(), TTable::State::Edit);
    EXPECT_EQ(db().table("BALANS").state(), TTable::State::Browse);
    // The final state can't prove that BALANS was left alone, since an edit followed by a post
    // would end in Browse too. Recording each state change exposes such a detour.
    std::vector<TTable::State> balans;   // the states BALANS went through
    // Declared after the vector, so it is destroyed first. That breaks the connection before the
    // vector captured by the lambda goes away.
    QObject watching;                    // ends the watch with the test
    QObject::connect(&db().table("BALANS"), &TTable::stateChanged, &watching,
                     [&] { balans.push_back(db().table("BALANS").state()); });
    QTest::keyClick(cell(w, "BALANS_OLD", "A121"), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(db().table("BALANS_OLD").state(), TTable::State::Browse);
    // Skipped: nothing pending (the commit of the save only reopens it).
    EXPECT_EQ(std::count(balans.begin(), balans.end(), TTable::State::Edit), 0);
    EXPECT_EQ(db().table("BALANS").state(), TTable::State::Browse);
    EXPECT_TRUE(w->isVisible());
    db().commit();
    EXPECT_EQ(stored("BALANS_OLD", "A121"), 7);
    EXPECT_EQ(stored("BALANS", "A111"), 1);
}

// Escape means different things in the two forms. In the quarterly balance it drops the typed 5
// and leaves the window open; in the annual one it stores the typed 9 and closes.
TEST_F(EntryWindows, EscCancelsInTheQuarterlyBalanceAndSavesAndClosesTheAnnualOne)
{
    Messages m;
    m.answer = QMessageBox::Yes;   // the balance typed does not agree: saved all the same
    TEntryWindow *god = open("BAL_GOD", "BalansGod_Show");
    ASSERT_TRUE(god);
    type(cell(god, "BALANS_07", "A111"), "5");
    QTest::keyClick(cell(god, "BALANS_07", "A111"), Qt::Key_Escape);
    EXPECT_TRUE(god->isVisible());
    // Cancelling takes the table out of editing altogether, so the Exit below has nothing to post,
    // and the count at the end of the test finds no row.
    EXPECT_FALSE(db().table("BALANS_07").isEditing());
    EXPECT_EQ(cell(god, "BALANS_07", "A111")->text(), "");
    // Quarterly lines 470 and 475 are entered in every column.
    EXPECT_TRUE(god->cellFor("BALANS_04", "P470"));
    click(god, "Exit");
    EXPECT_FALSE(god->isVisible());

    TEntryWindow *bal = open("BAL_FORM", "Balans_Show");
    ASSERT_TRUE(bal);
    type(cell(bal, "BALANS", "A111"), "9");
    QTest::keyClick(cell(bal, "BALANS", "A111"), Qt::Key_Escape);
    EXPECT_FALSE(bal->isVisible());
    EXPECT_TRUE(p_->MAIN->isVisible());
    db().commit();
    EXPECT_EQ(stored("BALANS", "A111"), 9);
    EXPECT_EQ(count("BALANS_07"), 0);
}

TEST_F(EntryWindows, CancelRestoresEveryTableOnEveryTab)
{
    // A111 and P621 sit on different tabs and A111 also exists in the second table, so a cancel
    // that reached only the visible page or only one table would leave a typed figure behind.
    store("BALANS", {{"A111", 10}, {"P621", 20}});
    store("BALANS_OLD", {{"A111", 3}});
    TEntryWindow *w = open("BAL_FORM", "Balans_Show");
    ASSERT_TRUE(w);
    type(cell(w, "BALANS", "A111"), "11");
    type(cell(w, "BALANS", "P621"), "21");   // on the last tab
    type(cell(w, "BALANS_OLD", "A111"), "4");
    EXPECT_EQ(cell(w, "BALANS", "A110")->text(), "11,00");
    click(w, "Cancel");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(cell(w, "BALANS", "A111")->text(), "10,00");
    EXPECT_EQ(cell(w, "BALANS", "P621")->text(), "20,00");
    EXPECT_EQ(cell(w, "BALANS_OLD", "A111")->text(), "3,00");
    // The total has to go back as well: it followed the typing to 11,00 and must return to the
    // stored 10,00.
    EXPECT_EQ(cell(w, "BALANS", "A110")->text(), "10,00");
    EXPECT_EQ(db().table("BALANS").asDouble("P621"), 20);
    EXPECT_FALSE(db().table("BALANS").isEditing());
    EXPECT_FALSE(db().table("BALANS_OLD").isEditing());
}

TEST_F(EntryWindows, MoneyShowsThePeriodsDecimalsWhileTheFieldKeepsWhatWasTyped)
{
    struct Case {
        int decimals;
        const char *shown, *edited;
    };
    // 1234.5678 is shown as 1 235 with no decimals and as 1 234,57 with two. With the focus back,
    // the cell drops the group separator but still shows the rounded figure.
    for (const Case &c : {Case{0, "1 235", "1235"}, Case{2, "1 234,57", "1234,57"}}) {
        db().BASIS().edit();
        db().BASIS().setValue("DECIMAL", c.decimals);
        db().BASIS().post();
        TEntryWindow *w = open("Forma_2", "Form2_Show");
        ASSERT_TRUE(w);
        EntryCellEdit *e = cell(w, "FORMA2", "S011");
        type(e, "1234,5678");
        // Leaving the cell is what switches it from the typed text to the period's format.
        cell(w, "FORMA2", "S012")->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(e->text(), money(c.shown)) << c.decimals;
        EXPECT_EQ(cell(w, "FORMA2", "S010")->text(), money(c.shown)) << c.decimals;
        e->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(e->text(), money(c.edited)) << c.decimals;
        // Going back into the cell puts a rounded text in it without any typing. That text must
        // not be written to the field, or the decimals beyond those shown would be lost on Exit.
        EXPECT_DOUBLE_EQ(db().table("FORMA2").asDouble("S011"), 1234.5678);
        click(w, "Exit");
        db().commit();
        EXPECT_EQ(stored("FORMA2", "S011"), 1234.5678);
    }
}

// A converted period keeps four decimals and shows none: its balance is
// judged by the figures shown, and a save asks only where they differ.
TEST_F(EntryWindows, TheBalanceIsJudgedAtThePeriodsDecimals)
{
    db().BASIS().edit();
    db().BASIS().setValue("DECIMAL", 0);
    db().BASIS().post();
    // Both sides are rounded before they are compared. 1000,4 and 999,6 both show 1000 and agree,
    // although they differ by 0.8. 1000,4 and 1000,6 show 1000 and 1001, so the reported
    // difference is 1, although the figures differ by 0.2. 1002,5001 shows 1003, which is 3 more
    // than 1000.
    struct Case {
        const char *assets, *liabilities, *line;
    } const cases[] = {
        {"1000,0004", "1000,0001", "Баланс сходится"},
        {"1000,4", "999,6", "Баланс сходится"},
        {"1000,4", "1000,6", "Пассив (стр. 700) больше актива (стр. 300) на 1"},
        {"1002,5001", "1000", "Актив (стр. 300) больше пассива (стр. 700) на 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Messages m;
        m.answer = QMessageBox::No;
        TEntryWindow *w = open("BAL_FORM", "Balans_Show");
        ASSERT_TRUE(w);
        type(cell(w, "BALANS", "A111"), c.assets);
        type(cell(w, "BALANS", "P410"), c.liabilities);
        EXPECT_EQ(w->balanceLine("BALANS")->text(), QStringLiteral("На 31.12.2025: ") + QString::fromUtf8(c.line));
        w->Save->trigger();
        const bool balanced = std::string_view(c.line) == "Баланс сходится";
        EXPECT_EQ(m.texts.size(), balanced ? 0 : 1) << m.texts.join('\n').toStdString();
        // The answer No refuses the save, so an unbalanced table remains in editing, while a
        // balanced one is posted without a question.
        EXPECT_EQ(db().table("BALANS").isEditing(), !balanced);   // refused where it asked
        // With Yes, Exit can store the unbalanced figures and close the window. The next case then
        // opens on that stored row and types over its two figures.
        m.answer = QMessageBox::Yes;
        click(w, "Exit");
        db().commit();
    }
}

TEST_F(EntryWindows, TextThatIsNoNumberIsRefusedAndKeepsItsCellItsTextAndTheWindow)
{
    Messages m;
    m.answer = QMessageBox::Yes;   // the balance typed does not agree: saved all the same
    TEntryWindow *w = open("BAL_FORM", "Balans_Show");
    ASSERT_TRUE(w);
    EntryCellEdit *e = cell(w, "BALANS", "A113");
    type(e, "12x");
    QTest::keyClick(e, Qt::Key_Tab);
    // The refusal may be shown after the Tab key has been handled, so the test waits for it and
    // doesn't read the messages at once.
    ASSERT_TRUE(test::waitFor([&] { return !m.texts.isEmpty(); }, 2000));
    EXPECT_TRUE(m.texts.last().contains("12x"));
    EXPECT_TRUE(m.texts.last().contains("деловая репутация организации"));
    // The focus returns to the refused cell with the text as typed, so the user can correct it and
    // need not enter it again.
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->text(), "12x");

    // Closing refuses it again and keeps everything pending.
    m.texts.clear();
    click(w, "Exit");
    EXPECT_EQ(m.texts.size(), 1);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(e->text(), "12x");
    // The pending row survives the refused Exit. It is still in Insert and nothing of it has
    // reached the file.
    EXPECT_EQ(db().table("BALANS").state(), TTable::State::Insert);
    EXPECT_EQ(count("BALANS"), 0);

    // Corrected, it saves.
    type(e, "12,5");
    click(w, "Exit");
    EXPECT_FALSE(w->isVisible());
    db().commit();
    EXPECT_EQ(stored("BALANS", "A113"), 12.5);
}

TEST_F(EntryWindows, AFailedSaveIsShownWithTheDatabasesReasonAndExitKeepsTheFigures)
{
    store("BALANS", {{"A111", 1}});
    // Another connection changes the same row and holds it.
    TDB other;
    // The second connection posts its change but doesn't commit, so its transaction keeps hold of
    // the row. The program's own post of that row then fails.
    other.open(db_);
    ASSERT_TRUE(other.BASIS().locate(masId_));
    other.table("BALANS").edit();
    other.table("BALANS").setValue("A111", 2.0);
    other.table("BALANS").post();

    Messages m;
    // The balance question is answered and counted separately, so the list of messages holds only
    // the refusal, and No applies to the other question.
    m.saveUnbalanced();            // the balance typed does not agree: saved all the same
    m.answer = QMessageBox::No;    // the other user's figures are not read over the typed ones
    TEntryWindow *w = open("BAL_FORM", "Balans_Show");
    ASSERT_TRUE(w);
    type(cell(w, "BALANS", "A111"), "3");
    click(w, "Exit");
    EXPECT_EQ(m.balanceQuestions, 1);
    ASSERT_EQ(m.texts.size(), 1);   // the refusal
    EXPECT_FALSE(m.texts.back().trimmed().isEmpty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(p_->MAIN->isVisible());
    // After the failed post the table must still be editing and hold the typed 3, so the user can
    // try again without entering it a second time.
    EXPECT_TRUE(db().table("BALANS").isEditing());
    EXPECT_EQ(cell(w, "BALANS", "A111")->text(), "3");
    EXPECT_EQ(db().table("BALANS").asDouble("A111"), 3);
    other.table("BALANS").cancel();
    other.close();
}

TEST_F(EntryWindows, Form3ClosingBalanceFollowsATypedReceiptWhenTheFocusMovesAndCancelRestoresIt)
{
    // The closing balance is opening plus received less used: 50 - 20 = 30 at first, and 50 + 100
    // - 20 = 130 once the receipt is counted.
    store("FORMA3_OLD", {{"S010", 50}});
    store("FORMA3_ISPOL", {{"S010", 20}});
    TEntryWindow *w = open("Forma_3", "Form3_Show");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->tabs(), nullptr);   // a single page
    EntryCellEdit *closing = cell(w, "FORMA3", "S010");
    EXPECT_EQ(closing->text(), "30,00");
    type(cell(w, "FORMA3_POST", "S010"), "100");
    EXPECT_EQ(closing->text(), "30,00");   // not before the focus moves
    // In this window the calculation runs when the focus reaches another cell, not on each key,
    // unlike the totals of the balance. Tab supplies that move.
    QTest::keyClick(cell(w, "FORMA3_POST", "S010"), Qt::Key_Tab);
    EXPECT_EQ(closing->text(), "130,00");
    EXPECT_EQ(cell(w, "FORMA3", "S079")->text(), "130,00");
    EXPECT_EQ(cell(w, "FORMA3_POST", "S079")->text(), "100,00");

    click(w, "Cancel");
    EXPECT_EQ(cell(w, "FORMA3_POST", "S010")->text(), "");
    EXPECT_EQ(closing->text(), "30,00");
    // Calc is reachable by its shortcut alone, as the window has no button for it.
    EXPECT_EQ(w->Calc->shortcut(), QKeySequence("Ctrl+L"));
    EXPECT_FALSE(w->findChild<QPushButton *>("CalcButton"));
}

TEST_F(EntryWindows, Form5CalcRunsFromTheMovementTabsOnlyAndCreatesTheClosingRows)
{
    TEntryWindow *f5 = p_->MAIN->findChild<TEntryWindow *>("Forma_5");
    ASSERT_TRUE(f5 && f5->tabs());
    ASSERT_EQ(f5->tabs()->count(), 9);
    // The last page is chosen before the window opens. Opening on a movement page would run Calc
    // at once, and the check below that it hasn't run yet would fail.
    f5->tabs()->setCurrentIndex(8);   // "610 - 660"
    TEntryWindow *w = open("Forma_5", "Form5_Show");
    ASSERT_TRUE(w);
    type(cell(w, "FORMA5_6", "S610"), "50");
    type(cell(w, "FORMA5_6", "S620"), "30");
    type(cell(w, "FORMA5_6", "SPOST"), "20");
    // These totals follow the typing without Calc: 50 + 30 = 80, and less the 20 in SPOST that
    // leaves 60.
    EXPECT_EQ(cell(w, "FORMA5_6", "S660")->text(), "80,00");
    EXPECT_EQ(cell(w, "FORMA5_6", "SPER")->text(), "60,00");
    // Insert with no records means the closing row is only being prepared. After the page is
    // turned, one record in Edit shows that Calc has created it and gone on editing it.
    EXPECT_EQ(db().table("FORMA5_1").state(), TTable::State::Insert);   // no Calc yet
    EXPECT_EQ(db().table("FORMA5_1").recordCount(), 0);

    // Turning to a movement tab counts as moving to its cells.
    w->tabs()->setCurrentIndex(0);
    for (const char *t : {"FORMA5_1", "FORMA5_2", "FORMA5_3", "FORMA5_4"}) {
        EXPECT_EQ(db().table(t).recordCount(), 1) << t;
        EXPECT_EQ(db().table(t).state(), TTable::State::Edit) << t;
    }
    type(cell(w, "FORMA5_1_POL", "S110"), "400");
    // The receipt of 400 isn't in the closing figure until the focus moves on to the next cell,
    // which runs Calc.
    EXPECT_EQ(cell(w, "FORMA5_1", "S110")->text(), "0,00");
    cell(w, "FORMA5_1_POG", "S110")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(cell(w, "FORMA5_1", "S110")->text(), "400,00");
    // A text that is no number in a closing table's own cell survives the
    // Calc of the next cell and is refused.
    Messages m;
    EntryCellEdit *doubtful = cell(w, "FORMA5_2", "SSOM");
    // The doubtful text sits in a table that Calc itself writes to. Recalculating that row must
    // not refresh the cell and wipe out "7y" before it has been refused.
    type(doubtful, "7y");
    QTest::keyClick(doubtful, Qt::Key_Tab);
    ASSERT_TRUE(test::waitFor([&] { return !m.texts.isEmpty(); }, 2000));
    EXPECT_EQ(doubtful->text(), "7y");
    EXPECT_TRUE(doubtful->hasFocus());
    type(doubtful, "7");
    // Depreciation memo lines: 394 calculated, no cells in the movement columns.
    EXPECT_TRUE(cell(w, "FORMA5_3_OLD", "S394")->isReadOnly());
    EXPECT_EQ(w->cellFor("FORMA5_3_POST", "S393"), nullptr);
    // These places are left blank, with neither a cell nor a cross, unlike the lines of form 4
    // that are crossed out.
    EXPECT_FALSE(w->findChild<QLabel *>("Cross_FORMA5_3_POST_S393"));
}

TEST_F(EntryWindows, Form4ShowsTheCyrillicCrossWhereAColumnDoesNotApply)
{
    TEntryWindow *w = open("Forma_4", "Form4_Show");
    ASSERT_TRUE(w);
    for (const char *t : {"FORMA4_OSN", "FORMA4_INVEST", "FORMA4_FINANS"}) {
        for (const char *line : {"S010", "S260"}) {
            auto *x = w->findChild<QLabel *>(QStringLiteral("Cross_%1_%2").arg(t, line));
            ASSERT_TRUE(x) << t << line;
            // This letter looks the same as the Latin X expected in the balance but is another
            // character, so retyping it on a Latin keyboard would break the comparison.
            EXPECT_EQ(x->text(), "Х");   // Cyrillic
        }
        EXPECT_FALSE(w->findChild<QLabel *>(QStringLiteral("Cross_%1_S295").arg(t)));
        EXPECT_EQ(w->cellFor(t, "S295"), nullptr);
    }
    EXPECT_TRUE(cell(w, "FORMA4", "S010")->font().bold());
    EXPECT_TRUE(cell(w, "FORMA4", "S260")->isReadOnly());
    // Escape cancels here, so Exit has no shortcut of its own. Giving Exit the same key would make
    // it ambiguous.
    EXPECT_EQ(w->Cancel->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_TRUE(w->Exit->shortcut().isEmpty());
}

TEST_F(EntryWindows, TabMovesRowByRowLeftToRightThroughCalculatedCellsToo)
{
    TEntryWindow *w = open("BAL_FORM", "Balans_Show");
    ASSERT_TRUE(w);
    // Typing starts in the first cell that takes figures, on opening and
    // on turning a page, not in the total above it.
    EXPECT_EQ(QApplication::focusWidget(), cell(w, "BALANS_OLD", "A111"));
    // Turning the page must also place the focus in the first cell that can be typed in, so the 7
    // sent next lands in A141 without a click and shows in its total A140.
    w->tabs()->setCurrentIndex(1);
    EXPECT_EQ(QApplication::focusWidget(), cell(w, "BALANS_OLD", "A141"));
    QTest::keyClicks(QApplication::focusWidget(), "7");
    EXPECT_EQ(cell(w, "BALANS_OLD", "A140")->text(), "7,00");
    w->tabs()->setCurrentIndex(0);
    const QList<QPair<const char *, const char *>> order = {
        {"BALANS_OLD", "A110"}, {"BALANS", "A110"}, {"BALANS_OLD", "A111"}, {"BALANS", "A111"},
        {"BALANS_OLD", "A112"}};
    // The start is set by hand because opening the window passes over the total A110, while Tab in
    // this window does stop on totals.
    cell(w, order[0].first, order[0].second)->setFocus(Qt::TabFocusReason);
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), cell(w, order[i].first, order[i].second)) << i;
    }
}

TEST_F(EntryWindows, QuarterlyProfitAndLossCarriesThePeachInflationIndexInGeneralFormat)
{
    TEntryWindow *w = open("Forma_2_GOD", "Form2_God_Show");
    ASSERT_TRUE(w);
    EntryCellEdit *e = cell(w, "FORMA2_04", "INDEX");
    EXPECT_EQ(e->palette().color(QPalette::Base), QColor(255, 223, 191));
    EXPECT_TRUE(e->font().bold());
    type(e, "1.0825");
    // The field follows the typing, before the save below.
    EXPECT_DOUBLE_EQ(db().table("FORMA2_04").asDouble("INDEX"), 1.0825);
    QTest::keyClick(e, Qt::Key_S, Qt::ControlModifier);
    // The index keeps all four decimals after the save, although the period shows money with two:
    // 1.0825 must not become 1,08.
    EXPECT_EQ(e->text(), QString("1") + QLocale().decimalPoint() + "0825");
    EXPECT_EQ(w->Exit->shortcut(), QKeySequence(Qt::Key_Escape));
}

TEST_F(EntryWindows, AFailedCalcIsShownOnceWithTheDatabasesReasonAndTheWindowStays)
{
    // An empty list of figures still creates the closing row, which gives the other connection
    // something to hold.
    store("FORMA5_1", {});
    TDB other;   // holds the closing row, so that posting it fails
    other.open(db_);
    ASSERT_TRUE(other.BASIS().locate(masId_));
    other.table("FORMA5_1").edit();
    // Posting without a changed figure is enough to hold the row until the other transaction ends.
    other.table("FORMA5_1").post();

    Messages m;
    TEntryWindow *w = open("Forma_5", "Form5_Show");
    ASSERT_TRUE(w);
    // Messages from opening the window are dropped, so the count below covers only the move into
    // the cell.
    m.texts.clear();
    EntryCellEdit *e = cell(w, "FORMA5_1_POL", "S120");
    e->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(m.texts.size(), 1);
    EXPECT_TRUE(m.texts.front().contains("update conflicts")) << m.texts.front().toStdString();
    // The focus coming back from the message does not run Calc again.
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(e, &back);
    EXPECT_EQ(m.texts.size(), 1);
    EXPECT_TRUE(w->isVisible());
    other.table("FORMA5_1").cancel();
    other.close();
}

// The figures of the entry windows as the user can trust them: never cut,
// named as the form names them when refused, and the balance checked as
// it is typed. Also run at 144 DPI (QT_FONT_DPI, see CMakeLists.txt).
class EntryFigures : public EntryWindows {
protected:
    // The figure in the cell is all there: in a font in which it fits the
    // cell, or "###" with the figure as the tooltip.
    static void expectWhole(EntryCellEdit *e)
    {
        SCOPED_TRACE(e->objectName().toStdString() + " " + e->text().toStdString());
        // A focused cell shows its editing text, to which the fitting rule doesn't apply, so
        // callers must move the focus away first.
        ASSERT_FALSE(e->hasFocus());
        const QSize room = e->textRoom();
        if (e->shownText() == "###") {
            EXPECT_EQ(e->toolTip(), e->text());
            // Hashes are accepted only when the figure is too wide for the cell even at the
            // smallest permitted size. A cell that gave up before shrinking its font that far
            // would fail here.
            QFont smallest = e->font();
            smallest.setPointSizeF(ui::kMinFigurePoints);
            EXPECT_GT(QFontMetrics(smallest).horizontalAdvance(e->text()), room.width());
        } else {
            EXPECT_EQ(e->shownText(), e->text());
            EXPECT_LE(QFontMetrics(e->font()).horizontalAdvance(e->text()), room.width());
            EXPECT_LE(QFontMetrics(e->font()).height(), room.height());
            EXPECT_GE(e->font().pointSizeF(), ui::kMinFigurePoints);
        }
    }
};

TEST_F(EntryFigures, ALongFigureIsShownWholeOrAsHashesWithItsTooltipAndWholeWhileEdited)
{
    // The run at another DPI must really have it.
    if (qEnvironmentVariableIsSet("KESTI_TEST_DPI"))
        ASSERT_EQ(QApplication::primaryScreen()->logicalDotsPerInch(), qEnvironmentVariableIntValue("KESTI_TEST_DPI"));
    TEntryWindow *w = open("BAL_FORM", "Balans_Show");
    ASSERT_TRUE(w);
    struct Case {
        const char *field, *typed, *shown;
        double stored;
        bool hashes;   // too long for the cell at any readable size
    };
    // The first figure must still fit, if need be in a smaller font. The second is too long even
    // at the smallest size and turns into hashes. The third is short and serves as the control.
    const Case cases[] = {
        {"A111", "12345678901,23", "12 345 678 901,23", 12345678901.23, false},
        {"A112", "123456789012345,67", "123 456 789 012 345,67", 123456789012345.67, true},
        {"A113", "7", "7,00", 7, false},
    };
    for (const Case &c : cases) {
        EntryCellEdit *e = cell(w, "BALANS", c.field);
        type(e, c.typed);
        // Edited, the whole figure is in the cell.
        EXPECT_EQ(e->shownText(), QString::fromLatin1(c.typed));
        QTest::keyClick(e, Qt::Key_Tab);
        EXPECT_EQ(e->text(), QString::fromUtf8(c.shown).replace(' ', QChar(0xA0)));
        EXPECT_EQ(db().table("BALANS").asDouble(c.field), c.stored);
        expectWhole(e);
        if (c.hashes)
            EXPECT_EQ(e->shownText(), "###");
        // The unchanged font is checked only where the window's font is small. With larger text,
        // even a short figure isn't held to keeping its size.
        if (QString::fromLatin1(c.field) == "A113" && QFontInfo(w->font()).pixelSize() <= 11)
            EXPECT_EQ(e->font(), cell(w, "BALANS_OLD", "A113")->font());   // a short figure keeps the cell's size
    }
    // The totals follow the same rule.
    for (const char *total : {"A110", "A190", "A300"})
        expectWhole(cell(w, "BALANS", total));
    // The total includes the figure of A112 and comes to 123 469 134 691 253,90. It is as long as
    // that figure, so it needs hashes and a tooltip too.
    EXPECT_EQ(cell(w, "BALANS", "A110")->shownText(), "###");
    EXPECT_EQ(cell(w, "BALANS", "A110")->toolTip(), cell(w, "BALANS", "A110")->text());
    // The figure comes back whole on the cell's next edit.
    EntryCellEdit *hashed = cell(w, "BALANS", "A112");
    hashed->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(hashed->shownText(), QStringLiteral("123456789012345,67"));
}

TEST_F(EntryFigures, AFigureBeyondTheRangeIsNamedAsTheFormDoesAndItsTotalsWaitForTheMend)
{
    Messages m;
    TEntryWindow *w = open("BAL_FORM", "Balans_Show");
    ASSERT_TRUE(w);
    type(cell(w, "BALANS", "A111"), "5");
    m.texts.clear();
    type(cell(w, "BALANS", "A141"), "99999999999999999");
    // The refusal comes during the typing, with no move of the focus or save needed.
    ASSERT_FALSE(m.texts.isEmpty());
    const QString said = m.texts.back();
    // The user is told the line's number and caption and the heading of the column. The internal
    // field name must not appear.
    EXPECT_TRUE(said.contains("строке 141 «инвестиции в дочерние общества»")) << said.toStdString();
    EXPECT_TRUE(said.contains("графа «31.12.2025»")) << said.toStdString();
    EXPECT_FALSE(said.contains("A141")) << said.toStdString();
    // What depends on the figure is not computed; what does not still is.
    for (const char *total : {"A140", "A190", "A300"})
        EXPECT_EQ(cell(w, "BALANS", total)->text(), "не рассчитано") << total;
    EXPECT_EQ(cell(w, "BALANS", "A110")->text(), "5,00");
    EXPECT_TRUE(w->balanceLine("BALANS")->text().contains("не рассчитан"));
    // Saving is refused with the same words, and nothing is stored.
    m.texts.clear();
    w->Save->trigger();
    // A single message means the save stops at the bad figure and doesn't go on to ask about the
    // balance.
    ASSERT_EQ(m.texts.size(), 1);
    EXPECT_TRUE(m.texts[0].contains("строке 141 «инвестиции в дочерние общества»")) << m.texts[0].toStdString();
    EXPECT_TRUE(db().table("BALANS").isEditing());
    // Mended, the totals come back.
    type(cell(w, "BALANS", "A141"), "7");
    EXPECT_EQ(cell(w, "BALANS", "A140")->text(), "7,00");
    // 5 from A111 and the corrected 7 from A141 give 12.
    EXPECT_EQ(cell(w, "BALANS", "A300")->text(), "12,00");
}

TEST_F(EntryFigures, TheBalanceLineFollowsTheTypingAndAnUnbalancedSaveAsksOnce)
{
    Messages m;
    TEntryWindow *w = open("BAL_FORM", "Balans_Show");
    ASSERT_TRUE(w);
    QLabel *start = w->balanceLine("BALANS_OLD"), *end = w->balanceLine("BALANS");
    ASSERT_TRUE(start && end);
    // With nothing entered, both sides are zero and count as agreeing.
    EXPECT_EQ(start->text(), "На 01.01.2025: Баланс сходится");
    type(cell(w, "BALANS", "A111"), "250");
    EXPECT_EQ(end->text(), QStringLiteral("На 31.12.2025: Актив (стр. 300) больше пассива (стр. 700) на 250,00"));
    type(cell(w, "BALANS", "P410"), "300");
    EXPECT_EQ(end->text(), QStringLiteral("На 31.12.2025: Пассив (стр. 700) больше актива (стр. 300) на 50,00"));
    // An uncovered loss is typed with a minus and the totals subtract it.
    type(cell(w, "BALANS", "P465"), "-50");
    // 300 with a loss of 50 gives 250, which equals the assets. At -40 the liabilities come to
    // 260, hence the difference of 10,00 in the question below.
    EXPECT_EQ(end->text(), "На 31.12.2025: Баланс сходится");
    type(cell(w, "BALANS", "P465"), "-40");

    m.answer = QMessageBox::No;
    m.texts.clear();
    w->Save->trigger();
    ASSERT_EQ(m.texts.size(), 1);
    EXPECT_TRUE(m.texts[0].contains("Баланс не сходится")) << m.texts[0].toStdString();
    EXPECT_TRUE(m.texts[0].contains("Пассив (стр. 700) больше актива (стр. 300) на 10,00"));
    EXPECT_TRUE(db().table("BALANS").isEditing());   // not saved

    m.answer = QMessageBox::Yes;
    m.texts.clear();
    w->Save->trigger();
    EXPECT_EQ(m.texts.size(), 1);
    EXPECT_FALSE(db().table("BALANS").isEditing());
    EXPECT_EQ(db().table("BALANS").asDouble("P465"), -40);

    // A balance that agrees is saved without a question.
    type(cell(w, "BALANS", "P465"), "-50");
    m.texts.clear();
    w->Save->trigger();
    EXPECT_TRUE(m.texts.isEmpty());
    EXPECT_FALSE(db().table("BALANS").isEditing());
}

TEST_F(EntryFigures, TheQuarterlyBalanceHasALinePerDateAndTheOtherWindowsNone)
{
    TEntryWindow *w = open("BAL_GOD", "BalansGod_Show");
    ASSERT_TRUE(w);
    for (const char *t : {"BALANS_04", "BALANS_07", "BALANS_10"}) {
        ASSERT_TRUE(w->balanceLine(t)) << t;
        EXPECT_TRUE(w->balanceLine(t)->text().endsWith("Баланс сходится")) << t;
    }
    EXPECT_EQ(w->balanceLine("BALANS_04")->text(), "На 01.04: Баланс сходится");
    type(cell(w, "BALANS_07", "P621"), "3");
    EXPECT_EQ(w->balanceLine("BALANS_07")->text(),
              QStringLiteral("На 01.07: Пассив (стр. 700) больше актива (стр. 300) на 3,00"));
    // A figure typed for one date must leave the line of another date as it was.
    EXPECT_EQ(w->balanceLine("BALANS_04")->text(), "На 01.04: Баланс сходится");
    // The typed 3 is dropped, so no edit is left pending at the end of the test.
    w->Cancel->trigger();
    auto *f2 = p_->MAIN->findChild<TEntryWindow *>(QStringLiteral("Forma_2"));
    ASSERT_TRUE(f2);
    EXPECT_FALSE(f2->findChild<QWidget *>(QStringLiteral("BalanceLines")));
}

TEST_F(EntryFigures, BracketedLinesSayTheyAreTypedWithAMinusAndForm3TabsPastItsTotals)
{
    TEntryWindow *b = open("BAL_FORM", "Balans_Show");
    ASSERT_TRUE(b);
    for (const char *caption : {"Непокрытый убыток прошлых лет ( )", "Непокрытый убыток отчетного года ( )"}) {
        QLabel *found = nullptr;
        for (QLabel *l : b->findChildren<QLabel *>())
            if (l->text() == QString::fromUtf8(caption))
                found = l;
        ASSERT_TRUE(found) << caption;
        EXPECT_EQ(found->toolTip(), "Сумма вводится со знаком минус");
    }
    bool asset150 = false;
    for (QLabel *l : b->findChildren<QLabel *>())
        asset150 |= l->text() == "Прочие внеоборотные активы";
    EXPECT_TRUE(asset150);
    b->Exit->trigger();

    TEntryWindow *w = open("Forma_3", "Form3_Show");
    ASSERT_TRUE(w);
    // Calculated cells are taken out of the Tab order in this window, unlike in the balance, where
    // Tab stops on them.
    for (EntryCellEdit *e : w->findChildren<EntryCellEdit *>())
        EXPECT_EQ(bool(e->focusPolicy() & Qt::TabFocus), !e->calculated()) << e->objectName().toStdString();
    cell(w, "FORMA3_ISPOL", "S010")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The next cell in the row is the calculated closing balance, so Tab skips it and goes to the
    // first cell of the following line.
    EXPECT_EQ(QApplication::focusWidget(), cell(w, "FORMA3_OLD", "S020"));
    // A total still takes the mouse, and runs Calc there.
    cell(w, "FORMA3", "S079")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), cell(w, "FORMA3", "S079"));
}
