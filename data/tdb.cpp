/*
 * Runs the tables of a database over one connection and one snapshot transaction. TTable's public
 * calls are handed to the TableObj behind them, while TDB decides when the tables are opened,
 * closed and given a new transaction. Opening attaches, starts the transaction, prepares the
 * tables and then opens the register before the detail tables; commit, rollback and refresh close
 * the tables, start a new snapshot and open them again. Edits not yet posted are set aside before
 * the tables close and put back after they reopen, except on refresh and close, which drop them.
 */
#include "data/tdb_impl.h"

#include "data/schema.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <utility>

namespace kesti {

TableObj::TableObj(TDB::Impl *db, const Table &def, QObject *parent)
    : TTable(parent), def_(def), db_(db), master_(def.set == ColumnSet::Basis),
      stored_(schema::storedColumns(def)), posted_(schema::postedColumns(def))
{
    // The name is passed with its length, so no terminating zero is relied on.
    setObjectName(QString::fromLatin1(def.name.data(), qsizetype(def.name.size())));
}

// Ends a connection without committing: statements go first, then the transaction, then the
// attachment they belong to. A failing rollback is ignored, because the attachment is given up in
// any case.
void TDB::Impl::abandon()
{
    rows.free();
    for (auto &t : owned)
        t->unprepare();
    try {
        trans.rollback();
    } catch (const Error &) {
    }
    att = fb::Attachment();
}

// --- TTable -----------------------------------------------------------------

const Table &TTable::def() const { return impl(this).def_; }
TTable::State TTable::state() const { return impl(this).state_; }
int TTable::recordCount() const { return impl(this).count(); }
bool TTable::isEmpty() const
{
    const TableObj &t = impl(this);
    if (t.master_ && !t.indexed_)
        return t.state_ == State::Inactive;   // an opening found a first row
    return t.count() == 0;
}

int TTable::recNo() const
{
    // place() may change the table, hence the cast, and must run before cur_ is read.
    TableObj &t = const_cast<TableObj &>(impl(this));
    t.place();
    return t.cur_;
}

void TTable::moveTo(int row) { impl(this).doMove(row); }

bool TTable::locate(int masId)
{
    // The register without its index searches by doLocate; every other case looks the period up
    // and moves to its row number. When findPeriod finds none, the current row stays.
    TableObj &t = impl(this);
    if (t.master_ && !t.indexed_ && t.state_ != State::Inactive)
        return t.doLocate(masId);
    const int found = t.findPeriod(masId);
    if (found < 0)
        return false;
    moveTo(found);
    return true;
}

namespace {
// A missing row or an empty field gives an invalid QVariant, not zero. Dates are kept as Julian
// days: 2451545 comes back as 1 January 2000.
QVariant fieldValue(const TableObj &t, const Row *r, int column)
{
    if (!r || r->null[size_t(column)])
        return {};
    const double v = r->num[size_t(column)];
    switch (t.def_.columns[size_t(column)].type) {
    case ColumnType::Double: return v;
    case ColumnType::Integer: return int(v);
    case ColumnType::Date: return QDate::fromJulianDay(qint64(v));
    case ColumnType::Text: return r->text[size_t(column)];
    case ColumnType::Timestamp: break;   // not in the tables of TDB
    }
    return {};
}
} // namespace

QVariant TTable::value(int column) const
{
    const TableObj &t = impl(this);
    t.checkColumn(column);
    return fieldValue(t, t.row(), column);
}

QVariant TTable::valueAt(int row, int column)
{
    TableObj &t = impl(this);
    t.checkColumn(column);
    if (t.state_ == State::Inactive || row < 0 || row >= t.count())
        return {};
    // A detail table answers from its one stored row, whatever row number is asked.
    if (!t.master_)
        return fieldValue(t, &t.row_, column);
    if (row == t.cur_)
        return fieldValue(t, &t.row_, column);   // stored, not the edit buffer
    return fieldValue(t, t.gridRow(row), column);
}

QVariant TTable::value(std::string_view column) const { return value(impl(this).column(column)); }

bool TTable::isNull(int column) const
{
    const TableObj &t = impl(this);
    t.checkColumn(column);
    const Row *r = t.row();
    return !r || r->null[size_t(column)];
}

double TTable::asDouble(int column) const
{
    const TableObj &t = impl(this);
    const Row *r = t.row();
    if (!r)
        return 0;
    const size_t c = size_t(column);
    // Empty reads as 0 here; a caller that must tell the two apart asks isNull.
    return r->null[c] ? 0.0 : r->num[c];
}

double TTable::asDouble(std::string_view column) const { return asDouble(impl(this).column(column)); }

int TTable::asInt(std::string_view column) const
{
    const double v = asDouble(column);
    // Halves round away from zero, 2.5 to 3 and -2.5 to -3; NaN and infinity, which have no
    // integer, give 0.
    return std::isfinite(v) ? int(std::llround(v)) : 0;
}

QString TTable::asText(std::string_view column) const
{
    const TableObj &t = impl(this);
    const int c = t.column(column);
    const QVariant v = value(c);
    if (v.isNull())
        return QString("");
    switch (t.def_.columns[size_t(c)].type) {
    case ColumnType::Text: return v.toString();
    case ColumnType::Date: return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    case ColumnType::Integer: return QString::number(v.toInt());
    // Fifteen significant digits hide the binary remainder: the sum of 0.1 and 0.2 shows as 0.3,
    // with the locale's decimal sign.
    case ColumnType::Double: return QLocale().toString(v.toDouble(), 'g', 15);
    case ColumnType::Timestamp: break;
    }
    return QString("");
}

// Writes to the edit buffer buf_ alone, which must be active; the stored row_ is not touched.
void TTable::setValue(int column, const QVariant &value)
{
    TableObj &t = impl(this);
    t.checkColumn(column);
    if (!t.bufActive_)
        throw Error(kNotEditing);
    const Column &col = t.def_.columns[size_t(column)];
    Row &r = t.buf_;
    const size_t c = size_t(column);
    // A string of blanks only counts as empty for every column type, text included.
    const bool empty = value.isNull() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty());
    if (empty) {
        r.null[c] = 1;
        r.num[c] = 0;
        r.text[c] = QString();
    } else {
        bool ok = true;
        switch (col.type) {
        case ColumnType::Double: {
            const double d = value.toDouble(&ok);
            if (ok && !std::isfinite(d))
                ok = false;
            if (ok)
                r.num[c] = d;
            break;
        }
        case ColumnType::Integer: {
            const int i = value.toInt(&ok);
            if (ok)
                r.num[c] = i;
            break;
        }
        case ColumnType::Date: {
            const QDate d = value.toDate();
            ok = d.isValid();
            if (ok)
                r.num[c] = double(d.toJulianDay());
            break;
        }
        case ColumnType::Text:
            // Text beyond the column's length is cut without an error: at length 5, "abcdefg" is
            // kept as "abcde".
            r.text[c] = value.toString().left(col.length);
            break;
        case ColumnType::Timestamp: ok = false; break;   // not in the tables of TDB
        }
        // Each case above stores its value only on success, and the null flag is cleared after
        // this check, so a refused value leaves the field as it was and sends no signal.
        if (!ok)
            throw Error("Недопустимое значение поля " + std::string(col.name) + ": " +
                        value.toString().toStdString());
        r.null[c] = 0;
    }
    emit fieldChanged(column);
}

void TTable::setValue(std::string_view column, const QVariant &value) { setValue(impl(this).column(column), value); }

void TTable::edit() { impl(this).doEdit(); }
void TTable::append() { impl(this).doAppend(); }
void TTable::post() { impl(this).doPost(); }
void TTable::cancel() { impl(this).doCancel(); }
void TTable::remove() { impl(this).doRemove(); }

// --- TDB --------------------------------------------------------------------

void TDB::Impl::openAll(const std::optional<int> &keep)
{
    // With openTables off, a connection is made but the tables stay closed.
    if (!openTables)
        return;
    // The register's first row before it goes into browsing: a grid that
    // asks its length at the change of state then reads the keys once.
    basis->openRegister(trans);
    basis->setState(TTable::State::Browse);
    // The wanted period is read by its MAS_ID, without its row number; unplaced_ records that cur_
    // does not belong to row_ yet. If the period no longer exists, the first row stays current.
    if (keep) {
        Row r;
        if (basis->readByMasId(*keep, r)) {
            basis->row_ = std::move(r);
            basis->unplaced_ = true;
        }
    }
    // The detail tables are in browsing before afterScroll tells listeners about the current row.
    for (TTable *s : reading)
        impl(s).setState(TTable::State::Browse);
    emit basis->afterScroll();
    follow();
}

// Ends the transaction with a commit and starts the next one, leaving the tables closed for
// openAll. Their statements stay prepared, since the connection is the same.
void TDB::Impl::commitAndRestart(bool keep)
{
    const uint64_t before = basis->indexTra_;
    // The commit comes before anything is closed: if it throws, the tables and their edits are
    // still as they were.
    trans.commit();
    written = false;
    // Edits and the key index must both be taken before closeAll deactivates the tables that hold
    // them.
    if (keep)
        keepEdits();
    std::optional<PeriodIndex> carry = basis->indexToCarry();
    closeAll();
    trans.start(att, fb::TransactionKind::Snapshot);
    if (carry) {
        try {
            // The index is carried over only into the very next transaction number: read in 120,
            // it serves 121 but not 122, because a gap means that another transaction started in
            // between and may have changed the keys.
            if (trans.numbers().id == before + 1)
                basis->carried_ = std::move(carry);
        } catch (const Error &) {
            // the opening reads the keys again
        }
    }
}

void TDB::Impl::closeAll()
{
    for (auto &t : owned)
        t->deactivate();
    // Dropped here, but freed only where the connection ends or the set of tables changes.
    rows.drop();
}

TDB::TDB(QObject *parent) : QObject(parent), d(std::make_unique<Impl>(this))
{
    for (const Table &def : tables()) {
        // The unique_ptr in owned is what deletes a table. It does so while d is destroyed, before
        // the QObject base would delete its children, so the parent given here causes no second
        // deletion.
        d->owned.push_back(std::make_unique<TableObj>(d.get(), def, this));
        if (def.set == ColumnSet::Basis)
            d->basis = d->owned.back().get();
        else
            d->statements.push_back(d->owned.back().get());
    }
    d->reading = d->statements;
}

TDB::~TDB()
{
    // The end of the program commits what was posted; edits never posted
    // are dropped with the tables.
    if (!connected()) {
        d->trans.forget();
        return;
    }
    try {
        // close() commits and may throw, which must not leave a destructor; the handlers below
        // then let go of everything without another attempt.
        close();
    } catch (const std::exception &) {
        d->closeAll();
        d->trans.forget();
        d->att = fb::Attachment();
    }
}

void TDB::open(const ConnectParams &params)
{
    // An empty attachment tells openAttached to make the connection itself.
    fb::Attachment none;
    openAttached(params, std::move(none));
}

// Opens over a ready attachment or a new one. A live connection is closed first, and if its commit
// fails the exception leaves here with the old connection still in use.
void TDB::openAttached(const ConnectParams &params, fb::Attachment &&attached, std::optional<RegisterKeys> keys)
{
    if (connected())
        close();
    if (d->att)   // a connection that was lost: abandon what is left of it
        abandonLost();
    // What was typed before a connection was lost comes back with it.
    const bool restore = !d->kept.empty() && d->keptDatabase == params.database;
    // Edits typed into one database are not put into another: a different name drops them.
    if (!restore)
        dropKeptEdits();
    d->params = params;
    try {
        if (attached) {
            d->att = std::move(attached);   // brought up to date by whoever attached it
        } else {
            d->att = access::attach(d->params, d->session);
        }
        ++d->serial;
        // Sent before the snapshot starts, so whatever a listener commits here is visible to the
        // tables.
        emit afterConnect();
        d->trans.start(d->att, fb::TransactionKind::Snapshot);
        d->written = false;
        if (keys && keys->alone && d->trans.numbers().id == keys->transaction + 1)
            d->basis->carried_ = std::move(keys->index);   // checked again against the first row
        for (auto &t : d->owned)
            t->prepare(d->att, d->trans);
        std::optional<int> at;
        // The swap uses up the opening period, so it applies to one opening only; with edits to
        // restore, their period takes precedence.
        std::swap(at, d->openingPeriod);
        d->openAll(restore ? d->keptPeriod : at);
        if (restore)
            d->restoreEdits();
    } catch (...) {
        // Nothing was changed: end without a commit.
        const bool wasAttached = bool(d->att);
        // wasAttached is noted beforehand because abandon() empties the attachment. A failed
        // attach therefore sends no disconnected signal, as there was no connection to end.
        d->closeAll();
        d->abandon();
        if (wasAttached)
            emit disconnected();
        throw;
    }
}

void TDB::close()
{
    if (!connected()) {
        abandonLost();
        return;
    }
    // The query module ends its own transaction first; it starts a new one
    // by itself if the connection stays.
    emit beforeDisconnect();
    try {
        d->trans.commit();
    } catch (const Error &) {
        // Nothing is lost by a failed commit: the connection, the tables
        // and their edits stay as they were, unless the connection is gone.
        if (!connected())
            abandonLost();
        throw;
    }
    d->written = false;
    // Reached only after a successful commit. Tables, statements and attachment are released in
    // this order, since each rests on the next.
    d->closeAll();   // edits never posted are dropped
    dropKeptEdits();
    d->rows.free();
    for (auto &t : d->owned)
        t->unprepare();
    try {
        d->att.detach();
    } catch (const Error &) {
        // Committed already; the handle is gone either way.
    }
    emit disconnected();
}

// Clears up after a lost connection. Unlike abandon(), it forgets the transaction without a
// rollback, and it keeps the edits with the name of their database so that the next opening can
// restore them.
void TDB::abandonLost()
{
    // A second call finds nothing left and returns, so disconnected is not sent twice.
    if (!d->att && !d->trans.active())
        return;
    d->keepEdits();
    d->keptDatabase = d->params.database;
    d->closeAll();
    d->rows.free();
    for (auto &t : d->owned)
        t->unprepare();
    d->trans.forget();
    d->att = fb::Attachment();
    emit disconnected();
}

void TDB::refresh()
{
    if (!connected())
        throw Error("Нет соединения с базой данных", d->att ? Failure::Lost : Failure::Other);
    // A failed commit leaves everything as it was; edits never posted are dropped.
    d->commitAndRestart(false);
    // Posted changes were committed just above, and the register starts again at its first row.
    d->openAll(std::nullopt);
}

void TDB::commit()
{
    if (!connected())
        throw Error("Нет соединения с базой данных", d->att ? Failure::Lost : Failure::Other);
    d->commitAndRestart(true);
    const std::optional<int> period = d->keptPeriod;
    d->openAll(period);
    d->restoreEdits();
}

// Undoes what was posted since the transaction began, but carries edits still being typed over to
// the new one. The key index is not carried, unlike after a commit.
void TDB::rollback()
{
    if (!connected())
        throw Error("Нет соединения с базой данных", d->att ? Failure::Lost : Failure::Other);
    try {
        d->trans.rollback();
    } catch (const Error &) {
        if (!connected())
            abandonLost();
        throw;
    }
    d->written = false;
    // Taken before closeAll, which would drop the edits; the period comes from the same call.
    d->keepEdits();
    const std::optional<int> period = d->keptPeriod;
    d->closeAll();
    d->trans.start(d->att, fb::TransactionKind::Snapshot);
    d->openAll(period);
    d->restoreEdits();
}

bool TDB::hasUnsavedEdits() const
{
    return std::any_of(d->owned.begin(), d->owned.end(), [](const auto &t) { return t->isModified(); });
}

bool TDB::hasKeptEdits() const { return !d->kept.empty(); }

void TDB::dropKeptEdits()
{
    d->kept.clear();
    d->keptPeriod.reset();
    d->keptDatabase.clear();
}

int TDB::connectionSerial() const { return d->serial; }

// A lost connection keeps its handle until abandonLost() clears it, which is how the checks above
// tell Lost from never connected.
bool TDB::connected() const { return bool(d->att) && !d->att.lost(); }
QString TDB::databaseName() const { return d->params.database; }
const ConnectParams &TDB::connectParams() const { return d->params; }
const access::Session &TDB::session() const { return d->session; }
void TDB::setSession(const access::Session &session) { d->session = session; }
bool TDB::hasUncommittedChanges() const { return connected() && d->written; }

TTable &TDB::BASIS() { return *d->basis; }

TTable &TDB::table(std::string_view name)
{
    for (auto &t : d->owned)
        if (t->def_.name == name)
            return *t;
    throw std::out_of_range("no table " + std::string(name));
}

const std::vector<TTable *> &TDB::statementTables() const { return d->statements; }

void TDB::setRowCheck(RowCheck check) { d->rowCheck = std::move(check); }
void TDB::setOpenTables(bool open) { d->openTables = open; }
void TDB::setOpeningPeriod(int masId) { d->openingPeriod = masId; }

void TDB::setOpenStatementTables(const std::vector<std::string_view> &names)
{
    if (connected())
        throw Error("Состав открываемых таблиц меняется только до подключения");
    // An empty list selects every detail table. The order stays that of the catalogue, and a name
    // that matches no table is ignored.
    d->reading.clear();
    for (TTable *s : d->statements)
        if (names.empty() || std::find(names.begin(), names.end(), s->def().name) != names.end())
            d->reading.push_back(s);
    d->rows.free();
}

// Null without a live connection, so a caller asks again after each reconnect and checks the
// result.
fb::Attachment *TDB::attachment() const { return connected() ? &d->att : nullptr; }

fb::Transaction *TDB::transaction() const { return connected() ? &d->trans : nullptr; }

} // namespace kesti
