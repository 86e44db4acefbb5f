// Quarterly dynamics of assets (2.19) and of sources (2.20): the balance
// at the five quarterly dates, shares, quarterly and yearly growth.
#include "analysis/analyses.h"

#include <vector>

namespace kesti::analysis {

namespace {

// A row is either a sum of lines or the share of one earlier row in another.
struct DynRow {
    std::vector<const char *> lines;   // empty for a share row
    // Both are indexes into the same table and must point above this row, because atDate fills the
    // rows from the top. A part of -1 marks a sum row.
    int part = -1;
    int whole = -1;
};

// The indexes count from 0: row 2 is row 1 as a percentage of row 0, row 8 is row 7 as a
// percentage of row 5. Inserting a row shifts the indexes that point past it.
const std::vector<DynRow> kAssets = {
    {{"A300"}},
    {{"A190"}},
    {{}, 1, 0},
    {{"A120"}},
    {{}, 3, 0},
    {{"A290"}},
    {{}, 5, 0},
    {{"A210", "A220"}},
    {{}, 7, 5},
    {{"A260"}},
    {{}, 9, 5},
    {{"A230", "A240", "A270"}},
    {{}, 11, 5},
};

const std::vector<DynRow> kSources = {
    {{"P700"}},
    {{"P490"}},
    {{}, 1, 0},
    {{"P590", "P690"}},
    {{}, 3, 0},
    {{"P590"}},
    {{}, 5, 3},
    {{"P690"}},
    {{}, 7, 3},
    {{"P610"}},
    {{}, 9, 3},
    {{"P620"}},
    {{}, 11, 3},
    {{"P630", "P640", "P650", "P660"}},
    {{}, 13, 3},
};

Array atDate(const Row &r, const std::vector<DynRow> &rows)
{
    Array a(rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        const DynRow &d = rows[k];
        if (d.part >= 0) {
            // With 30 in the part row and 120 in the whole row the share is 25.
            a[k] = guarded([&] { return checked(quotient(a[size_t(d.part)], a[size_t(d.whole)]) * 100); });
            continue;
        }
        bool first = true;
        for (const char *line : d.lines) {
            a[k] = first ? Ext(r[line]) : a[k] + r[line];
            first = false;
        }
    }
    return a;
}

// Relative change in percent, for share rows too: a share going from 40 to 50 grows by 25, not by
// 10.
Ext growth(Ext to, Ext from)
{
    return guarded([&] { return checked(quotient(to, from) * 100 - 100); });
}

// Returns ten arrays in a fixed order: the five dates as listed in kTables, the growth of the four
// quarters, the growth over the year.
Arrays dynamics(Source &src, const std::vector<DynRow> &rows)
{
    static const char *const kTables[5] = {"BALANS_OLD", "BALANS_04", "BALANS_07", "BALANS_10", "BALANS"};
    Arrays out;
    out.reserve(10);
    for (const char *t : kTables)
        out.push_back(atDate(src.row(t), rows));
    const size_t n = rows.size();
    Array q1(n), q2(n), q3(n), q4(n), year(n);
    for (size_t k = 0; k < n; ++k) {
        q1[k] = growth(out[1][k], out[0][k]);
        q2[k] = growth(out[2][k], out[1][k]);
        q3[k] = growth(out[3][k], out[2][k]);
        q4[k] = growth(out[4][k], out[3][k]);
        year[k] = growth(out[4][k], out[0][k]);
    }
    for (Array *a : {&q1, &q2, &q3, &q4, &year})
        out.push_back(std::move(*a));
    return out;
}

} // namespace

Arrays computeT2_19(Source &src) { return dynamics(src, kAssets); }
Arrays computeT2_20(Source &src) { return dynamics(src, kSources); }

} // namespace kesti::analysis
