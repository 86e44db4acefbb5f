// Russian standard dialogs and message boxes, and texts that show whole
// with whatever font the desktop gives.
#include "support.h"

#include "app/dialogs.h"
#include "app/elidedlabel.h"
#include "app/mainwindow.h"
#include "app/messages.h"
#include "app/program.h"
#include "app/setupdialog.h"

#include <QApplication>
#include <QDir>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace kesti;
using namespace kesti::app;
using kesti::test::answerModal;
using kesti::test::Messages;

namespace {

// One character from U+0400 to U+04FF is enough, so a caption that mixes in Latin letters passes,
// while one left wholly in English, such as "Cancel", fails.
bool hasCyrillic(const QString &s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x400 && c.unicode() < 0x500; });
}

// The application font for the length of a test.
class AppFont {
public:
    // The old font is saved in the initializer, before the body replaces it. Create the object
    // ahead of the widgets to be measured, so that they are built with the new font.
    explicit AppFont(const QFont &f) : old_(QApplication::font()) { QApplication::setFont(f); }
    ~AppFont() { QApplication::setFont(old_); }

private:
    QFont old_;
};

// Scales from the application font of the moment. It needs a font with a point size: pointSizeF()
// returns -1 for one set in pixels.
QFont scaled(double factor)
{
    QFont f = QApplication::font();
    f.setPointSizeF(f.pointSizeF() * factor);
    return f;
}

// Each label's whole text lies inside the label, and the label inside
// the window.
void expectWhole(QWidget *window)
{
    for (QLabel *l : window->findChildren<QLabel *>()) {
        // isVisibleTo() asks whether the label would show along with the window, so labels hidden
        // on purpose are passed over, as are empty ones.
        if (!l->isVisibleTo(window) || l->text().isEmpty())
            continue;
        SCOPED_TRACE(l->objectName().toStdString());
        // The size hint is the room the text asks for in the current font; a smaller label would
        // cut it.
        EXPECT_GE(l->width(), l->sizeHint().width());
        EXPECT_GE(l->height(), l->sizeHint().height());
        // A label may sit inside a nested panel, where its own position is relative to that panel;
        // mapTo() brings it into the window's coordinates before the comparison.
        const QRect inWindow(l->mapTo(window, QPoint(0, 0)), l->size());
        EXPECT_TRUE(window->rect().contains(inWindow)) << inWindow.x() << "," << inWindow.y() << " "
                                                       << inWindow.width() << "x" << inWindow.height();
    }
}

} // namespace

TEST(Russian, StandardDialogsAndContextMenusSpeakRussian)
{
    // The text field's own context menu.
    QLineEdit edit;
    // createStandardContextMenu() hands the menu over to the caller, who must delete it.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    // Without this an empty menu would pass, since the loop below would check nothing.
    ASSERT_FALSE(texts.isEmpty());
    for (const QString &t : texts)
        EXPECT_TRUE(hasCyrillic(t)) << t.toStdString();

    // The setup dialog's file picker.
    TFSetup setup;
    // show() returns at once, unlike exec(), so the test can go on to inspect the open dialog. The
    // object names looked up next belong to Qt's own file dialog widgets; a native picker would
    // not provide them.
    setup.OpenDB->show();
    auto *lookIn = setup.OpenDB->findChild<QLabel *>("lookInLabel");
    auto *box = setup.OpenDB->findChild<QDialogButtonBox *>("buttonBox");
    ASSERT_TRUE(lookIn && box);
    EXPECT_TRUE(hasCyrillic(lookIn->text())) << lookIn->text().toStdString();
    for (QAbstractButton *b : box->buttons())
        EXPECT_TRUE(hasCyrillic(b->text())) << b->text().toStdString();
    setup.OpenDB->reject();
}

TEST(Russian, MessageBoxesAreCaptionedWithTheProgramsNameAndHaveRussianButtons)
{
    QString caption;
    QStringList buttons;
    // The answer is set up before showMessage(), which does not return until the box is closed.
    // Caption and button texts are copied out while the box still exists, then the click on No
    // closes it and becomes the return value.
    answerModal<QMessageBox>([&](QMessageBox *m) {
        caption = m->windowTitle();
        for (QAbstractButton *b : m->buttons())
            buttons << b->text();
        m->button(QMessageBox::No)->click();
    });
    const auto answer = showMessage(nullptr, MessageKind::Question, QStringLiteral("Вопрос?"),
                                    QMessageBox::Yes | QMessageBox::No);
    test::clearModalAnswers();
    EXPECT_EQ(answer, QMessageBox::No);
    EXPECT_EQ(caption, "КЕСТИ");
    ASSERT_EQ(buttons.size(), 2);
    for (const QString &b : buttons)
        EXPECT_TRUE(hasCyrillic(b)) << b.toStdString();
}

TEST(Russian, FilePickerOpensOnTheProgramsOwnDatabasesAndStillOffersGdb)
{
    TFSetup d;
    // The preselected filter must be the first of the two, so a user who changes nothing sees
    // *.fdb files; *.gdb remains a second choice.
    EXPECT_EQ(d.OpenDB->selectedNameFilter(), "Файл СУБД Firebird (*.fdb)");
    EXPECT_EQ(d.OpenDB->nameFilters(),
              (QStringList{"Файл СУБД Firebird (*.fdb)", "Файл СУБД InterBase (*.gdb)"}));
    EXPECT_EQ(d.OpenDB->defaultSuffix(), "fdb");
}

TEST(TextsFit, DeleteConfirmationShowsItsLinesWholeAndGrowsWithTheFont)
{
    for (double factor : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(factor);
        // The guard of the previous pass has already restored the original font, so the factors do
        // not multiply: the last pass is 2.0 times the original, not 1.5 * 2.0 = 3.0.
        AppFont font(scaled(factor));
        TOKBottomDlg d;
        d.show();
        // Geometry is read after the window is exposed, when its layout has been applied; earlier
        // sizes may still be defaults.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        // 313 by 151 is a lower bound: a larger font may widen the dialog, a smaller one must not
        // shrink it below this.
        EXPECT_GE(d.width(), 313);
        EXPECT_GE(d.height(), 151);
        expectWhole(&d);
        auto *panel = d.findChild<QWidget *>("Bevel1");
        // geometry() is relative to the parent widget, so comparing it with d.rect() and with the
        // buttons' geometry holds as long as panel and buttons are direct children of the dialog.
        EXPECT_TRUE(d.rect().contains(panel->geometry()));
        for (QPushButton *b : {d.OKBtn, d.CancelBtn}) {
            EXPECT_TRUE(d.rect().contains(b->geometry()));
            EXPECT_FALSE(panel->geometry().intersects(b->geometry()));
            EXPECT_GE(b->width(), b->sizeHint().width());
        }
        EXPECT_LT(d.OKBtn->x(), d.CancelBtn->x());
    }
}

TEST(TextsFit, AboutBoxLogoKeepsItsCaptionInsideTheStrip)
{
    // The desktop's family, and a wide one.
    for (const QFont &family : {QApplication::font(), QFont(QStringLiteral("DejaVu Sans Mono"))}) {
        SCOPED_TRACE(family.family().toStdString());
        // The font is passed in as an argument, so the application font need not change here; the
        // picture keeps its 404 by 40 size whatever the family.
        const QImage logo = aboutLogo(family).toImage();
        ASSERT_EQ(logo.size(), QSize(404, 40));
        // The caption right of the name strip: ink inside, nothing on the
        // first and last rows, where a cut line would touch.
        int ink = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 125; x < 404; ++x) {
                // Anything but pure white counts as ink, including the grey pixels of smoothed
                // letter edges, so even a faint touch on row 0 or 39 is reported.
                const bool white = logo.pixel(x, y) == qRgb(255, 255, 255);
                if ((y == 0 || y == 39) && !white)
                    ADD_FAILURE() << "ink at the edge, " << x << "," << y;
                ink += !white;
            }
        // A caption that was not drawn at all would pass the edge check. The area has 279 * 40 =
        // 11160 pixels, and more than 500 must be inked.
        EXPECT_GT(ink, 500);
    }
}

TEST(TextsFit, AboutBoxAndSetupDialogShowEveryTextWhole)
{
    for (double factor : {1.0, 1.5}) {
        SCOPED_TRACE(factor);
        AppFont font(scaled(factor));
        TAboutBox about("https://kesti.test", "help@kesti.test");
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        expectWhole(&about);
        TFSetup setup;
        // Called before the measuring, because expectWhole() skips whatever labels are hidden at
        // that moment.
        setup.DRemoteExecute();
        setup.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
        expectWhole(&setup);
        setup.hide();
    }
}

TEST(AboutBox, LinksSayWhenNothingCanOpenThem)
{
    // No handler on this desktop: the offscreen platform opens nothing.
    Messages messages;
    // The collector above exists before the clicks, so the messages they cause land in it in click
    // order: the site first, the mail address second.
    TAboutBox box("https://kesti.test", "help@kesti.test");
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::mouseClick(box.SiteLabel, Qt::LeftButton);
    QTest::mouseClick(box.MailLabel, Qt::LeftButton);
    ASSERT_EQ(messages.texts.size(), 2);
    EXPECT_TRUE(messages.texts[0].contains("https://kesti.test")) << messages.texts[0].toStdString();
    EXPECT_TRUE(messages.texts[0].contains("браузер"));
    EXPECT_TRUE(messages.texts[1].contains("help@kesti.test")) << messages.texts[1].toStdString();
    EXPECT_TRUE(messages.texts[1].contains("почтовая программа"));
}

namespace {
class MainWindowTexts : public kesti::test::WorkFolder {};
} // namespace

TEST_F(MainWindowTexts, ALongDatabasePathIsShortenedInTheStatusBarNotTheWindowWidened)
{
    // Four nested folders of 38 characters each, 152 in all. The path keeps its final slash, so
    // the file name can be appended directly.
    const QString folder = path(QString("очень-длинное-имя-папки-с-отчетностью/").repeated(4));
    ASSERT_TRUE(QDir().mkpath(folder));
    ConnectParams params{folder + "kesti.fdb", {}, {}};
    // The database has to exist, and the settings have to name it, before createProgram() runs:
    // the program connects from those settings, and without a connection the status bar would not
    // show this path.
    createDatabase(params);
    writeLocalSettings(params.database);
    const std::unique_ptr<Program> p = createProgram();
    ASSERT_TRUE(p->DB->connected());
    TMAIN *main = p->MAIN.get();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    TMAIN plain;   // the same window with nothing in its status bar
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    // Equal widths show that the long text does not feed into the window's minimum or preferred
    // width.
    EXPECT_EQ(main->width(), plain.width());

    auto *status = main->findChild<TElidedLabel *>("StatusText");
    ASSERT_NE(status, nullptr);
    const QString whole = "АКТИВНАЯ БАЗА ДАННЫХ КЕСТИ: \"" + params.database + "\"";
    // text() must keep the full path although less is drawn; shownText() is the shortened form.
    EXPECT_EQ(status->text(), whole);
    const QString shown = status->shownText();
    // The cut falls in the middle: the caption at the start and the file name at the end both
    // survive, and the ellipsis stands for the folders between.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("АКТИВНАЯ БАЗА ДАННЫХ КЕСТИ: \"")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("kesti.fdb\"")) << shown.toStdString();
    // Having an ellipsis is not enough: the shortened text is measured in the label's own font
    // against the room inside its margins.
    EXPECT_LE(status->fontMetrics().horizontalAdvance(shown), status->contentsRect().width());
    EXPECT_TRUE(main->rect().contains(QRect(status->mapTo(main, QPoint(0, 0)), status->size())));
}
