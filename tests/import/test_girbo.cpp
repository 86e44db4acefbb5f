// Records of the state resource of accounting statements saved as JSON:
// the invented record of the design note imported into a real database and
// read back, the choice among the filings of a year, and the refusals of a
// malformed record.
#include "import/importer.h"
#include "tests/data/cli.h"
#include "tests/data/dbtest.h"
#include "tests/import/support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <gtest/gtest.h>

using namespace kesti;

namespace {

// Checks the import of JSON records at three depths: the command writing into a real database,
// readGirbo turning bytes into a header, statement values and warnings, and planStatements turning
// those into rows of the old tables. Input is the record on disk or a simplified filing built
// here, usually with one field altered through changed() or setLine(), so that a different result
// can be put down to that field. Refusals arrive as import::Refusal and are told apart by rule
// number and a piece of their text. Tests of the GirboImport fixture use the database, the others
// work in memory or on a temporary file.
test::ProcessRun cli(const QStringList &args) { return test::runProcess(QStringLiteral(KESTI_CLI), args); }

QString recordPath() { return test::sampleDir() + QStringLiteral("/girbo-record.json"); }
// Parsed from disk anew on each call, so a caller may alter its copy without touching another
// test's input.
QJsonArray record() { return QJsonDocument::fromJson(test::readAll(recordPath())).array(); }

// The record with one change made to its only filing.
QByteArray changed(const std::function<void(QJsonObject &)> &change)
{
    // toObject() gives a copy, so the changed filing has to be put back into the array before it
    // is serialized.
    QJsonArray r = record();
    QJsonObject filing = r[0].toObject();
    change(filing);
    r[0] = filing;
    return QJsonDocument(r).toJson();
}

// Sets one field inside a statement by copying the statement out and inserting it back. A
// statement that is absent starts as an empty object. A default QJsonValue() writes null and keeps
// the key, which is not the same as removing it.
void setLine(QJsonObject &filing, const char *statement, const char *key, const QJsonValue &v)
{
    QJsonObject s = filing.value(QLatin1String(statement)).toObject();
    s.insert(QLatin1String(key), v);
    filing.insert(QLatin1String(statement), s);
}

class GirboImport : public test::DbTest {
protected:
    // Reads one figure of the period. Where the query yields no value the result is -1, a number
    // that none of the expected figures has, so a line that was not stored fails the comparison
    // instead of passing for a zero.
    double value(const char *table, const char *column, const QString &masId)
    {
        return test::Raw(params())
            .number(std::string("select ") + column + " from " + table + " where MAS_ID = " + masId.toStdString())
            .value_or(-1);
    }
};

// The note's record, written without a year (a details array has none):
// every old line it gives at both dates, 31.12.2022 only checked.
TEST_F(GirboImport, TheRecordOfTheNoteIsStoredAndItsBalanceChecked)
{
    // The record carries neither the year nor the firm's name, so both are given as options.
    const test::ProcessRun r =
        cli({"import-girbo", params().database, recordPath(), "--year", "2024", "--firm", QStringLiteral("ООО «Ромашка»")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList out = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), 2) << r.out.toStdString();
    EXPECT_EQ(out[0], recordPath() + QLatin1Char('\t') + out[1]);
    const QString id = out[1];
    // The name is read as raw bytes and decoded from windows-1251, which checks the stored
    // encoding too; trimmed() drops any padding around it.
    EXPECT_EQ(QString::fromStdString(cp1251::decode(test::Raw(params()).bytes("select FIRM_NAME from BASIS where MAS_ID = " + id.toStdString())).toStdString()).trimmed(),
              QStringLiteral("ООО «Ромашка»"));
    // The caution about the unverified description must come exactly once for the file, not once
    // for each line read.
    EXPECT_EQ(r.err.count("непроверенному описанию"), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Корректирующая отчетность, номер 1")) << r.err.toStdString();

    // The balance figures add up at both dates. In BALANS 500 + 200 + 250 + 50 = 1000 stands
    // against 10 + 590 + 100 + 300 = 1000; in BALANS_OLD 400 + 150 + 200 + 50 = 800 against 10 +
    // 390 + 150 + 250 = 800. Keep this in mind when changing the sample.
    const std::vector<std::tuple<const char *, const char *, double>> want = {
        {"BALANS", "A122", 500}, {"BALANS", "A217", 200}, {"BALANS", "A246", 250}, {"BALANS", "A264", 50},
        {"BALANS", "P410", 10}, {"BALANS", "P460", 590}, {"BALANS", "P512", 100}, {"BALANS", "P628", 300},
        {"BALANS_OLD", "A122", 400}, {"BALANS_OLD", "A217", 150}, {"BALANS_OLD", "A246", 200},
        {"BALANS_OLD", "A264", 50}, {"BALANS_OLD", "P410", 10}, {"BALANS_OLD", "P460", 390},
        {"BALANS_OLD", "P512", 150}, {"BALANS_OLD", "P628", 250},
        {"FORMA2", "S011", 3000}, {"FORMA2", "S021", 2400}, {"FORMA2", "S040", 300}, {"FORMA2", "S070", 20},
        {"FORMA2", "S090", 10}, {"FORMA2", "S100", 40}, {"FORMA2", "S150", 50},
        {"FORMA2_OLD", "S011", 2500}, {"FORMA2_OLD", "S021", 2000}, {"FORMA2_OLD", "S040", 250},
        {"FORMA2_OLD", "S070", 25}, {"FORMA2_OLD", "S090", 45}, {"FORMA2_OLD", "S100", 20},
        {"FORMA2_OLD", "S150", 50},
        {"FORMA4", "S010", 50}, {"FORMA4", "S020", 3100}, {"FORMA4", "S120", 3100}, {"FORMA4", "S140", 400},
        {"FORMA4_OSN", "S130", 2500}, {"FORMA4_OSN", "S220", 50}, {"FORMA4_OSN", "S250", 150},
    };
    for (const auto &[t, c, v] : want)
        EXPECT_EQ(value(t, c, id), v) << t << " " << c;
    // Where the period came from: a record, not typed.
    EXPECT_EQ(test::Raw(params()).bytes("select ORIGIN from BASIS_FIRM where MAS_ID = " + id.toStdString()), "girbo");
}

// Among the filings of the year the annual one of the highest correction;
// a list element gives the year itself.
TEST(Girbo, TheLatestAnnualFilingOfTheListElementsYear)
{
    // The wanted filing (type 12, correction 2) is neither first nor last, so its position cannot
    // explain the choice. The filing of type 3 has the highest correction, 5, and must still lose.
    // The cash figure differs in each filing and shows which one was read.
    QJsonArray filings;
    for (const auto &[type, version, cash] : std::vector<std::tuple<int, int, double>>{{12, 0, 50}, {12, 2, 60}, {12, 1, 70}, {3, 5, 80}}) {
        QJsonObject f = record()[0].toObject();
        f.insert(QLatin1String("periodType"), type);
        f.insert(QLatin1String("correctionVersion"), version);
        // Cash moved into receivables: the totals stay.
        setLine(f, "balance", "current1250", cash);
        // In the sample 1230 and 1250 make 250 + 50 = 300; keeping that sum leaves the section and
        // the balance intact. For cash of 60 the receivables become 240.
        setLine(f, "balance", "current1230", 300 - cash);
        filings.append(QJsonObject{{QLatin1String("correction"), f}});
    }
    const QJsonObject element{{QLatin1String("period"), QStringLiteral("2024")},
                              {QLatin1String("typeCorrections"), filings}};
    // No year is passed here: 2024 has to come from the element's "period".
    const import::EfilingFile f = import::readGirbo(QJsonDocument(element).toJson(), QStringLiteral("list.json"));
    EXPECT_EQ(f.header.year, 2024);
    EXPECT_EQ(f.header.correction, 2);
    // count() is the amount multiplied by Amount::kScale, a whole number, so the comparison is
    // exact.
    EXPECT_EQ(f.statements.value(1250, import::ModernColumn::Y0)->count(), 60 * Amount::kScale);
    EXPECT_TRUE(f.warnings.contains(QStringLiteral("Корректирующая отчетность, номер 2")));
    EXPECT_EQ(f.header.firm, QStringLiteral("list"));   // no name in the record: the file's
}

// Amounts written in exponent notation are read exactly; the unit is
// thousands unless the balance names millions.
TEST(Girbo, ExponentsExactlyAndTheUnitOfTheBalance)
{
    // The text itself is edited, not the parsed object: serializing through QJsonDocument would
    // choose the number's notation and the exponent might be lost.
    QByteArray text = test::readAll(recordPath());
    // Without this exact text in the sample the replacement would change nothing and the exponent
    // would go untested.
    ASSERT_TRUE(text.contains("\"current1150\": 500.0,"));
    text.replace("\"current1150\": 500.0,", "\"current1150\": 1.25438177E8,");
    const import::EfilingFile thousands = import::readGirbo(text, QStringLiteral("r.json"), {2024, QStringLiteral("Фирма")});
    // 1.25438177E8 is 125438177. The section's total is left as it was; readGirbo accepts that,
    // and no plan is made here.
    EXPECT_EQ(thousands.statements.value(1150, import::ModernColumn::Y0)->count(), 125438177 * Amount::kScale);
    EXPECT_EQ(thousands.header.unit, QStringLiteral("тыс. руб."));
    EXPECT_EQ(thousands.header.firm, QStringLiteral("Фирма"));
    // Only the unit's code changes; the figures stay as they are and the header's unit must
    // follow.
    const QByteArray millions = changed([](QJsonObject &f) { setLine(f, "balance", "okei", QStringLiteral("385")); });
    EXPECT_EQ(import::readGirbo(millions, QStringLiteral("r.json"), {2024, {}}).header.unit, QStringLiteral("млн. руб."));
}

// The lines of a section that fall short of its total (a record need not
// give the lines written in): the difference goes to the section's other
// lines, with a warning; lines above their total are refused.
TEST(Girbo, ASectionsShortfallGoesToItsOtherLines)
{
    // 1210 + 1230 + 1250 = 1200 - 7 on the reporting date.
    const QByteArray gap = changed([](QJsonObject &f) { setLine(f, "balance", "current1230", 243.0); });
    // The total stays 500 while the lines now give 200 + 243 + 50 = 493, so 7 is missing. Reading
    // adds the difference as a line of its own and warns; planning then carries it to an old line.
    const import::EfilingFile read = import::readGirbo(gap, QStringLiteral("r.json"), {2024, {}});
    const import::ImportPlan plan = import::planStatements(read.header, read.statements);
    // -1 marks a line that the plan does not contain; the loop overwrites it only when the line is
    // found.
    double a270 = -1, a246 = -1, old270 = -1;
    for (const PeriodData::Row &r : plan.data.rows)
        for (const auto &[col, v] : r.lines) {
            // A row's lines are pairs of column index and value; the index points into the columns
            // of that row's own table, so the name must be looked up through r.table.
            const std::string_view name = r.table->columns[size_t(col)].name;
            if (r.table->name == "BALANS" && name == "A270")
                a270 = v;
            if (r.table->name == "BALANS" && name == "A246")
                a246 = v;
            if (r.table->name == "BALANS_OLD" && name == "A270")
                old270 = v;
        }
    EXPECT_EQ(a270, 7);
    // The receivables keep the figure of the record; the 7 is not added to them.
    EXPECT_EQ(a246, 243);
    EXPECT_EQ(old270, -1) << "the previous date adds up: nothing added";
    EXPECT_TRUE(read.warnings.contains(QStringLiteral(
        "Строки записи не складываются в итог «Итого по разделу II» (строка 1200, на 31.12.2024): разница 7 отнесена "
        "к строке 91200 «Вписываемые показатели раздела II»")))
        << read.warnings.join(" | ").toStdString();

    // A surplus is no line left out: refused.
    const QByteArray surplus = changed([](QJsonObject &f) { setLine(f, "balance", "current1230", 257.0); });
    // Reading and planning are both inside the try, so the test does not depend on which of the
    // two steps refuses.
    try {
        const import::EfilingFile f = import::readGirbo(surplus, QStringLiteral("r.json"), {2024, {}});
        import::planStatements(f.header, f.statements);
        ADD_FAILURE() << "imported";
    } catch (const import::Refusal &r) {
        // 200 + 257 + 50 = 507 is above the total of 500, and rule 12 covers sums that disagree
        // with their total.
        EXPECT_EQ(r.rule(), 12);
        EXPECT_TRUE(QString::fromUtf8(r.what()).contains(QStringLiteral("равна 500, а сумма составляющих её строк — 507")))
            << r.what();
    }
}

// A simplified filing (КНД 0710096) as a record gives it: no section totals,
// the simplified lines; receivables inside 1230 up to 2024, 1240 from 2025.
QJsonObject simplifiedFiling(const char *receivables = "current1230")
{
    // The key of the receivables line is a parameter, so that one filing serves both layouts with
    // the same amounts.
    QJsonObject balance{{QLatin1String("okud"), QStringLiteral("0710001")}};
    // Assets 500 + 100 + 200 + 150 + 50 and liabilities 550 + 20 + 30 + 100 + 10 + 40 + 200 + 50
    // both make 1000, and the previous year has 800 on either side. A changed figure needs a
    // matching change elsewhere, or planning may refuse the filing.
    const std::vector<std::pair<const char *, double>> lines = {
        {"current1150", 500}, {"current1170", 100}, {"current1210", 200}, {receivables, 150}, {"current1250", 50},
        {"current1600", 1000}, {"current1300", 550}, {"current1350", 20}, {"current1360", 30}, {"current1410", 100},
        {"current1450", 10}, {"current1510", 40}, {"current1520", 200}, {"current1550", 50}, {"current1700", 1000},
        {"previous1150", 400}, {"previous1250", 400}, {"previous1600", 800}, {"previous1300", 800}, {"previous1700", 800},
    };
    for (const auto &[key, v] : lines)
        balance.insert(QLatin1String(key), v);
    // The results agree as well: 3000 - 2600 - 20 + 50 - 30 - 80 = 320, the figure of 2400.
    QJsonObject results{{QLatin1String("okud"), QStringLiteral("0710002")}};
    for (const auto &[key, v] : std::vector<std::pair<const char *, double>>{{"current2110", 3000}, {"current2120", 2600},
                                                                            {"current2330", 20}, {"current2340", 50},
                                                                            {"current2350", 30}, {"current2410", 80},
                                                                            {"current2400", 320}})
        results.insert(QLatin1String(key), v);
    return {{QLatin1String("periodType"), 12}, {QLatin1String("correctionVersion"), 0},
            {QLatin1String("balance"), balance}, {QLatin1String("financialResult"), results}};
}

// Wraps a filing in an array, the outer shape of the record on disk.
QByteArray recordOf(const QJsonObject &filing) { return QJsonDocument(QJsonArray{filing}).toJson(); }

// The record says neither its form nor its version: it is the simplified
// one when none of the section totals and results' subtotals of the
// reporting year is given and the balance's total is.
TEST(Girbo, TheSimplifiedFormIsToldByTheTotalsItLacks)
{
    // Builds a fresh filing on each call, so a field set for one case does not reach the next.
    auto with = [](const char *statement, const char *key, const QJsonValue &v) {
        QJsonObject f = simplifiedFiling();
        setLine(f, statement, key, v);
        return f;
    };
    struct Case {
        const char *what;
        QJsonObject filing;
        int year;
        bool simplified;
    };
    // What counts is whether a total is given, not its size: null is the same as absent, while 0
    // is a given total and makes the form full. The totals 1500 = 40 + 200 + 50 = 290 and 2300 =
    // 3000 - 2600 - 20 + 50 - 30 = 400 fit the other lines, so no disagreement of sums can be the
    // cause.
    const std::vector<Case> cases = {
        {"simplified up to 2024", simplifiedFiling(), 2024, true},
        {"simplified from 2025", simplifiedFiling("current1240"), 2025, true},
        {"a section total written as null", with("balance", "current1100", QJsonValue()), 2024, true},
        {"a section total of 0", with("balance", "current1100", 0.0), 2024, false},
        {"a liabilities section total", with("balance", "current1500", 290.0), 2024, false},
        {"a results subtotal", with("financialResult", "current2300", 400.0), 2024, false},
        {"the full record of the note", record()[0].toObject(), 2024, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const import::EfilingFile f = import::readGirbo(recordOf(c.filing), QStringLiteral("r.json"), {c.year, {}});
        EXPECT_EQ(f.header.simplified, c.simplified);
        // The header and the statements each hold this flag, and the two must agree.
        EXPECT_EQ(f.statements.simplified(), c.simplified);
        // The user is told of the simplified form exactly once, and not at all for a full record.
        EXPECT_EQ(f.warnings.filter(QStringLiteral("упрощенная бухгалтерская отчетность")).size(), c.simplified ? 1 : 0)
            << f.warnings.join(" | ").toStdString();
    }
}

// A simplified record goes to the old lines by the simplified statements'
// meanings (1170 not the financial investments, 1350 the targeted funds, not
// the additional capital), whichever year's receivables line it uses.
TEST(Girbo, ASimplifiedRecordIsStoredByItsOwnLines)
{
    for (const auto &[receivables, year] : std::vector<std::pair<const char *, int>>{{"current1230", 2024}, {"current1240", 2025}}) {
        SCOPED_TRACE(receivables);
        const import::EfilingFile read =
            import::readGirbo(recordOf(simplifiedFiling(receivables)), QStringLiteral("r.json"), {year, {}});
        const import::ImportPlan plan = import::planStatements(read.header, read.statements);
        // Rows are flattened to "TABLE column" keys, so lines of different tables with the same
        // column name stay apart.
        std::map<std::string, double> got;
        for (const PeriodData::Row &r : plan.data.rows)
            for (const auto &[col, v] : r.lines)
                got[std::string(r.table->name) + " " + std::string(r.table->columns[size_t(col)].name)] = v;
        // One expectation for both years: only the number of the receivables line differs, and
        // A246 receives 150 either way. P450 gathers two lines of the record, 1350 and 1360: 20 +
        // 30 = 50.
        const std::map<std::string, double> want = {
            {"BALANS A122", 500}, {"BALANS A150", 100}, {"BALANS A217", 200}, {"BALANS A246", 150},
            {"BALANS A264", 50}, {"BALANS P460", 550}, {"BALANS P450", 50}, {"BALANS P512", 100},
            {"BALANS P520", 10}, {"BALANS P612", 40}, {"BALANS P628", 200}, {"BALANS P660", 50},
            {"BALANS_OLD A122", 400}, {"BALANS_OLD A264", 400}, {"BALANS_OLD P460", 800},
            {"FORMA2 S011", 3000}, {"FORMA2 S021", 2600}, {"FORMA2 S070", 20}, {"FORMA2 S090", 50},
            {"FORMA2 S100", 30}, {"FORMA2 S150", 80},
        };
        // Whole maps are compared, so a line the plan adds beyond the expected ones fails the test
        // just as a missing one does.
        EXPECT_EQ(got, want);
    }
}

// A line of the full statements only, with a figure, in a simplified record
// is not put anywhere silently: refused; without a figure it is passed over.
TEST(Girbo, AFullFormsLineInASimplifiedRecordIsRefused)
{
    QJsonObject f = simplifiedFiling();
    // 1110 is not among the lines of the simplified balance; with a figure of 5 it would be lost
    // if it were merely skipped.
    setLine(f, "balance", "current1110", 5.0);
    try {
        import::readGirbo(recordOf(f), QStringLiteral("r.json"), {2024, {}});
        ADD_FAILURE() << "read";
    } catch (const import::Refusal &r) {
        // The same rule number as for an unknown line of a full record; the text names the field
        // and the simplified form.
        EXPECT_EQ(r.rule(), 13);
        EXPECT_TRUE(QString::fromUtf8(r.what()).contains(
            QStringLiteral("Показатель 1110 (поле «balance.current1110») не описан для отчета «Бухгалтерский баланс» "
                           "упрощенной отчетности")))
            << r.what();
    }
    // The same field with 0 carries no amount, so the record is read and a note tells of the
    // skipped field.
    setLine(f, "balance", "current1110", 0.0);
    const import::EfilingFile read = import::readGirbo(recordOf(f), QStringLiteral("r.json"), {2024, {}});
    EXPECT_TRUE(read.notes.contains(QStringLiteral("Поле «balance.current1110» без суммы пропущено.")));
    // The skipped line has no value at all; it is not kept as a zero.
    EXPECT_FALSE(read.statements.value(1110, import::ModernColumn::Y0));
}

// Each malformed record refused by its rule, with a Russian reason.
TEST(Girbo, MalformedRecordsAreRefused)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        int rule;
        QString reason;
    };
    // Each case departs from a good record in one respect, so the refusal can be put down to it.
    // Three of them break rule 9 in different ways: 12.5 is no whole number, "500" is a string
    // although its digits are fine, and 1e13 is beyond the accepted size. The last case is a
    // single byte over the limit.
    const std::vector<Case> cases = {
        {"no JSON", "[{\"balance\": ", 2, QStringLiteral("не является корректным документом JSON")},
        {"no record", "{\"content\": []}", 4, QStringLiteral("не является записью ГИР БО")},
        {"an empty array", "[]", 4, QStringLiteral("массив записей пуст")},
        {"interim only", changed([](QJsonObject &f) { f.insert(QLatin1String("periodType"), 6); }), 7,
         QStringLiteral("нет годовой отчетности (periodType = 12)")},
        {"a fraction", changed([](QJsonObject &f) { setLine(f, "financialResult", "current2340", 12.5); }), 9,
         QStringLiteral("«financialResult.current2340» (12.5) не является целым числом")},
        {"a string", changed([](QJsonObject &f) { setLine(f, "balance", "current1150", QStringLiteral("500")); }), 9,
         QStringLiteral("«balance.current1150» не является числом")},
        {"too large", changed([](QJsonObject &f) { setLine(f, "balance", "current1150", 1e13); }), 9,
         QStringLiteral("слишком велико")},
        {"an unknown line", changed([](QJsonObject &f) { setLine(f, "balance", "current1999", 5.0); }), 13,
         QStringLiteral("Показатель 1999 (поле «balance.current1999») не описан")},
        {"a line of another statement", changed([](QJsonObject &f) { setLine(f, "balance", "current2110", 5.0); }), 13,
         QStringLiteral("не описан для отчета «Бухгалтерский баланс»")},
        {"another unit", changed([](QJsonObject &f) { setLine(f, "balance", "okei", QStringLiteral("383")); }), 10,
         QStringLiteral("«383»")},
        {"another form", changed([](QJsonObject &f) { setLine(f, "balance", "okud", QStringLiteral("0710002")); }), 4,
         QStringLiteral("код по ОКУД «0710002»")},
        {"no balance", changed([](QJsonObject &f) { f.insert(QLatin1String("balance"), QJsonValue()); }), 8,
         QStringLiteral("нет бухгалтерского баланса")},
        {"assets and liabilities apart",
         changed([](QJsonObject &f) {
             // The line, its section total and the balance total all rise by 1, so every sum
             // within the liabilities still holds. Only assets of 1000 against liabilities of 1001
             // disagree, which brings rule 11 and not rule 12.
             setLine(f, "balance", "current1520", 301.0);
             setLine(f, "balance", "current1500", 301.0);
             setLine(f, "balance", "current1700", 1001.0);
         }),
         11, QStringLiteral("Баланс не сходится на 31.12.2024")},
        {"a total of the year before apart",
         changed([](QJsonObject &f) { setLine(f, "balance", "beforePrevious1210", 107.0); }), 12,
         QStringLiteral("31.12.2022")},
        {"larger than a file may be", QByteArray(import::kMaxEfilingBytes + 1, ' '), 1, QStringLiteral("больше 4 МБ")},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // planGirboFile takes a path, so the bytes go to disk; the same file is overwritten for
        // each case.
        const QString path = test::writeFile(dir, QStringLiteral("r.json"), c.bytes);
        try {
            import::planGirboFile(path, {2024, {}});
            // ADD_FAILURE records the failure and lets the remaining cases run, where FAIL would
            // leave the test.
            ADD_FAILURE() << "imported";
        } catch (const import::Refusal &r) {
            EXPECT_EQ(r.rule(), c.rule) << r.what();
            EXPECT_TRUE(QString::fromUtf8(r.what()).contains(c.reason)) << r.what();
        }
    }
}

// Without the year the command says how to give it; a folder stands for
// its *.json files.
TEST_F(GirboImport, AYearToGiveAndAFolder)
{
    QTemporaryDir dir;
    QFile::copy(recordPath(), dir.filePath(QStringLiteral("a.json")));
    test::writeFile(dir, QStringLiteral("b.xml"), "<x/>");
    // No --year here, and the record in the folder has none, so a.json is refused while b.xml is
    // only passed over.
    const test::ProcessRun r = cli({"import-girbo", params().database, dir.path()});
    EXPECT_EQ(r.status, 1);
    const QStringList out = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), 2) << r.out.toStdString();
    EXPECT_EQ(out[0], dir.filePath(QStringLiteral("a.json")) +
                          QStringLiteral("\tотказ: В записи не указан отчетный год (поле «period»); укажите его. Год "
                                         "задается ключом --year ГГГГ."));
    EXPECT_EQ(out[1], dir.filePath(QStringLiteral("b.xml")) + QStringLiteral("\tпропущен: не файл *.json"));
    // An option without its value is a mistake in the arguments: status 2, before any record is
    // stored.
    EXPECT_EQ(cli({"import-girbo", params().database, recordPath(), "--year"}).status, 2);
    EXPECT_EQ(test::Raw(params()).count("BASIS"), 0);
}

} // namespace
