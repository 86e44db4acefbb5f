// The calculated lines evaluated on plain rows laid out by the catalogue.
#include "data/catalogue.h"
#include "entry/calculated_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace kesti;

namespace {

using Lines = std::vector<std::pair<const char *, double>>;

// Evaluates the calculated lines in memory, with no database. A Row holds one double per catalogue
// column and is filled by line name; computeLines then writes the calculated columns of that array
// in place. Tables that depend on themselves alone go through compute, while closing tables also
// receive the arrays of their opening, increase and decrease companions. The tests cover worked
// examples, the match between rules and catalogue, closing balances, and overflow, where the row
// must stay as it was. Expected values are compared exactly, without a tolerance.
struct Row {
    const Table *def;
    std::vector<double> v;

    // The vector takes its size from def, so def has to stay declared before v. Lines not named
    // start at 0, and if a name is given twice the later value wins.
    explicit Row(const char *table, const Lines &lines = {})
        : def(&kesti::table(table)), v(def->columns.size(), 0.0)
    {
        for (const auto &[name, value] : lines)
            v.at(def->indexOf(name)) = value;
    }
    double operator[](const char *name) const { return v.at(def->indexOf(name)); }
};

// A table without rules ends the test with a message naming it, instead of a null pointer being
// dereferenced.
const CompiledLines &rules(const char *table)
{
    const CompiledLines *c = calculatedLines(table);
    if (!c)
        throw std::runtime_error(std::string("no calculated lines for ") + table);
    return *c;
}

// Passes no companion rows, so it suits tables whose lines come from their own row. The name goes
// on as a bare pointer and must therefore be zero-terminated.
void compute(Row &row)
{
    computeLines(rules(row.def->name.data()), row.v.data());
}

// Checks just the lines listed in expected; other columns of the row may hold anything without a
// failure.
void expectLines(const Row &row, const Lines &expected, const std::string &label)
{
    for (const auto &[name, value] : expected)
        EXPECT_EQ(row[name], value) << label << ": " << row.def->name << "." << name;
}

// One set of entered lines and results, run on each listed table, so tables of the same layout are
// held to the same rules.
struct OwnRowCase {
    const char *label;
    std::vector<const char *> tables;   // each gets the same entered lines
    Lines entered;
    Lines expected;
};

const std::vector<const char *> kBalances = {"BALANS", "BALANS_OLD", "BALANS_04", "BALANS_07",
                                             "BALANS_10"};
const std::vector<const char *> kForms2 = {"FORMA2", "FORMA2_OLD", "FORMA2_04", "FORMA2_07",
                                           "FORMA2_10"};
// FORMA3 is left out because its lines come from these three tables; it is tested with the closing
// balances. The same goes for FORMA5_3 and FORMA5_4 below.
const std::vector<const char *> kForm3Entered = {"FORMA3_OLD", "FORMA3_POST", "FORMA3_ISPOL"};
const std::vector<const char *> kForm53 = {"FORMA5_3_OLD", "FORMA5_3_POST", "FORMA5_3_OUT"};
const std::vector<const char *> kForm54 = {"FORMA5_4_OLD", "FORMA5_4_NACHISL", "FORMA5_4_ISPOLZ"};
const std::vector<const char *> kForm56 = {"FORMA5_6", "FORMA5_6_OLD"};

TEST(CalculatedLines, OwnRowExamples)
{
    // The section cases enter distinct powers of two, so a total shows exactly which lines went
    // into it. For A190, 15 is 1 + 2 + 4 + 8, that is A130, A141, A145 and A150, and a missing or
    // doubled line would change the number. The signs show in the same way: S140 is -297 because 3
    // - 4 + 8 - 16 + 32 + 64 - 128 + 256 - 512 = -297. The loss cases show that P465 is added with
    // the sign it was typed with: 1000 and -500 give 500, while 1000 and 500 give 1500.
    const OwnRowCase cases[] = {
        {"four-decimal sum", kBalances, {{"A111", 1.23456}, {"A112", 2.00004}},
         {{"A110", 3.2346}, {"A190", 3.2346}, {"A300", 3.2346}, {"A4", 3.2346}}},
        {"halves of the last decimal vanish", kBalances, {{"A111", 0.00004}, {"A112", 0.00004}},
         {{"A110", 0.0}, {"A300", 0.0}}},
        {"uncovered loss typed negative", kBalances, {{"P410", 1000}, {"P465", -500}},
         {{"P490", 500}, {"P4", 500}, {"P700", 500}}},
        {"uncovered loss typed positive", kBalances, {{"P410", 1000}, {"P465", 500}},
         {{"P490", 1500}, {"P4", 1500}}},
        {"loss of the year as typed", kBalances, {{"P470", 300}, {"P475", -200}}, {{"P490", 100}}},
        {"lines no window offers", kBalances, {{"A114", 1}, {"A123", 2}, {"A138", 4}},
         {{"A110", 1}, {"A120", 2}, {"A135", 4}, {"A190", 7}, {"A300", 7}}},
        {"assets sections", kBalances,
         {{"A130", 1}, {"A141", 2}, {"A145", 4}, {"A150", 8}, {"A211", 16}, {"A217", 32},
          {"A220", 64}, {"A231", 128}, {"A241", 256}, {"A246", 512}, {"A251", 1024},
          {"A261", 2048}, {"A264", 4096}, {"A270", 8192}},
         {{"A140", 6}, {"A190", 15}, {"A210", 48}, {"A230", 128}, {"A240", 768}, {"A250", 1024},
          {"A260", 6144}, {"A290", 16368}, {"A300", 16383}, {"A1", 7168}, {"A2", 768},
          {"A3", 8432}, {"A4", 15}}},
        {"liabilities sections", kBalances,
         {{"P431", 1}, {"P432", 2}, {"P511", 4}, {"P512", 8}, {"P520", 16}, {"P611", 32},
          {"P612", 64}, {"P621", 128}, {"P628", 256}, {"P630", 512}, {"P640", 1024},
          {"P650", 2048}, {"P660", 4096}},
         {{"P430", 3}, {"P490", 3}, {"P510", 12}, {"P590", 28}, {"P610", 96}, {"P620", 384},
          {"P690", 8160}, {"P700", 8191}, {"P1", 384}, {"P2", 4704}, {"P3", 3100}, {"P4", 3}}},

        {"form 2 example", kForms2, {{"S011", 1000}, {"S021", 600}, {"S030", 100}, {"S040", 50}},
         {{"S010", 1000}, {"S020", 600}, {"S029", 400}, {"S050", 250}, {"S140", 250},
          {"S160", 250}, {"S190", 250}}},
        {"form 2 tax and extraordinary items", kForms2,
         {{"S011", 1000}, {"S021", 600}, {"S030", 100}, {"S040", 50}, {"S150", 60},
          {"S170", 10}, {"S180", 5}},
         {{"S140", 250}, {"S160", 190}, {"S190", 195}}},
        {"form 2 other income and expenses", kForms2,
         {{"S012", 1}, {"S013", 2}, {"S022", 4}, {"S060", 8}, {"S070", 16}, {"S080", 32},
          {"S090", 64}, {"S100", 128}, {"S120", 256}, {"S130", 512}},
         {{"S010", 3}, {"S020", 4}, {"S029", -1}, {"S050", -1}, {"S140", -297}}},
        {"S014 and S024 in no total", kForms2, {{"S014", 1000}, {"S024", 500}},
         {{"S010", 0}, {"S020", 0}, {"S029", 0}, {"S190", 0}}},

        {"form 3 section total", kForm3Entered,
         {{"S010", 1}, {"S040", 2}, {"S070", 4}, {"S080", 7}, {"S090", 9}}, {{"S079", 7}}},
        {"form 4 closing cash", {"FORMA4"},
         {{"S010", 50}, {"S020", 300}, {"S120", 280}, {"S030", 1000}, {"S110", 9},
          {"S130", 77}, {"S250", 3}},
         {{"S260", 70}}},

        {"section 3 subtotals", kForm53,
         {{"S311", 10}, {"S312", 20}, {"S313", 30}, {"S320", 1}, {"S330", 2}, {"S340", 3},
          {"S349", 4}, {"S360", 1}, {"S364", 2}, {"S369", 4}, {"S371", 5}, {"S372", 6},
          {"S381", 1}, {"S382", 2}, {"S383", 4}},
         {{"S310", 60}, {"S350", 70}, {"S370", 7}, {"S385", 7}}},
        {"section 3 depreciation memo", {"FORMA5_3_OLD"},
         {{"S393", 100}, {"S395", 1}, {"S396", 2}, {"S397", 4}}, {{"S394", 7}}},
        {"section 4 subtotals", kForm54, {{"S410", 100}, {"S411", 50}, {"S421", 10}, {"S426", 5}},
         {{"S420", 15}, {"S430", 115}}},
        {"section 6", kForm56, {{"S610", 50}, {"S620", 30}, {"SPOST", 20}},
         {{"S660", 80}, {"SPER", 60}}},
        {"section 6 negative variable part", kForm56,
         {{"S630", 10}, {"S640", 20}, {"S650", 30}, {"SPOST", 100}}, {{"S660", 60}, {"SPER", -40}}},
    };
    for (const OwnRowCase &c : cases)
        for (const char *table : c.tables) {
            // A new row for each table keeps results of one run out of the next.
            Row row(table, c.entered);
            compute(row);
            expectLines(row, c.expected, c.label);
            // Entered lines are never touched.
            for (const auto &[name, value] : c.entered)
                EXPECT_EQ(row[name], value) << c.label << ": " << table << "." << name;
        }
}

// Every calculated column of every table follows from its rules; an empty
// row gives 0 in each of them and nothing else is written.
TEST(CalculatedLines, CoverEveryCalculatedColumnAndNothingElse)
{
    // Calculated columns start with this value and the others with 0. A column that no rule writes
    // keeps it and fails the comparison with 0, and a rule that left a nonzero amount in an
    // entered column would fail there too.
    constexpr double kSentinel = -12345.678;
    int balanceLines = 0;
    for (const Table *t : statementTables()) {
        const CompiledLines *c = calculatedLines(t->name);
        bool anyCalculated = false;
        std::vector<double> row(t->columns.size(), 0.0);
        for (size_t i = 0; i < t->columns.size(); ++i)
            if (isCalculated(t->columns[i].kind)) {
                anyCalculated = true;
                row[i] = kSentinel;
            }
        // Rules must exist exactly when the catalogue marks at least one column as calculated, so
        // adding one without the other fails here.
        ASSERT_EQ(c != nullptr, anyCalculated) << t->name;
        if (!c)
            continue;
        // Closing tables are computed here without companions, and their lines must come out as 0
        // as well.
        computeLines(*c, row.data());
        for (size_t i = 0; i < t->columns.size(); ++i)
            EXPECT_EQ(row[i], 0.0) << t->name << "." << t->columns[i].name;
        if (t->name == "BALANS")
            balanceLines = int(c->targets.size());
    }
    // Pins the number of BALANS rules, so adding or removing a calculated line there means
    // changing this count too.
    EXPECT_EQ(balanceLines, 28);

    const std::vector<std::string_view> closing = {"FORMA3", "FORMA5_1", "FORMA5_2", "FORMA5_3",
                                                   "FORMA5_4"};
    for (const Table *t : statementTables()) {
        const CompiledLines *c = calculatedLines(t->name);
        const bool isClosing = c && c->isClosing();
        // Compares in both directions: a listed table must be closing, and an unlisted one must
        // not be.
        EXPECT_EQ(isClosing, std::find(closing.begin(), closing.end(), t->name) != closing.end())
            << t->name;
    }
}

// A closing line is opening plus increase less decrease, taken from three companion tables, while
// own holds what is typed into the closing row itself.
struct ClosingCase {
    const char *label;
    const char *closing, *opening, *increase, *decrease;
    Lines own;              // lines entered in the closing row itself (memo lines)
    Lines open, inc, dec;   // empty = the companion has no row
    Lines expected;
};

TEST(CalculatedLines, ClosingBalancesFromCompanions)
{
    // Some lines do not follow the balance and are kept from the closing row: in section 2 SSOM
    // stays 11 although the opening row has 99, and S262 stays 5 although the increase row has 3.
    // Subtotals are built from the closing lines just computed. In section 3, S311 is 8 + 2 = 10,
    // S312 is 20 and S313 is 30, so S310 is 60; adding S320 = 1 and S349 = 4 gives S350 = 65. S394
    // is 2 + 3 + 4 = 9 from the row's own memo lines, not the 1000 in the opening row.
    const ClosingCase cases[] = {
        {"form 3 closing", "FORMA3", "FORMA3_OLD", "FORMA3_POST", "FORMA3_ISPOL", {},
         {{"S010", 100}, {"S080", 7}}, {{"S010", 20}}, {{"S010", 5}},
         {{"S010", 115}, {"S079", 115}, {"S080", 7}, {"S090", 0}}},
        {"form 3 all lines", "FORMA3", "FORMA3_OLD", "FORMA3_POST", "FORMA3_ISPOL", {},
         {{"S020", 1}, {"S030", 2}, {"S040", 4}, {"S050", 8}, {"S060", 16}, {"S070", 32},
          {"S090", 64}},
         {{"S020", 1}, {"S070", 0.5}}, {{"S050", 3}, {"S090", 4}},
         {{"S020", 2}, {"S050", 5}, {"S070", 32.5}, {"S079", 61.5}, {"S090", 60}}},
        {"form 3 only the opening row exists", "FORMA3", "FORMA3_OLD", "FORMA3_POST",
         "FORMA3_ISPOL", {}, {{"S010", 100}}, {}, {}, {{"S010", 100}, {"S079", 100}}},
        {"form 3 no companion row", "FORMA3", "FORMA3_OLD", "FORMA3_POST", "FORMA3_ISPOL", {},
         {}, {}, {{"S030", 9}}, {{"S030", -9}, {"S079", -9}}},
        {"section 1", "FORMA5_1", "FORMA5_1_OLD", "FORMA5_1_POL", "FORMA5_1_POG", {},
         {{"S110", 1000}, {"S141", 3}}, {{"S110", 400}}, {{"S110", 300}, {"S141", 1}},
         {{"S110", 1100}, {"S141", 2}, {"S120", 0}}},
        {"section 2", "FORMA5_2", "FORMA5_2_OLD", "FORMA5_2_VOZN", "FORMA5_2_POG",
         {{"SSOM", 11}, {"S262", 5}},
         {{"S210", 10}, {"S243", 1}, {"S261", 2}, {"SSOM", 99}}, {{"S210", 5}, {"S262", 3}},
         {{"S210", 7}},
         {{"S210", 8}, {"S243", 1}, {"S261", 2}, {"SSOM", 11}, {"S262", 5}}},
        {"section 3", "FORMA5_3", "FORMA5_3_OLD", "FORMA5_3_POST", "FORMA5_3_OUT",
         {{"S393", 1}, {"S395", 2}, {"S396", 3}, {"S397", 4}},
         {{"S311", 8}, {"S312", 20}, {"S320", 1}, {"S371", 5}, {"S363", 50}, {"S394", 1000},
          {"S314", 9}},
         {{"S311", 2}, {"S313", 30}, {"S349", 4}, {"S382", 6}},
         {{"S363", 10}},
         {{"S311", 10}, {"S312", 20}, {"S313", 30}, {"S310", 60}, {"S350", 65}, {"S371", 5},
          {"S363", 40}, {"S370", 40}, {"S385", 6}, {"S393", 1}, {"S394", 9}, {"S314", 0}}},
        {"section 4", "FORMA5_4", "FORMA5_4_OLD", "FORMA5_4_NACHISL", "FORMA5_4_ISPOLZ", {},
         {{"S410", 100}, {"S411", 40}, {"S421", 10}}, {{"S426", 5}, {"S460", 2}},
         {{"S411", 15}},
         {{"S410", 100}, {"S411", 25}, {"S420", 15}, {"S430", 115}, {"S460", 2}}},
    };
    for (const ClosingCase &c : cases) {
        Row row(c.closing, c.own);
        Row open(c.opening, c.open), inc(c.increase, c.inc), dec(c.decrease, c.dec);
        // Companion rows deliberately carry garbage in their own calculated
        // lines: the closing balance must not read them.
        for (Row *r : {&open, &inc, &dec})
            for (size_t i = 0; i < r->v.size(); ++i)
                if (isCalculated(r->def->columns[i].kind))
                    r->v[i] = 1e6;
        // An empty list is passed as a null pointer, which stands for a companion without a row
        // and counts as zeros. The order is opening, increase, decrease; swapping the last two
        // would turn the signs round.
        computeLines(rules(c.closing), row.v.data(), c.open.empty() ? nullptr : open.v.data(),
                     c.inc.empty() ? nullptr : inc.v.data(), c.dec.empty() ? nullptr : dec.v.data());
        expectLines(row, c.expected, c.label);
    }
}

struct OverflowCase {
    const char *label;
    const char *table;
    Lines entered;
    const char *line;    // named by the message
};

// An error must leave no half-computed row behind, so entered and calculated columns are both
// compared with a copy made before the call.
TEST(CalculatedLines, OverflowFailsAndKeepsTheRow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The limit is a little above 9.22e14. Some cases break it with a single entered amount,
    // others only in a total: 6e14 in A111 and 6e14 in A121 each fit as A110 and A120, but A190
    // would be 1.2e15. In the first case A111 alone could be summed, yet A110 must stay unwritten
    // because A262 fails.
    const OverflowCase cases[] = {
        {"entered amount too large", "BALANS", {{"A111", 1}, {"A262", 9.3e14}}, "A262"},
        {"entered amount too small", "BALANS", {{"P465", -9.3e14}}, "P465"},
        {"sum of two halves", "BALANS", {{"A111", 5e14}, {"A112", 5e14}}, "A110"},
        {"difference", "FORMA2", {{"S011", 6e14}, {"S021", -6e14}}, "S029"},
        {"second level total", "BALANS", {{"A111", 6e14}, {"A121", 6e14}}, "A190"},
        {"not a number", "FORMA5_6", {{"S610", nan}}, "S610"},
    };
    for (const OverflowCase &c : cases) {
        Row row(c.table, c.entered);
        const std::vector<double> before = row.v;
        try {
            compute(row);
            ADD_FAILURE() << c.label << ": no error";
        } catch (const Error &e) {
            const std::string m = e.what();
            // The spaces around the name make it match as a whole word, not as part of a longer
            // one.
            EXPECT_NE(m.find(std::string(" ") + c.line + " "), std::string::npos) << m;
            EXPECT_NE(m.find(c.table), std::string::npos) << m;
        }
        for (size_t i = 0; i < before.size(); ++i) {
            // NaN never compares equal to itself, so the column that was entered as NaN is left
            // out of the comparison.
            if (!std::isnan(before[i])) {
                EXPECT_EQ(row.v[i], before[i]) << c.label << ": " << row.def->columns[i].name;
            }
        }
    }

    // Close to the limit but inside it still computes.
    Row fits("BALANS", {{"A111", 9.2e14}, {"A112", -9.2e14}, {"A113", 9.2e14}});
    compute(fits);
    EXPECT_EQ(fits["A110"], 9.2e14);
    EXPECT_EQ(fits["A300"], 9.2e14);

    // A companion amount out of range fails the closing balance too.
    Row closing("FORMA5_1");
    // Each amount fits by itself; the balance of 1.8e15 does not.
    Row open("FORMA5_1_OLD", {{"S130", 9e14}}), inc("FORMA5_1_POL", {{"S130", 9e14}});
    EXPECT_THROW(computeLines(rules("FORMA5_1"), closing.v.data(), open.v.data(), inc.v.data()),
                 Error);
    // The target still holds its starting 0, so a failed closing balance writes nothing to this
    // line.
    EXPECT_EQ(closing["S130"], 0.0);
}

} // namespace
