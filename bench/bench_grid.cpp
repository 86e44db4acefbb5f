// The register grid's sort and find at 100 000 and 300 000 periods of many
// firms (bench/register_db.h): a click on a column's title or a text typed
// in the find field, to the first screen of the grid read as the grid shows
// it (every cell of its first rows). Beside them, in the same run, their
// floors: a plain sort of as many strings (the firms' names), and the first
// screen of the register in its own order (what the grid shows before any
// sort); and the reading of the whole register on its own thread after the
// first frame, beside the first screen read at the start.
#include "app/basismodel.h"
#include "bench/register_db.h"
#include "data/registerlist.h"
#include "data/tdb.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kesti;

namespace {

constexpr int kScreen = 10;   // rows the grid shows

struct Grid {
    TDB db;
    app::BasisModel model;
    explicit Grid(int n)
    {
        ConnectParams p;
        p.database = bench::registerDatabase(n);
        db.open(p);
        model.setDatabase(&db);
        model.waitForRegister();
    }
};

Grid &grid(int n)
{
    static std::map<int, std::unique_ptr<Grid>> all;
    for (auto it = all.begin(); it != all.end();)   // one database open at a time
        it = it->first == n ? std::next(it) : all.erase(it);
    auto &g = all[n];
    if (!g)
        g = std::make_unique<Grid>(n);
    return *g;
}

int firstScreen(const app::BasisModel &m)
{
    int chars = 0;
    for (int r = 0; r < std::min(kScreen, m.rowCount()); ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            chars += int(m.data(m.index(r, c), Qt::DisplayRole).toString().size());
    return chars;
}

// Each step the other way, so that every one sorts anew.
void BM_SortToFirstScreen(benchmark::State &state)
{
    Grid &g = grid(int(state.range(0)));
    const int column = int(state.range(1));
    g.model.setFindText({});
    bool down = false;
    for (auto _ : state) {
        down = !down;
        g.model.sort(column, down ? Qt::DescendingOrder : Qt::AscendingOrder);
        benchmark::DoNotOptimize(firstScreen(g.model));
    }
    if (g.model.rowCount() != state.range(0))
        state.SkipWithError("periods missing");
    g.model.sort(-1);
}

// A text typed and changed, over the register sorted by firm.
void BM_FindToFirstScreen(benchmark::State &state)
{
    Grid &g = grid(int(state.range(0)));
    g.model.sort(2);
    const QString texts[] = {QStringLiteral("север"), QStringLiteral("ооо ром"), QStringLiteral("7701")};
    int i = 0, found = 0;
    for (auto _ : state) {
        g.model.setFindText(texts[i++ % 3]);
        found += g.model.rowCount();
        benchmark::DoNotOptimize(firstScreen(g.model));
    }
    if (found == 0)
        state.SkipWithError("nothing found");
    g.model.setFindText({});
    g.model.sort(-1);
}

// A sort after the register's own change (a period saved): the order by
// firm made again on the window's thread, then the sort.
void BM_SortAfterAChange(benchmark::State &state)
{
    Grid &g = grid(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        RegisterList l = g.model.list();
        l.update(0, l.period(0));
        std::vector<int> all = l.matching({});
        state.ResumeTiming();
        l.sort(all, RegisterList::Column(state.range(1)), false);
        benchmark::DoNotOptimize(all.data());
    }
}

// Floor: std::sort of as many strings, the firms' names folded.
void BM_PlainSortOfTheNamesFloor(benchmark::State &state)
{
    Grid &g = grid(int(state.range(0)));
    const RegisterList &l = g.model.list();
    std::vector<std::string> names(size_t(l.size()));
    for (int i = 0; i < l.size(); ++i)
        names[size_t(i)] = RegisterList::folded(l.firm(i));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> v = names;
        state.ResumeTiming();
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
}

// Floor: the grid's first screen in the register's own order, after a reset.
void BM_UnsortedFirstScreenFloor(benchmark::State &state)
{
    Grid &g = grid(int(state.range(0)));
    g.model.sort(-1);
    for (auto _ : state) {
        g.model.reload();
        benchmark::DoNotOptimize(firstScreen(g.model));
    }
}

// The whole register in one select on an attachment of its own (what the
// thread reads after the first frame), beside the first screen alone.
void BM_ReadWholeRegister(benchmark::State &state)
{
    Grid &g = grid(int(state.range(0)));
    fb::Attachment att = fb::Attachment::attach(g.db.connectParams());
    int n = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        fb::Transaction tra;
        tra.start(att, fb::TransactionKind::Snapshot);
        const RegisterList l = RegisterList::read(att, tra, int(state.range(1)));
        n = l.size();
        bytes = l.memoryBytes();
        tra.commit();
    }
    state.counters["periods"] = n;
    state.counters["list_MB"] = double(bytes) / (1024.0 * 1024.0);
}

} // namespace

// Columns: 0 start, 2 firm, 3 unit, 5 INN.
BENCHMARK(BM_SortToFirstScreen)->ArgsProduct({{100000, 300000}, {0, 2, 3, 5}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortAfterAChange)->ArgsProduct({{100000, 300000}, {0, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindToFirstScreen)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSortOfTheNamesFloor)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnsortedFirstScreenFloor)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWholeRegister)->ArgsProduct({{100000, 300000}, {0, app::BasisModel::kFirstScreen}})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
