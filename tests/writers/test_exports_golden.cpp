// Every export of the library, byte for byte: each is called with the same
// fixed arrays and texts, and the page and its data file must equal those
// kept in golden/exports (written once by the library as it was when the
// exports were first laid over one page writer). KESTI_GOLDEN_WRITE=DIR
// writes the files into DIR instead, for a deliberate change of a page.
#include "tests/writers/support.h"
#include "writers/kestirep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using kesti::testpages::pack;

constexpr int kLength = 200;   // longer than any page reads; 7-01 reads 3 x 14 of the first

// Values that reach every number form: zero, small codes, fractions that
// round, negatives, a figure beyond 18 digits, a value that is not there.
const long double kValues[] = {0,        1,      2,     3,      4,    5,     -1500.25L, 12345.678901L,
                               0.5L,     -0.004L, 100,  1e20L,  -7,   2.5L,  std::numeric_limits<long double>::quiet_NaN(),
                               999.995L, -0.5L,  33.333333L};

struct Inputs {
    std::vector<std::vector<KestiExtended>> arrays;
    std::string firm = "\xce\xce\xce \"\xd0\xee\xec\xe0\xf8\xea\xe0\" & <\xd1\xfb\xed>";   // ООО "Ромашка" & <Сын>
    std::string period = "01.01.2004 - 31.12.2004";
    std::string unit = "\xf2\xfb\xf1. \xf0\xf3\xe1.";                                  // тыс. руб.
    // 7-01: three periods, one of another unit, one without form No. 2, two pictures.
    std::string columns = "2002\n2003\n2004", otherUnit = "2001 (\xf0\xf3\xe1.)", withoutForm2 = "2002",
                pictures = "Images/7-01-1.png\nImages/7-01-2.png";
    std::string lineCodes = "1.290=1200\n1.300=1600\n2.010=2110\n1.690=1500\n4.260=4500";
    Inputs()
    {
        for (size_t k = 0; k < 16; ++k) {
            std::vector<KestiExtended> a;
            for (size_t e = 0; e < kLength; ++e)
                a.push_back(pack(kValues[(k * 5 + e * 3) % std::size(kValues)]));
            arrays.push_back(std::move(a));
        }
    }
};

template <size_t... I> auto arrayArgs(const Inputs &in, std::index_sequence<I...>)
{
    return std::tuple_cat(std::make_tuple(in.arrays[I].data(), kLength - 1)...);
}

template <size_t N, class Fn> char *send(Fn fn, const Inputs &in)
{
    return std::apply(fn, std::tuple_cat(arrayArgs(in, std::make_index_sequence<N>{}),
                                         std::make_tuple(2, in.firm.c_str(), in.period.c_str(), in.unit.c_str(), 3, 1)));
}

struct Export {
    const char *name;
    std::function<char *(const Inputs &)> call;
};

#define SEND(n, arrays) {"KestiSend" #n, [](const Inputs &in) { return send<arrays>(KestiSend##n, in); }}

const std::vector<Export> &exports()
{
    static const std::vector<Export> all = {
        SEND(202, 8),  SEND(203, 3),   SEND(204, 6),  SEND(219, 10),   SEND(220, 10),  SEND(301, 6),
        SEND(401, 8),  SEND(502, 11),  SEND(601, 6),  SEND(607, 3),    SEND(206, 5),   SEND(207, 4),
        SEND(208, 4),  SEND(211, 5),   SEND(212, 3),  SEND(218, 4),    SEND(221, 10),  SEND(223, 3),
        SEND(2232, 1), SEND(225, 4),   SEND(302, 7),  SEND(305, 7),    SEND(306, 4),   SEND(310, 4),
        SEND(311, 7),  SEND(312, 6),   SEND(313, 3),  SEND(402, 3),    SEND(504, 2),   SEND(602, 11),
        SEND(603, 3),  SEND(6032, 1),  SEND(604, 3),  SEND(60402, 1),  SEND(605, 11),  SEND(608, 12),
        SEND(610, 4),  SEND(611, 12),  SEND(612, 4),  SEND(613, 12),   SEND(703, 4),   SEND(702, 2),
        {"KestiSend701",
         [](const Inputs &in) {
             const auto &a = in.arrays;
             return KestiSend701(a[0].data(), kLength - 1, a[1].data(), kLength - 1, a[2].data(), kLength - 1,
                                 in.columns.c_str(), in.otherUnit.c_str(), in.withoutForm2.c_str(),
                                 in.pictures.c_str(), 2, in.firm.c_str(), in.period.c_str(), in.unit.c_str(), 3, 1);
         }},
        {"KestiSend701Codes",
         [](const Inputs &in) {
             const auto &a = in.arrays;
             return KestiSend701Codes(a[0].data(), kLength - 1, a[1].data(), kLength - 1, a[2].data(),
                                      kLength - 1, in.columns.c_str(), in.otherUnit.c_str(),
                                      in.withoutForm2.c_str(), in.pictures.c_str(), 2, in.firm.c_str(),
                                      in.period.c_str(), in.unit.c_str(), 3, 1, in.lineCodes.c_str());
         }},
        {"KestiSend702Codes",
         [](const Inputs &in) {
             const auto &a = in.arrays;
             return KestiSend702Codes(a[0].data(), kLength - 1, a[1].data(), kLength - 1, 2, in.firm.c_str(),
                                      in.period.c_str(), in.unit.c_str(), 3, 1, in.lineCodes.c_str());
         }},
        {"KestiSend703Codes",
         [](const Inputs &in) {
             const auto &a = in.arrays;
             return KestiSend703Codes(a[0].data(), kLength - 1, a[1].data(), kLength - 1, a[2].data(),
                                      kLength - 1, a[3].data(), kLength - 1, 2, in.firm.c_str(), in.period.c_str(),
                                      in.unit.c_str(), 3, 1, in.lineCodes.c_str());
         }},
    };
    return all;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ExportsGolden : public kesti::testpages::PageFolder {};

TEST_F(ExportsGolden, EveryExportWritesTheKeptPageAndData)
{
    ASSERT_EQ(exports().size(), 46u);   // the 44 writers and the coded forms of 7-01 and 7-02
    const Inputs in;
    const char *update = std::getenv("KESTI_GOLDEN_WRITE");
    for (const Export &e : exports()) {
        SCOPED_TRACE(e.name);
        errno = 0;
        const std::string path = kesti::testpages::taken(e.call(in));
        ASSERT_EQ(path.rfind("Temp/", 0), 0u) << path;
        const std::string page = readFile(path), data = readFile(path + ".json");
        ASSERT_FALSE(page.empty());
        ASSERT_FALSE(data.empty());
        const std::string golden = std::string(KESTI_WRITERS_GOLDEN "/exports/") + e.name;
        if (update) {
            const std::string out = std::string(update) + "/" + e.name;
            std::ofstream(out + ".path", std::ios::binary) << path;
            std::ofstream(out + ".htm", std::ios::binary) << page;
            std::ofstream(out + ".json", std::ios::binary) << data;
            continue;
        }
        EXPECT_EQ(path, readFile(golden + ".path"));
        const std::string want = readFile(golden + ".htm");
        ASSERT_FALSE(want.empty()) << "no golden page " << golden;
        EXPECT_TRUE(page == want) << "the page differs from " << golden << ".htm";
        EXPECT_EQ(data, readFile(golden + ".json"));
    }
}

// Without the Temp folder every export gives no path and leaves the
// system's reason in errno.
TEST_F(ExportsGolden, EveryExportFailsWithTheSystemsReason)
{
    ASSERT_EQ(rmdir("Temp"), 0);
    const Inputs in;
    for (const Export &e : exports()) {
        SCOPED_TRACE(e.name);
        errno = 0;
        EXPECT_EQ(e.call(in), nullptr);
        EXPECT_EQ(errno, ENOENT);
    }
}

} // namespace
