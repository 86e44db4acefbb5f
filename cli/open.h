#pragma once
// What several kesti-cli commands share: the MAS_ID argument and a
// database opened, as the program opens it, through the connection
// controller, with one period current.
#include "data/connection.h"
#include "data/error.h"
#include "data/tdb.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesti {
class ConnectionController;
}

namespace kesti::cli {

// A whole decimal number; false (with a message on standard error) otherwise.
bool parseMasId(const std::string &text, int &masId);

// The connection parameters of DB (a path or host:path). No user or
// password: the Firebird client then takes ISC_USER and ISC_PASSWORD from
// the environment for a server, and the embedded engine needs none.
ConnectParams connectParams(const std::string &database);

// How long kesti-cli waits for a database to answer: KESTI_ATTACH_TIMEOUT
// seconds (0 waits for good), 30 s without it.
int attachLimitSeconds();
// Throws the failure of a database that gave no answer within that limit.
[[noreturn]] void raiseNoAnswer(const ConnectParams &params);

// A database that could not be opened: the failure as the connection met
// it (its kind and text), with the database as the command was given it,
// so that the message names it.
class OpenFailure : public Error {
public:
    OpenFailure(const Error &e, std::string database) : Error(e), database_(std::move(database)) {}
    const std::string &database() const { return database_; }

private:
    std::string database_;
};

// Creates the new database PATH; throws Error as createDatabase does, and
// when it does not answer in time.
void createDatabaseWithin(const std::string &path);

// Opens DB with the calculated lines installed. With a MAS_ID, makes that
// period current or throws Error when there is none. Throws the failure of
// the connection as an OpenFailure (its kind and the database's own text),
// also when the database did not answer in time.
class OpenPeriod {
public:
    explicit OpenPeriod(const std::string &database);
    // No table opened: the caller reads through attachment() by itself.
    enum Bare { NoTables };
    OpenPeriod(const std::string &database, Bare);
    OpenPeriod(const std::string &database, int masId);
    // Only these statement tables opened (TDB::setOpenStatementTables).
    OpenPeriod(const std::string &database, int masId, const std::vector<std::string_view> &tables);
    ~OpenPeriod();
    TDB &tdb() { return *db_; }
    fb::Attachment &attachment() { return *db_->attachment(); }
    void close();   // commits; throws what closing met
    // Throws Failure::Permission, naming the user, the database `database`
    // and the rights missing, when the user reads only: `doing` says what
    // would have written ("добавить период").
    void requireWrite(const std::string &database, const std::string &doing);

private:
    OpenPeriod(const std::string &database, bool tables, std::optional<int> period = std::nullopt,
               const std::vector<std::string_view> &only = {});
    std::unique_ptr<TDB> db_;
    std::unique_ptr<ConnectionController> conn_;
};

} // namespace kesti::cli
