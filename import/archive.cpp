#include "import/archive.h"

#include "data/codec.h"
#include "import/efiling.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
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

// CP866, the DOS code page of Russian Windows, upper half: what its built-in
// archiver writes names in, without the flag that says UTF-8.
QString fromCp866(const QByteArray &bytes)
{
    static const char16_t high[128] = {
        0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
        0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
        0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
        0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502,
        0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
        0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
        0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
        0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
        0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407,
        0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += b < 0x80 ? QChar(b) : QChar(high[b - 0x80]);
    }
    return out;
}

// An entry's name: UTF-8 where the archive says so (or where the bytes are
// UTF-8 all the same, as some archivers write them), otherwise CP866 rather
// than the CP437 of the format's letter, which turns Russian names into
// pseudographics.
QString entryName(zip_t *zip, zip_uint64_t index)
{
    const char *raw = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
    if (!raw)
        return {};
    const QByteArray bytes(raw);
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return QString::fromLatin1(bytes);
    // Read strictly, a name without the flag comes back converted from
    // CP437, so it differs from its bytes; one with the flag does not.
    const char *strict = zip_get_name(zip, index, ZIP_FL_ENC_STRICT);
    const bool flagged = strict && bytes == QByteArray(strict);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8(bytes);
    if (flagged || !utf8.hasError())
        return asUtf8;
    return fromCp866(bytes);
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
        e.name = entryName(zip_->zip, zip_uint64_t(i));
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
