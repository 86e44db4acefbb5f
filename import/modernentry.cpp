/*
 * Describes the tabs of the typing window, completes typed amounts with their totals and explains
 * why a typed text is no valid amount. The tabs come from an embedded table and point at the
 * shared entries of modernLines. withTotals walks those entries in table order and has
 * computedTotal add up what it has already written, so a total must stand after its parts in the
 * table. amountProblem works on the raw text alone and needs none of this.
 */
#include "import/modernentry.h"

#include "entry/numbertext.h"

#include <QLocale>

#include <cstdlib>

namespace kesti::import {

namespace {

std::vector<ModernEntryTab> loadTabs()
{
    std::vector<ModernEntryTab> tabs;
    // The @rows are collected first and matched afterwards, so they may stand before or after
    // their @tab.
    std::vector<std::vector<std::string>> only;
    for (const auto &row : tableRows(embeddedTable("modern-entry.tsv"))) {
        if (row[0] == "@tab" && row.size() >= 4) {
            ModernEntryTab t{row[1], QString::fromStdString(row[2]), {}, {}};
            for (size_t i = 3; i < row.size(); ++i) {
                // Only the first colon separates, so a caption may contain others.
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
        // A match by form serves every tab of that form, one by caption a single tab among
        // several. When more than one row matches, the last wins.
        for (const auto &o : only)
            if (o[1] == t.form || QString::fromStdString(o[1]) == t.caption)
                codes = &o;
        if (codes) {
            // The lines appear in the order of the codes here; without such a row, a tab gets all
            // lines of its form in table order.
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

// Gives no value when none of the parts has one, so an untouched column stays blank instead of
// showing 0. Parts that cancel out do give 0.
std::optional<Amount> computedTotal(const ModernLine &total, ModernColumn column, const ModernStatements &values)
{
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
            // A total is computed from out, not from typed, so totals of totals work and an amount
            // typed on a total line is ignored.
            const std::optional<Amount> v = l.sum.empty() ? typed.value(l.code, c) : computedTotal(l, c, out);
            if (v)
                out.add(l.code, c, *v);
        }
    }
    return out;
}

// An empty result means no problem, and blank text counts as none. The tests run from the most
// telling message to the least: letters, then a foreign sign, then the parse, then size and
// decimals.
QString amountProblem(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    QString letters, other;
    for (const QChar c : text) {
        if (c.isLetter())
            letters += c;
        else if (!c.isDigit() && !QStringLiteral(",.+- \u00a0\u202f\u2212").contains(c) && other.isEmpty())
            other = c;
    }
    if (!letters.isEmpty())
        return QStringLiteral("это не число: в нем %1 «%2»")
            .arg(letters.size() == 1 ? QStringLiteral("буква") : QStringLiteral("буквы"), letters);
    if (!other.isEmpty())
        return QStringLiteral("это не число: знак «%1» в сумме не пишется").arg(other);
    // Significant digits, and those after the separator: a double holds 15
    // exactly, an amount four decimals.
    int significant = 0, decimals = 0;
    bool after = false, leading = true;
    for (const QChar c : text) {
        if (c == u',' || c == u'.') {
            after = true;
        } else if (c.isDigit()) {
            // Zeros before the first other digit are not significant but do count as decimals:
            // "0,0012" has two significant digits and four decimals, and passes both limits.
            leading = leading && c == u'0';
            significant += leading ? 0 : 1;
            decimals += after ? 1 : 0;
        }
    }
    const std::optional<double> v = parseUserNumber(text);
    if (!v) {
        const QChar group = QLocale().groupSeparator().isEmpty() ? QChar() : QLocale().groupSeparator().front();
        const qsizetype point = text.indexOf(group);
        // Where the locale groups digits with a point, "1.234" has one separator with three digits
        // after it and may mean 1234 or 1,234, so the user is told of both readings.
        if ((group == u'.' || group == u',') && point > 0 && text.count(group) == 1 && text.size() - point - 1 == 3)
            return QStringLiteral("это не число: «%1» можно прочесть и как целое, и как дробь").arg(text);
        return QStringLiteral("это не число");
    }
    if (significant > 15)
        return QStringLiteral("слишком много цифр: в сумме не больше 15 значащих цифр, здесь %1").arg(significant);
    Amount a;
    if (!Amount::tryFromDouble(*v, a))
        return QStringLiteral("слишком много цифр: сумма ") + QString::fromUtf8(Amount::kRangeText);
    if (decimals > 4)
        return QStringLiteral("больше четырех знаков после запятой");
    return {};
}

} // namespace kesti::import
