// The working folder of the first start: what is made, the demo periods in
// a new database, and nothing touched that is there already.
#include "data/codec.h"
#include "data/resources.h"
#include "data/settings.h"
#include "tests/data/dbtest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace kesti::test {
namespace {

// Runs prepareWorkFolder on temporary folders and checks what lands on disk. The first test begins
// with no folder, follows the written settings file to the database it names, and compares the
// stored periods with the demo JSON files. The second repeats the call on a folder already filled,
// then tries one whose settings point elsewhere and a path that cannot become a folder. Files are
// compared as raw bytes; one that does not open reads as an empty array.
QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(WorkFolder, FirstStartMakesTheFolderWithTheDemoPeriods)
{
    QTemporaryDir dir;
    // Neither level of this path exists yet, so the parent has to be made as well.
    const QString home = dir.filePath("nested/kesti");
    const PreparedFolder w = prepareWorkFolder(home);
    EXPECT_EQ(w.folder, home);
    for (const char *sub : {"Temp", "Temp/Images", "Reports"})
        EXPECT_TRUE(QFileInfo(QDir(home).filePath(sub)).isDir()) << sub;
    EXPECT_EQ(bytes(QDir(home).filePath("Temp/Images/2-4.gif")), bytes(resourcePath("Images/2-4.gif")));
    // Two files that fail to open would both read as empty and compare equal, so the source image
    // must also have content.
    EXPECT_FALSE(bytes(resourcePath("Images/2-4.gif")).isEmpty());

    const auto settings = readSettingsFile(QDir(home).filePath("kesti.dat"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->mode, "L");
    EXPECT_EQ(settings->path, QDir(home).filePath("kesti.fdb"));
    EXPECT_TRUE(settings->password.isEmpty());
    EXPECT_TRUE(w.newDatabase);

    // Every demo file, in name order.
    const QDir demo(resourcePath("demo"));
    const QStringList files = demo.entryList({"*.json"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    // The loop below indexes demoPeriods by file position, so a length mismatch has to stop the
    // test here.
    ASSERT_EQ(w.demoPeriods.size(), files.size());
    Raw raw({settings->path, {}, {}});
    EXPECT_EQ(raw.count("BASIS"), files.size());
    for (int i = 0; i < files.size(); ++i) {
        const QJsonObject period = QJsonDocument::fromJson(bytes(demo.filePath(files[i]))).object();
        const QString firm = period.value("period").toObject().value("FIRM_NAME").toString();
        ASSERT_FALSE(firm.isEmpty()) << files[i].toStdString();
        EXPECT_EQ(cp1251::decode(raw.bytes("select FIRM_NAME from BASIS where MAS_ID = " +
                                           std::to_string(w.demoPeriods[i]))),
                  firm)
            << files[i].toStdString();
    }
}

TEST(WorkFolder, WhatIsThereIsKept)
{
    QTemporaryDir dir;
    prepareWorkFolder(dir.path());
    const QByteArray settings = bytes(dir.filePath("kesti.dat"));
    const QByteArray db = bytes(dir.filePath("kesti.fdb"));
    // With one image gone, the second call has to fill the gap while leaving the settings and the
    // database byte for byte as they were.
    QFile::remove(dir.filePath("Temp/Images/2-4.gif"));
    const PreparedFolder again = prepareWorkFolder(dir.path());
    EXPECT_FALSE(again.newDatabase);
    EXPECT_EQ(bytes(dir.filePath("kesti.dat")), settings);
    EXPECT_EQ(bytes(dir.filePath("kesti.fdb")), db);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Temp/Images/2-4.gif")));

    // A settings file of its own: no database is made beside it.
    QTemporaryDir other;
    ConnectionSettings s;
    s.mode = "L";
    s.path = "/elsewhere/kesti.fdb";
    writeSettingsFile(other.filePath("kesti.dat"), s);
    EXPECT_FALSE(prepareWorkFolder(other.path()).newDatabase);
    EXPECT_FALSE(QFileInfo::exists(other.filePath("kesti.fdb")));
    EXPECT_EQ(readSettingsFile(other.filePath("kesti.dat"))->path, "/elsewhere/kesti.fdb");

    // A folder that cannot be made is said so.
    QFile blocker(other.filePath("file"));
    // A plain file stands where the parent folder would be, so nothing can be created beneath it.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(prepareWorkFolder(other.filePath("file/kesti")), Error);
}

} // namespace
} // namespace kesti::test
