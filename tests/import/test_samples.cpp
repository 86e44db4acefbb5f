// Both samples imported into a real database and read back against every
// value of expected.json, the calculated lines after the import included.
#include "data/fb.h"
#include "data/periodfile.h"
#include "data/schema.h"
#include "data/tdb.h"
#include "entry/calculated_lines.h"
#include "import/importer.h"
#include "import/mapper.h"
#include "tests/data/dbtest.h"
#include "tests/import/support.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>

#include <map>

using namespace kesti;

namespace {

using Stored = std::map<std::string, std::map<std::string, double>>;

Stored stored(const PeriodData &p)
{
    Stored out;
    for (const PeriodData::Row &r : p.rows)
        for (const auto &[col, v] : r.lines)
            out[std::string(r.table->name)][std::string(r.table->columns[size_t(col)].name)] = v;
    return out;
}

Stored expectedTables(const QJsonObject &tables)
{
    Stored out;
    for (auto t = tables.begin(); t != tables.end(); ++t) {
        auto &row = out[t.key().toStdString()];
        const QJsonObject lines = t.value().toObject();
        for (auto l = lines.begin(); l != lines.end(); ++l)
            row[l.key().toStdString()] = l.value().toDouble();
    }
    return out;
}

class Samples : public test::DbTest, public ::testing::WithParamInterface<int> {};

TEST_P(Samples, StoreEveryExpectedValueAndNothingElse)
{
    const QString path = test::samplePath(GetParam());
    const QJsonObject want =
        test::expected().value(QStringLiteral("files")).toObject().value(QFileInfo(path).fileName()).toObject();
    ASSERT_FALSE(want.isEmpty());

    const import::ImportPlan plan = import::planFile(path);
    QStringList wantWarnings;
    for (const QJsonValue &w : want.value(QStringLiteral("warnings")).toArray())
        wantWarnings << w.toString();
    EXPECT_EQ(plan.warnings, wantWarnings);

    fb::Attachment att = fb::Attachment::attach(params());
    const int masId = import::writePlan(att, plan);
    const PeriodData back = readPeriod(att, masId);
    EXPECT_EQ(stored(back), expectedTables(want.value(QStringLiteral("tables")).toObject()));
    EXPECT_TRUE(import::periodExists(att, plan));
    att.detach();

    // The period record, read through the table objects as the register reads it.
    TDB db;
    refuseLinesOutOfRange(db);
    db.open(params());
    ASSERT_TRUE(db.BASIS().locate(masId));
    const QJsonObject basis = want.value(QStringLiteral("basis")).toObject();
    TTable &b = db.BASIS();
    EXPECT_EQ(b.asText("FIRM_NAME"), basis.value(QStringLiteral("FIRM_NAME")).toString());
    EXPECT_EQ(b.value("START").toDate(), QDate::fromString(basis.value(QStringLiteral("START")).toString(), Qt::ISODate));
    EXPECT_EQ(b.value("END").toDate(), QDate::fromString(basis.value(QStringLiteral("END")).toString(), Qt::ISODate));
    EXPECT_EQ(b.asText("ED_IZM"), basis.value(QStringLiteral("ED_IZM")).toString());
    for (const char *c : {"DECIMAL", "R_K", "R_P"})
        EXPECT_EQ(b.asInt(c), basis.value(QLatin1String(c)).toInt()) << c;
    EXPECT_TRUE(b.isNull(b.def().indexOf("INDEX_INFL")));
    EXPECT_TRUE(b.isNull(b.def().indexOf("RABOT")));

    // The calculated lines come out as the modern totals.
    const Stored computed = expectedTables(want.value(QStringLiteral("computed_after_import")).toObject());
    for (const auto &[t, lines] : computed)
        for (const auto &[line, v] : lines)
            EXPECT_EQ(lineAmount(db, t, line).toDouble(), v) << t << "." << line;
    for (const QJsonValue &t : want.value(QStringLiteral("rows_not_created")).toArray())
        EXPECT_TRUE(db.table(t.toString().toStdString()).isEmpty()) << t.toString().toStdString();
    db.close();
}

INSTANTIATE_TEST_SUITE_P(BothFiles, Samples, ::testing::Values(1, 2));

using ImportWrite = test::DbTest;

// The same file in UTF-8 with its declaration changed, and with every
// deduction written with a minus, gives the same period.
TEST(ImportRead, EncodingAndSignsDoNotChangeTheValues)
{
    QTemporaryDir dir;
    const QStringList want = import::planValues(import::planFile(test::samplePath(1)));
    const QString name = QFileInfo(test::samplePath(1)).fileName();

    QString utf8 = test::sampleText(1);
    utf8.replace(QStringLiteral("encoding=\"windows-1251\""), QStringLiteral("encoding=\"UTF-8\""));
    QTemporaryDir d1;
    EXPECT_EQ(import::planValues(import::planFile(test::writeFile(d1, name, utf8.toUtf8()))), want);

    QString negated = test::sampleText(1);
    for (const char *e : {"СебестПрод", "КомРасход", "УпрРасход", "ПроцУпл", "ПрочРасход", "Платеж", "ПоставСМРУ",
                          "ОплатТрудРаб", "ПроцДолгОбяз", "НалогПриб", "ПрочПлатеж", "ПриобрВнАктив", "ПриобрДолгЦБ",
                          "УплДивИн", "ВыкВексКЗ"})
        negated.replace(QRegularExpression(QStringLiteral("<%1 СумОтч=\"(\\d+)\" СумПред=\"(\\d+)\"").arg(QString::fromUtf8(e))),
                        QStringLiteral("<%1 СумОтч=\"-\\1\" СумПред=\"-\\2\"").arg(QString::fromUtf8(e)));
    ASSERT_NE(negated, test::sampleText(1));
    QTemporaryDir d2;
    EXPECT_EQ(import::planValues(import::planFile(test::writeFile(d2, name, test::windows1251(negated)))), want);
}

// The import writes in a transaction of its own: what the user posted and
// did not yet commit is neither committed nor lost.
TEST_F(ImportWrite, LeavesTheUsersPendingEditsAlone)
{
    TDB db;
    refuseLinesOutOfRange(db);
    db.open(params());
    const int own = test::appendPeriod(db, {{"FIRM_NAME", QStringLiteral("Своя")}});
    test::Raw raw(params());
    EXPECT_EQ(raw.count("BASIS"), 0);

    const int masId = import::writePlan(*db.attachment(), import::planFile(test::samplePath(2)));
    EXPECT_EQ(raw.count("BASIS"), 1);
    EXPECT_EQ(raw.count("BALANS", "MAS_ID = " + std::to_string(masId)), 1);
    EXPECT_EQ(db.BASIS().asInt("MAS_ID"), own);   // still the pending one
    db.refresh();
    EXPECT_EQ(raw.count("BASIS"), 2);
    EXPECT_TRUE(db.BASIS().locate(masId));
    db.close();
}

// A write that fails at any of its inserts leaves nothing behind, says so,
// and leaves the user's posted edits pending as they were.
TEST_F(ImportWrite, AFailedWriteStoresNothing)
{
    TDB db;
    refuseLinesOutOfRange(db);
    db.open(params());
    const int own = test::appendPeriod(db, {{"FIRM_NAME", QStringLiteral("Своя")}});
    const import::ImportPlan plan = import::planFile(test::samplePath(1));
    test::Raw raw(params());
    for (size_t n = 1; n <= plan.data.rows.size(); ++n) {
        // A second BALANS row, which the database refuses, as insert n + 1.
        import::ImportPlan broken = plan;
        broken.data.rows.insert(broken.data.rows.begin() + std::ptrdiff_t(n), plan.data.rows.front());
        try {
            import::writePlan(*db.attachment(), broken);
            FAIL() << "a second BALANS row was accepted";
        } catch (const Error &e) {
            EXPECT_NE(std::string(e.what()).find("Импорт отменен; в базе ничего не изменено."), std::string::npos)
                << e.what();
        }
        for (const Table *t : statementTables())
            EXPECT_EQ(raw.count(std::string(t->name)), 0) << t->name << " after a failure at insert " << n + 1;
        EXPECT_EQ(raw.count("BASIS"), 0);
    }
    EXPECT_EQ(db.BASIS().asInt("MAS_ID"), own);
    db.refresh();
    EXPECT_EQ(raw.count("BASIS"), 1);   // the user's own period, committed by the refresh
    db.close();
}

// One writer for a run of files, its inserts prepared once: each period is
// stored as its own write stores it, a line one period has and the next
// does not is NULL in the next (no figure of the period before), the
// identity goes with each period, and a period that fails leaves nothing
// while the next goes on.
TEST_F(ImportWrite, OneWriterForARunStoresEachPeriodAsItsOwnWriteDoes)
{
    const import::ImportPlan full = import::planFile(test::samplePath(1));
    import::ImportPlan fewer = import::planFile(test::samplePath(2));
    // Fewer lines than the first period in its first table, and a table of
    // the first period left out.
    ASSERT_GT(fewer.data.rows.size(), 1u);
    fewer.data.rows.front().lines.resize(1);
    fewer.data.rows.pop_back();
    import::ImportPlan broken = full;
    broken.data.rows.push_back(full.data.rows.front());   // a second row of one table: refused

    fb::Attachment att = fb::Attachment::attach(params());
    test::Raw raw(params());
    std::vector<int> ids;
    {
        PeriodWriter writer(att);
        EXPECT_FALSE(import::periodExists(writer, full));
        ids.push_back(import::writePlan(writer, full));
        EXPECT_TRUE(import::periodExists(writer, full));
        EXPECT_THROW(import::writePlan(writer, broken), Error);
        EXPECT_EQ(raw.count("BASIS"), 1) << "the failed period left its record";
        ids.push_back(import::writePlan(writer, fewer));
        ids.push_back(import::writePlan(writer, full));
    }
    ids.push_back(import::writePlan(att, fewer));   // a write of its own
    EXPECT_EQ(raw.count("BASIS"), 4);
    const std::vector<const import::ImportPlan *> plans = {&full, &fewer, &full, &fewer};
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        const PeriodData back = readPeriod(att, ids[i]);
        EXPECT_EQ(stored(back), stored(plans[i]->data));
        using Fields = std::map<int, QVariant>;
        const auto fields = [](const std::vector<std::pair<int, QVariant>> &v) { return Fields(v.begin(), v.end()); };
        EXPECT_EQ(fields(back.period), fields(plans[i]->data.period));
        EXPECT_EQ(fields(back.identity), fields(plans[i]->data.identity));
        EXPECT_FALSE(back.identity.empty());
        for (const Table *t : statementTables())
            EXPECT_LE(raw.count(std::string(t->name), "MAS_ID = " + std::to_string(ids[i])), 1) << t->name;
    }
    for (const Table *t : statementTables())
        EXPECT_EQ(raw.count(std::string(t->name), "MAS_ID not in (" + std::to_string(ids[0]) + ", " +
                                                      std::to_string(ids[1]) + ", " + std::to_string(ids[2]) + ", " +
                                                      std::to_string(ids[3]) + ")"),
                  0)
            << t->name << ": a row of the failed period";
    att.detach();
}

} // namespace

namespace {

// The demo firm's e-filing file continues its demo period: its previous
// year is the demo period's closing balance and results, total for total.
TEST_F(ImportWrite, TheDemoFileContinuesTheDemoPeriod)
{
    const QStringList files = QDir(QStringLiteral(KESTI_DEMO)).entryList({QStringLiteral("*.xml")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const import::ImportPlan plan = import::planFile(QStringLiteral(KESTI_DEMO "/") + files[0]);
    EXPECT_EQ(plan.warnings, QStringList({QStringLiteral("Нет отчета об изменениях капитала"),
                                          QStringLiteral("Нет пояснений: таблицы формы № 5 не заполняются")}));
    fb::Attachment att = fb::Attachment::attach(params());
    const int demo = insertPeriod(att, parsePeriodFile(test::readAll(QStringLiteral(KESTI_DEMO "/period.json"))));
    const int next = import::writePlan(att, plan);
    att.detach();

    TDB db;
    refuseLinesOutOfRange(db);
    db.open(params());
    std::map<std::string, double> closing;
    ASSERT_TRUE(db.BASIS().locate(demo));
    for (const char *line : {"A190", "A290", "A300", "P490", "P590", "P690", "P700"})
        closing[line] = db.table("BALANS").asDouble(line);
    const double revenue = db.table("FORMA2").asDouble("S010"), net = db.table("FORMA2").asDouble("S190");
    ASSERT_TRUE(db.BASIS().locate(next));
    EXPECT_EQ(db.BASIS().asText("FIRM_NAME"), "ООО «Северный ветер»");
    EXPECT_EQ(db.BASIS().value("START").toDate(), QDate(2005, 1, 1));
    for (const auto &[line, v] : closing)
        EXPECT_EQ(db.table("BALANS_OLD").asDouble(line), v) << line;
    EXPECT_EQ(db.table("FORMA2_OLD").asDouble("S010"), revenue);
    EXPECT_EQ(db.table("FORMA2_OLD").asDouble("S190"), net);
    db.close();
}

} // namespace

namespace {

// Sample 1 with an equity statement that closes with its balance: the
// reporting year's rows go to the three movement tables of form 3, whose
// closing lines come out as row 3300; one figure off refuses the file.
const char *kEquity =
    "<ОтчетИзмКап ОКУД=\"0710004\"><ДвиженКап>"
    "<ПредГод><Кап31дек УстКапитал=\"100\" ДобКапитал=\"700\" РезКапитал=\"15\" НераспПриб=\"4835\" Итог=\"5650\"/></ПредГод>"
    "<ОтчетГод>"
    "<УвеличКапитал><УвеличКапВс НераспПриб=\"1470\" Итог=\"1470\"/><ЧистПриб НераспПриб=\"1470\" Итог=\"1470\"/></УвеличКапитал>"
    "<УменКапитал><УменКапВс НераспПриб=\"-300\" Итог=\"-300\"/><Дивиденды НераспПриб=\"-300\" Итог=\"-300\"/></УменКапитал>"
    "<ИзмРезервКап РезКапитал=\"5\" НераспПриб=\"-5\"/>"
    "<Кап31дек УстКапитал=\"100\" ДобКапитал=\"700\" РезКапитал=\"20\" НераспПриб=\"6000\" Итог=\"6820\"/>"
    "</ОтчетГод></ДвиженКап></ОтчетИзмКап>";

QString withEquity()
{
    QString text = test::sampleText(1);
    text.replace(QStringLiteral("<ДвижениеДен "), QString::fromUtf8(kEquity) + QStringLiteral("<ДвижениеДен "));
    return text;
}

TEST_F(ImportWrite, AnEquityStatementFillsTheMovementTablesOfForm3)
{
    QTemporaryDir dir;
    const QString name = QFileInfo(test::samplePath(1)).fileName();
    const import::ImportPlan plan = import::planFile(test::writeFile(dir, name, test::windows1251(withEquity())));
    EXPECT_FALSE(plan.warnings.contains(QStringLiteral("Нет отчета об изменениях капитала")));
    fb::Attachment att = fb::Attachment::attach(params());
    const int masId = import::writePlan(att, plan);
    Stored got = stored(readPeriod(att, masId));
    att.detach();
    EXPECT_EQ(got["FORMA3_OLD"], (std::map<std::string, double>{{"S010", 100}, {"S020", 700}, {"S030", 15}, {"S050", 4835}}));
    EXPECT_EQ(got["FORMA3_POST"], (std::map<std::string, double>{{"S030", 5}, {"S050", 1470}}));
    EXPECT_EQ(got["FORMA3_ISPOL"], (std::map<std::string, double>{{"S050", 305}}));
    EXPECT_EQ(got.count("FORMA3"), 0u);

    TDB db;
    refuseLinesOutOfRange(db);
    db.open(params());
    ASSERT_TRUE(db.BASIS().locate(masId));
    // The closing table has no row of its own; it is computed as the analyses compute it.
    TTable &closing = db.table("FORMA3");
    double row[kMaxLineColumns] = {};
    ASSERT_TRUE(evaluateCurrent(db, closing, row));
    EXPECT_EQ(row[closing.def().indexOf("S010")], 100);
    EXPECT_EQ(row[closing.def().indexOf("S030")], 20);
    EXPECT_EQ(row[closing.def().indexOf("S050")], 6000);
    db.close();

    QString off = withEquity();
    off.replace(QStringLiteral("НераспПриб=\"6000\" Итог=\"6820\""), QStringLiteral("НераспПриб=\"6001\" Итог=\"6820\""));
    try {
        import::planFile(test::writeFile(dir, name, test::windows1251(off)));
        FAIL() << "imported";
    } catch (const import::Refusal &r) {
        EXPECT_EQ(r.rule(), 17);
        EXPECT_STREQ(r.what(), "Отчет об изменениях капитала не сходится по графе «Нераспределенная прибыль (непокрытый убыток)».");
    }
}

} // namespace

namespace {

// Typed explanations beside sample 1: the balance lines they split and the
// tables of form No. 5 they fill, stored and read back. At the previous
// year's end the receivables explanation does not add up to 1230: that
// split alone is dropped with a warning.
TEST_F(ImportWrite, TypedExplanationsSplitBalanceLinesAndFillForm5)
{
    using C = import::ModernColumn;
    const import::EfilingFile f = import::readEfilingFile(test::samplePath(1));
    import::ModernStatements s = f.statements;
    const struct {
        int code;
        C column;
        int value;
    } typed[] = {
        {5240, C::NG, 300},  {5240, C::KG, 200},                                           // construction in progress
        {5552, C::NG, 1200}, {5552, C::PT, 500},  {5552, C::PG, 400}, {5552, C::PD, 300},   // long-term credits
        {5552, C::KG, 1000}, {5553, C::NG, 800},  {5553, C::KG, 500},                        // long-term loans
        {5564, C::NG, 600},  {5564, C::PT, 200},  {5564, C::PD, 300}, {5564, C::PG, 300},   // short-term credits
        {5564, C::KG, 800},
        {5501, C::NG, 300},  {5501, C::KG, 500},  {5501, C::RE, 100},                        // receivables
        {5510, C::NG, 2600}, {5510, C::KG, 2900}, {5510, C::RE, 100},
        {5560, C::KG, 3700}, {5561, C::KG, 1500}, {5562, C::KG, 400}, {5563, C::KG, 300},   // payables
        {5200, C::NG, 6000}, {5200, C::AN, 1500}, {5200, C::PT, 800}, {5200, C::PG, 200},   // fixed assets
        {5200, C::AK, 1900},
    };
    for (const auto &t : typed)
        s.add(t.code, t.column, Amount::fromDouble(t.value));
    const import::ImportPlan plan = import::planStatements(f.header, s);
    EXPECT_FALSE(plan.warnings.contains(QStringLiteral("Нет пояснений: таблицы формы № 5 не заполняются")));
    EXPECT_TRUE(plan.warnings.contains(QStringLiteral(
        "BALANS_OLD (5501.NG-|5501.RN|+5510.NG-|5510.RN| = 2900, а 1230 = 2800): пояснения о дебиторской "
        "задолженности не совпадают с балансом, строка 1230 не разделена")))
        << plan.warnings.join(" | ").toStdString();
    // The preview says the same in the forms' words.
    const QString preview = import::planPreview(plan);
    EXPECT_TRUE(preview.contains(QStringLiteral(
        "«Бухгалтерский баланс (форма №1) на начало отчетного периода» (строка 5501 «Долгосрочная дебиторская "
        "задолженность – всего» (графа «на начало года») минус строка 5501 (графа «резерв сомнительных долгов на "
        "начало года») без знака плюс строка 5510 «")))
        << preview.toStdString();
    EXPECT_TRUE(preview.contains(QStringLiteral(" = 2900, а 1230 = 2800): пояснения"))) << preview.toStdString();
    EXPECT_FALSE(preview.contains(QLatin1Char('|'))) << preview.toStdString();

    fb::Attachment att = fb::Attachment::attach(params());
    Stored got = stored(readPeriod(att, import::writePlan(att, plan)));
    att.detach();
    const std::map<std::string, std::map<std::string, double>> want = {
        {"BALANS", {{"A130", 200}, {"A122", 4600}, {"P511", 1000}, {"P512", 500}, {"P611", 800}, {"P612", 0},
                    {"A235", 400}, {"A246", 2800}, {"P621", 1500}, {"P626", 300}, {"P627", 400}, {"P628", 700}}},
        {"BALANS_OLD", {{"A130", 300}, {"A122", 4200}, {"P511", 1200}, {"P512", 800}, {"P611", 600}, {"P612", 0},
                        {"A246", 2800}, {"P628", 2400}}},
        {"FORMA5_1_OLD", {{"S110", 1200}, {"S120", 800}, {"S130", 600}}},
        {"FORMA5_1_POL", {{"S110", 500}, {"S130", 500}}},
        {"FORMA5_1_POG", {{"S110", 700}, {"S130", 300}}},
        {"FORMA5_2_OLD", {{"S210", 2600}, {"S220", 300}}},
        {"FORMA5_2", {{"SSOM", 200}}},
        {"FORMA5_3_OLD", {{"S369", 6000}, {"S397", 1500}}},
        {"FORMA5_3_POST", {{"S369", 800}}},
        {"FORMA5_3_OUT", {{"S369", 200}}},
        {"FORMA5_3", {{"S397", 1900}}},
    };
    for (const auto &[table, lines] : want)
        for (const auto &[line, value] : lines)
            EXPECT_EQ(got[table][line], value) << table << "." << line;
    EXPECT_EQ(got["BALANS_OLD"].count("A235"), 0u);
    EXPECT_EQ(got["BALANS_OLD"].count("P621"), 0u);   // no payables at the year's start: 1520 stays whole
    EXPECT_EQ(got["FORMA5_1"].size(), 0u);             // closings are computed, never stored
}

} // namespace

// The old lines each taken from one modern line alone, by the shipped
// mapping: totals checked, single terms and magnitudes; a line also built
// from several, split by the explanations or summed from a table's parts
// has none.
TEST(ImportMapping, SingleCodesOfTheOldLines)
{
    const auto codes = import::singleCodes();
    const auto codeOf = [&](const char *table, const char *line) {
        const auto it = codes.find({&kesti::table(table), line});
        return it == codes.end() ? 0 : it->second;
    };
    struct Case {
        const char *table, *line;
        int code;
    };
    for (const Case &c : std::initializer_list<Case>{{"BALANS", "A290", 1200},
                                                     {"BALANS_OLD", "A290", 1200},
                                                     {"BALANS", "P700", 1700},
                                                     {"BALANS", "A111", 1110},
                                                     {"BALANS", "P660", 1550},
                                                     {"FORMA2", "S021", 2120},
                                                     {"FORMA2", "S050", 2200},
                                                     {"FORMA4", "S010", 4450},
                                                     {"FORMA4", "S260", 4500},
                                                     {"BALANS", "P410", 0},    // 1310-|1320|
                                                     {"BALANS", "A150", 0},    // 1120+…+1190
                                                     {"BALANS", "A122", 0},    // split by 5240
                                                     {"BALANS", "P628", 0},    // split by the payables
                                                     {"BALANS", "A260", 0},    // none maps to it
                                                     {"FORMA4", "S020", 0},    // its parts' sum too
                                                     {"FORMA4_OSN", "S020", 4110}})
        EXPECT_EQ(codeOf(c.table, c.line), c.code) << c.table << " " << c.line;
}

// The preview says each merge in words: magnitudes, the parts above or
// below 0, a net change of two columns, a column named by its heading.
TEST(ImportMapping, MergesAsSentences)
{
    const import::OldMapping &m = import::oldMapping();
    const auto sentence = [&](const char *group, const char *line) {
        for (const import::OldMapping::Rule &r : m.rules)
            if (r.group == group && r.line == line) {
                import::Merge merge{{}, r};
                // As a yearly file writes them: the tables of the two years.
                for (const import::OldMapping::Target &t : m.groups.at(r.group))
                    if (merge.tables.size() < 2)
                        merge.tables.push_back(t.table);
                return import::mergeSentence(merge, false);
            }
        return QString();
    };
    struct Case {
        const char *group, *line, *expected;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"balance", "P410",
              "Стр. 410 «Уставный капитал» (Бухгалтерский баланс (форма №1) на конец отчетного периода и начало "
              "отчетного периода) — это строка 1310 «Уставный капитал (складочный "
              "капитал, уставный фонд, вклады товарищей)» минус строка 1320 «Собственные акции, выкупленные у "
              "акционеров» без знака; собственные акции, выкупленные у акционеров, вычтены из уставного капитала."},
             {"cash", "S120",
              "Стр. 120 «3. Направлено денежных средств - всего» (Отчет о движении денежных средств (форма №4), сумма) "
              "— это строка 4490 «Величина влияния изменений курса иностранной валюты по отношению к рублю» без знака, "
              "если она меньше нуля; влияние изменения курса."},
             {"debts-vozn", "S250", "— это разность (строка 5800 «"},
             {"debts-vozn", "S250", "(графа «на конец года») минус строка 5800 (графа «на начало года»)), если она больше нуля"},
             {"balance", "A111", "(стр. 112 не выделяется; стр. 113 только из гудвила формата 5.10)."}}) {
        const QString s = sentence(c.group, c.line);
        EXPECT_TRUE(s.contains(QString::fromUtf8(c.expected))) << c.group << " " << c.line << "\n" << s.toStdString();
    }
}
