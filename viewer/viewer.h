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

// Makes the next numbered copy of `source` for `ext` ("htm", "doc", "xls"):
// source + counter + "." + ext, beside the source, and shows it in the
// browser, the word processor or the spreadsheet. Returns the copy's path.
QString SendReportCopy(QWidget *parent, const QString &source, const QString &ext);

// The three file types of the save dialog, by index 1..3.
struct SaveType {
    const char *filter;      // UTF-8 text shown in the dialog
    const char *extension;   // appended to a name typed without one
};
const SaveType &saveType(int index);
QStringList saveFilters();

// Writes ReportFileName as file type `index` to `target`; false when the
// office step failed (the caller reports it).
bool saveReport(int index, const QString &target);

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

// The office suite the viewer talks to (LibreOffice unless replaced).
OfficeBridge &officeBridge();
void setOfficeBridge(std::unique_ptr<OfficeBridge> bridge);   // null: LibreOffice again

// Called with every viewer window RepView makes, before it is shown.
using FormHook = std::function<void(TRepForm &form)>;
void setFormHook(FormHook hook);

} // namespace kestiexp
