/*
 * Converts pages through one kept headless office and opens files for the user in a separately
 * started LibreOffice. The kept office is created by the first conversion that finds an
 * executable, and later conversions use the same object. The mutex guards its creation and the
 * calls that end, cancel or resume it, but is not held while a page is converted. show() does not
 * touch that office: it asks cannotShow() for an obstacle, starts the program detached, and leaves
 * the reason of a failure for showFailure().
 */
#include "viewer/officebridge.h"
#include "viewer/keptoffice.h"
#include "shared/childprocess.h"
#include "shared/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace kestiexp {

LibreOfficeBridge::LibreOfficeBridge(QString program, std::chrono::milliseconds timeout,
                                     std::chrono::milliseconds idle)
    : program_(std::move(program)), timeout_(timeout), idle_(idle)
{
}

LibreOfficeBridge::~LibreOfficeBridge() = default;

QString LibreOfficeBridge::program() const
{
    // A name with a slash, such as /opt/office/soffice, is taken as a path and not searched for on
    // PATH; if no executable is there, the result is empty.
    if (program_.contains(QLatin1Char('/')))
        return QFileInfo(program_).isExecutable() ? program_ : QString();
    return QStandardPaths::findExecutable(program_);
}

KeptOffice *LibreOfficeBridge::office()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!office_) {
        const QString exe = program();
        // Nothing is stored on this way out, so the next conversion looks for the program again.
        if (exe.isEmpty())
            return nullptr;
        office_ = std::make_unique<KeptOffice>(exe, timeout_, idle_);
        // cancel() sets the flag before it takes the mutex, so a cancel that came before there was
        // an office is passed on here; without this the new office would convert despite it.
        if (cancelled_.load())
            office_->cancel();
    }
    return office_.get();
}

bool LibreOfficeBridge::convert(Kind kind, const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile() || target.isEmpty())
        return false;
    // The mutex is free again once office() returns, so cancel() and end() can reach the office
    // while this conversion runs.
    KeptOffice *kept = office();
    if (!kept)
        return false;
    return kept->convert(kind == Kind::Workbook ? KeptOffice::Format::Workbook : KeptOffice::Format::Document,
                         QFileInfo(source).absoluteFilePath(), QFileInfo(target).absoluteFilePath());
}

void LibreOfficeBridge::end()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (office_)
        office_->end();
}

void LibreOfficeBridge::endAtExit()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (office_)
        office_->endAtExit();
}

void LibreOfficeBridge::cancel()
{
    cancelled_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    if (office_)
        office_->cancel();
}

void LibreOfficeBridge::resume()
{
    cancelled_ = false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (office_)
        office_->resume();
}

qint64 LibreOfficeBridge::officeProcessId() const
{
    return office_ ? office_->processId() : 0;
}

int LibreOfficeBridge::officeStarts() const
{
    return office_ ? office_->starts() : 0;
}

QString LibreOfficeBridge::cannotShow() const
{
    const QString exe = program();
    if (exe.isEmpty())
        return QStringLiteral("программа %1 не найдена").arg(program_);
    // The desktop office brings at least one of the plugins that draw its
    // windows (X11, GTK, Qt, KDE) beside the program; the one without a
    // desktop part has none.
    const QDir folder(QFileInfo(exe).canonicalPath());
    // canonicalPath() follows links, so for a soffice that is a link in /usr/bin the folder
    // searched is that of the real program.
    if (folder.entryList({QStringLiteral("libvclplug_*.so")}, QDir::Files).isEmpty())
        return QStringLiteral("установлен LibreOffice без графического интерфейса (пакеты libreoffice-writer-nogui, "
                              "libreoffice-calc-nogui), он не показывает документы; установите пакеты "
                              "libreoffice-writer и libreoffice-calc");
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("нет экрана, на котором он мог бы показать документ (не заданы переменные DISPLAY и "
                              "WAYLAND_DISPLAY)");
    return {};
}

bool LibreOfficeBridge::show(Kind, const QString &file)
{
    // This also clears the reason of an earlier failure, since cannotShow() returns an empty text
    // when nothing stands in the way.
    showFailure_ = cannotShow();
    if (!showFailure_.isEmpty())
        return false;
    const QString exe = program();
    // The user's own profile: the file joins a LibreOffice already open.
    const int code = kesti::shared::startDetached(QFile::encodeName(exe).toStdString(),
                                                  {QFile::encodeName(QFileInfo(file).absoluteFilePath()).toStdString()});
    if (code != 0) {
        showFailure_ = QStringLiteral("не удалось запустить %1: %2")
                           .arg(exe, QString::fromStdString(kesti::shared::reasonOf(code)));
        return false;
    }
    return true;
}

QString LibreOfficeBridge::programName(Kind kind) const
{
    return kind == Kind::Workbook ? QStringLiteral("LibreOffice Calc") : QStringLiteral("LibreOffice Writer");
}

QString LibreOfficeBridge::showFailure() const
{
    return showFailure_;
}

} // namespace kestiexp
