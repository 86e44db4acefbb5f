#pragma once
// The table across firms: one row per firm (its latest period, or its
// period of a given year) with the figures of the pages that show them
// (the dynamics' amounts and ratios, the scoring class, Beaver's groups,
// the control ratios that do not hold) and the change of revenue and net
// profit against the firm's previous period.
//
// The core is a pure function of the periods and their stored rows:
// choose() picks the periods from the register alone, figures() computes
// one period from its rows, assemble() makes the table. read() feeds it
// from a database: the register in one select, then the lines of the
// periods it takes, read and computed on a few connections at once.
#include "analysis/dynamics.h"
#include "analysis/further.h"
#include "data/catalogue.h"
#include "data/error.h"

#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kesti {
struct ConnectParams;
class StoredRows;
namespace fb {
class Attachment;
class Transaction;
} // namespace fb
} // namespace kesti

namespace kesti::summary {

using analysis::Value;

// A unit of measure read as a currency and a scale: "тыс. руб." is
// roubles × 1000. Blanks, dots and case do not matter; a text that names
// no scale has scale 1, and every text names its own currency.
struct Unit {
    QString currency;   // "руб", "$долл", "€евро"; the folded text for any other
    double scale = 1;   // 1, 1e3, 1e6, 1e9
};
Unit parseUnit(const QString &text);
bool isRoubles(const Unit &u);

// A period as the register knows it.
struct PeriodInfo {
    analysis::Period period;   // the record as an analysis reads it
    QString inn;               // trimmed; empty when not known
};

struct Options {
    int year = 0;     // 0: every firm's latest period; else its period ending in that year
    QString unit;     // empty: each firm in its own unit; else amounts converted to it
};

// Which periods the table takes: for each firm its period and the one
// before it. Firms are told apart by INN where known, else by name
// (blanks at the ends and case ignored); each currency of a firm is a firm
// of its own. The latest period is the one of the latest end (then start,
// then MAS_ID, as the dynamics orders periods); the previous one the
// latest that ends before it.
struct Choice {
    size_t period;                      // index into the periods
    std::optional<size_t> previous;     // index into the periods
};
std::vector<Choice> choose(const std::vector<PeriodInfo> &periods, const Options &options);

// The statement tables the figures read (companions of closing tables included).
const std::vector<const Table *> &neededTables();

// Of these, the tables a previous period is read from (its change takes
// only what the dynamics takes).
const std::vector<const Table *> &changeTables();

// What the table shows of one period, in the period's own unit.
struct Figures {
    Value revenue, netProfit, assets, equity, currentLiquidity, autonomy;
    int ratingClass = 0;                 // 1..5 at the end of the period; 0 not computed
    std::array<int, 3> beaver{};         // indicators of the reporting year in groups 1, 2, 3
    int beaverGroup = 0;                 // the group most of them are in (the worse on a tie); 0 none
    int failedChecks = 0;                // control ratios that apply and do not hold
    bool hasForm2 = false;
    // The figures the change takes (the dynamics' own inputs).
    analysis::PeriodFigures dynamics;
    QString error;                       // a line that cannot be computed; the figures are then empty
};
// The figures of a period from its stored rows (of neededTables()).
Figures figures(const PeriodInfo &period, const StoredRows &rows);
// Only what the change takes (the dynamics' inputs), from the rows of
// changeTables().
Figures changeFigures(const PeriodInfo &period, const StoredRows &rows);

struct FirmRow {
    int masId = 0, previousMasId = 0;
    QString firm, inn;
    QDate start, end;
    QString unit;        // the unit of the amounts shown
    int decimals = 0;    // DECIMAL of the period; more when converted to a larger unit
    int rK = 0, rP = 0;
    Value revenue, netProfit, assets, equity, currentLiquidity, autonomy;
    int ratingClass = 0;
    std::array<int, 3> beaver{};
    int beaverGroup = 0;
    int failedChecks = 0;
    Value revenueChange, revenueChangePercent, profitChange, profitChangePercent;
    QString error;
};

struct FirmTable {
    Options options;
    // Rows in the table's currency (roubles unless the unit asked names
    // another), ordered by firm, INN, end of the period and MAS_ID; amounts
    // in the unit asked or each in its own.
    std::vector<FirmRow> rows;
    // Rows in other currencies or in a unit that names no known one, each
    // in its own unit: never converted into the table's.
    std::vector<FirmRow> otherUnits;
};

// The table from the chosen periods and their figures (by MAS_ID).
FirmTable assemble(const std::vector<PeriodInfo> &periods, const std::vector<Choice> &chosen,
               const std::unordered_map<int, Figures> &figures, const Options &options);

// Called now and then with the periods done of the total; false stops the
// read (read() then throws Cancelled).
using Progress = std::function<bool(size_t done, size_t total)>;
class Cancelled : public Error {
public:
    Cancelled() : Error("Расчет сводной таблицы прерван") {}
};

// The register of the database (BASIS and the firm's identity where the
// table exists), in MAS_ID order.
std::vector<PeriodInfo> readPeriods(fb::Attachment &att, fb::Transaction &tra);
// The whole table from the database: the register read in the given
// transaction, the lines on it and on a few more connections made with
// params (each its own snapshot: what is committed meanwhile may reach
// some periods and not others). progress is called on the caller's
// thread. Throws Error on a database failure, Cancelled when progress
// says stop.
FirmTable read(fb::Attachment &att, fb::Transaction &tra, const ConnectParams &params, const Options &options,
               const Progress &progress = {});

// The one select that reads every line the table needs for every period
// (the register's fields, the INN and the stored lines of neededTables()),
// for a reader that needs all of them in one pass. The identity table is
// left out where the database has none.
std::string linesSelect(bool withIdentity, bool withRecord);

} // namespace kesti::summary
