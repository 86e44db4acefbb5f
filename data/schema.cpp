#include "data/schema.h"

#include "data/access.h"
#include "data/fb.h"
#include "data/connection.h"
#include "shared/replacefile.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kesti::schema {

using fb::quoteName;

namespace {

std::string sqlType(const Column &c)
{
    switch (c.type) {
    case ColumnType::Integer: return "INTEGER";
    case ColumnType::Double: return "DOUBLE PRECISION";
    case ColumnType::Date: return "DATE";
    case ColumnType::Text: return "VARCHAR(" + std::to_string(c.length) + ")";
    case ColumnType::Timestamp: return "TIMESTAMP";
    }
    return {};
}

// `each` follows every name: with " = ?" the columns A111 and A112 give A111 = ?, A112 = ? (names
// as quoted by quoteName), and with "" a plain list.
std::string join(const std::vector<int> &idx, const Table &t, const char *each)
{
    std::string s;
    for (int i : idx) {
        if (!s.empty())
            s += ", ";
        s += quoteName(t.columns[size_t(i)].name);
        s += each;
    }
    return s;
}

} // namespace

std::vector<int> storedColumns(const Table &t)
{
    std::vector<int> out;
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (isStoredColumn(t.columns[i].kind))
            out.push_back(int(i));
    return out;
}

std::vector<int> postedColumns(const Table &t)
{
    std::vector<int> out;
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (isPostedColumn(t.columns[i].kind))
            out.push_back(int(i));
    return out;
}

namespace {

std::string createTable(const Table &t)
{
    std::string sql = "CREATE TABLE " + quoteName(t.name) + " (";
    bool first = true;
    for (const Column &c : t.columns) {
        if (!isStoredColumn(c.kind))
            continue;
        if (!first)
            sql += ", ";
        first = false;
        sql += quoteName(c.name) + " " + sqlType(c);
        if (c.kind == ColumnKind::Key && t.masIdRequired)
            sql += " NOT NULL";
    }
    // One row per period (per period and table of the audit): a key where
    // MAS_ID is mandatory, a unique constraint (several empty MAS_ID
    // allowed) where it is not. No foreign key on a statement table: its
    // rows outlive the period.
    std::string keys;
    for (const Column &c : t.columns)
        if (c.kind == ColumnKind::Key)
            keys += (keys.empty() ? "" : ", ") + quoteName(c.name);
    const std::string constraint = std::string(t.masIdRequired ? "PK_" : "UQ_") + std::string(t.name);
    sql += ", CONSTRAINT " + quoteName(constraint) + (t.masIdRequired ? " PRIMARY KEY (" : " UNIQUE (") + keys + ")";
    // An added table's row goes with its period, whichever copy of the
    // program deletes it (an older one knows nothing of the table).
    if (t.set == ColumnSet::Identity || t.set == ColumnSet::Audit)
        sql += ", CONSTRAINT " + quoteName("FK_" + std::string(t.name)) + " FOREIGN KEY (" + quoteName("MAS_ID") +
               ") REFERENCES " + quoteName("BASIS") + " (" + quoteName("MAS_ID") + ") ON DELETE CASCADE";
    return sql + ")";
}

// The period made last in the transaction (one variable, whatever the
// number of periods a transaction makes).
constexpr std::string_view kCreatedHere = "KESTI_PERIOD_MADE";

std::string auditTriggerName(const Table &t) { return std::string(t.name) + "_AUDIT"; }

// The trigger that keeps a table's row of BASIS_AUDIT: who saved the
// period's row of that table last and when, and who made it, by the
// server's CURRENT_USER and clock, whichever program writes. A row made
// before the audit existed has no known maker.
std::string auditTrigger(const Table &t)
{
    const Table &a = auditTable();
    const std::string audit = quoteName(a.name), masId = quoteName("MAS_ID"), name = "'" + std::string(t.name) + "'";
    const bool basis = t.set == ColumnSet::Basis;
    std::string sql = "CREATE TRIGGER " + quoteName(auditTriggerName(t)) + " FOR " + quoteName(t.name) +
                      (basis ? " ACTIVE AFTER INSERT OR UPDATE" : " ACTIVE AFTER INSERT OR UPDATE OR DELETE") +
                      " POSITION 10 AS DECLARE M INTEGER; BEGIN ";
    sql += basis ? "M = NEW." + masId + "; "
                 : "IF (DELETING) THEN M = OLD." + masId + "; ELSE M = NEW." + masId + "; ";
    sql += "IF (M IS NULL) THEN EXIT; ";
    if (!basis) {
        // The rows of a period made in this transaction (an import) are
        // told by its BASIS row, made and saved by the same user at once:
        // one audit row for the import rather than one for each table.
        sql += "IF (RDB$GET_CONTEXT('USER_TRANSACTION', '" + std::string(kCreatedHere) +
               "') = CAST(M AS VARCHAR(12))) THEN EXIT; ";
        // A statement row outlives its period; the audit row does not.
        sql += "IF (NOT EXISTS(SELECT 1 FROM " + quoteName("BASIS") + " WHERE " + masId + " = :M)) THEN EXIT; ";
    }
    sql += "UPDATE " + audit + " SET " + quoteName("SAVED_BY") + " = CURRENT_USER, " + quoteName("SAVED_AT") +
           " = CURRENT_TIMESTAMP WHERE " + masId + " = :M AND " + quoteName("TABLE_NAME") + " = " + name + "; ";
    sql += "IF (ROW_COUNT = 0) THEN INSERT INTO " + audit + " (" + masId + ", " + quoteName("TABLE_NAME") + ", " +
           quoteName("CREATED_BY") + ", " + quoteName("CREATED_AT") + ", " + quoteName("SAVED_BY") + ", " +
           quoteName("SAVED_AT") + ") VALUES (:M, " + name +
           ", IIF(INSERTING, CURRENT_USER, NULL), IIF(INSERTING, CURRENT_TIMESTAMP, NULL), CURRENT_USER, "
           "CURRENT_TIMESTAMP); ";
    if (basis)
        sql += "IF (INSERTING) THEN RDB$SET_CONTEXT('USER_TRANSACTION', '" + std::string(kCreatedHere) + "', M); ";
    return sql + "END";
}

// The trigger itself writes the audit: the users may only read it, so
// that nobody but the database sets who saved what.
std::vector<std::string> auditTriggerStatements(const Table &t)
{
    const std::string trigger = quoteName(auditTriggerName(t));
    return {auditTrigger(t),
            "GRANT SELECT, INSERT, UPDATE ON " + quoteName(auditTable().name) + " TO TRIGGER " + trigger,
            "GRANT SELECT ON " + quoteName("BASIS") + " TO TRIGGER " + trigger};
}

// The tables whose audit trigger the database lacks (one query).
std::vector<const Table *> missingTriggers(fb::Attachment &att, fb::Transaction &tra)
{
    fb::Statement st;
    st.prepare(att, tra, "select trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS where coalesce(RDB$SYSTEM_FLAG, 0) = 0");
    st.open(tra);
    std::vector<std::string> have;
    while (st.fetch())
        have.emplace_back(st.out().asBytes(0));
    st.free();
    std::vector<const Table *> out;
    for (const Table &t : tables())
        if (std::find(have.begin(), have.end(), auditTriggerName(t)) == have.end())
            out.push_back(&t);
    return out;
}

// The added tables the database lacks.
std::vector<const Table *> missingTables(fb::Attachment &att, fb::Transaction &tra)
{
    std::vector<const Table *> out;
    fb::Statement st;
    st.prepare(att, tra, "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = cast(? as varchar(63))");
    for (const Table &t : addedTables()) {
        st.in().setBytes(0, std::string(t.name));
        st.open(tra);
        if (!st.fetch() || st.out().asInt(0) == 0)
            out.push_back(&t);
        st.close();
    }
    st.free();
    return out;
}

// What the database lacks, seen in one transaction of its own.
struct Missing {
    std::vector<const Table *> tables, triggers;
    bool roles = false;   // the roles or some of their grants
};

Missing missing(fb::Attachment &att)
{
    fb::Transaction tra;
    tra.start(att, fb::TransactionKind::ReadOnly);
    Missing m;
    m.tables = missingTables(att, tra);
    m.triggers = missingTriggers(att, tra);
    m.roles = !access::rolesComplete(att, tra);
    tra.commit();
    return m;
}

} // namespace

std::vector<std::string> createStatements()
{
    std::vector<std::string> out;
    for (const Table &t : tables()) {
        out.push_back(createTable(t));
        if (t.set == ColumnSet::Basis) {
            out.push_back("CREATE SEQUENCE " + quoteName("GEN_BASIS_MAS_ID"));
            out.push_back("CREATE TRIGGER " + quoteName("BASIS_BI") + " FOR " + quoteName("BASIS") +
                          " ACTIVE BEFORE INSERT POSITION 0 AS BEGIN IF (NEW." + quoteName("MAS_ID") +
                          " IS NULL) THEN NEW." + quoteName("MAS_ID") + " = NEXT VALUE FOR " +
                          quoteName("GEN_BASIS_MAS_ID") + "; END");
            // A firm's periods are found by the name as typed, without
            // blanks around it and regardless of case (the dynamics).
            out.push_back("CREATE INDEX " + quoteName("BASIS_FIRM_NAME") + " ON " + quoteName("BASIS") +
                          " COMPUTED BY (UPPER(TRIM(" + quoteName("FIRM_NAME") + ")))");
        }
    }
    for (const Table &t : addedTables())
        out.push_back(createTable(t));
    for (const Table &t : tables())
        for (std::string &sql : auditTriggerStatements(t))
            out.push_back(std::move(sql));
    std::vector<std::string> names;
    for (const Table &t : tables())
        names.emplace_back(t.name);
    for (const Table &t : addedTables())
        names.emplace_back(t.name);
    for (std::string &sql : access::grantStatements(names, {"GEN_BASIS_MAS_ID"}, {}, true))
        out.push_back(std::move(sql));
    return out;
}

std::vector<std::string> upgrade(fb::Attachment &att)
{
    const Missing lacking = missing(att);
    if (lacking.tables.empty() && lacking.triggers.empty() && !lacking.roles)
        return {};   // the usual case: one look, nothing to do
    const std::vector<const Table *> &absent = lacking.tables;
    std::vector<std::string> sql, names;
    for (const Table *t : absent) {
        sql.push_back(createTable(*t));
        names.emplace_back(t->name);
    }
    // The audit's triggers come with its table, or where a table came alone.
    const bool auditMissing = std::find(absent.begin(), absent.end(), &auditTable()) != absent.end();
    std::vector<const Table *> untraced;
    if (auditMissing)
        for (const Table &t : tables())
            untraced.push_back(&t);
    else
        untraced = lacking.triggers;
    for (const Table *t : untraced)
        for (std::string &s : auditTriggerStatements(*t))
            sql.push_back(std::move(s));
    for (std::string &s : access::roleStatements(att, names))
        sql.push_back(std::move(s));
    if (sql.empty())
        return {};
    try {
        att.executeScript(sql);   // one transaction: all of it or nothing
    } catch (const Error &e) {
        if (e.kind() == Failure::Lost)
            throw;
        // Another program may have brought it up to date meanwhile.
        const Missing now = missing(att);
        if (now.tables.empty() && now.triggers.empty() && !now.roles)
            return {};
        std::string what;
        for (const std::string &n : names)
            what += (what.empty() ? "" : ", ") + n;
        throw Error("Не удалось дополнить структуру базы данных (" +
                        (what.empty() ? std::string("роли и права пользователей") : "таблицы " + what) + "): " + e.what(),
                    e.kind());
    }
    return names;
}

void upgradeWherePermitted(fb::Attachment &att)
{
    try {
        upgrade(att);
    } catch (const Error &e) {
        if (e.kind() == Failure::Lost)
            throw;
    }
}

bool hasTable(fb::Attachment &att, const Table &t)
{
    fb::Transaction tra;
    tra.start(att, fb::TransactionKind::Default);
    fb::Statement st;
    st.prepare(att, tra, "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = cast(? as varchar(63))");
    st.in().setBytes(0, std::string(t.name));
    st.open(tra);
    const bool found = st.fetch() && st.out().asInt(0) > 0;
    st.free();
    tra.commit();
    return found;
}

std::string selectList(const Table &t, bool withKey)
{
    // With the key, column 0 of the result is RDB$DB_KEY and the stored columns start at 1;
    // without it they start at 0.
    std::string s = withKey ? "RDB$DB_KEY, " : "";
    return s + join(storedColumns(t), t, "");
}

std::string selectAll(const Table &t, bool withKey)
{
    return "select " + selectList(t, withKey) + " from " + quoteName(t.name);
}

std::string selectByMasId(const Table &t, bool withKey)
{
    // At most one row per period, so no ordering: an ordered index walk
    // costs half as much again as the lookup.
    return selectAll(t, withKey) + " where " + quoteName("MAS_ID") + " = ?";
}

std::string insertRow(const Table &t)
{
    const auto posted = postedColumns(t);
    std::string marks;
    for (size_t i = 0; i < posted.size(); ++i)
        marks += i ? ", ?" : "?";
    // RETURNING brings back the MAS_ID after the trigger has filled it, together with the key that
    // updateRow() and deleteRow() need to address the new row.
    return "insert into " + quoteName(t.name) + " (" + join(posted, t, "") + ") values (" + marks +
           ") returning " + quoteName("MAS_ID") + ", RDB$DB_KEY";
}

std::string updateRow(const Table &t)
{
    // With n posted columns the row key is parameter n + 1. Addressing by key also reaches rows
    // whose MAS_ID is empty.
    return "update " + quoteName(t.name) + " set " + join(postedColumns(t), t, " = ?") + " where RDB$DB_KEY = ?";
}

std::string deleteRow(const Table &t)
{
    return "delete from " + quoteName(t.name) + " where RDB$DB_KEY = ?";
}

} // namespace kesti::schema

namespace kesti {

namespace {

// Takes a fresh attachment and leaves it detached on success. `file` is empty for a remote
// database, where there is no local file to remove if dropping fails.
void fillSchema(fb::Attachment &att, const QString &file)
{
    try {
        att.executeScript(schema::createStatements());
        att.detach();
    } catch (const Error &) {
        // Leave no half-made database behind.
        try {
            if (att)
                att.drop();
        } catch (const Error &) {
            if (!file.isEmpty())
                QFile::remove(file);
        }
        // Rethrows the error that stopped the script; one from drop() is swallowed above so that
        // it cannot hide the cause.
        throw;
    }
}

} // namespace

void createDatabase(const ConnectParams &params)
{
    const std::string failed = "Не удалось создать базу данных " + params.database.toStdString() + ": ";
    if (fb::isRemote(params.database)) {
        try {
            fb::Attachment att = fb::Attachment::create(params);
            fillSchema(att, QString());
        } catch (const Error &e) {
            throw Error(failed + e.what(), e.kind());
        }
        return;
    }
    const QFileInfo target(params.database);
    // exists() follows links and is false for a dangling one, so the link itself is tested as
    // well.
    if (target.exists() || target.isSymLink())
        throw Error(failed + "файл уже существует");
    // What an interrupted run left beside the target goes first.
    const QString prefix = "." + target.fileName() + ".creating-";
    for (const QFileInfo &left : QDir(target.absolutePath()).entryInfoList({prefix + "*"}, QDir::Files | QDir::Hidden)) {
        // A leftover .kesti.fdb.creating-4711-k3x9 gives the rest "4711-k3x9" and the process
        // number 4711.
        const QString rest = left.fileName().mid(prefix.size());
        bool ok = false;
        const qint64 pid = rest.section('-', 0, 0).toLongLong(&ok);
        // Signal 0 only asks whether the process exists. ESRCH alone proves it gone; EPERM means
        // it runs under another user, and its file must stay. Numbers of 0 and below would address
        // process groups.
        if (ok && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QFile::remove(left.absoluteFilePath());
    }
    // Made beside the target (the same file system), renamed when complete.
    const QString temporary = target.absolutePath() + "/" + prefix
                              + QString::number(::getpid()) + "-"
                              + QString::number(QRandomGenerator::global()->generate64(), 36);
    ConnectParams tmp = params;
    tmp.database = temporary;
    try {
        fb::Attachment att = fb::Attachment::create(tmp);
        // fillSchema() detaches before returning, so the file is no longer attached when it is
        // renamed below.
        fillSchema(att, temporary);
    } catch (const Error &e) {
        throw Error(failed + e.what(), e.kind());
    }
    // Never over a file made meanwhile under the same name.
    if (const int err = shared::moveNew(QFile::encodeName(temporary).toStdString(),
                                        QFile::encodeName(params.database).toStdString()))
        throw Error(failed + (err == EEXIST ? std::string("файл уже существует") : shared::reasonOf(err)));
}

} // namespace kesti
