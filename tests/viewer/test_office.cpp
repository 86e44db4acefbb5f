#include "support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <tuple>
#include <vector>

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

namespace {

// The values of the cells of a workbook that the office reads as numbers:
// the office writes the workbook once more as flat XML.
QList<double> numberCells(const QString &workbook)
{
    QTemporaryDir profile;
    QTemporaryDir out;
    QProcess process;
    process.start(QStringLiteral("soffice"),
                  {QStringLiteral("--headless"),
                   QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                   QStringLiteral("--convert-to"), QStringLiteral("fods"), QStringLiteral("--outdir"), out.path(),
                   workbook});
    process.waitForFinished(180000);
    QFile flat(QDir(out.path()).filePath(QFileInfo(workbook).completeBaseName() + QStringLiteral(".fods")));
    QList<double> values;
    if (!flat.open(QIODevice::ReadOnly))
        return values;
    static const QRegularExpression cellRe(
        QStringLiteral("<table:table-cell[^>]*office:value-type=\"float\"[^>]*office:value=\"([^\"]+)\""));
    const QString xml = QString::fromUtf8(flat.readAll());
    for (auto m = cellRe.globalMatch(xml); m.hasNext();)
        values << m.next().captured(1).toDouble();
    return values;
}

// Sets environment variables for the life of a test, then puts them back.
class Environment {
public:
    void set(const char *name, const char *value)
    {
        saved_.emplace_back(name, qEnvironmentVariableIsSet(name), qgetenv(name));
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~Environment()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (std::get<1>(*it))
                qputenv(std::get<0>(*it), std::get<2>(*it));
            else
                qunsetenv(std::get<0>(*it));
        }
    }

private:
    std::vector<std::tuple<const char *, bool, QByteArray>> saved_;
};

} // namespace

// The pages write numbers with the decimal separator of the regional
// settings; a workbook made from one holds those numbers, whatever language
// the office itself runs in: 1,400 is one point four, never 1400.
TEST(Office, AWorkbookReadsThePagesNumbersWithTheRegionalDecimalComma)
{
    ASSERT_TRUE(officeAvailable()) << "LibreOffice (soffice) is needed";
    Environment env;
    env.set("LC_ALL", nullptr);
    env.set("LANG", "C.UTF-8");
    env.set("LC_NUMERIC", "ru_RU.UTF-8");
    Workspace ws;
    const QString report = ws.report(
        QStringLiteral("2-06"),
        reportPage(kFirm, QStringLiteral("<table><tr><td align=\"right\">1,400</td><td align=\"right\">+0,052</td>"
                                         "<td align=\"right\">-0,117</td><td align=\"right\">-</td></tr></table>")));
    const QString target = ws.path(QStringLiteral("Temp/2-061.xls"));
    LibreOfficeBridge office;
    ASSERT_TRUE(office.convert(OfficeBridge::Kind::Workbook, report, target));
    // The page's own 1500,00 and the four cells above, in page order.
    EXPECT_EQ(numberCells(target), (QList<double>{1500.0, 1.4, 0.052, -0.117}));
}

// The word processor keeps a meta tag of the page's head it does not take
// in (the page's language) as a comment; the copy shows none, and keeps
// the page's text.
TEST(Office, AWordCopyCarriesNoCommentFromThePagesHead)
{
    ASSERT_TRUE(officeAvailable()) << "LibreOffice (soffice) is needed";
    Workspace ws;
    const QByteArray page = reportPage(kFirm, QStringLiteral("<p>Конец страницы</p>"));
    ASSERT_TRUE(page.contains("Content-Language"));
    const QString report = ws.report(QStringLiteral("2-02"), page);
    const QString doc = ws.path(QStringLiteral("Temp/2-021.doc"));
    LibreOfficeBridge office;
    ASSERT_TRUE(office.convert(OfficeBridge::Kind::Document, report, doc));
    // The office's own flat form of the copy holds its comments as annotations.
    QTemporaryDir profile, out;
    QProcess process;
    process.start(QStringLiteral("soffice"),
                  {QStringLiteral("--headless"),
                   QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                   QStringLiteral("--convert-to"), QStringLiteral("fodt"), QStringLiteral("--outdir"), out.path(), doc});
    ASSERT_TRUE(process.waitForFinished(180000));
    const QString flat = QString::fromUtf8(readAll(QDir(out.path()).filePath(QStringLiteral("2-021.fodt"))));
    ASSERT_TRUE(flat.contains(kFirm)) << flat.left(2000).toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral("Конец страницы")));
    EXPECT_FALSE(flat.contains(QStringLiteral("<office:annotation"))) << flat.toStdString();
    EXPECT_FALSE(flat.contains(QStringLiteral("HTML: ")));
}
