#pragma once
// A period's rows of the statement tables, read for the table objects of
// TDB (which keeps the connection, the transaction and the edit state):
// the first visit of a period takes every table's row in one statement; a
// step to a neighbour reads the periods ahead in slices.
#include "data/fb.h"
#include "data/slicecache.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace kesti {

class TTable;
class TableObj;

class PeriodRows {
public:
    // Each table of `reading` gets its row of the period as its current
    // row (none when it has none, or without a period).
    void read(fb::Attachment &att, fb::Transaction &tra, const std::vector<TTable *> &reading, bool hasPeriod,
              int masId);
    // One table's row of the period again (after a post of it).
    void readOne(fb::Attachment &att, fb::Transaction &tra, TableObj &t, bool hasPeriod, int masId);
    // After any write, or a new transaction: nothing read before is kept.
    void drop();
    // With the connection or the tables read: the statements go too.
    void free();

private:
    struct Kept {
        DetailSlice slice;
        fb::Statement byMasId, bySlice;
    };
    Kept &of(const TableObj &t) { return kept_[&t]; }
    void readSlice(fb::Attachment &att, fb::Transaction &tra, TableObj &t, int from, int to);
    void readTogether(fb::Attachment &att, fb::Transaction &tra, const std::vector<TTable *> &reading, int masId);
    void placeTogether(const std::vector<TTable *> &reading);

    std::unordered_map<const TableObj *, Kept> kept_;
    // The period read last: walking on from it reads the next ones in slices.
    std::optional<int> last_;
    fb::Statement together_;   // a period's row of every table read, in one statement
    // Where each table's fields are in it: its key, then its columns.
    struct Placed {
        int first = 0;
        std::vector<int> columns;   // catalogue column of each field after the key; -1 unknown
    };
    std::vector<Placed> placed_;
};

} // namespace kesti
