// The format versions besides 5.09: what each reads, what it adds to the
// report and what it refuses, as changes of sample 1 or as files of their own
// (samples/versions).
#include "data/fb.h"
#include "data/periodfile.h"
#include "data/tdb.h"
#include "entry/calculated_lines.h"
#include "import/importer.h"
#include "tests/data/dbtest.h"
#include "tests/import/support.h"

#include <QDate>
#include <QDir>

#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace kesti;

namespace {

using Tables = std::map<std::string, std::map<std::string, double>>;

// Flattens the plan's rows into table name, column name and value, the shape expectedTables()
// gives, so a test can compare the two with ==. The key in r.lines is an index into the table's
// column list. Rows of the same table merge into one entry, and a column given twice keeps the
// later value.
Tables planned(const import::ImportPlan &p)
{
    // An entry appears only when a row has a line to put in it, so a table without lines is absent
    // from the result, and a line stored as 0 differs from a line not stored.
    Tables out;
    for (const PeriodData::Row &r : p.data.rows)
        for (const auto &[col, v] : r.lines)
            out[std::string(r.table->name)][std::string(r.table->columns[size_t(col)].name)] = v;
    return out;
}

// Builds the same map from the JSON of expected results, where each key is a table and its object
// maps column names to numbers.
Tables expectedTables(const QJsonObject &tables)
{
    Tables out;
    for (auto t = tables.begin(); t != tables.end(); ++t) {
        // Taking the reference creates the table's entry even when its object is empty. planned()
        // makes no such entry, so a table written as {} in the JSON would not compare equal to a
        // plan that stores nothing there.
        auto &row = out[t.key().toStdString()];
        const QJsonObject lines = t.value().toObject();
        for (auto l = lines.begin(); l != lines.end(); ++l)
            row[l.key().toStdString()] = l.value().toDouble();
    }
    return out;
}

// A missing key anywhere in this chain gives an empty object and no error, so a wrong file name
// shows up as a mismatch of the tables compared with it.
QJsonObject expectedOf(const QString &fileName)
{
    return test::expected().value(QStringLiteral("files")).toObject().value(fileName).toObject();
}

// A value that is absent or not an array gives an empty list, so a sample without usual warnings
// may leave the key out of the JSON.
QStringList strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &s : v.toArray())
        out << s.toString();
    return out;
}

// Sample 1 with its first occurrence of each FROM replaced by TO, written
// under its own name.
QString changedSample(const QTemporaryDir &dir, std::initializer_list<std::pair<const char *, const char *>> edits)
{
    QString text = test::sampleText(1);
    // The edits are made one after another on the same text, so a later one sees what the earlier
    // ones have put in.
    for (const auto &[from, to] : edits) {
        const QString f = QString::fromUtf8(from);
        // EXPECT, not ASSERT: gtest's ASSERT macros return without a value and can't be used in a
        // function that returns one.
        EXPECT_TRUE(text.contains(f)) << from;
        // Replacing by position changes the first occurrence alone; QString::replace(from, to)
        // would change all of them, including the same attribute in other elements.
        text.replace(text.indexOf(f), f.size(), QString::fromUtf8(to));
    }
    return test::writeFile(dir, QFileInfo(test::samplePath(1)).fileName(), test::windows1251(text));
}

// Looks up one old line of the plan. The empty optional keeps "not stored" apart from a stored 0:
// compared with a plain number it is unequal even to 0, so a test that expects 0 fails when the
// line is missing.
std::optional<double> plannedValue(const import::ImportPlan &plan, const char *table, const char *column)
{
    const Tables t = planned(plan);
    const auto it = t.find(table);
    if (it == t.end())
        return std::nullopt;
    const auto c = it->second.find(column);
    if (c == it->second.end())
        return std::nullopt;
    return c->second;
}

// The whole text of the warning. QStringList::contains() and == compare full entries, so any
// change of the wording in the importer has to be repeated here.
const QString kUnverified508 =
    QStringLiteral("Файл прочитан по описанию версии формата 5.08, не сверенному с официальной схемой ФНС");

// 5.08 is read by the lines of 5.09: sample 1 in 5.08 stores exactly what it
// stores in 5.09 and says once that the description is not checked.
TEST(Version508, ReadsAs509AndSaysItsDescriptionIsUnchecked)
{
    QTemporaryDir dir;
    // The version is the one thing changed; the reporting year stays 2024.
    const QString path = changedSample(dir, {{"ВерсФорм=\"5.09\"", "ВерсФорм=\"5.08\""}});
    // The expected results are looked up under the unchanged sample's name, which is what makes
    // this a comparison of 5.08 with 5.09.
    const QJsonObject want = expectedOf(QFileInfo(test::samplePath(1)).fileName());
    const import::ImportPlan plan = import::planFile(path);
    EXPECT_EQ(planned(plan), expectedTables(want.value(QStringLiteral("tables")).toObject()));
    // List equality checks order and length too: the warning about the description comes first,
    // the sample's usual ones follow in their order, and a second copy of it would fail.
    EXPECT_EQ(plan.warnings, QStringList{kUnverified508} + strings(want.value(QStringLiteral("warnings"))));
    EXPECT_EQ(plan.header.version, QStringLiteral("5.08"));
    EXPECT_TRUE(import::planReport(plan).contains(kUnverified508));
}

// Runs a table of changes of sample 1. Each changed file is read twice: readEfilingFile() shows
// that the element reached the right modern line, planFile() shows what the old line stores as a
// result.
TEST(Version508, WhatItAdmitsBeyond509)
{
    const char *v508 = "ВерсФорм=\"5.08\"";
    // The figures follow from sample 1. Its profit before tax is 1838 and its net profit 1470, so
    // the old tax line S150 is 1838 - 1470 = 368. The cases for earnings per share and for the tax
    // lines of 2019 add elements and still expect 368, which shows that these do not enter the
    // difference.
    const struct {
        const char *what;
        std::vector<std::pair<const char *, const char *>> edits;
        int line;              // a modern line read, with this value of Y0 (0: none checked)
        double value;
        const char *table;     // an old line stored with this value ("": none checked)
        const char *column;
        double stored;
        const char *warning;   // among the warnings ("": only the usual ones)
        // The default lets a case leave the unit out; the case in millions is the one that gives
        // its own.
        const char *unit = "тыс. руб.";
    } cases[] = {
        {"earnings per share directly in the statement",
         {{"ВерсФорм=\"5.09\"", v508}, {"</ФинРез>", "<БазПрибылАкц СумОтч=\"12\" СумПред=\"10\"/><РазводПрибылАкц СумОтч=\"11\"/></ФинРез>"}},
         2910, 11, "FORMA2", "S150", 368, ""},
        {"earnings per share under Справочно, as in 5.09",
         {{"ВерсФорм=\"5.09\"", v508},
          {"</ФинРез>", "<Справочно><БазПрибылАкц СумОтч=\"12\" СумПред=\"10\"/><РазводПрибылАкц СумОтч=\"11\"/></Справочно></ФинРез>"}},
         2910, 11, "FORMA2", "S150", 368, ""},
        {"the tax lines of the 2019 form: the tax line is still 2300 - 2400",
         {{"ВерсФорм=\"5.09\"", v508}, {"ОтчетГод=\"2024\"", "ОтчетГод=\"2019\""},
          {"<ЧистПрибУб ", "<ПостНалОбяз СумОтч=\"40\"/><ИзмНалОбяз СумОтч=\"7\"/><ИзмНалАктив СумОтч=\"2\"/><ЧистПрибУб "}},
         2430, 7, "FORMA2", "S150", 368, ""},
        {"millions of roubles: the unit changes, not the amounts",
         {{"ВерсФорм=\"5.09\"", v508}, {"ОКЕИ=\"384\"", "ОКЕИ=\"385\""}}, 1150, 4800, "BALANS", "A122", 4800, "",
         "млн. руб."},
        {"a non-profit's section III: target financing in one line",
         {{"ВерсФорм=\"5.09\"", v508}, {"<КапРез ", "<ЦелевФин "}, {"</КапРез>", "</ЦелевФин>"}, {"<УставКапитал ", "<ПайФонд "},
          {"<ПереоцВнеОбА ", "<ЦелевКапитал "}, {"<ДобКапитал ", "<ЦелевСредства "}, {"<РезКапитал ", "<ФондИмущ "},
          {"<НераспПриб ", "<РезервИнЦФ "}},
         81300, 6820, "BALANS_OLD", "P450", 5650, ""},
        {"a year after 5.08's: read with a warning",
         {{"ВерсФорм=\"5.09\"", v508}, {"ОтчетГод=\"2024\"", "ОтчетГод=\"2025\""}}, 1150, 4800, "BALANS", "A122", 4800,
         "Версия формата 5.08 необычна для отчетности за 2025 год"},
    };
    for (const auto &c : cases) {
        // A new directory for each case, because all of them write a file of the same name.
        QTemporaryDir dir;
        QString text = test::sampleText(1);
        for (const auto &[from, to] : c.edits) {
            const QString f = QString::fromUtf8(from);
            // ASSERT ends the whole test here, not just this case: an edit that finds nothing
            // would leave the sample as it was and the case would check the wrong file.
            ASSERT_TRUE(text.contains(f)) << c.what << ": " << from;
            text.replace(text.indexOf(f), f.size(), QString::fromUtf8(to));
        }
        const QString path = test::writeFile(dir, QFileInfo(test::samplePath(1)).fileName(), test::windows1251(text));
        // An exception is caught inside the loop, so a case that is refused counts as a failure
        // under its own name and the later cases still run.
        try {
            const import::EfilingFile file = import::readEfilingFile(path);
            // The expected number is turned into Amount's scaled integer count, 4800 becoming 4800
            // * kScale, so the comparison is exact. A line the file lacks is compared as a default
            // Amount.
            EXPECT_EQ(file.statements.value(c.line, import::ModernColumn::Y0).value_or(Amount()),
                      Amount::fromCount(qint64(c.value) * Amount::kScale))
                << c.what;
            const import::ImportPlan plan = import::planFile(path);
            EXPECT_EQ(plannedValue(plan, c.table, c.column), c.stored) << c.what;
            EXPECT_TRUE(plan.warnings.contains(kUnverified508)) << c.what;
            // A case without a warning of its own also checks that no warning calls the year
            // unusual. This is how the 2019 case shows that 5.08 is accepted quietly for that
            // year, while 2025 has to be reported.
            if (*c.warning)
                EXPECT_TRUE(plan.warnings.contains(QString::fromUtf8(c.warning))) << c.what << ": " << plan.warnings.join('|').toStdString();
            else
                for (const QString &w : plan.warnings)
                    EXPECT_FALSE(w.contains(QStringLiteral("необычна"))) << c.what;
            EXPECT_EQ(plan.header.unit, QString::fromUtf8(c.unit)) << c.what;
        } catch (const std::exception &e) {
            ADD_FAILURE() << c.what << ": " << e.what();
        }
    }
}

QString versionsDir() { return test::sampleDir() + QStringLiteral("/versions"); }

// Invalid JSON gives an empty object here. The tests that use it then find no expected values, and
// SimplifiedFiles stops on that with its own assertion.
QJsonObject versionsExpected()
{
    return QJsonDocument::fromJson(test::readAll(versionsDir() + QStringLiteral("/expected.json"))).object();
}

// Lists the samples when gtest registers its tests, before any test body runs, so a new .xml file
// in the directory becomes a test without a change here. Sorting by name fixes the order, and with
// it the number each file gets in its test name; a file added in the middle shifts the numbers
// after it.
std::vector<std::string> versionSamples()
{
    std::vector<std::string> out;
    for (const QString &f : QDir(versionsDir()).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        out.push_back(f.toStdString());
    return out;
}

// Does for data read back from the database what planned() does for a plan, so both can be checked
// against the same expected tables.
Tables stored(const PeriodData &p)
{
    Tables out;
    for (const PeriodData::Row &r : p.rows)
        for (const auto &[col, v] : r.lines)
            out[std::string(r.table->name)][std::string(r.table->columns[size_t(col)].name)] = v;
    return out;
}

// DbTest supplies the database that params() names; the parameter is the file name of one sample,
// as versionSamples() lists it.
class SimplifiedFiles : public test::DbTest, public ::testing::WithParamInterface<std::string> {};

// Each simplified sample stored in a real database: every expected value
// and nothing else, the old totals computed from them as the modern ones.
TEST_P(SimplifiedFiles, StoreEveryExpectedValueAndNothingElse)
{
    const QJsonObject want =
        versionsExpected().value(QStringLiteral("files")).toObject().value(QString::fromStdString(GetParam())).toObject();
    // A sample with no entry in expected.json stops here instead of being compared with empty
    // tables.
    ASSERT_FALSE(want.isEmpty()) << GetParam();
    const import::ImportPlan plan = import::planFile(versionsDir() + QLatin1Char('/') + QString::fromStdString(GetParam()));
    EXPECT_EQ(plan.warnings, strings(want.value(QStringLiteral("warnings"))));
    EXPECT_TRUE(plan.header.simplified);

    fb::Attachment att = fb::Attachment::attach(params());
    // The id returned is the key to the stored period: readPeriod() takes it just below, and BASIS
    // is positioned by it later.
    const int masId = import::writePlan(att, plan);
    // Both sides are complete maps, so a line stored beyond the expected ones fails just as a
    // missing or different one does.
    EXPECT_EQ(stored(readPeriod(att, masId)), expectedTables(want.value(QStringLiteral("tables")).toObject()));
    // The direct attachment ends here. The rest of the test opens the database anew through TDB,
    // so it also shows that what writePlan() stored can be seen from another connection.
    att.detach();

    TDB db;
    refuseLinesOutOfRange(db);
    db.open(params());
    // The reads below are given no period id and work on the current record, so without this
    // position they would check some other period; hence ASSERT.
    ASSERT_TRUE(db.BASIS().locate(masId));
    const QJsonObject basis = want.value(QStringLiteral("basis")).toObject();
    EXPECT_EQ(db.BASIS().asText("FIRM_NAME"), basis.value(QStringLiteral("FIRM_NAME")).toString());
    EXPECT_EQ(db.BASIS().value("START").toDate(), QDate::fromString(basis.value(QStringLiteral("START")).toString(), Qt::ISODate));
    EXPECT_EQ(db.BASIS().asText("ED_IZM"), basis.value(QStringLiteral("ED_IZM")).toString());
    // These old totals are not read from the stored lines but worked out by lineAmount(), and each
    // has to equal the expected figure exactly.
    for (const auto &[t, lines] : expectedTables(want.value(QStringLiteral("computed_after_import")).toObject()))
        for (const auto &[line, v] : lines)
            EXPECT_EQ(lineAmount(db, t, line).toDouble(), v) << t << "." << line;
    db.close();
}

// gtest accepts only letters, digits and underscores in test names, and the sample names contain
// hyphens and dots, so the tests are named by position. The index starts at 0: the first file is
// file1.
INSTANTIATE_TEST_SUITE_P(Versions, SimplifiedFiles, ::testing::ValuesIn(versionSamples()),
                         [](const ::testing::TestParamInfo<std::string> &i) { return "file" + std::to_string(i.index + 1); });

// The small firm's file with every figure 0: imported, each line it gives
// stored as 0 (not left out), the balance closing at 0.
TEST(Simplified504, EveryFigureZero)
{
    const QString name = QStringLiteral("NO_BOUPR_7707_7707_7707083893770701001_20260320_6F9619FF-8B86-D011-B42D-00C04FC964FF.xml");
    const QString path = versionsDir() + QLatin1Char('/') + name;
    QString text = cp1251::decode(test::readAll(path).toStdString());
    // Sets each listed amount attribute with a whole number, negative or not, to 0 and keeps its
    // name through group 1: СумОтч="1200" becomes СумОтч="0". Attributes outside the list, such as
    // the year, the period and the unit code, stay, so the file remains the same report with empty
    // figures.
    text.replace(QRegularExpression(QStringLiteral("(Сум(?:Отч|Прдщ|Прдшв|Пред)|УстКапитал|СобВыкупАкц|НакопДооц|"
                                                   "ДобКапитал|РезКапитал|НераспПриб|Итог)=\"-?\\d+\"")),
                 QStringLiteral("\\1=\"0\""));
    QTemporaryDir dir;
    const import::ImportPlan plan = import::planFile(test::writeFile(dir, name, test::windows1251(text)));
    // The unchanged file is planned too, to learn how many lines the zero file has to store.
    const Tables zero = planned(plan), figures = planned(import::planFile(path));
    // ASSERT, since at() below throws when the table is missing.
    ASSERT_TRUE(zero.count("BALANS"));
    // The same number of balance lines with and without figures shows that a 0 in the file is
    // stored and not treated as an absent line.
    EXPECT_EQ(zero.at("BALANS").size(), figures.at("BALANS").size());
    for (const auto &[line, v] : zero.at("BALANS"))
        EXPECT_EQ(v, 0) << line;
    for (const auto &[table, lines] : zero)
        for (const auto &[line, v] : lines)
            EXPECT_EQ(v, 0) << table << "." << line;
    // planned() creates a table only together with a line, so finding FORMA2 at all means that at
    // least one of its lines was stored.
    EXPECT_TRUE(zero.count("FORMA2")) << "the results' zero lines are stored too";
}

// One-change variants of the small firm's simplified file.
TEST(Simplified504, VariantsOfTheSmallFirmsFile)
{
    const QString name = QStringLiteral("NO_BOUPR_7707_7707_7707083893770701001_20260320_6F9619FF-8B86-D011-B42D-00C04FC964FF.xml");
    const QString sample = cp1251::decode(test::readAll(versionsDir() + QLatin1Char('/') + name).toStdString());
    // Kept in a variable because the loop recognises the approval case by comparing this pointer,
    // not the text. The case has to use the variable; a literal with the same characters need not
    // have the same address.
    const char *approved = "ПрУтвер=\"0\"";
    // The balance cases turn on a total of 2000. With capital 1200 made -100, payables go from 400
    // to 1700 and the total holds. A written-in line of 40 counts as separate when the totals are
    // 2040, so A150 is 100 + 40 = 140. With the total left at 2000 it is already inside the lines
    // and A150 stays 100. With 2030 neither 2000 nor 2040 fits, and the file is refused under rule
    // 12.
    const struct {
        const char *what;
        // Where one edit moves a result, the others keep the statement consistent. The written-in
        // interest of 5 raises S070 to 25, and the tax is lowered from 30 to 25 so that the net
        // profit is still reached. The tax of 35 is left inconsistent on purpose: S150 takes the
        // difference, 30, and a message tells of it.
        std::vector<std::pair<const char *, const char *>> edits;
        int rule;             // 0: imported
        const char *table;    // imported: this old line has this value
        const char *column;
        double value;
        const char *text;     // refused: in the message; imported: among the warnings or notes ("" none)
    } cases[] = {
        {"negative capital: retained earnings below 0",
         {{"<КапРез СумОтч=\"1200\"", "<КапРез СумОтч=\"-100\""}, {"<КредитЗадолж СумОтч=\"400\"", "<КредитЗадолж СумОтч=\"1700\""}},
         0, "BALANS", "P460", -100, ""},
        {"tax not the difference of the lines' result and the net one: the difference stands",
         {{"<НалПрибДох СумОтч=\"30\"", "<НалПрибДох СумОтч=\"35\""}}, 0, "FORMA2", "S150", 30,
         "Налог на прибыль (доходы), строка 2410 = 35, не равен разнице между результатом по строкам и чистой прибылью (30); в "
         "FORMA2 S150 записана разница"},
        {"a line written in after the interest paid (the schema's 2130)",
         {{"<ПрочДоход ", "<ВписПоказ2130 НаимВпсПкз=\"Проценты по лизингу\" СумОтч=\"5\" СумПред=\"0\"/><ПрочДоход "},
          {"<НалПрибДох СумОтч=\"30\"", "<НалПрибДох СумОтч=\"25\""}},
         0, "FORMA2", "S070", 25, "Вписываемый показатель «Проценты по лизингу» (ФинРез/ВписПоказ2130) добавлен к строке 2330."},
        {"lines written in beside the assets' and the liabilities' lines",
         {{"<Актив СумОтч=\"2000\"", "<Актив СумОтч=\"2040\""}, {"<Пассив СумОтч=\"2000\"", "<Пассив СумОтч=\"2040\""},
          {"<НеМатФинАкт ", "<ВписПоказ1150 НаимВпсПкз=\"Права пользования\" СумОтч=\"40\" СумПрдщ=\"0\" СумПрдшв=\"0\"/><НеМатФинАкт "},
          {"<ДрКраткосрОбяз ", "<ВписПоказ1520 НаимВпсПкз=\"Авансы полученные\" СумОтч=\"40\" СумПрдщ=\"0\" СумПрдшв=\"0\"/><ДрКраткосрОбяз "}},
         0, "BALANS", "A150", 140, "Вписываемый показатель «Права пользования» (Баланс/Актив/ВписПоказ1150) считан отдельной строкой."},
        {"the liabilities' line written in goes to the other short-term liabilities",
         {{"<Актив СумОтч=\"2000\"", "<Актив СумОтч=\"2040\""}, {"<Пассив СумОтч=\"2000\"", "<Пассив СумОтч=\"2040\""},
          {"<НеМатФинАкт ", "<ВписПоказ1150 НаимВпсПкз=\"Права пользования\" СумОтч=\"40\" СумПрдщ=\"0\" СумПрдшв=\"0\"/><НеМатФинАкт "},
          {"<ДрКраткосрОбяз ", "<ВписПоказ1520 НаимВпсПкз=\"Авансы полученные\" СумОтч=\"40\" СумПрдщ=\"0\" СумПрдшв=\"0\"/><ДрКраткосрОбяз "}},
         0, "BALANS", "P660", 90, ""},
        {"a line written in already inside the lines: not counted again",
         {{"<НеМатФинАкт ", "<ВписПоказ1150 НаимВпсПкз=\"Права пользования\" СумОтч=\"40\"/><НеМатФинАкт "}}, 0, "BALANS",
         "A150", 100, "Вписываемые показатели раздела «БАЛАНС (актив)» уже включены в его строки; не учтены отдельно"},
        {"a line written in that fits neither way",
         {{"<Актив СумОтч=\"2000\"", "<Актив СумОтч=\"2030\""}, {"<Пассив СумОтч=\"2000\"", "<Пассив СумОтч=\"2030\""},
          {"<НеМатФинАкт ", "<ВписПоказ1150 НаимВпсПкз=\"Права пользования\" СумОтч=\"40\"/><НеМатФинАкт "}},
         12, "", "", 0, "Строка 1600 «БАЛАНС (актив)» (на 31.12.2025) равна 2030, а сумма составляющих её строк — 2040."},
        {"liabilities off their total", {{"<КредитЗадолж СумОтч=\"400\"", "<КредитЗадолж СумОтч=\"410\""}}, 12, "", "", 0,
         "Строка 1700 «БАЛАНС (пассив)» (на 31.12.2025) равна 2000, а сумма составляющих её строк — 2010."},
        {"subject to approval: shown, nothing stored",
         {{approved, "ПрУтвер=\"1\" НаимОргнУтв=\"Общее собрание участников\""}}, 0, "BALANS", "A122", 900, ""},
        {"a year before 5.04's", {{"ОтчетГод=\"2025\"", "ОтчетГод=\"2024\""}}, 0, "BALANS", "A122", 900,
         "Версия формата 5.04 необычна для отчетности за 2024 год"},
        {"millions: not admitted by 5.04", {{"ОКЕИ=\"384\"", "ОКЕИ=\"385\""}}, 10, "", "", 0,
         "Недопустимая единица измерения (код по ОКЕИ «385») для версии формата 5.04. Допустимы: 384."},
        {"a quarter", {{"Период=\"34\"", "Период=\"21\""}}, 7, "", "", 0, "не содержит годовой отчетности (код периода 21"},
        {"the fund of 5.03 in a 5.04 file",
         {{"<ДлгЗаемСредств ", "<ФондИмущИнЦФ СумОтч=\"1\"/><ДлгЗаемСредств "}}, 13, "", "", 0,
         "Показатель «ФондИмущИнЦФ» (Баланс/Пассив/ФондИмущИнЦФ"},
        {"the full form's section in a simplified file",
         {{"<МатВнеАкт ", "<ВнеОбА СумОтч=\"1\"/><МатВнеАкт "}}, 13, "", "", 0, "«ВнеОбА»"},
        {"the target-use report with the schema's spelling",
         {{"<Пояснения ", "<ЦелИсп ОКУД=\"0710003\"><ОстатНачОтч СумОтч=\"0\"/><Использовано СумОтч=\"5\"><СодеожОрг СумОтч=\"5\"/>"
                          "<ВписПоказ6320 НаимВпсПкз=\"Связь\" СумОтч=\"0\"/><ВписПоказ6320 НаимВпсПкз=\"Охрана\" СумОтч=\"0\"/>"
                          "</Использовано><ОстатКонОтч СумОтч=\"0\"/></ЦелИсп><Пояснения "}},
         0, "BALANS", "A122", 900, "Отчет «ЦелИсп» (ОКУД 0710003) не импортируется"},
        {"the target-use report with the usual spelling the schema does not have",
         {{"<Пояснения ", "<ЦелИсп ОКУД=\"0710003\"><ОстатНачОтч СумОтч=\"0\"/><Использовано СумОтч=\"5\"><СодержОрг СумОтч=\"5\"/>"
                          "</Использовано><ОстатКонОтч СумОтч=\"0\"/></ЦелИсп><Пояснения "}},
         13, "", "", 0, "«СодержОрг»"},
    };
    for (const auto &c : cases) {
        // Each case starts from a fresh copy, so the edits of one do not carry over into the next.
        QString text = sample;
        for (const auto &[from, to] : c.edits) {
            const QString f = QString::fromUtf8(from);
            ASSERT_TRUE(text.contains(f)) << c.what << ": " << from;
            text.replace(text.indexOf(f), f.size(), QString::fromUtf8(to));
        }
        QTemporaryDir dir;
        const QString path = test::writeFile(dir, name, test::windows1251(text));
        const QString wanted = QString::fromUtf8(c.text);
        try {
            const import::ImportPlan plan = import::planFile(path);
            // Getting here means planFile() did not throw, which is a failure for a case that
            // names a rule. The remaining checks are skipped, since such a case has no table or
            // column to look up.
            if (c.rule) {
                ADD_FAILURE() << c.what << ": imported";
                continue;
            }
            EXPECT_EQ(plannedValue(plan, c.table, c.column), c.value) << c.what;
            // For an imported file the text has to be a complete warning or note, as list
            // contains() compares whole entries. For a refusal it is searched for inside the
            // message, so those cases may give just a fragment.
            if (!wanted.isEmpty())
                EXPECT_TRUE(plan.warnings.contains(wanted) || plan.notes.contains(wanted))
                    << c.what << ": " << (plan.warnings + plan.notes).join(QStringLiteral(" | ")).toStdString();
            // True for the approval case alone, by the address of its first edit's text. It checks
            // the header and the report as well as the stored line.
            if (c.edits.begin()->first == approved) {
                EXPECT_EQ(plan.header.approval, QStringLiteral("подлежит (Общее собрание участников)"));
                EXPECT_TRUE(import::planReport(plan).contains(QStringLiteral("Утверждению отчетность подлежит (Общее собрание участников)")));
                // The warnings are compared with those of the unchanged file, so being subject to
                // approval may not add or remove one.
                EXPECT_EQ(plan.warnings, import::planFile(versionsDir() + QLatin1Char('/') + name).warnings)
                    << "no warning of its own, none about the missing ОКВЭД2";
            }
        } catch (const import::Refusal &r) {
            // A case that should be imported has rule 0, so a refusal of it is reported here with
            // its message.
            EXPECT_EQ(r.rule(), c.rule) << c.what << ": " << r.what();
            EXPECT_TRUE(QString::fromUtf8(r.what()).contains(wanted)) << c.what << ": " << r.what();
        }
    }
}

const QString kUnverified510 =
    QStringLiteral("Файл прочитан по описанию версии формата 5.10, не сверенному с официальной схемой ФНС");

// Sample 1 written in 5.10 for 2025: its renamed elements, then the edits.
QString as510(std::vector<std::pair<const char *, const char *>> edits)
{
    // The renames are made first and the edits after them, so an edit has to look for the 5.10
    // names: "<Капитал ", not "<КапРез ".
    QString text = test::sampleText(1);
    // The space after an opening name keeps the replacement from touching longer names that begin
    // the same way. The capital section encloses other elements, so its closing tag is renamed
    // along with the opening one; otherwise the XML would not be well formed.
    const std::pair<const char *, const char *> renames[] = {
        {"ВерсФорм=\"5.09\"", "ВерсФорм=\"5.10\""}, {"ОтчетГод=\"2024\"", "ОтчетГод=\"2025\""},
        {"<ВлМатЦен ", "<ИнвНедв "}, {"<КапРез ", "<Капитал "}, {"</КапРез>", "</Капитал>"},
        {"<ПереоцВнеОбА ", "<НакОцВнеОбА "}};
    // Unlike the edits below, a rename changes all occurrences and does not check that there is
    // one.
    for (const auto &[from, to] : renames)
        text.replace(QString::fromUtf8(from), QString::fromUtf8(to));
    for (const auto &[from, to] : edits) {
        const QString f = QString::fromUtf8(from);
        EXPECT_TRUE(text.contains(f)) << from;
        text.replace(text.indexOf(f), f.size(), QString::fromUtf8(to));
    }
    return text;
}

// The same figures in 5.10 store what they store in 5.09.
TEST(Version510, TheSameFiguresStoreTheSame)
{
    QTemporaryDir dir;
    const QString path = test::writeFile(dir, QFileInfo(test::samplePath(1)).fileName(), test::windows1251(as510({})));
    // The expected tables are those of the 5.09 sample, although the file now says 5.10 and 2025.
    const QJsonObject want = expectedOf(QFileInfo(test::samplePath(1)).fileName());
    const import::ImportPlan plan = import::planFile(path);
    EXPECT_EQ(planned(plan), expectedTables(want.value(QStringLiteral("tables")).toObject()));
    EXPECT_EQ(plan.warnings, QStringList{kUnverified510} + strings(want.value(QStringLiteral("warnings"))));
}

// Runs a table of changes on sample 1 in its 5.10 form: elements that 5.10 adds, lines written in
// by the firm, and elements it refuses under rule 13.
TEST(Version510, ItsNewLinesAndWhatItNoLongerHas)
{
    // Room for a written-in line of 40 in section I: 5800 becomes 5840 and the assets 12340. The
    // liabilities have to follow, so payables and short-term liabilities grow by 40 as well;
    // otherwise the balance would not close and the case would be refused for another reason.
    const char *grow1100[][2] = {{"<ВнеОбА СумОтч=\"5800\"", "<ВнеОбА СумОтч=\"5840\""},
                                 {"<Актив СумОтч=\"12300\"", "<Актив СумОтч=\"12340\""},
                                 {"<Пассив СумОтч=\"12300\"", "<Пассив СумОтч=\"12340\""},
                                 {"<КраткосрОбяз СумОтч=\"3920\"", "<КраткосрОбяз СумОтч=\"3960\""},
                                 {"<КредитЗадолж СумОтч=\"2900\"", "<КредитЗадолж СумОтч=\"2940\""}};
    // The text ends with the opening of the element it replaces, so the edit puts the new line in
    // front of that element and leaves the element whole.
    const char *fillIn = "<ВписПоказ1150 НаимВпсПкз=\"Права пользования\" СумОтч=\"40\"/><ВлМатЦен ";
    // The written-in line together with the raised totals, which makes it a line of its own. The
    // same fillIn without the totals is the case where it is already included.
    std::vector<std::pair<const char *, const char *>> separate{{"<ВлМатЦен ", fillIn}};
    for (const auto &e : grow1100)
        separate.emplace_back(e[0], e[1]);
    // Most new elements are split off from an existing figure so that the totals hold: intangible
    // assets 120 = 50 goodwill + 70, stocks 2100 = 2000 + 100 held for sale, receipts 300 = 20
    // interest + 280. For the written-in 40 in section I, a total of 5840 gives A150 = 80 + 40 =
    // 120, 5800 leaves it at 80, and 5830 fits neither and is refused.
    const struct {
        const char *what;
        std::vector<std::pair<const char *, const char *>> edits;   // of sample 1 before it is made 5.10
        int rule;
        const char *table;
        const char *column;
        // For the results, discontinued operations move the net profit but not the tax: 1838 + 20
        // - 1490 = 368 and 1838 - 20 - 1450 = 368. The loss is stored in S180 as a positive 20.
        // With a written-in cost of 30 and income of 5, gross profit falls to 5370, profit before
        // tax to 1838 - 30 + 5 = 1813 and net profit to 1445, which leaves the tax at 368 again.
        double value;
        const char *text;
    } cases[] = {
        {"goodwill apart from the intangible assets",
         {{"<НематАкт СумОтч=\"120\"", "<Гудвил СумОтч=\"50\"/><НематАкт СумОтч=\"70\""}}, 0, "BALANS", "A113", 50, ""},
        {"goodwill leaves the rest of the intangible assets in A111",
         {{"<НематАкт СумОтч=\"120\"", "<Гудвил СумОтч=\"50\"/><НематАкт СумОтч=\"70\""}}, 0, "BALANS", "A111", 70, ""},
        {"long-term assets held for sale among the other current assets",
         {{"<Запасы СумОтч=\"2100\"", "<Запасы СумОтч=\"2000\"/><ДолгсрАктив СумОтч=\"100\""}}, 0, "BALANS", "A270", 100, ""},
        {"investment property where 5.09 had its income-bearing investments", {}, 0, "BALANS", "A136", 300, ""},
        {"the accumulated revaluation with the additional capital", {}, 0, "BALANS", "P420", 700, ""},
        {"a profit of discontinued operations: extraordinary income",
         {{"<ЧистПрибУб СумОтч=\"1470\"", "<ПрибУбытПрек СумОтч=\"20\"/><ЧистПрибУб СумОтч=\"1490\""}}, 0, "FORMA2", "S170", 20, ""},
        {"a profit of discontinued operations: the tax line as before",
         {{"<ЧистПрибУб СумОтч=\"1470\"", "<ПрибУбытПрек СумОтч=\"20\"/><ЧистПрибУб СумОтч=\"1490\""}}, 0, "FORMA2", "S150", 368, ""},
        {"a loss of discontinued operations: extraordinary expenses",
         {{"<ЧистПрибУб СумОтч=\"1470\"", "<ПрибУбытПрек СумОтч=\"-20\"/><ЧистПрибУб СумОтч=\"1450\""}}, 0, "FORMA2", "S180", 20, ""},
        {"a loss of discontinued operations: the tax line as before",
         {{"<ЧистПрибУб СумОтч=\"1470\"", "<ПрибУбытПрек СумОтч=\"-20\"/><ЧистПрибУб СумОтч=\"1450\""}}, 0, "FORMA2", "S150", 368, ""},
        {"interest on buyers' debts among the other operating receipts",
         {{"<ПрочПоступ СумОтч=\"300\"", "<ПроцЗадолж СумОтч=\"20\"/><ПрочПоступ СумОтч=\"280\""}}, 0, "FORMA4_OSN", "S110", 300, ""},
        {"a line written in beside section I's lines", separate, 0, "BALANS", "A150", 120,
         "Вписываемый показатель «Права пользования» (Баланс/Актив/ВнеОбА/ВписПоказ1150) считан отдельной строкой."},
        {"a line written in already inside section I's lines", {{"<ВлМатЦен ", fillIn}}, 0, "BALANS", "A150", 80,
         "Вписываемые показатели раздела «Итого по разделу I» уже включены в его строки; не учтены отдельно"},
        {"a line written in that fits neither way",
         {{"<ВлМатЦен ", fillIn}, {"<ВнеОбА СумОтч=\"5800\"", "<ВнеОбА СумОтч=\"5830\""}}, 12, "", "", 0,
         "Строка 1100 «Итого по разделу I» (на 31.12.2025) равна 5830, а сумма составляющих её строк — 5840."},
        {"results lines written in stay in their lines' groups",
         {{"<ПрочДоход СумОтч=\"300\"", "<ВписПоказ2120 НаимВпсПкз=\"Потери\" СумОтч=\"30\"/><ПрочДоход СумОтч=\"300\""},
          {"<ПрочРасход ", "<ВписПоказ2340 НаимВпсПкз=\"Субсидии\" СумОтч=\"5\"/><ПрочРасход "},
          {"<ВаловаяПрибыль СумОтч=\"5400\"", "<ВаловаяПрибыль СумОтч=\"5370\""},
          {"<ПрибПрод СумОтч=\"1900\"", "<ПрибПрод СумОтч=\"1870\""},
          {"<ПрибУбДоНал СумОтч=\"1838\"", "<ПрибУбДоНал СумОтч=\"1813\""},
          {"<ЧистПрибУб СумОтч=\"1470\"", "<ЧистПрибУб СумОтч=\"1445\""}},
         0, "FORMA2", "S021", 12630, "Вписываемый показатель «Потери» (ФинРез/ВписПоказ2120) добавлен к строке 2120."},
        {"a non-profit's section III",
         {{"<Капитал ", "<ЦелевФин "}, {"</Капитал>", "</ЦелевФин>"}, {"<УставКапитал ", "<ПайФонд "},
          {"<НакОцВнеОбА ", "<ЦелевКапитал "}, {"<ДобКапитал ", "<ЦелевСредства "}, {"<РезКапитал ", "<ФондИмущ "},
          {"<НераспПриб ", "<РезервИнЦФ "}},
         0, "BALANS", "P450", 6820, ""},
        {"the section of capital still named as in 5.09", {{"<Капитал ", "<КапРез "}, {"</Капитал>", "</КапРез>"}}, 13, "", "", 0,
         "Показатель «КапРез» (Баланс/Пассив/КапРез"},
        {"research and development, which 5.10 has no line of",
         {{"<НематАкт СумОтч=\"120\"", "<РезИсслед СумОтч=\"20\"/><НематАкт СумОтч=\"100\""}}, 13, "", "", 0, "«РезИсслед»"},
        {"the tax lines of the 2019 form", {{"<ЧистПрибУб ", "<ИзмНалОбяз СумОтч=\"7\"/><ЧистПрибУб "}}, 13, "", "", 0,
         "«ИзмНалОбяз»"},
        {"a year before 5.10's", {{"ОтчетГод=\"2025\"", "ОтчетГод=\"2024\""}}, 0, "BALANS", "A122", 4800,
         "Версия формата 5.10 необычна для отчетности за 2024 год"},
    };
    for (const auto &c : cases) {
        // The edits are written in 5.09's names and made after the renaming.
        std::vector<std::pair<std::string, std::string>> renamed;
        // Only ВлМатЦен is translated here, because fillIn and the cases using it write that name.
        // Other cases already give the 5.10 name, or a name that 5.10 is to refuse.
        for (const auto &[from, to] : c.edits) {
            QString f = QString::fromUtf8(from), t = QString::fromUtf8(to);
            for (QString *s : {&f, &t})
                s->replace(QStringLiteral("<ВлМатЦен "), QStringLiteral("<ИнвНедв "));
            renamed.emplace_back(f.toStdString(), t.toStdString());
        }
        // The pointers are taken in a second loop, when renamed has reached its final size. Taken
        // while it was still growing they could dangle, since a vector moves its strings when it
        // reallocates. renamed also has to outlive the call of as510(), which uses these pointers.
        std::vector<std::pair<const char *, const char *>> edits;
        for (const auto &[f, t] : renamed)
            edits.emplace_back(f.c_str(), t.c_str());
        QTemporaryDir dir;
        const QString path = test::writeFile(dir, QFileInfo(test::samplePath(1)).fileName(), test::windows1251(as510(edits)));
        const QString wanted = QString::fromUtf8(c.text);
        try {
            const import::ImportPlan plan = import::planFile(path);
            if (c.rule) {
                ADD_FAILURE() << c.what << ": imported";
                continue;
            }
            EXPECT_EQ(plannedValue(plan, c.table, c.column), c.value) << c.what;
            // An imported 5.10 file carries this warning whatever else was changed in it.
            EXPECT_TRUE(plan.warnings.contains(kUnverified510)) << c.what;
            if (!wanted.isEmpty())
                EXPECT_TRUE(plan.warnings.contains(wanted) || plan.notes.contains(wanted))
                    << c.what << ": " << (plan.warnings + plan.notes).join(QStringLiteral(" | ")).toStdString();
        } catch (const import::Refusal &r) {
            EXPECT_EQ(r.rule(), c.rule) << c.what << ": " << r.what();
            EXPECT_TRUE(QString::fromUtf8(r.what()).contains(wanted)) << c.what << ": " << r.what();
        }
    }
}

// A simplified sample rewritten in 5.03.
QString simplifiedAs503(const QString &name, std::initializer_list<std::pair<const char *, const char *>> edits)
{
    // Nothing is turned into 5.03 here by itself: the caller passes the edits for the version, the
    // year and the names, and with an empty list gets the sample unchanged.
    QString text = cp1251::decode(test::readAll(versionsDir() + QLatin1Char('/') + name).toStdString());
    for (const auto &[from, to] : edits) {
        const QString f = QString::fromUtf8(from);
        EXPECT_TRUE(text.contains(f)) << from;
        text.replace(text.indexOf(f), f.size(), QString::fromUtf8(to));
    }
    return text;
}

// This name does three jobs: it finds the sample in the versions directory, names the changed copy
// written for the test, and is the key to the expected values.
const QString kSmallFirm =
    QStringLiteral("NO_BOUPR_7707_7707_7707083893770701001_20260320_6F9619FF-8B86-D011-B42D-00C04FC964FF.xml");
const QString kCooperative =
    QStringLiteral("NO_BOUPR_7701_7701_7701234567770101001_20270315_1B4E28BA-2FA1-11D2-883F-0016D3CCA427.xml");

// 5.03 names the financial and other current assets 1230 where 5.04 has
// 1240: the same figures store the same.
TEST(Simplified503, TheSameFiguresStoreWhat504Stores)
{
    QTemporaryDir dir;
    // The separate interest of 20 is taken out and the other receipts go from 80 to 100, so the
    // sum, and with it the stored line, stays what the 5.04 file gives.
    const QString path = test::writeFile(
        dir, kSmallFirm,
        test::windows1251(simplifiedAs503(kSmallFirm, {{"ВерсФорм=\"5.04\"", "ВерсФорм=\"5.03\""},
                                                        {"ОтчетГод=\"2025\"", "ОтчетГод=\"2024\""},
                                                        {"<ПроцЗадолж СумОтч=\"20\"/>", ""},
                                                        {"<ПрочПоступ СумОтч=\"80\"/>", "<ПрочПоступ СумОтч=\"100\"/>"}})));
    // The expected values are those of the unchanged 5.04 sample.
    const QJsonObject want = versionsExpected().value(QStringLiteral("files")).toObject().value(kSmallFirm).toObject();
    const import::ImportPlan plan = import::planFile(path);
    EXPECT_EQ(planned(plan), expectedTables(want.value(QStringLiteral("tables")).toObject()));
    EXPECT_EQ(plan.warnings,
              QStringList{QStringLiteral("Файл прочитан по описанию версии формата 5.03, не сверенному с официальной схемой ФНС")} +
                  strings(want.value(QStringLiteral("warnings"))));
    EXPECT_EQ(plan.header.year, 2024);
}

TEST(Simplified503, TheFundOfANonProfitAndWhat503DoesNotHave)
{
    // The period code goes from 91 to 34 along with the version and the year, because 5.03 refuses
    // 91, as the last case below checks.
    const std::pair<const char *, const char *> to503[] = {
        {"ВерсФорм=\"5.04\"", "ВерсФорм=\"5.03\""}, {"ОтчетГод=\"2026\"", "ОтчетГод=\"2024\""}, {"Период=\"91\"", "Период=\"34\""}};
    // Makes the 5.03 file first and the extra edits after it, so these have to match the text
    // already converted. That is how a case can look for period 34 and put 91 back. Here a
    // replacement changes all occurrences.
    auto file = [&](const QTemporaryDir &dir, std::initializer_list<std::pair<const char *, const char *>> more) {
        QString text = simplifiedAs503(kCooperative, {});
        for (const auto &[from, to] : to503)
            text.replace(QString::fromUtf8(from), QString::fromUtf8(to));
        for (const auto &[from, to] : more) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(from))) << from;
            text.replace(QString::fromUtf8(from), QString::fromUtf8(to));
        }
        return test::writeFile(dir, kCooperative, test::windows1251(text));
    };
    QTemporaryDir dir;
    // The amounts of the special-purpose funds are divided between two elements, 100 = 70 + 30 for
    // the reporting date and 80 = 60 + 20 for the year before. P450 has to add them up again, the
    // first sum in BALANS and the second in BALANS_OLD.
    const import::ImportPlan fund = import::planFile(
        file(dir, {{"<ЦелевСредства СумОтч=\"100\" СумПрдщ=\"80\"/>",
                    "<ЦелевСредства СумОтч=\"70\" СумПрдщ=\"60\"/><ФондИмущИнЦФ СумОтч=\"30\" СумПрдщ=\"20\"/>"}}));
    EXPECT_EQ(plannedValue(fund, "BALANS", "P450"), 100.0);
    EXPECT_EQ(plannedValue(fund, "BALANS_OLD", "P450"), 80.0);

    const struct {
        const char *what;
        std::pair<const char *, const char *> edit;
        int rule;
        const char *message;
    } refused[] = {
        {"a line written in, which 5.03 has none of",
         {"<ДенежнСр ", "<ВписПоказ1170 НаимВпсПкз=\"Права\" СумОтч=\"1\"/><ДенежнСр "}, 13, "«ВписПоказ1170»"},
        {"the period codes of 5.04", {"Период=\"34\"", "Период=\"91\""}, 7, "код периода 91"},
    };
    for (const auto &r : refused) {
        QTemporaryDir d;
        try {
            import::planFile(file(d, {r.edit}));
            ADD_FAILURE() << r.what << ": imported";
        } catch (const import::Refusal &e) {
            EXPECT_EQ(e.rule(), r.rule) << r.what << ": " << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(r.message))) << r.what << ": " << e.what();
        }
    }
}

// The rebuilt equity statement (5.04 and 5.10): the reporting year's opening
// after its corrections, the net rows split by sign into increases and
// decreases, the dividends a decrease whatever their sign, the accumulated
// revaluation with the additional capital.
QString equity2025(const char *profit, const char *dividends, const char *closingNP, const char *corrections = "")
{
    // %1 is the net profit, %2 the dividends, %3 the closing retained earnings and %4 the optional
    // correction rows, which stand between the opening and the movements. Retained earnings open
    // at 920, so a consistent closing is 920 + 370 - 200 = 1090. The revaluation goes from 50 by
    // 30 to 80; with additional capital of 20, the opening of S020 is 70.
    return QStringLiteral(
               "<ОтчетИзмКап ОКУД=\"0710004\"><ИзмКапПред><Кап31ДекПред УстКапитал=\"10\" Итог=\"10\"/></ИзмКапПред><ИзмКапОтч>"
               "<Кап31ДекПред УстКапитал=\"10\" НакопДооц=\"50\" ДобКапитал=\"20\" НераспПриб=\"920\" Итог=\"1000\"/>%4"
               "<ЧистПриб УстКапитал=\"0\" НераспПриб=\"%1\" Итог=\"%1\"/>"
               "<ПереоцВнАкт УстКапитал=\"0\" НакопДооц=\"30\" Итог=\"30\"/>"
               "<Дивиденд УстКапитал=\"0\" НераспПриб=\"%2\" Итог=\"%2\"/>"
               "<ИныеИзм УстКапитал=\"0\" Итог=\"0\"><ВписПоказ НаимПок=\"а\" УстКапитал=\"0\" Итог=\"0\"/>"
               "<ВписПоказ НаимПок=\"б\" УстКапитал=\"0\" Итог=\"0\"/></ИныеИзм>"
               "<НаОтчетДат УстКапитал=\"10\" НакопДооц=\"80\" ДобКапитал=\"20\" НераспПриб=\"%3\" Итог=\"0\"/>"
               "</ИзмКапОтч></ОтчетИзмКап>")
        .arg(QString::fromUtf8(profit), QString::fromUtf8(dividends), QString::fromUtf8(closingNP), QString::fromUtf8(corrections));
}

TEST(Equity2025, TheRebuiltStatementFillsForm3)
{
    const QString small = cp1251::decode(test::readAll(versionsDir() + QLatin1Char('/') + kSmallFirm).toStdString());
    // A loss of 100 and dividends of 200 are both decreases: S050 in FORMA3_ISPOL is 300,
    // FORMA3_POST has no S050, and the closing is 920 - 100 - 200 = 620. Corrections of 15 and -5
    // move the opening to 930 and the closing to 1100. The last case closes at 1000 where the rows
    // give 1090, and is refused under rule 17.
    const struct {
        const char *what;
        QString statement;
        int rule;
        std::map<std::string, std::map<std::string, double>> want;   // FORMA3_OLD, _POST, _ISPOL
    } cases[] = {
        {"profit, revaluation, dividends below 0", equity2025("370", "-200", "1090"), 0,
         {{"FORMA3_OLD", {{"S010", 10}, {"S020", 70}, {"S050", 920}}},
          {"FORMA3_POST", {{"S020", 30}, {"S050", 370}}},
          {"FORMA3_ISPOL", {{"S010", 0}, {"S050", 200}}}}},
        {"dividends written without a sign: the same", equity2025("370", "200", "1090"), 0,
         {{"FORMA3_OLD", {{"S010", 10}, {"S020", 70}, {"S050", 920}}},
          {"FORMA3_POST", {{"S020", 30}, {"S050", 370}}},
          {"FORMA3_ISPOL", {{"S010", 0}, {"S050", 200}}}}},
        {"a loss: a decrease", equity2025("-100", "-200", "620"), 0,
         {{"FORMA3_OLD", {{"S010", 10}, {"S020", 70}, {"S050", 920}}},
          {"FORMA3_POST", {{"S020", 30}}},
          {"FORMA3_ISPOL", {{"S010", 0}, {"S050", 300}}}}},
        {"corrections: the opening after them",
         equity2025("370", "-200", "1100",
                    "<Коррект УстКапитал=\"0\" НераспПриб=\"15\" Итог=\"15\"/><ИспрОшиб УстКапитал=\"0\" НераспПриб=\"-5\" Итог=\"-5\"/>"
                    "<Кап31ДекПредКор УстКапитал=\"10\" НакопДооц=\"50\" ДобКапитал=\"20\" НераспПриб=\"930\" Итог=\"1010\"/>"),
         0,
         {{"FORMA3_OLD", {{"S010", 10}, {"S020", 70}, {"S050", 930}}},
          {"FORMA3_POST", {{"S020", 30}, {"S050", 370}}},
          {"FORMA3_ISPOL", {{"S010", 0}, {"S050", 200}}}}},
        {"a closing that the rows do not reach", equity2025("370", "-200", "1000"), 17, {}},
    };
    // The same statement goes into both kinds of file, the simplified 5.04 one and the full 5.10
    // one, and has to fill form 3 in the same way.
    for (const auto &c : cases)
        for (const bool full : {false, true}) {
            QString text = full ? as510({}) : small;
            const QString before = QStringLiteral("<ДвижениеДен ");
            ASSERT_TRUE(text.contains(before));
            // The statement goes in front of the cash flow element, whose opening is put back
            // after it.
            text.replace(text.indexOf(before), before.size(), c.statement + before);
            QTemporaryDir dir;
            const QString path = test::writeFile(dir, full ? QFileInfo(test::samplePath(1)).fileName() : kSmallFirm,
                                                 test::windows1251(text));
            const std::string what = std::string(c.what) + (full ? " (5.10)" : " (5.04)");
            try {
                const import::ImportPlan plan = import::planFile(path);
                // For the case with a rule this is the failure: the plan should not have been
                // made.
                EXPECT_EQ(c.rule, 0) << what << ": imported";
                Tables got = planned(plan);
                Tables form3;
                // Keeps the three tables of form 3, since the file stores balance and results
                // lines as well. The count() test matters because got[t] would create an empty
                // table, and the map would then differ from an expected one that leaves the table
                // out.
                for (const char *t : {"FORMA3_OLD", "FORMA3_POST", "FORMA3_ISPOL"})
                    if (got.count(t))
                        form3[t] = got[t];
                EXPECT_EQ(form3, c.want) << what;
                // The file now has an equity statement, so the warning that there is none has to
                // be gone.
                EXPECT_FALSE(plan.warnings.contains(QStringLiteral("Нет отчета об изменениях капитала"))) << what;
            } catch (const import::Refusal &r) {
                EXPECT_EQ(r.rule(), c.rule) << what << ": " << r.what();
            }
        }
}

// Own shares in the rebuilt statement, written below 0 or as magnitudes, give
// the same form 3; a corrected opening that is not the opening with its
// corrections is told.
TEST(Equity2025, OwnSharesEitherWayAndTheCorrectedOpening)
{
    const QString small = cp1251::decode(test::readAll(versionsDir() + QLatin1Char('/') + kSmallFirm).toStdString());
    // The own shares change by the formula close = open + bought, written either as -5 - 3 = -8 or
    // as 5 + 3 = 8. Each arg() call fills the lowest number still in the text, so the calls follow
    // the numbers and not the places: %4 stands before %2 but is filled last.
    auto statement = [](int open, int bought, int close, const char *corrected) {
        return QStringLiteral("<ОтчетИзмКап ОКУД=\"0710004\"><ИзмКапПред><Кап31ДекПред УстКапитал=\"10\" Итог=\"10\"/></ИзмКапПред>"
                              "<ИзмКапОтч><Кап31ДекПред УстКапитал=\"10\" СобВыкупАкц=\"%1\" Итог=\"0\"/>%4"
                              "<ИнИзмОпСоб УстКапитал=\"0\" СобВыкупАкц=\"%2\" Итог=\"0\"/>"
                              "<НаОтчетДат УстКапитал=\"10\" СобВыкупАкц=\"%3\" Итог=\"0\"/></ИзмКапОтч></ОтчетИзмКап>")
            .arg(open)
            .arg(bought)
            .arg(close)
            .arg(QString::fromUtf8(corrected));
    };
    const QString turned = QStringLiteral("Собственные акции в отчете об изменениях капитала указаны без знака; их изменения "
                                          "учтены с обратным знаком");
    // In the case for this warning the corrected opening says 12, while the opening without any
    // correction rows is 10.
    const QString wrongOpening = QStringLiteral(
        "Отчет об изменениях капитала: строка «На 31 декабря предыдущего года после корректировки» (графа UK) равна 12, а "
        "начало года с корректировками — 10; взято начало года с корректировками");
    const struct {
        const char *what;
        QString statement;
        // An empty string equals neither warning text, so such a case requires both to be absent.
        QString warning;   // "" none of the two
    } cases[] = {
        {"own shares below 0", statement(-5, -3, -8, ""), {}},
        {"own shares as magnitudes", statement(5, 3, 8, ""), turned},
        {"a corrected opening that is not the opening",
         statement(-5, -3, -8, "<Кап31ДекПредКор УстКапитал=\"12\" СобВыкупАкц=\"-5\" Итог=\"0\"/>"), wrongOpening},
    };
    for (const auto &c : cases) {
        QString text = small;
        const QString before = QStringLiteral("<ДвижениеДен ");
        text.replace(text.indexOf(before), before.size(), c.statement + before);
        QTemporaryDir dir;
        try {
            const import::ImportPlan plan = import::planFile(test::writeFile(dir, kSmallFirm, test::windows1251(text)));
            // Capital of 10 less own shares of 5 is 5, whichever way the shares are written. The
            // third case expects 5 too, not 12 - 5 = 7: the corrected opening in the file is
            // reported but not used.
            EXPECT_EQ(plannedValue(plan, "FORMA3_OLD", "S010"), 5.0) << c.what;
            // Buying 3 more own shares is a decrease of capital, stored as a positive 3.
            EXPECT_EQ(plannedValue(plan, "FORMA3_ISPOL", "S010"), 3.0) << c.what;
            // Comparing two truth values checks both directions: the warning has to be there in
            // its own case and absent in the other two. The next check does the same for the
            // opening.
            EXPECT_EQ(plan.warnings.contains(turned), c.warning == turned) << c.what;
            EXPECT_EQ(plan.warnings.contains(wrongOpening), c.warning == wrongOpening)
                << c.what << ": " << plan.warnings.join(QStringLiteral(" | ")).toStdString();
        } catch (const std::exception &e) {
            ADD_FAILURE() << c.what << ": " << e.what();
        }
    }
}

} // namespace
