// Editors bound to table columns: what the user types reaches the buffer,
// what is not a value is refused, money changes its form with the focus.
#include "entry/calculated_lines.h"
#include "entry/moneydisplay.h"
#include "entry/ui/fieldbinding.h"
#include "tests/data/dbtest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace kesti;
using kesti::ui::FieldBindings;
using kesti::ui::NumberStyle;

namespace {

class Binding : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        refuseLinesOutOfRange(db_);
        db_.open(params());
        test::addPeriod(db_, QStringLiteral("Фирма"));
        window_.setLayout(new QVBoxLayout);
        for (QLineEdit **e : {&first_, &second_}) {
            *e = new QLineEdit(&window_);
            window_.layout()->addWidget(*e);
        }
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        if (db_.connected())
            db_.close();
    }
    // Key events that carry the text, as typing does.
    static void type(QWidget *w, const QString &text)
    {
        w->setFocus();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype n = text[i].isHighSurrogate() ? 2 : 1;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
            QApplication::sendEvent(w, &press);
            i += n - 1;
        }
    }
    static void retype(QLineEdit *w, const QString &text)
    {
        w->setFocus();
        w->selectAll();
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(w, &del);
        type(w, text);
    }
    // Binds with a begin-edit callback that starts editing the table as an
    // entry window does, and collects the messages.
    void bindTo(FieldBindings &f)
    {
        f.setBeginEdit([&f] {
            f.table()->edit();
            return true;
        });
        f.setErrorHandler([this](const QString &m, QWidget *) { messages_ << m; });
    }

    TDB db_;
    QWidget window_;
    QLineEdit *first_ = nullptr;
    QLineEdit *second_ = nullptr;
    QStringList messages_;
};

TEST_F(Binding, MoneyShowsGroupingUntilEditedAndTypedFiguresReachTheBuffer)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    MoneyDisplay::setDecimals(2);
    TTable &balans = db_.table("BALANS");
    balans.edit();
    balans.setValue("A111", 1234567.5);
    balans.post();

    FieldBindings f(kesti::table("BALANS"), &balans);
    bindTo(f);
    f.bind(first_, "A111", NumberStyle::Money);
    f.bind(second_, "A112", NumberStyle::Money);
    // A calculated line is only ever shown (the entry window's cells
    // compute it); the row holds nothing of it.
    auto *total = new QLineEdit(&window_);
    f.bind(total, "A110", NumberStyle::Money);
    EXPECT_TRUE(total->isReadOnly());
    second_->setFocus();
    EXPECT_EQ(first_->text(), QStringLiteral("1\u00a0234\u00a0567,50"));
    first_->setFocus();
    EXPECT_EQ(first_->text(), QStringLiteral("1234567,50"));

    // Both separators, whatever the locale says.
    retype(first_, QStringLiteral("1.5"));
    EXPECT_TRUE(balans.isEditing());
    EXPECT_EQ(balans.asDouble("A111"), 1.5);
    EXPECT_EQ(first_->text(), QStringLiteral("1.5"));   // the typed text stays while typing
    second_->setFocus();
    EXPECT_EQ(first_->text(), QStringLiteral("1,50"));
    retype(second_, QStringLiteral("-2,25"));
    EXPECT_EQ(balans.asDouble("A112"), -2.25);
    EXPECT_EQ(lineAmount(db_, "BALANS", "A110").toDouble(), 1.5 - 2.25);
    EXPECT_TRUE(total->text().isEmpty());
    ASSERT_TRUE(f.flushAll());
    balans.post();
    EXPECT_TRUE(messages_.isEmpty());

    // A figure with more decimals than shown, or grouped in a locale that
    // groups with ",", is shown and never written back by a flush.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    balans.edit();
    balans.setValue("A111", 1234.5678);
    f.loadAll();
    EXPECT_EQ(first_->text(), QStringLiteral("1,234.57"));
    first_->setFocus();
    second_->setFocus();
    ASSERT_TRUE(f.flushAll()) << messages_.join("\n").toStdString();
    EXPECT_EQ(balans.asDouble("A111"), 1234.5678);
    balans.cancel();
}

TEST_F(Binding, TextsThatAreNoValueAreRefusedAndNeverStored)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));   // groups with "."
    TTable &basis = db_.BASIS();
    FieldBindings f(kesti::table("BASIS"), &basis);
    bindTo(f);
    f.setBeginEdit([&basis] {
        basis.edit();
        return true;
    });
    f.bind(first_, "INDEX_INFL");
    f.bind(second_, "FIRM_NAME");

    // The last field is only a fragment that the message has to contain.
    struct Case {
        QLineEdit *editor;
        const char *text;
        const char *says;
    };
    // For a name the message quotes the character that windows-1251 lacks. In the last row the
    // euro sign fits, and the emoji is quoted whole although it takes two UTF-16 units.
    const Case refused[] = {
        {first_, "1.234", "не является допустимым значением поля"},   // 1234 or 1.234?
        {first_, "1e5", "не является допустимым значением поля"},
        {first_, "1,2,3", "не является допустимым значением поля"},
        {second_, "Jürgen", "«ü»"},
        {second_, "Фирма \u20ac\U0001F600", "«\U0001F600»"},
    };
    for (const Case &c : refused) {
        messages_.clear();
        retype(c.editor, QString::fromUtf8(c.text));
        EXPECT_FALSE(f.flushAll()) << c.text;
        // Counted from before the typing, so keystrokes and flush together give exactly one
        // message.
        ASSERT_EQ(messages_.size(), 1) << c.text;
        EXPECT_TRUE(messages_[0].contains(QString::fromUtf8(c.says))) << messages_[0].toStdString();
        EXPECT_TRUE(c.editor->hasFocus());
        // The buffer keeps its last value; the text stays for the user to mend.
        EXPECT_EQ(c.editor->text(), QString::fromUtf8(c.text));
        // Cancel drops what valid beginnings such as the "1" of "1e5" may have left in the buffer.
        // loadAll then replaces the refused text, which would otherwise fail the next flushAll, as
        // that covers both editors.
        basis.cancel();
        f.loadAll();
    }
    EXPECT_EQ(basis.asText("FIRM_NAME"), QStringLiteral("Фирма"));

    retype(first_, QStringLiteral("1,08"));
    retype(second_, QStringLiteral("Фирма €"));   // the euro sign has a windows-1251 byte
    ASSERT_TRUE(f.flushAll());
    basis.post();
    EXPECT_EQ(basis.asDouble("INDEX_INFL"), 1.08);
    EXPECT_EQ(basis.asText("FIRM_NAME"), QStringLiteral("Фирма €"));
}

TEST_F(Binding, IntegersAndListsOfChoices)
{
    QLocale::setDefault(QLocale::c());
    TTable &basis = db_.BASIS();
    FieldBindings f(kesti::table("BASIS"), &basis);
    bindTo(f);
    f.setBeginEdit([&basis] {
        basis.edit();
        return true;
    });
    auto *decimals = new QComboBox(&window_);
    decimals->addItems({"0", "1", "2", "3"});
    f.bind(first_, "RABOT");
    f.bind(decimals, "DECIMAL");

    // A blank between digits groups them even in the C locale, which has no such separator.
    retype(first_, QStringLiteral("12 000"));
    EXPECT_EQ(basis.asInt("RABOT"), 12000);
    // A fraction, a number beyond 32 bits and a stray letter. No cancel is needed between them
    // because retype replaces the whole text.
    for (const char *bad : {"1,5", "99999999999", "12a"}) {
        messages_.clear();
        retype(first_, QString::fromLatin1(bad));
        EXPECT_FALSE(f.flushAll()) << bad;
        EXPECT_EQ(messages_.size(), 1) << bad;
    }
    retype(first_, QString());
    decimals->setCurrentIndex(2);
    // Qt sends activated only for a choice made by the user, so setCurrentIndex alone would not
    // pass for one.
    emit decimals->activated(2);
    ASSERT_TRUE(f.flushAll());
    basis.post();
    // An emptied number field is stored as null and not as 0.
    EXPECT_TRUE(basis.value("RABOT").isNull());
    EXPECT_EQ(basis.asInt("DECIMAL"), 2);
    // Another row or a closed table reloads every editor.
    basis.edit();
    // The value is set on the table and not in the editor: the list must follow to 3, and back to
    // the posted 2 on cancel.
    basis.setValue("DECIMAL", 3);
    EXPECT_EQ(decimals->currentText(), QStringLiteral("3"));
    basis.cancel();
    EXPECT_EQ(decimals->currentText(), QStringLiteral("2"));
    // Closed while the bindings still exist: the editors must empty and lock themselves. TearDown
    // then finds no open connection.
    db_.close();
    EXPECT_EQ(decimals->currentIndex(), -1);
    EXPECT_TRUE(first_->isReadOnly());
}

TEST_F(Binding, ADatePickerWritesItsDateAndShowsItsFallbackForAnEmptyValue)
{
    TTable &basis = db_.BASIS();
    FieldBindings f(kesti::table("BASIS"), &basis);
    bindTo(f);
    f.setBeginEdit([&basis] {
        basis.edit();
        return true;
    });
    auto *start = new QDateEdit(&window_);
    const QDate fallback(2001, 2, 3);
    f.bind(start, "START", fallback);
    EXPECT_EQ(start->date(), fallback);   // the period has no start yet
    // A date editor has to show some date, but showing the fallback is not a change: the row stays
    // out of editing and START stays null.
    EXPECT_FALSE(basis.isEditing());
    start->setDate(QDate(2020, 1, 1));     // as the user's change reports it
    EXPECT_TRUE(basis.isEditing());
    EXPECT_EQ(basis.value("START").toDate(), QDate(2020, 1, 1));
    basis.cancel();
    EXPECT_EQ(start->date(), fallback);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the variable when the application object is created, so it is set before that. A
    // platform chosen from outside is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Must exist before the first widget, and the fixture holds a window as a member.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
