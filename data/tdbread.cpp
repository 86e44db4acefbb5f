// What the table objects of the register read: the period index at an
// opening and a BASIS row by its key (a period's statement rows:
// data/tdbrows.cpp).
#include "data/tdb_impl.h"

#include "data/codec.h"
#include "data/schema.h"

#include <algorithm>

namespace kesti {

namespace {
// Every key of the register in one value, in the order of the scan:
// fetching them a row at a time costs four times the scan itself.
std::string registerKeysSql() { return "select list(RDB$DB_KEY, '') from " + fb::quoteName(table("BASIS").name); }

// The keys of that value after `index`'s, but those of `skip`.
void appendKeys(PeriodIndex &index, const std::string &all, const std::vector<PeriodIndex::Key> &skip)
{
    if (all.size() % PeriodIndex::kKeyBytes != 0)
        throw Error("Ключи отчетных периодов прочитаны неверно");
    index.reserve(size_t(index.size()) + all.size() / PeriodIndex::kKeyBytes + skip.size());
    for (size_t at = 0; at < all.size(); at += PeriodIndex::kKeyBytes) {
        const PeriodIndex::Key k = PeriodIndex::keyOf(std::string_view(all).substr(at, PeriodIndex::kKeyBytes));
        if (std::find(skip.begin(), skip.end(), k) == skip.end())
            index.append(k);
    }
}

std::string readKeys(fb::Statement &keys, fb::Transaction &tra)
{
    keys.open(tra);
    std::string all;
    if (keys.fetch())
        all = keys.blob(tra, 0);
    keys.close();
    return all;
}
} // namespace

std::optional<RegisterKeys> TDB::readRegisterKeys(fb::Attachment &att)
{
    try {
        fb::Transaction tra;
        tra.start(att, fb::TransactionKind::Snapshot);
        RegisterKeys k;
        const fb::Transaction::Numbers n = tra.numbers();
        k.transaction = n.id;
        k.alone = n.oldestActive == n.id;
        fb::Statement keys;
        keys.prepare(att, tra, registerKeysSql());
        appendKeys(k.index, readKeys(keys, tra), {});
        keys.free();
        tra.commit();
        return k;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void TableObj::prepare(fb::Attachment &att, fb::Transaction &tra)
{
    // The register's first row is read at every opening; every other
    // statement waits for its first use. A run uses a few of them (the
    // first visit of a period reads all its rows in one statement), and
    // preparing them is most of the cost of opening.
    unprepare();
    if (master_)
        firstRow_.prepare(att, tra, "select first 1 " + schema::selectList(def_, true) + " from " +
                                        fb::quoteName(def_.name));
}

fb::Statement &TableObj::ready(fb::Statement &s, Query q)
{
    if (s.prepared())
        return s;
    const std::string name = fb::quoteName(def_.name);
    std::string sql;
    switch (q) {
    case Query::ByKey: sql = schema::selectAll(def_, true) + " where RDB$DB_KEY = ?"; break;
    case Query::ByMasId: sql = schema::selectByMasId(def_, true); break;
    case Query::Keys: sql = registerKeysSql(); break;
    case Query::KeyOfMasId: sql = "select RDB$DB_KEY from " + name + " where " + fb::quoteName("MAS_ID") + " = ?"; break;
    }
    s.prepare(db_->att, db_->trans, sql);
    return s;
}

void TableObj::prepareWrites()
{
    if (insert_.prepared())
        return;
    insert_.prepare(db_->att, db_->trans, schema::insertRow(def_));
    update_.prepare(db_->att, db_->trans, schema::updateRow(def_));
    delete_.prepare(db_->att, db_->trans, schema::deleteRow(def_));
}

void TableObj::unprepare()
{
    select_.free();
    keys_.free();
    keyOfMasId_.free();
    firstRow_.free();
    rowOfMasId_.free();
    insert_.free();
    update_.free();
    delete_.free();
}

void TableObj::readRow(Row &r, fb::Message &m, int first, const std::vector<int> *columns)
{
    const std::vector<int> &read = columns ? *columns : stored_;
    const size_t n = def_.columns.size();
    if (r.num.size() != n)
        r.clear(n);
    else
        std::fill(r.null.begin(), r.null.end(), 1);
    const std::string_view key = m.asBytes(first);
    r.dbKey.assign(key.data(), key.size());
    for (size_t k = 0; k < read.size(); ++k) {
        const int f = first + int(k) + 1;
        if (read[k] < 0)
            continue;
        const size_t c = size_t(read[k]);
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
        case ColumnType::Timestamp: break;   // not in the tables of TDB
        }
    }
    // A calculated line without a column holds nothing: its value is
    // computed from the stored ones by whoever shows it.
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
        case ColumnType::Timestamp: break;
        }
    }
}

void TableObj::openRegister(fb::Transaction &tra)
{
    index_.clear();
    shown_.clear();
    added_.clear();
    unplaced_ = false;
    indexCarries_ = false;
    cur_ = -1;
    firstRow_.open(tra);
    const bool any = firstRow_.fetch();
    if (any)
        readRow(row_, firstRow_.out());
    firstRow_.close();
    cur_ = any ? 0 : -1;   // the first of the natural order is grid row 0
    indexed_ = !any;
    if (carried_) {
        PeriodIndex carried = std::move(*carried_);
        carried_.reset();
        // The first row read now must be the first the index holds.
        const bool same = any ? !carried.empty() && carried.at(0) == PeriodIndex::keyOf(row_.dbKey) : carried.empty();
        if (same) {
            index_ = std::move(carried);
            indexed_ = true;
            noteIndexRead(true);
        }
    }
}

void TableObj::noteIndexRead(bool exact)
{
    indexCarries_ = false;
    try {
        const fb::Transaction::Numbers n = db_->trans.numbers();
        indexTra_ = n.id;
        indexCarries_ = exact && n.oldestActive == n.id;
    } catch (const Error &) {
        // read again at the next opening
    }
}

std::optional<PeriodIndex> TableObj::indexToCarry()
{
    if (!master_ || state_ == State::Inactive || !indexed_ || !indexCarries_)
        return std::nullopt;
    indexCarries_ = false;
    return std::move(index_);
}

void TableObj::ensureIndex()
{
    if (state_ == State::Inactive)
        return;
    if (!indexed_) {
        const bool exact = added_.empty();
        appendKeys(index_, readKeys(ready(keys_, Query::Keys), db_->trans), added_);
        for (PeriodIndex::Key k : added_)   // shown last until the next opening
            index_.append(k);
        added_.clear();
        indexed_ = true;
        noteIndexRead(exact);
    }
    if (unplaced_) {
        const int at = index_.find(PeriodIndex::keyOf(row_.dbKey));
        if (at < 0)
            throw Error("Отчетный период не найден в базе данных");
        cur_ = at;
        unplaced_ = false;
    }
}

void TableObj::place()
{
    if (master_ && unplaced_)
        ensureIndex();
}

bool TableObj::readByMasId(int masId, Row &r)
{
    ready(rowOfMasId_, Query::ByMasId).in().setInt(0, masId);
    rowOfMasId_.open(db_->trans);
    const bool found = rowOfMasId_.fetch();
    if (found)
        readRow(r, rowOfMasId_.out());
    rowOfMasId_.close();
    return found;
}

bool TableObj::readByKey(PeriodIndex::Key key, Row &r)
{
    ready(select_, Query::ByKey).in().setBytes(0, PeriodIndex::bytesOf(key));
    select_.open(db_->trans);
    const bool found = select_.fetch();
    if (found)
        readRow(r, select_.out());
    select_.close();
    return found;
}

void TableObj::makeCurrent(int row)
{
    const PeriodIndex::Key key = index_.at(row);
    if (const Row *kept = shown_.find(key)) {
        row_ = *kept;
        return;
    }
    // The transaction's snapshot holds every key it read.
    if (!readByKey(key, row_))
        throw Error("Отчетный период не найден в базе данных");
}

const Row *TableObj::gridRow(int row)
{
    const PeriodIndex::Key key = index_.at(row);
    if (const Row *kept = shown_.find(key))
        return kept;
    Row r;
    if (!readByKey(key, r))
        return nullptr;
    shown_.put(key, std::move(r));
    return shown_.find(key);
}

int TableObj::findPeriod(int masId)
{
    if (cur_ >= 0 && !bufActive_ && !row_.null[0] && int(row_.num[0]) == masId) {
        place();
        return cur_;
    }
    if (!master_ || count() == 0)
        return -1;
    int found = -1;
    ready(keyOfMasId_, Query::KeyOfMasId).in().setInt(0, masId);
    keyOfMasId_.open(db_->trans);
    while (keyOfMasId_.fetch()) {
        const int row = index_.find(PeriodIndex::keyOf(keyOfMasId_.out().asBytes(0)));
        if (row >= 0 && (found < 0 || row < found))
            found = row;
    }
    keyOfMasId_.close();
    return found;
}

void TableObj::deactivate()
{
    select_.close();
    indexed_ = false;
    unplaced_ = false;
    added_.clear();
    index_.clear();
    carried_.reset();
    indexCarries_ = false;
    shown_.clear();
    cur_ = -1;
    bufActive_ = false;
    setState(State::Inactive);
}

void TDB::Impl::dropKept()
{
    for (auto &t : owned)
        t->shown_.clear();
    rows.drop();
}

} // namespace kesti
