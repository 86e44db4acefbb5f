#pragma once
// Every failure the core reports to its callers: database errors (with the
// database's own message), amount overflow, bad arguments. what() is UTF-8.
// A database failure carries its kind, so that windows and kesti-cli can
// say what went wrong without reading the engine's text.
#include <stdexcept>
#include <string>

namespace kesti {

enum class Failure {
    Other,              // anything not below; the text says what
    MissingFile,        // no database file at the path (or no path)
    NotADatabase,       // a file that is not a database: short, foreign, a folder
    Authentication,     // user name or password refused
    InUse,              // the file is opened by another program
    ReadOnly,           // the database or its file cannot be written
    ServerUnreachable,  // no server answers at the host, or it did not answer in time
    Lost,               // the connection went away during the session
    Conflict,           // a row held or changed by another connection (nowait)
    Permission,         // the user's rights in the database do not allow it
};

class Error : public std::runtime_error {
public:
    explicit Error(const std::string &what, Failure kind = Failure::Other)
        : std::runtime_error(what), kind_(kind) {}
    explicit Error(const char *what, Failure kind = Failure::Other)
        : std::runtime_error(what), kind_(kind) {}
    Failure kind() const { return kind_; }

private:
    Failure kind_;
};

// The Russian reason of a kind of failure ("Неверное имя пользователя или
// пароль"), without a final stop; empty for Failure::Other.
const char *failureReason(Failure kind);
// What to tell the user about a failure: the Russian reason of its kind,
// then the database's own text on the next line; the text alone when the
// failure has no kind of its own.
std::string describeFailure(const std::exception &e);

} // namespace kesti
