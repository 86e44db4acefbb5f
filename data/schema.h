#pragma once
// The schema of a КЕСТИ database, generated from the table catalogue.
#include "data/catalogue.h"

#include <string>
#include <vector>

namespace kesti {
namespace fb {
class Attachment;
}
}

namespace kesti::schema {

// Statements that create every table of the catalogue in an empty
// database, in the opening order, and the rule that assigns BASIS.MAS_ID.
std::vector<std::string> createStatements();

// Brings a database made before the added tables up to date: creates the
// ones it lacks in one transaction and returns their names (none when it
// had them all). A database another program upgraded meanwhile is fine.
// Throws Error when the database refuses (no rights, a lock).
std::vector<std::string> upgrade(fb::Attachment &att);
// The same at a connection: a user who may not change the structure (no
// rights, not the owner) works on without the added tables, which their
// writers then leave out; only a lost connection is thrown.
void upgradeWherePermitted(fb::Attachment &att);
// Whether the database has this table (an added one may be missing).
bool hasTable(fb::Attachment &att, const Table &t);

// Select lists and write statements of the table objects and queries.
// The select list starts with RDB$DB_KEY when withKey is set.
std::string selectList(const Table &t, bool withKey);
std::string selectAll(const Table &t, bool withKey);             // no filter, no order
std::string selectByMasId(const Table &t, bool withKey);         // one parameter: MAS_ID
std::string insertRow(const Table &t);      // posted columns; returns MAS_ID, RDB$DB_KEY
std::string updateRow(const Table &t);      // posted columns, then RDB$DB_KEY
std::string deleteRow(const Table &t);      // RDB$DB_KEY
// Catalogue indices of the stored and of the posted columns, in the order
// of the statements above.
std::vector<int> storedColumns(const Table &t);
std::vector<int> postedColumns(const Table &t);

} // namespace kesti::schema
