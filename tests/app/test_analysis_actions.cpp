// The analysis actions of the main window: a run shows its page in the
// real report viewer with the cleaned title; a failure shows a message
// and no viewer.
#include "support.h"

#include "app/program.h"
#include "../data/dbtest.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>

using namespace kesti;
using namespace kesti::app;
using kesti::test::answerModal;
using kesti::test::Messages;

namespace {

class AnalysisActions : public kesti::test::ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        test::appendPeriod(*p_->DB, {{"FIRM_NAME", QStringLiteral("ООО Ромашка, г. Тула ")}, {"R_P", 2}});
        p_->DB->refresh();
        ASSERT_FALSE(p_->DB->BASIS().isEmpty());
    }
};

} // namespace

TEST_F(AnalysisActions, EveryAnalysisActionHasItsHandler)
{
    for (const char *name : {"T2_02", "T2_03", "T2_04", "T2_19", "T2_20", "T3_01", "T4_01", "T5_02", "T6_01",
                             "T6_07", "T6_07_2"}) {
        EXPECT_TRUE(p_->MAIN->action(name)->isEnabled()) << name;
        EXPECT_TRUE(p_->MAIN->action(name)->property("hasHandler").toBool()) << name;
    }
}

TEST_F(AnalysisActions, ARunShowsThePageInTheViewerWithTheCleanedTitle)
{
    ASSERT_TRUE(QDir(dir_.path()).mkpath("Temp"));
    QString title;
    bool shown = false;
    answerModal<QDialog>([&](QDialog *d) {
        title = d->windowTitle();
        shown = true;
        d->close();
    });
    p_->MAIN->action("T4_01")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(title, QStringLiteral("ООО Ромашка г Тула - Анализ движения собственного капитала"));
    EXPECT_TRUE(QFile::exists(path("Temp/4-01")));
    // The run wrote the closing row of form 3 for the period.
    EXPECT_FALSE(p_->DB->table("FORMA3").isEmpty());
}

// The OpenGL stack comes with the drawing context every window shares: none
// at the start, one made before the viewer's web engine loads, and the first
// page drawn in the viewer.
TEST_F(AnalysisActions, TheFirstPageBringsTheSharedDrawingContextTheStartDoesNot)
{
    p_->MAIN->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p_->MAIN.get()));
    EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);
    ASSERT_TRUE(QDir(dir_.path()).mkpath("Temp"));
    bool drawn = false;
    answerModal<QDialog>([&](QDialog *d) {
        QWidget *view = nullptr;
        for (QWidget *w : d->findChildren<QWidget *>())
            if (w->inherits("QWebEngineView"))
                view = w;
        ASSERT_NE(view, nullptr);
        // The page's text in dark on light: drawn once some pixel is dark.
        drawn = QTest::qWaitFor([&] {
            const QImage shot = view->grab().toImage();
            for (int y = 0; y < shot.height(); y += 2)
                for (int x = 0; x < shot.width(); x += 2)
                    if (qGray(shot.pixel(x, y)) < 96)
                        return true;
            return false;
        }, 20000);
        d->close();
    });
    p_->MAIN->action("T4_01")->trigger();
    EXPECT_TRUE(drawn);
    EXPECT_NE(QOpenGLContext::globalShareContext(), nullptr);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
}

TEST_F(AnalysisActions, AFailedRunShowsTheReasonAndNoViewer)
{
    // No Temp folder: the writer cannot create the page.
    Messages messages;
    p_->MAIN->action("T2_02")->trigger();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith(QStringLiteral("Анализ «Сравнительный аналитический баланс» не выполнен: ")))
        << messages.texts[0].toStdString();
    EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("Temp")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

namespace {

// Offices the viewer keeps for this process that still run.
int keptOfficesRunning()
{
    const QByteArray mark = "kesti-office-" + QByteArray::number(QCoreApplication::applicationPid()) + "-";
    int found = 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains(mark) || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        const qsizetype state = s.lastIndexOf(')') + 2;
        found += state > 1 && state < s.size() && s.at(state) != 'Z' && s.at(state) != 'X';
    }
    return found;
}

} // namespace

// The office the viewer keeps after a copy holds nothing of the program's:
// disconnecting lets the database go, and connecting takes it again.
TEST_F(AnalysisActions, AfterACopyToTheWordProcessorDisconnectAndConnectWork)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice missing";
    ASSERT_TRUE(QDir(dir_.path()).mkpath("Temp"));
    Messages messages;
    QString status;
    QStringList boxes;
    int dialogs = 0;
    answerModal<QDialog>([&](QDialog *d) {
        ++dialogs;
        // The viewer's own message, answered while this answer waits.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->accept();
            }
        });
        answer.start(20);
        auto *bar = d->findChild<QStatusBar *>("StatusBar");
        ASSERT_TRUE(bar);
        d->findChild<QAction *>("OpenWord")->trigger();
        EXPECT_TRUE(test::waitFor([&] { return !boxes.isEmpty() || !bar->currentMessage().isEmpty(); }, 180000));
        status = bar->currentMessage();
        d->close();
    });
    p_->MAIN->action("T2_02")->trigger();
    ASSERT_EQ(dialogs, 1);
    // Written (shown or not: the office here may lack its desktop part).
    EXPECT_TRUE(QFile::exists(path("Temp/2-021.doc"))) << status.toStdString() << boxes.join("\n").toStdString();
    ASSERT_EQ(keptOfficesRunning(), 1);

    p_->MAIN->action("DBDisconnect")->trigger();
    EXPECT_FALSE(p_->DB->connected());
    p_->MAIN->action("DBConnect")->trigger();
    EXPECT_TRUE(p_->DB->connected());
    EXPECT_EQ(messages.texts, QStringList{});
    EXPECT_EQ(keptOfficesRunning(), 1);
}
