// What an import knows of the firm and the register has no field for,
// stored beside the period and carried by kesti-cli export and import.
#include "data/fb.h"
#include "data/periodfile.h"
#include "import/importer.h"
#include "tests/data/cli.h"
#include "tests/data/dbtest.h"
#include "tests/import/support.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kesti;

namespace {

QString demoFile()
{
    const QStringList files = QDir(QStringLiteral(KESTI_DEMO)).entryList({QStringLiteral("*.xml")}, QDir::Files);
    return files.size() == 1 ? QStringLiteral(KESTI_DEMO "/") + files[0] : QString();
}

std::map<std::string, QString> identityOf(const PeriodData &d)
{
    std::map<std::string, QString> out;
    for (const auto &[col, v] : d.identity)
        out[std::string(identityTable().columns[size_t(col)].name)] = v.toString();
    return out;
}

using ImportIdentity = test::DbTest;

TEST_F(ImportIdentity, TheDemoFilesHeaderIsStored)
{
    const import::ImportPlan plan = import::planFile(demoFile());
    fb::Attachment att = fb::Attachment::attach(params());
    const int masId = import::writePlan(att, plan);
    const std::map<std::string, QString> want = {{"INN", "7725123450"}, {"KPP", "772501001"}, {"OKVED", "46.90"},
                                                 {"OKFS", "16"},        {"ORIGIN", "efiling 5.09"}};
    EXPECT_EQ(identityOf(readPeriod(att, masId)), want);
    att.detach();
    EXPECT_TRUE(import::planValues(plan).contains(QStringLiteral("BASIS_FIRM INN 7725123450")));
}

// A wrong check digit is a warning: the INN is stored as the file has it.
// A code longer than its column is left out with a warning, not refused.
TEST_F(ImportIdentity, AWrongCheckDigitIsStoredAndAnOverlongCodeLeftOut)
{
    QString text = test::sampleText(1);
    ASSERT_TRUE(text.contains(QStringLiteral("ОКПО=\"")));
    text.replace(QRegularExpression(QStringLiteral("ОКПО=\"\\d+\"")), QStringLiteral("ОКПО=\"123456789012\""));
    QTemporaryDir dir;
    const import::ImportPlan plan =
        import::planFile(test::writeFile(dir, QFileInfo(test::samplePath(1)).fileName(), test::windows1251(text)));
    EXPECT_TRUE(plan.warnings.contains(QStringLiteral("Контрольное число ИНН 7701234567 не сходится")));
    EXPECT_TRUE(plan.warnings.contains(
        QStringLiteral("ОКПО «123456789012» длиннее 10 символов или содержит недопустимые символы; не сохраняется")))
        << plan.warnings.join('\n').toStdString();
    const int masId = insertPeriod(params(), plan.data);
    const std::map<std::string, QString> got = identityOf(readPeriod(params(), masId));
    EXPECT_EQ(got.at("INN"), QStringLiteral("7701234567"));
    EXPECT_EQ(got.at("KPP"), QStringLiteral("770101001"));
    EXPECT_EQ(got.count("OKPO"), 0u);
}

// Statements typed in the window: the header as typed, the origin typed.
TEST(ImportIdentityTyped, TypedStatementsAreTyped)
{
    import::EfilingFile f = import::readEfilingFile(test::samplePath(2));
    import::StatementsHeader h;
    h.firm = QStringLiteral("Ручная");
    h.inn = QStringLiteral("7725123450");
    h.year = f.header.year;
    h.unit = f.header.unit;
    const import::ImportPlan plan = import::planStatements(h, f.statements);
    EXPECT_EQ(identityOf(plan.data), (std::map<std::string, QString>{{"INN", "7725123450"}, {"ORIGIN", "typed"}}));
}

// import-efiling, export, import into another database, export: the same
// identity all the way; the older form without it still imports.
TEST_F(ImportIdentity, ExportAndImportCarryIt)
{
    const test::ProcessRun r = test::runProcess(QStringLiteral(KESTI_CLI), {"import-efiling", params().database, demoFile()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString id = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts).last();
    const test::ProcessRun exp = test::runProcess(QStringLiteral(KESTI_CLI), {"export", params().database, id});
    ASSERT_EQ(exp.status, 0) << exp.err.toStdString();
    const QJsonObject identity = QJsonDocument::fromJson(exp.out).object().value(QStringLiteral("identity")).toObject();
    EXPECT_EQ(identity.value(QStringLiteral("INN")).toString(), QStringLiteral("7725123450"));
    EXPECT_EQ(identity.value(QStringLiteral("ORIGIN")).toString(), QStringLiteral("efiling 5.09"));

    QTemporaryDir dir;
    ConnectParams other;
    other.database = dir.filePath("other.fdb");
    createDatabase(other);
    const QString file = test::writeFile(dir, QStringLiteral("p.json"), exp.out);
    const test::ProcessRun imp = test::runProcess(QStringLiteral(KESTI_CLI), {"import", other.database, file});
    ASSERT_EQ(imp.status, 0) << imp.err.toStdString();
    EXPECT_TRUE(imp.err.isEmpty()) << imp.err.toStdString();
    const QString again = QString::fromUtf8(imp.out).trimmed();
    const test::ProcessRun back = test::runProcess(QStringLiteral(KESTI_CLI), {"export", other.database, again});
    EXPECT_EQ(QJsonDocument::fromJson(back.out), QJsonDocument::fromJson(exp.out));

    QJsonObject older = QJsonDocument::fromJson(exp.out).object();
    older.remove(QStringLiteral("identity"));
    const QString olderFile = test::writeFile(dir, QStringLiteral("old.json"), QJsonDocument(older).toJson());
    const test::ProcessRun plain = test::runProcess(QStringLiteral(KESTI_CLI), {"import", other.database, olderFile});
    ASSERT_EQ(plain.status, 0) << plain.err.toStdString();
    EXPECT_TRUE(plain.err.isEmpty()) << plain.err.toStdString();
    EXPECT_EQ(identityOf(readPeriod(other, QString::fromUtf8(plain.out).trimmed().toInt())),
              (std::map<std::string, QString>{{"ORIGIN", "file"}}));
}

// A period file's INN with a wrong check digit: stored, and said so.
TEST_F(ImportIdentity, APeriodFilesWrongCheckDigitIsToldAndStored)
{
    QTemporaryDir dir;
    const QString file = test::writeFile(
        dir, QStringLiteral("p.json"),
        R"({"period": {"START": "2024-01-01", "END": "2024-12-31"}, "identity": {"INN": "7701234567"}})");
    const test::ProcessRun r = test::runProcess(QStringLiteral(KESTI_CLI), {"import", params().database, file});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.err),
              QStringLiteral("kesti-cli: %1: предупреждение: Контрольное число ИНН 7701234567 не сходится\n").arg(file));
    const std::map<std::string, QString> got = identityOf(readPeriod(params(), QString::fromUtf8(r.out).trimmed().toInt()));
    EXPECT_EQ(got.at("INN"), QStringLiteral("7701234567"));
}

} // namespace
