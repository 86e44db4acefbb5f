// The calculated lines of the current rows of TDB's tables: computed from
// what is stored whenever they are asked for, never kept in a row.
#include "data/tdb.h"
#include "entry/calculated_lines.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

namespace kesti {
namespace {

// A table in editing counts as having a row whatever isEmpty() says, so figures still in the edit
// buffer already take part in the lines.
bool hasRow(const TTable &t)
{
    return t.isEditing() || (t.isOpen() && !t.isEmpty());
}

// Reads the given columns of a companion's current row; nullptr when the
// companion has no row (it then counts as 0 in every line).
const double *readCompanion(TDB &db, const Table *def, double *buf,
                            const std::vector<CompiledLines::Carry> &carries,
                            int CompiledLines::Carry::*column)
{
    TTable &t = db.table(def->name);
    if (!hasRow(t))
        return nullptr;
    // Only the columns named by the carries are filled, at the companion's own column numbers; the
    // rest of buf keeps the zeros the caller put there. The member pointer selects which of a
    // carry's three column indexes belongs to this companion.
    for (const CompiledLines::Carry &k : carries)
        buf[k.*column] = t.asDouble(k.*column);
    return buf;
}

} // namespace

namespace {

// What the lines of a table's current row are computed from: its stored
// values and, for a closing table, its companions' rows.
struct Operands {
    // The pointers below refer to these arrays in the same object, or are null for a companion
    // without a row. Fill and use an Operands in place: a copy would still point into the
    // original.
    std::array<double, kMaxLineColumns> o{}, i{}, d{};
    const double *opening = nullptr, *increase = nullptr, *decrease = nullptr;
};

void readStored(TTable &t, double *row)
{
    const Table &def = t.def();
    // Checked before anything is written, because callers pass fixed buffers of kMaxLineColumns
    // values.
    if (def.columns.size() > size_t(kMaxLineColumns))
        throw Error("Слишком много столбцов в таблице " + std::string(def.name));
    const bool own = hasRow(t);
    // Columns that are not numbers, and a table without a row, give 0, so an index into row is the
    // catalogue's column index. Elements past the table's last column are left untouched.
    for (size_t col = 0; col < def.columns.size(); ++col)
        row[col] = own && def.columns[col].type == ColumnType::Double ? t.asDouble(int(col)) : 0.0;
}

void readCompanions(TDB &db, const CompiledLines &c, Operands &ops)
{
    if (!c.isClosing())
        return;
    ops.opening = readCompanion(db, c.opening, ops.o.data(), c.carries, &CompiledLines::Carry::opening);
    ops.increase = readCompanion(db, c.increase, ops.i.data(), c.carries, &CompiledLines::Carry::increase);
    ops.decrease = readCompanion(db, c.decrease, ops.d.data(), c.carries, &CompiledLines::Carry::decrease);
}

// Reads the stored row first, then computes the calculated lines over it. With uncomputed given,
// lines that cannot be computed are flagged there by column; without it computeLines runs, and its
// refusal reaches the caller as an exception. False means the table has no calculated lines, and
// row then holds just the stored values.
bool evaluate(TDB &db, TTable &t, double *row, std::vector<char> *uncomputed)
{
    const Table &def = t.def();
    readStored(t, row);
    const CompiledLines *c = calculatedLines(def.name);
    // Sized before the early return, so a caller can index it by column even for a table without
    // calculated lines.
    if (uncomputed)
        uncomputed->assign(def.columns.size(), 0);
    if (!c)
        return false;
    Operands ops;
    readCompanions(db, *c, ops);
    if (uncomputed)
        computeLinesPartial(*c, row, *uncomputed, ops.opening, ops.increase, ops.decrease);
    else
        computeLines(*c, row, ops.opening, ops.increase, ops.decrease);
    return true;
}

} // namespace

bool evaluateCurrent(TDB &db, TTable &t, double *row) { return evaluate(db, t, row, nullptr); }

bool evaluateCurrent(TDB &db, TTable &t, double *row, std::vector<char> &uncomputed)
{
    return evaluate(db, t, row, &uncomputed);
}

namespace {

// The current rows of TDB's tables (edit buffers included) as stored rows,
// each read once when first asked for.
class CurrentRows final : public StoredRows {
public:
    explicit CurrentRows(TDB &db) : db_(db) {}
    const double *values(const Table &def) const override
    {
        // Tables are matched by the address of their catalogue entry. A missing row is remembered
        // too, as a null pointer, so that table is not asked again by the same object.
        for (const auto &[t, row] : read_)
            if (t == &def)
                return row ? row->data() : nullptr;
        TTable &t = db_.table(def.name);
        std::unique_ptr<std::array<double, kMaxLineColumns>> row;
        if (hasRow(t)) {
            row = std::make_unique<std::array<double, kMaxLineColumns>>();
            readStored(t, row->data());
        }
        read_.emplace_back(&def, std::move(row));
        return read_.back().second ? read_.back().second->data() : nullptr;
    }
    // Asks the table itself rather than the values read earlier, because those turn NULL into 0
    // and the difference would be lost.
    bool isEmpty(const Table &def, int column) const override
    {
        TTable &t = db_.table(def.name);
        return !hasRow(t) || t.isNull(column);
    }

private:
    TDB &db_;
    // The rows are held by pointer so that growth of the vector does not move them: values() hands
    // out addresses that callers keep while they ask for further tables.
    mutable std::vector<std::pair<const Table *, std::unique_ptr<std::array<double, kMaxLineColumns>>>> read_;
};

// A calculated line is empty only when everything it is made of is empty, followed down through
// other calculated lines to the stored columns. For a total of two entered lines, NULL and NULL
// give empty, while NULL and a stored 0 do not. The recursion ends only as long as no line depends
// on itself.
bool emptyLine(const StoredRows &rows, const Table &def, const CompiledLines *c, int column)
{
    if (!c || !isCalculated(def.columns[size_t(column)].kind))
        return rows.isEmpty(def, column);
    // A carried line takes its emptiness from one column in each of the three companions; whatever
    // the closing table itself stores there is not looked at.
    for (const CompiledLines::Carry &k : c->carries)
        if (k.target == column)
            return rows.isEmpty(*c->opening, k.opening) && rows.isEmpty(*c->increase, k.increase)
                   && rows.isEmpty(*c->decrease, k.decrease);
    for (const CompiledLines::Line &l : c->lines)
        if (l.target == column) {
            // A line's operands are a run in the shared terms list: first 4 and count 3 visit
            // terms 4, 5 and 6.
            for (int i = l.first; i < l.first + l.count; ++i)
                if (!emptyLine(rows, def, c, c->terms[size_t(i)].column))
                    return false;
            return true;
        }
    // A calculated column that is the target of neither a carry nor a line counts as empty.
    return true;
}

int lineIndex(const Table &def, std::string_view column)
{
    const int index = def.indexOf(column);
    // Refusing an unknown name here lets callers use the result as an array index without a
    // further check.
    if (index < 0)
        throw Error("В таблице " + std::string(def.name) + " нет строки " + std::string(column));
    return index;
}

// The companions' rows of a closing table (nullptr each for none or another table).
struct Companions {
    const double *opening = nullptr, *increase = nullptr, *decrease = nullptr;
};
Companions companionsOf(const StoredRows &rows, const CompiledLines *c)
{
    if (!c || !c->isClosing())
        return {};
    return {rows.values(*c->opening), rows.values(*c->increase), rows.values(*c->decrease)};
}

} // namespace

bool lineIsEmpty(const StoredRows &rows, std::string_view table, std::string_view column)
{
    const Table &def = kesti::table(table);
    return emptyLine(rows, def, calculatedLines(table), lineIndex(def, column));
}

bool lineIsEmpty(TDB &db, std::string_view table, std::string_view column)
{
    return lineIsEmpty(CurrentRows(db), table, column);
}

bool formHasRow(const StoredRows &rows, std::string_view table)
{
    if (rows.values(kesti::table(table)))
        return true;
    // A closing table without a row of its own still has figures to show when at least one
    // companion has a row, since its lines are carried from them.
    const CompiledLines *c = calculatedLines(table);
    if (!c || !c->isClosing())
        return false;
    for (const Table *companion : {c->opening, c->increase, c->decrease})
        if (rows.values(*companion))
            return true;
    return false;
}

bool formHasRow(TDB &db, std::string_view table) { return formHasRow(CurrentRows(db), table); }

// A computed line is worked out afresh in Amount, ignoring any value stored for it; another column
// is converted from its stored double. A table without a row gives zeros as input. A stored value
// outside the range of Amount throws an error naming the line and the table.
Amount lineAmount(const StoredRows &rows, std::string_view table, std::string_view column)
{
    const Table &def = kesti::table(table);
    const int index = lineIndex(def, column);
    if (def.columns.size() > size_t(kMaxLineColumns))
        throw Error("Слишком много столбцов в таблице " + std::string(def.name));
    std::array<double, kMaxLineColumns> row{};
    if (const double *stored = rows.values(def))
        std::copy(stored, stored + def.columns.size(), row.begin());
    const CompiledLines *c = calculatedLines(table);
    if (c && std::find(c->targets.begin(), c->targets.end(), index) != c->targets.end()) {
        const Companions ops = companionsOf(rows, c);
        std::array<Amount, kMaxLineColumns> amounts{};
        computeLineAmounts(*c, row.data(), amounts.data(), ops.opening, ops.increase, ops.decrease);
        return amounts[size_t(index)];
    }
    Amount a;
    if (!Amount::tryFromDouble(row[size_t(index)], a))
        throw Error("Строка " + std::string(column) + " таблицы " + std::string(table) + " " + Amount::kRangeText);
    return a;
}

Amount lineAmount(TDB &db, std::string_view table, std::string_view column)
{
    return lineAmount(CurrentRows(db), table, column);
}

void evaluateStored(const StoredRows &rows, const Table &def, double *row)
{
    if (def.columns.size() > size_t(kMaxLineColumns))
        throw Error("Слишком много столбцов в таблице " + std::string(def.name));
    // Clears the full kMaxLineColumns, not just the table's columns, so the caller's buffer must
    // have room for that many.
    std::fill(row, row + kMaxLineColumns, 0.0);
    if (const double *stored = rows.values(def))
        std::copy(stored, stored + def.columns.size(), row);
    if (const CompiledLines *c = calculatedLines(def.name)) {
        const Companions ops = companionsOf(rows, c);
        computeLines(*c, row, ops.opening, ops.increase, ops.decrease);
    }
}

void checkLines(TDB &db, TTable &t)
{
    if (!calculatedLines(t.def().name))
        return;
    // The computed values are thrown away; the call matters only for the exception raised when a
    // line cannot be computed.
    std::array<double, kMaxLineColumns> row{};
    evaluateCurrent(db, t, row.data());
}

void refuseLinesOutOfRange(TDB &db)
{
    // The check holds a reference to db, not a copy.
    db.setRowCheck([&db](TTable &t) { checkLines(db, t); });
}

void reportUncomputedRows(TDB &db, QObject *context, std::function<void(const QString &)> say)
{
    for (TTable *s : db.statementTables()) {
        if (!calculatedLines(s->def().name))
            continue;
        // With context given, the connection ends when that object is destroyed. The lambda refers
        // to db, which therefore has to outlive the connection.
        QObject::connect(s, &TTable::afterScroll, context, [&db, s, say] {
            // A row being edited is passed over, so moving to a row reports only what is already
            // stored in it.
            if (s->isEditing() || !hasRow(*s))
                return;
            // The error is turned into a message here because an exception must not leave a slot
            // through Qt's signal delivery.
            try {
                checkLines(db, *s);
            } catch (const Error &e) {
                say(QString::fromUtf8(e.what()));
            }
        });
    }
}

void recalculateClosing(TDB &db, std::string_view name)
{
    const CompiledLines *c = calculatedLines(name);
    if (!c || !c->isClosing())
        throw Error("Таблица " + std::string(name) + " не является таблицей остатков на конец периода");
    TTable &t = db.table(name);
    // Runs before edit(), so a refusal leaves the table in the state it was in.
    checkLines(db, t);   // whether or not every post checks its row
    // No field is written between edit() and post(): the change of state is what makes the entry
    // cells compute a closing table's lines again. A table already in editing keeps its buffer and
    // is simply posted.
    if (!t.isEditing())
        t.edit();
    t.post();
}

} // namespace kesti
