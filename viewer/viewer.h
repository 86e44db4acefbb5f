#pragma once
// The viewer's module state, its send and save operations and the seams
// through which tests (and other platforms) answer what the user or the
// desktop would. Not part of the C interface of the library.
#include "viewer/officebridge.h"

#include <QMessageBox>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QFileDialog;
class QPrintPreviewDialog;
class QWidget;
class TRepForm;

namespace kestiexp {

// Path and title of the latest RepView call; every send and save works on
// ReportFileName.
extern QString ReportFileName;
extern QString ReportTitle;
// Numbers the copies sent to any target from any report; grows for the
// whole run, first copy 1.
extern std::int32_t CopyCounter;

// The one office error the viewer reports.
QString officeErrorText();

// The name of the next numbered copy of `source` for `ext`: source +
// counter + "." + ext, beside the source. Advances the counter.
QString nextCopyName(const QString &source, const QString &ext);

// Makes the next numbered copy of `source` for `ext` ("htm", "doc", "xls")
// and shows it in the browser, the word processor or the spreadsheet,
// waiting for the office on the calling thread (the viewer window sends
// through the office without waiting). Returns the copy's path.
QString SendReportCopy(QWidget *parent, const QString &source, const QString &ext);

// The office kind that makes copies with extension `ext` ("doc", "xls");
// false for any other extension.
bool officeKindFor(const QString &ext, OfficeBridge::Kind &kind);

// A byte-for-byte copy of `source` put in place of `target` in one step
// (written beside it, then renamed over it, so that a link there is
// replaced and never followed). Empty on success, else the system's reason.
QString placeCopy(const QString &source, const QString &target);

// The same with the page's pictures (src="Images/NAME") put inside it: the
// copy is whole wherever it goes.
QString placeWholeCopy(const QString &source, const QString &target);
// A file beside `source` holding the page with its pictures inside, for a
// conversion; empty when the page has no picture to take in (or the file
// cannot be made). The caller removes it.
QString wholePageBeside(const QString &source);

// The three file types of the save dialog, by index 1..3.
struct SaveType {
    const char *filter;      // UTF-8 text shown in the dialog
    const char *extension;   // appended to a name typed without one
};
const SaveType &saveType(int index);
QStringList saveFilters();

// The message for a file the viewer could not save.
QString saveErrorText(const QString &target, const QString &reason);

// ---- seams ----------------------------------------------------------------
// Every message box of the viewer. The default shows a QMessageBox.
using MessageHandler = std::function<QMessageBox::StandardButton(
    QWidget *parent, QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons)>;
void setMessageHandler(MessageHandler handler);   // empty: the default again
QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Runs the prepared save dialog and returns its result code. The default
// is exec(); tests fill in the dialog and return Accepted or Rejected.
using SaveDialogRunner = std::function<int(QFileDialog &dialog)>;
void setSaveDialogRunner(SaveDialogRunner runner);   // empty: exec() again
int runSaveDialog(QFileDialog &dialog);

// Runs the print preview dialog and returns its result code. The default
// is exec(); tests print through it themselves.
using PrintPreviewRunner = std::function<int(QPrintPreviewDialog &dialog)>;
void setPrintPreviewRunner(PrintPreviewRunner runner);   // empty: exec() again
int runPrintPreview(QPrintPreviewDialog &dialog);

// Opens a copy in the browser; false when no program could be started.
// The default asks the desktop (QDesktopServices).
using BrowserOpener = std::function<bool(const QString &file)>;
void setBrowserOpener(BrowserOpener opener);   // empty: the desktop again
bool openInBrowser(const QString &file);

// The office suite the viewer talks to (LibreOffice unless replaced).
OfficeBridge &officeBridge();
// The same bridge, kept alive by the holder: work on another thread holds
// it so that the bridge outlives the work, a replacement or the exit too.
std::shared_ptr<OfficeBridge> sharedOfficeBridge();
void setOfficeBridge(std::unique_ptr<OfficeBridge> bridge);   // null: LibreOffice again

// Called with every viewer window RepView makes, before it is shown.
using FormHook = std::function<void(TRepForm &form)>;
void setFormHook(FormHook hook);

} // namespace kestiexp
