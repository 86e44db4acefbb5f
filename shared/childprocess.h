#pragma once
// Other programs started by ours (the office, a shown copy, the browser,
// xdg-open) get the standard streams and no other descriptor of ours. The
// database engine opens the database and its lock files without
// close-on-exec: a child holding them would keep the database "in use"
// after the program let it go, for as long as the child runs.
// Also the temporary leftovers named after a process: what a killed run
// left is recognised by its process id and cleared by a later run.
#include <string>
#include <vector>

namespace kesti::shared {

// Marks every descriptor from 3 up close-on-exec (rather than closing
// them, so that a starter's own error pipe keeps working). For a child
// between fork and exec: async-signal-safe.
void markInheritedCloseOnExec() noexcept;
// The same, and SIGPIPE back to its default (the program ignores it while
// it talks to an office); what every child of ours runs before its exec.
void prepareChild() noexcept;

// A child that runs on its own: the standard streams on /dev/null, no
// signal blocked, SIGCHLD at its default, and prepareChild(). For a child
// between fork and exec: async-signal-safe.
void prepareDetachedChild() noexcept;

// What every QProcess of ours does before it starts (a template, so that
// this library needs no Qt). QProcess::startDetached does not run the
// modifier: a detached start goes through startDetached() below.
template <class Process> void keepOwnDescriptors(Process &process)
{
    process.setChildProcessModifier(&prepareChild);
}

// Starts `program` (a path) with `args` detached: in a session of its own,
// the standard streams on /dev/null, collected by nobody of ours. 0 once it
// runs, or the error code of the failed start (exec's own).
int startDetached(const std::string &program, const std::vector<std::string> &args);

// Removes, from `folder`, the entries named `prefix` + a process id + "-"…
// whose process no longer runs (folders with their content, sockets,
// files; never a link). An id used again by another process keeps its
// entry until that one ends too.
void removeLeftoversOfEndedProcesses(const std::string &folder, const std::string &prefix);

} // namespace kesti::shared
