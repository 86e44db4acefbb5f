// A team on one server database: 50 clients, each a kesti-cli process at a
// time, 20 rounds each of import, report, check and list, all as one
// analyst (a real server user with the analyst's role). Afterwards every
// imported period is there exactly once, and the slowest call is held
// against the median of the same calls made by one client alone in the
// same run (the floor), which must be at least a fifth of it.
// The same run without the audit's triggers tells their share.
// Needs the server on 127.0.0.1 and its SYSDBA password (KESTI_TEST_FB_*,
// or /etc/firebird/3.0/SYSDBA.password).
#include "data/engine.h"
#include "data/access.h"
#include "data/catalogue.h"
#include "data/connection.h"
#include "data/fb.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Sets up a throwaway database and user on the server, loads it with parallel clients and judges
// the result. Server supplies the connection settings, runCli times one child process, and rounds
// strings such calls together into a Client. TeamOnOneServer runs one client alone, then a thread
// for each team member, and merges their records after the join. It then counts the stored rows as
// SYSDBA before dropping the user and the database.
struct Server {
    QString host = qEnvironmentVariable("KESTI_TEST_FB_HOST", QStringLiteral("127.0.0.1"));
    QString folder = qEnvironmentVariable("KESTI_TEST_FB_DIR", QStringLiteral("/tmp/kesti-fb-tests"));
    QString password = qEnvironmentVariable("KESTI_TEST_FB_PASSWORD");
    Server()
    {
        if (password.isEmpty()) {
            QFile f(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
            if (f.open(QIODevice::ReadOnly)) {
                // The quotes around the value are optional and stay out of the capture. Without a
                // matching line the password stays empty, and the benchmark is skipped.
                const QRegularExpression line(QStringLiteral("^ISC_PASSWORD=\"?([^\"\\n]*)\"?$"),
                                              QRegularExpression::MultilineOption);
                password = line.match(QString::fromUtf8(f.readAll())).captured(1);
            }
        }
    }
};

// Needs a live QCoreApplication, which main creates first.
QString bin(const char *name) { return QCoreApplication::applicationDirPath() + "/" + name; }

struct Call {
    double seconds;
    bool ok;
    QByteArray out;
};

// Each call builds its own QProcess and environment, so client threads share none of them. The
// user and password travel in the environment variables that the Firebird client library reads.
// The time runs from before the start to the end of the process, or to the limit of 300 s, and is
// returned for failed calls too.
Call runCli(const QStringList &args, const QString &user, const QString &password, const QString &workdir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_USER", user);
    env.insert("ISC_PASSWORD", password);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workdir);
    const auto t0 = std::chrono::steady_clock::now();
    p.start(bin("kesti-cli"), args);
    const bool ended = p.waitForFinished(300000);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Exit code 3 counts as success beside 0; a crash, any other code or a timeout does not.
    return {s, ended && p.exitStatus() == QProcess::NormalExit && (p.exitCode() == 0 || p.exitCode() == 3),
            p.readAllStandardOutput()};
}

// One client's rounds; the times of every call and the MAS_IDs imported.
struct Client {
    std::vector<double> times;
    std::vector<std::pair<QString, double>> calls;   // command, seconds
    std::vector<int> imported;
    int failures = 0;
};

// A full round makes four calls, the last three after the import has given its MAS_ID. The figures
// go into the caller's Client, which no other thread may touch meanwhile.
void rounds(Client &c, int count, const QString &db, const QString &user, const QString &password,
            const QString &workdir)
{
    const QString demo = QStringLiteral(KESTI_DEMO_DIR "/period.json");
    for (int i = 0; i < count; ++i) {
        const Call imp = runCli({"import", db, demo}, user, password, workdir);
        c.times.push_back(imp.seconds);
        c.calls.emplace_back(QStringLiteral("import"), imp.seconds);
        // The whole trimmed output must be one number; toInt gives 0 for anything else, which
        // counts as a failed import.
        const int masId = QString::fromUtf8(imp.out).trimmed().toInt();
        if (!imp.ok || masId <= 0) {
            // Without an id there is nothing to report or check, so the round ends with one time
            // and one failure.
            ++c.failures;
            continue;
        }
        c.imported.push_back(masId);
        const QString id = QString::number(masId);
        for (const QStringList &args : {QStringList{"report", db, id, "T2_02", "--workdir", workdir},
                                        QStringList{"check", db, id}, QStringList{"list", db}}) {
            const Call r = runCli(args, user, password, workdir);
            c.times.push_back(r.seconds);
            c.calls.emplace_back(args.front(), r.seconds);
            c.failures += r.ok ? 0 : 1;
        }
    }
}

// Takes a copy, so the caller's order stays as it was. An even count gives the upper of the two
// middle values: of four, the third. An empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void TeamOnOneServer(benchmark::State &state)
{
    const int clients = int(state.range(0)), perClient = int(state.range(1));
    // 1: the same without the audit's triggers, to tell their share of the times.
    const bool audit = state.range(2) == 0;
    state.SetLabel(audit ? "with the audit" : "without the audit's triggers");
    const Server server;
    if (server.password.isEmpty()) {
        state.SkipWithError("no SYSDBA password (KESTI_TEST_FB_PASSWORD)");
        return;
    }
    // The random tag keeps the database, user and folder of one run apart from another's. It is
    // upper case because Firebird folds the unquoted name in CREATE USER to upper case, and grant
    // must receive the same name.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper();
    const QString file = QDir(server.folder).absoluteFilePath("bench-team-" + tag + ".fdb");
    const QString db = server.host + ":" + file;
    const QString user = "KB_" + tag, password = QStringLiteral("pw") + tag.left(4);
    const kesti::ConnectParams sysdba{db, "SYSDBA", server.password};
    QDir work(QDir::temp().absoluteFilePath("kesti-bench-team-" + tag));
    work.mkpath("Temp/Images");
    // The order matters: the database must exist before the attachment, and the user before the
    // grant. All this stays outside the timed loop.
    try {
        kesti::engine::startClient();
        kesti::createDatabase(sysdba);
        kesti::fb::Attachment owner = kesti::fb::Attachment::attach(sysdba);
        owner.executeScript({"CREATE USER " + user.toStdString() + " PASSWORD '" + password.toStdString() + "'"});
        kesti::access::grant(owner, kesti::access::sessionOf(owner), user, kesti::access::Part::Analyst);
        if (!audit) {
            // The analyst's connections never put them back (only the owner's do).
            std::vector<std::string> drop;
            for (const kesti::Table &t : kesti::tables())
                drop.push_back("DROP TRIGGER " + kesti::fb::quoteName(std::string(t.name) + "_AUDIT"));
            owner.executeScript(drop);
        }
        owner.detach();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    // These outlive the loop because the counters and verdicts below it read them.
    double slowest = 0, floor = 0, all = 0;
    size_t periods = 0, distinct = 0;
    int failures = 0;
    for (auto _ : state) {
        // The floor: one client alone, the same calls.
        Client alone;
        // Runs to its end before the team starts, so the two loads don't mix. Five full rounds
        // give 20 times, and the floor is the eleventh in order.
        rounds(alone, 5, db, user, password, work.path());
        floor = median(alone.times);
        // Sized before the threads start, so the references they hold stay valid. Each thread
        // writes only its own Client, and the results are read after the joins, so no lock is
        // needed.
        std::vector<Client> team(static_cast<size_t>(clients));
        std::vector<std::thread> threads;
        for (Client &c : team)
            threads.emplace_back([&c, perClient, &db, &user, &password, &work] {
                rounds(c, perClient, db, user, password, work.path());
            });
        for (std::thread &t : threads)
            t.join();
        std::vector<double> times;
        std::set<int> ids;
        failures = alone.failures;
        for (const Client &c : team) {
            times.insert(times.end(), c.times.begin(), c.times.end());
            ids.insert(c.imported.begin(), c.imported.end());
            failures += c.failures;
            periods += c.imported.size();
        }
        // Every round records at least its import, so with clients and rounds above zero the list
        // is not empty.
        slowest = *std::max_element(times.begin(), times.end());
        // Where the time goes, command by command.
        for (const char *kind : {"import", "report", "check", "list"}) {
            std::vector<double> mine, lone;
            for (const Client &c : team)
                for (const auto &[k, t] : c.calls)
                    if (k == QLatin1String(kind))
                        mine.push_back(t);
            for (const auto &[k, t] : alone.calls)
                if (k == QLatin1String(kind))
                    lone.push_back(t);
            // Sorted for the last element and the 99% mark: of 1000 calls that is index 990.
            std::sort(mine.begin(), mine.end());
            const double lonely = median(lone), worst = mine.empty() ? 0.0 : mine.back();
            std::fprintf(stderr,
                         "  %-7s alone %.3f s; team median %.3f s, 99%% %.3f s, slowest %.3f s (%.1f x the same "
                         "command alone)\n",
                         kind, lonely, median(mine), mine.empty() ? 0.0 : mine[mine.size() * 99 / 100], worst,
                         lonely > 0 ? worst / lonely : 0.0);
        }
        all = median(times);
        distinct = ids.size();
        // What the database holds: every period once (the floor's too).
        try {
            kesti::fb::Attachment owner = kesti::fb::Attachment::attach(sysdba);
            kesti::fb::Transaction tra;
            tra.start(owner, kesti::fb::TransactionKind::Default);
            kesti::fb::Statement st;
            st.prepare(owner, tra, "select count(*), count(distinct MAS_ID) from BASIS");
            st.open(tra);
            st.fetch();
            const int64_t rows = st.out().asInt(0), keys = st.out().asInt(1);
            st.free();
            tra.commit();
            // Equal counts rule out a doubled key, and the sum rules out a lost row. With 50
            // clients of 20 rounds and the lone client's 5, it expects 1005.
            if (rows != keys || size_t(rows) != periods + alone.imported.size())
                state.SkipWithError("a period was lost or doubled");
            // The user goes first, since this statement needs the attachment that drop() then uses
            // up.
            owner.executeScript({"DROP USER " + user.toStdString()});
            owner.drop();
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
        }
    }
    // Said also when the run is refused below (a refused run shows no counters).
    std::fprintf(stderr,
                 "team of %d x %d rounds: floor median %.3f s, team median %.3f s, slowest %.3f s (%.1f x floor), "
                 "%zu periods, %d failures\n",
                 clients, perClient, floor, all, slowest, floor > 0 ? slowest / floor : 0.0, periods, failures);
    state.counters["floor_median_s"] = floor;
    state.counters["team_median_s"] = all;
    state.counters["slowest_s"] = slowest;
    state.counters["slowest_per_floor"] = floor > 0 ? slowest / floor : 0;
    state.counters["periods"] = double(periods);
    state.counters["failures"] = failures;
    // The first failed test gives the message. Here periods leaves out the lone client's imports,
    // so 50 x 20 must give exactly 1000, all with different ids. For the last test, a floor of 0.2
    // s allows a slowest call of 1 s.
    if (distinct != periods || periods != size_t(clients * perClient))
        state.SkipWithError("an import was lost or doubled");
    else if (failures > 0)
        state.SkipWithError("some call failed");
    else if (slowest > 5 * floor)
        state.SkipWithError("the slowest call took more than 5 times the floor's median");
    work.removeRecursively();
}

} // namespace

// Keep the single iteration: the loop body drops the database and user at its end, so a second
// pass would find neither. Real time is used because the work happens in other threads and
// processes, which this thread's CPU time misses.
BENCHMARK(TeamOnOneServer)->Args({50, 20, 0})->Args({50, 20, 1})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
