// Backup and restore of a database of 10 000 periods (a row in every
// statement table each) through the engine's backup service, beside the
// floor of any copy: the database file's bytes copied as they are. Then
// kesti-cli's backup and restore of a one-period database as processes,
// each beside the engine's own gbak run by hand on the same files (the
// floor: the same work without the program around it).
#include "bench/support.h"
#include "data/backup.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace kesti;

namespace {

std::string binDir()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p(buf, n > 0 ? size_t(n) : 0);
    return p.substr(0, p.rfind('/'));
}

// Runs a program to its end with `extra` added to the environment; its
// exit code, or -1. Its output goes where the benchmark's goes.
int run(const std::vector<std::string> &args, const std::vector<std::string> &extra = {})
{
    std::vector<char *> argv, envp;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (char **e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string &x : extra)
            replaced = replaced || std::string(*e).rfind(x.substr(0, x.find('=') + 1), 0) == 0;
        if (!replaced)
            envp.push_back(*e);
    }
    for (const std::string &x : extra)
        envp.push_back(const_cast<char *>(x.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

double seconds(const std::chrono::steady_clock::time_point &since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One period with a row in every statement table, its backup, and the
// folder of gbak's lock folders.
struct OnePeriod {
    QTemporaryDir dir;
    ConnectParams params;
    std::string db, fbk, cli, gbak, locks;

    OnePeriod()
    {
        params.database = dir.filePath("one.fdb");
        createDatabase(params);
        bench::fillPeriods(params, 1);
        db = params.database.toStdString();
        fbk = dir.filePath("one.fbk").toStdString();
        cli = binDir() + "/kesti-cli";
        // By a process of its own: this one's backup service stays unused
        // until the backup benchmark times it.
        if (run({cli, "backup", db, fbk}) != 0)
            throw std::runtime_error("kesti-cli backup of the one-period database failed");
        gbak = QStandardPaths::findExecutable("gbak").toStdString();
        locks = dir.filePath("gbak-locks").toStdString();
        QDir().mkpath(dir.filePath("gbak-locks"));
    }
};

OnePeriod &onePeriod()
{
    static OnePeriod f;
    return f;
}

// Each round runs gbak and kesti-cli on the same files, in turn first;
// the figure is kesti-cli's, gbak's beside it and the ratio of the two.
void besideGbak(benchmark::State &state, const std::vector<std::string> &cliArgs,
                const std::vector<std::string> &gbakArgs, const std::string &out)
{
    OnePeriod &f = onePeriod();
    if (f.gbak.empty()) {
        state.SkipWithError("no gbak on this machine");
        return;
    }
    std::vector<std::string> cli{f.cli}, gbak{f.gbak};
    cli.insert(cli.end(), cliArgs.begin(), cliArgs.end());
    gbak.insert(gbak.end(), gbakArgs.begin(), gbakArgs.end());
    double ours = 0, floor = 0;
    bool gbakFirst = false;
    for (auto _ : state) {
        gbakFirst = !gbakFirst;
        double took = 0;
        for (int k = 0; k < 2; ++k) {
            const bool isGbak = (k == 0) == gbakFirst;
            QFile::remove(QString::fromStdString(out));
            // A lock folder of its own for each run, as kesti-cli makes one.
            std::string locks = f.locks + "/run-XXXXXX";
            if (isGbak && !::mkdtemp(locks.data())) {
                state.SkipWithError("no lock folder");
                return;
            }
            const auto start = std::chrono::steady_clock::now();
            const int rc = isGbak ? run(gbak, {"FIREBIRD_LOCK=" + locks}) : run(cli);
            const double s = seconds(start);
            if (rc != 0) {
                state.SkipWithError(isGbak ? "gbak failed" : "kesti-cli failed");
                return;
            }
            (isGbak ? floor : ours) += s;
            if (!isGbak)
                took = s;
        }
        state.SetIterationTime(took);
    }
    const double n = double(state.iterations());
    state.counters["cli_ms"] = ours / n * 1e3;
    state.counters["gbak_ms"] = floor / n * 1e3;
    state.counters["ratio"] = floor > 0 ? ours / floor : 0;
}

void BM_CliBackupBesideGbak(benchmark::State &state)
{
    OnePeriod &f = onePeriod();
    const std::string file = f.dir.filePath("run.fbk").toStdString();
    besideGbak(state, {"backup", f.db, file}, {"-b", f.db, file}, file);
}
BENCHMARK(BM_CliBackupBesideGbak)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

void BM_CliRestoreBesideGbak(benchmark::State &state)
{
    OnePeriod &f = onePeriod();
    const std::string db = f.dir.filePath("run.fdb").toStdString();
    besideGbak(state, {"restore", f.fbk, db}, {"-c", f.fbk, db}, db);
}
BENCHMARK(BM_CliRestoreBesideGbak)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

constexpr int kPeriods = 10000;

// Made at run time in a temporary folder, never in the source tree. No
// backup before the backup's first timed run: the engine's backup service
// and the file's pages are as a user's first backup finds them. The
// restore's backup is made at its first use.
struct Fixture {
    QTemporaryDir dir;
    ConnectParams params;
    QString backup;

    Fixture()
    {
        params.database = dir.filePath("bench.fdb");
        createDatabase(params);
        bench::fillPeriods(params, kPeriods);
    }
    const QString &backupFile()
    {
        if (backup.isEmpty()) {
            backup = dir.filePath("bench.fbk");
            backupDatabase(params, backup);
        }
        return backup;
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
        backupDatabase(f.params, file, {}, ExistingFile::Replace);
    state.counters["MB"] = double(QFileInfo(file).size()) / 1e6;
    state.counters["periods"] = kPeriods;
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Restore(benchmark::State &state)
{
    Fixture &f = fixture();
    const ConnectParams to{f.dir.filePath("restored.fdb"), {}, {}};
    const QString backup = f.backupFile();
    for (auto _ : state) {
        restoreDatabase(backup, to);
        state.PauseTiming();
        QFile::remove(to.database);
        state.ResumeTiming();
    }
    state.counters["MB"] = double(QFileInfo(backup).size()) / 1e6;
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
