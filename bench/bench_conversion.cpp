// The conversion of a fully filled period, intra-year tables included, on
// the embedded engine: a database holding the source period alone, and one
// holding 10 000 periods besides it. Each run starts as the user would: the
// register refreshed, the source period (the first one) chosen; the new
// period is then inserted after, and found again among, all the others.
#include "bench/support.h"
#include "conversion/valut.h"
#include "data/fb.h"
#include "data/schema.h"
#include "data/tdb.h"
#include "data/tdbquery.h"
#include "entry/calculated_lines.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <memory>

using namespace kesti;

namespace {

struct Fixture : bench::PeriodDatabase {
    std::unique_ptr<TDBQuery> query;

    explicit Fixture(int others)
        : PeriodDatabase({{"FIRM_NAME", QStringLiteral("ООО Предприятие")},
                          {"START", QDate(2024, 1, 1)},
                          {"END", QDate(2024, 12, 31)},
                          {"DECIMAL", 2}})
    {
        query = std::make_unique<TDBQuery>(db);
        // Every converted line of every table holds a figure.
        int k = 0;
        for (const ConvertedTable &c : convertedTables()) {
            TTable &t = db.table(c.name);
            t.edit();
            for (int col : convertedColumns(t.def()))
                t.setValue(col, 1000.0 + 17.3 * ++k);
            t.post();
        }
        db.close();
        if (others > 0) {
            fb::Attachment att = fb::Attachment::attach(params);
            att.executeScript({"execute block as declare i integer = 0; begin while (i < " + std::to_string(others) +
                               ") do begin insert into BASIS (FIRM_NAME) values ('other'); i = i + 1; end end"});
            att.detach();
        }
        db.open(params);
    }
};

void BM_ConvertFullPeriod(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    ValutRequest r;
    r.unit = QStringLiteral("$ тыс. долл.");
    r.rates = {90.5, 95.25, 91, 92, 93};
    r.intraYear = true;
    int last = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.db.refresh();
        if (!f.db.BASIS().locate(f.masId)) {
            state.SkipWithError("source period missing");
            break;
        }
        state.ResumeTiming();
        last = convertPeriod(f.db, *f.query, r);
    }
    if (last && f.db.table("FORMA2_10").isEmpty())
        state.SkipWithError("intra-year tables not converted");
    state.counters["tables"] = double(convertedTables().size());
}
BENCHMARK(BM_ConvertFullPeriod)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
