#include "app/program.h"
#include "app/summarywindow.h"

#include "app/analysisactions.h"
#include "app/accessaction.h"
#include "app/backupaction.h"
#include "app/dialogs.h"
#include "app/entryactions.h"
#include "app/mainwindow.h"
#include "app/messages.h"
#include "app/setupdialog.h"
#include "app/valutaction.h"
#include "app/importaction.h"
#include "app/modernentry.h"
#include "data/connectioncontroller.h"
#include "data/engine.h"
#include "data/resources.h"
#include "data/settings.h"
#include "data/tdb.h"
#include "entry/calculated_lines.h"

#include <QLibraryInfo>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTranslator>

#include <cerrno>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kesti::app {

int installRussianTranslations(QCoreApplication *app)
{
    // Qt's own folder first; a copy beside the program serves an
    // installation that brings its own.
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                              resourcePath(QStringLiteral("translations"))};
    int loaded = 0;
    for (const char *catalogue : {"qtbase_ru", "qtwebengine_ru"}) {
        auto *t = new QTranslator(app);
        bool found = false;
        for (const QString &folder : folders)
            if ((found = t->load(QString::fromLatin1(catalogue), folder)))
                break;
        if (found && QCoreApplication::installTranslator(t))
            ++loaded;
        else
            delete t;
    }
    return loaded;
}

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("kesti"));
    engine::useUtf8FileNames();   // the application has just set the locale anew
    installRussianTranslations(this);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        showMessage(activeWindow(), MessageKind::Error, QString::fromUtf8(e.what()));
    } catch (...) {
        showMessage(activeWindow(), MessageKind::Error, QStringLiteral("Неизвестная ошибка"));
    }
    return false;
}

Program::~Program()
{
    // The data module commits and detaches before the windows go.
    if (MAIN)
        MAIN->setDatabase(nullptr);
    DB.reset();
}

std::unique_ptr<Program> createProgram(const std::function<void(TMAIN *)> &onMainCreated)
{
    auto p = std::make_unique<Program>();
    // The database is attached while the windows are built.
    std::shared_ptr<AttachAhead> ahead = ConnectionController::attachAhead(TMAIN::workingSettingsFile());
    p->MAIN = std::make_unique<TMAIN>();
    installAnalysisActions(p->MAIN.get());
    installSummaryAction(p->MAIN.get());
    if (onMainCreated)
        onMainCreated(p->MAIN.get());
    installEntryWindows(p->MAIN.get());   // the seven statement entry windows
    p->FSetup = new TFSetup(p->MAIN.get());
    p->MAIN->setSetupDialog(p->FSetup);
    p->DB = std::make_unique<TDB>();
    refuseLinesOutOfRange(*p->DB);   // no row is written whose totals cannot be computed
    p->MAIN->setAttachAhead(std::move(ahead));
    p->MAIN->setDatabase(p->DB.get());
    p->MAIN->DBConnectExecute();   // what creating the data module runs
    p->OKBottomDlg = new TOKBottomDlg(p->MAIN.get());
    const InstallDefaults conf = installDefaults();
    p->AboutBox = new TAboutBox(conf.site, conf.support, p->MAIN.get());
    p->MAIN->setDialogs(p->OKBottomDlg, p->AboutBox);
    installValutAction(*p);
    installBackupActions(*p);
    installAccessActions(*p);
    installImportAction(*p);
    installModernEntryAction(*p);
    return p;
}

// ---- the end of a run ---------------------------------------------------------

namespace {
int g_signalPipe[2] = {-1, -1};

extern "C" void onTerminate(int)
{
    // Only async-signal-safe work here: the event loop does the rest. The
    // interrupted code may be about to read errno.
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
    errno = saved;
}
} // namespace

void EndOfRun::installHandlers()
{
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

void EndOfRun::catchSignals()
{
    if (g_signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0)
        return;
    installHandlers();
    // The database client would set its own handlers on these signals at
    // its first attach (they shut the connection down and leave the
    // program running); made now, that attach leaves the program's in place.
    engine::startClient();
}

bool EndOfRun::signalWaiting()
{
    char c = 0;
    return g_signalPipe[0] >= 0 && ::recv(g_signalPipe[0], &c, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
}

std::unique_ptr<QObject> EndOfRun::endLoopsOnSignal()
{
    catchSignals();
    if (g_signalPipe[0] < 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
        char buf[16];
        while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
        }
        QCoreApplication::exit(1);
    });
    return notifier;
}

EndOfRun::EndOfRun(TMAIN *main, QObject *parent) : QObject(parent), main_(main)
{
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { main_->commitAtEnd(signalled_); });
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager &) { main_->commitForSession(); }, Qt::DirectConnection);
    catchSignals();
    if (g_signalPipe[0] < 0)
        return;
    // A signal caught before this point waits in the pipe.
    notifier_ = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndOfRun::signalArrived);
    installHandlers();
    // Should the client set its handlers again at a connect, the
    // program's go back on top.
    connect(main_, &TMAIN::connectedToDatabase, this, &EndOfRun::installHandlers);
}

EndOfRun::~EndOfRun()
{
    if (notifier_) {
        struct sigaction sa {};
        sa.sa_handler = SIG_DFL;
        ::sigaction(SIGTERM, &sa, nullptr);
        ::sigaction(SIGINT, &sa, nullptr);
    }
}

void EndOfRun::signalArrived()
{
    char buf[16];
    while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
    }
    signalled_ = true;
    main_->abandonConnecting();
    // Leaves every event loop, the modal ones too; aboutToQuit commits.
    QCoreApplication::exit(0);
}

} // namespace kesti::app
