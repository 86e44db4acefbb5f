// The start of the real program as its user waits for it: from the process
// start to the first complete frame of the main window (the register grid
// painted and handed to the X server), on an X server of its own (Xvfb, not
// the offscreen platform), ru_RU.UTF-8, on registers of 1, 10 000, 100 000
// and 300 000 periods of many firms (bench/register_db.h). Each size runs
// several times in turns with the others, so that a slow moment of the
// machine falls on all of them; the figures are medians with their spread
// (the fastest and slowest run), each beside its floors: the same program
// on the one-period register, and the start at 10 000 periods.
#include "bench/register_db.h"
#include "data/settings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

using namespace kesti;

namespace {

constexpr int kRounds = 9;
const std::vector<int> kSizes = {1, 10000, 100000, 300000};

// An X server of its own on a free display, for the run of the benchmark.
class Xvfb {
public:
    Xvfb()
    {
        proc_.setProcessChannelMode(QProcess::SeparateChannels);
        proc_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray out;
        while (!out.contains('\n') && proc_.waitForReadyRead(10000))
            out += proc_.readAllStandardOutput();
        bool ok = false;
        const int n = out.trimmed().toInt(&ok);
        if (ok)
            display_ = QStringLiteral(":%1").arg(n);
    }
    ~Xvfb()
    {
        proc_.terminate();
        proc_.waitForFinished(5000);
    }
    const QString &display() const { return display_; }

private:
    QProcess proc_;
    QString display_;
};

// A working folder whose kesti.dat names the register of n periods.
struct Folder {
    QTemporaryDir dir;
    explicit Folder(int n)
    {
        QDir(dir.path()).mkpath(QStringLiteral("Temp"));
        writeSettingsFile(dir.filePath(QStringLiteral("kesti.dat")), {"", "L", bench::registerDatabase(n), "SYSDBA", ""});
    }
};

// Milliseconds from the start of kesti to its line after the first frame,
// or a negative number when it failed.
double startToFirstFrame(const QString &folder, const QString &display)
{
    QProcess proc;
    proc.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    env.insert(QStringLiteral("KESTI_FIRST_FRAME_EXIT"), QStringLiteral("1"));
    proc.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    proc.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kesti"), {});
    QByteArray out;
    while (!out.contains('\n') && proc.waitForReadyRead(20000))
        out += proc.readAllStandardOutput();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!out.contains('\n'))   // a message box waits for an answer
        proc.kill();
    const bool ended = proc.waitForFinished(60000) && proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
    return ended && out.startsWith("frame\n") ? ms : -1;
}

struct Figures {
    std::vector<double> runs;
    double median() const { return runs.empty() ? 0 : runs[runs.size() / 2]; }
};

// Every size in turns, kRounds times, after one cold run each.
const std::map<int, Figures> &measured(const QString &display)
{
    static std::map<int, Figures> all;
    if (!all.empty() || display.isEmpty())
        return all;
    std::map<int, std::unique_ptr<Folder>> folders;
    for (int n : kSizes) {
        folders[n] = std::make_unique<Folder>(n);
        startToFirstFrame(folders[n]->dir.path(), display);
    }
    for (int round = 0; round < kRounds; ++round)
        for (int n : kSizes) {
            const double ms = startToFirstFrame(folders[n]->dir.path(), display);
            if (ms < 0) {
                all.clear();
                return all;
            }
            all[n].runs.push_back(ms);
        }
    for (auto &[n, f] : all)
        std::sort(f.runs.begin(), f.runs.end());
    return all;
}

void BM_StartToFirstFrame(benchmark::State &state)
{
    static Xvfb x;
    const int n = int(state.range(0));
    const std::map<int, Figures> &all = measured(x.display());
    if (all.empty()) {
        state.SkipWithError(x.display().isEmpty() ? "no Xvfb" : "kesti did not show its first frame");
        return;
    }
    const Figures &f = all.at(n);
    for (auto _ : state)
        state.SetIterationTime(f.median() / 1000.0);
    state.counters["median_ms"] = f.median();
    state.counters["min_ms"] = f.runs.front();
    state.counters["max_ms"] = f.runs.back();
    // The floors: the same binary on one period, and the start at 10 000.
    state.counters["one_period_ms"] = all.at(1).median();
    state.counters["x_one_period"] = f.median() / all.at(1).median();
    state.counters["x_10000"] = f.median() / all.at(10000).median();
}

} // namespace

BENCHMARK(BM_StartToFirstFrame)->Arg(1)->Arg(10000)->Arg(100000)->Arg(300000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
