// The statement entry windows on a real database file: opening form 5 (its
// 18 tables into editing, the window shown; target 100 ms, also for the
// first opening) and a keystroke in a balance cell until the totals have
// been repainted (target 5 ms).
#include "bench/support.h"
#include "entry/layouts.h"
#include "entry/moneydisplay.h"
#include "entry/ui/entrywindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QTabWidget>
#include <QLabel>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A database with one period, its data module connected.
struct Period : kesti::bench::PeriodDatabase {
    Period()
        : PeriodDatabase({{"FIRM_NAME", QStringLiteral("Организация")},
                          {"START", QDate(2025, 1, 1)},
                          {"END", QDate(2025, 12, 31)},
                          {"ED_IZM", QStringLiteral("тыс. руб.")},
                          {"DECIMAL", 2}})
    {
        kesti::MoneyDisplay::setDecimals(2);
    }
};

void quiet(QWidget *, const QString &) {}

void BM_OpenForm5(benchmark::State &state)
{
    Period period;
    kesti::ui::TEntryWindow w(kesti::entryLayout("TForma_5"));
    w.setDatabase(&period.db);
    w.setMessenger(quiet);
    for (auto _ : state) {
        w.open();
        QCoreApplication::processEvents();   // shown, and the first cell's Calc run
        state.PauseTiming();
        for (std::string_view t : w.layout().openOrder)
            period.db.table(t).cancel();
        w.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenForm5)->Unit(benchmark::kMillisecond);

// The first opening after start-up, when the window is shown for the first
// time; and building the seven windows, which start-up does once.
void BM_FirstOpenForm5(benchmark::State &state)
{
    Period period;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<kesti::ui::TEntryWindow>(kesti::entryLayout("TForma_5"));
        w->setDatabase(&period.db);
        w->setMessenger(quiet);
        state.ResumeTiming();
        w->open();
        QCoreApplication::processEvents();
        state.PauseTiming();
        for (std::string_view t : w->layout().openOrder)
            period.db.table(t).cancel();
        w.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstOpenForm5)->Unit(benchmark::kMillisecond);

void BM_BuildSevenWindows(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<std::unique_ptr<kesti::ui::TEntryWindow>> windows;
        for (const kesti::EntryLayout &l : kesti::entryLayouts())
            windows.push_back(std::make_unique<kesti::ui::TEntryWindow>(l));
        benchmark::DoNotOptimize(windows.data());
    }
}
BENCHMARK(BM_BuildSevenWindows)->Unit(benchmark::kMillisecond);

void BM_KeystrokeToTotals(benchmark::State &state)
{
    Period period;
    kesti::ui::TEntryWindow w(kesti::entryLayout("TBAL_FORM"));
    w.setDatabase(&period.db);
    w.setMessenger(quiet);
    w.open();
    QCoreApplication::processEvents();
    kesti::ui::EntryCellEdit *cash = w.cellFor("BALANS", "A261");
    kesti::ui::EntryCellEdit *total = w.cellFor("BALANS", "A300");
    w.tabs()->setCurrentIndex(3);   // "250 - 300"
    cash->setFocus();
    QCoreApplication::processEvents();
    int digit = 0;
    for (auto _ : state) {
        cash->selectAll();
        const QString text = QString::number(1 + digit++ % 9);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, text);
        QApplication::sendEvent(cash, &press);
        QCoreApplication::processEvents();   // the changed cells are painted
    }
    if (total->text().isEmpty())
        state.SkipWithError("the total did not follow the typing");
}
BENCHMARK(BM_KeystrokeToTotals)->Unit(benchmark::kMicrosecond);

// A keystroke in a balance cell with the balance line under the grid
// following it (target: the line adds at most 1 ms), beside the same
// keystroke in form 2, whose window has no such line (the floor).
void keystrokes(benchmark::State &state, const char *layout, const char *table, const char *field, int page,
                const std::function<bool(kesti::ui::TEntryWindow &)> &followed)
{
    Period period;
    kesti::ui::TEntryWindow w(kesti::entryLayout(layout));
    w.setDatabase(&period.db);
    w.setMessenger(quiet);
    w.open();
    QCoreApplication::processEvents();
    kesti::ui::EntryCellEdit *cell = w.cellFor(table, field);
    w.tabs()->setCurrentIndex(page);
    cell->setFocus();
    QCoreApplication::processEvents();
    int digit = 0;
    for (auto _ : state) {
        cell->selectAll();
        const QString text = QString::number(1 + digit++ % 9);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, text);
        QApplication::sendEvent(cell, &press);
        QCoreApplication::processEvents();
    }
    if (!followed(w))
        state.SkipWithError("the window did not follow the typing");
}

void BM_KeystrokeToBalanceLine(benchmark::State &state)
{
    keystrokes(state, "TBAL_FORM", "BALANS", "A261", 3, [](kesti::ui::TEntryWindow &w) {
        return w.balanceLine("BALANS")->text().contains(QStringLiteral("больше пассива"));
    });
}
BENCHMARK(BM_KeystrokeToBalanceLine)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeForm2Floor(benchmark::State &state)
{
    keystrokes(state, "TForma_2", "FORMA2", "S011", 0, [](kesti::ui::TEntryWindow &w) {
        return !w.cellFor("FORMA2", "S010")->text().isEmpty();
    });
}
BENCHMARK(BM_KeystrokeForm2Floor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
