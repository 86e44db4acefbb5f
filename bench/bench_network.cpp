// The start of the program to its interactive window, one `kesti-cli
// report` and `kesti-cli analyses` on a local file, in three network
// pictures: no listener (a network namespace of the loopback alone), the
// machine's own Firebird server listening on 127.0.0.1:3050, and a
// listener on 3050 that never answers (a namespace again, so the machine's
// server is untouched). A local file must cost the same in all three.
// The floor: starting /bin/true the same way, in the same picture.
#include "data/settings.h"
#include "data/tdb.h"
#include "tests/data/netns.h"
#include "tests/data/periods.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

enum Picture { NoListener = 0, RealServer = 1, SilentListener = 2 };

const char *pictureName(int p)
{
    return p == NoListener ? "no listener" : p == RealServer ? "server on 3050" : "silent 3050";
}

bool serverListens()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(3050);
    const bool ok = s >= 0 && ::connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    if (s >= 0)
        ::close(s);
    return ok;
}

// A working folder with kesti.dat, Temp/ and a database of one period.
struct Folder {
    QTemporaryDir dir;
    QString database;
    Folder()
    {
        kesti::ConnectParams p{dir.filePath("kesti.fdb"), "SYSDBA", ""};
        database = p.database;
        kesti::createDatabase(p);
        {
            kesti::TDB db;
            db.open(p);
            kesti::test::appendPeriod(db, {{"FIRM_NAME", QStringLiteral("Организация")}});
            db.close();
        }
        QDir(dir.path()).mkpath("Temp");
        kesti::writeSettingsFile(dir.filePath("kesti.dat"), {"", "L", p.database, "SYSDBA", ""});
    }
};

Folder &folder()
{
    static Folder f;
    return f;
}

// Runs the program to its end in the picture; false when it failed.
bool run(int picture, const QString &program, const QStringList &args)
{
    QProcess proc;
    proc.setWorkingDirectory(folder().dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    proc.setProcessEnvironment(env);
    proc.setStandardOutputFile(QProcess::nullDevice());
    if (picture == NoListener)
        proc.setChildProcessModifier(kesti::test::enterEmptyNetwork);
    else if (picture == SilentListener)
        proc.setChildProcessModifier(kesti::test::enterSilentNetwork);
    proc.start(program, args);
    return proc.waitForFinished(60000) && proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
}

void measure(benchmark::State &state, const QString &program, const QStringList &args)
{
    const int picture = int(state.range(0));
    state.SetLabel(pictureName(picture));
    if (picture == RealServer && !serverListens()) {
        state.SkipWithError("no server listens on 127.0.0.1:3050");
        return;
    }
    if (!run(picture, program, args)) {   // also the first, cold run
        state.SkipWithError("the program failed (or no network namespace here)");
        return;
    }
    for (auto _ : state)
        if (!run(picture, program, args)) {
            state.SkipWithError("the program failed");
            break;
        }
}

QString bin(const char *name) { return QCoreApplication::applicationDirPath() + "/" + name; }

void Floor(benchmark::State &state) { measure(state, "/bin/true", {}); }

void StartToInteractiveWindow(benchmark::State &state) { measure(state, bin("kesti"), {"--quit-when-idle"}); }

void CliReport(benchmark::State &state)
{
    measure(state, bin("kesti-cli"), {"report", folder().database, "1", "T2_02", "--workdir", folder().dir.path()});
}

void CliAnalyses(benchmark::State &state) { measure(state, bin("kesti-cli"), {"analyses"}); }

} // namespace

BENCHMARK(Floor)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(StartToInteractiveWindow)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(CliReport)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(CliAnalyses)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
