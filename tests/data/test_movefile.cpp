// Files another program finished beside their target, moved into place.
#include "shared/replacefile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

namespace {

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A new file never takes the place of what is under its name, a link
// (even a dangling one) included; a replacing move does. Either way the
// temporary file is gone afterwards.
TEST(MovingAFile, NewNeverReplacesAndOverDoes)
{
    QTemporaryDir dir;
    const QString part = dir.filePath(".target.part"), target = dir.filePath("target");
    const std::string from = QFile::encodeName(part).toStdString(), to = QFile::encodeName(target).toStdString();

    put(part, "first");
    EXPECT_EQ(kesti::shared::moveNew(from, to), 0);
    EXPECT_EQ(bytesOf(target), "first");

    put(part, "second");
    EXPECT_EQ(kesti::shared::moveNew(from, to), EEXIST);
    EXPECT_EQ(bytesOf(target), "first");
    EXPECT_FALSE(QFileInfo::exists(part));

    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), link));
    put(part, "third");
    EXPECT_EQ(kesti::shared::moveNew(from, QFile::encodeName(link).toStdString()), EEXIST);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));

    put(part, "fourth");
    EXPECT_EQ(kesti::shared::moveOver(from, to), 0);
    EXPECT_EQ(bytesOf(target), "fourth");
    EXPECT_FALSE(QFileInfo::exists(part));

    // Nothing to move: the target stays.
    EXPECT_EQ(kesti::shared::moveOver(from, to), ENOENT);
    EXPECT_EQ(bytesOf(target), "fourth");
}

} // namespace
