#include "viewer/kestiexp.h"
#include "viewer/trepform.h"
#include "viewer/viewer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <cstdlib>
#include <cstring>

namespace kestiexp {

QString ReportFileName;
QString ReportTitle;
std::int32_t CopyCounter = 0;

namespace {

MessageHandler &messageHandler()
{
    static MessageHandler handler;
    return handler;
}

SaveDialogRunner &saveDialogRunner()
{
    static SaveDialogRunner runner;
    return runner;
}

FormHook &formHook()
{
    static FormHook hook;
    return hook;
}

std::unique_ptr<OfficeBridge> &bridgeSlot()
{
    static std::unique_ptr<OfficeBridge> bridge;
    return bridge;
}

// Qt reads a filter's patterns from between the brackets, separated by
// blanks; a comma there would become part of the HTML pattern.
const SaveType kSaveTypes[] = {
    {"Документ Microsoft Word (*.doc)", "doc"},
    {"Файл Microsoft Excel (*.xls)", "xls"},
    {"Web-страница (*.htm *.html)", "htm"},
};

// Texts cross the library boundary in windows-1251.
QString fromAnsi(const char *text)
{
    if (!text)
        return {};
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid())
        return QString::fromLocal8Bit(text);
    return decoder.decode(QByteArrayView(text, qsizetype(std::strlen(text))));
}

// Replaces `target` with a byte-for-byte copy of `source`. A copy onto the
// source itself would first delete it, so that one is left alone.
bool copyReplacing(const QString &source, const QString &target)
{
    const QFileInfo from(source);
    const QFileInfo to(target);
    if (!from.isFile())
        return false;
    if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return true;
    if (to.exists() && !QFile::remove(target))
        return false;
    return QFile::copy(source, target);
}

QApplication *ensureApplication()
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return app;
    if (QCoreApplication::instance())
        return nullptr;   // a program without widgets cannot show the viewer
    static int argc = 1;
    static char name[] = "kesti";
    static char *argv[] = {name, nullptr};
    return new QApplication(argc, argv);   // lives as long as the process
}

} // namespace

QString officeErrorText()
{
    return QStringLiteral("Внимание! Ошибка сервера Microsoft Office, операция не может быть выполнена!");
}

QString SendReportCopy(QWidget *parent, const QString &source, const QString &ext)
{
    ++CopyCounter;
    const QString copy = source + QString::number(CopyCounter) + QLatin1Char('.') + ext;

    if (ext == QLatin1String("htm")) {
        // The browser simply does not appear when the copy cannot be made.
        if (copyReplacing(source, copy))
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(copy).absoluteFilePath()));
        return copy;
    }

    OfficeBridge::Kind kind;
    if (ext == QLatin1String("doc"))
        kind = OfficeBridge::Kind::Document;
    else if (ext == QLatin1String("xls"))
        kind = OfficeBridge::Kind::Workbook;
    else
        return copy;

    OfficeBridge &office = officeBridge();
    if (!office.convert(kind, source, copy) || !office.show(kind, copy))
        message(parent, QMessageBox::Warning, officeErrorText());
    return copy;
}

const SaveType &saveType(int index)
{
    if (index < 1 || index > 3)
        index = 3;
    return kSaveTypes[index - 1];
}

QStringList saveFilters()
{
    QStringList filters;
    for (const SaveType &type : kSaveTypes)
        filters << QString::fromUtf8(type.filter);
    return filters;
}

bool saveReport(int index, const QString &target)
{
    switch (index) {
    case 1:
        return officeBridge().convert(OfficeBridge::Kind::Document, ReportFileName, target);
    case 2:
        return officeBridge().convert(OfficeBridge::Kind::Workbook, ReportFileName, target);
    default:
        copyReplacing(ReportFileName, target);   // as a plain file copy: no message
        return true;
    }
}

void setMessageHandler(MessageHandler handler)
{
    messageHandler() = std::move(handler);
}

QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                    QMessageBox::StandardButtons buttons)
{
    if (messageHandler())
        return messageHandler()(parent, icon, text, buttons);
    QMessageBox box(icon, QStringLiteral("КЕСТИ"), text, buttons, parent);
    return QMessageBox::StandardButton(box.exec());
}

void setSaveDialogRunner(SaveDialogRunner runner)
{
    saveDialogRunner() = std::move(runner);
}

int runSaveDialog(QFileDialog &dialog)
{
    if (saveDialogRunner())
        return saveDialogRunner()(dialog);
    return dialog.exec();
}

OfficeBridge &officeBridge()
{
    if (!bridgeSlot())
        bridgeSlot() = std::make_unique<LibreOfficeBridge>();
    return *bridgeSlot();
}

void setOfficeBridge(std::unique_ptr<OfficeBridge> bridge)
{
    bridgeSlot() = std::move(bridge);
}

void setFormHook(FormHook hook)
{
    formHook() = std::move(hook);
}

} // namespace kestiexp

extern "C" char *RepView(void *host, const char *fileName, const char *title)
{
    using namespace kestiexp;
    ReportFileName = fromAnsi(fileName);
    ReportTitle = fromAnsi(title);

    if (ensureApplication()) {
        try {
            // The window goes when this block ends, also when showing it failed.
            TRepForm form(static_cast<QWidget *>(host));
            form.setWindowTitle(ReportTitle);
            form.Navigate(ReportFileName);
            if (formHook())
                formHook()(form);
            form.exec();
        } catch (...) {
            // Nothing may cross the C boundary; the caller only waits for "1".
        }
    }

    char *result = static_cast<char *>(std::malloc(2));
    if (result)
        std::memcpy(result, "1", 2);
    return result;
}
