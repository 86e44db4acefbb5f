/*
 * Reads a table of rules into an OldMapping and applies it to checked modern statements, which
 * gives the rows of the old tables. Names, codes and lines are tested while the rules are parsed,
 * so that the mapping can look up columns by index afterwards. Mapping has a fixed order: rules
 * fill rows, sums add part tables into their target, calculated totals are computed from those
 * rows and compared with the modern ones, and the capital closings are balanced last. A faulty
 * rule table ends in Error, statements that cannot be mapped in Refusal. The functions at the end
 * word the same parsed terms as Russian sentences.
 */
#include "import/mapper.h"

#include <cctype>

#include "entry/calculated_lines.h"

#include <QRegularExpression>

#include <array>
#include <cstdlib>
#include <functional>
#include <set>

namespace kesti::import {

namespace {

using Term = OldMapping::Term;

// Empty pieces are kept, so "A++B" gives three pieces and an empty text gives one empty piece. The
// result therefore has at least one element, and callers test its size to see whether a separator
// was there.
std::vector<std::string> splitOn(const std::string &text, char sep)
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (true) {
        const size_t at = text.find(sep, pos);
        out.push_back(text.substr(pos, at == std::string::npos ? std::string::npos : at - pos));
        if (at == std::string::npos)
            return out;
        pos = at + 1;
    }
}

// "3200.UK-|3200.SA|+pos(4490)".
std::vector<Term> parseExpression(const std::string &text, const std::string &where)
{
    // The example above gives three terms: the value of 3200 in column UK, the magnitude of 3200
    // in column SA marked negative, and 4490 taken only when positive, with no column of its own.
    std::vector<Term> terms;
    size_t i = 0;
    auto fail = [&] { throw Error(where + ": выражение «" + text + "» не разобрано"); };
    while (i < text.size()) {
        Term t;
        // The sign is optional before the first term only. Between terms it is required, which is
        // also what refuses leftovers of the term before, such as a sixth digit.
        if (text[i] == '+' || text[i] == '-')
            t.negative = text[i++] == '-';
        else if (!terms.empty())
            fail();
        std::string close;
        if (text.compare(i, 1, "|") == 0) {
            t.kind = Term::Kind::Magnitude;
            close = "|";
            i += 1;
        } else if (text.compare(i, 4, "pos(") == 0 || text.compare(i, 4, "neg(") == 0) {
            t.kind = text[i] == 'p' ? Term::Kind::Positive : Term::Kind::Negative;
            close = ")";
            i += 4;
            // The first closing bracket ends the term, so pos( ) and neg( ) cannot be nested: the
            // inner text would be cut short and refused.
            const size_t end = text.find(')', i);
            if (end == std::string::npos)
                fail();
            const std::string inside = text.substr(i, end - i);
            // An operator past the first character means a sum inside the brackets:
            // "pos(1210-1220)" is parsed by recursion, while "pos(1210)" goes on to the
            // single-code path below with its bracket still to be matched.
            if (inside.find_first_of("+-", 1) != std::string::npos) {
                t.inner = parseExpression(inside, where);
                // The code and column steps are skipped here, so a column cannot follow the
                // bracket; columns belong to the terms inside it.
                i = end + 1;
                terms.push_back(t);
                continue;
            }
        }
        // Four digits, five for a line the filer writes in (modern-lines.tsv).
        size_t digits = 0;
        while (i + digits < text.size() && digits < 5 && std::isdigit(static_cast<unsigned char>(text[i + digits])))
            ++digits;
        if (digits < 4)
            fail();
        // At most five digits reach atoi, so the number cannot overflow.
        t.code = std::atoi(text.substr(i, digits).c_str());
        // An unknown code is refused while the rules are read, rather than passing later as a line
        // the filer left blank.
        if (!modernLine(t.code))
            throw Error(where + ": нет строки " + std::to_string(t.code) + " в modern-lines.tsv");
        i += digits;
        if (i < text.size() && text[i] == '.') {
            ModernColumn c;
            // A column is a dot and exactly two characters. The length is tested first, so that a
            // text ending in ".Y" is refused and not read as a shorter name.
            if (i + 3 > text.size() || !parseModernColumn(text.substr(i + 1, 2), c))
                fail();
            t.column = c;
            i += 3;
        }
        // For |…| and for brackets around one code the closing sign must follow at once, after the
        // optional column: "|3200.SA|" passes, "|3200.SA" does not.
        if (!close.empty()) {
            if (text.compare(i, 1, close) != 0)
                fail();
            ++i;
        }
        terms.push_back(t);
    }
    // An expression has at least one term; an empty cell in the rule table is an error and not a
    // rule that gives nothing.
    if (terms.empty())
        fail();
    return terms;
}

// BASIS is refused along with unknown names, so no rule can write to it or read from it. Callers
// keep the address of the result, and tables are told apart by that address from then on.
const Table &knownTable(const std::string &name, const std::string &where)
{
    const Table *t = findTable(name);
    if (!t || t->set == ColumnSet::Basis)
        throw Error(where + ": неизвестная таблица «" + name + "»");
    return *t;
}

// Throws where indexOf would give a negative number, so callers may cast the result to size_t and
// index columns directly.
int column(const Table &t, const std::string &line, const std::string &where)
{
    const int c = t.indexOf(line);
    if (c < 0)
        throw Error(where + ": в таблице " + std::string(t.name) + " нет строки " + line);
    return c;
}

// what names the sum in a refusal; built only then (asked for every rule of
// every file).
using What = std::function<QString()>;
// Declared ahead because termValue and evaluate call each other for bracketed sums. An empty
// result means that nothing was given, which callers treat differently from a sum of zero.
std::optional<Amount> evaluate(const ModernStatements &s, const std::vector<Term> &terms,
                               std::optional<ModernColumn> groupColumn, const What &what);

// The value of a term, and whether it counts as given.
std::optional<Amount> termValue(const ModernStatements &s, const Term &t, std::optional<ModernColumn> groupColumn,
                                const What &what)
{
    std::optional<Amount> v;
    if (!t.inner.empty()) {
        v = evaluate(s, t.inner, groupColumn, what);
    } else {
        // The term's own column wins over the group's. With neither, the term counts as not given.
        const std::optional<ModernColumn> col = t.column ? t.column : groupColumn;
        if (!col)
            return std::nullopt;
        v = s.value(t.code, *col);
    }
    if (!v)
        return std::nullopt;
    const std::int64_t c = v->count();
    // With -120 a Magnitude gives 120, Positive gives nothing and Negative gives 120; with 120
    // Positive gives 120 and Negative nothing. Zero is nothing for both of the last two. Giving
    // nothing, not zero, lets a rule whose only term has the wrong sign leave its line unwritten.
    switch (t.kind) {
    case Term::Kind::Value: break;
    case Term::Kind::Magnitude: v = Amount::fromCount(c < 0 ? -c : c); break;
    case Term::Kind::Positive:
        if (c <= 0)
            return std::nullopt;
        break;
    case Term::Kind::Negative:
        if (c >= 0)
            return std::nullopt;
        v = Amount::fromCount(-c);
        break;
    }
    return v;
}

std::optional<Amount> evaluate(const ModernStatements &s, const std::vector<Term> &terms,
                               std::optional<ModernColumn> groupColumn, const What &what)
{
    // Stays empty until a term has a value. Once one has, missing terms count as zero: for A-B+C
    // with 500, 120 and nothing the result is 380, but with all three missing there is no result.
    std::optional<Amount> sum;
    for (const Term &t : terms) {
        const std::optional<Amount> v = termValue(s, t, groupColumn, what);
        if (!v)
            continue;
        Amount r = sum.value_or(Amount());
        // Both operations report overflow instead of wrapping. Only then is what() called to build
        // the name for the message.
        if (!(t.negative ? Amount::trySub(r, *v, r) : Amount::tryAdd(r, *v, r)))
            throw Refusal(15, QStringLiteral("Сумма %1 слишком велика.").arg(what()));
        sum = r;
    }
    return sum;
}

} // namespace

// Rows are read in order, and a group must be declared by @group before @form, @split or a rule
// names it. A directive with the wrong number of cells matches no branch of its own and ends as an
// unknown directive.
OldMapping parseOldMapping(std::string_view text)
{
    OldMapping m;
    for (const auto &row : tableRows(text)) {
        const std::string where = "modern-to-old.tsv, «" + row[0] + (row.size() > 1 ? "\t" + row[1] : "") + "»";
        if (row[0] == "@group" && row.size() >= 3) {
            // A second @group row with the same name adds targets to the first one's.
            auto &targets = m.groups[row[1]];
            for (size_t i = 2; i < row.size(); ++i) {
                const size_t eq = row[i].find('=');
                if (eq == std::string::npos)
                    throw Error(where + ": ожидается ТАБЛИЦА=ГРАФА");
                OldMapping::Target t{&knownTable(row[i].substr(0, eq), where), std::nullopt};
                const std::string col = row[i].substr(eq + 1);
                ModernColumn c;
                // "-" leaves the target without a column, so the terms of the group's rules must
                // name their own or they give no value.
                if (col != "-") {
                    if (!parseModernColumn(col, c))
                        throw Error(where + ": неизвестная графа «" + col + "»");
                    t.column = c;
                }
                targets.push_back(t);
            }
        } else if (row[0] == "@form" && row.size() >= 3 && (row[1] == "full" || row[1] == "simplified")) {
            for (size_t i = 2; i < row.size(); ++i) {
                if (!m.groups.count(row[i]))
                    throw Error(where + ": группа «" + row[i] + "» не объявлена");
                // True marks a group for the simplified statements, false for the full ones. A
                // group in no @form row is used for both.
                m.forms[row[i]] = row[1] == "simplified";
            }
        } else if (row[0] == "@sum" && row.size() == 3) {
            const Table *target = &knownTable(row[1], where);
            for (const std::string &name : splitOn(row[2], '+'))
                m.sums[target].push_back(&knownTable(name, where));
        } else if (row[0] == "@check" && (row.size() == 4 || (row.size() == 5 && (row[4] == "full" || row[4] == "simplified")))) {
            OldMapping::Check c{&knownTable(row[1], where), row[2], {}};
            if (row.size() == 5)
                c.simplified = row[4] == "simplified";
            // Only a calculated line can be checked, because the check compares the total computed
            // from the mapped rows with the one the filer gave.
            const Column &col = c.table->columns[size_t(column(*c.table, row[2], where))];
            if (!isCalculated(col.kind))
                throw Error(where + ": строка " + row[2] + " не вычисляется");
            const std::vector<Term> t = parseExpression(row[3], where);
            // One term with its own column is required: the check is evaluated later without a
            // group column, and a term lacking one would give no value, so the check would
            // silently be passed over.
            if (t.size() != 1 || !t[0].column)
                throw Error(where + ": ожидается КОД.ГРАФА");
            c.total = t[0];
            m.checks.push_back(c);
        } else if (row[0] == "@closing" && row.size() == 5) {
            // Split first at the plus, then the second piece at the minus: "A+B-C" gives A as
            // opening, B as increase and C as decrease. Any other shape leaves minus without its
            // two pieces and is refused.
            const std::vector<std::string> plus = splitOn(row[1], '+');
            const std::vector<std::string> minus = plus.size() == 2 ? splitOn(plus[1], '-') : std::vector<std::string>{};
            if (minus.size() != 2)
                throw Error(where + ": ожидается НАЧАЛО+ПОСТУПИЛО-ВЫБЫЛО");
            OldMapping::Closing c{&knownTable(plus[0], where), &knownTable(minus[0], where),
                                  &knownTable(minus[1], where), row[2], parseExpression(row[3], where),
                                  QString::fromStdString(row[4])};
            // Called for its exception alone: the line must exist in all three tables, since the
            // balance looks it up in each.
            for (const Table *t : {c.open, c.increase, c.decrease})
                column(*t, c.line, where);
            m.closings.push_back(std::move(c));
        } else if (row[0] == "@split" && row.size() == 5) {
            if (!m.groups.count(row[1]))
                throw Error(where + ": группа «" + row[1] + "» не объявлена");
            // The expressions are kept parsed, for the comparison, and as text, for the warning
            // when the two sides differ. A later @split for the same group replaces this one.
            m.splits[row[1]] = {parseExpression(row[2], where), parseExpression(row[3], where), row[2], row[3],
                                QString::fromStdString(row[4])};
        } else if (row[0] == "@empty" && row.size() == 3) {
            OldMapping::Empty e{splitOn(row[1], ' '), QString::fromStdString(row[2])};
            for (const std::string &t : e.tables)
                knownTable(t, where);
            m.empties.push_back(std::move(e));
        } else if (row[0].front() == '@') {
            throw Error(where + ": неизвестное указание");
        } else {
            if (row.size() < 3 || row.size() > 4)
                throw Error(where + ": строка не из трех или четырех граф");
            const auto g = m.groups.find(row[0]);
            if (g == m.groups.end())
                throw Error(where + ": группа «" + row[0] + "» не объявлена");
            // The line must be an entered one in each target table of the group, not just in the
            // first, because the rule is applied to them all. Writing to a calculated line would
            // put a value where computeLines puts its own.
            for (const OldMapping::Target &t : g->second) {
                const Column &c = t.table->columns[size_t(column(*t.table, row[1], where))];
                if (c.kind != ColumnKind::Entered)
                    throw Error(where + ": строка " + row[1] + " таблицы " + std::string(t.table->name) +
                                " не вводится (вычисляется, не предлагается или остается пустой)");
            }
            m.rules.push_back({row[0], row[1], parseExpression(row[2], where), row[2],
                               row.size() > 3 ? QString::fromStdString(row[3]) : QString()});
        }
    }
    return m;
}

// The table is parsed on the first call and shared afterwards. If parsing throws, the static stays
// uninitialised and the next call tries again.
const OldMapping &oldMapping()
{
    static const OldMapping m = parseOldMapping(embeddedTable("modern-to-old.tsv"));
    return m;
}

// Gives, for a line of an old table, the one modern code it comes from. A line filled by "1210"
// maps to 1210; one filled by "1210+1220" is left out of the result.
std::map<std::pair<const Table *, std::string>, int> singleCodes(const OldMapping &m)
{
    using Key = std::pair<const Table *, std::string>;
    std::map<Key, std::optional<int>> found;   // nullopt: not from one code
    const auto add = [&found](const Key &k, std::optional<int> code) {
        // The first code for a line is stored, and a different one later clears it. A cleared
        // entry stays empty whatever comes next, so the outcome does not depend on the order of
        // the rules.
        const auto [it, fresh] = found.emplace(k, code);
        if (!fresh && it->second != code)
            it->second.reset();
    };
    const auto single = [](const OldMapping::Term &t) {
        // The term must carry the value whole: a subtracted term, one that depends on its sign, a
        // bracketed sum or one with its own column is not the modern line itself. A magnitude is
        // accepted, as it differs in sign only.
        return t.inner.empty() && !t.negative && !t.column &&
                       (t.kind == OldMapping::Term::Kind::Value || t.kind == OldMapping::Term::Kind::Magnitude)
                   ? std::optional<int>(t.code)
                   : std::nullopt;
    };
    std::map<const Table *, std::vector<std::string>> written;
    for (const OldMapping::Rule &r : m.rules) {
        const auto g = m.groups.find(r.group);
        if (g == m.groups.end())
            continue;
        // The pages name the full form's lines: the simplified statements'
        // codes mean other lines.
        const auto form = m.forms.find(r.group);
        if (form != m.forms.end() && form->second)
            continue;
        // Codes of five digits are the program's own (the lines a filer
        // writes in beside a section, kept apart): the line is still the
        // form's four-digit one.
        std::vector<const OldMapping::Term *> terms;
        for (const OldMapping::Term &t : r.terms)
            if (t.code < 10000)
                terms.push_back(&t);
        for (const OldMapping::Target &t : g->second) {
            // "1210+12105" still counts as 1210, since the five-digit term was dropped above. Two
            // four-digit terms, or none, mark the line as having no single code.
            add({t.table, r.line}, terms.size() == 1 ? single(*terms.front()) : std::nullopt);
            written[t.table].push_back(r.line);
        }
    }
    // A line that a target table collects from its part tables has no single code, even when each
    // part has one; adding an empty code clears what a rule may have set.
    for (const auto &[sum, parts] : m.sums)
        for (const Table *part : parts)
            for (const std::string &line : written[part])
                add({sum, line}, std::nullopt);
    // Calculated lines cannot be written by rules, so their codes come from the checks instead.
    for (const OldMapping::Check &c : m.checks)
        add({c.table, c.line}, c.total.inner.empty() && !c.total.negative ? std::optional<int>(c.total.code)
                                                                          : std::nullopt);
    std::map<Key, int> out;
    for (const auto &[k, code] : found)
        if (code)
            out.emplace(k, *code);
    return out;
}

MappedTables mapStatements(const ModernStatements &s, const OldMapping &m)
{
    MappedTables out;
    // Whether each split holds for each of its tables, decided once.
    std::map<std::pair<std::string, const Table *>, bool> splitHolds;
    // A group with a split is used for a table only if both sides of the split agree in that
    // table's column; otherwise its rules write nothing there.
    auto holds = [&](const std::string &group, const OldMapping::Target &t) {
        const auto sp = m.splits.find(group);
        if (sp == m.splits.end())
            return true;
        // The answer is remembered because the question comes up for every rule of the group, and
        // the warning must be added once per table and not once per rule.
        const auto known = splitHolds.find({group, t.table});
        if (known != splitHolds.end())
            return known->second;
        const What what = [&group] { return QString::fromStdString(group); };
        const std::optional<Amount> left = evaluate(s, sp->second.left, t.column, what);
        const std::optional<Amount> right = evaluate(s, sp->second.right, t.column, what);
        // A missing left side gives false without a warning, as there is nothing to split. A left
        // side of 100 with the right side missing is a mismatch and is warned of, the right shown
        // as zero.
        const bool ok = left && left == right;
        if (left && !ok)
            out.warnings << QStringLiteral("%1 (%2 = %3, а %4 = %5): %6")
                                .arg(QString::fromLatin1(t.table->name.data(), qsizetype(t.table->name.size())),
                                     QString::fromStdString(sp->second.leftText), amountText(*left),
                                     QString::fromStdString(sp->second.rightText), amountText(right.value_or(Amount())),
                                     sp->second.warning);
        splitHolds[{group, t.table}] = ok;
        return ok;
    };
    for (const OldMapping::Rule &rule : m.rules) {
        // A group of one form's statements: the same code is another line in the other.
        if (const auto f = m.forms.find(rule.group); f != m.forms.end() && f->second != s.simplified())
            continue;
        QStringList written;
        std::vector<const Table *> tables;
        for (const OldMapping::Target &t : m.groups.at(rule.group)) {
            if (!holds(rule.group, t))
                continue;
            const QString name = QString::fromLatin1(t.table->name.data(), qsizetype(t.table->name.size()));
            const std::optional<Amount> v = evaluate(s, rule.terms, t.column, [&] {
                return name + QLatin1Char(' ') + QString::fromStdString(rule.line);
            });
            // No value leaves the line out of the row, whereas a sum that cancels out, such as
            // 100-100, is stored as zero.
            if (!v)
                continue;
            // The value is assigned, not added, so all terms of a line belong in one rule; a later
            // rule for the same table and line would replace it.
            out.rows[t.table][t.table->indexOf(rule.line)] = *v;
            written << name;
            tables.push_back(t.table);
        }
        // A rule that wrote to no table is not reported as a merge.
        if (written.isEmpty())
            continue;
        Merge merge{std::move(tables), rule};
        QString text = written.join(QStringLiteral(", ")) + QLatin1Char(' ') + QString::fromStdString(rule.line) +
                       QStringLiteral(" ← ") + QString::fromStdString(rule.expression);
        if (!rule.note.isEmpty())
            text += QStringLiteral(": ") + rule.note;
        out.merges << text;
        out.written.push_back(std::move(merge));
    }
    // This has to come after the rules, which fill the part tables, and before the totals, which
    // are computed from the target's rows as well.
    for (const auto &[target, sources] : m.sums) {
        for (const Table *source : sources) {
            const auto row = out.rows.find(source);
            if (row == out.rows.end())
                continue;
            for (const auto &[col, v] : row->second) {
                // Columns are matched by name, because the same line may stand at another index in
                // the target table.
                const int tc = target->indexOf(source->columns[size_t(col)].name);
                if (tc < 0 || target->columns[size_t(tc)].kind != ColumnKind::Entered)
                    throw Refusal(14, QStringLiteral("Внутренняя ошибка сопоставления строк: строки %1 нет среди вводимых "
                                                     "строк таблицы %2.")
                                          .arg(QString::fromLatin1(source->columns[size_t(col)].name.data()),
                                               QString::fromLatin1(target->name.data())));
                // Indexing creates the cell as zero when it is missing, so parts of 30 and 45 give
                // 75, and a value already written there is added to.
                Amount &sum = out.rows[target][tc];
                if (!Amount::tryAdd(sum, v, sum))
                    throw Refusal(15, QStringLiteral("Сумма %1 слишком велика.").arg(QString::fromLatin1(target->name.data())));
            }
        }
    }

    // The old totals, computed as the entry windows compute them.
    std::map<const Table *, std::array<double, kMaxLineColumns>> computed;
    for (const auto &[t, lines] : out.rows) {
        auto &row = computed[t];
        // Lines without a value take part in the totals as zero.
        row.fill(0);
        for (const auto &[col, v] : lines)
            row[size_t(col)] = v.toDouble();
        // Tables without calculated lines, and those whose lines are of the closing kind, keep
        // just the copied values.
        if (const CompiledLines *cl = calculatedLines(t->name); cl && !cl->isClosing()) {
            try {
                computeLines(*cl, row.data());
            } catch (const Error &e) {
                // Turned into a Refusal, so that a failed calculation reaches the caller like the
                // other reasons these statements cannot be mapped.
                throw Refusal(15, QString::fromUtf8(e.what()));
            }
        }
    }
    for (const OldMapping::Check &c : m.checks) {
        if (c.simplified && *c.simplified != s.simplified())
            continue;
        const auto row = computed.find(c.table);
        const std::optional<Amount> total = termValue(s, c.total, std::nullopt, [] { return QString(); });
        // Nothing is compared when the table received no rows or the modern total was not given; a
        // missing total is not taken as zero here.
        if (row == computed.end() || !total)
            continue;
        const double old = row->second[size_t(c.table->indexOf(c.line))];
        Amount oldAmount;
        // The amounts must be equal exactly, with no tolerance. The old total is turned back from
        // double to Amount first, and failing that conversion is refused too.
        if (!Amount::tryFromDouble(old, oldAmount) || !(oldAmount == *total))
            throw Refusal(14, QStringLiteral("Внутренняя ошибка сопоставления строк: %1.%2 = %3, а строка %4 = %5.")
                                  .arg(QString::fromLatin1(c.table->name.data()), QString::fromStdString(c.line),
                                       amountText(oldAmount))
                                  .arg(c.total.code)
                                  .arg(amountText(*total)));
    }
    for (const OldMapping::Closing &c : m.closings) {
        const std::optional<Amount> closing = evaluate(s, c.terms, std::nullopt, [&c] { return c.name; });
        // A table without rows, or a row without this line, counts as zero in the balance.
        auto line = [&](const Table *t) {
            const auto r = out.rows.find(t);
            if (r == out.rows.end())
                return Amount();
            const auto v = r->second.find(t->indexOf(c.line));
            return v == r->second.end() ? Amount() : v->second;
        };
        // The closing is skipped only if its terms give nothing and none of the three tables has
        // rows.
        const bool any = closing || out.rows.count(c.open) || out.rows.count(c.increase) || out.rows.count(c.decrease);
        if (!any)
            continue;
        Amount sum;
        if (!Amount::tryAdd(line(c.open), line(c.increase), sum) || !Amount::trySub(sum, line(c.decrease), sum))
            throw Refusal(15, QStringLiteral("Сумма по графе «%1» слишком велика.").arg(c.name));
        // Opening 1000, increase 300 and decrease 200 need a closing of 1100. A closing that was
        // not given is compared as zero, so movements that leave a remainder are refused.
        if (!(sum == closing.value_or(Amount())))
            throw Refusal(17, QStringLiteral("Отчет об изменениях капитала не сходится по графе «%1».").arg(c.name));
    }
    return out;
}

namespace {

QString utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The heading of a modern column as the forms print it.
QString columnHeading(ModernColumn c)
{
    switch (c) {
    case ModernColumn::Y0: return QStringLiteral("за отчетный период");
    case ModernColumn::Y1: return QStringLiteral("за предыдущий период");
    case ModernColumn::Y2: return QStringLiteral("за позапрошлый период");
    case ModernColumn::UK: return QStringLiteral("Уставный капитал");
    case ModernColumn::SA: return QStringLiteral("Собственные акции, выкупленные у акционеров");
    case ModernColumn::DK: return QStringLiteral("Добавочный капитал");
    case ModernColumn::RK: return QStringLiteral("Резервный капитал");
    case ModernColumn::NP: return QStringLiteral("Нераспределенная прибыль (непокрытый убыток)");
    case ModernColumn::IT: return QStringLiteral("Итого");
    case ModernColumn::Q1: return QStringLiteral("за 3 месяца");
    case ModernColumn::Q2: return QStringLiteral("за 6 месяцев");
    case ModernColumn::Q3: return QStringLiteral("за 9 месяцев");
    case ModernColumn::NG: return QStringLiteral("на начало года");
    case ModernColumn::PT: return QStringLiteral("поступило (возникло)");
    case ModernColumn::PG: return QStringLiteral("погашено (выбыло)");
    case ModernColumn::SP: return QStringLiteral("списано");
    case ModernColumn::PD: return QStringLiteral("переведено из долгосрочной в краткосрочную");
    case ModernColumn::KG: return QStringLiteral("на конец года");
    case ModernColumn::RN: return QStringLiteral("резерв сомнительных долгов на начало года");
    case ModernColumn::RE: return QStringLiteral("резерв сомнительных долгов на конец года");
    case ModernColumn::AN: return QStringLiteral("накопленная амортизация на начало года");
    case ModernColumn::AK: return QStringLiteral("накопленная амортизация на конец года");
    }
    return {};
}

// "строка 1120 «Результаты исследований и разработок»", the name only at
// the first mention of a code in the sentence.
QString linePhrase(int code, std::optional<ModernColumn> column, bool simplified, std::set<int> &named)
{
    QString text = QStringLiteral("строка %1").arg(code);
    // The set is shared by the whole sentence, inner brackets included, and insert tells whether
    // this code is its first mention.
    if (named.insert(code).second)
        if (const ModernLine *l = modernLine(code))
            text += QStringLiteral(" «%1»").arg(l->nameIn(simplified));
    if (column)
        text += QStringLiteral(" (графа «%1»)").arg(columnHeading(*column));
    return text;
}

// Declared ahead because a bracketed term is worded by the function that words whole sums, and
// that one calls termPhrase.
QString termsPhrase(const std::vector<Term> &terms, bool simplified, std::set<int> &named);

QString termPhrase(const Term &t, bool simplified, std::set<int> &named)
{
    // The term's own plus or minus is not worded here but by termsPhrase. "pos(1210-1220)" becomes
    // «разность (строка 1210 … минус строка 1220 …), если она больше нуля».
    const bool inner = !t.inner.empty();
    const QString what = inner ? QStringLiteral("(%1)").arg(termsPhrase(t.inner, simplified, named))
                               : linePhrase(t.code, t.column, simplified, named);
    switch (t.kind) {
    case Term::Kind::Value: return what;
    case Term::Kind::Magnitude: return what + QStringLiteral(" без знака");
    case Term::Kind::Positive:
        return inner ? QStringLiteral("разность %1, если она больше нуля").arg(what)
                     : what + QStringLiteral(", если она больше нуля");
    case Term::Kind::Negative:
        return inner ? QStringLiteral("разность %1 без знака, если она меньше нуля").arg(what)
                     : what + QStringLiteral(" без знака, если она меньше нуля");
    }
    return what;
}

QString termsPhrase(const std::vector<Term> &terms, bool simplified, std::set<int> &named)
{
    QString text;
    for (size_t i = 0; i < terms.size(); ++i) {
        // A plus before the first term is left unsaid, a minus is not.
        if (i > 0)
            text += terms[i].negative ? QStringLiteral(" минус ") : QStringLiteral(" плюс ");
        else if (terms[i].negative)
            text += QStringLiteral("минус ");
        text += termPhrase(terms[i], simplified, named);
    }
    return text;
}

// The tables' captions, what they share said once: "Бухгалтерский баланс
// (форма №1) на конец отчетного периода и на начало отчетного периода".
QString formsPhrase(const std::vector<const Table *> &tables)
{
    std::vector<QStringList> words;
    for (const Table *t : tables)
        words.push_back(utf8(t->caption).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    if (words.empty())
        return {};
    // Counts the words all captions begin with, shrinking at each caption. Whole words are
    // compared, so a number or a name is never cut in the middle.
    qsizetype shared = words.front().size();
    for (const QStringList &w : words) {
        qsizetype n = 0;
        while (n < shared && n < w.size() && w[n] == words.front()[n])
            ++n;
        shared = n;
    }
    // A single caption matches itself to the end and so takes this path too; without it the
    // caption would be split into a shared beginning and an empty rest.
    for (const QStringList &w : words)
        if (w.size() == shared)
            shared = 0;   // one caption is another's beginning: each said whole
    QStringList parts;
    for (const QStringList &w : words)
        parts << w.mid(shared).join(QLatin1Char(' '));
    QString list = parts.size() == 1 ? parts.front()
                                     : parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) +
                                           QStringLiteral(" и ") + parts.back();
    return shared ? words.front().mid(0, shared).join(QLatin1Char(' ')) + QLatin1Char(' ') + list : list;
}

} // namespace

// Gives an empty string for an expression that does not parse, so a caller gets no phrase instead
// of an exception.
QString expressionPhrase(const std::string &expression, bool simplified)
{
    try {
        std::set<int> named;
        return termsPhrase(parseExpression(expression, "expression"), simplified, named);
    } catch (const Error &) {
        return {};
    }
}

QString mergeSentence(const Merge &merge, bool simplified)
{
    const std::string &line = merge.rule.line;
    size_t digits = 0;
    // Skips the letters before the number, so "S012" is shown as 012. A line name without digits
    // would leave the number empty.
    while (digits < line.size() && !std::isdigit(static_cast<unsigned char>(line[digits])))
        ++digits;
    QString text = QStringLiteral("Стр. %1").arg(QString::fromStdString(line.substr(digits)));
    if (!merge.tables.empty()) {
        // The caption is taken from the first table the rule wrote to and stands for the line in
        // the others; an empty caption is left out.
        const Table &t = *merge.tables.front();
        if (const int c = t.indexOf(line); c >= 0 && !t.columns[size_t(c)].caption.empty())
            text += QStringLiteral(" «%1»").arg(utf8(t.columns[size_t(c)].caption));
        text += QStringLiteral(" (%1)").arg(formsPhrase(merge.tables));
    }
    std::set<int> named;
    text += QStringLiteral(" — это ") + termsPhrase(merge.rule.terms, simplified, named);
    if (!merge.rule.note.isEmpty()) {
        // A note names the program's other lines by column ("S012"): by number here.
        static const QRegularExpression line(QStringLiteral("\\b[A-Z](\\d{3})\\b"));
        // The note is copied because replace changes the string in place and the merge is const.
        // "S012" becomes «стр. 012», while the word boundaries leave a longer code such as "S0123"
        // as it is.
        text += QStringLiteral("; ") + QString(merge.rule.note).replace(line, QStringLiteral("стр. \\1"));
    }
    return text + QLatin1Char('.');
}

} // namespace kesti::import
