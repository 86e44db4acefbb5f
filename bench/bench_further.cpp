// Speed of the further analyses: each from the current period of a real
// database file on the embedded engine to its written page (reading the
// statements, computing, writing), the viewer left out.
#include "analysis/analysis.h"
#include "analysis/further.h"
#include "bench/support.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

using kesti::test::enter;
using kesti::test::Lines;

// One period with every statement the further analyses read.
struct Period : kesti::bench::PeriodDatabase {
    // Taken before the constructor body changes the working directory, so the destructor can go
    // back to it.
    QString previous = QDir::currentPath();

    Period()
        : PeriodDatabase({{"FIRM_NAME", QStringLiteral("ООО Тест")},
                          {"START", QDate(2004, 1, 1)},
                          {"END", QDate(2004, 12, 31)},
                          {"ED_IZM", QStringLiteral("тыс. руб.")},
                          {"INDEX_INFL", 1.25},
                          {"RABOT", 50},
                          {"R_K", 2},
                          {"R_P", 2}})
    {
        // Every benchmark here needs this period to be current, and a constructor has no State to
        // report an error through, so the program stops.
        if (!kesti::test::refreshOnPeriod(db, masId))
            std::abort();
        const Lines balance = {{"A111", 100}, {"A122", 2000}, {"A130", 200}, {"A143", 300}, {"A211", 600},
                               {"A214", 400}, {"A220", 100},  {"A231", 100}, {"A241", 550}, {"A253", 100},
                               {"A262", 200}, {"P410", 1000}, {"P420", 500}, {"P431", 100}, {"P460", 900},
                               {"P511", 300}, {"P611", 400},  {"P621", 800}, {"P626", 400}, {"P660", 100}};
        // The same figures go into all five balance tables, so an entered line shows no change
        // from one date to another; the data serve speed, not plausible results.
        for (const char *t : {"BALANS_OLD", "BALANS", "BALANS_04", "BALANS_07", "BALANS_10"})
            enter(db, t, balance);
        const Lines form2 = {{"S011", 8000}, {"S021", 5800}, {"S030", 600}, {"S040", 1000},
                             {"S060", 40},   {"S070", 120},  {"S090", 80},  {"S150", 120}};
        for (const char *t : {"FORMA2_OLD", "FORMA2", "FORMA2_04", "FORMA2_07", "FORMA2_10"})
            enter(db, t, form2);
        enter(db, "FORMA4", {{"S010", 200}, {"S020", 12000}, {"S120", 11900}});
        for (const char *t : {"FORMA5_6", "FORMA5_6_OLD"})
            enter(db, t, {{"S610", 5000}, {"S620", 2000}, {"S640", 300}, {"S650", 1180}, {"SPOST", 2000}});
        // Only the opening, VOZN and POG rows of FORMA5_2 are entered here; FORMA5_2 itself gets
        // no figures from this constructor.
        enter(db, "FORMA5_2_OLD", {{"S210", 600}, {"S211", 60}, {"S230", 1200}, {"SSOM", 30}});
        enter(db, "FORMA5_2_VOZN", {{"S210", 9000}, {"S230", 8000}});
        enter(db, "FORMA5_2_POG", {{"S210", 8800}, {"S230", 7700}});
        enter(db, "FORMA5_3_OLD", {{"S312", 150}, {"S363", 1000}, {"S371", 1000}, {"S393", 100}, {"S395", 400}});
        enter(db, "FORMA5_3_POST", {{"S312", 30}, {"S363", 600}});
        enter(db, "FORMA5_3_OUT", {{"S363", 100}});
        enter(db, "FORMA5_4_OLD", {{"S410", 500}, {"S421", 300}, {"S440", 200}});
        enter(db, "FORMA5_4_NACHISL", {{"S410", 684}, {"S422", 100}});
        enter(db, "FORMA5_4_ISPOLZ", {{"S410", 700}, {"S421", 100}});
        // The folder must exist before the runs, and the working directory then moves beside it so
        // that relative paths land in the temporary folder.
        QDir(dir.path()).mkpath(QStringLiteral("Temp"));
        QDir::setCurrent(dir.path());
    }
    // Runs before the base class members are destroyed, so the process has left the temporary
    // folder by the time it is removed.
    ~Period() { QDir::setCurrent(previous); }
};

Period &period()
{
    // Built when the first benchmark runs, not when the benchmarks are registered, so listing them
    // creates no database.
    static Period p;
    return p;
}

void RunToWrittenPage(benchmark::State &state, const kesti::analysis::Analysis *a)
{
    Period &p = period();
    for (auto _ : state) {
        const kesti::analysis::Report r = kesti::analysis::run(*a, p.db);
        benchmark::DoNotOptimize(r.path.size());
    }
}

// The further analyses are the registry's rows after the first eleven.
const int kRegistered = [] {
    // This initializer runs before main, early enough for the library to see the added benchmarks;
    // analyses() must therefore work during static initialization.
    const auto all = kesti::analysis::analyses();
    // Index 11 is the twelfth row. A registry of 15 rows gets four benchmarks, for indexes 11 to
    // 14, and one of eleven rows or fewer gets none.
    for (size_t i = 11; i < all.size(); ++i)
        benchmark::RegisterBenchmark((std::string("Analysis/") + all[i].action).c_str(), RunToWrittenPage, &all[i])
            ->Unit(benchmark::kMicrosecond);
    // The size of the whole registry, not the number of benchmarks added: 15 in that example, not
    // four.
    return int(all.size());
}();

} // namespace

BENCHMARK_MAIN();
