// The format versions besides 5.09: what each reads, what it adds to the
// report and what it refuses, as changes of sample 1 or as files of their own
// (samples/versions).
#include "import/importer.h"
#include "tests/import/support.h"

#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace kesti;

namespace {

using Tables = std::map<std::string, std::map<std::string, double>>;

Tables planned(const import::ImportPlan &p)
{
    Tables out;
    for (const PeriodData::Row &r : p.data.rows)
        for (const auto &[col, v] : r.lines)
            out[std::string(r.table->name)][std::string(r.table->columns[size_t(col)].name)] = v;
    return out;
}

Tables expectedTables(const QJsonObject &tables)
{
    Tables out;
    for (auto t = tables.begin(); t != tables.end(); ++t) {
        auto &row = out[t.key().toStdString()];
        const QJsonObject lines = t.value().toObject();
        for (auto l = lines.begin(); l != lines.end(); ++l)
            row[l.key().toStdString()] = l.value().toDouble();
    }
    return out;
}

QJsonObject expectedOf(const QString &fileName)
{
    return test::expected().value(QStringLiteral("files")).toObject().value(fileName).toObject();
}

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
    for (const auto &[from, to] : edits) {
        const QString f = QString::fromUtf8(from);
        EXPECT_TRUE(text.contains(f)) << from;
        text.replace(text.indexOf(f), f.size(), QString::fromUtf8(to));
    }
    return test::writeFile(dir, QFileInfo(test::samplePath(1)).fileName(), test::windows1251(text));
}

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

const QString kUnverified508 =
    QStringLiteral("Файл прочитан по описанию версии формата 5.08, не сверенному с официальной схемой ФНС");

// 5.08 is read by the lines of 5.09: sample 1 in 5.08 stores exactly what it
// stores in 5.09 and says once that the description is not checked.
TEST(Version508, ReadsAs509AndSaysItsDescriptionIsUnchecked)
{
    QTemporaryDir dir;
    const QString path = changedSample(dir, {{"ВерсФорм=\"5.09\"", "ВерсФорм=\"5.08\""}});
    const QJsonObject want = expectedOf(QFileInfo(test::samplePath(1)).fileName());
    const import::ImportPlan plan = import::planFile(path);
    EXPECT_EQ(planned(plan), expectedTables(want.value(QStringLiteral("tables")).toObject()));
    EXPECT_EQ(plan.warnings, QStringList{kUnverified508} + strings(want.value(QStringLiteral("warnings"))));
    EXPECT_EQ(plan.header.version, QStringLiteral("5.08"));
    EXPECT_TRUE(import::planReport(plan).contains(kUnverified508));
}

TEST(Version508, WhatItAdmitsBeyond509)
{
    const char *v508 = "ВерсФорм=\"5.08\"";
    const struct {
        const char *what;
        std::vector<std::pair<const char *, const char *>> edits;
        int line;              // a modern line read, with this value of Y0 (0: none checked)
        double value;
        const char *table;     // an old line stored with this value ("": none checked)
        const char *column;
        double stored;
        const char *warning;   // among the warnings ("": only the usual ones)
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
        {"a year after 5.08's: read with a warning",
         {{"ВерсФорм=\"5.09\"", v508}, {"ОтчетГод=\"2024\"", "ОтчетГод=\"2025\""}}, 1150, 4800, "BALANS", "A122", 4800,
         "Версия формата 5.08 необычна для отчетности за 2025 год"},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        QString text = test::sampleText(1);
        for (const auto &[from, to] : c.edits) {
            const QString f = QString::fromUtf8(from);
            ASSERT_TRUE(text.contains(f)) << c.what << ": " << from;
            text.replace(text.indexOf(f), f.size(), QString::fromUtf8(to));
        }
        const QString path = test::writeFile(dir, QFileInfo(test::samplePath(1)).fileName(), test::windows1251(text));
        try {
            const import::EfilingFile file = import::readEfilingFile(path);
            EXPECT_EQ(file.statements.value(c.line, import::ModernColumn::Y0).value_or(Amount()),
                      Amount::fromCount(qint64(c.value) * Amount::kScale))
                << c.what;
            const import::ImportPlan plan = import::planFile(path);
            EXPECT_EQ(plannedValue(plan, c.table, c.column), c.stored) << c.what;
            EXPECT_TRUE(plan.warnings.contains(kUnverified508)) << c.what;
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

} // namespace
