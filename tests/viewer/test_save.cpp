/*
 * Runs the save buttons of TRepForm and inspects what they leave in the workspace's Reports
 * folder. The fixture sets the globals ReportFileName and ReportTitle and then builds the form. A
 * test puts a DialogScript in place, which answers the save dialog and records what it showed, and
 * calls press(), which clicks a button and waits until the form is idle. The script has to exist
 * before the click, or nothing would answer the dialog; message boxes are answered and collected
 * by the MessageRecorder.
 */
#include "support.h"
#include "viewer/trepform.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kestiexp;

namespace {

const QString kTitle = QStringLiteral("ООО Ромашка-Юг - Анализ ликвидности баланса");

// What the save dialog showed, and how the "user" answers it.
struct Shown {
    QString title;
    QString folder;
    QStringList filters;
    QString filter;
    QString proposed;
};
struct Answer {
    int type;        // 1..3 chosen before confirming, 0 keeps the preselected one
    QString name;    // typed into the name field; empty cancels
};

// Stands in for the user at the save dialog. The runner it installs holds a pointer to this
// object, so the object must stay in place while a save may open the dialog; the destructor takes
// the runner away again.
class DialogScript {
public:
    explicit DialogScript(std::deque<Answer> answers) : answers_(std::move(answers))
    {
        setSaveDialogRunner([this](QFileDialog &dialog) {
            const QStringList files = dialog.selectedFiles();
            // Recorded before an answer is applied, so filter and proposed hold what the program
            // preselected, not what the script picks.
            shown.push_back({dialog.windowTitle(), dialog.directory().absolutePath(), dialog.nameFilters(),
                             dialog.selectedNameFilter(), files.isEmpty() ? QString() : files.first()});
            if (!moveTo.isEmpty())
                QDir::setCurrent(moveTo);   // as a dialog may do while the user browses
            // An exhausted script cancels, so a form that brings the dialog back after a refused
            // overwrite ends there. An answer with an empty name is not removed from the queue, so
            // it would cancel later showings too.
            if (answers_.empty() || answers_.front().name.isEmpty())
                return int(QDialog::Rejected);
            const Answer answer = answers_.front();
            answers_.pop_front();
            // Types count from 1 and the filter list from 0: type 3 picks nameFilters().at(2).
            if (answer.type)
                dialog.selectNameFilter(dialog.nameFilters().at(answer.type - 1));
            dialog.selectFile(answer.name);
            return int(QDialog::Accepted);
        });
    }
    ~DialogScript() { setSaveDialogRunner({}); }

    std::vector<Shown> shown;
    QString moveTo;

private:
    std::deque<Answer> answers_;
};

enum class Content { Document, Workbook, Page };

// Word and Excel 97 files are OLE compound files; their main stream tells
// which one it is.
bool hasStream(const QByteArray &file, const char *stream)
{
    const QString name = QString::fromLatin1(stream);
    // Compound files store stream names as UTF-16, two bytes a character, so "Workbook" becomes a
    // 16-byte pattern. It is looked for anywhere in the file; the directory is not parsed.
    const QByteArray utf16(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
    return file.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") && file.contains(utf16);
}

// Judges by content, since a name such as Таблица.txt may hold a workbook. When the file reads as
// empty, the ASSERT ends this helper alone and the calling test carries on.
void expectContent(const QString &path, Content content, const QByteArray &page)
{
    const QByteArray bytes = readAll(path);
    ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();
    switch (content) {
    case Content::Document:
        EXPECT_TRUE(hasStream(bytes, "WordDocument"));
        break;
    case Content::Workbook:
        EXPECT_TRUE(hasStream(bytes, "Workbook"));
        break;
    case Content::Page:
        EXPECT_EQ(bytes, wholePage(page));
        break;
    }
}

class SaveAs : public ::testing::Test {
protected:
    void SetUp() override
    {
        page = reportPage(kFirm);
        ReportFileName = ws.report(QStringLiteral("2-04"), page);
        ReportTitle = kTitle;
        // Some tests assign ReportFileName again after this point and expect the click to use the
        // new value.
        form = std::make_unique<TRepForm>();
    }
    void TearDown() override
    {
        form.reset();
        setOfficeBridge(nullptr);
    }

    // Presses a save button and waits until the office work it started has ended.
    void press(int button)
    {
        switch (button) {
        case 5: form->ToolButton5->click(); break;
        case 6: form->ToolButton6->click(); break;
        case 7: form->ToolButton7->click(); break;
        default: FAIL() << "no save button " << button;
        }
        // qWaitFor keeps the event loop turning while it polls, so work that finishes through
        // events can end. The limit is two minutes.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !form->isBusy(); }, 120000));
    }
    QStringList reports() const { return QDir(ws.path(QStringLiteral("Reports"))).entryList(QDir::Files); }

    Workspace ws;
    MessageRecorder messages;
    QByteArray page;
    std::unique_ptr<TRepForm> form;
};

} // namespace

TEST_F(SaveAs, EachButtonOpensTheDialogWithItsTypeAndTheTypeAtCloseDecides)
{
    ASSERT_TRUE(officeAvailable()) << "LibreOffice (soffice) is needed";
    // Type 0 accepts what the button preselected, another value switches it. Button 6 with type 3
    // must therefore write a page although the dialog opened on the workbook type.
    const struct {
        int button;
        Answer answer;
        const char *file;
        Content content;
    } cases[] = {
        {5, {0, QStringLiteral("Баланс")}, "Баланс.doc", Content::Document},
        {6, {0, QStringLiteral("Баланс")}, "Баланс.xls", Content::Workbook},
        {7, {0, QStringLiteral("Баланс")}, "Баланс.htm", Content::Page},
        // switched in the dialog before confirming
        {6, {3, QStringLiteral("Сводка")}, "Сводка.htm", Content::Page},
        {7, {1, QStringLiteral("Сводка")}, "Сводка.doc", Content::Document},
        // a typed extension stays; the type still decides the content
        {5, {2, QStringLiteral("Таблица.txt")}, "Таблица.txt", Content::Workbook},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " from button " + std::to_string(c.button));
        DialogScript dialog({c.answer});
        press(c.button);
        ASSERT_EQ(dialog.shown.size(), 1u);
        const Shown &shown = dialog.shown.front();
        EXPECT_EQ(shown.title, QStringLiteral("Сохранить как..."));
        EXPECT_EQ(shown.filters, saveFilters());
        // Buttons 5, 6 and 7 map to filters 0, 1 and 2. This is the type at opening, before the
        // script switches it.
        EXPECT_EQ(shown.filter, saveFilters().at(c.button - 5));
        EXPECT_EQ(shown.folder, ws.path(QStringLiteral("Reports")));
        // the title exactly, with no folder and nothing added
        EXPECT_EQ(QFileInfo(shown.proposed).fileName(), kTitle);
        expectContent(ws.path(QStringLiteral("Reports/")) + QString::fromUtf8(c.file), c.content, page);
    }
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(reports().size(), 6);
}

TEST_F(SaveAs, CancellingSavesNothingAndSaysNothing)
{
    const QString working = QDir::currentPath();
    const QStringList before = QDir(working).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    DialogScript dialog({});
    press(6);
    EXPECT_EQ(dialog.shown.size(), 1u);
    EXPECT_TRUE(reports().isEmpty());
    // Catches a file written by a relative name, which would land here and not in Reports.
    EXPECT_EQ(QDir(working).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(QDir::currentPath(), working);
}

TEST_F(SaveAs, AnExistingFileIsReplacedOnlyWhenTheUserAgrees)
{
    const QString target = ws.path(QStringLiteral("Reports/Баланс.htm"));
    writeFile(target, "an earlier save");

    // "No" brings the dialog back; cancelling it then keeps the old file.
    {
        DialogScript dialog({{0, QStringLiteral("Баланс")}});
        // The first showing uses up the only scripted name. After No the dialog opens again, finds
        // no answer and is cancelled: two showings, one question.
        messages.answers = {QMessageBox::No};
        press(7);
        EXPECT_EQ(dialog.shown.size(), 2u);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_TRUE(messages.texts.front().contains(QStringLiteral("Баланс.htm")));
        EXPECT_EQ(readAll(target), QByteArray("an earlier save"));
    }
    {
        DialogScript dialog({{0, QStringLiteral("Баланс")}});
        messages.answers = {QMessageBox::Yes};
        press(7);
        EXPECT_EQ(dialog.shown.size(), 1u);
        EXPECT_EQ(readAll(target), wholePage(page));
    }
}

TEST_F(SaveAs, TheWorkingFolderComesBackAfterSavingAndAfterAnOfficeFailure)
{
    const QString working = QDir::currentPath();
    // A program path that does not exist makes the office saves fail whether or not LibreOffice is
    // installed.
    useOffice(std::make_unique<LibreOfficeBridge>(QStringLiteral("/nonexistent/soffice")));
    const struct {
        int button;
        const char *name;
        bool fails;
    } cases[] = {
        {7, "Копия", false},
        {5, "Документ", true},
        {6, "Книга", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.texts.clear();
        DialogScript dialog({{0, QString::fromUtf8(c.name)}});
        // The process really moves to Temp while the dialog is open, so the check on currentPath()
        // fails unless the save puts the folder back.
        dialog.moveTo = ws.path(QStringLiteral("Temp"));
        press(c.button);
        EXPECT_EQ(QDir::currentPath(), working);
        EXPECT_EQ(messages.texts, c.fails ? std::vector<QString>{officeErrorText()} : std::vector<QString>{});
    }
    EXPECT_EQ(reports(), QStringList{QStringLiteral("Копия.htm")});
}

TEST_F(SaveAs, SavingAsHtmlOntoTheReportItselfKeepsIt)
{
    // The report gets an .htm name so that typing its full path makes source and target the same
    // file.
    ReportFileName = ws.report(QStringLiteral("2-04.htm"), page);
    DialogScript dialog({{0, ReportFileName}});
    messages.answers = {QMessageBox::Yes};
    press(7);
    // Compared with page, not wholePage(page): the file must stay byte for byte as it was, with no
    // pictures put inside.
    EXPECT_EQ(readAll(ReportFileName), page);
}

// A copy that cannot be made says so, with the system's reason; a link
// under the chosen name is replaced, and what it pointed to is left alone.
TEST_F(SaveAs, SavingAsHtmlReportsAFailureAndNeverFollowsALink)
{
    {
        // The folder in this path does not exist. The name is typed without an extension, and the
        // message must show it with .htm added.
        DialogScript dialog({{0, ws.path(QStringLiteral("Reports/нет такой папки/Копия"))}});
        press(7);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_TRUE(messages.texts.front().startsWith(QStringLiteral("Не удалось сохранить файл ")))
            << messages.texts.front().toStdString();
        EXPECT_TRUE(messages.texts.front().contains(QStringLiteral("Копия.htm")));
    }
    messages.texts.clear();
    const QString outside = ws.path(QStringLiteral("чужой.htm"));
    // Writing through the link would change this file, so its text is compared again at the end.
    writeFile(outside, "not yours");
    const QString link = ws.path(QStringLiteral("Reports/Ссылка.htm"));
    ASSERT_TRUE(QFile::link(outside, link));
    {
        DialogScript dialog({{0, QStringLiteral("Ссылка")}});
        messages.answers = {QMessageBox::Yes};   // the overwrite question
        press(7);
    }
    // The one message is the overwrite question, so the save itself reported no error.
    EXPECT_EQ(messages.texts.size(), 1u);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(link), wholePage(page));
    EXPECT_EQ(readAll(outside), QByteArray("not yours"));
    EXPECT_EQ(reports(), QStringList{QStringLiteral("Ссылка.htm")});
}

// A page saved as HTML elsewhere carries the pictures it shows from its
// Images folder inside it; names that would lead out of that folder are
// not followed.
TEST_F(SaveAs, SavingAsHtmlTakesThePagesPicturesAlong)
{
    const QByteArray chart("\x89PNG\r\n\x1a\nchart", 13);
    writeFile(ws.path(QStringLiteral("Temp/Images/7-01-1.png")), chart);
    // Seen from Temp, where the report lies, Images/../../secret.png resolves to this file. It has
    // to exist, or the check below would pass for lack of anything to read.
    writeFile(ws.path(QStringLiteral("secret.png")), "not a picture of the page");
    // Four cases: a picture to embed, a path that climbs out, a name that is a folder, and a
    // missing file, which must not raise a message.
    page = reportPage(kFirm, QStringLiteral("<img src=\"Images/7-01-1.png\"><img src=\"Images/../../secret.png\">"
                                            "<img src=\"Images/..\"><img src=\"Images/нет.png\">"));
    ReportFileName = ws.report(QStringLiteral("7-01"), page);
    DialogScript dialog({{3, QStringLiteral("Динамика")}});
    press(7);
    EXPECT_TRUE(messages.texts.empty());
    const QByteArray saved = readAll(ws.path(QStringLiteral("Reports/Динамика.htm")));
    EXPECT_TRUE(saved.contains("src=\"data:image/png;base64," + chart.toBase64() + "\""));
    EXPECT_FALSE(saved.contains(QByteArray("not a picture of the page").toBase64()));
    for (const char *kept : {"src=\"Images/../../secret.png\"", "src=\"Images/..\""})
        EXPECT_TRUE(saved.contains(kept)) << kept;
    EXPECT_FALSE(QFileInfo::exists(ws.path(QStringLiteral("Reports/Images/7-01-1.png"))));
}
