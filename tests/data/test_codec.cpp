/*
 * Checks text conversion between QString and windows-1251 bytes, and the handling of database and
 * identifier names, on fixed examples without opening a database.
 */
#include "data/codec.h"
#include "data/fb.h"

#include <gtest/gtest.h>

using namespace kesti;

TEST(Codec, Windows1251AtTheBoundary)
{
    struct Case {
        const char *utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"ABC 123", "ABC 123"},
        {"Ёлка ёж", "\xA8\xEB\xEA\xE0 \xB8\xE6"},
        {"тыс. руб.", "\xF2\xFB\xF1. \xF0\xF3\xE1."},
        {"№ «€»", "\xB9 \xAB\x88\xBB"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.utf8);
        EXPECT_EQ(cp1251::encode(text), c.bytes) << c.utf8;
        EXPECT_EQ(cp1251::decode(c.bytes), text) << c.utf8;
    }
    // No windows-1251 form: a question mark, the rest kept.
    EXPECT_EQ(cp1251::encode(QString::fromUtf8("a中b")), "a?b");
    // The emoji is two UTF-16 units in a QString but must give one question mark, so encoding has
    // to go by whole characters.
    EXPECT_EQ(cp1251::encode(QString::fromUtf8("ж😀ж")), "\xE6?\xE6");
    // 0x98 has no character in windows-1251: one question mark, the rest intact.
    EXPECT_EQ(cp1251::decode("\x98" "abc"), QString::fromUtf8("?abc"));
    EXPECT_EQ(cp1251::decode("\xE6\x98\xE6"), QString::fromUtf8("ж?ж"));
    // Messages: UTF-8 kept, anything else read as windows-1251.
    EXPECT_EQ(cp1251::decodeMessage("Ошибка"), QString::fromUtf8("Ошибка"));
    // These bytes cannot be UTF-8: CE opens a two-byte sequence and F8 cannot continue it, so the
    // windows-1251 reading applies.
    EXPECT_EQ(cp1251::decodeMessage("\xCE\xF8\xE8\xE1\xEA\xE0"), QString::fromUtf8("Ошибка"));
}

TEST(Codec, RemoteOrLocalByName)
{
    struct Case {
        const char *name;
        bool remote;
    };
    // A single drive letter before the colon keeps C:\Data local, while srv: names a host. A slash
    // before the colon does not settle it: localhost/3051 is remote, ./a:b.fdb is local.
    const Case cases[] = {
        {"/home/u/kesti.fdb", false},
        {"kesti.fdb", false},
        {"C:\\Data\\x.gdb", false},
        {"srv:C:\\Data\\x.gdb", true},
        {"127.0.0.1:/var/db/x.fdb", true},
        {"localhost/3051:/var/db/x.fdb", true},
        {"./a:b.fdb", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fb::isRemote(QString::fromUtf8(c.name)), c.remote) << c.name;
    EXPECT_EQ(fb::quoteName("END"), "\"END\"");
    // A quote inside the name is doubled, so A"B becomes "A""B".
    EXPECT_EQ(fb::quoteName("A\"B"), "\"A\"\"B\"");
}
