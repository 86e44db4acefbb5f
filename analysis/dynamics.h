#pragma once
// The firm's periods side by side: the dynamics of the main indicators
// (T7_01) and the conclusion on the financial state (T7_02).
//
// readFirmPeriods() is the one place that goes to the database for other
// periods than the current one; computeDynamics() is a pure function of
// what it read.
#include "analysis/analysis.h"
#include "analysis/further.h"
#include "writers/summary_layout.h"

#include <QStringList>

namespace kesti::analysis {

using kestirep::kDynamicsRows;
using kestirep::kMaxDynamicsColumns;

// What the dynamics takes of one period.
struct PeriodFigures {
    int masId = 0;
    QDate start, end;
    QString unit;
    bool hasForm2 = false;   // the period has a row of form No. 2
    // FORMA2: S010, S020, S050, S190
    double revenue = 0, costOfSales = 0, salesProfit = 0, netProfit = 0;
    double assetsStart = 0;  // BALANS_OLD.A300
    // BALANS: A300, P700, P490, A290, P690, A190
    double assetsEnd = 0, total = 0, equity = 0, currentAssets = 0, shortTerm = 0, nonCurrent = 0;
    // The divisor of the liquidity ratios: P610 + P620 + P630 + P660, as
    // the solvency page takes it (P690 less deferred income and reserves).
    double currentLiabilities = 0;
};

struct FirmPeriods {
    // The firm's periods in the current one's unit whose end is not after
    // the current one's, ordered by end, then start; the latest 12, the
    // current one among them.
    std::vector<PeriodFigures> periods;
    size_t current = 0;                   // its index in periods
    std::vector<PeriodFigures> otherUnit; // left out for another unit (record fields only)
};

// Names are equal without leading and trailing blanks and regardless of
// case; so are units.
bool sameName(const QString &a, const QString &b);

// What the dynamics takes of the source's period (its rows as the
// analyses see them).
PeriodFigures periodFigures(Source &src);

// One select on BASIS for the candidates, then the rows of BALANS_OLD,
// BALANS and FORMA2 of each period kept, by key, in the transaction that
// holds what was posted. The current period's values come from src (its
// rows as the analyses see them). Throws Error on a database failure.
FirmPeriods readFirmPeriods(Source &src);

struct Dynamics {
    std::vector<std::vector<Value>> columns;   // per period, kDynamicsRows values
    std::vector<Value> change, changePercent;  // first period to last; not computed with one period
    QStringList headings;                      // the period texts
    QStringList otherUnit;                     // "period text (unit)"
    QStringList withoutForm2;                  // period texts
};

// Ratios are rounded to rK decimals, percentages to rP (a precision out of
// range leaves them not computed); money amounts are not rounded. The change
// in % is the change over the first value's magnitude.
Dynamics computeDynamics(const FirmPeriods &firm, int rK, int rP);
// The writer's arrays: the values period after period, the change, the change in %.
Arrays dynamicsArrays(const Dynamics &d);

Arrays computeT7_01(Source &src);   // dynamics of the main indicators (arrays only)
Report runT7_01(const Analysis &analysis, TDB &db);   // with its texts and charts
Arrays computeT7_02(Source &src);   // conclusion on the financial state
// Both runs name the old lines with today's codes for an e-filing period.
Report runT7_02(const Analysis &analysis, TDB &db);

} // namespace kesti::analysis
