#include "viewer/trepform.h"
#include "viewer/viewer.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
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

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kClientWidth = 740;
constexpr int kClientHeight = 531;
// No paint for this long after the load: the page is complete on screen.
constexpr int kQuietMs = 200;

QIcon picture(int index)
{
    return QIcon(QStringLiteral(":/kestiexp/icons/%1.png").arg(index));
}

// Back to the folder the program works in, however the save ends: the
// analyses build their report paths from it.
class WorkingFolderGuard {
public:
    WorkingFolderGuard() : saved_(QDir::currentPath()) {}
    ~WorkingFolderGuard() { QDir::setCurrent(saved_); }
    const QString &path() const { return saved_; }

private:
    QString saved_;
};

// Conversion threads a closed window stopped waiting for (cancelled, but
// not yet ended). They are waited for when the library goes at the end of
// the process, so that none runs on into the exit; one that has not ended
// by then keeps its share of the bridge and is let go.
class OrphanThreads {
public:
    using WaitDone = std::function<bool(std::chrono::milliseconds)>;
    void keep(std::thread thread, WaitDone waitDone)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        orphans_.push_back({std::move(thread), std::move(waitDone)});
    }
    ~OrphanThreads()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Orphan &o : orphans_) {
            if (o.waitDone(std::chrono::seconds(30)))
                o.thread.join();
            else
                o.thread.detach();
        }
    }

private:
    struct Orphan {
        std::thread thread;
        WaitDone waitDone;
    };
    std::mutex mutex_;
    std::vector<Orphan> orphans_;
};

OrphanThreads &orphanThreads()
{
    static OrphanThreads orphans;
    return orphans;
}

} // namespace

// One conversion on its own thread. The thread holds this too, so that a
// window that had to stop waiting for it leaves nothing dangling: the
// bridge lives as long as the work, and once the window has let the work
// go (`abandoned`) the thread no longer touches the application object.
struct TRepForm::OfficeWork {
    std::shared_ptr<kestiexp::OfficeBridge> bridge;
    bool abandoned = false;   // under mutex
    kestiexp::OfficeBridge::Kind kind{};
    QString source;
    QString target;
    bool show = false;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool ok = false;
    std::thread thread;
};

TRepForm::TRepForm(QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    Q_INIT_RESOURCE(viewer);
    setObjectName(QStringLiteral("RepForm"));
    setWindowIcon(QIcon(QStringLiteral(":/kestiexp/icons/window.png")));
    setModal(true);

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
    SaveAs = new QAction(QStringLiteral("Сохранить как..."), this);
    SaveAs->setObjectName(QStringLiteral("SaveAs"));
    SaveAs->setProperty("category", QStringLiteral("ActionList1"));
    connect(SaveAs, &QAction::triggered, this, &TRepForm::SaveAsExecute);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(26, 26));
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar#ToolBar1 { border: none; border-bottom: 1px solid palette(mid);"
                                           " padding: 0px 1px; spacing: 0px; }"));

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
    auto actionButton = [&](const char *name, QAction *a) {
        QToolButton *b = button(name);
        b->setDefaultAction(a);
        return b;
    };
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
    ToolButton9 = actionButton("ToolButton9", Exit);
    // After the buttons: the tool bar recomputes its bounds as they come.
    ToolBar1->setFixedHeight(35);

    RepPreview = new QWebEngineView(this);
    RepPreview->setObjectName(QStringLiteral("RepPreview"));
    RepPreview->setFocusPolicy(Qt::ClickFocus);
    // A report is a document: no scripts, and nothing may open new windows.
    QWebEngineSettings *settings = RepPreview->page()->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // The page is drawn by a child widget the view makes on its own.
    RepPreview->installEventFilter(this);
    quiet_ = new QTimer(this);
    quiet_->setSingleShot(true);
    quiet_->setInterval(kQuietMs);
    connect(quiet_, &QTimer::timeout, this, [this] {
        pageShown_ = true;
        emit pageShown();
    });
    connect(RepPreview, &QWebEngineView::loadStarted, this, [this] {
        loaded_ = false;
        pageShown_ = false;
        quiet_->stop();
    });
    connect(RepPreview, &QWebEngineView::loadFinished, this, [this] {
        loaded_ = true;
        const auto now = std::chrono::steady_clock::now();
        if (shownAt_ < now)
            shownAt_ = now;
        for (QWidget *child : RepPreview->findChildren<QWidget *>())
            child->installEventFilter(this);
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
    layout->addWidget(RepPreview, 1);
    layout->addWidget(StatusBar);

    resize(kClientWidth, kClientHeight);
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TRepForm::~TRepForm()
{
    cancelOfficeWork();
}

void TRepForm::Navigate(const QString &fileName)
{
    // Report files carry no extension, so the page is handed over as HTML
    // with its code page; the file's own URL as base finds its pictures.
    QByteArray bytes;
    QFile file(fileName);
    if (!fileName.isEmpty() && file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    const QUrl base = fileName.isEmpty() ? QUrl() : QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath());
    RepPreview->setContent(bytes, QStringLiteral("text/html;charset=windows-1251"), base);
}

bool TRepForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RepPreview && event->type() == QEvent::ChildAdded) {
        static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
    } else if (event->type() == QEvent::Paint && !pageShown_) {
        // Text comes first and pictures a frame or two later: the page
        // counts as shown once painting after the load has gone quiet.
        shownAt_ = std::chrono::steady_clock::now();
        if (loaded_)
            quiet_->start();
    }
    return QDialog::eventFilter(watched, event);
}

void TRepForm::ExitExecute()
{
    close();
}

void TRepForm::sendCopy(const char *ext)
{
    if (isBusy())
        return;
    const QString extension = QString::fromLatin1(ext);
    kestiexp::OfficeBridge::Kind kind;
    if (!kestiexp::officeKindFor(extension, kind)) {
        kestiexp::SendReportCopy(this, kestiexp::ReportFileName, extension);
        return;
    }
    const QString copy = kestiexp::nextCopyName(kestiexp::ReportFileName, extension);
    const QString app = kind == kestiexp::OfficeBridge::Kind::Workbook ? QStringLiteral("Microsoft Excel")
                                                                       : QStringLiteral("Microsoft Word");
    startOfficeWork(kind, kestiexp::ReportFileName, copy, true,
                    QStringLiteral("Отправка в %1: %2").arg(app, QFileInfo(copy).fileName()));
}

void TRepForm::startOfficeWork(kestiexp::OfficeBridge::Kind kind, const QString &source, const QString &target,
                               bool showWhenDone, const QString &what)
{
    auto work = std::make_shared<OfficeWork>();
    work->bridge = kestiexp::sharedOfficeBridge();
    work->kind = kind;
    work->source = source;
    work->target = target;
    work->show = showWhenDone;
    work_ = work;
    setBusy(what);
    work->bridge->resume();
    QPointer<TRepForm> form(this);
    work->thread = std::thread([work, form] {
        const bool ok = work->bridge->convert(work->kind, work->source, work->target);
        std::lock_guard<std::mutex> lock(work->mutex);
        work->done = true;
        work->ok = ok;
        work->finished.notify_all();
        // Queued to the window's thread, while the window still waits
        // (and so the application still runs); dropped when it has gone.
        if (!work->abandoned)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [work, form, ok] {
                if (form && form->work_ == work)
                    form->officeWorkEnded(ok);
            }, Qt::QueuedConnection);
    });
}

void TRepForm::officeWorkEnded(bool ok)
{
    const std::shared_ptr<OfficeWork> work = std::move(work_);
    if (work->thread.joinable())
        work->thread.join();
    setBusy(QString());
    if (ok && work->show && !work->bridge->show(work->kind, work->target))
        ok = false;
    if (!ok)
        kestiexp::message(this, QMessageBox::Warning, kestiexp::officeErrorText());
    emit officeWorkDone(ok);
}

void TRepForm::setBusy(const QString &what)
{
    const bool busy = !what.isEmpty();
    for (QAction *a : {OpenWord, OpenExcel, OpenHtml, SaveAs})
        a->setEnabled(!busy);
    for (QToolButton *b : {ToolButton5, ToolButton6, ToolButton7})
        b->setEnabled(!busy);
    BusyText->setText(what);
    BusyText->setVisible(busy);
    BusyBar->setVisible(busy);
}

void TRepForm::cancelOfficeWork()
{
    const std::shared_ptr<OfficeWork> work = std::move(work_);
    if (!work)
        return;
    // The office ends the conversion at once and leaves no file behind.
    work->bridge->cancel();
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(work->mutex);
        work->abandoned = true;
        ended = work->finished.wait_for(lock, std::chrono::seconds(10), [&] { return work->done; });
    }
    if (ended)
        work->thread.join();
    else
        orphanThreads().keep(std::move(work->thread), [weak = std::weak_ptr<OfficeWork>(work)](std::chrono::milliseconds limit) {
            const std::shared_ptr<OfficeWork> w = weak.lock();
            if (!w)
                return true;   // the thread has let go of it: it has ended
            std::unique_lock<std::mutex> lock(w->mutex);
            return w->finished.wait_for(lock, limit, [&] { return w->done; });
        });
    if (BusyText)
        setBusy(QString());
}

void TRepForm::done(int result)
{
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

void TRepForm::SaveAsExecute()
{
    if (isBusy())
        return;
    WorkingFolderGuard workingFolder;
    const QStringList filters = kestiexp::saveFilters();

    QFileDialog dialog(this, QStringLiteral("Сохранить как..."),
                       workingFolder.path() + QStringLiteral("/Reports"));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(filterIndex_ - 1, filters.first()));
    dialog.setSizeGripEnabled(true);
    // The extension is added below once the type is known, and the
    // overwrite question asked for the name that will really be written.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.selectFile(kestiexp::ReportTitle);

    QString target;
    int index = 0;
    for (;;) {
        if (kestiexp::runSaveDialog(dialog) != QDialog::Accepted)
            return;
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty() || chosen.first().isEmpty())
            return;
        index = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
        if (index < 1)
            index = filterIndex_;
        target = chosen.first();
        if (QFileInfo(target).suffix().isEmpty() && !target.endsWith(QLatin1Char('.')))
            target += QLatin1Char('.') + QString::fromLatin1(kestiexp::saveType(index).extension);
        if (!QFileInfo::exists(target))
            break;
        const auto answer = kestiexp::message(
            this, QMessageBox::Warning,
            QStringLiteral("Файл %1 уже существует.\nЗаменить его?").arg(QDir::toNativeSeparators(target)),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes)
            break;
        dialog.selectFile(QFileInfo(target).fileName());
    }

    if (index == 3) {
        // The page as it is, byte for byte, and its pictures beside it.
        QString reason = kestiexp::placeCopy(kestiexp::ReportFileName, target);
        if (reason.isEmpty())
            reason = kestiexp::placePictures(kestiexp::ReportFileName, target);
        if (!reason.isEmpty())
            kestiexp::message(this, QMessageBox::Warning, kestiexp::saveErrorText(target, reason));
        return;
    }
    const auto kind = index == 2 ? kestiexp::OfficeBridge::Kind::Workbook : kestiexp::OfficeBridge::Kind::Document;
    const QString app = index == 2 ? QStringLiteral("Microsoft Excel") : QStringLiteral("Microsoft Word");
    startOfficeWork(kind, kestiexp::ReportFileName, target, false,
                    QStringLiteral("Сохранение в %1: %2").arg(app, QFileInfo(target).fileName()));
}
