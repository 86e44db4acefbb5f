#pragma once
// Zip archives written with libzip for the tests that read them.
#include "tests/import/support.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <vector>
#include <zip.h>
#include <gtest/gtest.h>

namespace kesti::test {

struct Member {
    QString name;
    QByteArray bytes;
    bool encrypted = false;
    // Written as these bytes without the flag that says UTF-8 (a DOS code
    // page, as the archiver of Russian Windows writes); `name` unused.
    QByteArray rawName = {};
};

// Writes an archive of the members; libzip writes no archive without one,
// so an empty one is its end record alone.
inline QString writeZip(const QTemporaryDir &dir, const QString &name, const std::vector<Member> &members)
{
    const QString path = dir.filePath(name);
    if (members.empty())
        return test::writeFile(dir, name, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    EXPECT_NE(z, nullptr) << code;
    std::vector<QByteArray> keep;   // libzip reads the buffers when it closes
    for (const Member &m : members) {
        keep.push_back(m.bytes);
        zip_source_t *src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        const zip_int64_t i = m.rawName.isEmpty() ? zip_file_add(z, m.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8)
                                                  : zip_file_add(z, m.rawName.constData(), src, ZIP_FL_ENC_CP437);
        EXPECT_GE(i, 0) << zip_strerror(z);
        if (m.encrypted)
            EXPECT_EQ(zip_file_set_encryption(z, zip_uint64_t(i), ZIP_EM_AES_256, "secret"), 0) << zip_strerror(z);
    }
    EXPECT_EQ(zip_close(z), 0);
    return path;
}

} // namespace kesti::test
