// The table across firms without the database: which periods it takes,
// the figures of one period from its rows, the rows of the table.
#include "summary/summary.h"

#include "analysis/checks.h"
#include "entry/calculated_lines.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace kesti::summary {

namespace {

using analysis::Ext;
namespace row = kestirep;

// Names that differ in case or outer spaces alone count as one firm.
QString folded(const QString &s) { return s.trimmed().toCaseFolded(); }

// The dynamics' order of a firm's periods.
std::tuple<qint64, qint64, int> order(const analysis::Period &p)
{
    // An invalid date sorts before all real ones, so a dated period wins over an undated one.
    // MAS_ID settles periods with equal dates.
    return {p.end.isValid() ? p.end.toJulianDay() : INT64_MIN, p.start.isValid() ? p.start.toJulianDay() : INT64_MIN,
            p.masId};
}

// The INN identifies the firm when there is one, otherwise its name. The prefixes keep a name made
// of digits from matching an INN. The currency is part of the key, so a firm reporting in two
// currencies gets two rows and its changes do not mix them.
QString firmKey(const PeriodInfo &p)
{
    return (p.inn.isEmpty() ? QStringLiteral("n:") + folded(p.period.firmName) : QStringLiteral("i:") + p.inn) +
           QLatin1Char('\n') + parseUnit(p.period.unit).currency;
}

// A value that cannot be rounded becomes not computed, so one bad percentage empties its cell
// instead of stopping the whole table.
Value rounded(Value v, int digits)
{
    if (!v.ok)
        return v;
    try {
        return {analysis::roundStep(v.v, digits), true};
    } catch (const Error &) {
        return analysis::notComputed();
    }
}

Value scaled(Value v, Ext factor) { return v.ok ? Value{v.v * factor, true} : v; }

// Converts the listed amounts in place. An amount left out would stay in the old unit and spoil
// the change computed from it.
void scale(analysis::PeriodFigures &f, Ext factor)
{
    for (double *v : {&f.revenue, &f.costOfSales, &f.salesProfit, &f.netProfit, &f.assetsStart, &f.assetsEnd, &f.total,
                      &f.equity, &f.currentAssets, &f.shortTerm, &f.nonCurrent, &f.currentLiabilities})
        *v = double(Ext(*v) * factor);
}

// Decimals of an amount moved by `factor` into another unit of its currency.
int decimalsAfter(int decimals, Ext factor)
{
    // Thousands into millions is a factor of 0.001 and a shift of -3, so 0 decimals become 3 and
    // no digits are lost. The other way 2 - 3 is held at 0. lround absorbs the inexact logarithm.
    const int shift = int(std::lround(std::log10(double(factor))));
    return std::clamp(decimals - shift, 0, 9);
}

} // namespace

// Case, spaces and points are dropped, then the scale word is cut out and the remainder is the
// currency: "тыс. руб." becomes "тысруб", then {"руб", 1000}. Without a scale word the scale is 1;
// an empty text gives an empty currency.
Unit parseUnit(const QString &text)
{
    QString s;
    for (const QChar c : text.toCaseFolded())
        if (!c.isSpace() && c != QLatin1Char('.'))
            s += c;
    static const std::pair<const char *, double> kScales[] = {{"млрд", 1e9}, {"млн", 1e6}, {"тыс", 1e3}};
    for (const auto &[word, scale] : kScales) {
        const QString w = QString::fromUtf8(word);
        const qsizetype at = s.indexOf(w);
        if (at >= 0)
            return {s.remove(at, w.size()), scale};
    }
    return {s, 1};
}

bool isRoubles(const Unit &u) { return u.currency == QStringLiteral("руб"); }

// Gives at most one choice per firm key, as indexes into `periods`, which must therefore stay
// unchanged until assemble() has used them.
std::vector<Choice> choose(const std::vector<PeriodInfo> &periods, const Options &options)
{
    std::map<QString, std::vector<size_t>> firms;
    for (size_t i = 0; i < periods.size(); ++i)
        firms[firmKey(periods[i])].push_back(i);
    std::vector<Choice> out;
    for (const auto &[key, members] : firms) {
        std::optional<size_t> chosen;
        for (size_t i : members) {
            const analysis::Period &p = periods[i].period;
            // Year 0 takes any period. With a year set, a period without a valid end date is left
            // out.
            if (options.year && (!p.end.isValid() || p.end.year() != options.year))
                continue;
            if (!chosen || order(periods[*chosen].period) < order(p))
                chosen = i;
        }
        if (!chosen)
            continue;
        const QDate end = periods[*chosen].period.end;
        // The previous period is the latest one that ended strictly before the chosen one,
        // whatever options.year says. With ends 31.12.2022, 30.09.2023 and 31.12.2023, the last is
        // compared with 30.09.2023.
        std::optional<size_t> previous;
        if (end.isValid())
            for (size_t i : members) {
                const analysis::Period &p = periods[i].period;
                if (p.end.isValid() && p.end < end && (!previous || order(periods[*previous].period) < order(p)))
                    previous = i;
            }
        out.push_back({*chosen, previous});
    }
    return out;
}

// The position of a table here is also its slot in the reader's rows, and tables are matched by
// address. A table the figures ask for but that is not listed makes the reader's rows throw. Built
// once, on first use.
const std::vector<const Table *> &neededTables()
{
    static const std::vector<const Table *> tables = [] {
        std::vector<std::string_view> names = {"BALANS_OLD", "BALANS", "FORMA2", "FORMA2_OLD", "FORMA5_6", "FORMA5_6_OLD"};
        for (std::string_view n : analysis::checkTables())
            names.push_back(n);
        std::vector<const Table *> out;
        const auto add = [&out](const Table *t) {
            if (std::find(out.begin(), out.end(), t) == out.end())
                out.push_back(t);
        };
        for (std::string_view n : names) {
            add(&table(n));
            // A closing table brings in its opening, increase and decrease tables, and `add` drops
            // those already listed. The reader dereferences each entry, so none may be null.
            const CompiledLines *c = calculatedLines(n);
            if (c && c->isClosing())
                for (const Table *companion : {c->opening, c->increase, c->decrease})
                    add(companion);
        }
        return out;
    }();
    return tables;
}

// Each of these must also be in neededTables(), since the reader looks up its slot there.
const std::vector<const Table *> &changeTables()
{
    static const std::vector<const Table *> tables = {&table("BALANS_OLD"), &table("BALANS"), &table("FORMA2")};
    return tables;
}

// The lighter counterpart of figures(), for a period that serves just as the base of a change:
// class, groups and checks keep their defaults. An Error becomes text in the result, so one bad
// period does not end the reading of the others.
Figures changeFigures(const PeriodInfo &period, const StoredRows &rows)
{
    Figures f;
    try {
        analysis::Source src(period.period, rows);
        f.dynamics = analysis::periodFigures(src);
        f.hasForm2 = f.dynamics.hasForm2;
    } catch (const Error &e) {
        f = Figures();
        f.error = QString::fromUtf8(e.what());
    }
    return f;
}

Figures figures(const PeriodInfo &period, const StoredRows &rows)
{
    Figures f;
    try {
        analysis::Source src(period.period, rows);
        f.dynamics = analysis::periodFigures(src);
        f.hasForm2 = f.dynamics.hasForm2;
        // The class at the end of the period, as the scoring page and the conclusion give it.
        f.ratingClass = int(analysis::computeT2_18(src)[3][7]);
        // The groups of the reporting year on Beaver's page.
        const analysis::Arrays beaver = analysis::computeT2_08(src);
        // Values outside 1..3 are not counted; group 2 adds to beaver[1].
        for (Ext group : beaver[3])
            if (group >= 1 && group <= 3)
                ++f.beaver[size_t(group) - 1];
        // The group met most often wins, and ">=" gives a tie to the higher number: counts 2, 1, 2
        // yield group 3. With nothing counted the group keeps its default.
        int most = 0;
        for (int g = 0; g < 3; ++g)
            if (f.beaver[size_t(g)] > 0 && f.beaver[size_t(g)] >= most) {
                most = f.beaver[size_t(g)];
                f.beaverGroup = g + 1;
            }
        for (const analysis::CheckResult &r : analysis::runChecks(rows))
            f.failedChecks += r.state == analysis::CheckState::Differs;
    } catch (const Error &e) {
        // A fresh object carries the error, so values set before the failure do not travel with
        // it.
        Figures failed;
        failed.error = QString::fromUtf8(e.what());
        return failed;
    }
    return f;
}

FirmTable assemble(const std::vector<PeriodInfo> &periods, const std::vector<Choice> &chosen,
               const std::unordered_map<int, Figures> &figures, const Options &options)
{
    FirmTable out;
    out.options = options;
    const Unit asked = parseUnit(options.unit);
    // With no unit asked for, rouble rows form the main table and each amount stays in its own
    // unit. Other currencies go to otherUnits in either case.
    const QString currency = options.unit.trimmed().isEmpty() ? QStringLiteral("руб") : asked.currency;
    const bool convert = !options.unit.trimmed().isEmpty();
    for (const Choice &c : chosen) {
        const analysis::Period &p = periods[c.period].period;
        const Unit own = parseUnit(p.unit);
        FirmRow r;
        r.masId = p.masId;
        r.firm = p.firmName.trimmed();
        r.inn = periods[c.period].inn;
        r.start = p.start;
        r.end = p.end;
        r.rK = p.rK;
        r.rP = p.rP;
        const bool apart = own.currency != currency;
        // A row in thousands asked for in millions gets 1e3 / 1e6 = 0.001, so 2500 becomes 2.5.
        // Rows of another currency keep a factor of 1.
        const Ext factor = !apart && convert ? Ext(own.scale) / Ext(asked.scale) : 1;
        r.unit = !apart && convert ? options.unit.trimmed() : p.unit.trimmed();
        r.decimals = decimalsAfter(p.decimals, factor);
        const auto found = figures.find(p.masId);
        const Figures *cur = found == figures.end() ? nullptr : &found->second;
        // A period that is missing or failed still gets its row, with the reason as a note and its
        // amounts, ratios and changes marked not computed.
        if (!cur || !cur->error.isEmpty()) {
            r.error = cur ? cur->error : QStringLiteral("Период не прочитан");
            r.revenue = r.netProfit = r.assets = r.equity = r.currentLiquidity = r.autonomy = r.revenueChange =
                r.revenueChangePercent = r.profitChange = r.profitChangePercent = analysis::notComputed();
            (apart ? out.otherUnits : out.rows).push_back(r);
            continue;
        }
        analysis::FirmPeriods firm;
        if (c.previous) {
            const PeriodInfo &before = periods[*c.previous];
            const auto prev = figures.find(before.period.masId);
            // A previous period that failed is passed over: the row keeps its own figures and
            // previousMasId is not set.
            if (prev != figures.end() && prev->second.error.isEmpty()) {
                analysis::PeriodFigures f = prev->second.dynamics;
                // Both periods must be in one unit before they are compared. If the earlier is in
                // millions and this one in thousands, the earlier is multiplied by 1000. firmKey()
                // has already made sure the currency is the same.
                scale(f, Ext(parseUnit(before.period.unit).scale) / Ext(own.scale));
                firm.periods.push_back(f);
                r.previousMasId = before.period.masId;
            }
        }
        firm.periods.push_back(cur->dynamics);
        // The older period goes in first, so the current one is last, with or without a previous
        // one; columns.back() below relies on this.
        firm.current = firm.periods.size() - 1;
        const analysis::Dynamics d = analysis::computeDynamics(firm, p.rK, p.rP);
        const std::vector<Value> &v = d.columns.back();
        // Dynamics are computed in the row's own unit and converted afterwards. Ratios and
        // percentages do not depend on the unit and take no factor.
        r.revenue = scaled(v[row::kRevenue], factor);
        r.netProfit = scaled(v[row::kNetProfit], factor);
        r.assets = scaled(v[row::kBalanceTotal], factor);
        r.equity = scaled(v[row::kEquity], factor);
        r.currentLiquidity = v[row::kCurrentLiquidity];
        r.autonomy = v[row::kAutonomy];
        r.revenueChange = scaled(d.change[row::kRevenue], factor);
        r.profitChange = scaled(d.change[row::kNetProfit], factor);
        // The page prints the change in % to R_P decimals.
        r.revenueChangePercent = rounded(d.changePercent[row::kRevenue], p.rP);
        r.profitChangePercent = rounded(d.changePercent[row::kNetProfit], p.rP);
        r.ratingClass = cur->ratingClass;
        r.beaver = cur->beaver;
        r.beaverGroup = cur->beaverGroup;
        r.failedChecks = cur->failedChecks;
        (apart ? out.otherUnits : out.rows).push_back(r);
    }
    // std::sort does not keep the order of equal rows, so INN, end date and MAS_ID follow the name
    // to make the order, and with it the files, repeatable.
    const auto byFirm = [](const FirmRow &a, const FirmRow &b) {
        const QString fa = a.firm.toCaseFolded(), fb = b.firm.toCaseFolded();
        if (fa != fb)
            return fa < fb;
        return std::make_tuple(a.inn, a.end.toJulianDay(), a.masId) < std::make_tuple(b.inn, b.end.toJulianDay(), b.masId);
    };
    std::sort(out.rows.begin(), out.rows.end(), byFirm);
    std::sort(out.otherUnits.begin(), out.otherUnits.end(), byFirm);
    return out;
}

} // namespace kesti::summary
