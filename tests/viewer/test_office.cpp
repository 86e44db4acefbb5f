#include "support.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kestiexp;

// The word processor and the spreadsheet get the page with its Cyrillic
// texts decoded from windows-1251, under the copy's exact name.
TEST(Office, SentCopiesAreADocumentAndAWorkbookThatReadBackWithTheFirmName)
{
    ASSERT_TRUE(officeAvailable()) << "LibreOffice (soffice) is needed";
    Workspace ws;
    MessageRecorder messages;
    auto *office = useOffice(std::make_unique<ShowRecordingOffice>());
    const QString report = ws.report(QStringLiteral("2-04"), reportPage(kFirm));
    writeFile(report + QStringLiteral("1.doc"), "left by the previous run");

    CopyCounter = 0;
    const QString doc = SendReportCopy(nullptr, report, QStringLiteral("doc"));
    const QString xls = SendReportCopy(nullptr, report, QStringLiteral("xls"));
    EXPECT_EQ(doc, report + QStringLiteral("1.doc"));
    EXPECT_EQ(xls, report + QStringLiteral("2.xls"));
    EXPECT_TRUE(messages.texts.empty());
    using Kind = OfficeBridge::Kind;
    EXPECT_EQ(office->shown, (std::vector<std::pair<Kind, QString>>{{Kind::Document, doc}, {Kind::Workbook, xls}}));

    const QString docText = readBackWithOffice(doc);
    EXPECT_TRUE(docText.contains(kFirm)) << docText.toStdString();
    EXPECT_TRUE(docText.contains(QStringLiteral("Выручка")));
    const QString xlsText = readBackWithOffice(xls);
    EXPECT_TRUE(xlsText.contains(kFirm)) << xlsText.toStdString();
    EXPECT_TRUE(xlsText.contains(QStringLiteral("Выручка")));
    EXPECT_TRUE(xlsText.contains(QStringLiteral("1500"))) << xlsText.toStdString();

    // Only the report and its two copies lie in the report folder.
    EXPECT_EQ(QDir(ws.path(QStringLiteral("Temp"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("2-04"), QStringLiteral("2-041.doc"), QStringLiteral("2-042.xls")}));
    setOfficeBridge(nullptr);
}

TEST(Office, ConversionReachesATargetInAFolderWithBlanksAndCyrillicLetters)
{
    ASSERT_TRUE(officeAvailable()) << "LibreOffice (soffice) is needed";
    Workspace ws;
    ASSERT_TRUE(QDir(ws.path(QString())).mkpath(QStringLiteral("Мои отчеты/2024 год")));
    const QString report = ws.report(QStringLiteral("2-02"), reportPage(kFirm));
    const QString target = ws.path(QStringLiteral("Мои отчеты/2024 год/Баланс; итог.xls"));
    LibreOfficeBridge office;
    ASSERT_TRUE(office.convert(OfficeBridge::Kind::Workbook, report, target));
    EXPECT_TRUE(readBackWithOffice(target).contains(kFirm));
}
