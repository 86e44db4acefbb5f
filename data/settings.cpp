/*
 * Turns the fixed-size settings record into a ConnectionSettings and back, replaces the file on
 * disk, and finds the installation defaults. Reading and writing go through the same field table
 * (offset and capacity), so the two directions agree as long as both take a position from there.
 * Reading tolerates short or odd bytes and yields shorter or empty fields. Writing cuts long text
 * without a word, and writeSettingsFile does not call settingsRefusal itself, so a caller that
 * wants to warn the user asks it first.
 */
#include "data/settings.h"

#include "data/resources.h"

#include "data/codec.h"
#include "data/error.h"
#include "shared/readfile.h"
#include "shared/replacefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

namespace kesti {

namespace {

// The count taken is the smallest of the length byte, the field's capacity and the bytes present.
// With a 60-byte file and the path at offset 53, 60 - 53 - 1 = 6 bytes are available, so a length
// byte of 20 yields 6 characters.
QString readField(const QByteArray &bytes, SettingsField field)
{
    // Must come before the length byte is indexed; an empty array ends here even for offset 0.
    if (field.offset >= bytes.size())
        return {};
    // Through unsigned char, because a path length above 127 would turn negative where char is
    // signed.
    const int length = static_cast<unsigned char>(bytes[field.offset]);
    const int available = std::min<qsizetype>(bytes.size(), kSettingsRecordSize) - field.offset - 1;
    const int n = std::max(0, std::min({length, field.capacity, available}));
    return cp1251::decode(std::string_view(bytes.constData() + field.offset + 1, size_t(n)));
}

void writeField(QByteArray &record, SettingsField field, const QString &text)
{
    std::string encoded = cp1251::encode(text);
    // The cut is made on the encoded bytes, one per character in windows-1251, so it never splits
    // a character.
    if (encoded.size() > size_t(field.capacity))
        encoded.resize(size_t(field.capacity));
    // The largest capacity, 255 for the path, is also the most that one length byte can hold.
    record[field.offset] = char(encoded.size());
    std::copy(encoded.begin(), encoded.end(), record.begin() + field.offset + 1);
}

} // namespace

ConnectionSettings parseSettings(const QByteArray &bytes)
{
    ConnectionSettings s;
    s.server = readField(bytes, kServerField);
    s.mode = readField(bytes, kModeField);
    s.path = readField(bytes, kPathField);
    s.user = readField(bytes, kUserField);
    s.password = readField(bytes, kPasswordField);
    return s;
}

QByteArray serializeSettings(const ConnectionSettings &s)
{
    // Full size from the start: writeField copies into place and does not make the array longer.
    QByteArray record(kSettingsRecordSize, '\0');
    writeField(record, kServerField, s.server);
    writeField(record, kModeField, s.mode);
    writeField(record, kPathField, s.path);
    writeField(record, kUserField, s.user);
    writeField(record, kPasswordField, s.password);
    return record;
}

std::optional<ConnectionSettings> readSettingsFile(const QString &path)
{
    // A regular file only: opening a FIFO for reading would wait for a
    // writer, and a device may never end.
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK lets the open of a FIFO return at once, so that its type can be looked at below;
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    // The type is asked of the open descriptor, not of the path, so the file checked is the file
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // Never more than one record, whatever the file's size.
    QByteArray bytes(kSettingsRecordSize, '\0');
    size_t got = 0;
    const int err = shared::readAtMost(fd, bytes.data(), size_t(bytes.size()), got);
    ::close(fd);
    if (err)
        return std::nullopt;
    // Without this, a string running past the end of a short file would be filled up with zero
    // characters from the buffer.
    bytes.truncate(qsizetype(got));
    return parseSettings(bytes);
}

QString settingsRefusal(const ConnectionSettings &s)
{
    // The array holds references into s, which outlives it.
    const struct {
        const QString &text;
        SettingsField field;
        const char *name;
    } fields[] = {
        {s.server, kServerField, "Имя сервера"},
        {s.path, kPathField, "Файл БД"},
        {s.user, kUserField, "Пользователь"},
    };
    for (const auto &f : fields) {
        const QString why = cp1251::refusal(f.text);
        if (!why.isEmpty())
            return QStringLiteral("Поле \"%1\": %2.").arg(QString::fromUtf8(f.name), why);
        // Text that passed the check above takes one byte per character, so its length can be
        // compared with the capacity: 51 characters for the server are refused, 50 pass.
        if (f.text.size() > f.field.capacity)
            return QStringLiteral("Поле \"%1\": длина %2 символов больше допустимой (%3).")
                .arg(QString::fromUtf8(f.name))
                .arg(f.text.size())
                .arg(f.field.capacity);
    }
    return {};
}

namespace {

[[noreturn]] void throwWriteError(const char *what, const QString &path, int err)
{
    // One arg call fills all three places at once, so a "%1" inside the path is not taken for a
    // placeholder.
    throw Error(QStringLiteral("%1 \"%2\": %3")
                    .arg(QString::fromUtf8(what), QDir::toNativeSeparators(path),
                         QString::fromStdString(shared::reasonOf(err)))
                    .toStdString());
}

} // namespace

void writeSettingsFile(const QString &path, const ConnectionSettings &settings)
{
    // A link is followed: the file it names is the one replaced.
    QString target = path;
    const QFileInfo info(path);
    // A link to nowhere has an empty canonical path; the link's own name then stays the target.
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        target = info.canonicalFilePath();
    // The record goes to a new file beside the old one, which it replaces
    // only once it is whole and on the disk: a full disk or a failed write
    // leaves the old file as it was. The file is readable by its owner only.
    const std::string file = QFile::encodeName(QFileInfo(target).absoluteFilePath()).toStdString();
    shared::ReplacingFile out;
    if (const int err = out.open(file, 0600))
        throwWriteError("Не удалось создать файл", path, err);
    const QByteArray record = serializeSettings(settings);
    int err = out.write(std::string_view(record.constData(), size_t(record.size())));
    if (err == 0)
        err = out.commit(shared::ReplacingFile::Folder::Synced);
    if (err != 0)
        throwWriteError("Не удалось записать файл", path, err);
}

QString connectionDatabaseName(const ConnectionSettings &s)
{
    // An empty mode, as a short file gives, counts as remote: server "srv" and path "/db/a" make
    // "srv:/db/a".
    if (s.mode == QLatin1String("L"))
        return s.path;
    return s.server + QLatin1Char(':') + s.path;
}

InstallDefaults installDefaultsFrom(const QString &file)
{
    InstallDefaults d;
    if (!file.isEmpty() && QFileInfo(file).isReadable()) {
        // "key = value" lines; '#' or ';' starts a comment line. Values are
        // taken verbatim (a password may hold any character but a line end).
        QFile f(file);
        if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            while (!f.atEnd()) {
                const QString line = QString::fromUtf8(f.readLine()).trimmed();
                if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
                    continue;
                // Only the first '=' divides the line, so "password = a=b" gives "a=b". A key
                // given twice keeps its last value, and unknown keys are passed over.
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                if (eq < 0)
                    continue;
                const QString key = line.left(eq).trimmed();
                const QString value = line.mid(eq + 1).trimmed();
                if (key == QLatin1String("user"))
                    d.user = value;
                else if (key == QLatin1String("password"))
                    d.password = value;
                else if (key == QLatin1String("site"))
                    d.site = value;
                else if (key == QLatin1String("support"))
                    d.support = value;
            }
            d.source = QFileInfo(file).absoluteFilePath();
        }
    }
    // Also reached by a line "user =" with nothing after it.
    if (d.user.isEmpty())
        d.user = QStringLiteral("SYSDBA");
    return d;
}

InstallDefaults installDefaults()
{
    QStringList candidates;
    const QString fromEnv = qEnvironmentVariable("KESTI_CONF");
    if (!fromEnv.isEmpty())
        candidates << fromEnv;
    // The machine's own setting wins over the one shipped beside the program.
    candidates << QStringLiteral("/etc/kesti/kesti.conf");
    // The program's folder is known only once an application object exists.
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/kesti.conf");
    candidates << resourcePath(QStringLiteral("kesti.conf"));   // the installed tree's
    // The first readable file is used alone; a key it lacks is not looked up in the later
    // candidates.
    for (const QString &c : candidates)
        if (QFileInfo(c).isReadable())
            return installDefaultsFrom(c);
    return installDefaultsFrom(QString());
}

} // namespace kesti
