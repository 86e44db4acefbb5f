// Start-up of the real program: from process start to an interactive main
// window on a database of 10 000 periods, through the embedded engine.
#include "data/settings.h"
#include "data/tdb.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr int kPeriods = 10000;

// A working folder with kesti.dat and a database of kPeriods periods.
struct Folder {
    // Deletes the folder with the database and settings when the static Folder is destroyed at
    // exit.
    QTemporaryDir dir;
    Folder()
    {
        kesti::ConnectParams p{dir.filePath("kesti.fdb"), "SYSDBA", ""};
        kesti::createDatabase(p);
        kesti::TDB db;
        db.open(p);
        kesti::TTable &basis = db.BASIS();
        for (int i = 0; i < kPeriods; ++i) {
            basis.append();
            basis.setValue("FIRM_NAME", QStringLiteral("Организация %1").arg(i));
            // The years cycle through 2000 to 2024: period 26 starts in 2001, and each year gets
            // 400 of the 10 000 periods.
            basis.setValue("START", QDate(2000 + i % 25, 1, 1));
            basis.setValue("END", QDate(2000 + i % 25, 12, 31));
            basis.setValue("ED_IZM", QStringLiteral("тыс. руб."));
            basis.setValue("INDEX_INFL", 1.07);
            basis.setValue("DECIMAL", 2);
            basis.post();
        }
        // Closed before any child process starts, so that kesti does not find the file held by
        // this one.
        db.close();
        kesti::writeSettingsFile(dir.filePath("kesti.dat"), {"", "L", p.database, "SYSDBA", ""});
    }
};

void StartToInteractiveWindow(benchmark::State &state)
{
    // Static, so the 10 000 rows are written once and before the timed loop, even if the library
    // calls this function again.
    static Folder folder;
    const QString kesti = QCoreApplication::applicationDirPath() + "/kesti";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only a default: a platform already set in the environment is kept.
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    for (auto _ : state) {
        QProcess proc;
        proc.setWorkingDirectory(folder.dir.path());
        proc.setProcessEnvironment(env);
        proc.start(kesti, {"--quit-when-idle"});
        // The measured time runs to the end of the process, so shutting down is included. A run
        // over 60 seconds, a crash or a nonzero exit code stops the benchmark.
        if (!proc.waitForFinished(60000) || proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
            state.SkipWithError("kesti did not start and end cleanly");
            break;
        }
    }
    state.counters["periods"] = kPeriods;
}
// Wall time, because the work is done in the child, and a fixed 10 starts instead of a count
// chosen by the library.
BENCHMARK(StartToInteractiveWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
