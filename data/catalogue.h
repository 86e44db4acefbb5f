#pragma once
// The table catalogue: the one place that knows the 37 tables of a КЕСТИ
// database, their columns, the kind of each column and its caption.
// Schema, table objects, entry windows, conversion and import read it.
#include <string_view>
#include <vector>

namespace kesti {

enum class ColumnType { Integer, Double, Date, Text, Timestamp };

enum class ColumnKind {
    Key,            // MAS_ID
    Entered,        // stored, typed in an entry window (BASIS fields too)
    NotOffered,     // stored, no window offers it; enters every total that includes it
    Computed,       // calculated on the client, no database column
    ComputedEmpty,  // calculated on the client; the database column exists and stays empty
    LeftEmpty,      // database column that nothing offers or fills
    Recorded,       // stored, written by the database's own triggers only, never posted
};

// Columns that exist in the database table.
constexpr bool isStoredColumn(ColumnKind k) { return k != ColumnKind::Computed; }
// Columns written by a post (never a calculated line, never a left-empty one).
constexpr bool isPostedColumn(ColumnKind k)
{
    return k == ColumnKind::Key || k == ColumnKind::Entered || k == ColumnKind::NotOffered;
}
constexpr bool isCalculated(ColumnKind k)
{
    return k == ColumnKind::Computed || k == ColumnKind::ComputedEmpty;
}

enum class ColumnSet { Basis, Balance, Form2, Form3, Form4, Form5_1, Form5_2, Form5_3, Form5_4, Form5_6, Identity, Audit };

struct Column {
    std::string_view name;      // "A110", "MAS_ID", "FIRM_NAME"
    ColumnType type;
    int length;                 // characters of a Text column, else 0
    ColumnKind kind;
    std::string_view caption;   // UTF-8, as the entry window shows it ("" when none)
};

struct Table {
    std::string_view name;      // "BALANS_OLD"
    std::string_view source;    // data source name, "D_BALANS_OLD", "D_FORMA_2_04"
    std::string_view caption;   // what the table holds, UTF-8
    ColumnSet set;
    bool masIdRequired;         // MAS_ID declared NOT NULL
    std::vector<Column> columns; // columns[0] is MAS_ID

    int indexOf(std::string_view column) const;   // -1 when absent
    const Column &column(std::string_view column) const; // throws std::out_of_range
};

// BASIS first, then the 36 statement tables in the opening order.
const std::vector<Table> &tables();
// The 36 statement tables (tables() without BASIS).
std::vector<const Table *> statementTables();
const Table *findTable(std::string_view name);   // nullptr when unknown
const Table &table(std::string_view name);        // throws std::out_of_range

// Tables added to the schema after its first form, each keyed by MAS_ID
// and removed with its period. They stand outside tables(): BASIS and the
// statement tables keep the exact columns older copies of the program use,
// and a database made before them gains them at connection.
const std::vector<Table> &addedTables();
// The firm's identity and where the period came from (one row per period).
const Table &identityTable();
// Who made and who last saved each table's row of a period: one row per
// period and table (BASIS included), keyed by MAS_ID and TABLE_NAME,
// written by the database's triggers alone.
const Table &auditTable();

// What ORIGIN of the identity table says: typed, a period file, or an
// e-filing file of a format version ("efiling 5.09").
inline constexpr std::string_view kOriginTyped = "typed";
inline constexpr std::string_view kOriginFile = "file";
inline constexpr std::string_view kOriginEfiling = "efiling";
inline constexpr std::string_view kOriginRecord = "girbo";   // the state resource's record

// An amount in the period's unit: every number column of a statement table
// except INDEX of the quarterly Form 2 tables, a plain inflation index.
bool isAmountLine(const Table &t, const Column &c);

// The texts offered for ED_IZM, in the order the lists show them.
const std::vector<std::string_view> &currencyUnits();

} // namespace kesti
