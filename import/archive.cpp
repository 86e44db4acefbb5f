#include "import/archive.h"

#include "data/codec.h"
#include "import/efiling.h"

#include <QFile>
#include <QRegularExpression>
#include <zip.h>

#include <sys/stat.h>

namespace kesti::import {

struct ZipArchive::Handle {
    zip_t *zip = nullptr;
    ~Handle()
    {
        if (zip)
            zip_discard(zip);
    }
};

namespace {

const qint64 kMegabyte = 1024 * 1024;

QString libraryReason(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

// Why a stored name may not be used: one that climbs out of the archive or
// starts at the root of some disk would name a file that is not in it.
QString outsideReason(const QString &name)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || drive.match(name).hasMatch())
        return QStringLiteral("в архиве записан абсолютный путь");
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    for (const QString &part : name.split(separators))
        if (part == QLatin1String(".."))
            return QStringLiteral("путь ведет за пределы архива («..»)");
    return {};
}

} // namespace

ZipArchive::ZipArchive(const QString &path, const QString &suffix) : path_(path), zip_(std::make_unique<Handle>())
{
    const QString shown = listed(path);
    readInputFile(path, -1);   // a regular file that can be read, or refusal 1
    int code = 0;
    zip_->zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip_->zip) {
        if (code == ZIP_ER_NOZIP)
            throw Refusal(1, QStringLiteral("Файл «%1» не является архивом ZIP.").arg(shown));
        if (code == ZIP_ER_MEMORY)
            throw Refusal(1, QStringLiteral("Не удалось прочитать архив «%1»: недостаточно памяти.").arg(shown));
        throw Refusal(1, QStringLiteral("Архив «%1» поврежден и не читается (%2).").arg(shown, libraryReason(code)));
    }
    const zip_int64_t count = zip_get_num_entries(zip_->zip, 0);
    if (count > kMaxArchiveEntries)
        throw Refusal(1, QStringLiteral("В архиве «%1» %2 элементов, больше %3; такой архив не читается.")
                             .arg(shown)
                             .arg(count)
                             .arg(kMaxArchiveEntries));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_->zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            throw Refusal(1, QStringLiteral("Архив «%1» поврежден и не читается (%2).")
                                 .arg(shown, QString::fromUtf8(zip_strerror(zip_->zip))));
        ArchiveEntry e;
        e.index = long(i);
        e.name = QString::fromUtf8(st.name);
        if (e.name.endsWith(QLatin1Char('/')))
            continue;   // a folder: its files are entries of their own
        const QString who = listed(shown + QLatin1Char('/') + e.name);
        if (const QString outside = outsideReason(e.name); !outside.isEmpty())
            e.refusal = QStringLiteral("Файл «%1» в архиве не читается: %2.").arg(who, outside);
        else if (!e.name.endsWith(suffix, Qt::CaseInsensitive))
            e.skipped = e.name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)
                            ? QStringLiteral("архив внутри архива не распаковывается")
                            : QStringLiteral("не файл *%1").arg(suffix);
        else if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            e.refusal = QStringLiteral("Файл «%1» в архиве зашифрован; зашифрованные файлы не читаются.").arg(who);
        else if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(kMaxEfilingBytes))
            e.refusal = QStringLiteral("Не удалось прочитать файл «%1»: файл больше %2 МБ, отчетность такой не бывает.")
                            .arg(who)
                            .arg(kMaxEfilingBytes / kMegabyte);
        entries_.push_back(std::move(e));
    }
}

ZipArchive::~ZipArchive() = default;

QByteArray ZipArchive::read(const ArchiveEntry &entry) const
{
    const QString who = listed(shown(entry));
    if (!entry.refusal.isEmpty())
        throw Refusal(1, entry.refusal);
    zip_file_t *file = zip_fopen_index(zip_->zip, zip_uint64_t(entry.index), 0);
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(zip_->zip));
        if (code == ZIP_ER_COMPNOTSUPP)
            throw Refusal(1, QStringLiteral("Файл «%1» сжат методом, который программа не читает.").arg(who));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_ENCRNOTSUPP)
            throw Refusal(1, QStringLiteral("Файл «%1» в архиве зашифрован; зашифрованные файлы не читаются.").arg(who));
        throw Refusal(1, QStringLiteral("Файл «%1» в архиве не читается (%2).")
                             .arg(who, QString::fromUtf8(zip_strerror(zip_->zip))));
    }
    // The size the archive states is not trusted: at most one byte more than
    // the bound is inflated.
    QByteArray bytes(kMaxEfilingBytes + 1, Qt::Uninitialized);
    qint64 got = 0;
    while (got < bytes.size()) {
        const zip_int64_t n = zip_fread(file, bytes.data() + got, zip_uint64_t(bytes.size() - got));
        if (n < 0) {
            const QString reason = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            throw Refusal(1, QStringLiteral("Файл «%1» в архиве поврежден и не читается (%2).").arg(who, reason));
        }
        if (n == 0)
            break;
        got += n;
    }
    zip_fclose(file);
    if (got > kMaxEfilingBytes)
        throw Refusal(1, QStringLiteral("Не удалось прочитать файл «%1»: файл больше %2 МБ, отчетность такой не бывает.")
                             .arg(who)
                             .arg(kMaxEfilingBytes / kMegabyte));
    bytes.truncate(got);
    return bytes;
}

bool isZipArchive(const QString &path)
{
    if (path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        return true;
    // Only a regular file is looked into: a FIFO would wait for a writer.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(4);
    return head == QByteArray("PK\x03\x04", 4) || head == QByteArray("PK\x05\x06", 4);
}

} // namespace kesti::import
