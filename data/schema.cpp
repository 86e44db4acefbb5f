#include "data/schema.h"

#include "data/fb.h"
#include "data/connection.h"
#include "shared/replacefile.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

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
    }
    return {};
}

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
    // One row per period: a key where MAS_ID is mandatory, a unique
    // constraint (several empty MAS_ID allowed) where it is not. No
    // foreign key on a statement table: its rows outlive the period.
    const std::string constraint = std::string(t.masIdRequired ? "PK_" : "UQ_") + std::string(t.name);
    sql += ", CONSTRAINT " + quoteName(constraint) + (t.masIdRequired ? " PRIMARY KEY (" : " UNIQUE (") +
           quoteName("MAS_ID") + ")";
    // An added table's row goes with its period, whichever copy of the
    // program deletes it (an older one knows nothing of the table).
    if (t.set == ColumnSet::Identity)
        sql += ", CONSTRAINT " + quoteName("FK_" + std::string(t.name)) + " FOREIGN KEY (" + quoteName("MAS_ID") +
               ") REFERENCES " + quoteName("BASIS") + " (" + quoteName("MAS_ID") + ") ON DELETE CASCADE";
    return sql + ")";
}

// The added tables the database lacks, read in a transaction of its own.
std::vector<const Table *> missingTables(fb::Attachment &att)
{
    std::vector<const Table *> out;
    fb::Transaction tra;
    tra.start(att, fb::TransactionKind::Default);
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
    tra.commit();
    return out;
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
    return out;
}

std::vector<std::string> upgrade(fb::Attachment &att)
{
    const std::vector<const Table *> missing = missingTables(att);
    if (missing.empty())
        return {};
    std::vector<std::string> sql, names;
    for (const Table *t : missing) {
        sql.push_back(createTable(*t));
        names.emplace_back(t->name);
    }
    try {
        att.executeScript(sql);   // one transaction: all of them or none
    } catch (const Error &e) {
        if (e.kind() == Failure::Lost)
            throw;
        // Another program may have brought it up to date meanwhile.
        if (missingTables(att).empty())
            return {};
        throw Error("Не удалось дополнить структуру базы данных (таблицы " + [&] {
            std::string s;
            for (const std::string &n : names)
                s += (s.empty() ? "" : ", ") + n;
            return s;
        }() + "): " + e.what(), e.kind());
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
    return "insert into " + quoteName(t.name) + " (" + join(posted, t, "") + ") values (" + marks +
           ") returning " + quoteName("MAS_ID") + ", RDB$DB_KEY";
}

std::string updateRow(const Table &t)
{
    return "update " + quoteName(t.name) + " set " + join(postedColumns(t), t, " = ?") + " where RDB$DB_KEY = ?";
}

std::string deleteRow(const Table &t)
{
    return "delete from " + quoteName(t.name) + " where RDB$DB_KEY = ?";
}

} // namespace kesti::schema

namespace kesti {

namespace {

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
    if (target.exists() || target.isSymLink())
        throw Error(failed + "файл уже существует");
    // What an interrupted run left beside the target goes first.
    const QString prefix = "." + target.fileName() + ".creating-";
    for (const QFileInfo &left : QDir(target.absolutePath()).entryInfoList({prefix + "*"}, QDir::Files | QDir::Hidden)) {
        const QString rest = left.fileName().mid(prefix.size());
        bool ok = false;
        const qint64 pid = rest.section('-', 0, 0).toLongLong(&ok);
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
