// Files another program finished beside their target, moved into place.
#include "shared/replacefile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QDir>
#include <QRegularExpression>

#include <cerrno>
#include <string>
#include <sys/sysmacros.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

// Whatever is under the target's name and is no regular file (a FIFO, a
// socket, a folder; a device as run by root) is never replaced by a
// written or moved file, and the reason is said in Russian.
TEST(MovingAFile, NoRegularFileIsEverReplaced)
{
    QTemporaryDir dir;
    const std::string fifo = QFile::encodeName(dir.filePath("fifo")).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = QFile::encodeName(dir.filePath("folder")).toStdString();
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const std::string socketPath = QFile::encodeName(dir.filePath("sock")).toStdString();
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), addr.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    struct Case {
        std::string target;
        int code;
        mode_t type;
    };
    const Case cases[] = {
        {fifo, kesti::shared::TargetIsFifo, S_IFIFO},
        {socketPath, kesti::shared::TargetIsSocket, S_IFSOCK},
        {folder, kesti::shared::TargetIsFolder, S_IFDIR},
    };
    const std::string part = QFile::encodeName(dir.filePath(".part")).toStdString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(kesti::shared::replaceFile(c.target, "bytes"), c.code);
        put(QString::fromStdString(part), "moved");
        EXPECT_EQ(kesti::shared::moveOver(part, c.target), c.code);
        put(QString::fromStdString(part), "moved");
        EXPECT_EQ(kesti::shared::moveNew(part, c.target), c.code);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(part)));
        struct stat st {};
        ASSERT_EQ(::lstat(c.target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
        const QString reason = QString::fromStdString(kesti::shared::reasonOf(c.code));
        EXPECT_TRUE(reason.contains(QRegularExpression("[а-я]{4,}"))) << reason.toStdString();
    }
    ::close(sock);
    // A device, where the test may make one.
    const std::string device = QFile::encodeName(dir.filePath("null")).toStdString();
    const bool madeDevice = ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    if (madeDevice) {
        EXPECT_EQ(kesti::shared::replaceFile(device, "bytes"), kesti::shared::TargetIsDevice);
        struct stat st {};
        ASSERT_EQ(::lstat(device.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
              madeDevice ? 4 : 3);
}

} // namespace
