/*
 * Drives the viewer through RepView, which holds its caller until the window closes, so each test
 * hands its checks to runViewer as a callback that runs while the window is still open. A hook set
 * before the call reaches the form, and pageShown starts the callback. The callback has to close
 * the form itself, or a timer does so and fails the test. The hook, the save dialog runner, the
 * office bridge and CopyCounter are shared by the whole process, so a test that sets one puts it
 * back or starts it afresh.
 */
#include "support.h"
#include "viewer/kestiexp.h"
#include "viewer/trepform.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace kestiexp;

namespace {

// Cyrillic on purpose of the checks below: the title passes through toAnsi and has to come back
// unchanged in windowTitle and ReportTitle.
const QString kTitle = QStringLiteral("ООО Ромашка-Юг - Анализ ликвидности баланса");

// Runs RepView with `onShown` called once the page is painted; a window
// that never gets there is closed after a while so the test can fail.
QByteArray runViewer(QWidget *host, const QString &path, const QString &title,
                     const std::function<void(TRepForm &)> &onShown)
{
    // The hook has to be set before RepView, because the form appears inside that call and nothing
    // here regains control until it closes.
    setFormHook([&](TRepForm &form) {
        QObject::connect(&form, &TRepForm::pageShown, &form, [&form, &onShown] { onShown(form); });
        // The form is the timer's context, so destroying the form also drops the pending shot.
        // pageShown does not stop the clock: the work done in onShown counts against the same 60
        // seconds.
        QTimer::singleShot(60000, &form, [&form] {
            ADD_FAILURE() << "the page was never shown";
            form.close();
        });
    });
    // The temporaries made by toAnsi live to the end of this full expression, which keeps both
    // pointers valid while the window is open. Taking constData() in an earlier statement would
    // leave them dangling.
    char *result = RepView(host, toAnsi(path).constData(), toAnsi(title).constData());
    // The hook refers to this call's onShown, so it is cleared before the function returns.
    setFormHook({});
    // A null result becomes an empty array, which then differs from the expected "1" instead of
    // crashing the test.
    QByteArray text(result ? result : "");
    std::free(result);
    return text;
}

QString plainText(TRepForm &form)
{
    QString text;
    bool done = false;
    // The page answers later, through the event loop. The wait below keeps events running until
    // the callback has set done.
    form.RepPreview->page()->toPlainText([&](const QString &t) {
        text = t;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000)) << "no text from the page";
    return text;
}

int redPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The comparison adds 0 or 1. A pixel of (241, 19, 19) counts and one of (240, 0, 0)
            // does not, which leaves room for slight colour shifts on the screen.
            count += c.red() > 240 && c.green() < 20 && c.blue() < 20;
        }
    return count;
}

} // namespace

TEST(Viewer, ShowsTheReportModallyInItsWindowOwnedByTheHost)
{
    Workspace ws;
    QMainWindow host;
    host.show();
    // A script on the page must not run: scripts are off.
    const QString path = ws.report(
        QStringLiteral("2-04"),
        reportPage(kFirm, QStringLiteral("<script>document.write('SCRIPT-RAN')</script>")));

    // The checks sit in a callback that a page never shown would skip, so this flag proves
    // afterwards that they ran.
    bool checked = false;
    const QByteArray result = runViewer(&host, path, kTitle, [&](TRepForm &form) {
        checked = true;
        EXPECT_EQ(form.windowTitle(), kTitle);
        EXPECT_EQ(form.parentWidget(), &host);
        EXPECT_TRUE(form.isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), &form);
        EXPECT_EQ(form.size(), QSize(740, 531));
        EXPECT_FALSE(form.windowIcon().isNull());
        EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_TRUE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(form.ToolBar1->height(), 35);
        EXPECT_EQ(form.StatusBar->height(), 22);
        EXPECT_TRUE(form.StatusBar->currentMessage().isEmpty());
        EXPECT_EQ(form.RepPreview->focusPolicy() & Qt::TabFocus, 0);

        // The nine buttons, left to right, with their hints and pictures.
        const struct {
            const char *name;
            const char *hint;
        } buttons[] = {
            {"ToolButton1", "Отправить в Microsoft Word"}, {"ToolButton2", "Отправить в Microsoft Excel"},
            {"ToolButton3", "Отправить в броузер"},        {"ToolButton4", nullptr},
            {"ToolButton5", "Сохранить в Microsoft Word"}, {"ToolButton6", "Сохранить в Microsoft Excel"},
            {"ToolButton7", "Сохранить в HTML"},           {"ToolButton8", nullptr},
            {"ToolButton9", "Выход"},
        };
        // Starting at -1 lets the first widget stand at x = 0; after that each one must lie
        // strictly further right.
        int left = -1;
        for (const auto &b : buttons) {
            SCOPED_TRACE(b.name);
            auto *widget = form.ToolBar1->findChild<QWidget *>(QString::fromLatin1(b.name));
            // A fatal assertion leaves only this callback, before Exit is triggered. The window
            // then stays open until the timer in runViewer closes it.
            ASSERT_NE(widget, nullptr);
            EXPECT_GT(widget->x(), left);
            left = widget->x();
            // A null hint marks a separator, which is checked for its width alone and need not be
            // a QToolButton.
            if (!b.hint) {
                EXPECT_EQ(widget->width(), 8);
                continue;
            }
            auto *button = qobject_cast<QToolButton *>(widget);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.hint));
            EXPECT_EQ(button->size(), QSize(33, 32));
            EXPECT_FALSE(button->icon().isNull());
            // value(0) gives an invalid size for an icon without pictures, so the comparison fails
            // rather than reading past an empty list.
            EXPECT_EQ(button->icon().availableSizes().value(0), QSize(26, 26));
        }

        // The page decoded from windows-1251, its picture found beside it,
        // and the script kept from running.
        const QString text = plainText(form);
        EXPECT_TRUE(text.contains(kFirm)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Выручка")));
        EXPECT_FALSE(text.contains(QStringLiteral("SCRIPT-RAN")));
        // On screen already when the viewer says the page is shown.
        EXPECT_GT(redPixels(form.screen()->grabWindow(form.winId()).toImage()), 1000);
        // Closes the window from inside the callback, which lets RepView return to runViewer.
        form.Exit->trigger();
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(result, QByteArray("1"));
    EXPECT_EQ(ReportFileName, path);
    EXPECT_EQ(ReportTitle, kTitle);
}

TEST(Viewer, AMissingReportShowsAnEmptyPage)
{
    Workspace ws;
    const QString path = ws.path(QStringLiteral("Temp/6-07"));
    // The starting text is not blank, so the check for an empty page also fails if the callback
    // never ran.
    QString text = QStringLiteral("not read");
    const QByteArray result = runViewer(nullptr, path, kTitle, [&](TRepForm &form) {
        text = plainText(form);
        form.close();
    });
    EXPECT_TRUE(text.trimmed().isEmpty()) << text.toStdString();
    EXPECT_EQ(result, QByteArray("1"));
    EXPECT_EQ(ReportFileName, path);
}

TEST(Viewer, ToolBarButtonsSendSaveAndClose)
{
    Workspace ws;
    UrlRecorder urls;
    MessageRecorder messages;
    // No program exists at this path, so the Word and Excel sends both end in the office error
    // that the recorder collects.
    useOffice(std::make_unique<LibreOfficeBridge>(QStringLiteral("/nonexistent/soffice")));
    const QString path = ws.report(QStringLiteral("2-02"), reportPage(kFirm));
    // Answers the save dialog without showing it. The chosen name has no extension, yet the file
    // is expected under the same name with ".htm".
    setSaveDialogRunner([](QFileDialog &dialog) {
        dialog.selectFile(QStringLiteral("Сохраненный"));
        return int(QDialog::Accepted);
    });
    // Zeroed because the count is process-wide. The browser send goes first, so its copy is
    // expected to end in "1.htm".
    CopyCounter = 0;

    bool closed = false;
    runViewer(nullptr, path, kTitle, [&](TRepForm &form) {
        // Each office send ends (here with the office error) before the next.
        for (QToolButton *button : {form.ToolButton3, form.ToolButton1, form.ToolButton2, form.ToolButton7}) {
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&form] { return !form.isBusy(); }, 30000));
        }
        QTest::mouseClick(form.ToolButton9, Qt::LeftButton);
        // Read straight after the click, so the window has to be hidden by the time the click has
        // been handled.
        closed = !form.isVisible();
    });
    // Both replacements outlive the window unless removed, and later tests would then run with
    // them.
    setSaveDialogRunner({});
    setOfficeBridge(nullptr);

    EXPECT_TRUE(closed);
    EXPECT_EQ(urls.opened, QList<QUrl>{QUrl::fromLocalFile(path + QStringLiteral("1.htm"))});
    EXPECT_EQ(messages.texts, (std::vector<QString>(2, officeErrorText())));   // Word, then Excel
    EXPECT_EQ(CopyCounter, 3);
    EXPECT_EQ(readAll(ws.path(QStringLiteral("Reports/Сохраненный.htm"))), wholePage(readAll(path)));
}
