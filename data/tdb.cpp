#include "data/tdb.h"

#include "data/codec.h"
#include "data/fb.h"
#include "data/schema.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

namespace kesti {

namespace {

// One row of a table object, indexed by catalogue column. Numbers, integers
// and dates (as Julian days) live in num; texts in text.
struct Row {
    std::vector<double> num;
    std::vector<unsigned char> null;   // 1 = empty
    std::vector<QString> text;
    std::string dbKey;                 // RDB$DB_KEY while the row is in the database

    void clear(size_t n)
    {
        num.assign(n, 0.0);
        null.assign(n, 1);
        text.assign(n, QString());
        dbKey.clear();
    }
};

const char *kEmptySet = "Операция невозможна: в наборе данных нет записей";
const char *kNotEditing = "Набор данных не находится в режиме редактирования или вставки";

} // namespace

// The one implementation of TTable; TTable's own members forward to it.
class TableObj final : public TTable {
public:
    TableObj(TDB::Impl *db, const Table &def, QObject *parent);

    const Table &def_;
    TDB::Impl *db_;
    const bool master_;
    State state_ = State::Inactive;
    // By grid position; a BASIS row not read yet is empty. A statement
    // table keeps its one row slot for the next period.
    std::vector<std::unique_ptr<Row>> rows_;
    int count_ = 0;
    int cur_ = -1;
    Row buf_;
    bool bufActive_ = false;

    std::vector<int> stored_, posted_;
    fb::Statement select_, insert_, update_, delete_;
    fb::Statement countAll_;   // BASIS: the number of periods
    fb::Statement rankOfKey_, rankOfMasId_;   // BASIS: where a row stands in the unordered read

    // BASIS rows are read as they are needed, a slice at a time and at any
    // place: a refresh reads the first slice, finding or adding a period
    // reads nothing before it. No cursor stays open between calls.
    //
    // The grid shows the periods as they were read at the opening, less
    // those deleted since, then the periods added since, in the order they
    // were posted. The transaction's own view, in which the slices are
    // taken, holds the added periods wherever the database stored them:
    // each added one is known by its key and by the number of opening rows
    // before it in that view (-1 until asked), which turns a grid position
    // into a place in the view.
    struct Added {
        std::string dbKey;
        int before = -1;
    };
    std::vector<Added> added_;
    int opened() const { return count_ - int(added_.size()); }   // grid rows from the opening
    void ensureRead(int row);
    void readSlice(int from, int to);   // opening rows [from, to), filling the empty slots
    void placeAdded();                  // every added period's place in the view
    int viewRank(int row) const;        // 0-based place of an opening row in the view
    int gridRowAt(int rank, const std::string &key) const;   // -1 for none
    int findPeriod(int masId);          // grid row of the first period with this MAS_ID, -1 for none
    void prepareLookups();

    const Row *row() const { return bufActive_ ? &buf_ : (cur_ >= 0 ? rows_[size_t(cur_)].get() : nullptr); }
    Row *row() { return bufActive_ ? &buf_ : (cur_ >= 0 ? rows_[size_t(cur_)].get() : nullptr); }
    int column(std::string_view name) const
    {
        const int i = def_.indexOf(name);
        if (i < 0)
            throw std::out_of_range("no column " + std::string(name) + " in " + std::string(def_.name));
        return i;
    }
    void checkColumn(int c) const
    {
        if (c < 0 || size_t(c) >= def_.columns.size())
            throw std::out_of_range("column " + std::to_string(c) + " of " + std::string(def_.name));
    }

    void prepare(fb::Attachment &att, fb::Transaction &tra);
    void prepareWrites();
    void unprepare();
    void readRow(Row &r, fb::Message &m);
    void bindPosted(const Row &r, fb::Message &m);
    void fetchAll(fb::Transaction &tra);
    void fetchFor(fb::Transaction &tra, bool hasPeriod, int masId);
    void deactivate();
    void setState(State s);
    void startBuffer(bool copyCurrent);
    void recalc(RecalcReason why);
    void doPost();
    void doCancel();
    void doRemove();
    void doEdit();
    void doAppend();
    void checkBrowse();   // posts a pending edit
};

struct TDB::Impl {
    TDB *q;
    ConnectParams params;
    fb::Attachment att;
    fb::Transaction trans;   // TRANS
    std::vector<std::unique_ptr<TableObj>> owned;
    TableObj *basis = nullptr;
    std::vector<TTable *> statements;
    RecalcHook hook;
    int serial = 0;          // counts the connections made
    bool written = false;    // TRANS holds posted rows or deletions not yet committed

    explicit Impl(TDB *owner) : q(owner) {}

    // The current period of BASIS: false while none is current or the
    // period record is a new one without its MAS_ID yet.
    bool currentPeriod(int &masId) const
    {
        const Row *r = basis->row();
        if (!r || r->null[0])
            return false;
        masId = int(r->num[0]);
        return true;
    }
    void follow();          // every statement table shows the current period
    void openAll(const std::optional<int> &keep);   // BASIS on that period, else its first
    void closeAll();
    void postPending();
    // Ends the connection after a failure: statements freed, the
    // transaction rolled back if it still can be, the attachment dropped.
    void abandon()
    {
        for (auto &t : owned)
            t->unprepare();
        try {
            trans.rollback();
        } catch (const Error &) {
        }
        att = fb::Attachment();
    }
    void callHook(TableObj &t, RecalcReason why)
    {
        if (!hook)
            return;
        if (why != RecalcReason::Read) {
            hook(t, why);   // editing: the caller sees the error, the row stays as typed
            return;
        }
        // A stored row whose totals cannot be computed (figures written by
        // another tool) must not keep the database or the period from
        // opening: its entered lines stay readable, its totals read 0.
        try {
            hook(t, why);
        } catch (const Error &e) {
            emit q->calculationFailed(QString::fromUtf8(e.what()));
        }
    }
};

namespace {
TableObj &impl(TTable *t) { return *static_cast<TableObj *>(t); }
const TableObj &impl(const TTable *t) { return *static_cast<const TableObj *>(t); }
} // namespace

TableObj::TableObj(TDB::Impl *db, const Table &def, QObject *parent)
    : TTable(parent), def_(def), db_(db), master_(def.set == ColumnSet::Basis),
      stored_(schema::storedColumns(def)), posted_(schema::postedColumns(def))
{
    setObjectName(QString::fromLatin1(def.name.data(), qsizetype(def.name.size())));
}

void TableObj::prepare(fb::Attachment &att, fb::Transaction &tra)
{
    select_.prepare(att, tra, master_ ? schema::selectAll(def_, true) + " rows ? to ?" : schema::selectByMasId(def_, true));
    if (master_)
        countAll_.prepare(att, tra, "select count(*) from " + fb::quoteName(def_.name));
    // The write statements wait for the first post or delete: most tables
    // of a run are only read, and preparing is most of the cost of opening.
    insert_.free();
    update_.free();
    delete_.free();
}

void TableObj::prepareWrites()
{
    if (insert_.prepared())
        return;
    insert_.prepare(db_->att, db_->trans, schema::insertRow(def_));
    update_.prepare(db_->att, db_->trans, schema::updateRow(def_));
    delete_.prepare(db_->att, db_->trans, schema::deleteRow(def_));
}

void TableObj::prepareLookups()
{
    if (rankOfKey_.prepared())
        return;
    // The rank is taken over the unordered read itself, the same the
    // slices are cut from; the condition outside cannot change it.
    const std::string ranked = "select r from (select RDB$DB_KEY, " + fb::quoteName("MAS_ID") +
                               ", row_number() over () from " + fb::quoteName(def_.name) + ") as t (k, m, r) where ";
    rankOfKey_.prepare(db_->att, db_->trans, ranked + "k = ?");
    rankOfMasId_.prepare(db_->att, db_->trans, "select r, k from (select RDB$DB_KEY, " + fb::quoteName("MAS_ID") +
                                                   ", row_number() over () from " + fb::quoteName(def_.name) +
                                                   ") as t (k, m, r) where m = ? order by r");
}

void TableObj::unprepare()
{
    select_.free();
    countAll_.free();
    rankOfKey_.free();
    rankOfMasId_.free();
    insert_.free();
    update_.free();
    delete_.free();
}

void TableObj::readRow(Row &r, fb::Message &m)
{
    const size_t n = def_.columns.size();
    if (r.num.size() != n)
        r.clear(n);
    else
        std::fill(r.null.begin(), r.null.end(), 1);
    const std::string_view key = m.asBytes(0);
    r.dbKey.assign(key.data(), key.size());
    for (size_t k = 0; k < stored_.size(); ++k) {
        const int f = int(k) + 1;
        const size_t c = size_t(stored_[k]);
        if (m.isNull(f)) {
            r.num[c] = 0;
            if (!r.text[c].isNull())
                r.text[c] = QString();
            continue;
        }
        r.null[c] = 0;
        switch (def_.columns[c].type) {
        case ColumnType::Double: r.num[c] = m.asDouble(f); break;
        case ColumnType::Integer: r.num[c] = double(m.asInt(f)); break;
        case ColumnType::Date: r.num[c] = m.asJulianDay(f); break;
        case ColumnType::Text: r.text[c] = cp1251::decode(m.asBytes(f)); break;
        }
    }
    // Calculated lines start empty; the hook fills them.
    for (size_t c = 0; c < n; ++c)
        if (!isStoredColumn(def_.columns[c].kind))
            r.num[c] = 0;
}

void TableObj::bindPosted(const Row &r, fb::Message &m)
{
    for (size_t k = 0; k < posted_.size(); ++k) {
        const int f = int(k);
        const size_t c = size_t(posted_[k]);
        if (r.null[c]) {
            m.setNull(f);
            continue;
        }
        switch (def_.columns[c].type) {
        case ColumnType::Double: m.setDouble(f, r.num[c]); break;
        case ColumnType::Integer: m.setInt(f, int64_t(r.num[c])); break;
        case ColumnType::Date: m.setJulianDay(f, int(r.num[c])); break;
        case ColumnType::Text: m.setBytes(f, cp1251::encode(r.text[c])); break;
        }
    }
}

void TableObj::fetchAll(fb::Transaction &tra)
{
    rows_.clear();
    added_.clear();
    countAll_.open(tra);
    countAll_.fetch();
    count_ = int(countAll_.out().asInt(0));
    countAll_.close();
    rows_.resize(size_t(count_));
    if (count_ > 0)
        readSlice(0, std::min(count_, 64));
    cur_ = count_ > 0 ? 0 : -1;
}

void TableObj::placeAdded()
{
    if (std::all_of(added_.begin(), added_.end(), [](const Added &a) { return a.before >= 0; }))
        return;
    prepareLookups();
    std::vector<std::pair<int, size_t>> ranks;   // 0-based place in the view, added index
    for (size_t i = 0; i < added_.size(); ++i) {
        rankOfKey_.in().setBytes(0, added_[i].dbKey);
        rankOfKey_.open(db_->trans);
        if (!rankOfKey_.fetch()) {
            rankOfKey_.close();
            throw Error("Добавленный отчетный период не найден в базе данных");
        }
        ranks.emplace_back(int(rankOfKey_.out().asInt(0)) - 1, i);
        rankOfKey_.close();
    }
    // The k-th added row in the view has k added rows before it; the rest
    // before it are opening rows.
    std::sort(ranks.begin(), ranks.end());
    for (size_t k = 0; k < ranks.size(); ++k)
        added_[ranks[k].second].before = ranks[k].first - int(k);
}

int TableObj::viewRank(int row) const
{
    int rank = row;
    for (const Added &a : added_)
        if (a.before <= row)
            ++rank;
    return rank;
}

int TableObj::gridRowAt(int rank, const std::string &key) const
{
    for (size_t i = 0; i < added_.size(); ++i)
        if (added_[i].dbKey == key)
            return opened() + int(i);
    // The added rows before this place: sorted by the opening rows before
    // them, the k-th of them stands at before + k.
    std::vector<int> before;
    for (const Added &a : added_)
        before.push_back(a.before);
    std::sort(before.begin(), before.end());
    int row = rank;
    for (size_t k = 0; k < before.size(); ++k)
        if (before[k] + int(k) < rank)
            --row;
    return row >= 0 && row < opened() ? row : -1;
}

void TableObj::readSlice(int from, int to)
{
    to = std::min(to, opened());
    if (from >= to)
        return;
    placeAdded();
    const int first = viewRank(from), last = viewRank(to - 1);
    select_.in().setInt(0, first + 1);
    select_.in().setInt(1, last + 1);
    select_.open(db_->trans);
    int row = from;
    auto next = std::make_unique<Row>();
    while (row < to && select_.fetch()) {
        readRow(*next, select_.out());
        if (std::any_of(added_.begin(), added_.end(), [&](const Added &a) { return a.dbKey == next->dbKey; }))
            continue;   // shown at the end of the grid
        if (!rows_[size_t(row)])
            rows_[size_t(row)] = std::exchange(next, std::make_unique<Row>());
        ++row;
    }
    select_.close();
    if (row < to) {
        // Fewer rows than counted: believe the rows.
        const int missing = opened() - row;
        rows_.erase(rows_.begin() + row, rows_.begin() + opened());
        count_ -= missing;
        for (Added &a : added_)
            a.before = std::min(a.before, row);
        if (cur_ >= count_)
            cur_ = count_ - 1;
    }
}

void TableObj::ensureRead(int row)
{
    if (row < 0 || row >= count_ || rows_[size_t(row)])
        return;
    // Towards the start when the row after it is read (the grid going up),
    // else on from it. Most of a slice's cost is the server passing the
    // rows before it, so a long one costs little more than a short one.
    const bool after = row > 0 && rows_[size_t(row) - 1];
    const bool before = !after && row + 1 < opened() && rows_[size_t(row) + 1];
    const int slice = 1024;
    int from = row, to = row + 1;
    if (before) {
        while (from > 0 && !rows_[size_t(from) - 1] && to - from < slice)
            --from;
    } else {
        while (to < opened() && !rows_[size_t(to)] && to - from < slice)
            ++to;
    }
    readSlice(from, to);
}

int TableObj::findPeriod(int masId)
{
    if (!master_) {
        for (size_t i = 0; i < rows_.size() && int(i) < count_; ++i)
            if (!rows_[i]->null[0] && int(rows_[i]->num[0]) == masId)
                return int(i);
        return -1;
    }
    // Asked of the database even when read rows hold it: the first row
    // with this MAS_ID may be one not read yet.
    if (count_ == 0)
        return -1;
    prepareLookups();
    placeAdded();
    int found = -1;
    rankOfMasId_.in().setInt(0, masId);
    rankOfMasId_.open(db_->trans);
    while (rankOfMasId_.fetch()) {
        const std::string_view key = rankOfMasId_.out().asBytes(1);
        const int row = gridRowAt(int(rankOfMasId_.out().asInt(0)) - 1, std::string(key));
        if (row >= 0 && (found < 0 || row < found))
            found = row;
    }
    rankOfMasId_.close();
    return found;
}

void TableObj::fetchFor(fb::Transaction &tra, bool hasPeriod, int masId)
{
    count_ = 0;
    if (hasPeriod) {
        select_.in().setInt(0, masId);
        select_.open(tra);
        if (select_.fetch()) {
            if (rows_.empty())
                rows_.push_back(std::make_unique<Row>());
            readRow(*rows_[0], select_.out());
            count_ = 1;
        }
        select_.close();
    }
    cur_ = count_ > 0 ? 0 : -1;
}

void TableObj::deactivate()
{
    select_.close();
    rows_.clear();
    added_.clear();
    count_ = 0;
    cur_ = -1;
    bufActive_ = false;
    setState(State::Inactive);
}

void TableObj::setState(State s)
{
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged();
}

void TableObj::startBuffer(bool copyCurrent)
{
    if (copyCurrent && cur_ >= 0)
        buf_ = *rows_[size_t(cur_)];
    else
        buf_.clear(def_.columns.size());
    bufActive_ = true;
}

void TableObj::recalc(RecalcReason why)
{
    db_->callHook(*this, why);
}

void TableObj::checkBrowse()
{
    if (state_ == State::Edit || state_ == State::Insert)
        doPost();
}

void TableObj::doEdit()
{
    if (state_ == State::Inactive)
        throw Error("Набор данных " + std::string(def_.name) + " закрыт");
    if (state_ != State::Browse)
        return;
    if (count_ == 0) {   // nothing to edit: a new row instead
        doAppend();
        return;
    }
    emit beforeEdit();
    startBuffer(true);
    setState(State::Edit);
    recalc(RecalcReason::Edit);
}

void TableObj::doAppend()
{
    if (state_ == State::Inactive)
        throw Error("Набор данных " + std::string(def_.name) + " закрыт");
    if (master_)
        db_->postPending();
    else
        checkBrowse();
    startBuffer(false);
    if (!master_) {
        // A statement row belongs to the current period from the start.
        int masId = 0;
        if (db_->currentPeriod(masId)) {
            buf_.num[0] = masId;
            buf_.null[0] = 0;
        }
    }
    setState(State::Insert);
    if (master_) {
        emit afterScroll();
        db_->follow();   // a new period has no statements yet
    }
    recalc(RecalcReason::Edit);
}

void TableObj::doPost()
{
    if (state_ != State::Edit && state_ != State::Insert)
        throw Error(kNotEditing);
    recalc(RecalcReason::Post);
    prepareWrites();
    fb::Transaction &tra = db_->trans;
    const bool inserting = state_ == State::Insert;
    fb::Statement &st = inserting ? insert_ : update_;
    bindPosted(buf_, st.in());
    if (!inserting)
        st.in().setBytes(int(posted_.size()), buf_.dbKey);
    st.execute(tra);   // throws: the row stays in editing, nothing written
    db_->written = true;
    if (inserting) {
        const std::string_view key = st.out().asBytes(1);
        buf_.dbKey.assign(key.data(), key.size());
        if (!st.out().isNull(0)) {
            buf_.num[0] = double(st.out().asInt(0));
            buf_.null[0] = 0;
        }
    }
    bufActive_ = false;
    if (master_) {
        if (inserting) {
            // Shown last until the next opening, wherever it was stored.
            added_.push_back({buf_.dbKey, -1});
            rows_.push_back(std::make_unique<Row>(std::move(buf_)));
            count_ = int(rows_.size());
            cur_ = count_ - 1;
        } else {
            *rows_[size_t(cur_)] = std::move(buf_);
        }
        setState(State::Browse);
        emit afterScroll();
        if (inserting)
            db_->follow();
    } else {
        // Read back what the period now holds: the posted row, or nothing
        // when the row went to no period.
        int masId = 0;
        const bool has = db_->currentPeriod(masId);
        fetchFor(tra, has, masId);
        setState(State::Browse);
        recalc(RecalcReason::Read);
        emit afterScroll();
    }
}

void TableObj::doCancel()
{
    if (state_ != State::Edit && state_ != State::Insert)
        return;
    const bool inserting = state_ == State::Insert;
    bufActive_ = false;
    setState(State::Browse);
    emit afterScroll();
    if (master_ && inserting)
        db_->follow();
}

void TableObj::doRemove()
{
    if (state_ == State::Inactive)
        throw Error("Набор данных " + std::string(def_.name) + " закрыт");
    if (state_ == State::Insert) {
        doCancel();
        return;
    }
    if (count_ == 0 || cur_ < 0)
        throw Error(kEmptySet);
    if (master_)
        db_->postPending();   // typed statement lines are not lost with the period
    prepareWrites();
    if (master_)
        placeAdded();   // in the view as it is before the delete
    const Row &r = *rows_[size_t(cur_)];
    delete_.in().setBytes(0, r.dbKey);
    delete_.execute(db_->trans);
    db_->written = true;
    bufActive_ = false;
    if (master_) {
        const int gone = cur_;
        if (gone >= opened()) {
            added_.erase(added_.begin() + (gone - opened()));
        } else {
            for (Added &a : added_)
                if (a.before > gone)
                    --a.before;
        }
        rows_.erase(rows_.begin() + gone);
        count_ = int(rows_.size());
    } else {
        count_ = 0;   // the slot stays for the next period
    }
    if (cur_ >= count_)
        cur_ = count_ - 1;
    if (master_ && cur_ >= 0)
        ensureRead(cur_);
    setState(State::Browse);
    if (!master_)
        recalc(RecalcReason::Read);
    emit afterScroll();
    if (master_)
        db_->follow();
}

// --- TTable -----------------------------------------------------------------

const Table &TTable::def() const { return impl(this).def_; }
TTable::State TTable::state() const { return impl(this).state_; }
int TTable::recordCount() const { return impl(this).count_; }
int TTable::recNo() const { return impl(this).cur_; }

void TTable::moveTo(int row)
{
    TableObj &t = impl(this);
    if (t.state_ == State::Inactive)
        throw Error("Набор данных " + std::string(t.def_.name) + " закрыт");
    if (row < 0 || row >= t.count_)
        throw std::out_of_range("row " + std::to_string(row) + " of " + std::string(t.def_.name));
    if (t.master_)
        t.ensureRead(row);
    if (t.master_)
        t.db_->postPending();
    else
        t.checkBrowse();
    t.cur_ = row;
    t.recalc(RecalcReason::Read);
    emit afterScroll();
    if (t.master_)
        t.db_->follow();
}

bool TTable::locate(int masId)
{
    const int found = impl(this).findPeriod(masId);
    if (found < 0)
        return false;
    moveTo(found);
    return true;
}

namespace {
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
    if (t.state_ == State::Inactive || row < 0 || row >= t.count_)
        return {};
    if (t.master_)
        t.ensureRead(row);
    if (size_t(row) >= t.rows_.size() || !t.rows_[size_t(row)])
        return {};
    return fieldValue(t, t.rows_[size_t(row)].get(), column);   // stored, not the edit buffer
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
    return r->null[c] ? 0.0 : r->num[c];
}

double TTable::asDouble(std::string_view column) const { return asDouble(impl(this).column(column)); }

int TTable::asInt(std::string_view column) const
{
    const double v = asDouble(column);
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
    case ColumnType::Double: return QLocale().toString(v.toDouble(), 'g', 15);
    }
    return QString("");
}

void TTable::setValue(int column, const QVariant &value)
{
    TableObj &t = impl(this);
    t.checkColumn(column);
    if (!t.bufActive_)
        throw Error(kNotEditing);
    const Column &col = t.def_.columns[size_t(column)];
    Row &r = t.buf_;
    const size_t c = size_t(column);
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
            r.text[c] = value.toString().left(col.length);
            break;
        }
        if (!ok)
            throw Error("Недопустимое значение поля " + std::string(col.name) + ": " +
                        value.toString().toStdString());
        r.null[c] = 0;
    }
    if (!isCalculated(col.kind))
        t.recalc(RecalcReason::Changed);
    emit fieldChanged(column);
}

void TTable::setValue(std::string_view column, const QVariant &value) { setValue(impl(this).column(column), value); }

void TTable::setCalculated(int column, double value)
{
    TableObj &t = impl(this);
    Row *r = t.row();
    if (!r)
        return;   // no row: every line reads 0 anyway
    const size_t c = size_t(column);
    r->num[c] = value;
    r->null[c] = 0;
}

void TTable::edit() { impl(this).doEdit(); }
void TTable::append() { impl(this).doAppend(); }
void TTable::startEditing() { impl(this).doEdit(); }
void TTable::post() { impl(this).doPost(); }
void TTable::cancel() { impl(this).doCancel(); }
void TTable::remove() { impl(this).doRemove(); }

// --- TDB --------------------------------------------------------------------

void TDB::Impl::follow()
{
    int masId = 0;
    const bool has = currentPeriod(masId);
    // Read every row first: a closing table's lines use its companions,
    // which come after it in the opening order.
    for (TTable *s : statements) {
        TableObj &t = impl(s);
        if (t.state_ == TTable::State::Edit || t.state_ == TTable::State::Insert) {
            t.bufActive_ = false;   // the master has moved on: the edit is dropped
            t.setState(TTable::State::Browse);
        }
        t.fetchFor(trans, has, masId);
    }
    for (TTable *s : statements) {
        TableObj &t = impl(s);
        callHook(t, RecalcReason::Read);
        emit t.afterScroll();
    }
}

// Moving the master (another period, a new one, a deletion) posts the
// pending edits first, as a data grid does; closing never does.
void TDB::Impl::postPending()
{
    if (!basis || basis->state_ == TTable::State::Inactive)
        return;
    for (TTable *s : statements)
        impl(s).checkBrowse();
    basis->checkBrowse();
}

void TDB::Impl::openAll(const std::optional<int> &keep)
{
    const bool hadPeriod = keep.has_value();
    basis->fetchAll(trans);
    basis->setState(TTable::State::Browse);
    if (hadPeriod) {
        const int row = basis->findPeriod(*keep);
        if (row >= 0) {
            basis->ensureRead(row);
            basis->cur_ = row;
        }
    }
    for (TTable *s : statements)
        impl(s).setState(TTable::State::Browse);
    callHook(*basis, RecalcReason::Read);
    emit basis->afterScroll();
    follow();
}

void TDB::Impl::closeAll()
{
    for (auto &t : owned)
        t->deactivate();
}

TDB::TDB(QObject *parent) : QObject(parent), d(std::make_unique<Impl>(this))
{
    for (const Table &def : tables()) {
        d->owned.push_back(std::make_unique<TableObj>(d.get(), def, this));
        if (def.set == ColumnSet::Basis)
            d->basis = d->owned.back().get();
        else
            d->statements.push_back(d->owned.back().get());
    }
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
        close();
    } catch (const std::exception &) {
        d->closeAll();
        d->trans.forget();
        d->att = fb::Attachment();
    }
}

void TDB::open(const ConnectParams &params)
{
    fb::Attachment none;
    openAttached(params, std::move(none));
}

void TDB::openAttached(const ConnectParams &params, fb::Attachment &&attached)
{
    if (connected())
        close();
    if (d->att)   // a connection that was lost: abandon what is left of it
        abandonLost();
    d->params = params;
    try {
        d->att = attached ? std::move(attached) : fb::Attachment::attach(params);
        ++d->serial;
        emit afterConnect();
        d->trans.start(d->att, fb::TransactionKind::Snapshot);
        d->written = false;
        for (auto &t : d->owned)
            t->prepare(d->att, d->trans);
        d->openAll(std::nullopt);
    } catch (...) {
        // Nothing was changed: end without a commit.
        const bool wasAttached = bool(d->att);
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
    d->closeAll();   // edits never posted are dropped
    for (auto &t : d->owned)
        t->unprepare();
    try {
        d->att.detach();
    } catch (const Error &) {
        // Committed already; the handle is gone either way.
    }
    emit disconnected();
}

void TDB::abandonLost()
{
    if (!d->att && !d->trans.active())
        return;
    d->closeAll();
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
    // A failed commit leaves everything as it was.
    d->trans.commit();
    d->written = false;
    d->closeAll();   // edits never posted are dropped
    d->trans.start(d->att, fb::TransactionKind::Snapshot);
    d->openAll(std::nullopt);
}

void TDB::commit()
{
    if (!connected())
        throw Error("Нет соединения с базой данных", d->att ? Failure::Lost : Failure::Other);
    int period = 0;
    const bool hasPeriod = d->currentPeriod(period);
    d->trans.commit();
    d->written = false;
    d->closeAll();   // edits never posted are dropped
    d->trans.start(d->att, fb::TransactionKind::Snapshot);
    d->openAll(hasPeriod ? std::optional<int>(period) : std::nullopt);
}

int TDB::connectionSerial() const { return d->serial; }

bool TDB::connected() const { return bool(d->att) && !d->att.lost(); }
QString TDB::databaseName() const { return d->params.database; }
const ConnectParams &TDB::connectParams() const { return d->params; }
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

void TDB::setRecalcHook(RecalcHook hook) { d->hook = std::move(hook); }

fb::Attachment *TDB::attachment() const { return connected() ? &d->att : nullptr; }

fb::Transaction *TDB::transaction() const { return connected() ? &d->trans : nullptr; }

} // namespace kesti
