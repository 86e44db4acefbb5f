#include "data/connectioncontroller.h"

#include "data/fb.h"
#include "data/tdb.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace kesti {

namespace {

const QString kBadDatabase = QStringLiteral("Файл базы данных поврежден или отсутствует!");

std::atomic<int> g_pendingAttaches{0};

// One attach run off the window's thread, so that the window keeps
// painting and a server that never answers can be given up.
struct PendingAttach {
    std::mutex m;
    bool done = false;
    fb::Attachment att;
    std::exception_ptr error;
};

} // namespace

ConnectionController::ConnectionController(TDB &db, QObject *parent) : QObject(parent), db_(db)
{
    QObject::connect(&db_, &TDB::disconnected, this, [this] { announce(); });
}

ConnectionController::~ConnectionController() = default;

bool ConnectionController::connected() const { return db_.connected(); }

bool ConnectionController::attachPending() { return g_pendingAttaches.load() > 0; }

void ConnectionController::announce()
{
    const bool now = db_.connected();
    if (now != wasConnected_) {
        wasConnected_ = now;
        emit connectedChanged(now);
    }
}

QString ConnectionController::connectFailureText(const ConnectionOutcome &o)
{
    return o.message.isEmpty() ? kBadDatabase : kBadDatabase + QStringLiteral("\n") + o.message;
}

ConnectionOutcome ConnectionController::failed(const std::exception &e)
{
    ConnectionOutcome o;
    const auto *error = dynamic_cast<const Error *>(&e);
    o.kind = error ? error->kind() : Failure::Other;
    o.message = QString::fromStdString(describeFailure(e));
    return o;
}

QString ConnectionController::noteFailure(const std::exception &e)
{
    const auto *error = dynamic_cast<const Error *>(&e);
    if (!db_.connected() || (error && error->kind() == Failure::Lost))
        db_.abandonLost();
    announce();
    return QString::fromStdString(describeFailure(e));
}

ConnectionOutcome ConnectionController::connect(const QString &settingsFile)
{
    const std::optional<ConnectionSettings> s = readSettingsFile(settingsFile);
    if (!s) {
        ConnectionOutcome o;
        o.noSettings = true;
        o.message = QStringLiteral("Файл настроек \"%1\" не найден или не читается.").arg(settingsFile);
        return o;
    }
    ConnectParams params;
    params.database = connectionDatabaseName(*s);
    params.user = s->user;
    const bool remote = fb::isRemote(params.database);
    params.password = passwordSource_ ? passwordSource_(settingsFile, *s, remote) : s->password;
    if (db_.connected()) {
        const ConnectionOutcome closed = disconnect();
        if (!closed.ok)
            return closed;
    }

    // The attach alone runs off this thread; opening the tables is quick.
    auto pending = std::make_shared<PendingAttach>();
    ++g_pendingAttaches;
    std::thread([pending, params] {
        fb::Attachment att;
        std::exception_ptr error;
        try {
            att = fb::Attachment::attach(params);
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(pending->m);
        pending->att = std::move(att);
        pending->error = error;
        pending->done = true;
        --g_pendingAttaches;
    }).detach();

    auto isDone = [&pending] {
        std::lock_guard<std::mutex> lock(pending->m);
        return pending->done;
    };
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (isDone())
            loop.quit();
    });
    bool asked = false, quit = false;
    QTimer slow;
    slow.setSingleShot(true);
    slow.setTimerType(Qt::PreciseTimer);
    slow.setInterval(int(slowAfter_.count()));
    QObject::connect(&slow, &QTimer::timeout, &loop, [&] {
        if (isDone() || asked || !askQuit_)
            return;
        asked = true;
        if (askQuit_() && !isDone()) {
            quit = true;
            loop.quit();
        }
    });
    poll.start();
    slow.start();
    stop_ = false;
    // The window paints, but takes no input until the attach answers.
    while (!isDone() && !quit) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // The program is ending (a signal): no more waiting.
        if (stop_)
            quit = true;
    }
    if (!isDone()) {
        ConnectionOutcome o;
        o.abandoned = true;
        o.kind = Failure::ServerUnreachable;
        o.message = QString::fromUtf8(failureReason(Failure::ServerUnreachable)) + QStringLiteral(".");
        return o;
    }

    fb::Attachment att;
    std::exception_ptr error;
    {
        std::lock_guard<std::mutex> lock(pending->m);
        att = std::move(pending->att);
        error = pending->error;
    }
    try {
        if (error)
            std::rethrow_exception(error);
        db_.openAttached(params, std::move(att));
    } catch (const std::exception &e) {
        return failed(e);
    }
    announce();
    // An older file's password goes elsewhere, and the file is written
    // again without it.
    if (!s->password.isEmpty() && passwordKeeper_ && passwordKeeper_(settingsFile, s->password, remote)) {
        ConnectionSettings rewritten = *s;
        rewritten.password.clear();
        try {
            writeSettingsFile(settingsFile, rewritten);
        } catch (const std::exception &) {
            // The file stays as it was; it still connects.
        }
    }
    ConnectionOutcome o;
    o.ok = true;
    return o;
}

ConnectionOutcome ConnectionController::disconnect()
{
    try {
        db_.close();
    } catch (const std::exception &e) {
        ConnectionOutcome o = failed(e);
        noteFailure(e);
        return o;
    }
    announce();
    ConnectionOutcome o;
    o.ok = true;
    return o;
}

ConnectionOutcome ConnectionController::refresh()
{
    try {
        db_.refresh();
    } catch (const std::exception &e) {
        ConnectionOutcome o = failed(e);
        noteFailure(e);
        return o;
    }
    ConnectionOutcome o;
    o.ok = true;
    return o;
}

} // namespace kesti
