// Another period current, each step beside its floor in the same run: 36
// prepared selects by MAS_ID on an attachment of their own, timed in turn
// with the step, on a part of the register the step does not touch.
// - a first visit of a scattered period through the table objects;
// - a step of the Down key in the register window of the real program
//   (the window shown, the step's painting done; `unpainted_ms` is the
//   step before its painting), on the register of 10 000 and 100 000
//   periods (bench/register_db.h);
// - a click on a scattered row of that window.
// The figures are medians of the steps, their spread beside them; `ratio` is
// the step's median over the floor's (the goal: at most 1).
#include "app/mainwindow.h"
#include "app/program.h"
#include "bench/register_db.h"
#include "data/schema.h"
#include "data/settings.h"
#include "entry/calculated_lines.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace kesti;
using Clock = std::chrono::steady_clock;

namespace {
// Scattered periods: a step prime to the register's length.
constexpr int kScatter = 7919;

double ms(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// The floor: each statement table's row of a period by its own prepared
// select, on an attachment and a snapshot of their own.
class Floor {
public:
    explicit Floor(const ConnectParams &p) : att_(fb::Attachment::attach(p))
    {
        tra_.start(att_, fb::TransactionKind::Snapshot);
        for (const Table *t : statementTables()) {
            st_.push_back(std::make_unique<fb::Statement>());
            st_.back()->prepare(att_, tra_, schema::selectByMasId(*t, true));
        }
    }
    ~Floor()
    {
        for (auto &s : st_)
            s->free();
        tra_.commit();
        att_.detach();
    }
    // The rows found; their sum goes to `sum`.
    int read(int masId, double &sum)
    {
        int found = 0;
        for (auto &s : st_) {
            s->in().setInt(0, masId);
            s->open(tra_);
            if (s->fetch()) {
                sum += s->out().asDouble(1);
                ++found;
            }
            s->close();
        }
        return found;
    }

private:
    fb::Attachment att_;
    fb::Transaction tra_;
    std::vector<std::unique_ptr<fb::Statement>> st_;
};

void report(benchmark::State &state, const std::vector<double> &step, const std::vector<double> &floor)
{
    const double m = quantile(step, 0.5), f = quantile(floor, 0.5);
    state.counters["periods"] = double(state.range(0));
    state.counters["step_ms"] = m;
    state.counters["step_p10_ms"] = quantile(step, 0.1);
    state.counters["step_p90_ms"] = quantile(step, 0.9);
    state.counters["floor_ms"] = f;
    state.counters["floor_p10_ms"] = quantile(floor, 0.1);
    state.counters["floor_p90_ms"] = quantile(floor, 0.9);
    state.counters["ratio"] = f > 0 ? m / f : 0;
}

double sumOfStatements(TDB &db)
{
    double sum = 0;
    for (TTable *t : db.statementTables())
        sum += t->asDouble(1);
    return sum;
}

void BM_FirstVisitBesideFloor(benchmark::State &state)
{
    const int n = int(state.range(0));
    ConnectParams params;
    params.database = bench::registerDatabase(n);
    TDB db;
    refuseLinesOutOfRange(db);
    db.open(params);
    Floor floor(params);
    TTable &basis = db.BASIS();
    std::vector<double> step, base;
    int row = 0, id = n / 2;
    double sum = 0;
    bool floorFirst = false;
    for (auto _ : state) {
        row = (row + kScatter) % n;
        id = (id + kScatter) % n;
        floorFirst = !floorFirst;
        for (int k = 0; k < 2; ++k) {
            const auto t0 = Clock::now();
            if ((k == 0) == floorFirst) {
                if (floor.read(id + 1, sum) != 36)
                    state.SkipWithError("statement rows missing");
                base.push_back(ms(t0));
            } else {
                basis.moveTo(row);
                sum += sumOfStatements(db);
                step.push_back(ms(t0));
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    report(state, step, base);
}
BENCHMARK(BM_FirstVisitBesideFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The program's window on a working folder whose kesti.dat names the register.
struct Window {
    QTemporaryDir dir;
    QString before = QDir::currentPath();
    std::unique_ptr<app::Program> program;
    bool shown = false;

    explicit Window(const QString &database)
    {
        QDir(dir.path()).mkpath(QStringLiteral("Temp"));
        writeSettingsFile(dir.filePath(QStringLiteral("kesti.dat")), {"", "L", database, "SYSDBA", ""});
        QDir::setCurrent(dir.path());
        program = app::createProgram();
        program->MAIN->show();
        shown = QTest::qWaitForWindowExposed(program->MAIN.get());
    }
    ~Window()
    {
        program.reset();
        QDir::setCurrent(before);
    }
};

// The window's grid once it holds the whole register (the rest of a long
// register arrives on its thread after the window); null, the benchmark
// skipped with the reason, when it does not.
QTableView *registerGrid(benchmark::State &state, Window &w, int n)
{
    if (!w.shown || !w.program->DB->BASIS().isOpen() || w.program->DB->BASIS().recordCount() != n) {
        state.SkipWithError("the window did not show the register");
        return nullptr;
    }
    QTableView *grid = w.program->MAIN->DBGrid1;
    if (!QTest::qWaitFor([&] { return grid->model()->rowCount() == n; }, 60000)) {
        state.SkipWithError("the grid did not get the whole register");
        return nullptr;
    }
    return grid;
}

void BM_DownKeyInTheWindowBesideFloor(benchmark::State &state)
{
    const int n = int(state.range(0));
    ConnectParams params;
    params.database = bench::registerDatabase(n);
    Window w(params.database);
    QTableView *grid = registerGrid(state, w, n);
    if (!grid)
        return;
    TTable &basis = w.program->DB->BASIS();
    grid->setFocus();
    // From the middle of the register; the floor walks a quarter away.
    grid->setCurrentIndex(grid->model()->index(n / 2, 0));
    QApplication::processEvents();
    Floor floor(params);
    std::vector<double> step, base, keyMs;
    int id = n / 4;
    double sum = 0;
    bool floorFirst = false;
    for (auto _ : state) {
        floorFirst = !floorFirst;
        const int from = basis.recNo();
        for (int k = 0; k < 2; ++k) {
            const auto t0 = Clock::now();
            if ((k == 0) == floorFirst) {
                id = id % n + 1;
                floor.read(id, sum);
                base.push_back(ms(t0));
            } else {
                QTest::keyClick(grid, Qt::Key_Down);
                keyMs.push_back(ms(t0));   // the period current, not yet painted
                QApplication::processEvents();   // the step's painting
                sum += sumOfStatements(*w.program->DB);
                step.push_back(ms(t0));
            }
        }
        if (basis.recNo() != from + 1) {
            state.SkipWithError("the Down key did not move to the next period");
            break;
        }
    }
    benchmark::DoNotOptimize(sum);
    report(state, step, base);
    state.counters["unpainted_ms"] = quantile(keyMs, 0.5);
}
BENCHMARK(BM_DownKeyInTheWindowBesideFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// A click on a scattered row: the grid scrolled to it, its page read and
// painted, the row clicked and that period current and painted.
void BM_ClickOnAScatteredRowBesideFloor(benchmark::State &state)
{
    const int n = int(state.range(0));
    ConnectParams params;
    params.database = bench::registerDatabase(n);
    Window w(params.database);
    QTableView *grid = registerGrid(state, w, n);
    if (!grid)
        return;
    TTable &basis = w.program->DB->BASIS();
    QApplication::processEvents();
    Floor floor(params);
    std::vector<double> step, base;
    int row = 0, id = n / 2;
    double sum = 0;
    bool floorFirst = false;
    for (auto _ : state) {
        row = (row + kScatter) % n;
        id = (id + kScatter) % n;
        floorFirst = !floorFirst;
        for (int k = 0; k < 2; ++k) {
            const auto t0 = Clock::now();
            if ((k == 0) == floorFirst) {
                floor.read(id + 1, sum);
                base.push_back(ms(t0));
            } else {
                const QModelIndex at = grid->model()->index(row, 2);
                grid->scrollTo(at, QAbstractItemView::PositionAtCenter);
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
                QApplication::processEvents();
                sum += sumOfStatements(*w.program->DB);
                step.push_back(ms(t0));
            }
        }
        if (basis.recNo() != row) {
            state.SkipWithError("the click did not make its row's period current");
            break;
        }
    }
    benchmark::DoNotOptimize(sum);
    report(state, step, base);
}
BENCHMARK(BM_ClickOnAScatteredRowBesideFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace

int main(int argc, char **argv)
{
    // The window as a user sees it on a display when there is one.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
