// The PDF of page 2.02 of the demo period: from the viewer (the page shown,
// the web engine running) and from `kesti-cli report --pdf` (a process
// that starts the web engine), each beside its floor measured in the same
// run: showing the page in the viewer, and `kesti-cli report` without PDF.
// The viewer's figure carries the longest time its thread went without
// serving a 10 ms timer while the PDF was made.
#include "bench/support.h"
#include "viewer/pagefiles.h"
#include "viewer/trepform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

// Set by main before any benchmark runs: the program's path, the database, and the period id as
// printed by the import.
QString gCli;
QString gDb;
QString gId;
// Points at a local of main, which outlives the benchmark runs.
QTemporaryDir *gDir = nullptr;

// LC_ALL overrides LANG and the other LC_ variables, so the child's locale doesn't depend on the
// machine's; everything else is inherited.
QProcessEnvironment russian()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    return env;
}

// Returns whatever the program printed, even on failure; only `ok` tells a failed start, a crash,
// a nonzero exit code or a run over 120 seconds from success.
QString cli(const QStringList &args, bool *ok = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(russian());
    p.start(gCli, args);
    const bool done = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The page exists only after main has run its report with `work` as the working folder.
QString pagePath()
{
    return gDir->filePath(QStringLiteral("work/Temp/2-02"));
}

// Waits in the event loop until `done`, noting the longest gap between two
// ticks of a 10 ms timer.
qint64 spin(const std::function<bool()> &done, qint64 &longestGapMs)
{
    // Gives up after 60 seconds without saying so, so callers must test their own flag afterwards.
    // The gap starts from zero on each call; a caller that wants the worst of several calls keeps
    // its own maximum.
    QElapsedTimer clock, sinceTick;
    clock.start();
    sinceTick.start();
    longestGapMs = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, sinceTick.elapsed());
        sinceTick.restart();
    });
    tick.start();
    while (!done() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // The time since the last tick counts too, in case the wait ended during a block.
    longestGapMs = std::max(longestGapMs, sinceTick.elapsed());
    return clock.elapsed();
}

void viewerShow(benchmark::State &state)
{
    for (auto _ : state) {
        // A new form for each iteration, built and shown before the clock starts, so only the
        // navigation is timed.
        TRepForm form;
        form.show();
        bool shown = false;
        QObject::connect(&form, &TRepForm::pageShown, [&] { shown = true; });
        const auto start = std::chrono::steady_clock::now();
        form.Navigate(pagePath());
        qint64 gap = 0;
        spin([&] { return shown; }, gap);
        if (!shown) {
            state.SkipWithError("the page was never shown");
            break;
        }
        // Ends at the moment the form itself recorded, not when spin() returned, which leaves out
        // the delay of noticing the flag.
        state.SetIterationTime(std::chrono::duration<double>(form.shownAt() - start).count());
    }
}

void viewerPdf(benchmark::State &state)
{
    TRepForm form;
    form.show();
    bool shown = false;
    QObject::connect(&form, &TRepForm::pageShown, [&] { shown = true; });
    // The page is loaded once, outside the timed loop; the iterations then print the same loaded
    // page again and again.
    form.Navigate(pagePath());
    qint64 gap = 0;
    spin([&] { return shown; }, gap);
    if (!shown) {
        state.SkipWithError("the page was never shown");
        return;
    }
    const QString target = gDir->filePath(QStringLiteral("viewer.pdf"));
    qint64 longest = 0;
    for (auto _ : state) {
        bool done = false;
        QString reason;
        const auto start = std::chrono::steady_clock::now();
        // The callback delivers a reason, and an empty one is taken as success. It writes to
        // locals of this iteration, which spin() keeps alive while it waits.
        kestiexp::savePagePdf(form.RepPreview->page(), target, [&](const QString &why) {
            reason = why;
            done = true;
        });
        spin([&] { return done; }, gap);
        const auto end = std::chrono::steady_clock::now();
        if (!done || !reason.isEmpty()) {
            state.SkipWithError("no PDF");
            break;
        }
        // Only gaps from making the PDF enter here; the one from showing the page was overwritten
        // by the spin() above.
        longest = std::max(longest, gap);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["longest_block_ms"] = double(longest);
}

// Both variants run the same command on the same period and differ only in --pdf, so the
// difference between their figures is the cost of the PDF.
void cliReport(benchmark::State &state, bool pdf)
{
    const QString work = gDir->filePath(QStringLiteral("work"));
    for (auto _ : state) {
        QStringList args{"report", gDb, gId, "T2_02", "--workdir", work};
        if (pdf)
            args << "--pdf" << gDir->filePath(QStringLiteral("cli.pdf"));
        bool ok = false;
        cli(args, &ok);
        if (!ok) {
            state.SkipWithError("kesti-cli report failed");
            break;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    kesti::bench::webEngineEnvironment();
    // Qt requires this attribute to be set before the application object is constructed when the
    // web engine is used.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    gDir = &dir;
    const QString bin = QCoreApplication::applicationDirPath();
    gCli = bin + QStringLiteral("/kesti-cli");
    gDb = dir.filePath(QStringLiteral("kesti.fdb"));
    QDir(dir.path()).mkpath(QStringLiteral("work/Temp/Images"));
    QFile::copy(bin + QStringLiteral("/Images/2-4.gif"), dir.filePath(QStringLiteral("work/Temp/Images/2-4.gif")));
    bool ok = false;
    // Each step runs only if the one before succeeded: create the database, import the demo
    // period, then write the page that the viewer benchmarks open.
    cli({"create-db", gDb}, &ok);
    // The id is printed with surrounding white space, which must go before it is passed on as an
    // argument.
    if (ok)
        gId = cli({"import", gDb, bin + QStringLiteral("/demo/period.json")}, &ok).trimmed();
    if (ok)
        cli({"report", gDb, gId, "T2_02", "--workdir", dir.filePath(QStringLiteral("work"))}, &ok);
    if (!ok)
        return 1;

    benchmark::RegisterBenchmark("Viewer/show_page_2_02 (floor)", viewerShow)
        ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Viewer/pdf_2_02", viewerPdf)
        ->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
    // The last argument is handed to cliReport as `pdf`. Real time is used because the work
    // happens in a child process, whose processor time this process's own clock would not show.
    benchmark::RegisterBenchmark("Cli/report_2_02 (floor)", cliReport, false)
        ->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Cli/report_2_02_pdf", cliReport, true)
        ->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
