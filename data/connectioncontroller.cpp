#include "data/connectioncontroller.h"

#include "data/access.h"
#include "data/engine.h"
#include "data/fb.h"
#include "data/schema.h"
#include "data/tdb.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QFileInfo>
#include <QTimer>

#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace kesti {

namespace {

const QString kBadDatabase = QStringLiteral("Файл базы данных поврежден или отсутствует!");

struct AttachResult {
    fb::Attachment att;
    std::exception_ptr error;
    std::optional<RegisterKeys> keys;   // read on the attachment before it is opened
    ConnectParams params;               // as attached: with the role taken
    access::Session session;
};

} // namespace

// Work run off the window's thread, so that the window keeps painting and
// a server that never answers can be given up.
struct AttachWork {
    std::mutex m;
    bool done = false;
    // The waiting loop's object while it waits: the work, once done, posts
    // to it, so the wait ends at once rather than at the next poll.
    QObject *waker = nullptr;
    std::function<void()> wake;
};

namespace {

std::shared_ptr<AttachWork> launch(std::function<void()> work)
{
    auto pending = std::make_shared<AttachWork>();
    std::thread([pending, call = engine::PendingCall(), work = std::move(work)]() mutable {
        work();
        // What the work holds goes before it counts as done: an attach
        // given up is detached here, never by a process already ending.
        work = nullptr;
        std::lock_guard<std::mutex> lock(pending->m);
        pending->done = true;
        call.end();
        // Queued to the waiting thread: it runs there while the loop waits,
        // and is dropped with the object when the wait has ended.
        if (pending->waker)
            QMetaObject::invokeMethod(pending->waker, pending->wake, Qt::QueuedConnection);
    }).detach();
    return pending;
}

} // namespace

// An attach running off the window's thread: begun ahead, or by a connect.
struct AttachAhead {
    ConnectParams params;
    std::shared_ptr<AttachResult> result = std::make_shared<AttachResult>();
    std::shared_ptr<AttachWork> pending;
};

namespace {

// The database and user a settings file names; the password is the caller's.
ConnectParams paramsOf(const ConnectionSettings &s)
{
    ConnectParams p;
    p.database = connectionDatabaseName(s);
    p.user = s.user;
    return p;
}

std::shared_ptr<AttachAhead> beginAttach(const ConnectParams &params, bool withKeys)
{
    auto a = std::make_shared<AttachAhead>();
    a->params = params;
    a->pending = launch([result = a->result, params, withKeys] {
        try {
            result->params = params;
            result->att = access::attach(result->params, result->session);
            if (withKeys)
                result->keys = TDB::readRegisterKeys(result->att);
        } catch (...) {
            result->error = std::current_exception();
        }
    });
    return a;
}

} // namespace

std::shared_ptr<AttachAhead> ConnectionController::attachAhead(const QString &settingsFile)
{
    const std::optional<ConnectionSettings> s = readSettingsFile(settingsFile);
    if (!s)
        return nullptr;
    ConnectParams params = paramsOf(*s);
    params.password = s->password;   // a local file needs no other
    if (params.database.trimmed().isEmpty() || fb::isRemote(params.database))
        return nullptr;
    // Nothing of the register: the window reads its first screen, and the
    // rest after the first frame (a pass over the keys grows with it).
    return beginAttach(params, false);
}

ConnectionController::ConnectionController(TDB &db, QObject *parent) : QObject(parent), db_(db)
{
    QObject::connect(&db_, &TDB::disconnected, this, [this] { announce(); });
}

ConnectionController::~ConnectionController() = default;

bool ConnectionController::connected() const { return db_.connected(); }

bool ConnectionController::attachPending() { return engine::callsPending(); }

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
    // A user without rights reached a sound database: the fixed line would mislead.
    if (o.kind == Failure::Permission && !o.message.isEmpty())
        return o.message;
    return o.message.isEmpty() ? kBadDatabase : kBadDatabase + QStringLiteral("\n") + o.message;
}

ConnectionOutcome ConnectionController::failed(const std::exception &e)
{
    ConnectionOutcome o;
    const auto *error = dynamic_cast<const Error *>(&e);
    o.kind = error ? error->kind() : Failure::Other;
    o.message = QString::fromStdString(describeFailure(e));
    o.error = std::current_exception();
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
    ConnectParams params = paramsOf(*s);
    const bool remote = fb::isRemote(params.database);
    params.password = passwordSource_ ? passwordSource_(settingsFile, *s, remote) : s->password;
    std::shared_ptr<AttachAhead> ahead = std::move(ahead_);
    ConnectionOutcome opened;
    if (ahead && !db_.connected() && ahead->params.database == params.database && ahead->params.user == params.user
        && ahead->params.password == params.password) {
        opened = finishAttach(*ahead);
    } else {
        if (ahead) {
            // Not the connection asked for: it ends before another begins
            // (some server modes allow one attachment per process).
            const ConnectionOutcome ended = awaitPending(ahead->pending);
            if (!ended.ok)
                return ended;
            ahead.reset();
        }
        opened = open(params);
    }
    if (!opened.ok)
        return opened;
    // An older file's password goes elsewhere, and the file is written
    // again without it.
    ConnectionOutcome o;
    o.ok = true;
    if (!s->password.isEmpty() && passwordKeeper_ && passwordKeeper_(settingsFile, s->password, remote)) {
        ConnectionSettings rewritten = *s;
        rewritten.password.clear();
        try {
            writeSettingsFile(settingsFile, rewritten);
        } catch (const std::exception &e) {
            // The file stays as it was, password and all; it still connects.
            o.warning = QStringLiteral("Пароль не удален из файла настроек.\n") + QString::fromUtf8(e.what());
        }
    }
    return o;
}

ConnectionOutcome ConnectionController::open(const ConnectParams &params)
{
    if (db_.connected()) {
        const ConnectionOutcome closed = disconnect();
        if (!closed.ok)
            return closed;
    }
    return attachAndOpen(params);
}

ConnectionOutcome ConnectionController::create(const ConnectParams &params)
{
    auto error = std::make_shared<std::exception_ptr>();
    ConnectionOutcome o = await([params, error] {
        try {
            createDatabase(params);
        } catch (...) {
            *error = std::current_exception();
        }
    });
    if (!o.ok || !*error)
        return o;
    try {
        std::rethrow_exception(*error);
    } catch (const std::exception &e) {
        return failed(e);
    }
}

ConnectionOutcome ConnectionController::attachAndOpen(const ConnectParams &params)
{
    // The attach alone runs off this thread; opening the tables is quick.
    return finishAttach(*beginAttach(params, false));
}

ConnectionOutcome ConnectionController::finishAttach(AttachAhead &a)
{
    const ConnectionOutcome waited = awaitPending(a.pending);
    if (!waited.ok)
        return waited;
    try {
        if (a.result->error)
            std::rethrow_exception(a.result->error);
        db_.setSession(a.result->session);
        db_.openAttached(a.result->params, std::move(a.result->att), std::move(a.result->keys));
    } catch (const std::exception &e) {
        return failed(e);
    }
    announce();
    ConnectionOutcome o;
    o.ok = true;
    return o;
}

ConnectionOutcome ConnectionController::await(const std::function<void()> &work)
{
    return awaitPending(launch(work));
}

ConnectionOutcome ConnectionController::awaitPending(const std::shared_ptr<AttachWork> &pending)
{
    auto isDone = [&pending] {
        std::lock_guard<std::mutex> lock(pending->m);
        return pending->done;
    };
    QEventLoop loop;
    bool asking = false, withdrawn = false, asked = false, quit = false;
    const auto onDone = [&] {
        if (!isDone())
            return;
        // The answer came while the question is on the screen: it is
        // taken back, and the connect goes on.
        if (asking && withdraw_ && !withdrawn) {
            withdrawn = true;
            withdraw_();
        }
        loop.quit();
    };
    QObject waker;
    struct Unhook {
        AttachWork &p;
        ~Unhook()
        {
            std::lock_guard<std::mutex> lock(p.m);
            p.waker = nullptr;
            p.wake = nullptr;
        }
    } unhook{*pending};
    {
        std::lock_guard<std::mutex> lock(pending->m);
        if (!pending->done) {
            pending->waker = &waker;
            pending->wake = onDone;
        }
    }
    // A fallback only: the work wakes the loop itself.
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &loop, onDone);
    QTimer slow;
    slow.setSingleShot(true);
    slow.setTimerType(Qt::PreciseTimer);
    slow.setInterval(int(slowAfter_.count()));
    QObject::connect(&slow, &QTimer::timeout, &loop, [&] {
        if (isDone() || asked || !askQuit_)
            return;
        asked = asking = true;
        const bool giveUp = askQuit_();
        asking = false;
        if (giveUp && !isDone()) {
            quit = true;
            loop.quit();
        }
    });
    poll.start();
    slow.start();
    // The window paints, but takes no input until the attach answers.
    while (!isDone() && !quit && !stop_)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!isDone()) {
        // The user quit, the limit passed, or the program is ending.
        ConnectionOutcome o;
        o.abandoned = true;
        o.kind = Failure::ServerUnreachable;
        o.message = QString::fromUtf8(failureReason(Failure::ServerUnreachable)) + QStringLiteral(".");
        return o;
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
