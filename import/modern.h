#pragma once
// The statements in today's forms (four-digit codes) as one set of values by
// line code and column: what the e-filing file and the typing window both
// produce and everything after them reads. The lines, their deductions and
// their totals are data (resources/efiling/modern-lines.tsv).
#include "data/error.h"
#include "entry/amount.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kesti::import {

// The text of an embedded table of resources/efiling ("" when unknown).
std::string_view embeddedTable(std::string_view name);
// The file names of every embedded table.
std::vector<std::string_view> embeddedTables();
// The rows of a tab-separated table: comment lines (#) and blank lines
// dropped, trailing empty fields kept.
std::vector<std::vector<std::string>> tableRows(std::string_view text);

// Y0 reporting date or year, Y1 the previous one, Y2 the year before;
// the six columns of the equity statement; Q1..Q3 the interim dates (31.03,
// 30.06, 30.09) or the 3, 6 and 9 months of the reporting year (typed only);
// the movement columns of the explanations (typed only): NG at the start of
// the year, PT received or arisen, PG repaid or retired, SP written off, PD
// moved from long- to short-term, KG at the end of the year, RN / RE the
// doubtful-debt reserve at the start / end, AN / AK accumulated amortisation
// at the start / end.
enum class ModernColumn { Y0, Y1, Y2, UK, SA, DK, RK, NP, IT, Q1, Q2, Q3, NG, PT, PG, SP, PD, KG, RN, RE, AN, AK };
// Every column, in that order.
const std::vector<ModernColumn> &modernColumns();
bool parseModernColumn(std::string_view text, ModernColumn &out);
const char *columnName(ModernColumn c);

// A file or a typed set that is not imported. The number is the rule that
// refused it; what() is the Russian message shown to the user.
class Refusal : public Error {
public:
    Refusal(int rule, const std::string &message) : Error(message), rule_(rule) {}
    Refusal(int rule, const QString &message) : Error(message.toStdString()), rule_(rule) {}
    Refusal(int rule, const char *message) : Error(message), rule_(rule) {}
    int rule() const { return rule_; }

private:
    int rule_;
};

struct ModernLine {
    int code = 0;
    bool deduction = false;     // read as its magnitude
    bool ratio = false;         // an index, not an amount: no unit, no decimals of the period
    std::string form;           // ОКУД of its statement
    QString name;
    struct Term {
        int code;
        bool negative;
    };
    std::vector<Term> sum;      // a total: the lines it must equal
    // In the simplified statements, where the line is another: its name and
    // the lines it must equal.
    bool simplifiedOwn = false;
    QString simplifiedName;
    std::vector<Term> simplifiedSum;
    const QString &nameIn(bool simplified) const { return simplified && simplifiedOwn ? simplifiedName : name; }
    const std::vector<Term> &sumIn(bool simplified) const { return simplified && simplifiedOwn ? simplifiedSum : sum; }
};

const std::vector<ModernLine> &modernLines();
const ModernLine *modernLine(int code);   // nullptr when unknown

class ModernStatements {
public:
    // Adds to what the line already holds in that column.
    void add(int code, ModernColumn column, Amount value);
    std::optional<Amount> value(int code, ModernColumn column) const;
    // The value a check or a rule uses: a deduction's magnitude, others signed.
    std::optional<Amount> checked(int code, ModernColumn column) const;
    bool hasForm(std::string_view form) const;   // a line of that statement is present
    const std::map<std::pair<int, ModernColumn>, Amount> &values() const { return values_; }
    // Drops every column of a line.
    void remove(int code);
    // The lines are those of the simplified statements (КНД 0710096), whose
    // codes may mean other lines than the full statements' (simplified 1240
    // holds receivables too).
    bool simplified() const { return simplified_; }
    void setSimplified(bool s) { simplified_ = s; }

private:
    std::map<std::pair<int, ModernColumn>, Amount> values_;
    bool simplified_ = false;
};

// "1 234" → "1234", "-0,5": an amount as a message shows it.
QString amountText(Amount a);
// What a column of a line reads as in a message ("на 31.12.2024", "за 2024 год").
QString columnText(const ModernLine &line, ModernColumn column, int year);

// The checks of a set against itself: assets equal to liabilities at every
// date (rule 11), every total equal to its lines (rule 12). Throws Refusal.
void checkStatements(const ModernStatements &s, int year);

// The lines a filer writes in (ВписПоказ…) stand beside the form's lines, but
// a file may also give them as breakdowns already inside those: for each
// total with written-in lines among its parts, they are kept when the total
// equals the lines with them at every date, dropped with a warning when it
// equals the lines without them; otherwise they stay and the total is refused
// by checkStatements.
void settleFillIns(ModernStatements &s, QStringList &warnings);

// The rebuilt equity statement (five-digit rows of 0710004): own shares
// written as magnitudes in both balance rows (3200, 3300 not below 0, not
// both 0) turn the sign of that column's movements, so that buying shares is
// a decrease as when they are written below 0; a corrected opening (93201)
// that is not the opening with its corrections is told.
void settleEquity(ModernStatements &s, QStringList &warnings);

} // namespace kesti::import
