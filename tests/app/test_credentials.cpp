// The password in the desktop keyring of the test session.
#include "app/credentials.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace kesti;

namespace {

// Skips when the session has no keyring (the CI script starts one).
#define REQUIRE_KEYRING(r)                                                                 \
    if ((r).status == KeyringStatus::Unavailable)                                          \
        GTEST_SKIP() << "no keyring in this session: " << (r).error.toStdString()

} // namespace

TEST(Keyring, StoresReadsAndRemovesOnePasswordPerSettingsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("a/kesti.dat");
    const QString b = dir.filePath("b/kesti.dat");
    const KeyringResult stored = storePassword(a, QStringLiteral("пароль-A"));
    REQUIRE_KEYRING(stored);
    ASSERT_EQ(stored.status, KeyringStatus::Ok);
    ASSERT_EQ(storePassword(b, "secret-B").status, KeyringStatus::Ok);

    EXPECT_EQ(readPassword(a).password, QStringLiteral("пароль-A"));
    EXPECT_EQ(readPassword(b).password, "secret-B");

    // The same file named by a relative path finds the same entry.
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.filePath(""));
    const KeyringResult relative = readPassword("a/kesti.dat");
    QDir::setCurrent(old);
    EXPECT_EQ(relative.status, KeyringStatus::Ok);
    EXPECT_EQ(relative.password, QStringLiteral("пароль-A"));

    // A new password replaces the old; an empty one removes the entry.
    ASSERT_EQ(storePassword(a, "second").status, KeyringStatus::Ok);
    EXPECT_EQ(readPassword(a).password, "second");
    ASSERT_EQ(storePassword(a, "").status, KeyringStatus::Ok);
    EXPECT_EQ(readPassword(a).status, KeyringStatus::NotFound);
    EXPECT_EQ(removePassword(b).status, KeyringStatus::Ok);
    EXPECT_EQ(readPassword(b).status, KeyringStatus::NotFound);
    // Removing what is gone is no failure.
    EXPECT_NE(removePassword(b).status, KeyringStatus::Unavailable);
}
