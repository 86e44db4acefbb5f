#include "viewer/officebridge.h"
#include "viewer/keptoffice.h"
#include "shared/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
    if (program_.contains(QLatin1Char('/')))
        return QFileInfo(program_).isExecutable() ? program_ : QString();
    return QStandardPaths::findExecutable(program_);
}

KeptOffice *LibreOfficeBridge::office()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!office_) {
        const QString exe = program();
        if (exe.isEmpty())
            return nullptr;
        office_ = std::make_unique<KeptOffice>(exe, timeout_, idle_);
        if (cancelled_.load())
            office_->cancel();
    }
    return office_.get();
}

bool LibreOfficeBridge::convert(Kind kind, const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile() || target.isEmpty())
        return false;
    KeptOffice *kept = office();
    if (!kept)
        return false;
    return kept->convert(kind == Kind::Workbook ? KeptOffice::Format::Workbook : KeptOffice::Format::Document,
                         QFileInfo(source).absoluteFilePath(), QFileInfo(target).absoluteFilePath());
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

bool LibreOfficeBridge::show(Kind, const QString &file)
{
    const QString exe = program();
    if (exe.isEmpty()) {
        showFailure_ = QStringLiteral("программа %1 не найдена").arg(program_);
        return false;
    }
    // The user's own profile: the file joins a LibreOffice already open.
    QProcess process;
    process.setProgram(exe);
    process.setArguments({QFileInfo(file).absoluteFilePath()});
    if (!process.startDetached()) {
        showFailure_ = QStringLiteral("не удалось запустить %1: %2").arg(exe, QString::fromStdString(kesti::shared::reasonOfText(process.errorString().toStdString())));
        return false;
    }
    showFailure_.clear();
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
