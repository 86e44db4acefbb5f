// The edit state machine of the table objects: browse, edit and insert;
// post, cancel and delete; BASIS as the master that every statement table
// follows.
#include "data/tdb_impl.h"

#include <algorithm>
#include <utility>

namespace kesti {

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
        buf_ = row_;
    else
        buf_.clear(def_.columns.size());
    bufActive_ = true;
}

void TableObj::checkBrowse()
{
    if (state_ == State::Edit || state_ == State::Insert)
        doPost();
}

void TableObj::doMove(int row)
{
    if (state_ == State::Inactive)
        throw Error("Набор данных " + std::string(def_.name) + " закрыт");
    if (row < 0 || row >= count())
        throw std::out_of_range("row " + std::to_string(row) + " of " + std::string(def_.name));
    if (master_)
        db_->postPending();
    else
        checkBrowse();
    if (master_)
        makeCurrent(row);
    cur_ = row;
    emit afterScroll();
    if (master_)
        db_->follow();
}

bool TableObj::doLocate(int masId)
{
    if (state_ == State::Inactive)
        throw Error("Набор данных " + std::string(def_.name) + " закрыт");
    Row r;
    if (!readByMasId(masId, r))
        return false;
    db_->postPending();
    row_ = std::move(r);
    unplaced_ = true;   // cur_ keeps a place holder until a position is asked
    emit afterScroll();
    db_->follow();
    return true;
}

void TableObj::doEdit()
{
    if (state_ == State::Inactive)
        throw Error("Набор данных " + std::string(def_.name) + " закрыт");
    if (state_ != State::Browse)
        return;
    if (count() == 0) {   // nothing to edit: a new row instead
        doAppend();
        return;
    }
    emit beforeEdit();
    startBuffer(true);
    setState(State::Edit);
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
}

void TableObj::doPost()
{
    if (state_ != State::Edit && state_ != State::Insert)
        throw Error(kNotEditing);
    if (db_->rowCheck)
        db_->rowCheck(*this);   // throws: the row stays in editing, nothing written
    prepareWrites();
    fb::Transaction &tra = db_->trans;
    const bool inserting = state_ == State::Insert;
    fb::Statement &st = inserting ? insert_ : update_;
    bindPosted(buf_, st.in());
    if (!inserting)
        st.in().setBytes(int(posted_.size()), buf_.dbKey);
    db_->dropKept();   // a failed write may have changed something all the same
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
            const PeriodIndex::Key key = PeriodIndex::keyOf(buf_.dbKey);
            indexCarries_ = false;   // a fresh read may place it elsewhere
            if (indexed_) {
                cur_ = index_.append(key);
            } else {
                added_.push_back(key);
                unplaced_ = true;
            }
        }
        row_ = std::move(buf_);
        setState(State::Browse);
        emit afterScroll();
        if (inserting)
            db_->follow();
    } else {
        // Read back what the period now holds: the posted row, or nothing
        // when the row went to no period.
        int masId = 0;
        const bool has = db_->currentPeriod(masId);
        db_->rows.readOne(db_->att, tra, *this, has, masId);
        setState(State::Browse);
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
    if (count() == 0 || cur_ < 0)
        throw Error(kEmptySet);
    if (master_)
        db_->postPending();   // typed statement lines are not lost with the period
    prepareWrites();
    delete_.in().setBytes(0, row_.dbKey);
    db_->dropKept();
    delete_.execute(db_->trans);
    db_->written = true;
    bufActive_ = false;
    if (master_) {
        index_.erase(cur_);
        if (cur_ >= index_.size())
            cur_ = index_.size() - 1;
        if (cur_ >= 0)
            makeCurrent(cur_);
    } else {
        cur_ = -1;   // the period has no row now
    }
    setState(State::Browse);
    emit afterScroll();
    if (master_)
        db_->follow();
}

void TDB::Impl::follow()
{
    int masId = 0;
    const bool has = currentPeriod(masId);
    for (TTable *s : reading) {
        TableObj &t = impl(s);
        if (t.state_ == TTable::State::Edit || t.state_ == TTable::State::Insert) {
            t.bufActive_ = false;   // the master has moved on: the edit is dropped
            t.setState(TTable::State::Browse);
        }
    }
    // Every row read before any table tells: what follows a table may
    // read its companions, which come after it in the opening order.
    rows.read(att, trans, reading, has, masId);
    for (TTable *s : reading)
        emit impl(s).afterScroll();
}

bool TTable::isModified() const
{
    const TableObj &t = impl(this);
    if (!t.bufActive_ || (t.state_ != State::Edit && t.state_ != State::Insert))
        return false;
    const bool inserting = t.state_ == State::Insert;
    for (int c : t.posted_) {
        const size_t i = size_t(c);
        if (t.def_.columns[i].kind == ColumnKind::Key)
            continue;
        const bool empty = t.buf_.null[i];
        if (inserting) {
            if (!empty)
                return true;
            continue;
        }
        if (empty != bool(t.row_.null[i]))
            return true;
        if (!empty && (t.def_.columns[i].type == ColumnType::Text ? t.buf_.text[i] != t.row_.text[i]
                                                                   : t.buf_.num[i] != t.row_.num[i]))
            return true;
    }
    return false;
}

void TDB::Impl::keepEdits()
{
    kept.clear();
    keptPeriod.reset();
    int masId = 0;
    if (currentPeriod(masId))
        keptPeriod = masId;
    for (auto &t : owned)
        if (t->bufActive_ && (t->state_ == TTable::State::Edit || t->state_ == TTable::State::Insert))
            kept.push_back({t.get(), t->state_, t->buf_});
}

// After the tables were opened again on the kept period: each kept edit
// goes back into its table, over the row as it is stored now (a row gone
// meanwhile is inserted anew). A statement edit of another period, or of
// none, is not brought back.
void TDB::Impl::restoreEdits()
{
    std::vector<KeptEdit> edits = std::move(kept);
    kept.clear();
    keptPeriod.reset();
    keptDatabase.clear();
    if (basis->state_ == TTable::State::Inactive)
        return;
    // The period record first: a new one is the master of no statements yet.
    std::stable_partition(edits.begin(), edits.end(), [this](const KeptEdit &k) { return k.table == basis; });
    for (KeptEdit &k : edits) {
        TableObj &t = *k.table;
        int masId = 0;
        const bool has = currentPeriod(masId);
        const bool master = &t == basis;
        if ((!master || k.state == TTable::State::Edit)
            && (!has || k.buffer.null[0] || int(k.buffer.num[0]) != masId))
            continue;
        TTable::State state = k.state;
        if (state == TTable::State::Edit && t.cur_ < 0) {
            state = TTable::State::Insert;
            k.buffer.dbKey.clear();
        } else if (state == TTable::State::Edit) {
            k.buffer.dbKey = t.row_.dbKey;
        }
        t.buf_ = std::move(k.buffer);
        t.bufActive_ = true;
        t.setState(state);
        if (master && state == TTable::State::Insert) {
            emit t.afterScroll();
            follow();
        }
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

} // namespace kesti
