// Pages 2-02, 2-03, 2-04, 2-19 and 2-20, the page file and the C boundary.
#include "tests/writers/support.h"
#include "writers/common.h"
#include "writers/kestirep.h"

#include "shared/replacefile.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <locale.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// ---- helpers ----------------------------------------------------------------

using kesti::testpages::pack;
using kesti::testpages::taken;

// An indicator array of n elements: zeros except the given (index, value) pairs.
std::vector<KestiExtended> array(int n, std::initializer_list<std::pair<int, long double>> set = {})
{
    // Indices in the set must lie below n; they are not checked. A repeated index keeps its last
    // value.
    std::vector<KestiExtended> a(static_cast<size_t>(n), pack(0.0L));
    for (const auto &[i, v] : set)
        a[static_cast<size_t>(i)] = pack(v);
    return a;
}

std::string cp1251(const std::string &utf8)
{
    iconv_t cd = iconv_open("CP1251", "UTF-8");
    // A buffer as long as the UTF-8 text is enough, since a character takes at least one byte
    // there and exactly one in CP1251.
    std::string out(utf8.size(), '\0');
    char *in = const_cast<char *>(utf8.data());
    size_t inLeft = utf8.size(), outLeft = out.size();
    char *dst = out.data();
    const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    EXPECT_NE(rc, static_cast<size_t>(-1));
    // Cuts off the bytes iconv did not fill: "руб." takes 7 bytes in UTF-8 and 4 in CP1251, so
    // outLeft is 3.
    out.resize(out.size() - outLeft);
    return out;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits at CR LF and drops the separators. A lone LF stays inside its line, and text after the
// last CR LF becomes a marked extra line, so a page with a wrong ending fails the comparison of
// its lines. An empty page gives no lines.
std::vector<std::string> pageLines(const std::string &page)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = page.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(page.substr(start, end - start));
    if (start != page.size())
        lines.push_back(page.substr(start) + "<no CR LF at the end>");
    return lines;
}

class PagesA : public kesti::testpages::PageFolder {
protected:
    // Quotes, an ampersand, angle brackets and Cyrillic letters together, so the pages compared
    // with golden files also exercise escaping and the code page.
    std::string firm_ = cp1251("ООО \"Ромашка\" & <Сын>");
    std::string period_ = "01.01.2004 - 31.12.2004";
    std::string unit_ = cp1251("тыс. руб.");
};

// Expands to the pointer and the last index, not the count: 27 elements pass 26. The argument is
// evaluated twice, so give it a named array that outlives the call.
#define A(v) (v).data(), static_cast<int>((v).size()) - 1

// ---- the pages, byte for byte ------------------------------------------------

std::string call202(const std::string &firm, const std::string &period, const std::string &unit)
{
    // Values stand in the first row and the last two of 27; the rest show how zeros are written.
    // The numbers agree with each other, as in 1750.5 - 1500 = 250.5. A change to any of them
    // needs a new golden file.
    const auto start = array(27, {{0, 1500}, {25, 10000}, {26, -200}});
    const auto end = array(27, {{0, 1750.5L}, {25, 12000}, {26, -350.125L}});
    const auto change = array(27, {{0, 250.5L}, {25, 2000}, {26, -150.125L}});
    const auto startShare = array(27, {{0, 12.5L}, {25, 100}, {26, -1.5L}});
    const auto endShare = array(27, {{0, 13.04L}, {25, 100}, {26, -2.25L}});
    const auto shareChange = array(27, {{0, 0.54L}, {26, -0.75L}});
    const auto toStart = array(27, {{0, 16.7L}, {25, 20}, {26, 75}});
    // Neither -0.004 nor 0.04 is an exact zero, so neither may turn into the dash that this column
    // shows for 0.
    const auto toTotal = array(27, {{0, -0.004L}, {25, 100}, {26, 0.04L}});
    return taken(KestiSend202(A(start), A(end), A(change), A(startShare), A(endShare),
                              A(shareChange), A(toStart), A(toTotal), 2, firm.c_str(),
                              period.c_str(), unit.c_str(), 7, 1));
}

std::string call203(const std::string &firm, const std::string &period, const std::string &unit)
{
    // The percentages are end over start: 1800 / 1500 gives 120, and 250.5 / -400 gives -62.625, a
    // half at two digits that rounds away from zero to -62,63. Row 5 has an end value without a
    // start value, and its percentage stays 0.
    const auto start = array(27, {{0, 1500}, {26, -400}});
    const auto end = array(27, {{0, 1800}, {5, 300}, {26, 250.5L}});
    const auto percent = array(27, {{0, 120}, {26, -62.625L}});
    return taken(KestiSend203(A(start), A(end), A(percent), 0, firm.c_str(), period.c_str(),
                              unit.c_str(), 7, 2));
}

std::string call204(const std::string &firm, const std::string &period, const std::string &unit)
{
    // The rows balance: 100 + 300.5 + 4000 makes the total 4400.5, and so do the liabilities. A
    // surplus is assets minus liabilities, as in 300.5 - 350 = -49.5 in row 2.
    const auto startAssets = array(5, {{0, 100}, {2, 300.5L}, {3, 4000}, {4, 4400.5L}});
    const auto endAssets = array(5, {{0, 150}, {1, 50}, {3, 4100}, {4, 4300}});
    const auto startLiab = array(5, {{0, 80}, {1, 20}, {2, 350}, {3, 3950.5L}, {4, 4400.5L}});
    const auto endLiab = array(5, {{0, 150}, {1, 70}, {2, 10}, {3, 4070}, {4, 4300}});
    // The fifth surplus belongs to the total row, which never shows one.
    const auto startSurplus = array(5, {{0, 20}, {1, -20}, {2, -49.5L}, {3, 49.5L}, {4, 999}});
    // Row 0 is left at zero because 150 meets 150. The 777 in the total row, like the 999 above,
    // would stand out in the page if it were written.
    const auto endSurplus = array(5, {{1, -20}, {2, -10}, {3, 30}, {4, 777}});
    return taken(KestiSend204(A(startAssets), A(endAssets), A(startLiab), A(endLiab),
                              A(startSurplus), A(endSurplus), 2, firm.c_str(), period.c_str(),
                              unit.c_str(), 7, 7));
}

std::string call219(const std::string &firm, const std::string &period, const std::string &unit)
{
    // Five balance dates come first, then four quarterly growths and the growth over the year. In
    // row 0 the second quarter is 500 / 10500, or 4.7619 percent, and the year is 2000 / 10000, or
    // 20.
    const auto jan = array(13, {{0, 10000}, {1, 1500.4L}, {2, 37.5L}});
    const auto apr = array(13, {{0, 10500}, {2, 38.1L}});
    const auto jul = array(13, {{0, 11000}, {1, -2.5L}});
    const auto oct = array(13, {{0, 11500}, {1, 1.5L}, {2, 36.25L}});
    const auto yearEnd = array(13, {{0, 12000}, {1, 0.5L}, {2, 40}});
    const auto q1 = array(13, {{0, 5}});
    const auto q2 = array(13, {{0, 4.7619047619L}, {1, -100}, {2, -1.5L}});
    // Tiny growths of both signs test the difference between a value that rounds to zero and an
    // exact zero, which are written differently.
    const auto q3 = array(13, {{0, 4.5454545454L}, {1, 0.001L}, {2, 0.004L}});
    const auto q4 = array(13, {{0, 4.347826087L}, {1, -0.001L}, {2, -0.004L}});
    const auto year = array(13, {{0, 20}, {1, -33.333333L}, {2, 6.6666667L}});
    return taken(KestiSend219(A(jan), A(apr), A(jul), A(oct), A(yearEnd), A(q1), A(q2), A(q3),
                              A(q4), A(year), 0, firm.c_str(), period.c_str(), unit.c_str(), 7,
                              2));
}

// One entry ties a page's file name to the call that writes it and to its expected number of CR LF
// lines. The shared signature of the calls lets the golden test and the missing folder test run
// through the same table.
struct GoldenPage {
    const char *name;
    std::string (*call)(const std::string &, const std::string &, const std::string &);
    size_t lines;
};
const GoldenPage kGoldenPages[] = {
    {"2-02", call202, 455},
    {"2-03", call203, 72},
    {"2-04", call204, 111},
    {"2-19", call219, 284},
};

TEST_F(PagesA, PagesMatchTheirGoldenFilesByteForByte)
{
    for (const GoldenPage &g : kGoldenPages) {
        SCOPED_TRACE(g.name);
        ASSERT_EQ(g.call(firm_, period_, unit_), std::string("Temp/") + g.name);
        const std::string page = readFile(std::string("Temp/") + g.name);
        const std::string golden = readFile(std::string(KESTI_WRITERS_GOLDEN "/") + g.name);
        // readFile gives an empty string for a file it cannot open, so a missing golden file is
        // caught here and not reported as a difference in the page.
        ASSERT_FALSE(golden.empty());
        const std::vector<std::string> got = pageLines(page), want = pageLines(golden);
        EXPECT_EQ(got.size(), g.lines);
        // Stops at the first line that differs and names it, counting from 1. The shorter page
        // bounds the loop; surplus lines are caught by the count above and by the whole comparison
        // below.
        for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
            ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
        EXPECT_TRUE(page == golden);
    }
}

TEST_F(PagesA, QuarterlySourcesPage)
{
    const auto a = [](std::initializer_list<std::pair<int, long double>> set) {
        return array(15, set);
    };
    // Row 13 an amount, row 14 its share: decimals 0 against percentage precision 2.
    const auto jan = a({{13, 1500}, {14, 37.5L}});
    const auto zero = a({});
    const auto q1 = a({{13, 0}, {14, -2.5L}});
    const auto year = a({{13, 12.345L}});
    ASSERT_EQ(taken(KestiSend220(A(jan), A(zero), A(zero), A(zero), A(zero), A(q1), A(zero),
                                 A(zero), A(zero), A(year), 0, firm_.c_str(), period_.c_str(),
                                 unit_.c_str(), 7, 2)),
              "Temp/2-20");
    const std::vector<std::string> lines = pageLines(readFile("Temp/2-20"));
    ASSERT_EQ(lines.size(), 324u);
    EXPECT_EQ(lines[1], "charset=windows-1251\"><style><!--table { padding:1; font-family: Arial; "
                        "color: #000000; font-size: 8pt }");
    // The last rows: an opening line and 19 value and separator lines each.
    const size_t row14 = 324 - 1 - 19, row13 = row14 - 20;
    EXPECT_EQ(lines[row13 - 1],
              cp1251("</td></tr><tr><td align=\"left\" width=\"223\">2.2.3. Прочие обязательства</td>"
                     "<td align=\"right\">"));
    EXPECT_EQ(lines[row13], "1500");
    EXPECT_EQ(lines[row13 + 2], "-");
    EXPECT_EQ(lines[row13 + 10], "-");         // a growth of exactly 0
    // 12.345 is rounded half away from zero at two digits.
    EXPECT_EQ(lines[row13 + 18], "+12,35");    // growth over the year
    EXPECT_EQ(lines[row14], "37,50");          // the share at percentage precision
    EXPECT_EQ(lines[row14 + 10], "-2,50");
    EXPECT_EQ(lines.back(), "</td></tr></table></center></body></html>");
}

TEST_F(PagesA, CallerTextsAreEscapedWhereverTheyStand)
{
    // Page 2-03 puts each caller text on a line of its own.
    ASSERT_EQ(call203(cp1251("<script>А&Б</script>"), "\"01.01.2004\" - <b>",
                      cp1251("руб. & коп.")),
              "Temp/2-03");
    const std::vector<std::string> lines = pageLines(readFile("Temp/2-03"));
    ASSERT_EQ(lines.size(), 72u);
    // An ampersand of the caller is escaped once, and the ampersands that the escaping itself adds
    // are not escaped again.
    EXPECT_EQ(lines[5], cp1251("&lt;script&gt;А&amp;Б&lt;/script&gt;"));
    EXPECT_EQ(lines[7], "&quot;01.01.2004&quot; - &lt;b&gt;");
    EXPECT_EQ(lines[9], cp1251("руб. &amp; коп."));
}

TEST_F(PagesA, EmptyAndMissingCallerTexts)
{
    ASSERT_EQ(call203("", "", ""), "Temp/2-03");
    const std::vector<std::string> lines = pageLines(readFile("Temp/2-03"));
    ASSERT_EQ(lines.size(), 72u);
    // An empty firm name keeps its own empty line, which is why the page still has 72 lines.
    EXPECT_EQ(lines[5], "");
    const auto zero = array(27);
    // Null texts must be accepted too and leave the page with the same number of lines.
    ASSERT_EQ(taken(KestiSend203(A(zero), A(zero), A(zero), 2, nullptr, nullptr, nullptr, 0, 0)),
              "Temp/2-03");
    EXPECT_EQ(pageLines(readFile("Temp/2-03")).size(), 72u);
}

TEST_F(PagesA, ZeroPeriodAndTheMoneyAndPercentDigitsApart)
{
    // A period without statements: bare columns show 0, the others "-".
    const auto zero = array(27);
    const auto share = array(27, {{3, 12.5L}});
    const auto money = array(27, {{3, 1500}});
    // Money takes 0 decimals and percentages 3, so a mix-up of the two arguments would show in
    // 1500 and 12,500.
    ASSERT_EQ(taken(KestiSend202(A(money), A(zero), A(zero), A(share), A(zero), A(zero), A(zero),
                                 A(zero), 0, "", "", "", 2, 3)),
              "Temp/2-02");
    const std::vector<std::string> lines = pageLines(readFile("Temp/2-02"));
    ASSERT_EQ(lines.size(), 455u);
    // Row 3 opens at line 18 + 1 + 3 * 16; its eight values follow with separators.
    const size_t row3 = 18 + 1 + 3 * 16;
    const std::vector<std::string> want{"1500", "0", "-", "12,500", "0,000", "-", "-", "-"};
    for (size_t c = 0; c < want.size(); ++c)
        EXPECT_EQ(lines[row3 + 2 * c], want[c]) << "column " << c + 1;
}

TEST_F(PagesA, SecondRunReplacesTheFile)
{
    const auto big = array(27, {{0, 1e6L}});
    const auto zero = array(27);
    // The first page is the longer one, so an overwrite that did not shorten the file would leave
    // its tail behind and break the size or the line count below.
    ASSERT_EQ(taken(KestiSend203(A(big), A(big), A(big), 2, "", "", "", 0, 0)), "Temp/2-03");
    const size_t first = readFile("Temp/2-03").size();
    ASSERT_EQ(taken(KestiSend203(A(zero), A(zero), A(zero), 2, "", "", "", 0, 0)), "Temp/2-03");
    const std::string second = readFile("Temp/2-03");
    EXPECT_LT(second.size(), first);
    EXPECT_EQ(pageLines(second).size(), 72u);
    EXPECT_EQ(second.find("1000000"), std::string::npos);
}

TEST(LiquidityPicture, IsAGifOfTheSizeThePageShows)
{
    const std::string gif = readFile(KESTI_LIQUIDITY_PICTURE);
    // Thirteen bytes are the signature and the logical screen descriptor. The check must end the
    // test before le16 indexes into a shorter file.
    ASSERT_GT(gif.size(), 13u);
    EXPECT_TRUE(gif.compare(0, 6, "GIF89a") == 0 || gif.compare(0, 6, "GIF87a") == 0);
    const auto le16 = [&](size_t at) {
        // GIF stores the low byte first. Each byte goes through unsigned char, since a plain char
        // of 0x80 or more could turn negative and spoil the sum.
        return static_cast<unsigned char>(gif[at]) | static_cast<unsigned char>(gif[at + 1]) << 8;
    };
    EXPECT_EQ(le16(6), 71);
    EXPECT_EQ(le16(8), 96);
    EXPECT_EQ(gif.back(), '\x3b'); // the trailer of a complete file
}

// ---- failures -----------------------------------------------------------------

TEST_F(PagesA, MissingTempFolderGivesNoResultAndTheSystemError)
{
    // rmdir works on an empty folder only, so this must come before a page is written.
    ASSERT_EQ(rmdir("Temp"), 0);
    for (const GoldenPage &g : kGoldenPages) {
        SCOPED_TRACE(g.name);
        // Cleared for each page, so that an ENOENT left by the previous call cannot pass for this
        // one's.
        errno = 0;
        EXPECT_EQ(g.call(firm_, period_, unit_), "<no result, errno " + std::to_string(ENOENT) + ">");
    }
    struct stat st;
    EXPECT_NE(stat("Temp", &st), 0); // the writers never create it
}

TEST_F(PagesA, EarlierFileStaysWhenTheNewOneCannotBeOpened)
{
    {
        // The unnamed stream closes at the end of the statement, so the text is in the file before
        // the descriptors run out.
        std::ofstream("Temp/2-04") << "earlier page";
    }
    // Use up the descriptors so the open itself fails (root passes any
    // permission check, so a read-only file would not do).
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // Only the soft limit is lowered; the hard one stays, so the old value can be set again. A
    // limit of 64 also keeps the loop below short.
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fds;
    // Opens until the limit refuses another descriptor.
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;)
        fds.push_back(fd);
    // The result is kept and judged later, because reading the page back needs a free descriptor
    // itself. The descriptors are released and the limit restored before that.
    const std::string result = call204(firm_, period_, unit_);
    for (int fd : fds)
        close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_EQ(result, "<no result, errno " + std::to_string(EMFILE) + ">");
    EXPECT_EQ(readFile("Temp/2-04"), "earlier page");
}

TEST_F(PagesA, FailedWriteGivesNoResult)
{
    {
        std::ofstream("Temp/2-02") << "earlier page";
    }
    // A file size limit makes the write fail part way with EFBIG.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit low = saved;
    // A thousand bytes is less than the 455 lines of this page need. The limit holds for all files
    // this process writes, so it is lifted right after the call.
    low.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    const std::string result = call202(firm_, period_, unit_);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(result, "<no result, errno " + std::to_string(EFBIG) + ">");
    // Nobody sees half a page: the earlier one stays whole, and nothing
    // of the failed run is left beside it.
    EXPECT_EQ(readFile("Temp/2-02"), "earlier page");
    // The single entry is the earlier 2-02.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("Temp"), {}), 1);
}

TEST_F(PagesA, UnsuitableTargetsFailWithoutHanging)
{
    // A folder under the page's name cannot be replaced by a file. The count after the call shows
    // that no half-written file stays beside it.
    ASSERT_EQ(mkdir("Temp/2-19", 0755), 0);
    EXPECT_EQ(call219(firm_, period_, unit_), "<no result, errno " + std::to_string(EISDIR) + ">");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("Temp"), {}), 1);
    // A FIFO under the page's name would block an open for ever; it is
    // neither opened nor replaced.
    ASSERT_EQ(mkfifo("Temp/2-03", 0644), 0);
    // TargetIsFifo is the project's own code from shared/replacefile.h, and it reaches the caller
    // through errno like a system error.
    EXPECT_EQ(call203(firm_, period_, unit_), "<no result, errno " + std::to_string(kesti::shared::TargetIsFifo) + ">");
    struct stat st {};
    // lstat looks at the entry itself, so the check below is about what stands under this name and
    // not about the target of a link.
    ASSERT_EQ(lstat("Temp/2-03", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // The two entries are the folder 2-19 and the FIFO.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("Temp"), {}), 2);
}

// ---- through the shared library, as the program binds it ------------------------

TEST_F(PagesA, SharedLibraryExportsTheTenWritersAndMatchesThePages)
{
    // RTLD_NOW resolves the library's undefined functions at once, so an unresolved one fails here
    // and not in the middle of a page.
    void *lib = dlopen(KESTIREP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char *name : {"KestiSend202", "KestiSend203", "KestiSend204", "KestiSend219",
                             "KestiSend220", "KestiSend301", "KestiSend401", "KestiSend502",
                             "KestiSend601", "KestiSend607"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // Nothing but the writers is visible.
    EXPECT_EQ(dlsym(lib, "_ZN8kestirep5fixedEei"), nullptr);

    using Send203 = char *(*)(const KestiExtended *, int, const KestiExtended *, int,
                              const KestiExtended *, int, int, const char *, const char *,
                              const char *, int, int);
    const auto send203 = reinterpret_cast<Send203>(dlsym(lib, "KestiSend203"));
    ASSERT_NE(send203, nullptr);
    // The same numbers as in call203, whose page is compared with this one below; a change in one
    // place needs the same change in the other.
    const auto start = array(27, {{0, 1500}, {26, -400}});
    const auto end = array(27, {{0, 1800}, {5, 300}, {26, 250.5L}});
    const auto percent = array(27, {{0, 120}, {26, -62.625L}});

    // The library read its separator from the same environment as this
    // program did at start-up.
    kestirep::setDecimalSeparator(separator_);
    char *path = send203(A(start), A(end), A(percent), 0, firm_.c_str(), period_.c_str(),
                         unit_.c_str(), 7, 2);
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, "Temp/2-03");
    std::free(path); // allocated with malloc on the library's side
    const std::string fromLibrary = readFile("Temp/2-03");
    ASSERT_EQ(call203(firm_, period_, unit_), "Temp/2-03");
    EXPECT_TRUE(fromLibrary == readFile("Temp/2-03"));
    EXPECT_EQ(pageLines(fromLibrary).size(), 72u);

    // The folder now holds a page, so rmdir would refuse it.
    std::filesystem::remove_all("Temp");
    errno = 0;
    // The null result and errno must both pass the library's boundary.
    EXPECT_EQ(send203(A(start), A(end), A(percent), 0, "", "", "", 7, 2), nullptr);
    EXPECT_EQ(errno, ENOENT);
    // Must be released: percentCellUnder gives up if the library is still loaded in this process.
    dlclose(lib);
}

// Loads the library in a child process under the given environment and
// returns the percentage cell of row 0 of page 2-03 (120 at two digits).
std::string percentCellUnder(const char *lcAll)
{
    // A copy already loaded in this process would be shared with the child.
    if (void *loaded = dlopen(KESTIREP_LIBRARY, RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(loaded);
        return "<library still loaded>";
    }
    // A child process gets a fresh load and its own environment, while this process keeps its own.
    // The child inherits the working folder, so its page lands in the same Temp.
    const pid_t child = fork();
    if (child == 0) {
        // Must come before dlopen, since the separator is read while the library loads.
        setenv("LC_ALL", lcAll, 1);
        void *lib = dlopen(KESTIREP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            _exit(2);
        using Send203 = char *(*)(const KestiExtended *, int, const KestiExtended *, int,
                                  const KestiExtended *, int, int, const char *, const char *,
                                  const char *, int, int);
        const auto send = reinterpret_cast<Send203>(dlsym(lib, "KestiSend203"));
        const auto values = array(27, {{0, 120}});
        char *path = send ? send(A(values), A(values), A(values), 0, "", "", "", 0, 2) : nullptr;
        _exit(path ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Checked before the file is read, so a page left by an earlier call is not taken for the
    // result of a failed child.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child failed>";
    const std::vector<std::string> lines = pageLines(readFile("Temp/2-03"));
    if (lines.size() != 72)
        return "<bad page>";
    const std::string &row = lines[18]; // second line of row 0
    const std::string open = "<td width=\"58\" align=\"right\">";
    const size_t at = row.find(open);
    // The cell runs from the end of its opening tag to the end of the row.
    return at == std::string::npos ? "<no cell>"
                                   : row.substr(at + open.size(),
                                                row.find("</td></tr>") - at - open.size());
}

TEST_F(PagesA, SeparatorIsReadFromTheEnvironmentWhenTheLibraryLoads)
{
    EXPECT_EQ(percentCellUnder("C"), "120.00");
    // A locale that does not exist falls back to the point and does not stop the page.
    EXPECT_EQ(percentCellUnder("no_SUCH.locale"), "120.00");
    // Asks first whether the locale is installed. Without it the library would fall back to the
    // point, and the last check would fail because of the machine. The two checks above have run
    // by then even if the test is skipped.
    locale_t ru = newlocale(LC_NUMERIC_MASK, "ru_RU.UTF-8", static_cast<locale_t>(0));
    if (!ru)
        GTEST_SKIP() << "ru_RU.UTF-8 is not installed (scripts/deps.sh generates it)";
    freelocale(ru);
    EXPECT_EQ(percentCellUnder("ru_RU.UTF-8"), "120,00");
}

} // namespace
