// Backup and restore of a database of 10 000 periods (a row in every
// statement table each) through the engine's backup service, beside the
// floor of any copy: the database file's bytes copied as they are.
#include "bench/support.h"
#include "data/backup.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace kesti;

namespace {

constexpr int kPeriods = 10000;

// Made at run time in a temporary folder, never in the source tree.
struct Fixture {
    QTemporaryDir dir;
    ConnectParams params;
    QString backup;

    Fixture()
    {
        params.database = dir.filePath("bench.fdb");
        createDatabase(params);
        bench::fillPeriods(params, kPeriods);
        backup = dir.filePath("bench.fbk");
        backupDatabase(params, backup);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_Backup(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString file = f.dir.filePath("run.fbk");
    for (auto _ : state)
        backupDatabase(f.params, file);
    state.counters["MB"] = double(QFileInfo(file).size()) / 1e6;
    state.counters["periods"] = kPeriods;
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Restore(benchmark::State &state)
{
    Fixture &f = fixture();
    const ConnectParams to{f.dir.filePath("restored.fdb"), {}, {}};
    for (auto _ : state) {
        restoreDatabase(f.backup, to);
        state.PauseTiming();
        QFile::remove(to.database);
        state.ResumeTiming();
    }
    state.counters["MB"] = double(QFileInfo(f.backup).size()) / 1e6;
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the database file copied byte for byte.
void BM_FloorFileCopy(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString copy = f.dir.filePath("copy.fdb");
    for (auto _ : state) {
        QFile::remove(copy);
        if (!QFile::copy(f.params.database, copy))
            state.SkipWithError("copy failed");
    }
    state.counters["MB"] = double(QFileInfo(f.params.database).size()) / 1e6;
}
BENCHMARK(BM_FloorFileCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
