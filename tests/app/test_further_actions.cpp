// The further analyses in the main window: each has its work in the main
// menu and in the register's popup menu, and a run from the popup shows
// its page in the real viewer.
#include "support.h"

#include "analysis/analysis.h"
#include "app/program.h"
#include "../data/dbtest.h"

#include <QAction>
#include <QDialog>
#include <QMenu>

using namespace kesti;
using namespace kesti::app;
using kesti::test::answerModal;

namespace {

class FurtherActions : public kesti::test::ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        test::addPeriod(*p_->DB, QStringLiteral("АО Заря"));
        p_->DB->refresh();
        ASSERT_FALSE(p_->DB->BASIS().isEmpty());
    }
};

// Every action reachable under a menu, submenus included.
QStringList actionsUnder(const QMenu *menu)
{
    QStringList names;
    for (QAction *a : menu->actions()) {
        if (a->menu())
            names << actionsUnder(a->menu());
        else if (!a->isSeparator())
            names << a->objectName();
    }
    return names;
}

} // namespace

TEST_F(FurtherActions, EachIsEnabledInBothMenus)
{
    const auto all = analysis::analyses();
    ASSERT_EQ(all.size(), 44u);
    const QStringList main = actionsUnder(p_->MAIN->findChild<QMenu *>("MenuAnalysis"));
    const QStringList popup = actionsUnder(p_->MAIN->findChild<QMenu *>("PopupAnalysis"));
    for (size_t i = 0; i < all.size(); ++i) {
        const analysis::Analysis &a = all[i];
        const QString name = QString::fromLatin1(a.action);
        QAction *act = p_->MAIN->action(name);
        ASSERT_NE(act, nullptr) << a.action;
        EXPECT_TRUE(act->isEnabled()) << a.action;
        EXPECT_TRUE(act->property("hasHandler").toBool()) << a.action;
        EXPECT_TRUE(main.contains(name)) << a.action;
        EXPECT_TRUE(popup.contains(name)) << a.action;
        // The further analyses' pages are titled with their menu caption.
        if (i >= 11) {
            EXPECT_EQ(QStringLiteral(" - ") + act->text(), QString::fromUtf8(a.titleSuffix)) << a.action;
        }
    }
}

TEST_F(FurtherActions, ARunOfThePopupsEntryShowsThePage)
{
    ASSERT_TRUE(QDir(dir_.path()).mkpath("Temp"));
    // The popup holds the main window's own action.
    QAction *act = p_->MAIN->action("T6_13");
    ASSERT_TRUE(p_->MAIN->findChild<QMenu *>("PopupAnalysis")->findChild<QMenu *>("PopupAnalysisForm5")->actions().contains(act));
    QString title;
    answerModal<QDialog>([&](QDialog *d) {
        title = d->windowTitle();
        d->close();
    });
    act->trigger();
    EXPECT_EQ(title, QStringLiteral("АО Заря - Анализ состава и движения средств финансирования"));
    EXPECT_TRUE(QFile::exists(path("Temp/6-13")));
    // The run brought the closing row of form 5 section 4 up to date.
    EXPECT_FALSE(p_->DB->table("FORMA5_4").isEmpty());
}

TEST_F(FurtherActions, TheControlRatiosCloseBothAnalysisMenusUnderSummaryAnalysis)
{
    for (const char *menu : {"MenuAnalysis", "PopupAnalysis"}) {
        auto *analysis = p_->MAIN->findChild<QMenu *>(menu);
        ASSERT_TRUE(analysis) << menu;
        QAction *last = analysis->actions().last();
        ASSERT_TRUE(last->menu()) << menu;
        EXPECT_EQ(last->menu()->objectName(), "menuSummary");
        EXPECT_EQ(last->text(), "Сводный анализ");
        EXPECT_EQ(last->menu()->actions().last(), p_->MAIN->action("SummaryTable"));
    }
    EXPECT_EQ(p_->MAIN->action("T7_03")->text(), "Контрольные соотношения");
}
