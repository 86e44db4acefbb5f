#pragma once
// Zip archives of statement files, as users download them: the entries are
// listed without being read, and each is read on its own with the bound of
// a file on disk, so that an archive can neither fill the memory nor name a
// place outside itself.
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace kesti::import {

// More entries than this and the archive is refused whole.
inline constexpr long kMaxArchiveEntries = 1000;

struct ArchiveEntry {
    QString name;       // as stored, '/' between folders
    QString skipped;    // why it is passed over (not the kind of file sought)
    QString refusal;    // why it is not read (outside the archive, encrypted, too large)
    long index = -1;
};

class ZipArchive {
public:
    // Opens and lists the archive at path; entries whose name ends with
    // suffix (".xml") are to be read, folders are left out, everything else
    // is passed over with its reason. Throws Refusal (rule 1) when the file
    // cannot be read, is no zip archive or holds too many entries.
    ZipArchive(const QString &path, const QString &suffix);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    const QString &path() const { return path_; }
    const std::vector<ArchiveEntry> &entries() const { return entries_; }
    // The entry's bytes, at most kMaxEfilingBytes. Throws Refusal (rule 1).
    QByteArray read(const ArchiveEntry &entry) const;
    // What messages and listings call an entry: "archive.zip/inner.xml".
    QString shown(const ArchiveEntry &entry) const { return path_ + QLatin1Char('/') + entry.name; }

private:
    struct Handle;
    QString path_;
    std::unique_ptr<Handle> zip_;
    std::vector<ArchiveEntry> entries_;
};

// A zip archive by its name (*.zip) or, for a regular file, by its first
// bytes.
bool isZipArchive(const QString &path);

} // namespace kesti::import
