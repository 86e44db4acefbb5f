// Recomputing the calculated lines of one row in memory: a balance row
// (target 1 us) and a form 5 closing table with its three companion rows
// (target 2 us).
#include "data/catalogue.h"
#include "entry/calculated_lines.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Every stored line gets a distinct amount with four decimals.
std::vector<double> filledRow(const kesti::Table &t, double seed)
{
    std::vector<double> row(t.columns.size(), 0.0);
    for (size_t i = 1; i < t.columns.size(); ++i)
        if (!kesti::isCalculated(t.columns[i].kind))
            row[i] = seed * double(i) + 0.1234 * double(i % 7);
    return row;
}

void BM_BalanceRow(benchmark::State &state)
{
    const kesti::CompiledLines &lines = *kesti::calculatedLines("BALANS");
    std::vector<double> row = filledRow(kesti::table("BALANS"), 1234.5);
    for (auto _ : state) {
        kesti::computeLines(lines, row.data());
        benchmark::DoNotOptimize(row.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BalanceRow);

void BM_Form5Closing(benchmark::State &state, const char *closing)
{
    const kesti::CompiledLines &lines = *kesti::calculatedLines(closing);
    std::vector<double> row = filledRow(*lines.table, 3.0);
    const std::vector<double> opening = filledRow(*lines.opening, 5000.25);
    const std::vector<double> increase = filledRow(*lines.increase, 700.5);
    const std::vector<double> decrease = filledRow(*lines.decrease, 300.75);
    for (auto _ : state) {
        kesti::computeLines(lines, row.data(), opening.data(), increase.data(), decrease.data());
        benchmark::DoNotOptimize(row.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_Form5Closing, FORMA5_1, "FORMA5_1");
BENCHMARK_CAPTURE(BM_Form5Closing, FORMA5_2, "FORMA5_2");
BENCHMARK_CAPTURE(BM_Form5Closing, FORMA5_3, "FORMA5_3");
BENCHMARK_CAPTURE(BM_Form5Closing, FORMA5_4, "FORMA5_4");

} // namespace

BENCHMARK_MAIN();
