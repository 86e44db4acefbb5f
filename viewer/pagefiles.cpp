/*
 * Prints a report page to a PDF file, and builds a copy of a page that carries its pictures
 * inside. writePagePdf() loads the page into a web page without a view, hands it to savePagePdf()
 * once loaded, and runs a local event loop until there is an outcome or the time is up.
 * savePagePdf() prints asynchronously and passes the bytes to replaceWith(), which puts them in
 * place of the target. Failures travel back as a reason text; an empty one means success.
 */
#include "viewer/pagefiles.h"

#include "shared/replacefile.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMarginsF>
#include <QMimeDatabase>
#include <QPageSize>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <memory>

namespace kestiexp {

namespace {

// A page that has not loaded or printed after this long counts as failed.
constexpr int kPdfLimitMs = 60000;

QString noPdfReason()
{
    return QStringLiteral("модуль просмотра страниц не смог построить документ PDF");
}

} // namespace

QPageLayout reportPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

QString replaceWith(const QString &target, const QByteArray &bytes)
{
    const int code = kesti::shared::replaceFile(QFile::encodeName(target).toStdString(),
                                                std::string_view(bytes.constData(), size_t(bytes.size())));
    return code ? QString::fromStdString(kesti::shared::reasonOf(code)) : QString();
}

void savePagePdf(QWebEnginePage *page, const QString &target, std::function<void(const QString &reason)> done)
{
    page->printToPdf(
        [target, done](const QByteArray &pdf) {
            if (pdf.isEmpty()) {
                done(noPdfReason());
                return;
            }
            done(replaceWith(target, pdf));
        },
        reportPageLayout());
}

QString writePagePdf(const QString &pageFile, const QString &target)
{
    QFile file(pageFile);
    if (!file.open(QIODevice::ReadOnly))
        return QString::fromStdString(kesti::shared::reasonOfText(file.errorString().toStdString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QString::fromStdString(kesti::shared::reasonOfText(file.errorString().toStdString()));

    // The page is made last so that it goes first: a print still under way
    // then ends (its callback called) while what the callback uses is there.
    QEventLoop loop;
    QString reason;
    bool finished = false;
    const auto finish = [&](const QString &why) {
        // The first outcome wins: after a time-out, a print callback that comes late, even while
        // the page is being destroyed, does not change the reason.
        if (finished)
            return;
        finished = true;
        reason = why;
        loop.quit();
    };
    QTimer limit;
    limit.setSingleShot(true);
    QWebEnginePage page;
    QWebEngineSettings *settings = page.settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { finish(noPdfReason()); });
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
        if (finished)
            return;
        if (!ok) {
            finish(QStringLiteral("модуль просмотра страниц не смог прочитать страницу"));
            return;
        }
        savePagePdf(&page, target, [&](const QString &why) { finish(why); });
    });
    // One timer covers loading and printing together: a load that takes 50 of the 60 seconds
    // leaves 10 for the print.
    limit.start(kPdfLimitMs);
    // The bytes are given with their type and charset, so a page file without an extension is
    // still read as HTML; the file's URL is the base against which relative picture names resolve.
    page.setContent(bytes, QStringLiteral("text/html;charset=windows-1251"),
                    QUrl::fromLocalFile(QFileInfo(pageFile).absoluteFilePath()));
    // quit() has no effect on a loop that is not running yet, so if the outcome came during
    // setContent(), exec() would wait with nothing left to end it.
    if (!finished)
        loop.exec();
    return reason;
}

QByteArray pageWithPictures(const QByteArray &page, const QString &folder)
{
    // The pages are the writers' own: pictures as src="Images/NAME". Plain
    // names only, so nothing outside the page's picture folder is read in.
    static const QRegularExpression picture(QStringLiteral("src=\"(Images/[A-Za-z0-9_-][A-Za-z0-9_.-]*)\""),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromLatin1(page);   // byte for byte
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    QMimeDatabase types;
    for (auto it = picture.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString relative = m.captured(1);
        const QString path = QDir(folder).absoluteFilePath(QFile::decodeName(relative.toLatin1()));
        QFile file(path);
        // A picture that cannot be opened is skipped without moving `from`, so its original src is
        // copied unchanged with the text that follows.
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += QStringLiteral("src=\"data:%1;base64,").arg(types.mimeTypeForFileNameAndData(path, bytes).name());
        out += QString::fromLatin1(bytes.toBase64());
        out += QLatin1Char('"');
        // `from` marks the end of what is already copied. With src="Images/a.png" (18 characters)
        // at 100, the text up to 100 is copied, the data goes in, and copying resumes at 118.
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out.toLatin1();
}

} // namespace kestiexp
