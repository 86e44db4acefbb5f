#pragma once
// Inside the table objects of TDB, shared by its pieces: the period index
// (data/periodindex.h), the register's rows kept and read
// (data/slicecache.h, data/tdbread.cpp), a period's statement rows
// (data/tdbrows.h) and the edit state machine (data/tdbedit.cpp).
#include "data/fb.h"
#include "data/periodindex.h"
#include "data/slicecache.h"
#include "data/tdb.h"
#include "data/tdbrows.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace kesti {

inline const char *const kEmptySet = "Операция невозможна: в наборе данных нет записей";
inline const char *const kNotEditing = "Набор данных не находится в режиме редактирования или вставки";

// The one implementation of TTable; TTable's own members forward to it.
class TableObj final : public TTable {
public:
    TableObj(TDB::Impl *db, const Table &def, QObject *parent);

    const Table &def_;
    TDB::Impl *db_;
    const bool master_;
    State state_ = State::Inactive;
    int cur_ = -1;          // BASIS: grid position; a statement table: 0 or -1
    Row row_;               // the current row as stored
    Row buf_;               // the edit buffer
    bool bufActive_ = false;

    std::vector<int> stored_, posted_;
    fb::Statement select_;   // BASIS: a row by key
    fb::Statement insert_, update_, delete_;
    // The reading statements, each prepared at its first use.
    enum class Query { ByKey, ByMasId, Keys, KeyOfMasId };
    fb::Statement &ready(fb::Statement &s, Query q);

    // BASIS: the grid order, and the rows the grid showed lately. A row of
    // the grid is one select by key; nothing counts or numbers the table.
    PeriodIndex index_;
    RowCache shown_{512};
    fb::Statement keys_, keyOfMasId_, firstRow_, rowOfMasId_;
    // The index is read when a grid position is first needed: a run that
    // only finds periods by MAS_ID (kesti-cli report, convert) never reads it.
    bool indexed_ = false;
    bool unplaced_ = false;                  // row_ is current, its grid position not known yet
    std::vector<PeriodIndex::Key> added_;    // posted before the index was read
    // An index read in a transaction that began with no other one active
    // holds, with the register's own deletes, all that the next transaction
    // sees when that one is the very next number after the commit: a
    // refresh or a commit then keeps it instead of reading every key again.
    uint64_t indexTra_ = 0;
    bool indexCarries_ = false;             // no insert of ours since the read
    std::optional<PeriodIndex> carried_;    // taken up by the next openRegister
    void noteIndexRead(bool exact);
    std::optional<PeriodIndex> indexToCarry();
    int count() const
    {
        if (!master_)
            return cur_ >= 0 ? 1 : 0;
        const_cast<TableObj *>(this)->ensureIndex();
        return index_.size();
    }
    void openRegister(fb::Transaction &tra);   // BASIS on its first row, no index read
    void ensureIndex();                     // every key in natural order, then those added
    void place();                           // cur_ becomes the current row's grid position
    bool readByKey(PeriodIndex::Key key, Row &r);
    bool readByMasId(int masId, Row &r);
    void makeCurrent(int row);              // BASIS: that row read into row_
    const Row *gridRow(int row);            // BASIS: a stored row, read or kept
    int findPeriod(int masId);              // grid row of the period with this MAS_ID, -1 for none

    const Row *row() const { return bufActive_ ? &buf_ : (cur_ >= 0 ? &row_ : nullptr); }
    Row *row() { return bufActive_ ? &buf_ : (cur_ >= 0 ? &row_ : nullptr); }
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
    // The key at `first`, then the stored columns in their order, or, with
    // `columns`, field first + 1 + k into catalogue column columns[k]
    // (-1: a column the program does not know, skipped).
    void readRow(Row &r, fb::Message &m, int first = 0, const std::vector<int> *columns = nullptr);
    void bindPosted(const Row &r, fb::Message &m);
    void deactivate();

    // The edit state machine (data/tdbedit.cpp).
    void setState(State s);
    void startBuffer(bool copyCurrent);
    void doMove(int row);
    bool doLocate(int masId);   // BASIS before its index is read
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
    access::Session session;
    fb::Attachment att;
    fb::Transaction trans;   // TRANS
    std::vector<std::unique_ptr<TableObj>> owned;
    TableObj *basis = nullptr;
    std::vector<TTable *> statements;
    // The statement tables an opening opens, in the opening order: all of
    // them unless TDB::setOpenStatementTables names some.
    std::vector<TTable *> reading;
    RowCheck rowCheck;
    int serial = 0;          // counts the connections made
    bool written = false;    // TRANS holds posted rows or deletions not yet committed
    bool openTables = true;
    PeriodRows rows;         // the current period's statement rows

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
    void dropKept();        // after any write: no kept row may be stale
    void openAll(const std::optional<int> &keep);   // BASIS on that period, else its first
    void closeAll();
    // Commits TRANS (a failure leaves everything as it was) and starts the
    // next, the index carried over when nothing else can have changed the
    // register in between; `keep`: the edits not posted go over too.
    void commitAndRestart(bool keep);
    void postPending();
    // Edits not posted, kept over the end of a transaction or of a lost
    // connection (by table, with the period they belong to).
    struct KeptEdit {
        TableObj *table;
        TTable::State state;
        Row buffer;
    };
    std::vector<KeptEdit> kept;
    std::optional<int> keptPeriod;
    std::optional<int> openingPeriod;   // TDB::setOpeningPeriod
    QString keptDatabase;
    void keepEdits();
    void restoreEdits();
    // Ends the connection after a failure: statements freed, the
    // transaction rolled back if it still can be, the attachment dropped.
    void abandon();
};

inline TableObj &impl(TTable *t) { return *static_cast<TableObj *>(t); }
inline const TableObj &impl(const TTable *t) { return *static_cast<const TableObj *>(t); }

} // namespace kesti
