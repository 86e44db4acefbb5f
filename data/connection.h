#pragma once
// What names a database connection, and the making of a new database. The
// Firebird wrapper, the table objects and kesti-cli share these.
#include <QString>

namespace kesti {

struct ConnectParams {
    QString database;   // a bare path (embedded engine) or "host:path" (server)
    QString user;
    QString password;
    // The SQL role to take (KESTI_ANALYST, KESTI_READER); empty for none.
    // Never stored: the connection finds the role the user holds.
    QString role{};
};

// Creates an empty database with the schema; throws Error when the path is
// unusable or already exists. A local file appears complete or not at all:
// it is made under a temporary name beside the target and renamed at the
// end, so an interrupted run never leaves a database with some of its
// tables under the target's name.
void createDatabase(const ConnectParams &params);

} // namespace kesti
