// The register at 10 000 and 100 000 periods (bench/register_db.h), each
// figure beside its floor measured in the same run: `kesti-cli list` beside
// the same select in isql; another period current, first visit, and the
// walk to the next period beside 36 prepared selects by MAS_ID; refresh
// after another client added a period; an opening; report; the program
// from its start to its interactive window. A click on a row and the Down
// key in the window: bench_walk.
#include "bench/register_db.h"
#include "bench/support.h"
#include "data/schema.h"
#include "data/settings.h"
#include "entry/calculated_lines.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

using namespace kesti;
using kesti::bench::registerDatabase;

namespace {

// Scattered rows: a step prime to the register's length.
constexpr int kStep = 7919;

double rssMB()
{
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Register {
    ConnectParams params;
    std::unique_ptr<TDB> db;
    QTemporaryDir work;

    explicit Register(int periods) { params.database = registerDatabase(periods); }
    TDB &open()
    {
        if (!db) {
            db = std::make_unique<TDB>();
            refuseLinesOutOfRange(*db);
            db->open(params);
        }
        return *db;
    }
    void close() { db.reset(); }   // a process of its own needs the file to itself
};

Register &reg(int periods)
{
    static std::map<int, std::unique_ptr<Register>> all;
    auto &r = all[periods];
    if (!r)
        r = std::make_unique<Register>(periods);
    for (auto &[n, other] : all)   // one database open at a time
        if (n != periods)
            other->close();
    return *r;
}

bool run(const std::vector<std::string> &args, const std::vector<std::string> &env = {})
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envText(env);
    for (char **e = environ; *e; ++e)
        envText.emplace_back(*e);
    std::vector<char *> envp;
    for (std::string &e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    const bool ok = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0 &&
                    waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&fa);
    return ok;
}

double sumOfStatements(TDB &db)
{
    double sum = 0;
    for (TTable *t : db.statementTables())
        sum += t->asDouble(1);
    return sum;
}

// --- kesti-cli list and its floor ---------------------------------------

void BM_CliList(benchmark::State &state)
{
    Register &r = reg(int(state.range(0)));
    r.close();
    const std::string db = r.params.database.toStdString();
    for (auto _ : state)
        if (!run({bench::binDir() + "/kesti-cli", "list", db})) {
            state.SkipWithError("kesti-cli list failed");
            break;
        }
}

void BM_IsqlSelectFloor(benchmark::State &state)
{
    Register &r = reg(int(state.range(0)));
    r.close();
    const QString script = r.work.filePath("list.sql");
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write("select MAS_ID, \"START\", \"END\", FIRM_NAME, ED_IZM from BASIS;\n");
    f.close();
    // The embedded engine with a lock folder of its own, never the server's.
    const std::string lock = "FIREBIRD_LOCK=" + r.work.filePath("lock").toStdString();
    for (auto _ : state)
        if (!run({"isql-fb", "-q", "-ch", "WIN1251", "-i", script.toStdString(), r.params.database.toStdString()},
                 {lock})) {
            state.SkipWithError("isql-fb failed");
            break;
        }
}

// --- another period current ---------------------------------------------

void BM_AnotherPeriodFirstVisit(benchmark::State &state)
{
    const int n = int(state.range(0));
    TDB &db = reg(n).open();
    TTable &b = db.BASIS();
    int row = 0;
    double sum = 0;
    for (auto _ : state) {
        row = (row + kStep) % n;
        b.moveTo(row);
        sum += sumOfStatements(db);
    }
    benchmark::DoNotOptimize(sum);
    if (db.table("FORMA5_6_OLD").recordCount() != 1)
        state.SkipWithError("statement rows missing");
}

// 36 prepared selects by MAS_ID on an attachment of their own: the floor.
void BM_ThirtySixSelectsFloor(benchmark::State &state)
{
    const int n = int(state.range(0));
    Register &r = reg(n);
    r.close();
    fb::Attachment att = fb::Attachment::attach(r.params);
    fb::Transaction tra;
    tra.start(att, fb::TransactionKind::Snapshot);
    std::vector<std::unique_ptr<fb::Statement>> st;
    for (const Table *t : statementTables()) {
        st.push_back(std::make_unique<fb::Statement>());
        st.back()->prepare(att, tra, schema::selectByMasId(*t, true));
    }
    int id = 0;
    double sum = 0;
    for (auto _ : state) {
        id = (id + kStep) % n;
        for (auto &s : st) {
            s->in().setInt(0, id + 1);
            s->open(tra);
            if (s->fetch())
                sum += s->out().asDouble(1);
            s->close();
        }
    }
    benchmark::DoNotOptimize(sum);
    for (auto &s : st)
        s->free();
    tra.commit();
    att.detach();
}

void BM_WalkToTheNextPeriod(benchmark::State &state)
{
    const int n = int(state.range(0));
    TDB &db = reg(n).open();
    TTable &b = db.BASIS();
    b.moveTo(n / 2);
    double sum = 0;
    for (auto _ : state) {
        b.moveTo((b.recNo() + 1) % n);
        sum += sumOfStatements(db);
    }
    benchmark::DoNotOptimize(sum);
}

// A refresh as the register window sees it: the grid asks for its length
// and shows its first page.
void showFirstPage(TDB &db)
{
    TTable &b = db.BASIS();
    int shown = 0;
    for (int r = 0; r < std::min(30, b.recordCount()); ++r)
        shown += b.valueAt(r, 3).isValid();
    benchmark::DoNotOptimize(shown);
}

// Each refresh after another client added a period: the register shows it.
void BM_Refresh(benchmark::State &state)
{
    Register &r = reg(int(state.range(0)));
    TDB &db = r.open();
    bench::OtherClient other(r.params);
    db.refresh();
    int expected = db.BASIS().recordCount();
    for (auto _ : state) {
        state.PauseTiming();
        other.addPeriod();
        ++expected;
        state.ResumeTiming();
        db.refresh();
        showFirstPage(db);
        if (db.BASIS().recordCount() != expected) {
            state.SkipWithError("the refresh did not show the period another client added");
            break;
        }
    }
}

// count(*) of the register on an attachment of its own: what the refresh
// paid before the period index, and less than any pass over the keys.
void BM_CountFloor(benchmark::State &state)
{
    Register &r = reg(int(state.range(0)));
    r.close();
    fb::Attachment att = fb::Attachment::attach(r.params);
    fb::Statement st;
    double n = 0;
    for (auto _ : state) {
        fb::Transaction tra;
        tra.start(att, fb::TransactionKind::Snapshot);
        if (!st.prepared())
            st.prepare(att, tra, "select count(*) from BASIS");
        st.open(tra);
        st.fetch();
        n = st.out().asDouble(0);
        st.close();
        tra.commit();
    }
    st.free();
    att.detach();
    state.counters["periods"] = n;
}

// Connect, open every table on the first period and show the grid's first
// page, then disconnect; the process's resident memory after the opening.
void BM_OpenAndClose(benchmark::State &state)
{
    Register &r = reg(int(state.range(0)));
    r.close();
    double before = 0, after = 0;
    for (auto _ : state) {
        TDB db;
        refuseLinesOutOfRange(db);
        before = rssMB();
        db.open(r.params);
        showFirstPage(db);
        after = rssMB();
        db.close();
    }
    state.counters["rss_MB"] = after;
    state.counters["rss_growth_MB"] = after - before;
}

void BM_CliReport(benchmark::State &state)
{
    Register &r = reg(int(state.range(0)));
    r.close();
    QDir(r.work.path()).mkpath("Temp");
    const std::string id = std::to_string(state.range(0) / 2);
    for (auto _ : state)
        if (!run({bench::binDir() + "/kesti-cli", "report", r.params.database.toStdString(), id, "T2_02",
                  "--workdir", r.work.path().toStdString()})) {
            state.SkipWithError("kesti-cli report failed");
            break;
        }
}

// The program from its start to its interactive window (the register's
// grid shown, the event loop idle: the line it writes then), on a working
// folder whose kesti.dat names the register; the floor: /bin/true started
// the same way, to its end. The seconds, or a negative number on failure.
double runIn(const QString &folder, const QString &program, const QStringList &args, bool toIdle)
{
    QProcess proc;
    proc.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    proc.setProcessEnvironment(env);
    const auto t0 = std::chrono::steady_clock::now();
    proc.start(program, args);
    QByteArray out;
    while (toIdle && !out.contains('\n') && proc.waitForReadyRead(60000))
        out += proc.readAllStandardOutput();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const bool ok = proc.waitForFinished(60000) && proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
    if (!toIdle)
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    out += proc.readAllStandardOutput();
    return ok && (!toIdle || out.startsWith("idle\n")) ? seconds : -1;
}

void BM_StartToInteractiveWindow(benchmark::State &state)
{
    Register &r = reg(int(state.range(0)));
    r.close();
    QDir(r.work.path()).mkpath("Temp");
    writeSettingsFile(r.work.filePath("kesti.dat"), {"", "L", r.params.database, "SYSDBA", ""});
    const QString kesti = QString::fromStdString(bench::binDir() + "/kesti");
    if (runIn(r.work.path(), kesti, {"--quit-when-idle"}, true) < 0) {   // the first, cold run
        state.SkipWithError("kesti failed");
        return;
    }
    for (auto _ : state) {
        const double s = runIn(r.work.path(), kesti, {"--quit-when-idle"}, true);
        if (s < 0) {
            state.SkipWithError("kesti failed");
            break;
        }
        state.SetIterationTime(s);
    }
}

void BM_StartFloor(benchmark::State &state)
{
    for (auto _ : state) {
        const double s = runIn(QDir::tempPath(), "/bin/true", {}, false);
        if (s < 0) {
            state.SkipWithError("/bin/true failed");
            break;
        }
        state.SetIterationTime(s);
    }
}

} // namespace

#define SIZES Arg(10000)->Arg(100000)
BENCHMARK(BM_CliList)->SIZES->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IsqlSelectFloor)->SIZES->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnotherPeriodFirstVisit)->SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThirtySixSelectsFloor)->SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkToTheNextPeriod)->SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Refresh)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountFloor)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndClose)->SIZES->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliReport)->SIZES->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartToInteractiveWindow)->SIZES->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_StartFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
