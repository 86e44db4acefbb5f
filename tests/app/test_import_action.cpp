// The ImportEfiling action of the main window: the file dialog, the
// preview, the new period current in the register, several files at once.
#include "support.h"
#include "entry/calculated_lines.h"

#include "app/importaction.h"
#include "import/efiling.h"
#include "tests/data/dbtest.h"
#include "tests/import/support.h"
#include "tests/import/zipfile.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

using namespace kesti;
using namespace kesti::app;
using kesti::test::answerModal;
using kesti::test::Messages;

namespace {

// Each test queues its dialog answers first with choose and answerPreview, then triggers the
// action and checks what it left: the preview's text, the message boxes, the current record and
// the stored rows. The order matters, because the checks stand right after trigger() and the
// dialogs must be answered while it runs.
class ImportAction : public kesti::test::ProgramTest {
protected:
    void SetUp() override
    {
        // A fatal assertion only leaves the function it stands in, so without this wrapper a
        // failed base set-up would go on to use main_ below.
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        main_->show();
    }
    // Counts over a connection of its own, so a period shows up here only once the program has
    // committed it.
    double periods() { return test::Raw(db_).count("BASIS"); }
    // Chooses files in the real file dialog, as a user types their names.
    void choose(const QStringList &files)
    {
        // The list is copied into the handler, which runs after choose has returned and the
        // caller's temporary list is gone.
        answerModal<QFileDialog>([files](QFileDialog *d) {
            // The folder comes from the first file alone and the names below are bare, so the
            // files of one call must share a folder and the list must not be empty.
            d->setDirectory(QFileInfo(files.front()).absolutePath());
            QStringList names;
            // Quotes around each name let the dialog read several from one line, as in "a.xml"
            // "b.xml" "c.xml".
            for (const QString &f : files)
                names << QLatin1Char('"') + QFileInfo(f).fileName() + QLatin1Char('"');
            d->findChild<QLineEdit *>()->setText(names.join(QLatin1Char(' ')));
            // QFileDialog makes accept() protected, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(d, "accept");
        });
    }
    // Null for report or enabled means the test does not need it. The pointers are kept until the
    // dialog opens, so the variables behind them must outlive the trigger.
    void answerPreview(bool import, QString *report = nullptr, bool *enabled = nullptr)
    {
        // The text and the button state are read before the click, since the click ends the
        // dialog.
        answerModal<TImportPreview>([=](TImportPreview *p) {
            if (report)
                *report = p->Report->toPlainText();
            if (enabled)
                *enabled = p->ImportButton->isEnabled();
            (import ? p->ImportButton : p->CancelButton)->click();
        });
    }
    QAction *action() { return main_->action("ImportEfiling"); }

    // As a member it exists before SetUp runs, so boxes shown during set-up are collected too.
    Messages messages_;
};

TEST_F(ImportAction, InTheInputMenuAndThePopupWhileConnected)
{
    EXPECT_EQ(action()->text(), "Импорт отчетности (формат ФНС)…");
    EXPECT_TRUE(action()->isEnabled());
    // The popup holds the same QAction object as the input menu, so one enabled state serves both.
    EXPECT_TRUE(main_->PopupMenu1->actions().contains(action()));
    auto *input = main_->findChild<QMenu *>("MenuInput");
    ASSERT_TRUE(input);
    EXPECT_TRUE(input->actions().contains(action()));
    // Nothing has been edited at this point, so disconnecting has no unsaved change to ask about.
    main_->action("DBDisconnect")->trigger();
    EXPECT_FALSE(action()->isEnabled());
    main_->action("DBConnect")->trigger();
    EXPECT_TRUE(action()->isEnabled());
}

TEST_F(ImportAction, PreviewThenTheNewPeriodIsCurrent)
{
    choose({test::samplePath(1)});
    QString report;
    answerPreview(true, &report);
    action()->trigger();
    // A single file imported without trouble ends silently; the closing summary box belongs to
    // runs with several files.
    EXPECT_TRUE(messages_.texts.isEmpty()) << messages_.texts.join(" | ").toStdString();
    for (const char *part : {"Организация: ООО «Ромашка»", "ИНН: 7701234567, КПП 770101001", "Период: 01.01.2024 – 31.12.2024",
                             "Единица измерения: тыс. руб. (код по ОКЕИ 384)", "Контрольное число ИНН 7701234567 не сходится",
                             "Основные показатели, тыс. руб.:\n  1600 «БАЛАНС (актив)»: на 31.12.2024 — 12 300; на 31.12.2023 — 10 900\n  1300 «Итого по разделу III»",
                             "2110 «Выручка»: за 2024 год — 18 000; за 2023 год — 15 500\n  2200",
                             "Бухгалтерский баланс (форма №1) на конец отчетного периода — ",
                             "Стр. 150 «Прочие внеоборотные активы» (Бухгалтерский баланс (форма №1) на конец отчетного "
                             "периода и начало отчетного периода) — это строка 1120 «",
                             "Стр. 410 «Уставный капитал» (", "строка 1320 «Собственные акции, выкупленные у акционеров» без знака",
                             "Нет отчета об изменениях капитала: движение капитала (анализ 4.01) покажет нули"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(part))) << part << "\n" << report.toStdString();
    // No internal names: neither the program's tables nor the mapping's notation.
    for (const char *internal : {"BALANS", "FORMA", "|1320|", "neg(", "pos(", "←", ".KG"})
        EXPECT_FALSE(report.contains(QString::fromUtf8(internal))) << internal << "\n" << report.toStdString();
    // Looks for one Latin capital followed by three digits: A111 would match, while a plain line
    // code such as 1320 does not.
    const QRegularExpressionMatch column = QRegularExpression(QStringLiteral("\\b[A-Z]\\d{3}")).match(report);
    EXPECT_FALSE(column.hasMatch()) << column.captured().toStdString();

    TTable &b = p_->DB->BASIS();
    EXPECT_EQ(periods(), 1);
    EXPECT_EQ(b.asText("FIRM_NAME"), "ООО «Ромашка»");
    EXPECT_EQ(main_->DBGrid1->currentIndex().row(), b.recNo());
    EXPECT_EQ(p_->DB->table("BALANS").asDouble("A111"), 120);
    EXPECT_EQ(lineAmount(*p_->DB, "BALANS", "A300").toDouble(), 12300);

    // The same file again: the question, "Нет" changes nothing.
    messages_.answer = QMessageBox::No;
    // The earlier answers served the first run, so both dialogs are queued again. The question
    // about the existing period comes after the preview is accepted.
    choose({test::samplePath(1)});
    answerPreview(true);
    action()->trigger();
    ASSERT_EQ(messages_.texts.size(), 1);
    EXPECT_EQ(messages_.texts[0], "Период 01.01.2024 – 31.12.2024 для «ООО «Ромашка»» уже есть. Создать еще один?");
    EXPECT_EQ(periods(), 1);
}

// The file dialog opens in the working folder, wherever a file was last
// chosen from.
TEST_F(ImportAction, TheFileDialogOpensInTheWorkingFolder)
{
    // The first run moves the dialog to the sample's folder and cancels at the preview; the second
    // run then shows whether that folder was remembered.
    choose({test::samplePath(2)});
    answerPreview(false);
    action()->trigger();
    QString opened;
    answerModal<QFileDialog>([&opened](QFileDialog *d) {
        opened = d->directory().absolutePath();
        QMetaObject::invokeMethod(d, "reject");
    });
    action()->trigger();
    EXPECT_EQ(opened.toStdString(), QDir::current().absolutePath().toStdString());
}

TEST_F(ImportAction, CancelStoresNothingAndARefusedFileIsShown)
{
    choose({test::samplePath(2)});
    answerPreview(false);
    action()->trigger();
    EXPECT_EQ(periods(), 0);

    QTemporaryDir dir;
    QString text = test::sampleText(2);
    // Only the version attribute changes, so the refusal can be put down to the version alone.
    text.replace(QStringLiteral("ВерсФорм=\"5.09\""), QStringLiteral("ВерсФорм=\"5.01\""));
    const QString bad = test::writeFile(dir, QStringLiteral("old.xml"), test::windows1251(text));
    choose({bad});
    // A file refused on its own leads to a message box, so there is no preview to click through.
    answerModal<TImportPreview>([](TImportPreview *) {}, 0);
    action()->trigger();
    ASSERT_EQ(messages_.texts.size(), 1);
    // The list of versions is taken from the import code, so the expected text follows it when a
    // version is added.
    EXPECT_EQ(messages_.texts[0], "Версия формата 5.01 не поддерживается. Поддерживаются: " + import::supportedVersions() + ".");
    EXPECT_EQ(periods(), 0);
}

// A file cut short is told in Russian, naming it; no libxml2 English.
TEST_F(ImportAction, AFileCutShortIsToldInRussian)
{
    QTemporaryDir dir;
    const QByteArray whole = test::windows1251(test::sampleText(2));
    // Windows-1251 has one byte per character, so cutting at half the bytes cannot split a letter,
    // and the error is purely the missing end.
    const QString cut = test::writeFile(dir, QStringLiteral("cut.xml"), whole.left(whole.size() / 2));
    choose({cut});
    answerModal<TImportPreview>([](TImportPreview *) {}, 0);
    action()->trigger();
    ASSERT_EQ(messages_.texts.size(), 1);
    EXPECT_TRUE(messages_.texts[0].startsWith(QStringLiteral("Файл «%1» не является корректным XML-документом: файл "
                                                             "обрывается, не закрыт элемент «").arg(cut)))
        << messages_.texts[0].toStdString();
    EXPECT_FALSE(messages_.texts[0].contains(QStringLiteral("Premature"))) << messages_.texts[0].toStdString();
    EXPECT_EQ(periods(), 0);
}

TEST_F(ImportAction, SeveralFilesOneSummary)
{
    QTemporaryDir dir;
    QFile::copy(test::samplePath(1), dir.filePath("a.xml"));
    QString text = test::sampleText(1);
    // Raises the liabilities total to 12400 while the assets stay at 12300, so b.xml alone fails
    // the balance check.
    text.replace(QStringLiteral("<Пассив СумОтч=\"12300\""), QStringLiteral("<Пассив СумОтч=\"12400\""));
    test::writeFile(dir, QStringLiteral("b.xml"), test::windows1251(text));
    QFile::copy(test::samplePath(2), dir.filePath("c.xml"));
    choose({dir.filePath("a.xml"), dir.filePath("b.xml"), dir.filePath("c.xml")});
    QString report;
    answerPreview(true, &report);
    action()->trigger();
    // Among several files a refusal becomes a section of the shared preview and does not stop the
    // others.
    EXPECT_TRUE(report.contains("=== b.xml\nОтказ: Баланс не сходится на 31.12.2024: актив 12300, пассив 12400.")) << report.toStdString();
    ASSERT_EQ(messages_.texts.size(), 1);
    EXPECT_TRUE(messages_.texts[0].startsWith("Импортировано файлов: 2 из 3.")) << messages_.texts[0].toStdString();
    EXPECT_TRUE(messages_.texts[0].contains("b.xml: Баланс не сходится")) << messages_.texts[0].toStdString();
    EXPECT_EQ(periods(), 2);
    // The current record is the last file stored, c.xml, in the order chosen.
    EXPECT_EQ(p_->DB->BASIS().asText("FIRM_NAME"), "АО «Лютик»");
}

// An archive stands for its *.xml files, each previewed and summed up
// under the archive's name; a JSON record without a year asks for it.
TEST_F(ImportAction, ArchivesAndRecordsOfTheStateResource)
{
    QTemporaryDir dir;
    // The second entry's path climbs out of the archive, which gets that entry refused while the
    // first is still imported.
    const QString zip = test::writeZip(dir, QStringLiteral("a.zip"),
                                       {{QStringLiteral("x/one.xml"), test::readAll(test::samplePath(1))},
                                        {QStringLiteral("../two.xml"), test::readAll(test::samplePath(2))}});
    const QString json = dir.filePath(QStringLiteral("record.json"));
    ASSERT_TRUE(QFile::copy(test::sampleDir() + QStringLiteral("/girbo-record.json"), json));
    choose({zip, json});
    int asked = 0;
    answerModal<QInputDialog>([&asked](QInputDialog *d) {
        ++asked;
        EXPECT_TRUE(d->labelText().contains(QStringLiteral("не указан отчетный год"))) << d->labelText().toStdString();
        d->setIntValue(2024);
        QMetaObject::invokeMethod(d, "accept");
    });
    QString report;
    answerPreview(true, &report);
    action()->trigger();
    // Just one question: the XML in the archive gives its own period, and only the JSON record
    // lacks a year.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(report.contains(QStringLiteral("=== a.zip/x/one.xml\nОрганизация: ООО «Ромашка»"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("=== a.zip/../two.xml\nОтказ: Файл «%1/../two.xml» в архиве не читается: "
                                               "путь ведет за пределы архива («..»).").arg(zip)))
        << report.toStdString();
    // The organisation shown equals the file name without its extension, and the same text becomes
    // FIRM_NAME below.
    EXPECT_TRUE(report.contains(QStringLiteral("=== record.json\nОрганизация: record\n"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("непроверенному описанию"))) << report.toStdString();
    ASSERT_EQ(messages_.texts.size(), 1);
    // The total counts archive entries, not chosen files: one.xml, two.xml and record.json make 3,
    // of which two.xml is refused.
    EXPECT_TRUE(messages_.texts[0].startsWith("Импортировано файлов: 2 из 3.")) << messages_.texts[0].toStdString();
    EXPECT_TRUE(messages_.texts[0].contains("a.zip/x/one.xml: период")) << messages_.texts[0].toStdString();
    EXPECT_EQ(periods(), 2);
    EXPECT_EQ(p_->DB->BASIS().asText("FIRM_NAME"), "record");
    EXPECT_EQ(p_->DB->table("BALANS").asDouble("A122"), 500);
}

} // namespace
