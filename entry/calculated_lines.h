#pragma once
// Calculated lines of forms 1 to 5: totals, derived lines, liquidity groups
// and the closing balances of the movement tables (form 3, form 5 sections
// 1 to 4). The formulas are data, compiled once per table to column
// indices of the catalogue and evaluated in four-decimal amounts.
#include "data/catalogue.h"
#include "data/error.h"
#include "entry/amount.h"

#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QObject;

namespace kesti {

class TDB;
class TTable;

// An amount whose four-decimal count does not fit: an entered line out of
// range, or a total whose sum overflows. Names the line, so that a window
// can say it as its form does.
class AmountRangeError : public Error {
public:
    AmountRangeError(const std::string &what, const Table &table, int column, bool total)
        : Error(what), table_(&table), column_(column), total_(total) {}
    const Table &table() const { return *table_; }
    int column() const { return column_; }   // catalogue index
    bool total() const { return total_; }    // a calculated line overflowed

private:
    const Table *table_;
    int column_;
    bool total_;
};

// Upper bound on the columns of one statement table (checked when compiling).
inline constexpr int kMaxLineColumns = 128;

// The calculated lines of one table, resolved to column indices.
struct CompiledLines {
    struct Term {
        int column;
        bool negative;
    };
    struct Line {          // target = sum of terms[first .. first + count)
        int target;
        int first;
        int count;
    };
    struct Carry {         // closing = opening + increase - decrease
        int target;        // column of the closing table
        int opening;       // the same line in each companion table
        int increase;
        int decrease;
    };

    const Table *table = nullptr;
    // Closing tables only: the companion tables of the same period.
    const Table *opening = nullptr;
    const Table *increase = nullptr;
    const Table *decrease = nullptr;

    std::vector<int> inputs;    // own columns read as operands
    std::vector<Carry> carries; // evaluated first
    std::vector<Line> lines;    // then these, in order
    std::vector<Term> terms;
    std::vector<int> targets;   // every column written, in evaluation order

    bool isClosing() const { return opening != nullptr; }
};

// The compiled lines of a statement table; nullptr when it has none.
// Compiled from the catalogue on first use; throws Error when the formulas
// and the catalogue disagree.
const CompiledLines *calculatedLines(std::string_view table);

// Evaluates every calculated line of one row held as doubles indexed by the
// table's catalogue columns. A companion row is indexed by its own table's
// columns; nullptr stands for a table without a row (all lines 0). Writes
// the calculated columns of row only when every amount fits; otherwise
// throws Error naming the line and leaves row untouched.
void computeLines(const CompiledLines &lines, double *row,
                  const double *opening = nullptr, const double *increase = nullptr,
                  const double *decrease = nullptr);
// As computeLines, but an amount out of range throws nothing: every line
// that can be computed is written, and uncomputed[column] (sized to the
// table's columns) is set for each calculated line that cannot, because it
// or a line it is made of is out of range. Returns false when one could not.
bool computeLinesPartial(const CompiledLines &lines, double *row, std::vector<char> &uncomputed,
                         const double *opening = nullptr, const double *increase = nullptr,
                         const double *decrease = nullptr);

// As computeLines, but into four-decimal amounts: amounts (kMaxLineColumns
// of them, indexed by the table's columns) receives every own operand and
// every calculated line, exact rather than through a double. Throws as
// computeLines does.
void computeLineAmounts(const CompiledLines &lines, const double *row, Amount *amounts,
                        const double *opening = nullptr, const double *increase = nullptr,
                        const double *decrease = nullptr);

// Computes table's calculated lines from the current rows now (0 for a
// missing row or companion) into row, indexed by catalogue column; the
// stored columns of row hold the table's current values. Returns false when
// the table has no calculated lines (row then holds the stored values only).
bool evaluateCurrent(TDB &db, TTable &table, double *row);
// The same without throwing for an amount out of range: the lines that
// cannot be computed are marked in uncomputed (see computeLinesPartial).
bool evaluateCurrent(TDB &db, TTable &table, double *row, std::vector<char> &uncomputed);

// True when line `column` of `table` has nothing behind it in the current
// period: a stored line that is empty (or no row), a calculated line all
// of whose lines (a closing line: its companions' lines) are empty.
bool lineIsEmpty(TDB &db, std::string_view table, std::string_view column);

// Whether the current period has the form of `table` at all: a row of it,
// or for a closing table a row of it or of a table it is computed from.
bool formHasRow(TDB &db, std::string_view table);

// Line `column` of `table` in the current period as a four-decimal amount:
// a stored line as stored (0 when empty), a calculated line computed
// exactly from the current rows. Throws Error when it cannot be computed.
Amount lineAmount(TDB &db, std::string_view table, std::string_view column);

// The stored rows of one period wherever they were read (the current rows
// of TDB's tables, or a batch read over many periods). The lines below
// read a period only through it.
class StoredRows {
public:
    // The stored values of `table` by catalogue column (0 where empty, at
    // least the table's columns); nullptr when the period has no row.
    virtual const double *values(const Table &table) const = 0;
    // Whether stored column `column` of `table` is empty; true without a row.
    virtual bool isEmpty(const Table &table, int column) const = 0;

protected:
    ~StoredRows() = default;
};

// The same three questions of a period given by its stored rows.
bool lineIsEmpty(const StoredRows &rows, std::string_view table, std::string_view column);
bool formHasRow(const StoredRows &rows, std::string_view table);
Amount lineAmount(const StoredRows &rows, std::string_view table, std::string_view column);
// Every line of `table` (stored and calculated) of the period into row,
// indexed by catalogue column (kMaxLineColumns of them); 0 everywhere
// without a row. Throws as computeLines does.
void evaluateStored(const StoredRows &rows, const Table &table, double *row);

// Throws AmountRangeError when a calculated line of table's current row
// (edit buffer included; a closing table: from its companions' current
// rows) or an amount it is made of is out of range; nothing else.
void checkLines(TDB &db, TTable &table);
// Every post of db (those of a move to another period too) checks the row
// so: a row whose lines cannot be computed is refused before it is
// written, rather than becoming a row that cannot be read back.
void refuseLinesOutOfRange(TDB &db);
// Tells `say` of every statement row that is read (a period visited, a row
// read back) whose calculated lines cannot be computed, as figures written
// by another tool may be: the row itself still opens and reads.
void reportUncomputedRows(TDB &db, QObject *context, std::function<void(const QString &)> say);

// "Recalculate a closing table": start editing its row (creating it when
// the period has none) and post it, so that the period has the form. Throws
// Error for a table that is not a closing table, when its lines cannot be
// computed from the companions (nothing then goes into editing), or when
// the post fails (the row then stays in editing).
void recalculateClosing(TDB &db, std::string_view table);

} // namespace kesti
