// The main window's actions and menus, and the two small dialogs.
#include "support.h"

#include "app/actions.h"
#include "app/dialogs.h"
#include "app/mainwindow.h"
#include "app/program.h"

#include <QLabel>
#include <algorithm>
#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QUrl>

using namespace kesti;
using namespace kesti::app;
using kesti::test::Messages;

namespace {

// Captions of a menu's entries, "-" for separators, "name>" for submenus.
QStringList entries(const QMenu *menu)
{
    // Each entry becomes one string, so a whole menu is compared in order with one list. An action
    // without an object name appears by its caption, so a nameless entry still shows up in the
    // comparison.
    QStringList out;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            out << "-";
        else if (a->menu())
            out << a->text() + ">";
        else
            out << (a->objectName().isEmpty() ? a->text() : a->objectName());
    }
    return out;
}

// Stands in for the browser and the mail program. QDesktopServices finds the handler by its method
// name through the meta-object, hence Q_OBJECT, the slot and the moc file included at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // The name must stay the same as the "open" given to setUrlHandler. Addresses are kept in the
    // order of the clicks, repeats included.
    void open(const QUrl &url) { urls << url; }
};

} // namespace

TEST(MainWindow, EveryActionHasItsNameCaptionShortcutCategoryAndEnabling)
{
    // The window stands alone, without a Program or a database, so the enabled column below is the
    // state straight after construction.
    TMAIN w;
    struct Case {
        const char *name, *category, *caption, *shortcut;
        bool enabled;
    };
    // A selection of the actions, not the full list; the total checked after the loop notices one
    // that is added or lost elsewhere.
    const Case cases[] = {
        {"DBConnect", "База данных", "Подключить", "", true},
        {"DBDisconnect", "База данных", "Отключить", "", false},
        {"DBIndex", "База данных", "Обновить", "", false},
        {"DBChange", "База данных", "Выбрать", "", true},
        {"DBBackup", "База данных", "Резервная копия…", "", false},
        {"DBRestore", "База данных", "Восстановить из копии…", "", false},
        {"DBUsers", "База данных", "Пользователи…", "", false},
        {"Add", "BASIS", "Добавить", "Ins", true},
        {"Save", "BASIS", "Сохранить", "Ctrl+S", false},
        {"Clear", "BASIS", "Очистить", "Ctrl+Space", false},
        {"Cancel", "BASIS", "Отмена", "Esc", false},
        {"Delete", "BASIS", "Удалить", "Ctrl+Del", true},
        {"Exit", "BASIS", "Выход", "Alt+X", true},
        {"Balans_Show", "Ввод", "Баланс", "Alt+F1", false},
        {"Form4_Show", "Ввод", "Форма № 4", "Alt+F4", false},
        {"Form2_God_Show", "Ввод", "Форма № 2", "", false},
        {"Valut", "", "Валютизация", "Ctrl+Alt+V", false},
        {"ImportEfiling", "BASIS", "Импорт отчетности (формат ФНС)…", "", false},
        {"ImportModernLines", "BASIS", "Ввод по новым формам…", "", false},
        {"About", "", "О программе", "", true},
        {"T2_02", "Вывод T2", "Сравнительный аналитический баланс", "", false},
        {"T6_07_2", "Вывод T6", "Состояние дебиторской и кредиторской задолженности - Метод №2", "", false},
        {"T3_12", "Вывод T3", "Динамика влияния факторов на рентабельность продаж, %", "", false},
        {"T7_01", "Вывод T7", "Динамика основных показателей", "", false},
        {"T7_02", "Вывод T7", "Заключение о финансовом состоянии", "", false},
        {"SummaryTable", "Вывод T7", "Сводная таблица организаций", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QAction *a = w.action(c.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->objectName(), c.name);
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption));
        // Compared as parsed key sequences, so the spelling in the table need not be the one the
        // window uses.
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.shortcut)));
        EXPECT_EQ(a->property("category").toString(), QString::fromUtf8(c.category));
        EXPECT_EQ(a->isEnabled(), c.enabled);
    }
    // 44 analyses, each waiting for its handler, backup and restore, the two imports, the table across firms
    // and the users' dialog: 69 actions in all.
    EXPECT_EQ(actionDefs().size(), 69u);

    // A handler enables an action, the further analyses as well.
    int runs = 0;
    // Off before setHandler and on after it, with no setEnabled between: giving the handler is
    // what enables the action. Each of the two actions runs its handler once, so the count is 2.
    EXPECT_FALSE(w.action("T2_06")->isEnabled());
    w.setHandler("T2_02", [&] { ++runs; });
    w.setHandler("T2_06", [&] { ++runs; });
    w.action("T2_02")->trigger();
    w.action("T2_06")->trigger();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(w.action("T2_06")->isEnabled());
}

// Menus are looked up by object name at any depth and flattened by entries(). A new or moved menu
// entry has to be entered in these lists too, separators included.
TEST(MainWindow, MenusHoldTheirEntriesInOrderAndThePopupMirrorsThem)
{
    TMAIN w;
    QStringList top;
    for (QAction *a : w.menuBar()->actions())
        top << a->text();
    EXPECT_EQ(top, (QStringList{"Файл", "Редактирование", "Ввод", "Анализ", "?"}));
    // The submenu is listed by its caption, while the actions are listed by name. DBIndex stands
    // both here and in the submenu.
    EXPECT_EQ(entries(w.findChild<QMenu *>("MenuFile")),
              (QStringList{"База данных КЕСТИ>", "DBIndex", "-", "Save", "-", "Exit"}));
    EXPECT_EQ(entries(w.findChild<QMenu *>("MenuDatabase")),
              (QStringList{"DBChange", "-", "DBConnect", "DBDisconnect", "-", "DBIndex", "-", "DBBackup",
                           "DBRestore", "-", "DBUsers"}));
    EXPECT_EQ(entries(w.findChild<QMenu *>("MenuEdit")), (QStringList{"Add", "Clear", "-", "Delete", "Cancel"}));
    auto *input = w.findChild<QMenu *>("MenuInput");
    EXPECT_EQ(entries(input), (QStringList{"Balans_Show", "-", "Form2_Show", "Form3_Show", "Form4_Show",
                                           "Form5_Show", "-", "Внутригодовые>", "-", "Valut",
                                           "ImportEfiling", "ImportModernLines"}));
    // Compares pointers: the default entry must be the window's own action, not a second one with
    // the same caption.
    EXPECT_EQ(input->defaultAction(), w.action("Balans_Show"));
    EXPECT_EQ(entries(w.findChild<QMenu *>("MenuAnalysis")),
              (QStringList{"Баланс>", "-", "Форма № 2>", "Форма № 3>", "Форма № 4>", "Форма № 5>", "-",
                           "Сводный анализ>"}));
    // The summary over the firm's periods: one submenu, in both menus.
    for (const char *analysis : {"MenuAnalysis", "PopupAnalysis"})
        EXPECT_EQ(entries(w.findChild<QMenu *>(analysis)->findChild<QMenu *>("menuSummary")),
                  (QStringList{"T7_01", "T7_02", "T7_03", "-", "SummaryTable"}))
            << analysis;
    EXPECT_EQ(entries(w.findChild<QMenu *>("MenuAnalysisForm5")),
              (QStringList{"T6_01", "-", "T6_02", "T6_03", "T6_03_2", "T6_05", "T6_04", "T6_04_02", "T6_07",
                           "T6_07_2", "-", "T6_8", "T6_10", "-", "T6_11", "T6_12", "-", "T6_13"}));
    // Only the number is held here, separators included, so a change of order within this menu
    // passes.
    EXPECT_EQ(entries(w.findChild<QMenu *>("MenuAnalysisBalance")).size(), 18);
    EXPECT_EQ(entries(w.findChild<QMenu *>("MenuHelp")), (QStringList{"MenuHelpContents", "-", "About"}));

    // After "Анализ>" and a separator the popup repeats the input menu entry for entry, so an
    // addition to one belongs in the other as well.
    EXPECT_EQ(entries(w.PopupMenu1),
              (QStringList{"Анализ>", "-", "Balans_Show", "-", "Form2_Show", "Form3_Show", "Form4_Show",
                           "Form5_Show", "-", "Внутригодовые>", "-", "Valut",
                           "ImportEfiling", "ImportModernLines"}));
    // The popup has submenus of its own under other object names, so their contents are compared
    // with those of the menu bar.
    EXPECT_EQ(entries(w.findChild<QMenu *>("PopupAnalysisForm2")),
              entries(w.findChild<QMenu *>("MenuAnalysisForm2")));
    EXPECT_EQ(w.PopupMenu1->defaultAction(), w.action("Balans_Show"));

    // "Справка" is enabled and does nothing.
    QAction *help = w.findChild<QAction *>("MenuHelpContents");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), "Справка");
    EXPECT_TRUE(help->isEnabled());
    // Created before the trigger so that a message shown by it would be collected; the check for a
    // modal widget covers a dialog that was opened without waiting.
    Messages m;
    help->trigger();
    EXPECT_TRUE(m.texts.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    EXPECT_EQ(w.windowTitle(), "КЕСТИ");
    // The sizes below are read only after the window is exposed, since the layout settles its
    // geometry when it is shown.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // 684 × 434 with room for the INN column and the row of the firm's
    // codes, the whole grid shown; more where the desktop's font needs it.
    EXPECT_GE(w.centralWidget()->height() + w.statusBar()->height(), 434);
    // QRect::bottom() is y + height - 1, so a grid ending exactly at the lower edge gives height -
    // 1 and passes.
    EXPECT_LE(w.DBGrid1->geometry().bottom(), w.centralWidget()->height());
    EXPECT_EQ(w.DBGrid1->height(), 198);
    // The base width grows by column 5 as it really is: were that column 100 wide, the window
    // would need at least 784.
    EXPECT_GE(w.width(), 684 + w.DBGrid1->columnWidth(5));
    EXPECT_GE(w.width(), w.centralWidget()->minimumSizeHint().width());
    // A label narrower than its size hint would show its caption cut off.
    for (QLabel *l : w.centralWidget()->findChildren<QLabel *>())
        EXPECT_GE(l->width(), l->sizeHint().width()) << l->objectName().toStdString();
}

// The signal is emitted by hand with an invalid index, because a window without a database has no
// row to click. The handler has to run without looking at the index, and setHandler also enables
// the action, which starts disabled.
TEST(MainWindow, DoubleClickOnTheGridRunsTheBalanceEntry)
{
    TMAIN w;
    int shown = 0;
    w.setHandler("Balans_Show", [&] { ++shown; });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    emit w.DBGrid1->doubleClicked(QModelIndex());
    EXPECT_EQ(shown, 1);
}

// The dialog is never shown here, so texts, sizes and the places of the buttons must already be
// set by its constructor.
TEST(SmallDialogs, ConfirmationHasItsTextsAndNoTabStops)
{
    TOKBottomDlg d;
    EXPECT_EQ(d.windowTitle(), "Удаление отчетного периода");
    EXPECT_GE(d.width(), 313);   // larger only where the font needs it
    EXPECT_GE(d.height(), 151);
    EXPECT_EQ(d.OKBtn->text(), "ДА");
    EXPECT_EQ(d.CancelBtn->text(), "НЕТ");
    // With no focus on either button, neither Tab nor Space can reach "ДА", and a deletion is not
    // confirmed by a stray key.
    EXPECT_EQ(d.OKBtn->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(d.CancelBtn->focusPolicy(), Qt::NoFocus);
    EXPECT_LT(d.OKBtn->x(), d.CancelBtn->x());
    auto *text = d.findChild<QLabel *>("Label1");
    EXPECT_EQ(text->text(), "Вы уверены, что хотите удалить\nзапись в базе данных КЕСТИ\n"
                            "без возможности дальнейшего\nвосстановления?");
    EXPECT_TRUE(text->font().bold());
    EXPECT_EQ(d.Image1->size(), QSize(73, 73));
}

TEST(SmallDialogs, AboutBoxHatchingIsDrawnOnEveryRepaint)
{
    TAboutBox box("https://kesti.test", "help@kesti.test");
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QColor shadow = box.palette().color(QPalette::Dark);
    const QColor face = box.palette().color(QPalette::Button);
    // With equal colours the pixel counts below would prove nothing.
    ASSERT_NE(shadow, face);
    // Points of the background on the diagonals x + y = i - 1 and i + 3.
    auto hatchPoints = [&] {
        // Every fortieth i is sampled, and every seventh x on its two diagonals. For i = 41 the
        // sums x + y are 40 and 44; x = 7 on the second gives y = 37. Points outside the box or
        // under a child widget are dropped, as the background is not visible there.
        std::vector<QPoint> pts;
        for (int i = 1; i < box.width() + box.height(); i += 40)
            for (int off : {-1, 3})
                for (int x = 0; x < box.width(); x += 7) {
                    const QPoint pt(x, i + off - x);
                    if (pt.y() >= 0 && pt.y() < box.height() && !box.childAt(pt))
                        pts.push_back(pt);
                }
        return pts;
    };
    const std::vector<QPoint> pts = hatchPoints();
    // Guards the share tested below, which would mean little for a handful of points, and the use
    // of pts.front().
    ASSERT_GT(pts.size(), 20u);
    for (int repaint = 0; repaint < 2; ++repaint) {
        const QImage img = box.grab().toImage();
        // More than four fifths must match, in whole numbers: of 21 points 21 * 4 / 5 is 16, so at
        // least 17 have to lie on a line.
        int onLine = 0;
        for (const QPoint &pt : pts)
            onLine += img.pixel(pt) == shadow.rgb();
        // The face-coloured strokes cross the diagonals at a few pixels.
        EXPECT_GT(onLine, int(pts.size()) * 4 / 5) << "repaint " << repaint;
        // Between the diagonals lies the plain face colour.
        EXPECT_EQ(img.pixel(pts.front() + QPoint(0, 2)), face.rgb());
        // Schedules a paint and lets the event loop carry it out, so the second round looks at a
        // box that has been painted again.
        box.update();
        QCoreApplication::processEvents();
    }
}

TEST(SmallDialogs, AboutBoxLinksOpenThroughTheDesktopAndLightUpUnderTheMouse)
{
    UrlCatcher catcher;
    // Handlers are registered per scheme for the whole process. Without them the clicks below
    // would start the desktop's own programs.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QDesktopServices::setUrlHandler("mailto", &catcher, "open");
    TAboutBox box("https://kesti.test", "help@kesti.test");
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.Version->text(), "Версия 1.0");
    EXPECT_EQ(box.SupportCaption->text(), "Техническая поддержка: ");
    EXPECT_EQ(box.SiteLabel->palette().color(QPalette::WindowText), QColor(Qt::blue));

    // The site's label and the program icon lead to the same address, so it is expected twice; the
    // mail label puts "mailto:" before its address.
    QTest::mouseClick(box.SiteLabel, Qt::LeftButton);
    QTest::mouseClick(box.ProgramIcon, Qt::LeftButton);
    QTest::mouseClick(box.MailLabel, Qt::LeftButton);
    EXPECT_EQ(catcher.urls, (QList<QUrl>{QUrl("https://kesti.test"), QUrl("https://kesti.test"),
                                         QUrl("mailto:help@kesti.test")}));

    // The enter and leave events are made by hand and delivered at once by sendEvent, so the
    // result does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(box.MailLabel, &enter);
    EXPECT_EQ(box.MailLabel->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(box.MailLabel->font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(box.MailLabel, &leave);
    EXPECT_EQ(box.MailLabel->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_FALSE(box.MailLabel->font().underline());

    QTest::mouseClick(box.OKButton, Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    // The registration would outlast this function while catcher does not, so later tests must not
    // find it.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("mailto");
}

#include "test_window.moc"
