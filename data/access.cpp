/*
 * Works out what the connected user may do with a Firebird database and builds the SQL that hands
 * out those rights through two roles, the analyst's and the reader's. Nothing about rights is kept
 * here: the server's system tables are asked afresh at each call. Connecting asks for the
 * analyst's role first, classifies the resulting session and, where that role did not apply,
 * settles on another role or on none. The Session found that way is what granting and revoking
 * later require, and they accept only the owner's part. The role SQL is returned as text for the
 * caller to run.
 */
#include "data/access.h"

#include "data/catalogue.h"
#include "data/codec.h"
#include "data/error.h"
#include "data/fb.h"
#include "data/schema.h"

#include <QRegularExpression>

namespace kesti::access {

using fb::quoteName;

namespace {

// A name of the system tables (CHAR, padded) in UTF-8.
std::string text(const fb::Message &m, int i) { return cp1251::decode(m.asBytes(i)).trimmed().toStdString(); }

// Rows of a one-column (or two-column) select on the system tables.
std::vector<std::string> names(fb::Attachment &att, fb::Transaction &tra, const std::string &sql)
{
    std::vector<std::string> out;
    fb::Statement st;
    st.prepare(att, tra, sql);
    st.open(tra);
    // Only the first column is kept, and text trims its CHAR padding, so the names can be quoted
    // or compared as they are.
    while (st.fetch())
        out.push_back(text(st.out(), 0));
    st.free();
    return out;
}

// A null flag counts as 0, so an object whose flag was left null is still taken as the user's own.
const char *kUserSystemObjects = "coalesce(RDB$SYSTEM_FLAG, 0) = 0";

// The names go into the literals unescaped, so neither role constant may contain an apostrophe.
std::string roleList()
{
    return "'" + std::string(kAnalystRole) + "', '" + std::string(kReaderRole) + "'";
}

[[noreturn]] void refuseGranting(const Session &s)
{
    throw Error("Права на базу данных дает только ее владелец или администратор сервера; у пользователя «" +
                    s.user.toStdString() + "» (" + partName(s.part).toStdString() + ") такого права нет",
                Failure::Permission);
}

} // namespace

QString partName(Part p)
{
    switch (p) {
    case Part::Reader: return QStringLiteral("читатель");
    case Part::Analyst: return QStringLiteral("аналитик");
    case Part::Owner: return QStringLiteral("владелец");
    }
    return {};
}

// The owner works without a role, hence the empty name; changeMembership reads an empty name as
// "grant nothing", which is why grant turns Part::Owner away beforehand.
std::string_view roleOf(Part p)
{
    switch (p) {
    case Part::Reader: return kReaderRole;
    case Part::Analyst: return kAnalystRole;
    case Part::Owner: return {};
    }
    return {};
}

// Builds the text only and touches no database. One ordinary table, one generator and one
// procedure with makeRoles set give 2 + 2 + 1 + 2 = 7 statements; without makeRoles, 5.
std::vector<std::string> grantStatements(const std::vector<std::string> &relations,
                                         const std::vector<std::string> &generators,
                                         const std::vector<std::string> &procedures, bool makeRoles)
{
    const std::string analyst = quoteName(kAnalystRole), reader = quoteName(kReaderRole);
    std::vector<std::string> out;
    // The roles come first because the grants below name them, and a grant to a role that does not
    // exist fails.
    if (makeRoles) {
        out.push_back("CREATE ROLE " + analyst);
        out.push_back("CREATE ROLE " + reader);
    }
    for (const std::string &r : relations) {
        const std::string on = " ON " + quoteName(r) + " TO ROLE ";
        out.push_back("GRANT SELECT" + on + reader);
        // The audit table is the exception: the analyst's role may read it but gets no right to
        // write it.
        if (r == auditTable().name)
            out.push_back("GRANT SELECT" + on + analyst);
        else
            out.push_back("GRANT SELECT, INSERT, UPDATE, DELETE, REFERENCES" + on + analyst);
    }
    // Taking a number of a generator changes it: the analyst's alone.
    for (const std::string &g : generators)
        out.push_back("GRANT USAGE ON SEQUENCE " + quoteName(g) + " TO ROLE " + analyst);
    for (const std::string &p : procedures) {
        out.push_back("GRANT EXECUTE ON PROCEDURE " + quoteName(p) + " TO ROLE " + analyst);
        out.push_back("GRANT EXECUTE ON PROCEDURE " + quoteName(p) + " TO ROLE " + reader);
    }
    return out;
}

namespace {

struct RoleState {
    int roles = 0;              // of the two
    int ungrantedRelations = 0; // without the reader's SELECT
    int ungrantedGenerators = 0; // without the analyst's USAGE
};

// Takes one row of three counts. A relation or generator counts as ungranted when no matching
// privilege row exists, so a table created after the last granting makes the state incomplete
// again.
RoleState roleState(fb::Attachment &att, fb::Transaction &tra)
{
    fb::Statement st;
    // RDB$DATABASE holds exactly one row, which makes it a carrier for the three independent
    // subselects.
    st.prepare(att, tra,
               "select (select count(*) from RDB$ROLES where RDB$ROLE_NAME in (" + roleList() + ")), "
               "(select count(*) from RDB$RELATIONS r where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 and not exists ("
               "select 1 from RDB$USER_PRIVILEGES p where p.RDB$USER = '" + std::string(kReaderRole) +
                   "' and p.RDB$RELATION_NAME = r.RDB$RELATION_NAME and p.RDB$PRIVILEGE = 'S')), "
               "(select count(*) from RDB$GENERATORS g where coalesce(g.RDB$SYSTEM_FLAG, 0) = 0 and not exists ("
               "select 1 from RDB$USER_PRIVILEGES p where p.RDB$USER = '" + std::string(kAnalystRole) +
                   "' and p.RDB$RELATION_NAME = g.RDB$GENERATOR_NAME and p.RDB$PRIVILEGE = 'G')) "
               "from RDB$DATABASE");
    st.open(tra);
    RoleState s;
    if (st.fetch()) {
        s.roles = int(st.out().asInt(0));
        s.ungrantedRelations = int(st.out().asInt(1));
        s.ungrantedGenerators = int(st.out().asInt(2));
    }
    st.free();
    return s;
}

} // namespace

bool rolesComplete(fb::Attachment &att, fb::Transaction &tra)
{
    const RoleState s = roleState(att, tra);
    return s.roles == 2 && s.ungrantedRelations == 0 && s.ungrantedGenerators == 0;
}

// For callers with no transaction of their own; the check only reads, so a read-only one is
// enough.
bool rolesComplete(fb::Attachment &att)
{
    fb::Transaction tra;
    tra.start(att, fb::TransactionKind::ReadOnly);
    const bool complete = rolesComplete(att, tra);
    tra.commit();
    return complete;
}

// Returns either nothing or the grants for every user object, not just for those lacking them.
// Names in adding are treated like existing relations, so tables the database does not list yet
// can be covered too.
std::vector<std::string> roleStatements(fb::Attachment &att, const std::vector<std::string> &adding)
{
    fb::Transaction tra;
    tra.start(att, fb::TransactionKind::Default);
    const RoleState s = roleState(att, tra);
    // A non-empty adding forces the full list even when the present state is complete, since the
    // counts know nothing of those names.
    if (s.roles == 2 && s.ungrantedRelations == 0 && s.ungrantedGenerators == 0 && adding.empty()) {
        tra.commit();
        return {};
    }
    std::vector<std::string> relations = names(
        att, tra, std::string("select RDB$RELATION_NAME from RDB$RELATIONS where ") + kUserSystemObjects + " order by 1");
    const std::vector<std::string> generators = names(
        att, tra, std::string("select RDB$GENERATOR_NAME from RDB$GENERATORS where ") + kUserSystemObjects + " order by 1");
    const std::vector<std::string> procedures = names(
        att, tra,
        std::string("select RDB$PROCEDURE_NAME from RDB$PROCEDURES where ") + kUserSystemObjects +
            " and RDB$PACKAGE_NAME is null order by 1");
    tra.commit();
    relations.insert(relations.end(), adding.begin(), adding.end());
    // With one role present, grantStatements can make neither both roles nor just one, so it is
    // asked for the grants alone and the single CREATE ROLE is put in front of them.
    if (s.roles == 1) {
        // One of them made by hand: the missing one only.
        std::vector<std::string> out = grantStatements(relations, generators, procedures, false);
        fb::Transaction t2;
        t2.start(att, fb::TransactionKind::Default);
        const std::vector<std::string> have =
            names(att, t2, "select RDB$ROLE_NAME from RDB$ROLES where RDB$ROLE_NAME in (" + roleList() + ")");
        t2.commit();
        // Exactly one name is expected here: if it is the analyst's, the reader's is missing,
        // otherwise the analyst's is.
        const std::string_view missing = (!have.empty() && have.front() == kAnalystRole) ? kReaderRole : kAnalystRole;
        out.insert(out.begin(), "CREATE ROLE " + quoteName(missing));
        return out;
    }
    // The count is 0 or 2 by now: both roles are created, or the grants are simply repeated.
    return grantStatements(relations, generators, procedures, s.roles == 0);
}

// Classifies the session by the first rule that fits, so the order of the tests below matters.
// Session::role is filled only when one of the two roles is in effect or is to be taken; it stays
// empty for the owner and for rights granted directly on the tables.
Session sessionOf(fb::Attachment &att)
{
    fb::Transaction tra;
    tra.start(att, fb::TransactionKind::ReadOnly);
    fb::Statement st;
    // The system tables are readable by everyone, whatever the grants.
    st.prepare(att, tra,
               "select CURRENT_USER, CURRENT_ROLE, "
               "(select trim(RDB$OWNER_NAME) from RDB$RELATIONS where RDB$RELATION_NAME = 'RDB$DATABASE'), "
               "(select count(*) from RDB$USER_PRIVILEGES where RDB$USER = CURRENT_USER and RDB$PRIVILEGE = 'M' "
               "and RDB$RELATION_NAME = '" + std::string(kReaderRole) + "'), "
               "(select count(*) from RDB$USER_PRIVILEGES where RDB$USER in (CURRENT_USER, 'PUBLIC') "
               "and RDB$RELATION_NAME = 'BASIS' and RDB$PRIVILEGE = 'S'), "
               "(select count(*) from RDB$USER_PRIVILEGES where RDB$USER in (CURRENT_USER, 'PUBLIC') "
               "and RDB$RELATION_NAME = 'BASIS' and RDB$PRIVILEGE = 'I') "
               "from RDB$DATABASE");
    st.open(tra);
    Session s;
    std::string role, owner;
    int reader = 0, selects = 0, inserts = 0;
    if (st.fetch()) {
        s.user = QString::fromStdString(text(st.out(), 0));
        role = text(st.out(), 1);
        owner = text(st.out(), 2);
        reader = int(st.out().asInt(3));
        selects = int(st.out().asInt(4));
        inserts = int(st.out().asInt(5));
    }
    st.free();
    tra.commit();
    const std::string user = s.user.toStdString();
    // The role in effect outranks everything else, the user's name included, because it is what
    // the server applies to this attachment.
    if (role == kAnalystRole) {
        s.role = QString::fromStdString(role);
        s.part = Part::Analyst;
    } else if (role == kReaderRole) {
        s.role = QString::fromStdString(role);
        s.part = Part::Reader;
    } else if (user == "SYSDBA" || user == owner || role == "RDB$ADMIN") {
        s.part = Part::Owner;
    } else if (reader > 0) {
        s.role = QString::fromLatin1(kReaderRole.data(), qsizetype(kReaderRole.size()));   // to take
        s.part = Part::Reader;
    } else if (inserts > 0) {
        // Rights on BASIS stand for rights on the whole database. INSERT is tested before SELECT,
        // since a user holding both would otherwise be taken for a reader.
        s.part = Part::Analyst;   // granted on the tables themselves
    } else if (selects > 0) {
        s.part = Part::Reader;
    } else {
        // The Permission kind matters: attach recognises it and adds the database and the role
        // names to the message.
        throw Error("Пользователю «" + user + "» не предоставлены права на базу данных", Failure::Permission);
    }
    return s;
}

// May connect twice. A user granted only the reader's role first attaches asking for the
// analyst's; sessionOf finds the membership, and the second attachment asks for the reader's role
// instead.
fb::Attachment attach(ConnectParams &params, Session &session)
{
    // Work goes on in a copy, so a failure on the way leaves the caller's params and session as
    // they were.
    ConnectParams p = params;
    p.role = QString::fromLatin1(kAnalystRole.data(), qsizetype(kAnalystRole.size()));
    fb::Attachment att = fb::Attachment::attach(p);
    Session s;
    try {
        s = sessionOf(att);
    } catch (const Error &e) {
        // Only a lack of rights is reworded; any other error passes through unchanged.
        if (e.kind() != Failure::Permission)
            throw;
        throw Error(std::string(e.what()) + " «" + params.database.toStdString() + "»: ни роль аналитика (" +
                        std::string(kAnalystRole) + "), ни роль читателя (" + std::string(kReaderRole) +
                        "). Права дает владелец базы данных.",
                    Failure::Permission);
    }
    if (s.part == Part::Owner) {
        p.role.clear();
        schema::upgradeWherePermitted(att);
    } else if (s.part == Part::Reader && !s.role.isEmpty()) {
        // The analyst's role was not the user's: attached again with the reader's.
        att.detach();
        p.role = s.role;
        att = fb::Attachment::attach(p);
    } else if (s.role.isEmpty()) {
        // The rights come from grants on the tables themselves, so the analyst's role that was
        // asked for is dropped from the parameters handed back.
        p.role.clear();
    }
    params = p;
    session = s;
    return att;
}

// Follows the server's rule that an unquoted name is stored in upper case: "clerk1" becomes
// "CLERK1", while "a b" is only trimmed and keeps its case. The result is meant to be quoted
// later, where case counts.
QString serverName(const QString &typed)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    const QString t = typed.trimmed();
    return plain.match(t).hasMatch() ? t.toUpper() : t;
}

std::vector<Member> members(fb::Attachment &att)
{
    fb::Transaction tra;
    tra.start(att, fb::TransactionKind::Default);
    fb::Statement st;
    st.prepare(att, tra,
               "select trim(RDB$USER), trim(RDB$RELATION_NAME) from RDB$USER_PRIVILEGES where RDB$PRIVILEGE = 'M' "
               "and RDB$RELATION_NAME in (" + roleList() + ") order by 1, 2");
    st.open(tra);
    std::vector<Member> out;
    while (st.fetch()) {
        const QString user = QString::fromStdString(text(st.out(), 0));
        const Part part = text(st.out(), 1) == kAnalystRole ? Part::Analyst : Part::Reader;
        // The sort puts rows of one user next to each other, so comparing with the last entry is
        // enough. The sort by role name also decides which part wins: it must place the analyst's
        // role before the reader's, or a user holding both would be listed as a reader.
        if (!out.empty() && out.back().user == user)
            continue;   // the analyst's part came first
        out.push_back({user, part});
    }
    st.free();
    tra.commit();
    return out;
}

namespace {

// Shared by grant and revoke; an empty role means the user ends with neither. All refusals come
// before the first change to the database.
void changeMembership(fb::Attachment &att, const Session &session, const QString &typed, std::string_view role)
{
    if (session.part != Part::Owner)
        refuseGranting(session);
    const QString user = serverName(typed);
    if (user.isEmpty())
        throw Error("Не указано имя пользователя");
    // The session's own user is refused as well, and since only an owner's session gets this far,
    // that covers whoever is doing the granting.
    if (user.compare(QStringLiteral("SYSDBA"), Qt::CaseInsensitive) == 0 || user == session.user)
        throw Error("Владелец и администратор сервера работают с базой данных без ролей: их права не меняются");
    // The statements below name both roles, so the schema is upgraded first when BASIS is absent
    // or the roles are incomplete.
    if (!schema::hasTable(att, table("BASIS")) || !rolesComplete(att))
        schema::upgrade(att);
    const std::string name = quoteName(user.toStdString());
    // Both roles are revoked before one is granted, so a user holds at most one of them. Making a
    // reader an analyst takes three statements, a plain revocation two.
    std::vector<std::string> sql = {"REVOKE " + quoteName(kAnalystRole) + " FROM " + name,
                                    "REVOKE " + quoteName(kReaderRole) + " FROM " + name};
    if (!role.empty())
        sql.push_back("GRANT " + quoteName(role) + " TO " + name);
    att.executeScript(sql);
}

} // namespace

void grant(fb::Attachment &att, const Session &session, const QString &user, Part part)
{
    // Without this test the empty name from roleOf would turn the grant into a revocation.
    if (part == Part::Owner)
        throw Error("Владельца у базы данных не меняют: можно дать роль аналитика или читателя");
    changeMembership(att, session, user, roleOf(part));
}

void revoke(fb::Attachment &att, const Session &session, const QString &user)
{
    changeMembership(att, session, user, {});
}

} // namespace kesti::access
