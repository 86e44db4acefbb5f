// One e-filing file read, checked, mapped and stored as a new period on the
// embedded engine (the figure: at most 20 ms), beside its floor in
// the same run: the same period in its JSON form through the path of
// kesti-cli import (parse and one insert transaction), and the insert alone.
#include "bench/support.h"
#include "data/fb.h"
#include "data/periodfile.h"
#include "import/importer.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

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

} // namespace

BENCHMARK_MAIN();
