// One e-filing file read, checked, mapped and stored as a new period on the
// embedded engine (the figure: at most 20 ms), beside its floor in
// the same run: the same period in its JSON form through the path of
// kesti-cli import (parse and one insert transaction), and the insert alone.
//
// A folder of 1 000 files, 200 of each format version (5.08, 5.09, 5.10,
// simplified 5.03 and 5.04), through kesti-cli import-efiling (at most 2×
// its floor: one isql script inserting the same rows, committing each
// period), and the same files in one zip archive (at most 1.1× the folder).
#include "bench/support.h"
#include "data/fb.h"
#include "data/periodfile.h"
#include "import/importer.h"

#include "tests/import/support.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <chrono>

#include <zip.h>

using namespace kesti;

namespace {

QString sample()
{
    const QString dir = QStringLiteral(KESTI_SOURCE_DIR "/tests/import/samples");
    return dir + QLatin1Char('/') + QDir(dir).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name).value(0);
}

struct Fixture {
    QTemporaryDir dir;
    ConnectParams params;
    fb::Attachment att;
    Fixture()
    {
        params.database = dir.filePath(QStringLiteral("kesti.fdb"));
        createDatabase(params);
        att = fb::Attachment::attach(params);
    }
    ~Fixture() { att.detach(); }
};

void BM_EfilingReadCheckStore(benchmark::State &state)
{
    Fixture f;
    const QString file = sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(import::writePlan(f.att, import::planFile(file)));
}
BENCHMARK(BM_EfilingReadCheckStore)->Unit(benchmark::kMillisecond);

void BM_EfilingReadCheckOnly(benchmark::State &state)
{
    const QString file = sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(import::planFile(file));
}
BENCHMARK(BM_EfilingReadCheckOnly)->Unit(benchmark::kMillisecond);

// Floor: the same period through the JSON import of kesti-cli.
void BM_Floor_JsonImportSamePeriod(benchmark::State &state)
{
    Fixture f;
    const QByteArray json = periodFileText(import::planFile(sample()).data);
    for (auto _ : state)
        benchmark::DoNotOptimize(insertPeriod(f.att, parsePeriodFile(json)));
}
BENCHMARK(BM_Floor_JsonImportSamePeriod)->Unit(benchmark::kMillisecond);

// Floor: the insert transaction alone.
void BM_Floor_InsertOnly(benchmark::State &state)
{
    Fixture f;
    const PeriodData data = import::planFile(sample()).data;
    for (auto _ : state)
        benchmark::DoNotOptimize(insertPeriod(f.att, data));
}
BENCHMARK(BM_Floor_InsertOnly)->Unit(benchmark::kMillisecond);


// ---- a folder of 1 000 files -------------------------------------------------

QString replaced(QString text, std::initializer_list<std::pair<const char *, const char *>> edits)
{
    for (const auto &[from, to] : edits)
        text.replace(QString::fromUtf8(from), QString::fromUtf8(to));
    return text;
}

// The five versions, each as the tests make it from the team's samples.
std::vector<QByteArray> versionFiles()
{
    const QString full = test::sampleText(1);
    const QString small = cp1251::decode(
        test::readAll(test::sampleDir() +
                      QStringLiteral("/versions/NO_BOUPR_7707_7707_7707083893770701001_20260320_6F9619FF-8B86-D011-B42D-00C04FC964FF.xml"))
            .toStdString());
    const QString v510 = replaced(full, {{"ВерсФорм=\"5.09\"", "ВерсФорм=\"5.10\""}, {"ОтчетГод=\"2024\"", "ОтчетГод=\"2025\""},
                                         {"<ВлМатЦен ", "<ИнвНедв "}, {"<КапРез ", "<Капитал "}, {"</КапРез>", "</Капитал>"},
                                         {"<ПереоцВнеОбА ", "<НакОцВнеОбА "}});
    const QString v503 = replaced(small, {{"ВерсФорм=\"5.04\"", "ВерсФорм=\"5.03\""}, {"ОтчетГод=\"2025\"", "ОтчетГод=\"2024\""},
                                          {"<ПроцЗадолж СумОтч=\"20\"/>", ""},
                                          {"<ПрочПоступ СумОтч=\"80\"/>", "<ПрочПоступ СумОтч=\"100\"/>"}});
    return {test::windows1251(replaced(full, {{"ВерсФорм=\"5.09\"", "ВерсФорм=\"5.08\""}})), test::windows1251(full),
            test::windows1251(v510), test::windows1251(v503), test::windows1251(small)};
}

QString sqlText(const QString &s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

QString sqlValue(const Column &c, const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("null");
    switch (c.type) {
    case ColumnType::Date: return QStringLiteral("date '%1'").arg(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case ColumnType::Text: return sqlText(v.toString());
    case ColumnType::Integer: return QString::number(v.toLongLong());
    case ColumnType::Double: return QString::number(v.toDouble(), 'g', 17);
    }
    return {};
}

QString insertOf(const Table &t, const std::vector<std::pair<int, QVariant>> &values, bool withId)
{
    QStringList cols, vals;
    if (withId) {
        cols << QStringLiteral("\"MAS_ID\"");
        vals << QStringLiteral(":id");
    }
    for (const auto &[c, v] : values) {
        cols << QString::fromStdString(fb::quoteName(t.columns[size_t(c)].name));
        vals << sqlValue(t.columns[size_t(c)], v);
    }
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(QString::fromStdString(fb::quoteName(t.name)), cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
}

// One period of the script: the rows the import stores, then its commit.
QString scriptOf(const PeriodData &data)
{
    QString sql = QStringLiteral("execute block as declare id integer; begin\n");
    sql += insertOf(table("BASIS"), data.period, false) + QStringLiteral(" returning \"MAS_ID\" into :id;\n");
    for (const PeriodData::Row &r : data.rows) {
        std::vector<std::pair<int, QVariant>> values;
        for (const auto &[c, v] : r.lines)
            values.emplace_back(c, v);
        sql += insertOf(*r.table, values, true) + QStringLiteral(";\n");
    }
    if (!data.identity.empty())
        sql += insertOf(identityTable(), data.identity, true) + QStringLiteral(";\n");
    return sql + QStringLiteral("end^\ncommit^\n");
}

struct Thousand {
    QTemporaryDir dir;
    QString folder, zip, script;
    Thousand()
    {
        folder = dir.filePath(QStringLiteral("files"));
        QDir().mkpath(folder);
        const std::vector<QByteArray> kinds = versionFiles();
        std::vector<std::pair<QString, QByteArray>> members;
        QString sql = QStringLiteral("set term ^ ;\n");
        for (int i = 0; i < 1000; ++i) {
            const QString name = QStringLiteral("NO_BUHOTCH_%1.xml").arg(i, 4, 10, QLatin1Char('0'));
            const QByteArray &bytes = kinds[size_t(i) % kinds.size()];
            QFile f(folder + QLatin1Char('/') + name);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            f.close();
            members.push_back({name, bytes});
            sql += scriptOf(import::planEfiling(bytes, name).data);
        }
        zip = dir.filePath(QStringLiteral("files.zip"));
        int code = 0;
        zip_t *z = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        for (const auto &[name, bytes] : members)   // the buffers outlive zip_close
            zip_file_add(z, name.toUtf8().constData(), zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0),
                         ZIP_FL_ENC_UTF_8);
        zip_close(z);
        script = dir.filePath(QStringLiteral("periods.sql"));
        QFile s(script);
        s.open(QIODevice::WriteOnly);
        s.write(sql.toUtf8());
        s.close();
    }
};

const Thousand &thousand()
{
    static const Thousand t;
    return t;
}

void runOrFail(benchmark::State &state, const QString &program, const QStringList &args, int expectedPeriods)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const std::string why = QStringLiteral("%1 failed (%2): %3")
                                    .arg(program)
                                    .arg(p.exitCode())
                                    .arg(QString::fromUtf8(p.readAllStandardError().right(400)))
                                    .toStdString();
        state.SkipWithError(why.c_str());
        return;
    }
    if (expectedPeriods && p.readAllStandardOutput().count('\n') < expectedPeriods)
        state.SkipWithError("fewer periods than files");
}

// The three in turn, each run on a database of its own, so that a change
// of the machine's load falls on all of them alike: the time is the
// folder's; the counters give each mean and the two ratios. Argument 0:
// the databases on the disk of the temporary folder (forced writes wait for
// it); 1: in memory (/dev/shm), where the processor's work alone counts.
void BM_Thousand_FolderZipAndIsqlFloor(benchmark::State &state)
{
    const Thousand &t = thousand();
    const bool memory = state.range(0) == 1;
    if (memory && !QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        state.SkipWithError("no /dev/shm");
        return;
    }
    QTemporaryDir dir((memory ? QStringLiteral("/dev/shm") : QDir::tempPath()) + QStringLiteral("/kesti-bench-XXXXXX"));
    int run = 0;
    double folder = 0, zip = 0, floor = 0;
    const auto timed = [&](const QString &program, const QStringList &args, int periods) {
        const auto begin = std::chrono::steady_clock::now();
        runOrFail(state, program, args, periods);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    };
    const auto fresh = [&] {
        ConnectParams p;
        p.database = dir.filePath(QStringLiteral("kesti-%1.fdb").arg(++run));
        createDatabase(p);
        return p.database;
    };
    for (auto _ : state) {
        const QString a = fresh(), b = fresh(), c = fresh();
        floor += timed(QStringLiteral("isql-fb"),
                       {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                        QStringLiteral("-i"), t.script, a},
                       0);
        const double f = timed(QStringLiteral(KESTI_CLI), {QStringLiteral("import-efiling"), b, t.folder}, 1000);
        folder += f;
        zip += timed(QStringLiteral(KESTI_CLI), {QStringLiteral("import-efiling"), c, t.zip}, 1000);
        state.SetIterationTime(f / 1000);
    }
    const double n = double(state.iterations());
    state.counters["folder_ms"] = folder / n;
    state.counters["zip_ms"] = zip / n;
    state.counters["isql_floor_ms"] = floor / n;
    state.counters["folder_per_floor"] = folder / floor;   // at most 2
    state.counters["zip_per_folder"] = zip / folder;       // at most 1.1
}
BENCHMARK(BM_Thousand_FolderZipAndIsqlFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
