// Table objects on a database of 10 000 periods, each with a row in every
// statement table: making another period current, and a refresh that shows
// a period another client added.
#include "data/codec.h"
#include "data/fb.h"
#include "data/schema.h"
#include "data/tdb.h"
#include "bench/support.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>
#include <memory>

using namespace kesti;

namespace {

constexpr int kPeriods = 10000;

struct Fixture {
    QTemporaryDir dir;
    ConnectParams params;
    TDB db;

    Fixture()
    {
        params.database = dir.filePath("bench.fdb");
        createDatabase(params);
        bench::fillPeriods(params, kPeriods);
        db.open(params);
    }
};

Fixture &fixture()
{
    // Shared by both benchmarks, so the 10 000 periods are filled once, outside the timed loops.
    static Fixture f;
    return f;
}

void BM_MakeAnotherPeriodCurrent(benchmark::State &state)
{
    Fixture &f = fixture();
    TTable &basis = f.db.BASIS();
    int row = 0;
    double sum = 0;
    for (auto _ : state) {
        // 7919 shares no factor with 10 000, so the walk goes 0, 7919, 5838, 3757 and reaches
        // every row before repeating one. Each step therefore moves to a different period, far
        // from the last in row order.
        row = (row + 7919) % kPeriods;
        basis.moveTo(row);
        for (TTable *t : f.db.statementTables())
            sum += t->asDouble(1);
    }
    benchmark::DoNotOptimize(sum);
    // Checked after the loop: the last period chosen must show exactly one row in this statement
    // table, or the times are reported as an error.
    if (f.db.table("FORMA5_6_OLD").recordCount() != 1)
        state.SkipWithError("statement rows missing");
    state.counters["tables"] = double(f.db.statementTables().size());
}
BENCHMARK(BM_MakeAnotherPeriodCurrent)->Unit(benchmark::kMillisecond);

// A refresh after another client added a period: the register shows it.
void BM_Refresh(benchmark::State &state)
{
    Fixture &f = fixture();
    bench::OtherClient other(f.params);
    f.db.refresh();
    int expected = f.db.BASIS().recordCount();
    for (auto _ : state) {
        state.PauseTiming();
        other.addPeriod();
        ++expected;
        state.ResumeTiming();
        f.db.refresh();
        if (f.db.BASIS().recordCount() != expected) {
            state.SkipWithError("the refresh did not show the period another client added");
            break;
        }
    }
    state.counters["periods"] = f.db.BASIS().recordCount();
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
