/*
 * Builds the tabs of the typing window from an embedded table and derives totals from typed
 * amounts. The tabs are built once and point at the shared catalogue entries instead of copying
 * them. Totals are worked out in catalogue order from results already written, and an amount that
 * was not given stays absent instead of turning into zero.
 */
#include "import/modernentry.h"

#include <cstdlib>

namespace kesti::import {

namespace {

std::vector<ModernEntryTab> loadTabs()
{
    std::vector<ModernEntryTab> tabs;
    // Row lists are held back until the whole table is read, so "@rows" may stand before the
    // "@tab" it applies to.
    std::vector<std::vector<std::string>> only;
    for (const auto &row : tableRows(embeddedTable("modern-entry.tsv"))) {
        if (row[0] == "@tab" && row.size() >= 4) {
            ModernEntryTab t{row[1], QString::fromStdString(row[2]), {}, {}};
            for (size_t i = 3; i < row.size(); ++i) {
                // Only the first colon separates the column from its heading, so a heading may
                // contain colons itself.
                const size_t colon = row[i].find(':');
                ModernColumn c;
                if (colon == std::string::npos || !parseModernColumn(row[i].substr(0, colon), c))
                    throw Error("modern-entry.tsv: графа «" + row[i] + "» не разобрана");
                t.columns.emplace_back(c, QString::fromStdString(row[i].substr(colon + 1)));
            }
            tabs.push_back(std::move(t));
        } else if (row[0] == "@rows" && row.size() >= 3) {
            only.push_back(row);
        } else {
            throw Error("modern-entry.tsv: строка «" + row[0] + "» не разобрана");
        }
    }
    for (ModernEntryTab &t : tabs) {
        const std::vector<std::string> *codes = nullptr;
        // A list can name a form or a single caption, which lets two tabs of one form show
        // different lines. When several match, the last one wins.
        for (const auto &o : only)
            if (o[1] == t.form || QString::fromStdString(o[1]) == t.caption)
                codes = &o;
        if (codes) {
            for (size_t i = 2; i < codes->size(); ++i) {
                const ModernLine *l = modernLine(std::atoi((*codes)[i].c_str()));
                if (!l)
                    throw Error("modern-entry.tsv: нет строки " + (*codes)[i]);
                t.lines.push_back(l);
            }
        } else {
            for (const ModernLine &l : modernLines())
                if (l.form == t.form)
                    t.lines.push_back(&l);
        }
    }
    return tabs;
}

} // namespace

const std::vector<ModernEntryTab> &modernEntryTabs()
{
    static const std::vector<ModernEntryTab> tabs = loadTabs();
    return tabs;
}

std::optional<Amount> computedTotal(const ModernLine &total, ModernColumn column, const ModernStatements &values)
{
    // Stays empty until the first given term: 300, an absent line and a subtracted 50 give 250,
    // while no given terms give no total.
    std::optional<Amount> sum;
    for (const ModernLine::Term &t : total.sum) {
        const std::optional<Amount> v = values.checked(t.code, column);
        if (!v)
            continue;
        Amount r = sum.value_or(Amount());
        if (!(t.negative ? Amount::trySub(r, *v, r) : Amount::tryAdd(r, *v, r)))
            throw Refusal(15, QStringLiteral("Сумма %1 (%2) слишком велика.").arg(total.code).arg(total.name));
        sum = r;
    }
    return sum;
}

ModernStatements withTotals(const ModernStatements &typed)
{
    ModernStatements out;
    for (const ModernLine &l : modernLines()) {
        for (ModernColumn c : modernColumns()) {
            // Totals read from out, not typed, so an amount typed on a total line is ignored. A
            // total listed before one of its terms would miss that term.
            const std::optional<Amount> v = l.sum.empty() ? typed.value(l.code, c) : computedTotal(l, c, out);
            if (v)
                out.add(l.code, c, *v);
        }
    }
    return out;
}

} // namespace kesti::import
