// The settings file as the data layer reads and writes it.
#include "data/settings.h"

#include "data/error.h"
#include "tests/data/fulldisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <cstring>
#include <string>
#include <sys/stat.h>

using namespace kesti;

namespace {

// Anything but a regular file is an unreadable settings file, at once: a
// FIFO nobody writes to would otherwise hold the start for good.
TEST(SettingsFile, OnlyARegularFileIsRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("kesti.dat");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(readSettingsFile(fifo).has_value());
    EXPECT_FALSE(readSettingsFile(QStringLiteral("/dev/zero")).has_value());
    EXPECT_FALSE(readSettingsFile(dir.path()).has_value());

    ConnectionSettings s;
    s.mode = "L";
    s.path = "/data/kesti.fdb";
    const QString file = dir.filePath("regular.dat");
    writeSettingsFile(file, s);
    const std::optional<ConnectionSettings> back = readSettingsFile(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->path, s.path);
    // A link to a regular file is read like the file.
    ASSERT_TRUE(QFile::link(file, dir.filePath("link.dat")));
    EXPECT_TRUE(readSettingsFile(dir.filePath("link.dat")).has_value());
}

TEST(SettingsFile, IsWrittenForItsOwnerOnly)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("kesti.dat");
    const mode_t old = ::umask(022);
    writeSettingsFile(file, ConnectionSettings{});
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SettingsFile, TextsTheFileCannotHoldAreRefused)
{
    const struct {
        ConnectionSettings s;
        const char *says;   // nullptr: accepted
    } cases[] = {
        {{"", "L", QString::fromUtf8("/home/Jürgen/Отчёты/kesti.fdb"), "SYSDBA", ""}, "«ü»"},
        {{"", "L", "/" + QString(255, 'a'), "SYSDBA", ""}, "Файл БД"},
        {{"", "L", "/" + QString(254, 'a'), "SYSDBA", ""}, nullptr},
        {{QString(51, 'h'), "S", "/x.fdb", "SYSDBA", ""}, "Имя сервера"},
        {{"", "L", "/x.fdb", QString::fromUtf8("用户"), ""}, "Пользователь"},
        {{"", "L", QString::fromUtf8("/Отчёты/kesti.fdb"), "SYSDBA", QString::fromUtf8("пароль用")}, nullptr},
    };
    for (const auto &c : cases) {
        const QString why = settingsRefusal(c.s);
        if (!c.says) {
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
            continue;
        }
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.says))) << why.toStdString();
    }
}

// The data layer (and so kesti-cli) never loads a keyring or session-bus
// library: a desktop's locked keyring has nothing to do with reading data.
TEST(SettingsFile, NoKeyringOrSessionBusInTheDataLayer)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        EXPECT_EQ(line.find("keychain"), std::string::npos) << line;
        EXPECT_EQ(line.find("DBus"), std::string::npos) << line;
        EXPECT_EQ(line.find("libdbus"), std::string::npos) << line;
    }
}

// A settings file is replaced only by a complete one: on a full disk the
// old record stays, nothing is left beside it, and the failure says why.
TEST(SettingsFile, AFullDiskKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("kesti.dat");
    ConnectionSettings old;
    old.mode = "L";
    old.path = "/data/old.fdb";
    old.user = "SYSDBA";
    test::FullDisk disk(dir.path(), [&] { writeSettingsFile(file, old); });
    ASSERT_TRUE(disk.full());
    ConnectionSettings next = old;
    next.path = "/data/new.fdb";
    try {
        writeSettingsFile(file, next);
        ADD_FAILURE() << "a write on a full disk reported success";
    } catch (const Error &e) {
        const QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.startsWith(QString::fromUtf8("Не удалось "))) << e.what();
        EXPECT_TRUE(text.contains(file)) << e.what();
        EXPECT_TRUE(text.contains(disk.mounted() ? "на диске не осталось места" : "файл слишком велик")) << e.what();
    }
    const std::optional<ConnectionSettings> back = readSettingsFile(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->path, old.path);
    QFile f(file);
    EXPECT_EQ(f.size(), kSettingsRecordSize);
    EXPECT_EQ(QDir(dir.path()).entryList({".kesti.dat*"}, QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
