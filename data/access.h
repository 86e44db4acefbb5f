#pragma once
// Who works on a database and with what rights: the two roles a КЕСТИ
// database carries (KESTI_ANALYST reads and writes, KESTI_READER reads),
// the connection that takes the role its user holds, and the owner's
// granting and revoking of them. Users themselves are the server's: the
// administrator makes them, the owner gives them a part here.
#include "data/connection.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace kesti {
namespace fb {
class Attachment;
class Transaction;
}
}

namespace kesti::access {

inline constexpr std::string_view kAnalystRole = "KESTI_ANALYST";
inline constexpr std::string_view kReaderRole = "KESTI_READER";

// A user's part in a database. The owner (or the server's administrator)
// holds every right and alone grants the others theirs.
enum class Part { Reader, Analyst, Owner };

struct Session {
    QString user;    // as the server knows it (upper case unless made quoted)
    QString role;    // the role taken; empty for none
    Part part = Part::Owner;
};

constexpr bool mayWrite(Part p) { return p != Part::Reader; }
// "владелец", "аналитик", "читатель".
QString partName(Part p);
// The role of a part given to others; empty for the owner.
std::string_view roleOf(Part p);

// Attaches with the role the user holds: the analyst's when granted, else
// the reader's (a second attach), else none for the owner, the
// administrator or a user granted rights on the tables directly. The
// owner's connection brings the database up to date first (the added
// tables, the triggers, the roles and their grants, in one transaction).
// `params.role` is set to the role taken. A user without any right is
// refused with Failure::Permission naming the user and the database.
fb::Attachment attach(ConnectParams &params, Session &session);
// Who is connected, and what part that gives, on an attachment made
// without the role (the owner's, a test's).
Session sessionOf(fb::Attachment &att);

// The grants of both roles on these objects (tables and views alike),
// after the roles' creation when `makeRoles`. The audit table is read only
// for both: its triggers write it.
std::vector<std::string> grantStatements(const std::vector<std::string> &relations,
                                         const std::vector<std::string> &generators,
                                         const std::vector<std::string> &procedures, bool makeRoles);
// What makes the roles and grants them on every table, view, procedure
// and generator the database holds (and on `adding`, tables the same
// script creates before). Nothing when all is granted already.
std::vector<std::string> roleStatements(fb::Attachment &att, const std::vector<std::string> &adding);
// Whether the roles exist and reach every table and generator.
bool rolesComplete(fb::Attachment &att);
bool rolesComplete(fb::Attachment &att, fb::Transaction &tra);

// A user name as SQL reads it: a plain name in upper case, any other as typed.
QString serverName(const QString &typed);

struct Member {
    QString user;
    Part part;
};
// The users holding a part, by name (KESTI_ANALYST before KESTI_READER
// when a user holds both).
std::vector<Member> members(fb::Attachment &att);
// Gives `user` the analyst's or the reader's part (and takes the other), or
// takes both away; one transaction. Only the owner or the administrator
// (`session`) may: others are refused in Russian with Failure::Permission.
void grant(fb::Attachment &att, const Session &session, const QString &user, Part part);
void revoke(fb::Attachment &att, const Session &session, const QString &user);

} // namespace kesti::access
