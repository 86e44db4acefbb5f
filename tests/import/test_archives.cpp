// Zip archives as users download them, built here with libzip: every
// *.xml inside a period of its own, named archive.zip/inner.xml, and the
// bounds that keep an archive from naming a file outside itself, filling
// the memory or hiding its content.
#include "import/archive.h"
#include "import/efiling.h"
#include "tests/data/cli.h"
#include "tests/data/dbtest.h"
#include "tests/import/support.h"
#include "tests/import/zipfile.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kesti;

namespace {

test::ProcessRun cli(const QStringList &args) { return test::runProcess(QStringLiteral(KESTI_CLI), args); }

using test::Member;
using test::writeZip;

QByteArray sample(int n) { return test::readAll(test::samplePath(n)); }
QString sampleName(int n) { return QFileInfo(test::samplePath(n)).fileName(); }

class ArchiveImport : public test::DbTest {
protected:
    QString db() const { return params().database; }
    double periods() { return test::Raw(params()).count("BASIS"); }
};

// Two files, one in a folder of the archive: two periods, one line each,
// named after the archive; what is no *.xml is named as passed over.
TEST_F(ArchiveImport, EveryXmlInsideIsAPeriodOfItsOwn)
{
    QTemporaryDir dir;
    const QString zip = writeZip(dir, QStringLiteral("отчетность.zip"),
                                 {{sampleName(1), sample(1)},
                                  {QStringLiteral("2024/") + sampleName(2), sample(2)},
                                  {QStringLiteral("опись.txt"), "-"}});
    const test::ProcessRun r = cli({"import-efiling", db(), zip});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList out = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), 3) << r.out.toStdString();
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(
                                       QRegularExpression::escape(zip + QLatin1Char('/') + sampleName(1)) + "\t[0-9]+"))
                    .match(out[0])
                    .hasMatch())
        << out[0].toStdString();
    EXPECT_TRUE(out[1].startsWith(zip + QStringLiteral("/2024/") + sampleName(2) + QLatin1Char('\t'))) << out[1].toStdString();
    EXPECT_EQ(out[2], zip + QStringLiteral("/опись.txt\tпропущен: не файл *.xml"));
    EXPECT_EQ(periods(), 2);
    for (const QString &line : {out[0], out[1]})
        EXPECT_EQ(test::Raw(params()).count("BALANS", "MAS_ID = " + line.section('\t', 1).toStdString()), 1);
}

// Names as archivers write them: CP866 without the UTF-8 flag (the archiver
// of Russian Windows), UTF-8 with the flag; ASCII alike.
TEST(Archive, EntryNamesInTheirEncodings)
{
    QTemporaryDir dir;
    // "Отчет-2024.xml" in CP866.
    const QByteArray cp866("\x8e\xe2\xe7\xa5\xe2-2024.xml");
    const QString zip = writeZip(dir, QStringLiteral("names.zip"),
                                 {{{}, "-", false, cp866},
                                  {QStringLiteral("Баланс ё.xml"), "-"},
                                  {QStringLiteral("plain.xml"), "-"}});
    const import::ZipArchive archive(zip, QStringLiteral(".xml"));
    QStringList names;
    for (const import::ArchiveEntry &e : archive.entries())
        names << e.name;
    EXPECT_EQ(names.join(QStringLiteral(" | ")).toStdString(), "Отчет-2024.xml | Баланс ё.xml | plain.xml");
}

// A zip in a folder is read like one named by itself.
TEST_F(ArchiveImport, AZipInAFolderIsRead)
{
    QTemporaryDir dir;
    writeZip(dir, QStringLiteral("a.zip"), {{QStringLiteral("inner.xml"), sample(1)}});
    const test::ProcessRun r = cli({"import-efiling", db(), dir.path(), "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QString(QStringLiteral("== ") + dir.filePath(QStringLiteral("a.zip/inner.xml"))).toUtf8()))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("BALANS "));
}

// Each case: the archive's members and the line printed for it; every one
// of them refuses the archive or its entry (exit 1) and stores nothing.
TEST_F(ArchiveImport, BoundsAndBrokenArchivesAreRefused)
{
    std::vector<Member> many;
    for (int i = 0; i <= 1000; ++i)
        many.push_back({QStringLiteral("f%1.txt").arg(i), "x"});
    struct Case {
        const char *what;
        std::vector<Member> members;
        QByteArray raw;              // the file's bytes instead of an archive
        QString line;                // the pattern of the line, after the archive's path
    };
    const std::vector<Case> cases = {
        {"climbs out", {{QStringLiteral("../") + sampleName(1), sample(1)}}, {},
         QStringLiteral("/\\.\\./[^\t]*\tотказ: Файл «.*» в архиве не читается: путь ведет за пределы архива \\(«\\.\\.»\\)\\.")},
        {"climbs out inside", {{QStringLiteral("a/../../x.xml"), sample(1)}}, {},
         QStringLiteral("/a/\\.\\./\\.\\./x\\.xml\tотказ: .*путь ведет за пределы архива.*")},
        {"absolute", {{QStringLiteral("/etc/x.xml"), sample(1)}}, {},
         QStringLiteral("//etc/x\\.xml\tотказ: .*в архиве записан абсолютный путь\\.")},
        {"too many entries", many, {},
         QStringLiteral("\tотказ: В архиве «.*» 1001 элементов, больше 1000; такой архив не читается\\.")},
        {"over the limit", {{QStringLiteral("big.xml"), QByteArray(import::kMaxEfilingBytes + 1, ' ')}}, {},
         QStringLiteral("/big\\.xml\tотказ: Не удалось прочитать файл «.*/big\\.xml»: файл больше 4 МБ, отчетность такой не бывает\\.")},
        {"encrypted", {{QStringLiteral("secret.xml"), sample(1), true}}, {},
         QStringLiteral("/secret\\.xml\tотказ: Файл «.*» в архиве зашифрован; зашифрованные файлы не читаются\\.")},
        {"no zip", {}, QByteArray("<?xml version=\"1.0\"?><Файл/>"),
         QStringLiteral("\tотказ: Файл «.*» не является архивом ZIP\\.")},
        {"cut short", {}, QByteArray("PK\x03\x04", 4) + QByteArray(100, '\1'),
         QStringLiteral("\tотказ: .*(не является архивом ZIP|поврежден).*")},
        {"empty", {}, {}, QStringLiteral("\tотказ: в архиве нет файлов \\*\\.xml")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string_view(c.what) == "encrypted" && !zip_encryption_method_supported(ZIP_EM_AES_256, 1))
            continue;   // this libzip cannot write one
        QTemporaryDir dir;
        const QString zip = c.raw.isEmpty() ? writeZip(dir, QStringLiteral("a.zip"), c.members)
                                            : test::writeFile(dir, QStringLiteral("a.zip"), c.raw);
        const test::ProcessRun r = cli({"import-efiling", db(), zip});
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        const QStringList out = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(out.size(), 1) << r.out.toStdString();
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(zip) + c.line))
                        .match(out[0])
                        .hasMatch())
            << out[0].toStdString();
    }
    EXPECT_EQ(periods(), 0);
}

// The stated size is not what bounds the read: an archive listing an
// entry as small that inflates past the bound is refused on reading.
TEST(Archive, ReadStopsAtTheBoundWhateverTheArchiveStates)
{
    QTemporaryDir dir;
    const QString path = writeZip(dir, QStringLiteral("a.zip"), {{QStringLiteral("big.xml"), QByteArray(import::kMaxEfilingBytes + 10, ' ')}});
    // The entry's size in its local and central headers made 100 bytes.
    QByteArray bytes = test::readAll(path);
    const QByteArray small("\x64\x00\x00\x00", 4);
    for (const QByteArray &sig : {QByteArray("PK\x03\x04", 4), QByteArray("PK\x01\x02", 4)}) {
        const qsizetype at = bytes.indexOf(sig);
        ASSERT_GE(at, 0);
        const qsizetype size = at + (sig[2] == '\x03' ? 22 : 24);
        bytes.replace(size, 4, small);
    }
    test::writeFile(dir, QStringLiteral("a.zip"), bytes);
    const import::ZipArchive zip(path, QStringLiteral(".xml"));
    ASSERT_EQ(zip.entries().size(), 1u);
    EXPECT_TRUE(zip.entries()[0].refusal.isEmpty());
    try {
        zip.read(zip.entries()[0]);
        FAIL() << "read past the bound";
    } catch (const import::Refusal &r) {
        EXPECT_TRUE(QString::fromUtf8(r.what()).contains(QStringLiteral("больше 4 МБ"))) << r.what();
    }
}

} // namespace
