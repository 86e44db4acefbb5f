/*
 * Gives the tests a folder to work in, report pages as windows-1251 bytes, recorders for message
 * boxes and opened file addresses, and ways to look at what the office made. Workspace builds a
 * temporary folder, makes it the current directory and restores the previous one at its end. The
 * recorders likewise install a handler when constructed and remove it when destroyed, so they have
 * to live as long as the code they watch. Documents are read back by converting them with soffice,
 * and running offices are found through /proc.
 */
#include "support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

// A 40 x 40 red GIF, so that a test can see the page's picture on screen.
const unsigned char kRedGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x28, 0x00, 0x28, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00,
    0x28, 0x00, 0x28, 0x00, 0x00, 0x02, 0x27, 0x84, 0x8f, 0xa9, 0xcb, 0xed, 0x0f, 0xa3, 0x9c, 0xb4,
    0xda, 0x8b, 0xb3, 0xde, 0xbc, 0xfb, 0x0f, 0x86, 0xe2, 0x48, 0x96, 0xe6, 0x89, 0xa6, 0xea, 0xca,
    0xb6, 0xee, 0x0b, 0xc7, 0xf2, 0x4c, 0xd7, 0xf6, 0x8d, 0xe7, 0xfa, 0xce, 0x23, 0x05, 0x00, 0x3b};

} // namespace

// encode() gives an intermediate object that becomes bytes in the return statement, while the
// encoder it refers to still exists.
QByteArray toAnsi(const QString &text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

// A file that cannot be read gives an empty array and no failure; runningOffices needs this, as a
// process can end before its entries are read.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The assertions leave only this function, so the calling test goes on after a failure.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray reportPage(const QString &firm, const QString &extraBody)
{
    // The page is encoded in the charset it declares. Both texts go into one arg() call, so a "%2"
    // inside the firm's name is not taken for a placeholder. The picture's address is relative and
    // resolves once the page lies in Temp.
    const QString page =
        QStringLiteral("<html><head><meta http-equiv=\"Content-Language\" content=\"ru\">"
                       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\r\n"
                       "<style>table { font-family: Arial; color: #000000; font-size: 10pt }</style></head>\r\n"
                       "<body bgcolor=\"#FFFFFF\"><center>\r\n"
                       "<table width=\"638\" cellpadding=\"0\"><tr><td align=\"center\"><b><font size=\"3\">%1"
                       "</font></b></td></tr></table><br>\r\n"
                       "<table border=\"1\" cellspacing=\"0\" style=\"border-collapse: collapse\">"
                       "<tr><td>Показатель</td><td>Сумма</td></tr>"
                       "<tr><td>Выручка</td><td>1500,00</td></tr></table>\r\n"
                       "<img src=\"Images/2-4.gif\" width=\"40\" height=\"40\">%2\r\n"
                       "</center></body></html>\r\n")
            .arg(firm, extraBody);
    return toAnsi(page);
}

// The same page with its picture embedded as base64 data, so it needs no file beside it. The
// replacement works in place, hence on a copy.
QByteArray wholePage(const QByteArray &page)
{
    const QByteArray gif(reinterpret_cast<const char *>(kRedGif), sizeof kRedGif);
    return QByteArray(page).replace("src=\"Images/2-4.gif\"", "src=\"data:image/gif;base64," + gif.toBase64() + "\"");
}

// The current directory is remembered in the initializer, before the body changes it.
Workspace::Workspace() : previous_(QDir::currentPath())
{
    EXPECT_TRUE(dir_.isValid());
    QDir root(dir_.path());
    EXPECT_TRUE(root.mkpath(QStringLiteral("Temp/Images")));
    EXPECT_TRUE(root.mkpath(QStringLiteral("Reports")));
    writeFile(path(QStringLiteral("Temp/Images/2-4.gif")),
              QByteArray(reinterpret_cast<const char *>(kRedGif), sizeof kRedGif));
    EXPECT_TRUE(QDir::setCurrent(dir_.path()));
}

// The body runs before the members are destroyed, so the process has left the folder by the time
// `dir_` goes.
Workspace::~Workspace()
{
    QDir::setCurrent(previous_);
}

QString Workspace::path(const QString &relative) const
{
    return QDir(dir_.path()).filePath(relative);
}

QString Workspace::report(const QString &name, const QByteArray &page) const
{
    const QString full = path(QStringLiteral("Temp/") + name);
    writeFile(full, page);
    return full;
}

MessageRecorder::MessageRecorder()
{
    // The handler keeps a pointer to this recorder, which therefore must not be moved or destroyed
    // while it is installed.
    kestiexp::setMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &text,
                                       QMessageBox::StandardButtons) {
        texts.push_back(text);
        if (answers.empty())
            return QMessageBox::Ok;
        // Answers are used up in the order they were queued; once none is left, each message is
        // answered with Ok, so no test waits for a click.
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    });
}

MessageRecorder::~MessageRecorder()
{
    kestiexp::setMessageHandler({});
}

UrlRecorder::UrlRecorder()
{
    // Qt calls the slot by its name, so renaming `open` would break this without a compile error.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

UrlRecorder::~UrlRecorder()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

bool officeAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

QString readBackWithOffice(const QString &file)
{
    return readBackWithOffice(QStringList{file}).value(0);
}

QStringList readBackWithOffice(const QStringList &files)
{
    // One office run per kind: the text filter depends on it.
    QStringList texts;
    // An empty text for each file comes first, so results keep the order of `files` and a failed
    // conversion leaves its place empty.
    for (const QString &file : files)
        texts << QString();
    for (const bool sheet : {false, true}) {
        QStringList batch;
        for (const QString &file : files)
            if (file.endsWith(QLatin1String(".xls")) == sheet)
                batch << file;
        if (batch.isEmpty())
            continue;
        // A profile of its own keeps this run apart from an office already open, which would
        // otherwise take over the request.
        QTemporaryDir profile;
        QTemporaryDir out;
        // In the csv filter 44 and 34 are the codes of the comma and the double quote, and 76
        // selects UTF-8, as the decoding below expects.
        const QString filter = sheet ? QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76")
                                     : QStringLiteral("txt:Text (encoded):UTF8");
        QProcess process;
        process.start(QStringLiteral("soffice"),
                      QStringList{QStringLiteral("--headless"),
                                  QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                                  QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), out.path()}
                          + batch);
        // The limit of three minutes is for the whole batch; after it the other kind is still
        // tried.
        if (!process.waitForFinished(180000))
            continue;
        for (int i = 0; i < files.size(); ++i) {
            if (!batch.contains(files[i]))
                continue;
            // Only the last suffix is replaced, so "a.b.xls" is looked for as "a.b.csv". Files of
            // one batch need different base names, as they share the output folder.
            const QString made = QDir(out.path()).filePath(QFileInfo(files[i]).completeBaseName()
                                                           + (sheet ? QStringLiteral(".csv") : QStringLiteral(".txt")));
            texts[i] = QString::fromUtf8(readAll(made));
        }
    }
    return texts;
}

std::vector<qint64> runningOffices()
{
    // The kept office is started with a pipe named after this process.
    const QByteArray mark = "kesti-office-" + QByteArray::number(QCoreApplication::applicationPid()) + "-";
    std::vector<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QByteArray cmdline = readAll(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.contains(mark))
            continue;
        const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        // The state letter follows the process name, which stands in parentheses and may contain
        // some itself, hence the last one. Without any, the position is 1 and the test below skips
        // the lookup. Z and X are processes that have ended already.
        const qsizetype state = stat.lastIndexOf(')') + 2;
        if (state > 1 && state < stat.size() && (stat.at(state) == 'Z' || stat.at(state) == 'X'))
            continue;
        found.push_back(pid);
    }
    return found;
}
