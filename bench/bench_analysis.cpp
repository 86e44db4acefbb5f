// One analysis run from the current period to the written page (viewer
// excluded) on the demo period, for each analysis; and one whole
// `kesti-cli report` process, start and database attach included.
#include "analysis/analysis.h"
#include "data/periodfile.h"
#include "data/tdb.h"
#include "entry/calculated_lines.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The benchmarks share one fixture, built on first use, which owns a temporary folder, the
// database in it and the demo period's id. Those that analyse in process borrow its open database;
// those that spawn kesti-cli close it first and pass the child the file's path. Setup stays ahead
// of the timing loops, so a database reopened after a command-line benchmark costs the next
// analysis nothing in its figure.
extern char **environ;

using namespace kesti;

namespace {

std::string binDir()
{
    char buf[4096];
    // readlink adds no terminating zero, so the string is built from the returned count; a failure
    // yields an empty string.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p(buf, n > 0 ? size_t(n) : 0);
    return p.substr(0, p.rfind('/'));
}

struct Fixture {
    // Declared first and so destroyed last: the database object is gone before the folder is
    // removed.
    QTemporaryDir dir;
    ConnectParams params;
    int masId = 0;
    std::unique_ptr<TDB> db;

    Fixture()
    {
        params.database = dir.filePath("bench.fdb");
        createDatabase(params);
        QFile demo(QString::fromStdString(binDir() + "/demo/period.json"));
        if (!demo.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "no demo period beside the benchmark\n");
        masId = insertPeriod(params, parsePeriodFile(demo.readAll()));
        QDir(dir.path()).mkpath("Temp");
        // The change holds for the whole process and is inherited by children, so relative paths
        // resolve in the temporary folder from here on. binDir() does not depend on it.
        QDir::setCurrent(dir.path());
    }
    TDB &open()
    {
        // Only the first call, or the first after closeDb(), attaches and locates the demo period;
        // other calls return the same object as it was left.
        if (!db) {
            db = std::make_unique<TDB>();
            refuseLinesOutOfRange(*db);
            db->open(params);
            db->BASIS().locate(masId);
        }
        return *db;
    }
    void closeDb() { db.reset(); }   // the cli needs the file to itself
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_AnalysisRun(benchmark::State &state, const char *action)
{
    TDB &db = fixture().open();
    const analysis::Analysis *a = analysis::findAnalysis(action);
    for (auto _ : state) {
        const analysis::Report r = analysis::run(*a, db);
        benchmark::DoNotOptimize(r.path.size());
    }
}

void BM_CliReport(benchmark::State &state)
{
    fixture().closeDb();
    const std::string cli = binDir() + "/kesti-cli";
    const std::string db = fixture().params.database.toStdString();
    const std::string id = std::to_string(fixture().masId);
    const std::string work = fixture().dir.path().toStdString();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Descriptor 1 of the child goes to /dev/null, while its error output still appears with the
    // benchmark's.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        const char *argv[] = {cli.c_str(), "report", db.c_str(), id.c_str(), "T2_02", "--workdir", work.c_str(), nullptr};
        pid_t pid = 0;
        int status = 0;
        // posix_spawn returns an error number, zero on success, so waitpid runs only for a child
        // that started.
        if (posix_spawn(&pid, cli.c_str(), &fa, nullptr, const_cast<char **>(argv), environ) != 0
            || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("kesti-cli report failed");
            // SkipWithError does not leave the loop by itself; breaking instead of returning also
            // lets the file actions be destroyed.
            break;
        }
    }
    posix_spawn_file_actions_destroy(&fa);
}

// Whole kesti-cli processes on the demo period: `check` beside `list`,
// which only starts, attaches and reads the register (the floor of any
// command on a database), run in turn, each first every other round. The
// figures are the medians of the rounds: check_ms, list_ms and their ratio.
void BM_CliCheckBesideList(benchmark::State &state)
{
    fixture().closeDb();
    const std::string cli = binDir() + "/kesti-cli";
    const std::string db = fixture().params.database.toStdString();
    const std::string id = std::to_string(fixture().masId);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    // Its time, or a negative number when it failed; check exits 3 when
    // some ratio does not hold: a finding, not a failure.
    const auto run = [&](bool check) {
        // For list the fourth entry is null and ends the arguments early, so only check receives
        // the period id.
        const char *argv[] = {cli.c_str(), check ? "check" : "list", db.c_str(), check ? id.c_str() : nullptr, nullptr};
        pid_t pid = 0;
        int status = 0;
        const auto start = std::chrono::steady_clock::now();
        if (posix_spawn(&pid, cli.c_str(), &fa, nullptr, const_cast<char **>(argv), environ) != 0
            || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)
            || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3))
            return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> checks, lists;
    bool checkFirst = false;
    for (auto _ : state) {
        checkFirst = !checkFirst;
        // The declarators are evaluated left to right, so the first process has ended before the
        // second starts.
        const double first = run(checkFirst), second = run(!checkFirst);
        if (first < 0 || second < 0) {
            state.SkipWithError("kesti-cli failed");
            break;
        }
        const double check = checkFirst ? first : second;
        checks.push_back(check);
        lists.push_back(checkFirst ? second : first);
        // Only check's time becomes the benchmark's own figure; list shows up in the counters
        // alone.
        state.SetIterationTime(check);
    }
    posix_spawn_file_actions_destroy(&fa);
    // Nothing was collected if the very first round failed, and the median below needs at least
    // one value.
    if (checks.empty())
        return;
    // Takes a copy, so sorting leaves the round order intact. An even count averages the middle
    // two: 1, 2, 3, 10 gives 2.5.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    const double check = median(checks), list = median(lists);
    state.counters["check_ms"] = check * 1e3;
    state.counters["list_ms"] = list * 1e3;
    // A ratio of the two medians, not the median of each round's ratio.
    state.counters["ratio"] = check / list;
}

} // namespace

BENCHMARK_CAPTURE(BM_AnalysisRun, T2_02, "T2_02")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalysisRun, T2_03, "T2_03")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalysisRun, T2_04, "T2_04")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalysisRun, T2_19, "T2_19")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalysisRun, T2_20, "T2_20")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalysisRun, T3_01, "T3_01")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalysisRun, T4_01, "T4_01")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalysisRun, T5_02, "T5_02")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalysisRun, T6_01, "T6_01")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalysisRun, T6_07, "T6_07")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalysisRun, T6_07_2, "T6_07_2")->Unit(benchmark::kMillisecond);
// The work happens in a child, whose processor time is not this process's, so wall time is
// measured.
BENCHMARK(BM_CliReport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_AnalysisRun, T7_03, "T7_03")->Unit(benchmark::kMillisecond);
// An even number of rounds gives each command 20 first places.
BENCHMARK(BM_CliCheckBesideList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The fixture is static and outlives main, so the database is closed here while the
    // application object still exists.
    fixture().closeDb();
    benchmark::Shutdown();
    return 0;
}
