// The conversion dialog on the offscreen platform.
#include "conversion/ui/tvalutform.h"
#include "data/error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kesti;

namespace {

// The two refusal texts the dialog is expected to pass to its messenger. Case::message points at
// one of them, or is null when the rates are to be accepted.
const QString kUnreadable = QStringLiteral("Вы не ввели курсы валют или ввели недопустимые значения!!!");
const QString kNotPositive = QStringLiteral("Курсы валют должны быть больше \"0\"");

class Dialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // What the dialog would tell the user is collected here, so a test can check both the
        // wording and the number of messages.
        form.setMessenger([this](QWidget *, const QString &text) { messages << text; });
    }
    // Runs the dialog modally, lets `act` work inside it, and returns the
    // flag it left.
    QString run(const std::function<void()> &act)
    {
        // The timer has to be armed before exec(), which blocks until the dialog closes. With a
        // delay of zero it fires from the event loop that exec() starts, so `act` finds the dialog
        // already visible.
        QTimer::singleShot(0, &form, [this, act] {
            EXPECT_TRUE(form.isVisible());
            act();
            // If `act` left the dialog open, exec() would not return and the whole test program
            // would hang. The failure is recorded and the dialog is closed by its own button
            // instead.
            if (form.isVisible()) {
                ADD_FAILURE() << "still open";
                form.Button2->click();
            }
        });
        form.exec();
        return form.ValutResult;
    }
    // Sets every input, including the ones a case leaves at their defaults, so nothing stays over
    // from an earlier case. setText also works on a disabled box, which is how a case can put
    // garbage behind an unchecked CheckBox1.
    void rates(const char *start, const char *end, bool intra = false, const char *apr = "", const char *jul = "",
               const char *oct = "")
    {
        form.E_Start->setText(QString::fromUtf8(start));
        form.E_End->setText(QString::fromUtf8(end));
        form.CheckBox1->setChecked(intra);
        form.Edit1->setText(QString::fromUtf8(apr));
        form.Edit2->setText(QString::fromUtf8(jul));
        form.Edit3->setText(QString::fromUtf8(oct));
    }

    TValutForm form;
    QStringList messages;
};

TEST_F(Dialog, ControlsAndTheirStartingState)
{
    EXPECT_EQ(form.Label1->text(), "Новая валюта баланса:");
    EXPECT_EQ(form.CheckBox1->text(), "Проводить внутригодовую валютизацию");
    EXPECT_EQ(form.Label4->text(), " Основной отчетный период ");
    EXPECT_EQ(form.Label5->text(), " Внутригодовые показатели ");
    EXPECT_EQ(form.Label2->text(), "Курс валюты на");
    EXPECT_EQ(form.Label3->text(), "Курс валюты на");
    EXPECT_EQ(form.Label6->text(), "На 01.04");
    EXPECT_EQ(form.Label7->text(), "На 01.07");
    EXPECT_EQ(form.Label8->text(), "На 01.10");
    EXPECT_TRUE(form.Label6->font().bold());
    EXPECT_TRUE(form.DBText1->font().bold());
    EXPECT_EQ(form.Button1->text(), "Применить");
    EXPECT_EQ(form.Button2->text(), "Отменить");
    QStringList units;
    for (int i = 0; i < form.ComboBox1->count(); ++i)
        units << form.ComboBox1->itemText(i);
    EXPECT_EQ(units, QStringList({"руб.", "тыс. руб.", "млн. руб.", "млрд. руб.", "$ долл.", "$ тыс. долл.",
                                  "$ млн. долл.", "$ млрд. долл.", "€ евро", "€ тыс. евро", "€ млн. евро",
                                  "€ млрд. евро"}));
    EXPECT_TRUE(form.ComboBox1->isEditable());
    EXPECT_EQ(form.ComboBox1->currentText(), "");
    EXPECT_FALSE(form.CheckBox1->isChecked());
    // The element type is spelled out because line edits and labels are different pointer types,
    // from which a plain braced list could not deduce a common one.
    for (QWidget *w : std::initializer_list<QWidget *>{form.Edit1, form.Edit2, form.Edit3, form.Label5, form.Label6,
                                                       form.Label7, form.Label8})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Before the first run the flag is neither "1" (applied) nor "0" (cancelled).
    EXPECT_TRUE(form.ValutResult.isEmpty());
    EXPECT_GE(form.width(), 572);
    EXPECT_GE(form.height(), 181);
}

TEST_F(Dialog, TheBoxEnablesTheIntraYearRatesAndKeepsTheirTexts)
{
    // The text is set while the box is still disabled, so it has to survive both the enabling and
    // the disabling click.
    form.Edit2->setText("29,5");
    form.CheckBox1->click();
    for (QWidget *w : std::initializer_list<QWidget *>{form.Edit1, form.Edit2, form.Edit3, form.Label5, form.Label6,
                                                       form.Label7, form.Label8})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    form.CheckBox1->click();
    EXPECT_FALSE(form.Edit2->isEnabled());
    EXPECT_EQ(form.Edit2->text(), "29,5");
}

TEST_F(Dialog, TabVisitsTheRateBoxesOnly)
{
    // Tab passes over disabled widgets, so the three intra-year boxes must be enabled before the
    // full round can be walked.
    form.CheckBox1->setChecked(true);
    form.show();
    QApplication::setActiveWindow(&form);
    // Without an active window focusWidget() may be null, and the loop below dereferences it; the
    // two ASSERTs end the test before that can happen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_EQ(QApplication::focusWidget(), form.E_Start);
    QStringList visited;
    // The name is noted before Tab is pressed, so five rounds record five boxes and the fifth Tab
    // leads back to E_Start.
    for (int i = 0; i < 5; ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(visited, QStringList({"E_Start", "E_End", "Edit1", "Edit2", "Edit3"}));
    EXPECT_EQ(QApplication::focusWidget(), form.E_Start) << "and round again";
    form.CheckBox1->setChecked(false);
    form.E_End->setFocus();
    QTest::keyClick(form.E_End, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.E_Start) << "the disabled boxes are skipped";
    form.Button2->click();
}

struct Case {
    const char *name;
    const char *start, *end;
    bool intra;
    const char *apr, *jul, *oct;
    const QString *message;   // nullptr: applied
};

TEST_F(Dialog, ApplyChecksTheRatesAndStaysOpenOnARefusal)
{
    const Case cases[] = {
        {"empty start", "", "30", false, "", "", "", &kUnreadable},
        {"zero end", "28", "0", false, "", "", "", &kNotPositive},
        {"negative start", "-28", "30", false, "", "", "", &kNotPositive},
        {"garbage in 01.04, box unchecked", "28", "30", false, "abc", "", "", nullptr},
        {"empty 01.10, box checked", "28", "30", true, "29", "29,5", "", &kUnreadable},
        {"zero 01.04, box checked", "28", "30", true, "0", "29,5", "31", &kNotPositive},
        {"a point under a comma locale", "28.5", "30,5", false, "", "", "", nullptr},
        {"all five", "28", "30", true, "29", "29.5", "31", nullptr},
    };
    // One dialog serves all cases in turn, so a stale flag would show: the "1" of the garbage case
    // must become "0" in the refused case after it.
    for (const Case &c : cases) {
        messages.clear();
        rates(c.start, c.end, c.intra, c.apr, c.jul, c.oct);
        const QString result = run([&] {
            // An accepted Apply closes the dialog by itself. After a refusal it stays open, and
            // the cancel through Button2 both ends exec() and produces the "0" expected below.
            form.Button1->click();
            if (c.message) {
                EXPECT_TRUE(form.isVisible()) << c.name;
                EXPECT_EQ(form.E_Start->text(), QString::fromUtf8(c.start)) << c.name << ": input unchanged";
                form.Button2->click();
            }
        });
        if (c.message) {
            // Comparing the whole list also proves that a refusal gives exactly one message, even
            // where several boxes are blank.
            EXPECT_EQ(messages, QStringList{*c.message}) << c.name;
            EXPECT_EQ(result, "0") << c.name;
        } else {
            EXPECT_TRUE(messages.isEmpty()) << c.name << ": " << messages.join(" | ").toStdString();
            EXPECT_EQ(result, "1") << c.name;
        }
    }
}

TEST_F(Dialog, ASecondOpeningShowsThePreviousInputAndEscIsACancel)
{
    const QString first = run([&] {
        form.ComboBox1->setEditText("€ тыс. евро");
        rates("90,1", "95.2", true, "91", "92", "93");
        form.Button1->click();
    });
    ASSERT_EQ(first, "1");
    // The request is taken after the dialog has closed. "90,1" and "95.2" show that comma and
    // point may be mixed within one input.
    const ValutRequest r = form.request();
    EXPECT_EQ(r.unit, "€ тыс. евро");
    EXPECT_TRUE(r.intraYear);
    EXPECT_EQ(r.rates.start, 90.1);
    EXPECT_EQ(r.rates.end, 95.2);
    EXPECT_EQ(r.rates.oct, 93);

    // Esc must not leave the "1" of the earlier conversion behind.
    const QString second = run([&] {
        EXPECT_EQ(form.ComboBox1->currentText(), "€ тыс. евро");
        EXPECT_EQ(form.E_Start->text(), "90,1");
        EXPECT_EQ(form.E_End->text(), "95.2");
        EXPECT_TRUE(form.CheckBox1->isChecked());
        EXPECT_TRUE(form.Edit3->isEnabled());
        EXPECT_EQ(form.Edit3->text(), "93");
        QTest::keyClick(form.E_Start, Qt::Key_Escape);
    });
    EXPECT_EQ(second, "0");

    // request() goes by the texts as they are at the time of the call, not by what was applied
    // earlier: a zero typed now makes it throw, although the first run ended with "1".
    form.E_End->setText("0");
    EXPECT_THROW(form.request(), Error);
}

} // namespace
