#pragma once
// The modal viewer window: tool bar, the report page, status bar. Its
// PDF save is in trepformpdf.cpp; a send or a save through the office runs
// as an OfficeConversion (officeconversion.h).
#include "viewer/officebridge.h"

#include <QDialog>

#include <chrono>
#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QProgressBar;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QWebEngineView;

namespace kestiexp {
class OfficeConversion;
}

class TRepForm : public QDialog {
    Q_OBJECT
public:
    explicit TRepForm(QWidget *owner = nullptr);
    ~TRepForm() override;

    // Shows the page at `fileName` (HTML in windows-1251, any name); a file
    // that cannot be read shows an empty page.
    void Navigate(const QString &fileName);
    // True once the page has finished loading and has been painted
    // completely; shownAt() is when that last paint (or the load) happened.
    bool isPageShown() const { return pageShown_; }
    std::chrono::steady_clock::time_point shownAt() const { return shownAt_; }

    QToolBar *ToolBar1 = nullptr;
    QWebEngineView *RepPreview = nullptr;
    QStatusBar *StatusBar = nullptr;

    QAction *Exit = nullptr;
    QAction *OpenWord = nullptr;
    QAction *OpenHtml = nullptr;
    QAction *OpenExcel = nullptr;
    QAction *SaveAs = nullptr;
    QAction *Print = nullptr;      // Ctrl+P: the print dialog with its preview
    QAction *SavePdf = nullptr;    // the page as a PDF file
    QAction *SaveData = nullptr;   // the page's figures as JSON

    QToolButton *ToolButton1 = nullptr;
    QToolButton *ToolButton2 = nullptr;
    QToolButton *ToolButton3 = nullptr;
    QToolButton *ToolButton5 = nullptr;
    QToolButton *ToolButton6 = nullptr;
    QToolButton *ToolButton7 = nullptr;
    QToolButton *ToolButton9 = nullptr;
    QToolButton *ToolButton10 = nullptr;   // Print
    QToolButton *ToolButton11 = nullptr;   // SavePdf
    QToolButton *ToolButton12 = nullptr;   // SaveData

    // Prints the page as shown on `printer`, waiting for the web engine in
    // a local event loop (the window keeps answering). False on failure.
    bool printTo(QPrinter *printer);

    // File type the save dialog opens with (1 document, 2 workbook, 3 HTML).
    int saveFilterIndex() const { return filterIndex_; }

    // True while a send or a save works in the office. The page stays
    // usable; the send and save commands wait until it has ended.
    bool isBusy() const { return work_ != nullptr || pdfBusy_; }
    QLabel *BusyText = nullptr;          // in the status bar: what is being made
    QProgressBar *BusyBar = nullptr;

signals:
    // A send or a save through the office has ended (ok: the file is made).
    void officeWorkDone(bool ok);
    // A PDF save has ended (ok: the file is in place).
    void pdfDone(bool ok);

    // The page has finished loading and has been painted completely
    // (emitted once painting has been quiet for a moment after the load).
    void pageShown();

public slots:
    void ExitExecute();
    void OpenWordExecute();
    void OpenExcelExecute();
    void OpenHtmlExecute();
    void SaveAsExecute();
    void ToolButton5Click();
    void ToolButton6Click();
    void ToolButton7Click();
    void PrintExecute();
    void SavePdfExecute();
    void SaveDataExecute();

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sendCopy(const char *ext);
    // Asks for a file to save into (the dialog of `filters`, opened on type
    // `index`); the extension of the chosen type is added to a name without
    // one, and an existing file is replaced only when the user says so.
    // Empty when the user cancelled; `index` becomes the type chosen.
    QString askSaveTarget(const QStringList &filters, int &index, const QStringList &extensions);
    // What the last action did, in the status line until the next one.
    void tell(const QString &text);
    bool printing_ = false;
    bool pdfBusy_ = false;
    // False from the start of the window's destruction: the web engine
    // calls back a PDF under way while it is taken down with the window.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Runs the conversion on a thread of its own; on success a sent copy
    // is shown to the user, on failure the office error is reported.
    void startOfficeWork(kestiexp::OfficeBridge::Kind kind, const QString &source, const QString &target,
                         bool showWhenDone, const QString &what);
    void officeWorkEnded(bool ok);
    void setBusy(const QString &what);
    void cancelOfficeWork();
    // The web engine cannot take down a page whose PDF it is making; that
    // takes a moment, waited for with the window answering (trepformpdf.cpp).
    void waitForPdf();

    std::shared_ptr<kestiexp::OfficeConversion> work_;

    int filterIndex_ = 1;
    bool loaded_ = false;
    bool pageShown_ = false;
    QTimer *quiet_ = nullptr;
    std::chrono::steady_clock::time_point shownAt_{};
};
