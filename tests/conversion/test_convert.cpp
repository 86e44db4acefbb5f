// The conversion of a stored period on real database files.
#include "conversion/valut.h"
#include "entry/calculated_lines.h"
#include "data/fb.h"
#include "data/tdbquery.h"
#include "tests/entry/db_support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using namespace kesti;
using test::Raw;

namespace {

// The rate of every converted table, as the forms give them.
const std::map<std::string, RateDate> kExpectedRate = {
    {"BALANS", RateDate::End},          {"BALANS_OLD", RateDate::Start},
    {"FORMA2", RateDate::End},          {"FORMA2_OLD", RateDate::Start},
    {"FORMA3_OLD", RateDate::Start},    {"FORMA3_POST", RateDate::End},
    {"FORMA3_ISPOL", RateDate::Start},  {"FORMA4", RateDate::End},
    {"FORMA4_OSN", RateDate::End},      {"FORMA4_INVEST", RateDate::End},
    {"FORMA4_FINANS", RateDate::End},   {"FORMA5_1", RateDate::End},
    {"FORMA5_1_POL", RateDate::Start},  {"FORMA5_1_POG", RateDate::End},
    {"FORMA5_1_OLD", RateDate::Start},  {"FORMA5_2", RateDate::End},
    {"FORMA5_2_OLD", RateDate::Start},  {"FORMA5_2_VOZN", RateDate::Start},
    {"FORMA5_2_POG", RateDate::End},    {"FORMA5_3", RateDate::End},
    {"FORMA5_3_OLD", RateDate::Start},  {"FORMA5_3_POST", RateDate::Start},
    {"FORMA5_3_OUT", RateDate::End},    {"FORMA5_4", RateDate::End},
    {"FORMA5_4_ISPOLZ", RateDate::End}, {"FORMA5_4_NACHISL", RateDate::Start},
    {"FORMA5_4_OLD", RateDate::Start},  {"FORMA5_6_OLD", RateDate::Start},
    {"FORMA5_6", RateDate::End},        {"BALANS_04", RateDate::Apr},
    {"BALANS_07", RateDate::Jul},       {"BALANS_10", RateDate::Oct},
    {"FORMA2_04", RateDate::Apr},       {"FORMA2_07", RateDate::Jul},
    {"FORMA2_10", RateDate::Oct},
};

bool intraYearTable(const std::string &t)
{
    return t.ends_with("_04") || t.ends_with("_07") || t.ends_with("_10");
}

// A database file, the table objects on it and a separate raw connection. Tests write through db,
// convert, and then read through raw(), which shows just what is committed; rows that are posted
// but not committed appear there after db.refresh().
class Conversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        refuseLinesOutOfRange(db);
        db.open(file.params());
    }

    // A committed period with its BASIS fields; the current one afterwards.
    int addSource()
    {
        // The fields are filled with values that differ from one another, so a field copied to the
        // wrong place in the new period would show. INDEX_INFL is set because the conversion must
        // drop it.
        const int id = test::appendPeriod(db, {{"FIRM_NAME", QStringLiteral("ООО «Ромашка»")},
                                               {"START", QDate(2024, 1, 1)},
                                               {"END", QDate(2024, 12, 31)},
                                               {"ED_IZM", QStringLiteral("тыс. руб.")},
                                               {"INDEX_INFL", 1.12},
                                               {"RABOT", 250},
                                               {"DECIMAL", 2},
                                               {"R_K", 3},
                                               {"R_P", 1}});
        // An EXPECT and not an ASSERT: the fatal macros return without a value and cannot be used
        // in a function that returns int.
        EXPECT_TRUE(test::refreshOnPeriod(db, id));
        return id;
    }
    // Every converted line of every table: 840 × (its position), so that
    // each of the rates 2, 4, 5, 8 and 10 divides it exactly.
    static double sourceValue(int column) { return 840.0 * column; }
    // Writes into the current period, so the source has to be current when this is called. The
    // rows are posted here; committing them is left to the caller's refresh.
    void fillEverything()
    {
        for (const ConvertedTable &c : convertedTables()) {
            TTable &t = db.table(c.name);
            t.edit();
            // For the column at position 3 the value is 2520, which gives 1260 at rate 2 and 630
            // at rate 4. With no remainder there is no rounding, and the tests can compare with
            // the plain quotient. Values differ by position, so a swapped column is noticed.
            for (int col : convertedColumns(t.def()))
                t.setValue(col, sourceValue(col));
            // An index is a ratio and not an amount, so it is set apart from the converted
            // columns; the new period must not receive it.
            if (t.def().indexOf("INDEX") >= 0)
                t.setValue("INDEX", 1.05);
            t.post();
        }
    }
    // One raw connection for the test's looks; each look is a transaction
    // of its own and sees what was committed until then.
    Raw &raw()
    {
        // Opened at the first look and kept until the test ends, so the many single-value queries
        // do not attach anew.
        if (!raw_)
            raw_ = std::make_unique<Raw>(file.params());
        return *raw_;
    }
    std::optional<double> committed(const std::string &table, const std::string &column, int id)
    {
        // The name is quoted because a column called INDEX is a reserved word in SQL. The result
        // is nullopt for a missing row and for NULL alike; where the difference matters, the tests
        // check rows() first.
        return raw().number("select " + fb::quoteName(column) + " from " + table +
                                         " where MAS_ID = " + std::to_string(id));
    }
    double rows(const std::string &table, int id)
    {
        return raw().count(table, "MAS_ID = " + std::to_string(id));
    }

    // The order of these members matters. They are destroyed from the last to the first: the raw
    // connection, the query that refers to db, db itself, and the file after everything that has
    // it open.
    test::TempDatabase file;
    TDB db;
    TDBQuery query{db};
    std::unique_ptr<Raw> raw_;
};

TEST_F(Conversion, EveryTableIsDividedByItsOwnRateIntoANewCurrentPeriod)
{
    const int source = addSource();
    fillEverything();
    // The raw update below runs on another connection and finds the FORMA5_2 row only once it is
    // committed here.
    db.refresh();
    // Figures that another tool wrote into columns nothing converts.
    raw().exec("insert into FORMA3 (MAS_ID) values (" + std::to_string(source) + ")");
    raw().exec("update FORMA5_2 set S262 = 7, S210 = 9 where MAS_ID = " + std::to_string(source));
    // The firm's codes and where the period came from.
    raw().exec("insert into BASIS_FIRM (MAS_ID, INN, KPP, OKVED, ORIGIN) values (" + std::to_string(source) +
               ", '7707083893', '773601001', '46.90', 'efiling 5.09')");
    // Starts db afresh after the raw statements, so that it sees their rows. The source is then
    // located again, since the conversion works on the current period.
    db.refresh();
    ASSERT_TRUE(db.BASIS().locate(source));

    ValutRequest r;
    r.unit = QStringLiteral("$ тыс. долл.");
    // The start rate is 2 and the end rate 4; the remaining three are for the intra-year tables.
    // All five differ, so a table divided by the wrong rate gives a wrong figure.
    r.rates = {2, 4, 5, 8, 10};
    r.intraYear = true;
    const int id = convertPeriod(db, query, r);
    ASSERT_NE(id, source);
    EXPECT_EQ(db.BASIS().asInt("MAS_ID"), id) << "the new period is current";

    // Its BASIS row: copied, the new unit, no inflation index.
    TTable &b = db.BASIS();
    EXPECT_EQ(b.asText("FIRM_NAME"), QStringLiteral("ООО «Ромашка»"));
    EXPECT_EQ(b.value("START").toDate(), QDate(2024, 1, 1));
    EXPECT_EQ(b.value("END").toDate(), QDate(2024, 12, 31));
    EXPECT_EQ(b.asText("ED_IZM"), QStringLiteral("$ тыс. долл."));
    EXPECT_EQ(b.asInt("RABOT"), 250);
    EXPECT_EQ(b.asInt("DECIMAL"), 2);
    EXPECT_EQ(b.asInt("R_K"), 3);
    EXPECT_EQ(b.asInt("R_P"), 1);
    EXPECT_TRUE(b.isNull(b.def().indexOf("INDEX_INFL")));
    // Committed by the refresh before any statement was written.
    EXPECT_EQ(rows("BASIS", id), 1);
    // The same firm, from the same kind of file.
    EXPECT_EQ(raw().bytes("select INN || '|' || KPP || '|' || OKVED || '|' || coalesce(OKPO, '-') || '|' || ORIGIN "
                          "from BASIS_FIRM where MAS_ID = " + std::to_string(id)),
              "7707083893|773601001|46.90|-|efiling 5.09");

    db.refresh();   // commits the statement rows
    for (const auto &[name, rate] : kExpectedRate) {
        const Table &def = table(name);
        // Fatal, because without the row each column below would fail with a nullopt of its own.
        ASSERT_EQ(rows(name, id), 1) << name;
        for (int col : convertedColumns(def))
            EXPECT_EQ(committed(name, std::string(def.columns[size_t(col)].name), id),
                      sourceValue(col) / r.rates.of(rate))
                << name << "." << def.columns[size_t(col)].name;
    }
    // The loop shows that the tables of the map are converted at their rates; the equal count
    // shows that no further table is converted without being listed here.
    EXPECT_EQ(convertedTables().size(), kExpectedRate.size());
    for (const char *t : {"FORMA2_04", "FORMA2_07", "FORMA2_10"})
        EXPECT_EQ(committed(t, "INDEX", id), std::nullopt) << t << ": the quarter's index is entered anew";
    // The source holds 7 and 9 in these two columns. They are not converted, and must not be
    // carried over in the old currency either; SSOM below, from the same row, is converted at the
    // end rate.
    EXPECT_EQ(committed("FORMA5_2", "S262", id), std::nullopt);
    EXPECT_EQ(committed("FORMA5_2", "S210", id), std::nullopt);
    EXPECT_EQ(committed("FORMA5_2", "SSOM", id), sourceValue(table("FORMA5_2").indexOf("SSOM")) / 4);
    EXPECT_EQ(rows("FORMA3", id), 0) << "all lines of FORMA3 are calculated";
    // The balance's totals follow from the converted lines.
    ASSERT_TRUE(db.BASIS().locate(id));
    const Table &bal = table("BALANS");
    // A110 is not stored by the conversion but calculated from its four lines, so it must equal
    // their sum divided by the end rate 4.
    EXPECT_EQ(lineAmount(db, "BALANS", "A110").toDouble(),
              (sourceValue(bal.indexOf("A111")) + sourceValue(bal.indexOf("A112")) + sourceValue(bal.indexOf("A113")) +
               sourceValue(bal.indexOf("A114"))) / 4);

    // The source is as it was.
    for (const auto &[name, rate] : kExpectedRate) {
        // Read after the refresh, so a stray change to the source's rows would be committed by now
        // and visible.
        const Table &def = table(name);
        for (int col : convertedColumns(def))
            EXPECT_EQ(committed(name, std::string(def.columns[size_t(col)].name), source), sourceValue(col))
                << name << "." << def.columns[size_t(col)].name;
    }
    EXPECT_EQ(committed("FORMA2_04", "INDEX", source), 1.05);
    EXPECT_EQ(committed("FORMA5_2", "S262", source), 7);
    EXPECT_EQ(raw().bytes("select ED_IZM from BASIS where MAS_ID = " + std::to_string(source)),
              "\xF2\xFB\xF1. \xF0\xF3\xE1.");   // "тыс. руб." in windows-1251
}

TEST_F(Conversion, WithoutTheIntraYearBoxOnlyTheMainTablesAndMissingRowsGiveZeros)
{
    const int source = addSource();
    test::enter(db, "BALANS", {{"A111", 1000000}, {"A112", 1000000}});
    test::enter(db, "BALANS_OLD", {{"A111", 1000000}, {"A112", 1000000}});
    // The source has intra-year rows, so their absence in the new period is due to intraYear being
    // left unset and not to a lack of figures.
    test::enter(db, "BALANS_04", {{"A111", 500}});
    test::enter(db, "FORMA2_07", {{"S010", 600}, {"INDEX", 1.02}});
    db.refresh();
    ASSERT_TRUE(db.BASIS().locate(source));

    ValutRequest r;   // no unit chosen
    r.rates = {3, 30, 7, 7, 7};
    const int id = convertPeriod(db, query, r);
    db.refresh();
    EXPECT_EQ(committed("BALANS", "A111", id), 33333.3333);
    EXPECT_EQ(committed("BALANS_OLD", "A111", id), 333333.3333);
    // Lines are rounded one by one: the two add up to 66666.6666, while their sum converted at
    // once, 2000000 / 30, would give 66666.6667.
    EXPECT_EQ(committed("BALANS", "A112", id), 33333.3333);
    for (const char *t : {"BALANS_04", "BALANS_07", "BALANS_10", "FORMA2_04", "FORMA2_07", "FORMA2_10"})
        EXPECT_EQ(rows(t, id), 0) << t;
    EXPECT_EQ(rows("BASIS_FIRM", id), 0) << "no codes: none copied";
    // No source row: a row of zeros.
    ASSERT_EQ(rows("FORMA5_6", id), 1);
    // The comparison is with 0.0 and not nullopt: the columns are written as zeros, not left NULL.
    for (const char *c : {"S610", "S620", "S630", "S640", "S650", "SPOST"})
        EXPECT_EQ(committed("FORMA5_6", c, id), 0.0) << c;
    // Nothing to convert: MAS_ID alone.
    EXPECT_EQ(rows("FORMA5_1", id), 1);
    EXPECT_EQ(rows("FORMA5_4", id), 1);
    // With no unit chosen the column is empty; the source's own unit must not stay beside
    // converted figures.
    EXPECT_EQ(committed("BASIS", "ED_IZM", id), std::nullopt);
    EXPECT_EQ(committed("BASIS", "INDEX_INFL", id), std::nullopt);
}

TEST_F(Conversion, ConvertsWhatWasSavedInTheEntryWindowsAndReadsAfreshEachTime)
{
    const int source = addSource();
    test::enter(db, "FORMA2", {{"S011", 3000}});
    db.refresh();
    ASSERT_TRUE(db.BASIS().locate(source));
    // Saved in an entry window: posted, not yet committed.
    test::enter(db, "FORMA2", {{"S011", 9000}});

    ValutRequest r;
    r.rates = {1, 3, 1, 1, 1};
    const int first = convertPeriod(db, query, r);
    // 9000 / 3. Had the conversion read the committed figure instead of the posted one, this would
    // be 3000 / 3 = 1000.
    EXPECT_EQ(db.table("FORMA2").asDouble("S011"), 3000);
    // The test has not refreshed since the entry, so it is the conversion that committed the 9000.
    EXPECT_EQ(committed("FORMA2", "S011", source), 9000);

    // Figures committed after the first conversion reach the second one.
    ASSERT_TRUE(db.BASIS().locate(source));
    // The first conversion left its own period current; without the locate above, this figure
    // would go into that period and not into the source.
    test::enter(db, "FORMA2", {{"S011", 600}});
    db.refresh();
    ASSERT_TRUE(db.BASIS().locate(source));
    const int second = convertPeriod(db, query, r);
    EXPECT_NE(second, first);
    // 600 / 3. A query still holding the rows of the first conversion would give 3000 again.
    EXPECT_EQ(db.table("FORMA2").asDouble("S011"), 200);
}

// A conversion is stored whole or not at all: a failure at any table (an
// overflow in a table of its own, one inside the cash flow tables posted
// together, the database refusing the last row) leaves no new period and
// no row of one, keeps
// the source current, and the message says that nothing was written.
TEST_F(Conversion, AFailureAnywhereStoresNothingAndSaysSo)
{
    const struct {
        const char *table;   // where it fails
        const char *line;    // the quotient that overflows; nullptr: the database refuses the row
    } cases[] = {{"BALANS_OLD", "A112"}, {"FORMA4_INVEST", "S020"}, {"FORMA5_6", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        // A database for each case, so that the trigger and the row counts of one do not reach the
        // next.
        test::TempDatabase fresh;
        if (!c.line) {
            // The last table of all refuses any row but the source's.
            fb::Attachment admin = fb::Attachment::attach(fresh.params());
            // The source is the first period and has the smallest MAS_ID, so its own row passes;
            // the new period's number is larger and its row raises the exception, whose text the
            // message must carry.
            admin.executeScript({"create exception NO_ROW 'row refused'",
                                 std::string("create trigger REFUSE for ") + c.table +
                                     " before insert as begin if (new.MAS_ID > (select min(MAS_ID) from BASIS)) then "
                                                  "exception NO_ROW; end"});
            admin.detach();
        }
        TDB d;
        refuseLinesOutOfRange(d);
        d.open(fresh.params());
        const int source = test::appendPeriod(d, {{"FIRM_NAME", QStringLiteral("ООО «Ромашка»")}});
        ASSERT_TRUE(test::refreshOnPeriod(d, source));
        // Small figures whose quotients fit, 10 / 0.5 = 20, so that the line under test is the one
        // that overflows: 900000000000000 / 0.5 = 1.8e15. Both main rates are 0.5, so it overflows
        // whichever of them its table takes.
        test::enter(d, "BALANS", {{"A111", 10}});
        test::enter(d, "FORMA3_ISPOL", {{"S010", 10}});
        test::enter(d, "FORMA4", {{"S020", 10}});
        if (c.line)
            test::enter(d, c.table, {{c.line, 900000000000000.0}});
        d.refresh();
        ASSERT_TRUE(d.BASIS().locate(source));

        TDBQuery q{d};
        ValutRequest r;
        r.unit = QStringLiteral("руб.");
        r.rates = {0.5, 0.5, 1, 1, 1};
        try {
            convertPeriod(d, q, r);
            // Unlike FAIL, this does not leave the test, so the checks below and the remaining
            // cases still run.
            ADD_FAILURE() << "no failure reported";
        } catch (const Error &e) {
            const QString m = QString::fromUtf8(e.what());
            EXPECT_TRUE(m.contains(c.table)) << e.what();
            EXPECT_TRUE(m.contains(c.line ? c.line : "row refused")) << e.what();
            if (c.line)
                EXPECT_TRUE(m.contains("выходит за пределы допустимого диапазона")) << e.what();
            EXPECT_TRUE(m.contains("ничего не записано")) << e.what();
            EXPECT_FALSE(m.contains("сохранены")) << e.what();
        }
        for (TTable *t : d.statementTables())
            EXPECT_FALSE(t->isEditing()) << t->def().name << ": nothing half-filled left to be posted";
        EXPECT_EQ(d.BASIS().asInt("MAS_ID"), source);
        // Commits whatever the failed conversion might have left posted; the counts below would
        // then reveal it.
        d.refresh();
        // A connection to this case's file; the fixture's raw() looks into another database.
        Raw look(fresh.params());
        EXPECT_EQ(look.count("BASIS"), 1);
        for (const char *t : {"BALANS", "FORMA3_ISPOL", "FORMA4", "FORMA4_OSN", "FORMA4_INVEST", "FORMA4_FINANS"})
            EXPECT_EQ(look.count(t, "MAS_ID <> " + std::to_string(source)), 0) << t;
        EXPECT_EQ(look.count("BALANS", "MAS_ID = " + std::to_string(source)), 1);
    }
}

// Three states are refused: no period, a period being edited, and one appended but not posted.
TEST_F(Conversion, RefusedWithoutASavedCurrentPeriod)
{
    ValutRequest r;
    r.rates = {2, 2, 1, 1, 1};
    EXPECT_THROW(convertPeriod(db, query, r), Error) << "no period at all";

    const int source = addSource();
    db.BASIS().edit();
    db.BASIS().setValue("FIRM_NAME", QStringLiteral("не сохранено"));
    // Caught by hand and not with EXPECT_THROW, because the exact text is checked as well.
    try {
        convertPeriod(db, query, r);
        FAIL();
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "Сохраните или отмените изменения отчетного периода перед валютизацией");
    }
    // Leaves the edit state first, so that the next refusal is due to the appended period alone.
    db.BASIS().cancel();
    db.BASIS().append();
    EXPECT_THROW(convertPeriod(db, query, r), Error) << "a new period not yet saved";
    db.BASIS().cancel();
    // Commits anything the refused calls might have posted. One period must remain, with its firm
    // name as first saved, here in windows-1251 bytes.
    db.refresh();
    EXPECT_EQ(raw().count("BASIS"), 1);
    EXPECT_EQ(raw().bytes("select FIRM_NAME from BASIS where MAS_ID = " + std::to_string(source)),
              "\xCE\xCE\xCE \xAB\xD0\xEE\xEC\xE0\xF8\xEA\xE0\xBB");
}

} // namespace
