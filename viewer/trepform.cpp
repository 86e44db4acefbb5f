/*
 * Shows a report page in a modal window and lets the user send, save or print it. Navigate fills
 * the web view, and the load and paint handlers then work out when the page has really appeared.
 * The send, save and print handlers read the global ReportFileName and ReportTitle, not the view's
 * content, so both must be set before the form is used. Word and Excel output goes through
 * startOfficeWork and comes back in officeWorkEnded, with work_ naming the conversion under way;
 * HTML and JSON copies are written at once. setBusy keeps a second job from being started
 * meanwhile, and closing the window cancels an unfinished conversion.
 */
#include "viewer/trepform.h"
#include "viewer/officeconversion.h"
#include "viewer/pagefiles.h"
#include "viewer/viewer.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// Starting size of the window's inside; the constructor centres it and the user may enlarge it.
constexpr int kClientWidth = 740;
constexpr int kClientHeight = 531;
// No paint for this long after the load: the page is complete on screen.
constexpr int kQuietMs = 200;

// The index is the file name of the icon in the program's resources, so 3 gives icons/3.png.
QIcon picture(int index)
{
    return QIcon(QStringLiteral(":/kestiexp/icons/%1.png").arg(index));
}

// The pictures of print, PDF and data: a sheet with a short word on it.
QIcon sheetPicture(const QString &word, const QColor &colour)
{
    // Same size as the tool bar's icons, so the picture is drawn without scaling.
    QPixmap pixmap(26, 26);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    // The half-pixel offsets put the one-pixel pen on whole pixels: the left edge at 4.5 covers 4
    // to 5. On whole coordinates antialiasing would smear the outline over two pixels.
    p.drawRect(QRectF(4.5, 1.5, 17, 23));
    p.fillRect(QRectF(1, 12, 24, 10), colour);
    QFont font = p.font();
    // The band is 24 pixels wide, so a word of four letters needs the smaller type: "PDF" gets 8
    // pixels, "JSON" gets 7.
    font.setPixelSize(word.size() > 3 ? 7 : 8);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 12, 24, 10), Qt::AlignCenter, word);
    return QIcon(pixmap);
}

// Back to the folder the program works in, however the save ends: the
// analyses build their report paths from it.
class WorkingFolderGuard {
public:
    // The folder is read once here, and path() keeps giving it even while a dialog has moved the
    // process elsewhere.
    WorkingFolderGuard() : saved_(QDir::currentPath()) {}
    ~WorkingFolderGuard() { QDir::setCurrent(saved_); }
    const QString &path() const { return saved_; }

private:
    QString saved_;
};

} // namespace

// Builds the window in the order its parts need: actions first, since the buttons take them, then
// the tool bar, the page view with its load tracking, the status bar and the layout. The dialog
// hangs on the owner's top-level window, so an embedded owner still blocks its whole window. The
// hints are listed one by one to leave out a minimise button.
TRepForm::TRepForm(QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    // Registers the icons by hand, as resources linked from a static library are not registered by
    // themselves. It must run before the first icon is loaded and must stand outside any
    // namespace, as here.
    Q_INIT_RESOURCE(viewer);
    setObjectName(QStringLiteral("RepForm"));
    setWindowIcon(QIcon(QStringLiteral(":/kestiexp/icons/window.png")));
    setModal(true);

    // Makes an action with a picture and ties it to its slot. The form owns it, so nothing deletes
    // it by hand.
    auto action = [this](const char *name, const QString &hint, int pictureIndex, void (TRepForm::*slot)()) {
        auto *a = new QAction(picture(pictureIndex), hint, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setProperty("category", QStringLiteral("ActionList1"));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    OpenWord = action("OpenWord", QStringLiteral("Отправить в Microsoft Word"), 0, &TRepForm::OpenWordExecute);
    OpenExcel = action("OpenExcel", QStringLiteral("Отправить в Microsoft Excel"), 1, &TRepForm::OpenExcelExecute);
    OpenHtml = action("OpenHtml", QStringLiteral("Отправить в броузер"), 2, &TRepForm::OpenHtmlExecute);
    Exit = action("Exit", QStringLiteral("Выход"), 6, &TRepForm::ExitExecute);
    // No button shows this action: the three save buttons choose a file type and then trigger it.
    SaveAs = new QAction(QStringLiteral("Сохранить как..."), this);
    SaveAs->setObjectName(QStringLiteral("SaveAs"));
    SaveAs->setProperty("category", QStringLiteral("ActionList1"));
    connect(SaveAs, &QAction::triggered, this, &TRepForm::SaveAsExecute);
    Print = new QAction(sheetPicture(QStringLiteral("Печ"), QColor(60, 60, 60)), QStringLiteral("Печать…"), this);
    Print->setObjectName(QStringLiteral("Print"));
    Print->setToolTip(QStringLiteral("Печать…"));
    Print->setShortcut(QKeySequence::Print);
    Print->setProperty("category", QStringLiteral("ActionList1"));
    connect(Print, &QAction::triggered, this, &TRepForm::PrintExecute);
    SavePdf = new QAction(sheetPicture(QStringLiteral("PDF"), QColor(190, 30, 30)), QStringLiteral("Сохранить в PDF…"), this);
    SavePdf->setObjectName(QStringLiteral("SavePdf"));
    SavePdf->setToolTip(QStringLiteral("Сохранить в PDF…"));
    SavePdf->setProperty("category", QStringLiteral("ActionList1"));
    connect(SavePdf, &QAction::triggered, this, &TRepForm::SavePdfExecute);
    SaveData = new QAction(sheetPicture(QStringLiteral("JSON"), QColor(30, 110, 60)),
                           QStringLiteral("Сохранить данные (JSON)…"), this);
    SaveData->setObjectName(QStringLiteral("SaveData"));
    SaveData->setToolTip(QStringLiteral("Сохранить данные (JSON)…"));
    SaveData->setProperty("category", QStringLiteral("ActionList1"));
    connect(SaveData, &QAction::triggered, this, &TRepForm::SaveDataExecute);
    // Esc closes the viewer wherever the focus is, the page included.
    Exit->setShortcuts({QKeySequence(Qt::Key_Escape)});
    Exit->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only for an action that belongs to a widget; adding these two to the form
    // makes Ctrl+P and Esc work apart from their buttons.
    addActions({Print, Exit});

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(26, 26));
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar#ToolBar1 { border: none; border-bottom: 1px solid palette(mid);"
                                           " padding: 0px 1px; spacing: 0px; }"));

    // Base of both kinds of button below. Without focus of their own the buttons leave the
    // keyboard with the page, so scrolling by keys goes on after a click.
    auto button = [this](const char *name) {
        auto *b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoRaise(true);
        b->setFixedSize(33, 32);
        b->setIconSize(QSize(26, 26));
        b->setFocusPolicy(Qt::NoFocus);
        ToolBar1->addWidget(b);
        return b;
    };
    // Such a button takes its icon, hint and enabled state from the action, so setBusy needs to
    // switch only the action.
    auto actionButton = [&](const char *name, QAction *a) {
        QToolButton *b = button(name);
        b->setDefaultAction(a);
        return b;
    };
    // For buttons with no action behind them: they carry their own icon and hint, and setBusy must
    // switch them one by one.
    auto handlerButton = [&](const char *name, const QString &hint, int pictureIndex, void (TRepForm::*slot)()) {
        QToolButton *b = button(name);
        b->setIcon(picture(pictureIndex));
        b->setToolTip(hint);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    auto separator = [this](const char *name) {
        auto *line = new QFrame(ToolBar1);
        line->setObjectName(QString::fromLatin1(name));
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setFixedSize(8, 26);
        ToolBar1->addWidget(line);
    };

    ToolButton1 = actionButton("ToolButton1", OpenWord);
    ToolButton2 = actionButton("ToolButton2", OpenExcel);
    ToolButton3 = actionButton("ToolButton3", OpenHtml);
    separator("ToolButton4");
    ToolButton5 = handlerButton("ToolButton5", QStringLiteral("Сохранить в Microsoft Word"), 3, &TRepForm::ToolButton5Click);
    ToolButton6 = handlerButton("ToolButton6", QStringLiteral("Сохранить в Microsoft Excel"), 4, &TRepForm::ToolButton6Click);
    ToolButton7 = handlerButton("ToolButton7", QStringLiteral("Сохранить в HTML"), 5, &TRepForm::ToolButton7Click);
    separator("ToolButton8");
    ToolButton10 = actionButton("ToolButton10", Print);
    ToolButton11 = actionButton("ToolButton11", SavePdf);
    ToolButton12 = actionButton("ToolButton12", SaveData);
    separator("ToolButton13");
    ToolButton9 = actionButton("ToolButton9", Exit);
    // After the buttons: the tool bar recomputes its bounds as they come.
    ToolBar1->setFixedHeight(35);

    RepPreview = new QWebEngineView(this);
    RepPreview->setObjectName(QStringLiteral("RepPreview"));
    RepPreview->setFocusPolicy(Qt::ClickFocus);
    // A report is a document: no scripts, and nothing may open new windows.
    QWebEngineSettings *settings = RepPreview->page()->settings();
    // These settings must be in place before Navigate loads anything, as they decide how the page
    // is run.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // The page is drawn by a child widget the view makes on its own.
    RepPreview->installEventFilter(this);
    // Restarted by each paint that follows the load, so it fires only after kQuietMs without one.
    // For a load ending at 0 ms with paints at 50 and 120 ms, pageShown comes at about 320 ms and
    // shownAt_ stays at 120.
    quiet_ = new QTimer(this);
    quiet_->setSingleShot(true);
    quiet_->setInterval(kQuietMs);
    connect(quiet_, &QTimer::timeout, this, [this] {
        pageShown_ = true;
        emit pageShown();
    });
    // A new load makes the form count from the start; stopping the timer keeps the previous page
    // from being reported as shown in the middle of it.
    connect(RepPreview, &QWebEngineView::loadStarted, this, [this] {
        loaded_ = false;
        pageShown_ = false;
        quiet_->stop();
    });
    // The handler leaves out the signal's success flag, so a failed load also ends in pageShown
    // and nobody waits for it in vain.
    connect(RepPreview, &QWebEngineView::loadFinished, this, [this] {
        loaded_ = true;
        const auto now = std::chrono::steady_clock::now();
        // If nothing is painted after the load, the end of the load itself stands as the time the
        // page was shown.
        if (shownAt_ < now)
            shownAt_ = now;
        // Reaches the widgets nested deeper in the view, which the ChildAdded branch of
        // eventFilter does not see. Installing the same filter twice does no harm: Qt keeps it
        // once per object.
        for (QWidget *child : RepPreview->findChildren<QWidget *>())
            child->installEventFilter(this);
        // Started here as well as on paint, because a page already drawn before the load ended may
        // get no further paint.
        quiet_->start();
    });

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(22);
    StatusBar->setSizeGripEnabled(false);
    BusyText = new QLabel(StatusBar);
    BusyText->setObjectName(QStringLiteral("BusyText"));
    BusyBar = new QProgressBar(StatusBar);
    BusyBar->setObjectName(QStringLiteral("BusyBar"));
    BusyBar->setRange(0, 0);   // no end known: it only shows that work goes on
    BusyBar->setTextVisible(false);
    BusyBar->setFixedSize(100, 12);
    StatusBar->addWidget(BusyBar);
    StatusBar->addWidget(BusyText, 1);
    BusyText->hide();
    BusyBar->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    // The stretch of 1 gives all extra height to the page; the bars keep their fixed heights.
    layout->addWidget(RepPreview, 1);
    layout->addWidget(StatusBar);

    resize(kClientWidth, kClientHeight);
    // There may be no screen at all, and then the window system places the window.
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // Centred in the area that task bars leave free. With 1920 by 1040 available from 0, 0,
        // the 740 by 531 window goes to 590, 254.
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Also covers a form destroyed without passing through done(); after done() work_ is already empty
// and the second cancel does nothing.
TRepForm::~TRepForm()
{
    *alive_ = false;
    cancelOfficeWork();
}

// Loads the page into the view only; ReportFileName stays as the caller left it. A name that is
// empty or a file that cannot be opened gives an empty page and no message.
void TRepForm::Navigate(const QString &fileName)
{
    // Report files carry no extension, so the page is handed over as HTML
    // with its code page; the file's own URL as base finds its pictures.
    QByteArray bytes;
    QFile file(fileName);
    if (!fileName.isEmpty() && file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // The path must be absolute, since relative picture links are resolved against this address.
    const QUrl base = fileName.isEmpty() ? QUrl() : QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath());
    RepPreview->setContent(bytes, QStringLiteral("text/html;charset=windows-1251"), base);
}

// Watches the view and its child widgets without holding back their events: each one is passed on
// to QDialog. Once pageShown_ is set, paints no longer count until the next load begins.
bool TRepForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RepPreview && event->type() == QEvent::ChildAdded) {
        // The child may still be under construction when this event comes, so it is only given the
        // filter and not used as a widget.
        static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
    } else if (event->type() == QEvent::Paint && !pageShown_) {
        // Text comes first and pictures a frame or two later: the page
        // counts as shown once painting after the load has gone quiet.
        shownAt_ = std::chrono::steady_clock::now();
        // Paints during the load move shownAt_ but do not start the countdown, otherwise a pause
        // in loading would pass for a finished page.
        if (loaded_)
            quiet_->start();
    }
    return QDialog::eventFilter(watched, event);
}

void TRepForm::ExitExecute()
{
    // Closing a visible dialog goes through reject() to done(), where running work is ended.
    close();
}

// Makes a numbered copy of the report and opens it: "doc" and "xls" through the office, anything
// else in the browser. The HTML copy is finished on return, while an office copy is only started
// here.
void TRepForm::sendCopy(const char *ext)
{
    // Checked before nextCopyName, so that a refused click uses up no copy number.
    if (isBusy())
        return;
    tell(QString());
    const QString extension = QString::fromLatin1(ext);
    kestiexp::OfficeBridge::Kind kind;
    // nextCopyName raises the counter on each call, so each branch calls it exactly once: the
    // source "rep" with the counter at 4 becomes "rep5.htm".
    if (!kestiexp::officeKindFor(extension, kind)) {
        // The browser: the copy carries its pictures inside.
        const QString copy = kestiexp::nextCopyName(kestiexp::ReportFileName, extension);
        const QString shown = QDir::toNativeSeparators(copy);
        const QString reason = kestiexp::placeWholeCopy(kestiexp::ReportFileName, copy);
        if (!reason.isEmpty()) {
            kestiexp::message(this, QMessageBox::Warning,
                              QStringLiteral("Не удалось записать копию %1: %2").arg(shown, reason));
        } else if (!kestiexp::openInBrowser(copy)) {
            kestiexp::message(this, QMessageBox::Warning,
                              QStringLiteral("Копия %1 записана, но браузер не открылся: на этом компьютере "
                                             "не удалось запустить программу, открывающую веб-страницы (xdg-open).")
                                  .arg(shown));
        } else {
            tell(QStringLiteral("Копия %1 открыта в браузере").arg(shown));
        }
        return;
    }
    const QString copy = kestiexp::nextCopyName(kestiexp::ReportFileName, extension);
    const QString app = kind == kestiexp::OfficeBridge::Kind::Workbook ? QStringLiteral("Microsoft Excel")
                                                                       : QStringLiteral("Microsoft Word");
    startOfficeWork(kind, kestiexp::ReportFileName, copy, true,
                    QStringLiteral("Отправка в %1: %2").arg(app, QFileInfo(copy).fileName()));
}

// Starts a conversion and returns at once; the result arrives in officeWorkEnded. Callers must
// have checked that no other work is running, because work_ holds just one.
void TRepForm::startOfficeWork(kestiexp::OfficeBridge::Kind kind, const QString &source, const QString &target,
                               bool showWhenDone, const QString &what)
{
    const auto work = kestiexp::OfficeConversion::prepare(kind, source, target, showWhenDone);
    // Set before start(), because the callback compares its own work with work_.
    work_ = work;
    setBusy(what);
    // The queued call holds the work, so its address stays its own.
    work->start([form = QPointer<TRepForm>(this), raw = work.get()](bool ok) {
        // A result counts only while the form lives and this work is still the current one. After
        // a cancel work_ is empty, so a late result is dropped.
        if (form && form->work_.get() == raw)
            form->officeWorkEnded(ok);
    });
}

// Ends the current conversion: frees the controls, then reports a failure, a saved file or an
// opened copy. A copy that was written but could not be opened counts as a failure too.
void TRepForm::officeWorkEnded(bool ok)
{
    // Emptied before any message box runs its own event loop, so closing the form from there finds
    // no finished work to cancel. The local pointer keeps the object alive to the end of the
    // method.
    const std::shared_ptr<kestiexp::OfficeConversion> work = std::move(work_);
    work->join();
    setBusy(QString());
    const QString shown = QDir::toNativeSeparators(work->target());
    const QString program = work->bridge().programName(work->kind());
    if (!ok) {
        kestiexp::message(this, QMessageBox::Warning, kestiexp::officeErrorText());
    } else if (!work->showWhenDone()) {
        tell(QStringLiteral("Сохранено: %1").arg(shown));
    } else if (!work->bridge().show(work->kind(), work->target())) {
        ok = false;
        // The bridge may give no reason; then the general office error text is shown.
        const QString reason = work->bridge().showFailure();
        kestiexp::message(this, QMessageBox::Warning,
                          reason.isEmpty() ? kestiexp::officeErrorText()
                                           : QStringLiteral("Копия %1 записана, но %2 не открылся: %3")
                                                 .arg(shown, program, reason));
    } else {
        tell(QStringLiteral("Копия %1 открыта в %2").arg(shown, program));
    }
    // Sent last, when the controls are free again and any message has been answered.
    emit officeWorkDone(ok);
}

// A text switches the busy state on, an empty one switches it off. Exit is not in the list, so the
// window can still be closed during a conversion.
void TRepForm::setBusy(const QString &what)
{
    const bool busy = !what.isEmpty();
    for (QAction *a : {OpenWord, OpenExcel, OpenHtml, SaveAs, Print, SavePdf, SaveData})
        a->setEnabled(!busy);
    // These three have no action of their own whose state they would follow.
    for (QToolButton *b : {ToolButton5, ToolButton6, ToolButton7})
        b->setEnabled(!busy);
    // A temporary status message hides the ordinary widgets of the bar, so it must go for the busy
    // text and bar to be seen.
    if (busy)
        StatusBar->clearMessage();
    BusyText->setText(what);
    BusyText->setVisible(busy);
    BusyBar->setVisible(busy);
}

// Gives up the current conversion, if there is one; without one it leaves the controls alone.
// Emptying work_ is what makes a result already on its way be ignored.
void TRepForm::cancelOfficeWork()
{
    const std::shared_ptr<kestiexp::OfficeConversion> work = std::move(work_);
    if (!work)
        return;
    work->cancel();
    if (BusyText)
        setBusy(QString());
}

void TRepForm::done(int result)
{
    // All of this comes before QDialog::done, which ends exec(): the caller may destroy the form
    // right after that.
    waitForPdf();
    cancelOfficeWork();
    QDialog::done(result);
}

void TRepForm::OpenWordExecute()
{
    sendCopy("doc");
}

void TRepForm::OpenExcelExecute()
{
    sendCopy("xls");
}

void TRepForm::OpenHtmlExecute()
{
    sendCopy("htm");
}

// This button and the two below preselect a type, counted from 1 as in saveType, and share the
// dialog of SaveAs.
void TRepForm::ToolButton5Click()
{
    filterIndex_ = 1;
    SaveAs->trigger();
}

void TRepForm::ToolButton6Click()
{
    filterIndex_ = 2;
    SaveAs->trigger();
}

void TRepForm::ToolButton7Click()
{
    filterIndex_ = 3;
    SaveAs->trigger();
}

void TRepForm::tell(const QString &text)
{
    // Shown without a time limit, so the text stays until the next job clears it.
    if (text.isEmpty())
        StatusBar->clearMessage();
    else
        StatusBar->showMessage(text);
}

// Asks for a file name until the user gives a usable one or cancels, which returns an empty text.
// `index` counts from 1: it preselects a filter on the way in and holds the chosen one on the way
// out. Both lists must have at least one entry and the same order.
QString TRepForm::askSaveTarget(const QStringList &filters, int &index, const QStringList &extensions)
{
    // Declared before the dialog, so it is destroyed after it and puts the folder back last, on
    // each way out.
    WorkingFolderGuard workingFolder;
    QFileDialog dialog(this, QStringLiteral("Сохранить как..."),
                       workingFolder.path() + QStringLiteral("/Reports"));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(index - 1, filters.first()));
    dialog.setSizeGripEnabled(true);
    // The extension is added below once the type is known, and the
    // overwrite question asked for the name that will really be written.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.selectFile(kestiexp::ReportTitle);

    for (;;) {
        if (kestiexp::runSaveDialog(dialog) != QDialog::Accepted)
            return {};
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty() || chosen.first().isEmpty())
            return {};
        // indexOf gives -1 for an unknown filter, which becomes 0 here and leaves the caller's
        // choice in force.
        const int picked = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
        if (picked >= 1)
            index = picked;
        QString target = chosen.first();
        // With type 2, "report" becomes "report.xls". A name with a suffix, such as "report.v2",
        // and one ending in a dot are kept as typed.
        if (QFileInfo(target).suffix().isEmpty() && !target.endsWith(QLatin1Char('.')))
            target += QLatin1Char('.') + extensions.value(index - 1, extensions.first());
        if (!QFileInfo::exists(target))
            return target;
        const auto answer = kestiexp::message(
            this, QMessageBox::Warning,
            QStringLiteral("Файл %1 уже существует.\nЗаменить его?").arg(QDir::toNativeSeparators(target)),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes)
            return target;
        // After a refusal the dialog opens again with the full name filled in, extension included,
        // ready to be changed.
        dialog.selectFile(QFileInfo(target).fileName());
    }
}

void TRepForm::SaveAsExecute()
{
    if (isBusy())
        return;
    tell(QString());
    QStringList extensions;
    for (int i = 1; i <= 3; ++i)
        extensions << QString::fromLatin1(kestiexp::saveType(i).extension);
    // A copy, so that another type picked in the dialog does not change filterIndex_.
    int index = filterIndex_;
    const QString target = askSaveTarget(kestiexp::saveFilters(), index, extensions);
    if (target.isEmpty())
        return;

    // The type picked in the dialog decides what is written, not the suffix the user typed.
    if (index == 3) {
        // The page with its pictures inside, so that it is whole wherever it goes.
        const QString reason = kestiexp::placeWholeCopy(kestiexp::ReportFileName, target);
        if (!reason.isEmpty())
            kestiexp::message(this, QMessageBox::Warning, kestiexp::saveErrorText(target, reason));
        else
            tell(QStringLiteral("Сохранено: %1").arg(QDir::toNativeSeparators(target)));
        return;
    }
    const auto kind = index == 2 ? kestiexp::OfficeBridge::Kind::Workbook : kestiexp::OfficeBridge::Kind::Document;
    const QString app = index == 2 ? QStringLiteral("Microsoft Excel") : QStringLiteral("Microsoft Word");
    startOfficeWork(kind, kestiexp::ReportFileName, target, false,
                    QStringLiteral("Сохранение в %1: %2").arg(app, QFileInfo(target).fileName()));
}

// Prints the page and waits for the outcome. The view prints asynchronously and needs the printer
// until printFinished, so the local loop keeps the caller, and with it the printer, in place.
bool TRepForm::printTo(QPrinter *printer)
{
    // Set on each call, so the report's own layout replaces one chosen in the preview.
    printer->setPageLayout(kestiexp::reportPageLayout());
    QEventLoop wait;
    bool result = false;
    const auto connection = connect(RepPreview, &QWebEngineView::printFinished, &wait, [&](bool ok) {
        result = ok;
        wait.quit();
    });
    // Events still run inside the loop below; the flag stops PrintExecute from starting a second
    // print there.
    printing_ = true;
    RepPreview->print(printer);
    wait.exec();
    printing_ = false;
    // The handler refers to local variables of this call and must not outlive them.
    disconnect(connection);
    return result;
}

// Shows the preview, which asks for the page through paintRequested, possibly several times: for
// its first view, after a change of settings and for the print itself.
void TRepForm::PrintExecute()
{
    if (isBusy() || printing_)
        return;
    tell(QString());
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(kestiexp::reportPageLayout());
    printer.setDocName(kestiexp::ReportTitle);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    preview.setWindowTitle(QStringLiteral("Печать: %1").arg(kestiexp::ReportTitle));
    bool failed = false;
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter *p) {
        setBusy(QStringLiteral("Печать: %1").arg(kestiexp::ReportTitle));
        // printTo stands first so that it runs on each request, even after a failure. One failure
        // is remembered: a bad first pass followed by a good one still ends in the warning.
        failed = !printTo(p) || failed;
        setBusy(QString());
    });
    const int result = kestiexp::runPrintPreview(preview);
    if (failed)
        kestiexp::message(this, QMessageBox::Warning,
                          QStringLiteral("Не удалось напечатать страницу: модуль просмотра страниц не смог её подготовить."));
    else if (result == QDialog::Accepted)
        tell(printer.outputFileName().isEmpty()
                 ? QStringLiteral("Страница отправлена на печать: %1").arg(printer.printerName())
                 : QStringLiteral("Страница напечатана в файл %1").arg(QDir::toNativeSeparators(printer.outputFileName())));
}

void TRepForm::SaveDataExecute()
{
    if (isBusy())
        return;
    tell(QString());
    // There is just one type to offer; the variable is needed because askSaveTarget writes the
    // choice back.
    int index = 1;
    const QString target =
        askSaveTarget({QStringLiteral("Данные страницы JSON (*.json)")}, index, {QStringLiteral("json")});
    if (target.isEmpty())
        return;
    // The writers keep the page's figures beside it.
    const QString reason = kestiexp::placeCopy(kestiexp::ReportFileName + QStringLiteral(".json"), target);
    if (!reason.isEmpty())
        kestiexp::message(this, QMessageBox::Warning, kestiexp::saveErrorText(target, reason));
    else
        tell(QStringLiteral("Сохранено: %1").arg(QDir::toNativeSeparators(target)));
}
