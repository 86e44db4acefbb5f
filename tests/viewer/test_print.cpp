// Pages users print, keep and send: the PDF and the print of the page as
// the viewer shows it, copies that carry their picture wherever they are
// saved, the status line that says where a copy went, Esc.
#include "support.h"
#include "viewer/kestiexp.h"
#include "viewer/trepform.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QElapsedTimer>
#include <QWebEngineView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace kestiexp;

namespace {

// The title has no quotation marks, unlike kFirm. The PDF test expects the file name proposed in
// the save dialog to end with exactly this text, so a character the viewer would change in a file
// name would break that check.
const QString kTitle = QStringLiteral("ООО Ромашка-Юг - Анализ ликвидности баланса");

// Runs `body` inside the viewer's own event loop: the hook gets the form while RepView is still
// running, pageShown starts the body, and closing the form lets RepView return. An ASSERT_ in the
// body leaves only the body; the form is still closed and the test goes on after this call, so
// what the body sets must be checked there and not assumed.
void inViewer(const QString &path, const std::function<void(TRepForm &)> &body)
{
    bool ran = false;
    setFormHook([&](TRepForm &form) {
        QObject::connect(&form, &TRepForm::pageShown, &form, [&form, &body, &ran] {
            // The flag is raised before the body runs because the body turns the event loop while
            // it waits. A second pageShown arriving then would otherwise start the body again
            // inside itself.
            if (ran)
                return;
            ran = true;
            body(form);
            form.close();
        });
        // The limit lies above the 180000 ms that a body gives one office job, so a single slow
        // job fails in its own wait first, with a more exact message. The form is the timer's
        // context, so the timer does nothing once the form is gone.
        QTimer::singleShot(200000, &form, [&form] {
            ADD_FAILURE() << "the viewer did not finish";
            form.close();
        });
    });
    // RepView returns a buffer the caller has to free. The byte arrays made by toAnsi live until
    // the end of the whole expression, so both pointers stay valid while the viewer is open.
    std::free(RepView(nullptr, toAnsi(path).constData(), toAnsi(kTitle).constData()));
    // The hook holds references to `body` and to the local flag, so it must not stay set after
    // this function returns.
    setFormHook({});
    EXPECT_TRUE(ran);
}

// The save dialog answers with `name` (empty: cancel), noting the filters.
struct SaveAnswer {
    explicit SaveAnswer(QString name) : name_(std::move(name))
    {
        // The runner keeps a pointer to this object, so the object has to stay where it was built
        // until the dialog has been answered. There is one runner for the program: a new
        // SaveAnswer takes the place of the one before, and the destructor leaves none.
        setSaveDialogRunner([this](QFileDialog &dialog) {
            // Both values are read before selectFile, which would replace the name proposed by the
            // viewer with the answer.
            filters = dialog.nameFilters();
            proposed = dialog.selectedFiles().value(0);
            if (name_.isEmpty())
                return int(QDialog::Rejected);
            dialog.selectFile(name_);
            return int(QDialog::Accepted);
        });
    }
    ~SaveAnswer() { setSaveDialogRunner({}); }
    QStringList filters;
    QString proposed;

private:
    QString name_;
};

// Gives the standard output as UTF-8, or an empty string when the program does not start, takes
// over a minute or ends with a nonzero code. Callers can't tell these from a program that printed
// nothing, so they have to look for text that must be there.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool havePoppler()
{
    // One tool stands for the whole package: pdfinfo, pdffonts and pdftoppm are used below without
    // a check of their own.
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// Text, page size and fonts of a PDF as poppler reads them.
void expectReportPdf(const QString &pdf)
{
    ASSERT_TRUE(readAll(pdf).startsWith("%PDF-")) << pdf.toStdString();
    // The "-" sends the text to standard output. simplified() turns line breaks and runs of blanks
    // into single blanks, so two neighbouring table cells read as "Выручка 1500,00" however
    // pdftotext spaces them.
    const QString text = run("pdftotext", {pdf, "-"}).simplified();
    EXPECT_TRUE(text.contains(kFirm)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Выручка 1500,00"))) << text.toStdString();
    const QString info = run("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
    // The first two lines of pdffonts are the column heads and a row of dashes; the fonts start at
    // the third. The list must not be empty, because the loop below would pass over no fonts
    // without checking anything.
    const QStringList fonts = run("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_FALSE(fonts.isEmpty());
    for (const QString &font : fonts)
        EXPECT_TRUE(font.simplified().split(' ').contains("yes")) << font.toStdString();
}

// A printed page: the web engine prints pictures of its pages, so the
// file printer's PDF is looked at, not read: A4, and on its first page
// the text (dark) and the liquidity picture (red).
void expectPrintedPdf(const QString &pdf)
{
    ASSERT_TRUE(readAll(pdf).startsWith("%PDF-")) << pdf.toStdString();
    const QString info = run("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
    QTemporaryDir out;
    // At 50 dots an inch an A4 page is about 413 by 585 pixels, small enough to look at one by
    // one. With -singlefile the picture is named page.png; otherwise a page number would be added
    // to the name and the load below would find nothing.
    run("pdftoppm", {"-r", "50", "-png", "-f", "1", "-l", "1", "-singlefile", pdf, out.filePath("page")});
    const QImage image(out.filePath("page.png"));
    ASSERT_FALSE(image.isNull());
    int dark = 0, red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each comparison adds 0 or 1. The limits leave room for colours blended by the small
            // scale, and the two counts can't overlap: pure red (255, 0, 0) fails the first test
            // at its red part, and white fails both.
            dark += c.red() < 100 && c.green() < 100 && c.blue() < 100;
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    // Both limits are a tiny part of the roughly 240000 pixels, enough to tell a drawn page from a
    // blank one without depending on the exact layout.
    EXPECT_GT(dark, 200);
    EXPECT_GT(red, 100);
}

// The wait keeps handling events, which lets the form go on working and deliver its signals while
// a body stands here. It returns as soon as `done` is true, and false when the time runs out.
bool waitFor(const std::function<bool()> &done, int ms = 60000)
{
    return QTest::qWaitFor(done, ms);
}

} // namespace

TEST(ViewerPdf, SavesThePageAsShownAndKeepsTheOldFileWhenItCannot)
{
    if (!havePoppler())
        GTEST_SKIP() << "poppler-utils missing";
    Workspace ws;
    MessageRecorder messages;
    const QString path = ws.report(QStringLiteral("2-04"), reportPage(kFirm));
    QTemporaryDir elsewhere;
    const QString pdf = elsewhere.filePath(QStringLiteral("страница"));   // the extension comes with the type

    inViewer(path, [&](TRepForm &form) {
        {
            SaveAnswer answer(pdf);
            // The result starts as the opposite of what is expected, here and in the failing case
            // below, so only a value delivered by pdfDone can satisfy the check.
            bool ok = false, done = false;
            QObject scope;   // the connection ends with the block
            QObject::connect(&form, &TRepForm::pdfDone, &scope, [&](bool result) {
                ok = result;
                done = true;
            });
            form.SavePdf->trigger();
            // trigger() returns with the PDF still being made: the dialog has been answered by
            // then, but the file is finished later from the event loop. Until pdfDone the form has
            // to refuse other saves.
            EXPECT_TRUE(form.isBusy());
            EXPECT_FALSE(form.SaveAs->isEnabled());
            ASSERT_TRUE(waitFor([&] { return done; }));
            EXPECT_TRUE(ok);
            EXPECT_FALSE(form.isBusy());
            EXPECT_EQ(answer.filters, QStringList{QStringLiteral("Документ PDF (*.pdf)")});
            EXPECT_TRUE(answer.proposed.endsWith(kTitle)) << answer.proposed.toStdString();
            EXPECT_TRUE(form.StatusBar->currentMessage().contains(QDir::toNativeSeparators(pdf + ".pdf")));
        }
        expectReportPdf(pdf + ".pdf");

        // A folder that is not there: the system's reason, nothing written.
        const QString missing = elsewhere.filePath(QStringLiteral("нет/отчет.pdf"));
        {
            SaveAnswer answer(missing);
            bool done = false, ok = true;
            QObject scope;
            QObject::connect(&form, &TRepForm::pdfDone, &scope, [&](bool result) {
                ok = result;
                done = true;
            });
            form.SavePdf->trigger();
            ASSERT_TRUE(waitFor([&] { return done; }));
            EXPECT_FALSE(ok);
        }
        // A single text also shows that the successful save before it put up no message box.
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_TRUE(messages.texts[0].contains(QDir::toNativeSeparators(missing)));
        EXPECT_TRUE(messages.texts[0].contains("нет такого файла или папки"))
            << messages.texts[0].toStdString();
        // The first save left its success text in the status line; a failed one must not leave
        // that text standing.
        EXPECT_TRUE(form.StatusBar->currentMessage().isEmpty());
    });
}

TEST(ViewerPdf, CtrlPPrintsThroughThePreviewToAFilePrinter)
{
    if (!havePoppler())
        GTEST_SKIP() << "poppler-utils missing";
    Workspace ws;
    MessageRecorder messages;
    const QString path = ws.report(QStringLiteral("2-04"), reportPage(kFirm));
    QTemporaryDir elsewhere;
    const QString file = elsewhere.filePath(QStringLiteral("print.pdf"));
    bool previewed = false;
    // The preview asks the page to be drawn, as it does when it opens, and
    // the user prints to a file.
    setPrintPreviewRunner([&](QPrintPreviewDialog &preview) {
        previewed = true;
        QPrinter *printer = preview.printer();
        // The page layout is checked before anything here touches the printer, so these are the
        // viewer's own settings.
        EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::A4);
        EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Portrait);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        // The dialog is never run, so the signal is sent by hand, and the viewer's connected code
        // draws the page. The output format and file name must be set before this, since drawing
        // begins the output.
        emit preview.paintRequested(printer);
        return int(QDialog::Accepted);
    });
    inViewer(path, [&](TRepForm &form) {
        form.RepPreview->setFocus();
        // The web view hands keyboard focus to an inner widget, its focus proxy. The key goes
        // there when there is one, as a real key press would, which tests that the shortcut works
        // from within the page.
        QTest::keyClick(form.RepPreview->focusProxy() ? form.RepPreview->focusProxy() : form.RepPreview, Qt::Key_P,
                        Qt::ControlModifier);
        EXPECT_TRUE(waitFor([&] { return previewed; }, 10000));
        EXPECT_TRUE(form.StatusBar->currentMessage().contains(QDir::toNativeSeparators(file)));
    });
    // The runner refers to locals of this test and must not outlive them.
    setPrintPreviewRunner({});
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front().toStdString();
    expectPrintedPdf(file);
}

TEST(ViewerKeys, EscClosesTheViewerFromThePage)
{
    Workspace ws;
    const QString path = ws.report(QStringLiteral("2-04"), reportPage(kFirm));
    bool closed = false;
    // The hook is set here and not through inViewer, which closes the form itself and would hide
    // whether Esc did.
    setFormHook([&](TRepForm &form) {
        QObject::connect(&form, &TRepForm::pageShown, &form, [&form] {
            form.RepPreview->setFocus();
            QWidget *target = form.RepPreview->focusProxy() ? form.RepPreview->focusProxy() : form.RepPreview;
            QTest::keyClick(target, Qt::Key_Escape);
        });
        QObject::connect(&form, &QDialog::finished, &form, [&] { closed = true; });
        // A fallback so that a viewer deaf to Esc doesn't hang the run. It also makes `closed`
        // true, so the time limit of 50 seconds at the end is what tells Esc from this timer at
        // 60.
        QTimer::singleShot(60000, &form, [&form] { form.close(); });
    });
    QElapsedTimer clock;
    clock.start();
    std::free(RepView(nullptr, toAnsi(path).constData(), toAnsi(kTitle).constData()));
    setFormHook({});
    EXPECT_TRUE(closed);
    EXPECT_LT(clock.elapsed(), 50000);
}

TEST(ViewerCopies, HtmlCopiesCarryTheirPictureWhereverTheyGo)
{
    Workspace ws;
    MessageRecorder messages;
    UrlRecorder urls;
    const QString path = ws.report(QStringLiteral("2-04"), reportPage(kFirm));
    QTemporaryDir elsewhere;
    const QString saved = elsewhere.filePath(QStringLiteral("копия.htm"));
    inViewer(path, [&](TRepForm &form) {
        SaveAnswer answer(saved);
        // Saving and opening an HTML copy need no office, and the status line is checked right
        // after each action without waiting.
        form.ToolButton7->click();
        EXPECT_TRUE(form.StatusBar->currentMessage().contains(QDir::toNativeSeparators(saved)));
        form.OpenHtml->trigger();
        // The status line names the copy and the program, until the next action.
        EXPECT_EQ(form.StatusBar->currentMessage(),
                  QStringLiteral("Копия %1 открыта в браузере").arg(QDir::toNativeSeparators(path + "1.htm")));
    });
    EXPECT_TRUE(messages.texts.empty());
    // One address only: the copy saved through the dialog is not opened.
    ASSERT_EQ(urls.opened.size(), 1);
    for (const QString &copy : {saved, path + "1.htm"}) {
        SCOPED_TRACE(copy.toStdString());
        const QByteArray bytes = readAll(copy);
        EXPECT_FALSE(bytes.contains("Images/2-4.gif"));
        // The picture has to be inside the page as base64 data; a link, even a full path, would
        // not pass.
        EXPECT_TRUE(bytes.contains("src=\"data:image/gif;base64,"));
        // The rest of the page is as the writer left it.
        EXPECT_TRUE(bytes.startsWith(reportPage(kFirm).left(200)));
        EXPECT_TRUE(bytes.endsWith("</center></body></html>\r\n"));
    }
    // Moved away from Temp/, the saved copy still shows its picture.
    QTemporaryDir other;
    const QString moved = other.filePath(QStringLiteral("2-04.htm"));
    ASSERT_TRUE(QFile::rename(saved, moved));
    QWebEngineView view;
    view.resize(700, 500);
    view.show();
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
    // The type names windows-1251 because raw bytes are handed over. The base address is the new
    // place, so a relative picture link would be looked for beside the moved file, where there is
    // no Images folder.
    view.setContent(readAll(moved), "text/html;charset=windows-1251", QUrl::fromLocalFile(moved));
    ASSERT_TRUE(waitFor([&] { return loaded; }, 20000));
    int red = 0;
    // The end of loading doesn't mean the page has been painted, so the view is grabbed again and
    // again until enough red appears.
    ASSERT_TRUE(waitFor([&] {
        const QImage image = view.grab().toImage();
        // The count starts anew for each grab; otherwise a few stray pixels would add up over the
        // attempts and pass the limit.
        red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 240 && c.green() < 20 && c.blue() < 20;
            }
        return red > 1000;
    }, 20000)) << red;
}

TEST(ViewerCopies, BrowserThatCannotStartIsReportedWithItsReason)
{
    Workspace ws;
    MessageRecorder messages;
    const QString path = ws.report(QStringLiteral("2-04"), reportPage(kFirm));
    // The opener reports failure without starting anything, which takes the place of a desktop
    // with no working browser.
    setBrowserOpener([](const QString &) { return false; });
    inViewer(path, [&](TRepForm &form) { form.OpenHtml->trigger(); });
    setBrowserOpener({});
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.texts[0].contains(QDir::toNativeSeparators(path + "1.htm")));
    EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("xdg-open")));
}

// The office writes the copy, and opening it fails with the system's reason.
class FailingShowOffice : public ShowRecordingOffice {
public:
    using ShowRecordingOffice::ShowRecordingOffice;
    // While `fail` is false the call is recorded as usual; a failing call leaves nothing in
    // `shown`.
    bool show(Kind kind, const QString &file) override
    {
        if (!fail)
            return ShowRecordingOffice::show(kind, file);
        return false;
    }
    // The viewer puts this text after the colon in its message, where the test below expects it
    // word for word.
    QString showFailure() const override { return QStringLiteral("нет такой программы"); }
    bool fail = false;
};

// What the office finds in a document or workbook: its own form of the
// file (written by LibreOffice itself) lists embedded pictures under
// Pictures/ and names linked ones by their path.
struct OfficePictures {
    bool embedded = false;
    bool linked = false;
    int count = 0;   // pictures kept inside
};
// Has the office convert the file to its open format and reads the resulting zip archive. If the
// conversion makes no file, all fields keep their defaults, so `linked` being false proves nothing
// unless `embedded` or `count` is checked too.
OfficePictures picturesIn(const QString &file, const QString &linkedName = QStringLiteral("2-4.gif"))
{
    QTemporaryDir profile, out;
    QProcess office;
    // The separate profile keeps this office from handing the job to another one that is already
    // running with the usual profile.
    office.start(QStringLiteral("soffice"),
                 {QStringLiteral("--headless"),
                  QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                  QStringLiteral("--convert-to"), file.endsWith(".xls") ? QStringLiteral("ods") : QStringLiteral("odt"),
                  QStringLiteral("--outdir"), out.path(), file});
    office.waitForFinished(180000);
    const QStringList made = QDir(out.path()).entryList(QDir::Files);
    if (made.isEmpty())
        return {};
    const QString zip = out.filePath(made.first());
    OfficePictures found;
    // With -Z1 unzip prints bare entry names, one a line. The entry for the folder itself ends in
    // a slash and is not counted.
    const QString listing = run("unzip", {"-Z1", zip});
    for (const QString &entry : listing.split(QLatin1Char('\n')))
        found.count += entry.startsWith(QStringLiteral("Pictures/")) && !entry.endsWith(QLatin1Char('/'));
    found.embedded = found.count > 0;
    // Linked: a picture's reference that points outside the file. The
    // document's text holds other matches (today's date, say), so only
    // the references are read.
    static const QRegularExpression reference(QStringLiteral("xlink:href=\"([^\"]*)\""));
    const QString content = run("unzip", {"-p", zip, "content.xml"});
    for (auto m = reference.globalMatch(content); m.hasNext();) {
        const QString target = m.next().captured(1);
        // For example, "Images/2-4.gif" or a full file address ending in it counts as linked,
        // while a target under "Pictures/" does not, whatever its name.
        found.linked |= !target.startsWith(QStringLiteral("Pictures/")) && target.contains(linkedName);
    }
    return found;
}

TEST(ViewerCopies, DocumentCopiesEmbedThePictureAndTheStatusNamesTheProgram)
{
    if (!officeAvailable())
        GTEST_SKIP() << "LibreOffice missing";
    Workspace ws;
    MessageRecorder messages;
    auto office = std::make_unique<FailingShowOffice>();
    // The plain pointer is taken before ownership moves to the viewer. It may be used only until
    // setOfficeBridge(nullptr) below, which is why `fail` is switched inside the body.
    FailingShowOffice *bridge = office.get();
    setOfficeBridge(std::move(office));
    const QString path = ws.report(QStringLiteral("2-04"), reportPage(kFirm));
    QTemporaryDir elsewhere;
    const QString saved = elsewhere.filePath(QStringLiteral("копия.doc"));
    inViewer(path, [&](TRepForm &form) {
        // This connects after the action has been started, so it relies on officeWorkDone coming
        // from the event loop and not from within trigger() or click().
        const auto wait = [&] {
            bool done = false;
            QObject scope;   // the connection ends with the wait
            QObject::connect(&form, &TRepForm::officeWorkDone, &scope, [&] { done = true; });
            return waitFor([&] { return done; }, 180000);
        };
        form.OpenWord->trigger();
        ASSERT_TRUE(wait());
        EXPECT_EQ(form.StatusBar->currentMessage(), QStringLiteral("Копия %1 открыта в LibreOffice Writer")
                                                        .arg(QDir::toNativeSeparators(path + "1.doc")));
        {
            SaveAnswer answer(saved);
            form.ToolButton5->click();
            // The next action clears what the last one said.
            EXPECT_TRUE(form.StatusBar->currentMessage().isEmpty());
            ASSERT_TRUE(wait());
        }
        // From here the copy is still written but can't be shown, so the status line must not say
        // it was opened.
        bridge->fail = true;
        form.OpenWord->trigger();
        ASSERT_TRUE(wait());
        EXPECT_TRUE(form.StatusBar->currentMessage().isEmpty());
    });
    setOfficeBridge(nullptr);
    ASSERT_EQ(messages.texts.size(), 1u);
    // The number is 2 although this is the third office job: the copy saved under a chosen name
    // used up no number. The one message belongs to this action, so the first two raised none.
    EXPECT_EQ(messages.texts[0], QStringLiteral("Копия %1 записана, но LibreOffice Writer не открылся: нет такой программы")
                                     .arg(QDir::toNativeSeparators(path + "2.doc")));
    // No temporary page is left beside the report.
    EXPECT_EQ(QDir(ws.path("Temp")).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("whole")), QStringList{});
    // One copy was opened from the menu and one saved through the dialog; both ways must put the
    // picture inside.
    for (const QString &doc : {path + "1.doc", saved}) {
        SCOPED_TRACE(doc.toStdString());
        const OfficePictures pictures = picturesIn(doc);
        EXPECT_TRUE(pictures.embedded);
        EXPECT_FALSE(pictures.linked);
    }
}

TEST(ViewerCopies, WorkbookCopiesEmbedThePicture)
{
    if (!officeAvailable())
        GTEST_SKIP() << "LibreOffice missing";
    Workspace ws;
    MessageRecorder messages;
    setOfficeBridge(std::make_unique<ShowRecordingOffice>());
    // The picture in a cell of the table, as the liquidity page has it.
    const QString path = ws.report(
        QStringLiteral("2-04"),
        reportPage(kFirm, QStringLiteral("<table border=\"1\"><tr><td><b>Формула:<br><img border=\"0\" "
                                         "src=\"Images/2-4.gif\" width=\"40\" height=\"40\"></b></td></tr></table>")));
    QTemporaryDir elsewhere;
    const QString saved = elsewhere.filePath(QStringLiteral("книга.xls"));
    inViewer(path, [&](TRepForm &form) {
        SaveAnswer answer(saved);
        bool done = false;
        QObject::connect(&form, &TRepForm::officeWorkDone, &form, [&] { done = true; });
        form.ToolButton6->click();
        ASSERT_TRUE(waitFor([&] { return done; }, 180000));
        EXPECT_TRUE(form.StatusBar->currentMessage().contains(QDir::toNativeSeparators(saved)));
    });
    setOfficeBridge(nullptr);
    EXPECT_TRUE(messages.texts.empty());
    // The workbook moved away from Temp/ still has its picture.
    QTemporaryDir other;
    const QString moved = other.filePath(QStringLiteral("2-04.xls"));
    // Only the workbook is moved, so a link relative to its old place would lead nowhere.
    ASSERT_TRUE(QFile::rename(saved, moved));
    const OfficePictures pictures = picturesIn(moved);
    EXPECT_TRUE(pictures.embedded);
    EXPECT_FALSE(pictures.linked);
    EXPECT_TRUE(readBackWithOffice(moved).contains(kFirm));
}

// The dynamics page shows its charts from Temp/Images/7-01-N.png: its
// document and workbook copies keep all three inside, moved anywhere.
TEST(ViewerCopies, TheDynamicsChartsAreInsideItsDocumentAndWorkbookCopies)
{
    if (!officeAvailable())
        GTEST_SKIP() << "LibreOffice missing";
    Workspace ws;
    MessageRecorder messages;
    setOfficeBridge(std::make_unique<ShowRecordingOffice>());
    QString lines;
    // The colours make the three pictures differ in content, so the count of four below doesn't
    // depend on whether the office stores equal pictures once.
    const Qt::GlobalColor colours[] = {Qt::red, Qt::darkGreen, Qt::blue};
    for (int i = 1; i <= 3; ++i) {
        QImage chart(120, 80, QImage::Format_RGB32);
        chart.fill(colours[i - 1]);
        // The charts must be on disk before the viewer makes its copies, as the page names them
        // only by a relative path.
        ASSERT_TRUE(chart.save(ws.path(QStringLiteral("Temp/Images/7-01-%1.png").arg(i))));
        lines += QStringLiteral("<p align=\"center\"><img src=\"Images/7-01-%1.png\" alt=\"Рисунок %1\"><br>"
                                "<font size=\"2\">Рисунок %1</font></p>\n").arg(i);
    }
    const QString path = ws.report(QStringLiteral("7-01"), reportPage(kFirm, lines));
    QTemporaryDir elsewhere, other;
    inViewer(path, [&](TRepForm &form) {
        for (QToolButton *button : {form.ToolButton5, form.ToolButton6}) {
            // The answer and the connection are made anew for each button, so the end of the
            // document's job can't be taken for the end of the workbook's.
            SaveAnswer answer(elsewhere.filePath(button == form.ToolButton5 ? "динамика.doc" : "динамика.xls"));
            bool done = false;
            QObject scope;
            QObject::connect(&form, &TRepForm::officeWorkDone, &scope, [&] { done = true; });
            button->click();
            ASSERT_TRUE(waitFor([&] { return done; }, 180000));
        }
    });
    setOfficeBridge(nullptr);
    EXPECT_TRUE(messages.texts.empty()) << (messages.texts.empty() ? "" : messages.texts[0].toStdString());
    for (const char *type : {"doc", "xls"}) {
        SCOPED_TRACE(type);
        const QString moved = other.filePath(QStringLiteral("7-01.") + type);
        ASSERT_TRUE(QFile::rename(elsewhere.filePath(QStringLiteral("динамика.") + type), moved));
        // This part of the name is common to all three charts, so a link left to any one of them
        // is found.
        const OfficePictures pictures = picturesIn(moved, QStringLiteral("7-01-"));
        EXPECT_EQ(pictures.count, 4);   // the three charts and the test page's own picture
        EXPECT_FALSE(pictures.linked);
    }
}

TEST(ViewerPdf, ClosingTheViewerWhileItsPdfIsMadeEndsCleanly)
{
    Workspace ws;
    MessageRecorder messages;
    const QString path = ws.report(QStringLiteral("2-04"), reportPage(kFirm));
    QTemporaryDir elsewhere;
    const QString pdf = elsewhere.filePath(QStringLiteral("x.pdf"));
    inViewer(path, [&](TRepForm &form) {
        SaveAnswer answer(pdf);
        // The dialog is answered within trigger(), so the SaveAnswer may go at the end of the body
        // while the PDF is still being made.
        form.SavePdf->trigger();
        EXPECT_TRUE(form.isBusy());
    });   // closed at once, the PDF under way
    // Gives late results time to arrive after the form has closed; a message box or a crash caused
    // by them would show up here.
    QTest::qWait(500);
    EXPECT_TRUE(messages.texts.empty());
    // Either no file or a whole one; never a half-written PDF.
    if (QFileInfo::exists(pdf))
        EXPECT_TRUE(readAll(pdf).trimmed().endsWith("%%EOF"));
    // No file with ".new" in its name, hidden or not, may stay behind beside the target.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden).filter(".new"), QStringList{});
}

TEST(ViewerData, SavesThePagesDataAndSaysWhyWhenThePageHasNone)
{
    Workspace ws;
    MessageRecorder messages;
    const QString path = ws.report(QStringLiteral("2-04"), reportPage(kFirm));
    const QByteArray data = "{\n  \"page\": \"2-04\"\n}\n";
    // The viewer looks for a page's data beside the page, under the page's full name with ".json"
    // added.
    writeFile(path + ".json", data);
    QTemporaryDir elsewhere;
    inViewer(path, [&](TRepForm &form) {
        {
            SaveAnswer answer(elsewhere.filePath(QStringLiteral("данные")));
            form.SaveData->trigger();
            EXPECT_EQ(answer.filters, QStringList{QStringLiteral("Данные страницы JSON (*.json)")});
            EXPECT_TRUE(form.StatusBar->currentMessage().contains(QStringLiteral("данные.json")));
        }
        // The source disappears while the viewer is open, so the second save has a valid target
        // but nothing to copy.
        QFile::remove(path + ".json");
        SaveAnswer again(elsewhere.filePath(QStringLiteral("снова.json")));
        form.SaveData->trigger();
    });
    // The copy must match byte for byte, line ends included.
    EXPECT_EQ(readAll(elsewhere.filePath(QStringLiteral("данные.json"))), data);
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("снова.json"))));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.texts[0].startsWith(QStringLiteral("Не удалось сохранить файл "))) << messages.texts[0].toStdString();
    EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("снова.json")));
}
