// The calculated lines hooked into the table objects of TDB.
#include "data/tdb.h"
#include "entry/calculated_lines.h"

#include <algorithm>
#include <array>
#include <string>

namespace kesti {
namespace {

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
    for (const CompiledLines::Carry &k : carries)
        buf[k.*column] = t.asDouble(k.*column);
    return buf;
}

void onRecalc(TDB &db, TTable &t, RecalcReason reason)
{
    const CompiledLines *c = calculatedLines(t.def().name);
    if (!c)
        return;
    // A closing table follows its companions only when its own row is read,
    // put into editing or posted; typing in a companion leaves it alone.
    // Other tables follow their own row as it is read and typed; posting
    // recomputes it once more so that a row whose amounts are out of range
    // fails before it is written instead of becoming a row that cannot be
    // read back.
    const bool wanted = c->isClosing() ? reason != RecalcReason::Changed
                                       : reason != RecalcReason::Edit;
    if (wanted)
        recomputeLines(db, t);
}

} // namespace

bool evaluateCurrent(TDB &db, TTable &t, double *row)
{
    const Table &def = t.def();
    if (def.columns.size() > size_t(kMaxLineColumns))
        throw Error("Слишком много столбцов в таблице " + std::string(def.name));
    const bool own = hasRow(t);
    for (size_t col = 0; col < def.columns.size(); ++col)
        row[col] = own && def.columns[col].type == ColumnType::Double ? t.asDouble(int(col)) : 0.0;
    const CompiledLines *c = calculatedLines(def.name);
    if (!c)
        return false;
    if (!c->isClosing()) {
        computeLines(*c, row);
        return true;
    }
    std::array<double, kMaxLineColumns> o{}, i{}, d{};
    computeLines(*c, row,
                 readCompanion(db, c->opening, o.data(), c->carries, &CompiledLines::Carry::opening),
                 readCompanion(db, c->increase, i.data(), c->carries, &CompiledLines::Carry::increase),
                 readCompanion(db, c->decrease, d.data(), c->carries, &CompiledLines::Carry::decrease));
    return true;
}

void recomputeLines(TDB &db, TTable &t)
{
    const CompiledLines *c = calculatedLines(t.def().name);
    if (!c || !hasRow(t))
        return;
    std::array<double, kMaxLineColumns> row{};
    evaluateCurrent(db, t, row.data());
    for (int col : c->targets)
        t.setCalculated(col, row[col]);
}

void installCalculatedLines(TDB &db)
{
    db.setRecalcHook([&db](TTable &t, RecalcReason reason) { onRecalc(db, t, reason); });
}

void recalculateClosing(TDB &db, std::string_view name)
{
    const CompiledLines *c = calculatedLines(name);
    if (!c || !c->isClosing())
        throw Error("Таблица " + std::string(name) + " не является таблицей остатков на конец периода");
    TTable &t = db.table(name);
    if (!t.isEditing())
        t.startEditing();
    t.post();
    // The hook has done this already when it is installed; the result must
    // not depend on that.
    recomputeLines(db, t);
}

} // namespace kesti
