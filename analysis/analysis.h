#pragma once
// The analyses of КЕСТИ and the one run they all share.
//
// An analysis is a function from the current period's values to the
// indicator arrays of its page. It has no window in it: the menu actions
// (app/analysisactions.cpp) and `kesti-cli report` run the same code
// through run() below.
//
// Adding an analysis takes three steps:
//   1. A compute function in a file of its own in analysis/:
//        Arrays computeXYZ(Source &src);
//      It reads lines with src.row("BALANS")["A110"] (stored and
//      calculated lines alike, 0 when empty or when the period has no row),
//      the period record with src.period() (R_K, R_P, ...), and returns one
//      Array per writer argument, each of exactly the length the writer
//      formats. A closing table that must be brought up to date first is
//      recalculated with src.recalculate("FORMA5_2") (this edits and posts
//      the period's row, inserting it when missing).
//   2. Its declaration in analysis/analyses.h.
//   3. A row in the registry (analysis/registry.cpp):
//        {"T2_02", " - Сравнительный аналитический баланс", computeT2_02,
//         kestirep::PageId::P202},
//      naming the page of libKestiRep that its arrays are written into.
//   The main menu and `kesti-cli report` then offer it.
//
// Arithmetic: arrays hold long double. An unguarded division goes through
// quotient(), which throws ArithmeticError on a zero divisor, 0/0 or an
// overflow: the run stops there with that message and writes no page. A
// guarded block is guarded([&] { ... }), which gives 0 when anything in it
// fails (an arithmetic error or a precision out of range at the rounding
// step). Rounding of percentages and ratios is roundStep(x, d).
#include "data/error.h"
#include "writers/page.h"

#include <QDate>
#include <QString>

#include <cstddef>
#include <list>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace kesti {
class StoredRows;
class TDB;
class TTable;
struct Table;
} // namespace kesti

namespace kesti::analysis {

using Ext = long double;          // 80-bit extended on x86-64
using Array = std::vector<Ext>;   // one column of an analysis table
using Arrays = std::vector<Array>;

// ---- arithmetic ---------------------------------------------------------

// A failed division or an overflow; the message is Russian.
class ArithmeticError : public Error {
public:
    using Error::Error;
};
// A rounding precision outside -37..37.
class RangeError : public Error {
public:
    using Error::Error;
};

// a / b in extended precision; throws ArithmeticError when b is 0 (also
// 0/0) or the quotient overflows.
Ext quotient(Ext a, Ext b);
// v itself; throws ArithmeticError when v is not finite (an overflow).
Ext checked(Ext v);

// The rounding step: x to d decimals (negative d: tens, hundreds ...).
// x is taken as a double (a value beyond the double range is an overflow).
// f = 10^-d by repeated multiplication in extended precision, stored as a
// double; q = x / f rounded to the nearest integer, halves to even; the
// result q * f stored as a double. Throws RangeError when d lies outside
// -37..37 and ArithmeticError when the result overflows a double.
double roundStep(Ext x, int d);

// Runs body (returning a number); 0 when it throws ArithmeticError or
// RangeError. Any other failure (a database error) passes on.
template <class Body> Ext guarded(Body &&body)
{
    try {
        return static_cast<Ext>(body());
    } catch (const ArithmeticError &) {
        return 0;
    } catch (const RangeError &) {
        return 0;
    }
}

// ---- the values of the current period -------------------------------------

// The period record, read once at the start of a run (empty reads as 0 or "").
struct Period {
    int masId = 0;
    QString firmName;
    QDate start, end;     // null when empty
    QString unit;         // ED_IZM
    double inflationIndex = 0;   // INDEX_INFL
    int employees = 0;    // RABOT
    int decimals = 0;     // DECIMAL
    int rK = 0;           // R_K: decimals of coefficients
    int rP = 0;           // R_P: decimals of percentages
    // ORIGIN of the period's identity row ("typed", "file", "efiling 5.09");
    // empty when it has none or the database has no identity table.
    QString origin;
};

// The four-digit codes of today's forms for the old lines the summary pages
// name, as KestiSend701Codes takes them ("1.290=1200", a line each), for a
// period imported from an e-filing file; empty for any other.
std::string lineCodes(const Period &period);

// One statement row of the current period: every column of its table by
// name, calculated lines included. A missing row reads 0 everywhere.
class Row {
public:
    double operator[](std::string_view column) const;   // throws Error for an unknown column
    double at(int column) const { return values_[size_t(column)]; }
    const Table &table() const { return *table_; }

private:
    friend class Source;
    const Table *table_ = nullptr;
    std::vector<double> values_;
};

// What an analysis reads: the current period of a connected TDB.
class Source {
public:
    // Reads the period record of BASIS's current row. Throws Error when no
    // saved period is current.
    explicit Source(TDB &db);
    // A period read elsewhere (many periods in one pass): its record and
    // its stored rows, which must outlive the source. It has no TDB: an
    // analysis that needs one (db(), recalculate()) fails with Error.
    Source(Period period, const StoredRows &rows);

    const Period &period() const { return period_; }
    TDB &db();
    // Whether the period has a row of the table (an edit not yet posted counts).
    bool hasRow(std::string_view table);

    // The period's row of a statement table, read (with its calculated
    // lines) on first use and kept for the run; the reference stays valid
    // for the run unless that table is recalculated.
    const Row &row(std::string_view table);
    // Puts the period's row of a closing table (FORMA3, FORMA5_1 ...) into
    // editing and posts it straight away, inserting it when the period has
    // none, so that its calculated lines follow the companion tables.
    // Throws Error when the post fails.
    void recalculate(std::string_view table);

private:
    TDB *db_ = nullptr;
    const StoredRows *stored_ = nullptr;
    Period period_;
    std::list<std::pair<const Table *, Row>> rows_;   // references stay valid
};

// ---- writers ------------------------------------------------------------

// The data of the current period's page with everything but its arrays:
// the money decimals (DECIMAL, read again at the call), the firm name, the
// period text and the unit in windows-1251, R_K and R_P.
kestirep::PageData pageData(const Source &src, TDB &db, kestirep::PageId page);

// ---- the registry -------------------------------------------------------

struct Report;

struct Analysis {
    const char *action;        // "T2_02": the menu action and `kesti-cli report` name
    const char *titleSuffix;   // " - Сравнительный аналитический баланс"
    Arrays (*compute)(Source &src);
    kestirep::PageId page;
    // An analysis whose page takes more than arrays (texts known only at
    // the run, pictures drawn beside it) runs itself; run() calls this.
    Report (*runOwn)(const Analysis &analysis, TDB &db) = nullptr;
};

// Every analysis the program runs, in menu order.
std::span<const Analysis> analyses();
const Analysis *findAnalysis(std::string_view action);   // nullptr when unknown

// ---- the run --------------------------------------------------------------

// The period text: START, " - ", END, each in the short date format of the
// regional settings; an empty date gives an empty text.
QString periodText(const QDate &start, const QDate &end);
// The report title: the firm name without the 21 characters not allowed
// in file names, blanks and control characters stripped at both ends, then
// the suffix.
QString reportTitle(const QString &firmName, const char *suffix);

struct Report {
    QString path;    // full path of the written page
    QString title;   // the viewer's title
};

// One run without the viewer: reads R_K and R_P and the statements of the
// current period, computes the arrays, calls the writer in the process's
// working folder, builds the full path and the title. Throws Error (the
// arithmetic and range errors included) with a Russian message; nothing is
// written to the page file when the computation fails. The money display
// (DBDecimal) is the caller's business.
Report run(const Analysis &analysis, TDB &db);

// The last step of run(), for an analysis that runs itself too: the page
// written from data (its arrays filled), and the report. Throws Error when
// the arrays do not fit the page, and with the system's reason when the
// page cannot be written.
Report writeReport(const kestirep::PageData &data, const Source &src, const Analysis &analysis);

} // namespace kesti::analysis
