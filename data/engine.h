#pragma once
// The embedded database engine's life in this process, in one place: its
// start (the character set of file names, a lock folder of its own, the
// process's signal handlers kept), the database files it must open alone,
// the calls into it that may outlive their caller, and one orderly end.
// fb.* is the client wrapper over it; the program, kesti-cli and the backup
// start and end the engine only through here.
//
// One copy of this per process starts the engine: kesti-cli's modules hold
// a copy of the core of their own, and kesti-cli hands a module's command
// over before anything of its own touches the client, so the module's copy
// is the one that starts the engine and ends it.
#include <firebird/Interface.h>

#include <QString>
#include <string>

namespace kesti::engine {

// --- Start ------------------------------------------------------------------

// The client's master interface. The first call starts the engine's side of
// the process: file names in UTF-8 (useUtf8FileNames), a lock folder of the
// process's own (FIREBIRD_LOCK), and the orderly end at the process's exit.
Firebird::IMaster *master();
// The character type the client needs for file names of any letters; done
// by the first master(), again by whoever resets the locale after it.
void useUtf8FileNames();
// The client library puts its own handlers on SIGINT and SIGTERM the first
// time anything attaches, even an attach that fails; they would shut every
// connection of the process down and leave it running. This makes that
// first attach now (the embedded engine alone, no network, no wait) and
// puts back the handlers the process had, so that SIGINT and SIGTERM do
// what the process set, from before this call on. Call it before any
// attach of the process.
void startClient();
// The engine's server mode as its firebird.conf sets it ("Super" when unset;
// "SuperClassic", "Classic" or a synonym otherwise).
std::string serverMode();
// True under Super: the engine opens a database file for one process alone.
// Under the other modes a local attach takes the file for this process
// alone itself (holdAlone), and is refused while another has it open.
bool opensExclusively();

// --- Files ------------------------------------------------------------------

// Whether two paths name one file: itself, a hard or a symbolic link to it.
// False when either is missing.
bool sameFile(const QString &a, const QString &b);
// False when another process has the file open through a database engine.
bool nobodyElseHolds(const std::string &path);
// Makes the file the engine opened for `attachment` this process's alone
// (see engine.cpp); false when another process holds it. `name`: the file
// as it was asked for, should the engine's own name of it not be found.
bool holdAlone(Firebird::IAttachment *attachment, const std::string &name);

// --- Calls that may outlive their caller -------------------------------------

// Held by a thread while it waits in the client on a call its caller may
// give up (an attach to a server that never answers, a service that never
// speaks). While any is held the process cannot end in order: finish()
// leaves at once instead.
class PendingCall {
public:
    PendingCall();
    ~PendingCall();
    PendingCall(PendingCall &&other) noexcept : held_(other.held_) { other.held_ = false; }
    PendingCall(const PendingCall &) = delete;
    PendingCall &operator=(const PendingCall &) = delete;
    PendingCall &operator=(PendingCall &&) = delete;
    void end();   // earlier than the destructor

private:
    bool held_ = true;
};
bool callsPending();

// --- End --------------------------------------------------------------------

// What a main returns, after the engine's orderly end: every attachment and
// service of the process shut, the engine's threads joined, then the lock
// folder removed (see engine.cpp). While a call is pending the process ends
// here at once with `rc` instead (leave()).
int finish(int rc);
// The same for a command line program: one that spoke only to servers
// ends at once (leave()), one that opened a file through the embedded
// engine, or has the viewer's library in the process, as finish().
int finishCommand(int rc);
// An attachment or a service of the embedded engine (a database file of
// this machine) is made in this process.
void noteLocalUse();
// Ends the process now with `rc`, its output flushed, without the orderly
// end: for a thread still waiting in the client, whose stack or whose wait
// an orderly end would have to outlast.
[[noreturn]] void leave(int rc);

} // namespace kesti::engine
