// The dynamics over the firm's periods (T7_01) to the written page with
// its three charts, on a database of 100 000 periods of which 12 are the
// firm's; beside it, on the same database, the comparative analytical
// balance of one period (the floor: a run that reads only the current
// period) and the conclusion (T7_02). The database is generated in a
// temporary folder at the start.
#include "analysis/analysis.h"
#include "data/fb.h"
#include "data/periodfile.h"
#include "data/tdb.h"
#include "entry/calculated_lines.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace kesti;

namespace {

constexpr int kStored = 100000;
constexpr int kFirmPeriods = 12;

std::string binDir()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p(buf, n > 0 ? size_t(n) : 0);
    return p.substr(0, p.rfind('/'));
}

struct Fixture {
    QTemporaryDir dir;
    ConnectParams params;
    int masId = 0;
    std::unique_ptr<TDB> db;

    Fixture()
    {
        params.database = dir.filePath("bench.fdb");
        createDatabase(params);
        // Other firms first, each with a balance, so that the firm's rows
        // lie among theirs.
        fb::Attachment att = fb::Attachment::attach(params);
        const std::string count = std::to_string(kStored - kFirmPeriods);
        att.executeScript({
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE M INTEGER; BEGIN WHILE (I < " + count +
                ") DO BEGIN INSERT INTO BASIS (FIRM_NAME, \"START\", \"END\", ED_IZM, \"DECIMAL\", R_K, R_P) "
                "VALUES ('Firm ' || :I, DATEADD(MOD(:I, 20) YEAR TO DATE '1990-01-01'), "
                "DATEADD(MOD(:I, 20) YEAR TO DATE '1990-12-31'), 'RUB', 0, 2, 2) RETURNING MAS_ID INTO :M; "
                "INSERT INTO BALANS (MAS_ID, A121, P410) VALUES (:M, 1000 + :I, 1000 + :I); "
                "I = I + 1; END END",
        });
        att.detach();
        QFile demo(QString::fromStdString(binDir() + "/demo/period.json"));
        if (!demo.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "no demo period beside the benchmark\n");
        const QByteArray text = demo.readAll();
        for (int y = 2004 - kFirmPeriods + 1; y <= 2004; ++y) {
            QByteArray year = text;
            year.replace("2004-01-01", QByteArray::number(y) + "-01-01");
            year.replace("2004-12-31", QByteArray::number(y) + "-12-31");
            masId = insertPeriod(params, parsePeriodFile(year));
        }
        QDir(dir.path()).mkpath("Temp/Images");
        QDir::setCurrent(dir.path());
        db = std::make_unique<TDB>();
        refuseLinesOutOfRange(*db);
        db->open(params);
        db->BASIS().locate(masId);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_SummaryRun(benchmark::State &state, const char *action)
{
    TDB &db = *fixture().db;
    const analysis::Analysis *a = analysis::findAnalysis(action);
    for (auto _ : state) {
        const analysis::Report r = analysis::run(*a, db);
        benchmark::DoNotOptimize(r.path.size());
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_SummaryRun, T2_02_floor, "T2_02")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SummaryRun, T7_01_12_of_100000, "T7_01")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SummaryRun, T7_02_12_of_100000, "T7_02")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The charts take fonts; the offscreen platform gives them.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    fixture().db.reset();
    benchmark::Shutdown();
    return 0;
}
