// Evaluation of the compiled lines on plain arrays of doubles, in
// four-decimal amounts. Everything is computed into a scratch array first,
// so a failure leaves the row as it was.
#include "entry/amount.h"
#include "entry/amount_rounding.h"
#include "entry/calculated_lines.h"

#include <string>

namespace kesti {
namespace {

[[noreturn]] void outOfRange(const Table &t, int column, bool total)
{
    std::string m = total ? "Итог строки " : "Сумма в строке ";
    m += t.columns[column].name;
    m += " таблицы ";
    m += t.name;
    m += ' ';
    m += Amount::kRangeText;
    m += "; расчётные строки не пересчитаны";
    throw Error(m);
}

inline Amount read(const Table &t, const double *row, int column)
{
    if (!row)
        return Amount();
    std::int64_t count;
    if (!rounding::toCount(row[column], count))
        outOfRange(t, column, false);
    return Amount::fromCount(count);
}

} // namespace

void computeLines(const CompiledLines &c, double *row, const double *opening,
                  const double *increase, const double *decrease)
{
    const rounding::NearestRounding nearest;
    Amount scratch[kMaxLineColumns];

    for (int col : c.inputs)
        scratch[col] = read(*c.table, row, col);

    for (const CompiledLines::Carry &k : c.carries) {
        Amount sum;
        if (!Amount::tryAdd(read(*c.opening, opening, k.opening),
                            read(*c.increase, increase, k.increase), sum)
            || !Amount::trySub(sum, read(*c.decrease, decrease, k.decrease), sum))
            outOfRange(*c.table, k.target, true);
        scratch[k.target] = sum;
    }

    const CompiledLines::Term *terms = c.terms.data();
    for (const CompiledLines::Line &l : c.lines) {
        Amount sum;
        bool ok = true;
        for (const CompiledLines::Term *t = terms + l.first, *end = t + l.count; t != end; ++t)
            ok &= t->negative ? Amount::trySub(sum, scratch[t->column], sum)
                              : Amount::tryAdd(sum, scratch[t->column], sum);
        if (!ok)
            outOfRange(*c.table, l.target, true);
        scratch[l.target] = sum;
    }

    for (int col : c.targets)
        row[col] = scratch[col].toDouble();
}

} // namespace kesti
