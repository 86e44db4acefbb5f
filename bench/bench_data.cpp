// Table objects on a database of 10 000 periods, each with a row in every
// statement table: making another period current, and a refresh.
#include "data/codec.h"
#include "data/fb.h"
#include "data/schema.h"
#include "data/tdb.h"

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
        fb::Attachment att = fb::Attachment::attach(params);
        std::vector<std::string> script;
        script.push_back(cp1251::encode(QString::fromUtf8(
            "execute block as declare i integer = 0; begin while (i < %1) do begin "
            "insert into BASIS (\"START\", \"END\", FIRM_NAME, ED_IZM, INDEX_INFL, RABOT, \"DECIMAL\", R_K, R_P) "
            "values (date '2003-01-01', date '2003-12-31', 'ООО Предприятие ' || :i, 'тыс. руб.', 1.1, 100, 2, 2, 1); "
            "i = i + 1; end end").arg(kPeriods)));
        for (const Table *t : statementTables()) {
            std::string cols = "\"MAS_ID\"", values = "\"MAS_ID\"";
            int k = 0;
            for (int c : schema::postedColumns(*t)) {
                if (c == 0)
                    continue;
                const std::string name = fb::quoteName(t->columns[size_t(c)].name);
                cols += ", " + name;
                values += ", \"MAS_ID\" + " + std::to_string(++k) + ".25";
            }
            script.push_back("insert into " + fb::quoteName(t->name) + " (" + cols + ") select " + values +
                             " from BASIS");
        }
        att.executeScript(script);
        att.detach();
        db.open(params);
    }
};

Fixture &fixture()
{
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
        row = (row + 7919) % kPeriods;
        basis.moveTo(row);
        for (TTable *t : f.db.statementTables())
            sum += t->asDouble(1);
    }
    benchmark::DoNotOptimize(sum);
    if (f.db.table("FORMA5_6_OLD").recordCount() != 1)
        state.SkipWithError("statement rows missing");
    state.counters["tables"] = double(f.db.statementTables().size());
}
BENCHMARK(BM_MakeAnotherPeriodCurrent)->Unit(benchmark::kMillisecond);

void BM_Refresh(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        f.db.refresh();
    if (f.db.BASIS().recordCount() != kPeriods)
        state.SkipWithError("periods missing");
    state.counters["periods"] = f.db.BASIS().recordCount();
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
