#include "viewer/kestiexp.h"
#include "viewer/pagefiles.h"
#include "shared/childprocess.h"
#include "shared/cp1251.h"
#include "shared/systemerror.h"
#include "viewer/trepform.h"
#include "viewer/viewer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QPrintPreviewDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>


namespace kestiexp {

QString ReportFileName;
QString ReportTitle;
// One counter for all reports and formats of the process; RepView() does not reset it.
std::int32_t CopyCounter = 0;

namespace {

// The hook of its kind that a host or a test has set (viewer.h); empty:
// the default behaviour. Each hook type is its own std::function.
template <class Hook> Hook &hook()
{
    static Hook h;
    return h;
}

// The bridge of the run. Its office is ended when the application quits
// or goes; one still running when the statics go (a host that never let
// its application go) is ended without the UNO runtime, gone by then.
struct BridgeSlot {
    std::shared_ptr<OfficeBridge> bridge;
    ~BridgeSlot()
    {
        if (bridge)
            bridge->endAtExit();
    }
};

std::shared_ptr<OfficeBridge> &bridgeSlot()
{
    static BridgeSlot slot;
    return slot.bridge;
}

void endOfficeOfTheRun()
{
    if (const std::shared_ptr<OfficeBridge> bridge = bridgeSlot())
        bridge->end();
}

// Once per application: the office goes before the program's own teardown.
void endOfficeWithTheApplication()
{
    static QPointer<QCoreApplication> hooked;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || hooked == app)
        return;
    hooked = app;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &endOfficeOfTheRun);
    qAddPostRoutine(&endOfficeOfTheRun);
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
    return QString::fromStdString(kesti::shared::cp1251::toUtf8(text));
}

QByteArray toAnsi(const QString &text)
{
    return QByteArray::fromStdString(kesti::shared::cp1251::fromUtf8Lossy(text.toStdString()));
}

QApplication *ensureApplication()
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return app;
    // Qt allows one application object per process, so an existing one without widgets cannot be
    // replaced by a QApplication.
    if (QCoreApplication::instance())
        return nullptr;   // a program without widgets cannot show the viewer
    // QApplication keeps references to argc and argv for its whole life, so they must be static
    // and not locals of this call.
    static int argc = 1;
    static char name[] = "kesti";
    static char *argv[] = {name, nullptr};
    // The web engine shares its drawing contexts with the application's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return new QApplication(argc, argv);   // lives as long as the process
}

} // namespace

QString officeErrorText()
{
    return QStringLiteral("Внимание! Ошибка сервера Microsoft Office, операция не может быть выполнена!");
}

QString nextCopyName(const QString &source, const QString &ext)
{
    // The number rises before use, and also when the copy later fails. From 0, page "rep" sent as
    // doc and then as htm gives "rep1.doc" and "rep2.htm".
    ++CopyCounter;
    return source + QString::number(CopyCounter) + QLatin1Char('.') + ext;
}

bool officeKindFor(const QString &ext, OfficeBridge::Kind &kind)
{
    if (ext == QLatin1String("doc"))
        kind = OfficeBridge::Kind::Document;
    else if (ext == QLatin1String("xls"))
        kind = OfficeBridge::Kind::Workbook;
    else
        return false;
    return true;
}

namespace {

// Reads a whole file; empty reason on success.
QString readFile(const QString &path, QByteArray &bytes)
{
    QFile in(path);
    const auto reason = [&in] { return QString::fromStdString(kesti::shared::reasonOfText(in.errorString().toStdString())); };
    if (!in.open(QIODevice::ReadOnly))
        return reason();
    bytes = in.readAll();
    return in.error() != QFileDevice::NoError ? reason() : QString();
}

bool sameFile(const QString &source, const QString &target)
{
    const QFileInfo from(source);
    const QFileInfo to(target);
    // Canonical paths see through symbolic links and "..". Both files must exist first, since a
    // missing file has an empty canonical path and two missing ones would compare equal.
    return from.isFile() && to.exists() && from.canonicalFilePath() == to.canonicalFilePath();
}

} // namespace

QString placeCopy(const QString &source, const QString &target)
{
    // A copy onto the source itself would only rewrite it.
    if (sameFile(source, target))
        return {};
    QByteArray bytes;
    QString reason = readFile(source, bytes);
    return reason.isEmpty() ? replaceWith(target, bytes) : reason;
}

QString placeWholeCopy(const QString &source, const QString &target)
{
    // Without this check, saving onto the source would overwrite the page with its expanded form,
    // pictures embedded.
    if (sameFile(source, target))
        return {};
    QByteArray bytes;
    QString reason = readFile(source, bytes);
    if (!reason.isEmpty())
        return reason;
    return replaceWith(target, pageWithPictures(bytes, QFileInfo(source).absolutePath()));
}

// Writes a self-contained version of the page as a hidden file in the same folder and returns its
// path. Empty means there is no such file: the page could not be read, the copy could not be
// written, or there was nothing to embed and the source already serves.
QString wholePageBeside(const QString &source)
{
    QByteArray bytes;
    if (!readFile(source, bytes).isEmpty())
        return {};
    const QByteArray whole = pageWithPictures(bytes, QFileInfo(source).absolutePath());
    if (whole == bytes)
        return {};
    static std::atomic<unsigned> serial{0};
    const QFileInfo info(source);
    // Process id and serial keep names apart between running programs and between calls: "rep" in
    // process 41 gives ".rep.41-0.whole.htm", then ".rep.41-1.whole.htm". The arg() calls apply to
    // the last literal only, so a percent sign in the report's name is left alone.
    const QString path = info.absolutePath() + QStringLiteral("/.") + info.fileName()
        + QStringLiteral(".%1-%2.whole.htm").arg(QCoreApplication::applicationPid()).arg(serial.fetch_add(1));
    return replaceWith(path, whole).isEmpty() ? path : QString();
}

QString saveErrorText(const QString &target, const QString &reason)
{
    // Both values go into one arg() call, which fills the places at once; chained calls would
    // treat a "%2" inside the path as a place to fill.
    return QStringLiteral("Не удалось сохранить файл %1: %2").arg(QDir::toNativeSeparators(target), reason);
}

QString SendReportCopy(QWidget *parent, const QString &source, const QString &ext)
{
    // The name is returned whatever happens afterwards, so having it does not prove that the file
    // exists.
    const QString copy = nextCopyName(source, ext);

    if (ext == QLatin1String("htm")) {
        // The browser simply does not appear when the copy cannot be made.
        if (placeWholeCopy(source, copy).isEmpty())
            openInBrowser(copy);
        return copy;
    }

    OfficeBridge::Kind kind;
    if (!officeKindFor(ext, kind))
        return copy;
    OfficeBridge &office = officeBridge();
    // The bridge may still be in the cancelled state from earlier, and every conversion would then
    // fail until resume().
    office.resume();
    // The conversion runs on the calling thread and blocks it. show() is tried only after a
    // successful conversion, and either failure gives the same message.
    if (!office.convert(kind, source, copy) || !office.show(kind, copy))
        message(parent, QMessageBox::Warning, officeErrorText());
    return copy;
}

const SaveType &saveType(int index)
{
    // Indexes count from 1, in the order of saveFilters(): 2 gives the xls entry, while 0 or 4
    // falls back to 3, the HTML page. Table, filters and this range must change together.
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

void setMessageHandler(MessageHandler handler)
{
    hook<MessageHandler>() = std::move(handler);
}

QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                    QMessageBox::StandardButtons buttons)
{
    if (hook<MessageHandler>())
        return hook<MessageHandler>()(parent, icon, text, buttons);
    QMessageBox box(icon, QStringLiteral("КЕСТИ"), text, buttons, parent);
    return QMessageBox::StandardButton(box.exec());
}

void setSaveDialogRunner(SaveDialogRunner runner)
{
    hook<SaveDialogRunner>() = std::move(runner);
}

int runSaveDialog(QFileDialog &dialog)
{
    if (hook<SaveDialogRunner>())
        return hook<SaveDialogRunner>()(dialog);
    return dialog.exec();
}

void setPrintPreviewRunner(PrintPreviewRunner runner)
{
    hook<PrintPreviewRunner>() = std::move(runner);
}

int runPrintPreview(QPrintPreviewDialog &dialog)
{
    if (hook<PrintPreviewRunner>())
        return hook<PrintPreviewRunner>()(dialog);
    return dialog.exec();
}

void setBrowserOpener(BrowserOpener opener)
{
    hook<BrowserOpener>() = std::move(opener);
}

bool openInBrowser(const QString &file)
{
    if (hook<BrowserOpener>())
        return hook<BrowserOpener>()(file);
    const QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    // On the desktop the same xdg-open Qt would start, but started so that
    // it gets nothing of ours (Qt's own start hands it every descriptor).
    const QString platform = QGuiApplication::platformName();
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if ((platform == QLatin1String("xcb") || platform == QLatin1String("wayland")) && !xdgOpen.isEmpty())
        return kesti::shared::startDetached(QFile::encodeName(xdgOpen).toStdString(),
                                            {url.toString(QUrl::FullyEncoded).toStdString()})
               == 0;
    return QDesktopServices::openUrl(url);
}

OfficeBridge &officeBridge()
{
    // The reference is good only while the slot or another holder keeps the bridge. Work that may
    // outlast a setOfficeBridge() should hold the pointer from sharedOfficeBridge().
    return *sharedOfficeBridge();
}

std::shared_ptr<OfficeBridge> sharedOfficeBridge()
{
    if (!bridgeSlot())
        bridgeSlot() = std::make_shared<LibreOfficeBridge>();
    endOfficeWithTheApplication();
    return bridgeSlot();
}

void setOfficeBridge(std::unique_ptr<OfficeBridge> bridge)
{
    // The former bridge lives on as long as someone still shares it. Setting null makes the next
    // request create a LibreOfficeBridge.
    bridgeSlot() = std::move(bridge);
}

void setFormHook(FormHook formHook)
{
    hook<FormHook>() = std::move(formHook);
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
            if (hook<FormHook>())
                hook<FormHook>()(form);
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

extern "C" char *RepPdf(const char *fileName, const char *pdfName)
{
    using namespace kestiexp;
    QString reason;
    try {
        // PDF output needs only a QGuiApplication, so an existing one is enough here.
        // ensureApplication() is called otherwise: it makes a QApplication if there is no
        // application at all, and fails for a plain QCoreApplication.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && !ensureApplication())
            reason = QStringLiteral("программе без графического приложения страница в PDF недоступна");
        else if (!pdfName || !*pdfName)
            reason = QStringLiteral("не задано имя файла PDF");
        else
            reason = writePagePdf(fromAnsi(fileName), fromAnsi(pdfName));
    } catch (...) {
        reason = QStringLiteral("внутренняя ошибка модуля просмотра страниц");
    }
    if (reason.isEmpty())
        return nullptr;
    const QByteArray text = toAnsi(reason);
    // The extra byte takes the terminator that QByteArray keeps after its data. If malloc fails,
    // the result is NULL, the same value as for success.
    char *result = static_cast<char *>(std::malloc(size_t(text.size()) + 1));
    if (result)
        std::memcpy(result, text.constData(), size_t(text.size()) + 1);
    return result;
}
