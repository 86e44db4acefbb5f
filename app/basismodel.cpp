/*
 * Serves the table of periods to the main window's grid, quickly even when the register is long.
 * An unsorted register shows its first screen at once from the window's own transaction, while a
 * second thread reads the whole through another attachment and takeLoad() swaps it in. list_ holds
 * the periods, rows_ the list positions in grid order after find and sort, and gridOf_ the way
 * back; arrange() rebuilds both after a change. The table's state changes arrive through
 * stateChanged(), which rereads, patches one period or shows the row being entered. Edits made
 * during a load are kept in patches_ and replayed on its result.
 */
#include "app/basismodel.h"

#include "entry/numbertext.h"

#include "data/connection.h"
#include "data/fb.h"
#include "data/tdb.h"

#include <QDate>
#include <QLocale>

#include <mutex>

namespace kesti::app {

// The rest of the register, read on a thread of its own through an
// attachment of its own (nothing of the window's connection is touched off
// its thread).
struct BasisModel::Load {
    // Handed to the reading so that it can end early. list and failed are written by the thread
    // and read by the model only after the join.
    std::atomic<bool> stop{false};
    std::thread thread;
    RegisterList list;
    bool failed = false;
};

BasisModel::BasisModel(QObject *parent) : QAbstractTableModel(parent) {}

// The thread posts its result to this object, so it must have ended before the object goes.
BasisModel::~BasisModel() { stopLoad(); }

// Both stale_ and the cleared kept_ matter: without them reload() could only rearrange or show
// again the periods of the former database.
void BasisModel::setDatabase(TDB *db)
{
    db_ = db;
    basis_ = db ? &db->BASIS() : nullptr;
    stale_ = true;
    kept_ = RegisterList();
    keptSerial_ = -1;
    lastState_ = basis_ ? int(basis_->state()) : 0;
    reload();
}

// Raises the flag before joining, so the wait is for a reading that was told to stop. Dropping
// load_ also makes a result call already in the queue do nothing.
void BasisModel::stopLoad()
{
    if (!load_)
        return;
    load_->stop = true;
    if (load_->thread.joinable())
        load_->thread.join();
    load_.reset();
}

// The connection's parameters are copied on the window's thread, and Load is shared between thread
// and model, so neither depends on how long the other keeps it.
void BasisModel::startLoad()
{
    auto load = std::make_shared<Load>();
    load_ = load;
    const ConnectParams params = db_->connectParams();
    load->thread = std::thread([this, load, params] {
        try {
            fb::Attachment att = fb::Attachment::attach(params);
            fb::Transaction tra;
            tra.start(att, fb::TransactionKind::Snapshot);
            // Reads the register from its beginning, not just what follows the first screen;
            // takeLoad() compares the two.
            load->list = RegisterList::read(att, tra, 0, &load->stop);
            tra.commit();
            att.detach();
            load->list.rank();   // the first sort then only orders numbers
        } catch (const std::exception &) {
            load->failed = true;   // read on the window's connection instead
        }
        if (load->stop)
            return;
        // Dropped with the model should it go first; the model's end waits
        // for this thread, so it is still there now.
        QMetaObject::invokeMethod(
            this, [this, load] {
                // The load may have been taken by waitForRegister() or replaced by a newer one
                // before this call is delivered; then it is ignored.
                if (load_ == load)
                    takeLoad();
            },
            Qt::QueuedConnection);
    });
}

// Blocks until the running load has ended and is merged. Sorting and finding need this, as on a
// part of the register they would give wrong rows.
void BasisModel::waitForRegister()
{
    if (load_)
        takeLoad();
}

// Joins the thread, falls back to the window's connection if the reading failed, replays the edits
// and shows the result. load_ is emptied first so that the queued call finds no match and does not
// take the load twice.
void BasisModel::takeLoad()
{
    std::shared_ptr<Load> load = std::move(load_);
    load_.reset();
    if (load->thread.joinable())
        load->thread.join();
    RegisterList full = std::move(load->list);
    if (load->failed || load->stop) {
        if (!db_ || !db_->connected() || !basis_->isOpen())
            return;
        full = RegisterList::read(*db_->attachment(), *db_->transaction());
    }
    // What the register's own edits changed meanwhile.
    for (const Patch &p : patches_) {
        // The other attachment may or may not have seen an edit. Looking the period up by its
        // MAS_ID makes both cases end alike: it is updated if present and appended if not, and an
        // erase of a missing one does nothing.
        const int at = full.find(p.period.masId);
        if (p.erase) {
            if (at >= 0)
                full.erase(at);
        } else if (at >= 0) {
            full.update(at, p.period);
        } else {
            full.append(p.period);
        }
    }
    patches_.clear();
    // The first screen stays where it is when the rest only follows it.
    bool follows = sortColumn_ < 0 && find_.isEmpty() && full.size() >= list_.size();
    for (int i = 0; follows && i < list_.size(); ++i)
        follows = full.masId(i) == list_.masId(i);
    complete_ = true;
    if (follows && full.size() > list_.size()) {
        // With 50 rows shown and 180 read, rows 50 to 179 are inserted. The view keeps its place,
        // and a new period's extra row moves down below them.
        const int from = int(rows_.size());
        beginInsertRows({}, from, from + full.size() - list_.size() - 1);
        list_ = std::move(full);
        arrange();
        endInsertRows();
    } else {
        beginResetModel();
        list_ = std::move(full);
        arrange();
        endResetModel();
    }
    emit registerRead();
}

// Finds first and sorts only the matches. If the find keeps positions 1 and 3 of four and the sort
// puts 3 first, rows_ is {3, 1} and gridOf_ is {-1, 1, -1, 0}. Callers wrap it in a model reset,
// insert or layout signal, since row numbers change.
void BasisModel::arrange()
{
    rows_ = list_.matching(find_);
    if (sortColumn_ >= 0)
        list_.sort(rows_, RegisterList::Column(sortColumn_), order_ == Qt::DescendingOrder);
    gridOf_.assign(size_t(list_.size()), -1);
    for (size_t r = 0; r < rows_.size(); ++r)
        gridOf_[size_t(rows_[r])] = int(r);
}

// Rereads when the table is closed or stale, else only rearranges what is there. On a reread, an
// arranged register kept from the last close is shown until its new reading arrives; otherwise the
// first screen is read.
void BasisModel::reload()
{
    const bool open = basis_ && basis_->isOpen() && db_->connected();
    const bool arranged = sortColumn_ >= 0 || !find_.isEmpty();
    if (!open || stale_) {
        stopLoad();
        beginResetModel();
        // A sorted or found register closed for a refresh is shown as it
        // was, the register's own changes in it, until it is read anew:
        // the saved period is there at once, and nothing waits for the rest.
        if (!open && complete_ && arranged && !list_.empty() && db_) {
            kept_ = std::move(list_);
            keptSerial_ = db_->connectionSerial();
        }
        list_ = RegisterList();
        complete_ = true;
        patches_.clear();
        // The serial must match: after a reconnect the kept periods may belong to another
        // database.
        if (open && arranged && !kept_.empty() && keptSerial_ == db_->connectionSerial()) {
            list_ = std::move(kept_);
            kept_ = RegisterList();
            // Marked incomplete so that edits are recorded for the coming load as well as shown.
            complete_ = false;
            stale_ = false;
            startLoad();
        } else if (open) {
            kept_ = RegisterList();
            // The first screen now, in the window's own transaction; the
            // rest follows when there is more.
            list_ = RegisterList::read(*db_->attachment(), *db_->transaction(), kFirstScreen);
            // A list of exactly kFirstScreen periods counts as incomplete, because nothing tells
            // whether more follow; the load then settles it.
            complete_ = list_.size() < kFirstScreen;
            stale_ = false;
            if (!complete_)
                startLoad();
            if (!complete_ && (sortColumn_ >= 0 || !find_.isEmpty()))
                takeLoad();   // a sorted or found register is never shown in part
        }
        inserting_ = open && basis_->state() == TTable::State::Insert;
        arrange();
        endResetModel();
        return;
    }
    // The short way also drops the extra row of an insert that is over, as inserting_ is taken
    // anew from the table's state.
    beginResetModel();
    inserting_ = basis_->state() == TTable::State::Insert;
    arrange();
    endResetModel();
}

// Reads the table's current record into the list's form. Dates become Julian day numbers (1
// January 2000 is 2451545) and 0 stands for no date, which cell() turns back into an empty value.
// The INN is left to the caller.
RegisterList::Period BasisModel::currentPeriod() const
{
    RegisterList::Period p;
    p.masId = basis_->value("MAS_ID").toInt();
    const QVariant start = basis_->value("START"), end = basis_->value("END");
    p.start = start.isNull() ? 0 : int(start.toDate().toJulianDay());
    p.end = end.isNull() ? 0 : int(end.toDate().toJulianDay());
    p.firm = basis_->value("FIRM_NAME").toString();
    p.unit = basis_->value("ED_IZM").toString();
    const QVariant infl = basis_->value("INDEX_INFL");
    p.hasInflation = !infl.isNull();
    p.inflation = infl.toDouble();
    return p;
}

// Applies one saved or removed period to the shown list without reading the database. While a load
// runs the change is also recorded, or the arriving list would undo it.
void BasisModel::patch(const RegisterList::Period &p, bool erase)
{
    if (!complete_)
        patches_.push_back({p, erase});
    const int at = list_.find(p.masId);
    beginResetModel();
    if (erase) {
        if (at >= 0)
            list_.erase(at);
    } else if (at >= 0) {
        list_.update(at, p);
    } else {
        list_.append(p);
    }
    inserting_ = basis_ && basis_->state() == TTable::State::Insert;
    arrange();
    endResetModel();
}

// Compares the new state with the previous one, since Browse alone does not tell whether the table
// was just opened or an edit just ended.
void BasisModel::stateChanged()
{
    const int state = basis_ ? int(basis_->state()) : 0;
    const int before = lastState_;
    lastState_ = state;
    if (!basis_ || state == int(TTable::State::Inactive)) {
        stale_ = true;
        reload();
        return;
    }
    if (state == int(TTable::State::Browse)) {
        // Coming from Inactive means the table was reopened, so its contents are read anew.
        if (stale_ || before == int(TTable::State::Inactive)) {
            stale_ = true;
            reload();
            return;
        }
        const QVariant id = basis_->value("MAS_ID");
        if ((before == int(TTable::State::Edit) || before == int(TTable::State::Insert)) && !id.isNull()) {
            RegisterList::Period p = currentPeriod();
            const int at = list_.find(p.masId);
            // The INN as saved with the period, else as the list had it.
            p.inn = !currentInn_.isNull() ? currentInn_ : at >= 0 ? list_.inn(at) : QString();
            // Cleared once used, so that it is not given to the next period saved.
            currentInn_ = QString();
            patch(p, false);
            return;
        }
        if (inserting_)
            reload();
        return;
    }
    // Editing or inserting: a new period shows as an extra last row until
    // it is posted.
    if (basis_->state() == TTable::State::Insert && !inserting_) {
        // The count is taken while inserting_ is still false, which makes n the index of the extra
        // row. The flag changes between begin and end because rowCount() depends on it.
        const int n = rowCount();
        beginInsertRows({}, n, n);
        inserting_ = true;
        endInsertRows();
    }
    currentRowChanged();
}

// Repaints the row whose values come from the edit buffer. A period hidden by the find has row -1
// and needs no repaint.
void BasisModel::currentRowChanged()
{
    if (!basis_ || !basis_->isOpen())
        return;
    int r = -1;
    if (inserting_)
        r = int(rows_.size());
    else if (const QVariant id = basis_->value("MAS_ID"); !id.isNull())
        r = rowOf(id.toInt());
    if (r >= 0)
        emit dataChanged(index(r, 0), index(r, columnCount() - 1), {Qt::DisplayRole});
}

void BasisModel::periodRemoved(int masId)
{
    RegisterList::Period p;
    p.masId = masId;
    patch(p, true);
}

// A column out of range, such as -1, returns the grid to the register's own order.
void BasisModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= int(kColumns.size()))
        column = -1;
    // Before the new order is stored, since takeLoad() arranges by sortColumn_ and chooses by it
    // between inserting rows and a reset.
    waitForRegister();
    sortColumn_ = column;
    order_ = order;
    emit layoutAboutToBeChanged();
    arrange();
    emit layoutChanged();
}

void BasisModel::setFindText(const QString &text)
{
    if (text == find_)
        return;
    waitForRegister();
    find_ = text;
    beginResetModel();
    arrange();
    endResetModel();
}

// Gives -1 both for a period that is not in the list and for one the find text hides.
int BasisModel::rowOf(int masId) const
{
    const int at = list_.find(masId);
    return at < 0 ? -1 : gridOf_[size_t(at)];
}

// The extra row of a new period lies past rows_, so it gives -1 as well.
int BasisModel::masIdAt(int row) const
{
    if (row < 0 || row >= int(rows_.size()))
        return -1;
    return list_.masId(rows_[size_t(row)]);
}

int BasisModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size()) + (inserting_ ? 1 : 0);
}

int BasisModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(kColumns.size());
}

QString BasisModel::displayText(const char *column, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    const std::string_view name(column);
    if (name == "START" || name == "END")
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (name == "INDEX_INFL")
        return userNumberText(value.toDouble());   // as its field shows it
    return value.toString();
}

// The row being edited shows the table's buffer, so typing is seen before the period is posted.
// During an insert that is only the extra row. The INN does not come from the buffer: it is read
// from the list, and is empty for a new period.
QVariant BasisModel::cell(int row, int column) const
{
    // The current period while it is edited, the new one too: its buffer.
    const bool edited = basis_ && basis_->isEditing();
    const bool isNew = inserting_ && row == int(rows_.size());
    if (column != kInnColumn && edited && (isNew || (!inserting_ && masIdAt(row) == basis_->value("MAS_ID").toInt())))
        return basis_->value(kColumns[size_t(column)]);
    if (isNew || row < 0 || row >= int(rows_.size()))
        return {};
    const int i = rows_[size_t(row)];
    switch (column) {
    case 0: return list_.start(i) ? QVariant(QDate::fromJulianDay(list_.start(i))) : QVariant();
    case 1: return list_.end(i) ? QVariant(QDate::fromJulianDay(list_.end(i))) : QVariant();
    case 2: return list_.firm(i);
    case 3: return list_.unit(i);
    case 4: return list_.hasInflation(i) ? QVariant(list_.inflation(i)) : QVariant();
    case kInnColumn: return list_.inn(i);
    }
    return {};
}

QVariant BasisModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ToolTipRole && index.isValid() && toolTip_) {
        // A new period has no MAS_ID in the list yet, so it gets no tip.
        const int masId = masIdAt(index.row());
        return masId < 0 ? QVariant() : QVariant(toolTip_(masId));
    }
    if (role != Qt::DisplayRole || !index.isValid() || !basis_ || !basis_->isOpen())
        return {};
    return displayText(kColumns[size_t(index.column())], cell(index.row(), index.column()));
}

QVariant BasisModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The order must follow kColumns and the cases in cell(), because the section number is the
    // column number.
    static const char *titles[] = {"Начало", "Конец", "Название фирмы", "Валюта баланса", "Индекс инфляции", "ИНН"};
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < int(std::size(titles)))
        return QString::fromUtf8(titles[section]);
    return {};
}

} // namespace kesti::app
