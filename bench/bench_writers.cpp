// Speed of the report writers: the largest page (2-02) written to a real
// file, and the number conversion on its own.
#include "writers/common.h"
#include "writers/kestirep.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies the value's memory as it stands, as many bytes as KestiExtended::bytes holds, with no
// conversion. This needs a platform whose long double has the layout the writers read, and bytes
// must not be larger than a long double.
KestiExtended pack(long double v)
{
    KestiExtended e{};
    std::memcpy(e.bytes, &v, sizeof e.bytes);
    return e;
}

// Amounts, shares and changes of the size a real balance gives.
long double sample(int i)
{
    static const long double kValues[] = {1500.0L,   1234567.89L, -25000.5L, 37.5L,  0.0L,
                                          12.345678L, -3.14159L,   987654.321L, 100.0L, -0.75L,
                                          45200.0L,   0.004L,      6.6666667L, -1e6L, 250.5L};
    // Each full pass over the 15 values is scaled by the next factor from 1 to 7, so results
    // repeat after 105 indexes. Index 16 takes 1234567.89 times 2, giving 2469135.78. A negative
    // index is not allowed.
    return kValues[i % 15] * (1 + (i / 15) % 7);
}

// Holds the process in a new temporary folder for as long as the object lives, because the page
// goes to Temp/2-02 relative to the current folder. The current folder belongs to the whole
// process, so nothing else may rely on it meanwhile.
class WorkFolder {
public:
    WorkFolder()
    {
        char pattern[] = "/tmp/kesti-bench-XXXXXX";
        folder_ = mkdtemp(pattern);
        char cwd[4096];
        previous_ = getcwd(cwd, sizeof cwd);
        if (chdir(folder_.c_str()) != 0 || mkdir("Temp", 0755) != 0)
            std::abort();
    }
    ~WorkFolder()
    {
        // The order matters: relative names resolve only while still inside the folder, which is
        // left before it is removed. rmdir takes only empty folders, so another file written into
        // Temp would leave both behind.
        unlink("Temp/2-02");
        rmdir("Temp");
        if (chdir(previous_.c_str()) != 0)
            std::abort();
        rmdir(folder_.c_str());
    }

private:
    std::string folder_, previous_;
};

void BM_WritePage202(benchmark::State &state)
{
    WorkFolder folder;
    std::vector<std::vector<KestiExtended>> arrays(8, std::vector<KestiExtended>(27));
    for (int a = 0; a < 8; ++a)
        for (int k = 0; k < 27; ++k)
            arrays[a][k] = pack(sample(a * 27 + k));
    const std::string firm = "\xce\xce\xce \"\xd0\xee\xec\xe0\xf8\xea\xe0\"";
    for (auto _ : state) {
        char *path = KestiSend202(arrays[0].data(), 26, arrays[1].data(), 26, arrays[2].data(), 26,
                                  arrays[3].data(), 26, arrays[4].data(), 26, arrays[5].data(), 26,
                                  arrays[6].data(), 26, arrays[7].data(), 26, 2, firm.c_str(),
                                  "01.01.2004 - 31.12.2004", "\xf2\xfb\xf1. \xf0\xf3\xe1.", 2, 2);
        if (!path) {
            state.SkipWithError("the page could not be written");
            break;
        }
        // The returned path is allocated anew by each call and belongs to the caller; its release
        // is part of the measured time.
        std::free(path);
    }
}
BENCHMARK(BM_WritePage202)->Unit(benchmark::kMicrosecond);

void BM_NumberConversion(benchmark::State &state)
{
    std::vector<long double> values(1000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = sample(static_cast<int>(i));
    std::vector<std::string> cells;
    const kestirep::Form forms[] = {kestirep::Form::Bare, kestirep::Form::Plain,
                                    kestirep::Form::Signed};
    int round = 0;
    for (auto _ : state) {
        // Precision and form rotate together: Bare is paired with 0, Plain with 1 and Signed with
        // 2. The cells vector is reused from round to round.
        kestirep::formatArray(values, static_cast<int>(values.size()), round % 3,
                              forms[round % 3], cells);
        benchmark::DoNotOptimize(cells.data());
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_NumberConversion);

} // namespace

BENCHMARK_MAIN();
