#pragma once
// The life cycle of the database connection, without any window: connect
// from the settings file (or straight to a database, as kesti-cli does),
// disconnect, refresh, and what a lost connection leaves. The main window
// and kesti-cli drive it and show what it reports.
#include "data/connection.h"
#include "data/error.h"
#include "data/settings.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace kesti {

class TDB;
struct AttachAhead;
struct AttachWork;

// The outcome of an action: ok, or the kind of failure with the text to
// show (the Russian reason, then the database's own text).
struct ConnectionOutcome {
    bool ok = false;
    Failure kind = Failure::Other;
    QString message;
    bool noSettings = false;   // the settings file could not be read
    bool abandoned = false;    // given up while it waited (the user quit, the limit passed)
    std::exception_ptr error;  // the failure itself, for a caller that passes it on
    QString warning;           // connected, but something to tell (a settings file not rewritten)
};

class ConnectionController : public QObject {
    Q_OBJECT
public:
    explicit ConnectionController(TDB &db, QObject *parent = nullptr);
    ~ConnectionController() override;

    TDB &db() const { return db_; }
    bool connected() const;

    // The password of a settings file: `fromFile` is its password field
    // (files of older versions), `remote` tells whether the database is
    // reached through a server. Without a source the field is used alone.
    using PasswordSource = std::function<QString(const QString &file, const ConnectionSettings &settings, bool remote)>;
    void setPasswordSource(PasswordSource source) { passwordSource_ = std::move(source); }
    // Called once after a successful connect whose settings file holds a
    // password (an older version's): keeps it elsewhere and returns true,
    // and the file is then written again without it.
    using PasswordKeeper = std::function<bool(const QString &file, const QString &password, bool remote)>;
    void setPasswordKeeper(PasswordKeeper keeper) { passwordKeeper_ = std::move(keeper); }
    // An attach that has not answered after `after` is reported through
    // `ask`, which returns true when the user gives up (the program is to
    // quit; the attach is left behind). When the attach answers while `ask`
    // still runs (a question on the screen), `withdraw` is called: it ends
    // the question, `ask` returns false, and the connect goes on.
    void setSlowAttach(std::chrono::milliseconds after, std::function<bool()> ask,
                       std::function<void()> withdraw = {})
    {
        slowAfter_ = after;
        askQuit_ = std::move(ask);
        withdraw_ = std::move(withdraw);
    }

    // Begins the attach to the local database a settings file names, off
    // the calling thread, before a controller exists (the program builds
    // its windows meanwhile); nullptr when the file names none or a server.
    static std::shared_ptr<AttachAhead> attachAhead(const QString &settingsFile);
    // The next connect takes that attach when it is for the database, user
    // and password it connects with; otherwise it waits for it to end and
    // attaches anew.
    void takeAttachAhead(std::shared_ptr<AttachAhead> ahead) { ahead_ = std::move(ahead); }

    // Reads the settings file and connects; the tables are open afterwards.
    ConnectionOutcome connect(const QString &settingsFile);
    // Connects to the database `params` names, without a settings file; an
    // empty user and password leave them to the client (ISC_USER and
    // ISC_PASSWORD for a server).
    ConnectionOutcome open(const ConnectParams &params);
    // Creates a new database (createDatabase) with the wait of an attach;
    // the controller stays disconnected.
    ConnectionOutcome create(const ConnectParams &params);
    // Commits what was posted and ends the connection; a failure keeps the
    // connection, the tables and their edits as they were.
    ConnectionOutcome disconnect();
    // Commits and reopens every table.
    ConnectionOutcome refresh();
    // A failure met anywhere: when the connection is gone, what is left of
    // it is given up and connectedChanged tells. The text to show.
    QString noteFailure(const std::exception &e);

    // Ends the wait of a running connect, and of every later one (the
    // program is ending); the connect returns as abandoned.
    void stopWaiting() { stop_ = true; }
    // True while an attach given up still runs (an engine::PendingCall:
    // the process then ends by engine::finish without waiting for it).
    static bool attachPending();

    // The message of a failed connect: the fixed first line, the reason.
    static QString connectFailureText(const ConnectionOutcome &outcome);

signals:
    void connectedChanged(bool connected);

private:
    ConnectionOutcome failed(const std::exception &e);
    ConnectionOutcome attachAndOpen(const ConnectParams &params);
    // Waits for a running attach and opens the tables on it.
    ConnectionOutcome finishAttach(AttachAhead &attach);
    // Runs `work` off this thread and waits for it (the slow-attach
    // question, the stop); ok when it has run, whatever it did.
    ConnectionOutcome await(const std::function<void()> &work);
    ConnectionOutcome awaitPending(const std::shared_ptr<AttachWork> &pending);
    std::shared_ptr<AttachAhead> ahead_;
    TDB &db_;
    PasswordSource passwordSource_;
    PasswordKeeper passwordKeeper_;
    std::chrono::milliseconds slowAfter_{10000};
    std::function<bool()> askQuit_;
    std::function<void()> withdraw_;
    bool wasConnected_ = false;
    bool stop_ = false;
    void announce();
};

} // namespace kesti
