#pragma once
// Table objects of the main data module TDB: BASIS and the 36 statement
// tables, each a detail of BASIS by MAS_ID, all in one transaction TRANS.
#include "data/access.h"
#include "data/catalogue.h"
#include "data/connection.h"
#include "data/error.h"
#include "data/periodindex.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace kesti {

namespace fb {
class Attachment;
class Transaction;
}

class TDB;

class TTable : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    const Table &def() const;
    State state() const;
    bool isOpen() const { return state() != State::Inactive; }
    bool isEditing() const { return state() == State::Edit || state() == State::Insert; }

    // BASIS: all periods in the order the database returns them.
    // A statement table: the current period's rows (0 or 1).
    int recordCount() const;
    bool isEmpty() const;           // without reading the whole register
    int recNo() const;              // current row, 0-based; -1 when empty
    void moveTo(int row);           // BASIS: another period becomes current
    void first() { moveTo(0); }
    bool locate(int masId);         // BASIS: make the period with this MAS_ID current

    // The current row, or the edit buffer while editing. Empty reads as a
    // null QVariant, 0 through asDouble/asInt and "" through asText.
    QVariant value(int column) const;
    QVariant value(std::string_view column) const;
    bool isNull(int column) const;
    // A stored value of any row (the grid of the register), without making
    // that row current and without the edit buffer.
    QVariant valueAt(int row, int column);
    double asDouble(int column) const;
    double asDouble(std::string_view column) const;
    int asInt(std::string_view column) const;
    QString asText(std::string_view column) const;

    // Edit or Insert state only (throws otherwise).
    void setValue(int column, const QVariant &value);
    void setValue(std::string_view column, const QVariant &value);

    // The current row into editing (fires beforeEdit); for a statement
    // table the period's row, or a new row that carries the current
    // period's MAS_ID. Nothing is written until post.
    void edit();
    void append();          // a new row; MAS_ID left empty
    void post();            // writes the posted columns; on failure throws Error and stays in editing
    void cancel();
    void remove();          // deletes the current row; throws Error when there is none
    // In editing with a change not posted: a value of the buffer differs
    // from the stored row, or a new row holds a value beside its MAS_ID.
    bool isModified() const;

signals:
    void beforeEdit();
    void afterScroll();          // another row is current, or the set was reopened
    void stateChanged();
    void fieldChanged(int column); // a value of the current row or buffer changed

protected:
    explicit TTable(QObject *parent) : QObject(parent) {}
};

// A check of a row about to be written: it throws Error to refuse the row,
// which then stays in editing with nothing written.
using RowCheck = std::function<void(TTable &)>;

// The register's keys in its natural order, read in a transaction of
// their own: an opening takes them as its grid order when the engine shows
// that nothing can have changed the register since (see openAttached).
struct RegisterKeys {
    PeriodIndex index;
    uint64_t transaction = 0;   // the reading transaction's number
    bool alone = false;         // no other transaction was active when it began
};

class TDB : public QObject {
    Q_OBJECT
public:
    explicit TDB(QObject *parent = nullptr);
    ~TDB() override;            // commits and detaches when still connected

    // Attach KESTIDB, start TRANS (concurrency, nowait), open BASIS and the
    // statement tables in the opening order, BASIS on its first row.
    void open(const ConnectParams &params);   // throws Error
    // As open, on an attachment already made (off the window's thread).
    // `keys`, read on it before (readRegisterKeys), spare the opening its
    // pass over the register when TRANS is the very next transaction after
    // theirs and theirs began alone; otherwise they are left.
    void openAttached(const ConnectParams &params, fb::Attachment &&attachment,
                      std::optional<RegisterKeys> keys = std::nullopt);
    // Reads the register's keys on an attachment no TDB holds yet (on any
    // thread); nullopt when that fails (the opening reads them itself).
    static std::optional<RegisterKeys> readRegisterKeys(fb::Attachment &attachment);
    // Only what was posted is committed: an edit never posted is dropped
    // when the tables close (close, refresh, the end of TDB).
    // Commit TRANS, close every table, detach. When the commit fails the
    // connection, the tables and their edits stay as they were (throws).
    void close();
    void refresh();             // commit, reopen everything, BASIS on its first row
    // Commits TRANS and starts it again (a new snapshot, so the engine can
    // collect what it no longer needs): the tables reopened on the same
    // period, every edit not posted kept in its table as it was.
    void commit();
    // Undoes everything since the last commit, as commit keeps the rest:
    // the period kept when it is still there, the edits not posted kept.
    void rollback();
    // Some table holds a change not posted (TTable::isModified).
    bool hasUnsavedEdits() const;
    // Ends what is left of a connection found lost, without a request to
    // the server; nothing when there is none. The edits not posted are
    // kept aside with the period, and come back into their tables when the
    // same database is opened again.
    void abandonLost();
    // Edits kept from a lost connection wait for a reopening.
    bool hasKeptEdits() const;
    void dropKeptEdits();
    bool connected() const;
    // Changes with every connection made: a consumer holding statements of
    // the connection knows by it that they belong to an old one.
    int connectionSerial() const;
    QString databaseName() const;
    // The parameters of the last connection made (a backup of it uses them).
    const ConnectParams &connectParams() const;
    // Who is connected and with what part (the reader writes nothing).
    // Set by whoever attached, before openAttached; open sets it itself.
    const access::Session &session() const;
    void setSession(const access::Session &session);
    bool mayWrite() const { return access::mayWrite(session().part); }
    // True while TRANS holds posted rows or deletions that no commit has
    // made permanent yet: another connection (a backup) does not see them.
    bool hasUncommittedChanges() const;

    TTable &BASIS();
    TTable &table(std::string_view name);     // throws std::out_of_range
    const std::vector<TTable *> &statementTables() const;  // opening order

    // Called before every post, those of a move to another period
    // included; the rows hold only what is stored.
    void setRowCheck(RowCheck check);
    // Before an opening: false makes a connection and its transaction but
    // opens no table (a reader of its own, such as kesti-cli list).
    void setOpenTables(bool open);
    // Before an opening: the period with this MAS_ID current after it
    // rather than the first (when the register holds it), so that a run
    // for one period reads no other. Used by the next opening only.
    void setOpeningPeriod(int masId);
    // Before an opening: of the statement tables only these are opened (a
    // reader of a few lines pays for no other); the rest stay closed and
    // show no row. An empty list opens them all again.
    void setOpenStatementTables(const std::vector<std::string_view> &names);

    // The connection, for the query module that shares it; nullptr while
    // disconnected.
    fb::Attachment *attachment() const;
    // TRANS, for a reader that must see what was posted in it (other
    // periods read by key); nullptr while disconnected.
    fb::Transaction *transaction() const;

signals:
    void afterConnect();        // KESTIDBAfterConnect
    // Before an orderly end of the connection (close, destruction): users
    // of the connection end their own transactions here.
    void beforeDisconnect();
    // After every end of a connection, orderly or lost: what was made on it
    // is void (statements, transactions).
    void disconnected();

private:
    friend class TableObj;
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kesti
