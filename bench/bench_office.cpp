// Page 2-02 sent from the viewer to the word processor and the spreadsheet
// through the kept LibreOffice: the first conversion (which starts the
// office) and the later ones, with the longest time the window's thread
// went without serving a 5 ms timer while they ran.
#include "bench/support.h"
#include "viewer/trepform.h"
#include "viewer/viewer.h"
#include "writers/kestirep.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// The office converts; showing the copy to a user is left out.
class ConvertOnly : public kestiexp::LibreOfficeBridge {
public:
    // Reports success without opening anything, so a send counts as finished once the copy exists.
    bool show(Kind, const QString &) override { return true; }
};

// Not owned: main points it at its form before the benchmarks run, and it dangles once main resets
// that form. The benchmark functions receive only a State, so they reach the window through it.
TRepForm *gForm = nullptr;

// Copies the raw leading bytes of the long double, with no numeric conversion, so `bytes` must not
// be larger than a long double.
KestiExtended pack(long double v)
{
    KestiExtended e{};
    std::memcpy(e.bytes, &v, sizeof e.bytes);
    return e;
}

// Writes page 2-02 with figures in every cell; returns its full path.
QString writePage()
{
    std::vector<std::vector<KestiExtended>> a(8, std::vector<KestiExtended>(27));
    // The figures vary in sign and size: columns 2 and 5 are negative, and columns from 3 on are
    // divided by 1000. Row 0 gives 1234.5 in column 0, -1234.5 in column 2, 1.2345 in column 3 and
    // -1.2345 in column 5.
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 27; ++r)
            a[c][r] = pack((r + 1) * 1234.5L * (c % 3 == 2 ? -1 : 1) / (c < 3 ? 1 : 1000));
    const QByteArray firm = QStringEncoder("windows-1251").encode(QStringLiteral("ООО «Ромашка»"));
    const QByteArray period = QStringEncoder("windows-1251").encode(QStringLiteral("01.01.2024 - 31.12.2024"));
    const QByteArray unit = QStringEncoder("windows-1251").encode(QStringLiteral("тыс. руб."));
// Each column goes as a pointer and 26, the index of the last of its 27 elements, not their count.
#define A(i) a[i].data(), 26
    char *path = KestiSend202(A(0), A(1), A(2), A(3), A(4), A(5), A(6), A(7), 2, firm.constData(),
                              period.constData(), unit.constData(), 3, 2);
#undef A
    if (!path)
        return {};
    // The returned path is resolved against the current folder, so main must change folder before
    // calling this. The text is copied into the QString before the C buffer is freed.
    const QString full = QDir::current().filePath(QString::fromLatin1(path));
    std::free(path);
    return full;
}

// One send from the viewer, timed from the click to the copy made.
bool sendOnce(QAction *action, double &seconds, double &longestBlockMs)
{
    bool ended = false, ok = false;
    const auto connection = QObject::connect(gForm, &TRepForm::officeWorkDone, [&](bool result) {
        ended = true;
        ok = result;
    });
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    qint64 longest = 0;
    // Each tick records the time since the one before; a blocked thread delivers its tick late,
    // and the gap grows by the delay.
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    QEventLoop loop;
    QObject::connect(gForm, &TRepForm::officeWorkDone, &loop, &QEventLoop::quit);
    ticker.start();
    sinceTick.start();
    QElapsedTimer clock;
    clock.start();
    action->trigger();
    // If the signal already came inside trigger(), quit() reached a loop that was not yet running
    // and had no effect; entering exec() then would wait forever.
    if (!ended)
        loop.exec();
    seconds = clock.nsecsElapsed() / 1e9;
    ticker.stop();
    // Counts the stretch after the last tick too, or a block that lasted to the very end would be
    // missed.
    longest = std::max(longest, sinceTick.elapsed());
    // The form outlives this call and the lambda holds references to locals, so the connection
    // must not survive. The one to `loop` ends with the loop itself.
    QObject::disconnect(connection);
    longestBlockMs = std::max(longestBlockMs, double(longest));
    return ok;
}

void convert(benchmark::State &state, bool workbook)
{
    double longestBlockMs = 0;
    for (auto _ : state) {
        double seconds = 0;
        if (!sendOnce(workbook ? gForm->OpenExcel : gForm->OpenWord, seconds, longestBlockMs)) {
            state.SkipWithError("the office did not make the copy");
            break;
        }
        state.SetIterationTime(seconds);
    }
    // The worst gap over all iterations, not an average.
    state.counters["window_block_ms"] = longestBlockMs;
}

void firstDocument(benchmark::State &state)
{
    // A new office for this one.
    kestiexp::setOfficeBridge(std::make_unique<ConvertOnly>());
    convert(state, false);
}

} // namespace

int main(int argc, char **argv)
{
    kesti::bench::webEngineEnvironment();
    QApplication app(argc, argv);

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Temp/Images"));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    kestiexp::ReportFileName = writePage();
    if (kestiexp::ReportFileName.isEmpty())
        return 1;
    // Installed here as well, so the later conversions have this bridge even when a filter leaves
    // the first benchmark out.
    kestiexp::setOfficeBridge(std::make_unique<ConvertOnly>());
    auto form = std::make_unique<TRepForm>();
    form->Navigate(kestiexp::ReportFileName);
    form->show();
    gForm = form.get();

    benchmark::RegisterBenchmark("Office/first_conversion_doc", firstDocument)
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Office/later_doc", [](benchmark::State &s) { convert(s, false); })
        ->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Office/later_xls", [](benchmark::State &s) { convert(s, true); })
        ->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The window goes first, while the bridge, the application and the temporary folder still
    // exist.
    form.reset();
    kestiexp::setOfficeBridge(nullptr);
    QDir::setCurrent(previous);
    return 0;
}
