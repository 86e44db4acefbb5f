// The firm's periods side by side: the reader, the dynamics, its run with
// charts, and the conclusion built from the pages it sums up.
#include "analysis/dynamics.h"

#include "analysis/analyses.h"
#include "ratios/normdefs.h"
#include "charts/linechart.h"
#include "data/codec.h"
#include "data/fb.h"
#include "data/schema.h"
#include "data/tdb.h"
#include "entry/calculated_lines.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <future>
#include <tuple>

namespace kesti::analysis {

using namespace ratios;   // the norms the verdicts are read from

namespace {

using V = kestirep::ConclusionValue;
using C = kestirep::ConclusionCode;

QString folded(const QString &s) { return s.trimmed().toCaseFolded(); }

} // namespace

PeriodFigures periodFigures(Source &src)
{
    const Period &p = src.period();
    PeriodFigures f;
    f.masId = p.masId;
    f.start = p.start;
    f.end = p.end;
    f.unit = p.unit;
    // Asked separately because a missing row reads as 0: without this flag a period that has no
    // form No. 2 would look like one with zero revenue.
    f.hasForm2 = src.hasRow("FORMA2");
    const Row &f2 = src.row("FORMA2");
    const Row &s = src.row("BALANS_OLD");
    const Row &e = src.row("BALANS");
    f.revenue = f2["S010"];
    f.costOfSales = f2["S020"];
    f.salesProfit = f2["S050"];
    f.netProfit = f2["S190"];
    f.assetsStart = s["A300"];
    f.assetsEnd = e["A300"];
    f.total = e["P700"];
    f.equity = e["P490"];
    f.currentAssets = e["A290"];
    f.shortTerm = e["P690"];
    f.nonCurrent = e["A190"];
    f.currentLiabilities = double(analysis::currentLiabilities(e));
    return f;
}

namespace {

// A stored row of another period read by key, with its calculated lines.
class RowReader {
public:
    // The statement is prepared once and run again for each period. read() takes output field f as
    // column stored_[f], so the select list and stored_ must keep the same order.
    RowReader(TDB &db, const char *table) : def_(db.table(table).def()), stored_(schema::storedColumns(def_))
    {
        stmt_.prepare(*db.attachment(), *db.transaction(), schema::selectByMasId(def_, false));
    }
    // False when the period has no row (the values are then all 0).
    bool read(TDB &db, int masId, std::array<double, kMaxLineColumns> &row)
    {
        // The caller passes the same buffer for every period and table, so it is cleared first;
        // otherwise a period without a row would show the figures of the row read before it.
        row.fill(0);
        stmt_.in().setInt(0, masId);
        stmt_.open(*db.transaction());
        const bool found = stmt_.fetch();
        if (found)
            for (size_t f = 0; f < stored_.size(); ++f) {
                const int c = stored_[f];
                if (def_.columns[size_t(c)].type == ColumnType::Double)
                    row[size_t(c)] = stmt_.out().asDouble(int(f));
            }
        stmt_.close();
        // Runs after the stored columns are in place, since the calculated lines are built from
        // them. It also runs when no row was found, over zeros.
        if (const CompiledLines *lines = calculatedLines(def_.name))
            computeLines(*lines, row.data());
        return found;
    }
    double at(const std::array<double, kMaxLineColumns> &row, const char *column) const
    {
        return row[size_t(def_.indexOf(column))];
    }

private:
    const Table &def_;
    std::vector<int> stored_;
    fb::Statement stmt_;
};

// A rounding failure turns into a value marked as not computed instead of an exception, so one
// unusable precision does not stop the whole table.
Value rounded(Value v, int digits)
{
    if (!v.ok)
        return v;
    try {
        return {roundStep(v.v, digits), true};
    } catch (const RangeError &) {
        return notComputed();
    } catch (const ArithmeticError &) {
        return notComputed();
    }
}

// Ratios are taken from unrounded amounts and rounded once at the end. Without form No. 2 its four
// amounts are marked as not computed, and that marked value, not a 0, is what goes into the
// profitability and turnover ratios.
std::vector<Value> indicators(const PeriodFigures &p, int rK, int rP)
{
    std::vector<Value> v(kDynamicsRows);
    const auto fromForm2 = [&](double x) { return p.hasForm2 ? amount(x) : notComputed(); };
    // The return on assets and the turnover divide by the mean of opening and closing assets: 100
    // and 300 give 200, so a net profit of 30 is a return of 15 %. The cast makes the sum run in
    // extended precision.
    const Value averageAssets = amount((Ext(p.assetsStart) + p.assetsEnd) / 2);
    v[kestirep::kRevenue] = fromForm2(p.revenue);
    v[kestirep::kCostOfSales] = fromForm2(p.costOfSales);
    v[kestirep::kSalesProfit] = fromForm2(p.salesProfit);
    v[kestirep::kNetProfit] = fromForm2(p.netProfit);
    v[kestirep::kBalanceTotal] = amount(p.total);
    v[kestirep::kEquity] = amount(p.equity);
    v[kestirep::kCurrentAssets] = amount(p.currentAssets);
    v[kestirep::kShortTermLiabilities] = amount(p.shortTerm);
    v[kestirep::kOwnWorkingCapital] = amount(Ext(p.equity) - p.nonCurrent);
    v[kestirep::kCurrentLiquidity] = rounded(ratio(amount(p.currentAssets), amount(p.currentLiabilities)), rK);
    v[kestirep::kAutonomy] = rounded(ratio(amount(p.equity), amount(p.total)), rK);
    v[kestirep::kReturnOnSales] = rounded(percentOf(v[kestirep::kSalesProfit], v[kestirep::kRevenue]), rP);
    v[kestirep::kReturnOnAssets] = rounded(percentOf(v[kestirep::kNetProfit], averageAssets), rP);
    v[kestirep::kAssetTurnover] = rounded(ratio(v[kestirep::kRevenue], averageAssets), rK);
    return v;
}

// A value that was not computed reaches the chart as an absent point, not as a 0 that would read
// as a real figure.
std::optional<double> point(const Value &v)
{
    return v.ok ? std::optional<double>(double(v.v)) : std::nullopt;
}

// Builds three charts over the same periods. The first two show money, with the period's unit and
// the money decimals; the third shows coefficients, so it has no unit and uses R_K decimals.
std::vector<charts::LineChart> dynamicsCharts(const Dynamics &d, const Period &p, int decimals)
{
    QStringList categories;
    for (const QString &h : d.headings)
        categories << QString(h).replace(QStringLiteral(" - "), QStringLiteral(" -\n"));
    const auto series = [&](const char *name, int row) {
        charts::Series s{QString::fromUtf8(name), {}};
        for (const std::vector<Value> &c : d.columns)
            s.values.push_back(point(c[size_t(row)]));
        return s;
    };
    return {
        {{}, p.unit, categories,
         {series("Выручка", kestirep::kRevenue), series("Чистая прибыль (убыток)", kestirep::kNetProfit)}, decimals},
        {{}, p.unit, categories,
         {series("Итог баланса", kestirep::kBalanceTotal), series("Капитал и резервы", kestirep::kEquity)}, decimals},
        {{}, QString(), categories,
         {series("Коэффициент текущей ликвидности", kestirep::kCurrentLiquidity),
          series("Коэффициент финансовой независимости (автономии)", kestirep::kAutonomy)},
         p.rK},
    };
}

// Runs one of the summed-up analyses; false when it stops on an
// arithmetic or rounding failure (its paragraph then says it cannot be
// computed).
template <class Body> bool attempt(Body &&body)
{
    // Only the two arithmetic failures are absorbed; a database error passes through and ends the
    // run. Whatever body assigned before it threw stays assigned, so callers compute their source
    // arrays first and store results afterwards.
    try {
        body();
        return true;
    } catch (const ArithmeticError &) {
        return false;
    } catch (const RangeError &) {
        return false;
    }
}

// The verdict code of a ratio's end value: its zone among the norm's
// limits + 1, 0 when its page could not compute it (mark 0).
int verdict(NormId id, Ext value, Ext mark)
{
    // Zones count from 0, so the added 1 keeps code 0 free for a ratio that was not tested: zone 0
    // gives code 1, zone 2 gives code 3.
    return mark == kNotTested ? 0 : normZone(norm(id), tested(value)) + 1;
}

// 1 is growth, 2 a decline, 3 no change. There is no code here for a change that could not be
// computed, so the caller has to sort that case out beforehand.
int trendCode(const Ext change) { return tested(change) > 0 ? 1 : tested(change) < 0 ? 2 : 3; }

} // namespace

bool sameName(const QString &a, const QString &b) { return folded(a) == folded(b); }

// Starts from the current period, adds the firm's other periods found in BASIS, sorts and trims
// the list, and only then reads statement rows, so that dropped periods cost no further queries.
// When the current period has no end date the search is skipped and it stands alone.
FirmPeriods readFirmPeriods(Source &src)
{
    TDB &db = src.db();
    if (!db.attachment() || !db.transaction())
        throw Error("База данных не подключена");
    const Period &cur = src.period();
    FirmPeriods firm;
    std::vector<PeriodFigures> same{periodFigures(src)};

    if (cur.end.isValid()) {
        const Table &basis = db.BASIS().def();
        const Column &name = basis.columns[size_t(basis.indexOf("FIRM_NAME"))];
        fb::Statement q;
        // The names are quoted because END is a reserved word in SQL. The cast gives the parameter
        // a definite type inside trim(), with the declared length of FIRM_NAME.
        q.prepare(*db.attachment(), *db.transaction(),
                  "select " + fb::quoteName("MAS_ID") + ", " + fb::quoteName("START") + ", " + fb::quoteName("END") +
                      ", " + fb::quoteName("ED_IZM") + " from " + fb::quoteName("BASIS") + " where " +
                      fb::quoteName("END") + " <= ? and upper(trim(" + fb::quoteName("FIRM_NAME") +
                      ")) = upper(trim(cast(? as varchar(" + std::to_string(name.length) + "))))");
        q.in().setJulianDay(0, int(cur.end.toJulianDay()));
        q.in().setBytes(1, cp1251::encode(cur.firmName.trimmed()));
        q.open(*db.transaction());
        while (q.fetch()) {
            fb::Message &m = q.out();
            PeriodFigures f;
            f.masId = int(m.asInt(0));
            if (f.masId == cur.masId)
                continue;   // taken from the current row, edits included
            // START may be null and then stays an invalid date. END needs no such test, because a
            // null END never satisfies the <= condition of the query.
            if (!m.isNull(1))
                f.start = QDate::fromJulianDay(m.asJulianDay(1));
            f.end = QDate::fromJulianDay(m.asJulianDay(2));
            f.unit = cp1251::decode(m.asBytes(3));
            // The database folds case by its own rules; these are the program's.
            (sameName(f.unit, cur.unit) ? same : firm.otherUnit).push_back(f);
        }
        q.close();
    }

    // Orders by end, then start, a missing start coming first. Between periods with identical
    // dates, false sorts before true, so the current one follows the others; masId settles what
    // remains and keeps the order the same from run to run.
    const auto key = [&](const PeriodFigures &f) {
        return std::make_tuple(f.end.toJulianDay(), f.start.isValid() ? f.start.toJulianDay() : INT64_MIN,
                               f.masId == cur.masId, f.masId);
    };
    const auto byDate = [&](const PeriodFigures &a, const PeriodFigures &b) { return key(a) < key(b); };
    std::sort(same.begin(), same.end(), byDate);
    std::sort(firm.otherUnit.begin(), firm.otherUnit.end(), byDate);
    // The list is in ascending order, so the oldest periods go: with a limit of 12, a list of 15
    // loses its first three.
    if (same.size() > size_t(kMaxDynamicsColumns))
        same.erase(same.begin(), same.end() - kMaxDynamicsColumns);

    RowReader start(db, "BALANS_OLD"), end(db, "BALANS"), profit(db, "FORMA2");
    // All three readers fill this one buffer, so the figures of a table must be copied out before
    // the next read() overwrites them.
    std::array<double, kMaxLineColumns> row{};
    for (size_t i = 0; i < same.size(); ++i) {
        PeriodFigures &f = same[i];
        if (f.masId == cur.masId) {
            firm.current = i;
            continue;
        }
        start.read(db, f.masId, row);
        f.assetsStart = start.at(row, "A300");
        end.read(db, f.masId, row);
        f.assetsEnd = end.at(row, "A300");
        f.total = end.at(row, "P700");
        f.equity = end.at(row, "P490");
        f.currentAssets = end.at(row, "A290");
        f.shortTerm = end.at(row, "P690");
        f.nonCurrent = end.at(row, "A190");
        // Has to stay the same sum as currentLiabilities(), which supplies this figure for the
        // current period; otherwise the current liquidity of the columns would not be comparable.
        f.currentLiabilities = double(Ext(end.at(row, "P610")) + end.at(row, "P620") + end.at(row, "P630") +
                                      end.at(row, "P660"));
        f.hasForm2 = profit.read(db, f.masId, row);
        f.revenue = profit.at(row, "S010");
        f.costOfSales = profit.at(row, "S020");
        f.salesProfit = profit.at(row, "S050");
        f.netProfit = profit.at(row, "S190");
    }
    firm.periods = std::move(same);
    return firm;
}

Dynamics computeDynamics(const FirmPeriods &firm, int rK, int rP)
{
    Dynamics d;
    for (const PeriodFigures &p : firm.periods) {
        d.columns.push_back(indicators(p, rK, rP));
        d.headings << periodText(p.start, p.end);
        if (!p.hasForm2)
            d.withoutForm2 << periodText(p.start, p.end);
    }
    for (const PeriodFigures &p : firm.otherUnit)
        d.otherUnit << periodText(p.start, p.end) + QStringLiteral(" (") + p.unit.trimmed() + QLatin1Char(')');
    d.change.assign(kDynamicsRows, notComputed());
    d.changePercent.assign(kDynamicsRows, notComputed());
    if (d.columns.size() >= 2) {
        const std::vector<Value> &first = d.columns.front(), &last = d.columns.back();
        for (size_t r = 0; r < size_t(kDynamicsRows); ++r) {
            // Ratios are subtracted after rounding, so the change agrees with the columns beside
            // it: 1.234 and 1.266 at two decimals stand as 1.23 and 1.27, and the change is 0.04
            // although the exact one rounds to 0.03.
            d.change[r] = last[r] - first[r];
            // Dividing by the magnitude keeps the sign of the change: from -50 to 30 the change is
            // 80 and the percentage 160, not -160. first[r].ok is tested here because fabs() takes
            // the bare number and would lose the mark.
            d.changePercent[r] = first[r].ok ? percentOf(d.change[r], amount(std::fabs(first[r].v))) : notComputed();
        }
    }
    return d;
}

// The first array is flat: row r of period p stands at p * kDynamicsRows + r, so its length grows
// with the number of periods. The other two hold one value per row.
Arrays dynamicsArrays(const Dynamics &d)
{
    Array values;
    for (const std::vector<Value> &c : d.columns)
        for (const Value &v : c)
            values.push_back(v.shown());
    return {values, shownArray(d.change), shownArray(d.changePercent)};
}

Arrays computeT7_01(Source &src)
{
    const Period &p = src.period();
    return dynamicsArrays(computeDynamics(readFirmPeriods(src), p.rK, p.rP));
}

Report runT7_01(const Analysis &analysis, TDB &db)
{
    Source src(db);
    const Period &p = src.period();
    const Dynamics d = computeDynamics(readFirmPeriods(src), p.rK, p.rP);
    kestirep::PageData data = pageData(src, db, analysis.page);
    data.arrays = dynamicsArrays(d);

    // The pictures first: a page is never shown with charts of an earlier
    // run. Each is drawn and compressed on a thread of its own.
    QStringList pictures;
    // A single period has no line to draw, so the picture list stays empty and the Temp/Images
    // folder is not required.
    if (d.columns.size() >= 2) {
        const QString folder = QDir::current().filePath(QStringLiteral("Temp/Images"));
        if (!QDir(folder).exists())
            throw Error("Не удалось записать диаграммы: нет папки " + QDir::toNativeSeparators(folder).toStdString());
        // The drawing threads hold references into this vector. It is declared before the futures
        // and so destroyed after them, and a future from std::async waits for its thread on
        // destruction, even when an exception leaves the block early.
        const std::vector<charts::LineChart> all = dynamicsCharts(d, p, data.decimals);
        std::vector<std::future<void>> drawn;
        for (size_t i = 0; i < all.size(); ++i) {
            pictures << QStringLiteral("Images/7-01-%1.png").arg(i + 1);
            const QString path = QDir::current().filePath(QStringLiteral("Temp/") + pictures.back());
            drawn.push_back(std::async(std::launch::async, [&chart = all[i], path] { charts::write(chart, path); }));
        }
        // Every drawing is finished before get() may rethrow, so a failure is reported only when
        // no thread is still writing a picture.
        for (std::future<void> &f : drawn)
            f.wait();
        for (std::future<void> &f : drawn)
            f.get();   // the first failure, with its message
    }
    const auto text = [](const QStringList &lines) { return cp1251::encode(lines.join(QLatin1Char('\n'))); };
    data.columns = text(d.headings);
    data.otherUnit = text(d.otherUnit);
    data.withoutForm2 = text(d.withoutForm2);
    data.pictures = text(pictures);
    data.lineCodes = lineCodes(p);
    return writeReport(data, src, analysis);
}

Report runT7_02(const Analysis &analysis, TDB &db)
{
    Source src(db);
    Arrays arrays = computeT7_02(src);
    kestirep::PageData data = pageData(src, db, analysis.page);
    data.arrays = std::move(arrays);
    data.lineCodes = lineCodes(src.period());
    return writeReport(data, src, analysis);
}

// Gathers the conclusion from the other analyses, a block for each. A block that fails
// arithmetically leaves its values and codes as they were, 0 unless preset, and the next ones
// still run. The profitability part needs no such guard, since computeDynamics() carries failures
// as marked values.
Arrays computeT7_02(Source &src)
{
    Array v(kestirep::kConclusionValues), c(kestirep::kConclusionCodes);

    // Structure of the balance: the comparative analytical balance.
    c[C::kStructure] = 4;
    // The preset 4 survives only when computeT2_02() throws. Otherwise the code is 0 for a balance
    // with zero totals at both dates, or the trend code of the total.
    attempt([&] {
        const Arrays b = computeT2_02(src);
        // The first index picks the column (0 start, 1 end, 2 change, 6 change in %), the second
        // the row (25 the total, 26 own working capital). These positions must follow any change
        // in the layout of computeT2_02().
        v[V::kTotalStart] = b[0][25];
        v[V::kTotalEnd] = b[1][25];
        v[V::kTotalChange] = b[2][25];
        v[V::kTotalChangePercent] = b[6][25];
        v[V::kCurrentAssetsShare] = b[4][11];
        v[V::kOwnWorkingCapital] = b[1][26];
        c[C::kStructure] = b[0][25] == 0 && b[1][25] == 0 ? 0 : trendCode(b[2][25]);
        c[C::kOwnWorking] = b[1][26] < 0 ? 2 : 1;
    });
    // Liquidity: the solvency ratios (L2, L3, L4 share their divisor).
    attempt([&] {
        const Arrays l = computeT2_06(src);
        v[V::kAbsoluteLiquidity] = l[1][1];
        v[V::kQuickLiquidity] = l[1][2];
        v[V::kCurrentLiquidity] = l[1][3];
        c[C::kAbsoluteMark] = verdict(kNormL2, l[1][1], l[4][1]);
        c[C::kQuickMark] = verdict(kNormL3, l[1][2], l[4][2]);
        c[C::kCurrentMark] = verdict(kNormL4, l[1][3], l[4][3]);
        // The mark of L4 answers for all three ratios because of the divisor they share.
        c[C::kLiquidity] = l[4][3] != 0 ? 1 : 0;
    });
    // Stability (U3, U5) and the type of financial situation.
    attempt([&] {
        const Arrays u = computeT2_11(src);
        v[V::kAutonomy] = u[1][2];
        v[V::kStability] = u[1][4];
        c[C::kAutonomyMark] = verdict(kNormU3, u[1][2], u[4][2]);
        c[C::kStabilityMark] = verdict(kNormU5, u[1][4], u[4][4]);
    });
    attempt([&] { c[C::kSituation] = computeT2_12(src)[1][8]; });
    c[C::kSummary] = src.row("BALANS")["P700"] != 0 || src.row("BALANS")["A300"] != 0 ? 1 : 0;
    // Scoring at the end of the period, Beaver's groups of the reporting year.
    attempt([&] {
        const Arrays s = computeT2_18(src);
        v[V::kScoringPoints] = s[3][6];
        c[C::kScoringClass] = s[3][7];
    });
    attempt([&] {
        const Arrays b = computeT2_08(src);
        // Counts the indicators per group; a number other than 1, 2 or 3 counts as missing. Groups
        // 1, 2, 2, 0 give counts of 1, 2, 0 and one missing, hence code 2. Code 0 means that all
        // are missing, 1 that none is.
        for (Ext group : b[3]) {
            const int g = int(group);
            v[g == 1 ? V::kBeaverGroup1 : g == 2 ? V::kBeaverGroup2 : g == 3 ? V::kBeaverGroup3 : V::kBeaverMissing] += 1;
        }
        c[C::kBeaver] = v[V::kBeaverMissing] == Ext(b[3].size()) ? 0 : v[V::kBeaverMissing] > 0 ? 2 : 1;
    });
    // Net assets against the charter capital.
    attempt([&] {
        const Arrays n = computeT4_02(src);
        v[V::kNetAssets] = n[1][20];
        v[V::kCharterCapital] = n[1][21];
        v[V::kNetAssetsExcess] = n[1][22];
        const double net = tested(n[1][20]), charter = tested(n[1][21]);
        // The order of the tests matters: with a charter capital of 10, net assets of -5 give 1
        // although they are also below the charter; 8 gives 2, 10 gives 3 and 12 gives 4.
        c[C::kNetAssets] = net < 0 ? 1 : net < charter ? 2 : net == charter ? 3 : 4;
    });
    // Profitability of the period and its trend over the firm's periods.
    const Period &p = src.period();
    const FirmPeriods firm = readFirmPeriods(src);
    const Dynamics d = computeDynamics(firm, p.rK, p.rP);
    // Looked up by index and not taken as the last column, because a period with the same end but
    // a later start sorts after the current one.
    const std::vector<Value> &cur = d.columns[firm.current];
    const Value &sales = cur[kestirep::kReturnOnSales];
    c[C::kReturnOnSales] = sales.ok ? 1 : 0;
    v[V::kReturnOnSales] = sales.shown();
    v[V::kNetProfit] = cur[kestirep::kNetProfit].shown();
    c[C::kNetProfit] = tested(v[V::kNetProfit]) < 0 ? 2 : 1;
    v[V::kPeriods] = Ext(d.columns.size());
    // With one period the trend code and its three values stay 0. With more, 4 says that the
    // change could not be computed, for instance when the first period has no form No. 2.
    if (d.columns.size() >= 2) {
        const Value &first = d.columns.front()[kestirep::kReturnOnSales];
        const Value &last = d.columns.back()[kestirep::kReturnOnSales];
        const Value &change = d.change[kestirep::kReturnOnSales];
        v[V::kReturnOnSalesFirst] = first.shown();
        v[V::kReturnOnSalesLast] = last.shown();
        v[V::kReturnOnSalesChange] = change.shown();
        c[C::kTrend] = change.ok ? trendCode(change.v) : 4;
    }
    return {v, c};
}

} // namespace kesti::analysis
