// The settings file record and the installation defaults.
#include "data/error.h"
#include "data/settings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kesti;

namespace {

// Lays a record out by hand, so that parseSettings() is tested against bytes that
// serializeSettings() did not make. Each field is a length byte at its offset followed by its
// text, and the rest stays zero: {51, "L"} gives r[51] = 1 and r[52] = 'L'.
QByteArray record(std::initializer_list<std::pair<int, QByteArray>> fields, int size = kSettingsRecordSize)
{
    QByteArray r(size, '\0');
    for (const auto &[offset, bytes] : fields) {
        // The length byte is written without a bounds check, so an offset must lie below size;
        // text running past the end is dropped while the length still counts it in full.
        r[offset] = char(bytes.size());
        for (int i = 0; i < bytes.size() && offset + 1 + i < size; ++i)
            r[offset + 1 + i] = bytes[i];
    }
    return r;
}

} // namespace

// The offsets follow from a length byte plus each field's capacity: 0 + 1 + 50 = 51, 51 + 1 + 1 =
// 53, 53 + 1 + 255 = 309, 309 + 1 + 50 = 360, and 360 + 1 + 50 = 411 for the whole record.
TEST(SettingsRecord, ReadsTheFiveFieldsAtTheirOffsetsAndComposesTheDatabaseName)
{
    struct Case {
        QByteArray mode;
        QString expected;
    };
    const Case cases[] = {
        {"L", "C:\\Data\\x.gdb"},
        {"S", "srv:C:\\Data\\x.gdb"},
        {"X", "srv:C:\\Data\\x.gdb"},   // anything but L connects as remote
        {"", "srv:C:\\Data\\x.gdb"},
    };
    for (const Case &c : cases) {
        const ConnectionSettings s = parseSettings(record(
            {{0, "srv"}, {51, c.mode}, {53, "C:\\Data\\x.gdb"}, {309, "SYSDBA"}, {360, "old"}}));
        EXPECT_EQ(s.server, "srv");
        EXPECT_EQ(s.mode, QString::fromLatin1(c.mode));
        EXPECT_EQ(s.path, "C:\\Data\\x.gdb");
        EXPECT_EQ(s.user, "SYSDBA");
        EXPECT_EQ(s.password, "old");
        EXPECT_EQ(connectionDatabaseName(s), c.expected) << c.mode.constData();
    }
}

TEST(SettingsRecord, WritesWindows1251CutToCapacityAndZeroFilled)
{
    ConnectionSettings s;
    s.server = QString(70, 's');
    // One character more than the field holds: 'L' is kept, the 'S' must not spill into the path's
    // length byte at 53.
    s.mode = "LS";
    s.path = QStringLiteral("/д/") + QString(297, 'p');   // 300 characters
    s.user = QString(60, 'u');
    s.password = "";
    const QByteArray r = serializeSettings(s);
    ASSERT_EQ(r.size(), 411);
    EXPECT_EQ(uint8_t(r[0]), 50);
    EXPECT_EQ(uint8_t(r[51]), 1);
    EXPECT_EQ(r[52], 'L');
    EXPECT_EQ(uint8_t(r[53]), 255);
    // r[53] is the path's length and r[54] its leading slash, so the second character lands at 55.
    // One byte here shows that the text is not stored as UTF-8, where the letter would take two.
    EXPECT_EQ(uint8_t(r[55]), 0xE4);   // "д" in windows-1251
    EXPECT_EQ(uint8_t(r[309]), 50);
    EXPECT_EQ(uint8_t(r[360]), 0);
    // Nothing but zeros after the password's length byte.
    EXPECT_EQ(r.mid(361), QByteArray(50, '\0'));
    const ConnectionSettings back = parseSettings(r);
    // Cutting by characters matches cutting by bytes because each character of this path takes one
    // byte in windows-1251.
    EXPECT_EQ(back.path, s.path.left(255));
    EXPECT_EQ(back.user, QString(50, 'u'));
    EXPECT_EQ(back.server, QString(50, 's'));

    // Unused bytes of a shorter field are zero too.
    ConnectionSettings small;
    small.path = "ab";
    const QByteArray r2 = serializeSettings(small);
    // The two letters fill bytes 54 and 55; the range checked runs from 56 up to the user's length
    // byte at 309.
    EXPECT_EQ(r2.mid(56, 309 - 56), QByteArray(309 - 56, '\0'));
}

TEST(SettingsRecord, ToleratesShortEmptyOverlongAndBadLengthBytes)
{
    // Empty: every field empty.
    const ConnectionSettings empty = parseSettings(QByteArray());
    EXPECT_TRUE(empty.path.isEmpty() && empty.mode.isEmpty() && empty.user.isEmpty());

    // Short: the path's length byte promises more than the file holds.
    QByteArray shortFile = record({{51, "L"}, {53, "/tmp/abc.fdb"}}).left(60);
    // The path's length byte says 12, but left(60) keeps bytes 0 to 59, which leaves six of them.
    // The user's offset, 309, lies wholly past the end and must read as empty.
    const ConnectionSettings cut = parseSettings(shortFile);
    EXPECT_EQ(cut.mode, "L");
    EXPECT_EQ(cut.path, "/tmp/a");   // bytes 54..59
    EXPECT_TRUE(cut.user.isEmpty());

    // Length bytes of 255 everywhere take at most each field's capacity.
    QByteArray huge(kSettingsRecordSize, 'z');
    for (int offset : {0, 51, 53, 309, 360})
        huge[offset] = char(0xFF);
    // 0xFF in a signed char is -1, so the length has to be read as unsigned: the path must come
    // back with 255 characters, and the shorter fields must be clamped to their own capacity.
    const ConnectionSettings h = parseSettings(huge);
    EXPECT_EQ(h.server.size(), 50);
    EXPECT_EQ(h.mode.size(), 1);
    EXPECT_EQ(h.path.size(), 255);
    EXPECT_EQ(h.user.size(), 50);
    EXPECT_EQ(h.password.size(), 50);

    // Bytes past the record are ignored, even a huge tail.
    QByteArray longer = record({{51, "S"}, {360, "pw"}}) + QByteArray(5000, 'x');
    // The password's length byte is 2, so its text ends at byte 362; neither this byte nor the
    // tail may join it.
    longer[410] = 'q';   // last byte of the password field, beyond its length
    EXPECT_EQ(parseSettings(longer).password, "pw");
    // A password whose length byte runs to the end of the record stops there.
    QByteArray atEnd = record({}) + QByteArray("tail");
    // 60 is more than the capacity of 50. Trusting it would run past byte 410 and take in "tail",
    // which starts at 411.
    atEnd[360] = char(60);
    for (int i = 361; i < 411; ++i)
        atEnd[i] = 'w';
    EXPECT_EQ(parseSettings(atEnd).password, QString(50, 'w'));
}

TEST(SettingsFile, MissingFileIsNotAnEmptyRecordAndWritingReplacesTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("kesti.dat");
    // The empty optional lets a caller tell "no file yet" from a file whose fields are blank,
    // which is read further down as a value.
    EXPECT_FALSE(readSettingsFile(file).has_value());

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Longer than a record on purpose: if the write did not replace the old content, the size
    // afterwards would still be 2000 and not 411.
    f.write(QByteArray(2000, '\x07'));
    f.close();
    ConnectionSettings s;
    s.mode = "L";
    s.path = QStringLiteral("/home/бухгалтер/kesti.fdb");
    s.user = "SYSDBA";
    writeSettingsFile(file, s);
    EXPECT_EQ(QFileInfo(file).size(), 411);
    const auto back = readSettingsFile(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->path, s.path);

    // An empty file reads as a record of empty fields.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.close();
    const auto emptyRecord = readSettingsFile(file);
    ASSERT_TRUE(emptyRecord.has_value());
    EXPECT_TRUE(emptyRecord->path.isEmpty());

    // Missing folders are not created on the way; the failure comes out as an exception.
    EXPECT_THROW(writeSettingsFile(dir.filePath("no/such/folder/kesti.dat"), s), Error);
}

TEST(InstallDefaults, ReadsUserAndPasswordVerbatimFromTheConfiguredFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString conf = dir.filePath("kesti.conf");
    QFile f(conf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The password holds a comma, a semicolon, an equals sign and " # x", and all of it must
    // survive: a '#' starts a comment at the head of a line, not inside a value. The blank line
    // must not end the reading either.
    f.write("# comment\nuser = ADMIN\npassword = a,b;c=d # x\n\nsite = https://x.test\n");
    f.close();
    const InstallDefaults d = installDefaultsFrom(conf);
    EXPECT_EQ(d.user, "ADMIN");
    EXPECT_EQ(d.password, "a,b;c=d # x");
    EXPECT_EQ(d.site, "https://x.test");

    // A missing file is no error: the built-in user name stands, the password is empty, and the
    // empty source tells that no file was read.
    const InstallDefaults none = installDefaultsFrom(dir.filePath("missing.conf"));
    EXPECT_EQ(none.user, "SYSDBA");
    EXPECT_TRUE(none.password.isEmpty());
    EXPECT_TRUE(none.source.isEmpty());

    // The variable belongs to the whole process, so it is put back for the tests that follow.
    // qgetenv() gives an empty array both for an unset and for an empty variable; either one ends
    // as unset.
    const QByteArray old = qgetenv("KESTI_CONF");
    qputenv("KESTI_CONF", conf.toLocal8Bit());
    EXPECT_EQ(installDefaults().user, "ADMIN");
    if (old.isEmpty())
        qunsetenv("KESTI_CONF");
    else
        qputenv("KESTI_CONF", old);
}
