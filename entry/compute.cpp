// Evaluation of the compiled lines on plain arrays of doubles, in
// four-decimal amounts. Everything is computed into a scratch array first,
// so a failure leaves the row as it was.
#include "entry/amount.h"
#include "entry/amount_rounding.h"
#include "entry/calculated_lines.h"

#include <string>

namespace kesti {
namespace {

AmountRangeError outOfRange(const Table &t, int column, bool total)
{
    std::string m = total ? "Итог строки " : "Сумма в строке ";
    m += t.columns[column].name;
    m += " таблицы ";
    m += t.name;
    m += ' ';
    m += Amount::kRangeText;
    m += "; расчётные строки не пересчитаны";
    return AmountRangeError(m, t, column, total);
}

// The first failure of an evaluation: the line at fault.
struct Fault {
    const Table *table = nullptr;
    int column = -1;
    bool total = false;
};

// A null row reads as zero and succeeds, so a carry whose opening row is null becomes 0 + increase
// - decrease. On failure out is left alone, and the fault is recorded unless an earlier one is
// already there.
inline bool read(const Table &t, const double *row, int column, Amount &out, Fault &fault)
{
    if (!row) {
        out = Amount();
        return true;
    }
    std::int64_t count;
    if (!rounding::toCount(row[column], count)) {
        if (!fault.table)
            fault = {&t, column, false};
        return false;
    }
    out = Amount::fromCount(count);
    return true;
}

// Evaluates every line into scratch; bad[column] marks what could not be
// computed (an operand out of range, or an overflow), and its dependants.
// Returns false when anything could not.
bool evaluate(const CompiledLines &c, const double *row, const double *opening, const double *increase,
              const double *decrease, Amount *scratch, char *bad, Fault &fault)
{
    bool all = true;
    for (int col : c.inputs) {
        bad[col] = !read(*c.table, row, col, scratch[col], fault);
        all &= !bad[col];
    }
    for (const CompiledLines::Carry &k : c.carries) {
        Amount o, i, d, sum;
        const bool ok = read(*c.opening, opening, k.opening, o, fault)
                        & read(*c.increase, increase, k.increase, i, fault)
                        & read(*c.decrease, decrease, k.decrease, d, fault);
        bad[k.target] = !ok;
        // The intermediate sum is checked too: if opening + increase overflows, the line fails
        // even when the decrease would have brought it back. With 100, 30 and 20 the sum is 130,
        // then 110.
        if (ok && (!Amount::tryAdd(o, i, sum) || !Amount::trySub(sum, d, sum))) {
            bad[k.target] = 1;
            if (!fault.table)
                fault = {c.table, k.target, true};
        }
        all &= !bad[k.target];
        scratch[k.target] = sum;
    }
    const CompiledLines::Term *terms = c.terms.data();
    for (const CompiledLines::Line &l : c.lines) {
        Amount sum;
        bool ok = true, operands = true;
        for (const CompiledLines::Term *t = terms + l.first, *end = t + l.count; t != end; ++t) {
            operands &= !bad[t->column];
            ok &= t->negative ? Amount::trySub(sum, scratch[t->column], sum)
                              : Amount::tryAdd(sum, scratch[t->column], sum);
        }
        // A bad operand has already recorded its fault where it failed, so only an overflow among
        // good operands is new. A bad A111 spoils A110, A190, A300 and A4, and if nothing failed
        // earlier the error names A111.
        if (operands && !ok && !fault.table)
            fault = {c.table, l.target, true};
        bad[l.target] = !(ok && operands);
        all &= !bad[l.target];
        // Stored even when the line is bad, so an entry of scratch means something only together
        // with its flag in bad.
        scratch[l.target] = sum;
    }
    return all;
}

} // namespace

void computeLines(const CompiledLines &c, double *row, const double *opening,
                  const double *increase, const double *decrease)
{
    const rounding::NearestRounding nearest;
    Amount scratch[kMaxLineColumns];
    char bad[kMaxLineColumns] = {};
    Fault fault;
    // evaluate() returns false only after a fault was recorded, so fault.table is set here. The
    // throw comes before the first write to row.
    if (!evaluate(c, row, opening, increase, decrease, scratch, bad, fault))
        throw outOfRange(*fault.table, fault.column, fault.total);
    for (int col : c.targets)
        row[col] = scratch[col].toDouble();
}

// The caller's array serves as scratch, so it is partly overwritten even when this throws. It is
// indexed by the table's column numbers, and columns that no rule touches keep what they held.
void computeLineAmounts(const CompiledLines &c, const double *row, Amount *amounts, const double *opening,
                        const double *increase, const double *decrease)
{
    const rounding::NearestRounding nearest;
    char bad[kMaxLineColumns] = {};
    Fault fault;
    if (!evaluate(c, row, opening, increase, decrease, amounts, bad, fault))
        throw outOfRange(*fault.table, fault.column, fault.total);
}

// A calculated column that failed keeps its old value in row; the others are written. uncomputed
// gets one entry per table column and marks failed calculated lines, while an entered operand that
// is out of range is not marked itself.
bool computeLinesPartial(const CompiledLines &c, double *row, std::vector<char> &uncomputed,
                         const double *opening, const double *increase, const double *decrease)
{
    const rounding::NearestRounding nearest;
    Amount scratch[kMaxLineColumns];
    char bad[kMaxLineColumns] = {};
    Fault fault;
    const bool all = evaluate(c, row, opening, increase, decrease, scratch, bad, fault);
    uncomputed.assign(c.table->columns.size(), 0);
    for (int col : c.targets) {
        uncomputed[size_t(col)] = bad[col];
        if (!bad[col])
            row[col] = scratch[col].toDouble();
    }
    return all;
}

} // namespace kesti
