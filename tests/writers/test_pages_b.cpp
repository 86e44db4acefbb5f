// Pages 3-01, 4-01, 5-02, 6-01 and 6-07, called through the C exports as
// the program calls them, in a private working folder with its own "Temp".
#include "tests/writers/support.h"
#include "writers/common.h"
#include "writers/kestirep.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Values = std::vector<long double>;
using Arrays = std::vector<Values>;

// Both encodings are passed by name, and iconv_open takes the target first, hence the swapped
// order below. An unknown encoding name or bytes that are invalid in the source encoding end in an
// exception, so a test never compares half-converted text.
std::string convert(const std::string &in, const char *from, const char *to)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        throw std::runtime_error("iconv_open");
    // Four output bytes for each input byte is more than either direction used here needs: one
    // Windows-1251 byte becomes at most three in UTF-8. The extra 4 keeps the buffer non-empty for
    // empty input.
    std::string out(in.size() * 4 + 4, '\0');
    char *src = const_cast<char *>(in.data());
    size_t srcLeft = in.size();
    char *dst = out.data();
    size_t dstLeft = out.size();
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // Closed before the result is checked, so the throw below does not leak the descriptor.
    iconv_close(cd);
    if (rc == size_t(-1))
        throw std::runtime_error("iconv");
    // iconv lowers dstLeft as it writes, so the difference is the number of bytes produced.
    out.resize(out.size() - dstLeft);
    return out;
}
std::string cp1251(const std::string &utf8) { return convert(utf8, "UTF-8", "WINDOWS-1251"); }
std::string utf8(const std::string &cp) { return convert(cp, "WINDOWS-1251", "UTF-8"); }

// A file that cannot be opened gives an empty string, the same as an empty file; callers that care
// check for emptiness themselves.
std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lines of a page in UTF-8, split at CR LF.
std::vector<std::string> pageLines(const std::string &cpBytes)
{
    const std::string text = utf8(cpBytes);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2)
        lines.push_back(text.substr(start, pos - start));
    // Text after the last CR LF counts as a line, but a final CR LF adds no empty one. "a\r\nb"
    // and "a\r\nb\r\n" therefore give the same two lines, and only a check on the bytes tells them
    // apart.
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Elements packed at 10 bytes, as the program passes them.
struct Packed {
    explicit Packed(const Arrays &arrays)
    {
        for (const Values &values : arrays) {
            std::vector<KestiExtended> packed(values.size());
            // A long double usually takes more room in memory than its value does; on x86 the
            // value sits in the leading 10 bytes and the rest is padding, so only the size of the
            // packed element is copied.
            for (size_t i = 0; i < values.size(); ++i)
                std::memcpy(packed[i].bytes, &values[i], sizeof packed[i].bytes);
            data.push_back(std::move(packed));
        }
    }
    // An empty array goes out as a null pointer together with a last index of -1 from l(). The
    // pointer refers to storage in data, so the Packed object must outlive the call that uses it.
    const KestiExtended *p(size_t i) const { return data[i].empty() ? nullptr : data[i].data(); }
    // The exports take the index of the last element, not the count: 24 elements give 23.
    int l(size_t i) const { return int(data[i].size()) - 1; }
    std::vector<std::vector<KestiExtended>> data;
};

// The strings are already in Windows-1251 when they reach the exports. The default firm holds a
// quote, an ampersand and both angle brackets, so each page written with it also exercises HTML
// escaping.
struct Texts {
    std::string firm = cp1251("ООО \"Ромашка\" & <Сын>");
    std::string period = cp1251("01.01.2004 - 31.12.2004");
    std::string unit = cp1251("тыс. руб.");
};

// Digits after the separator. Tests fill it by position, so {0, 3, 1} means 0 for money, 3 for
// coefficients and 1 for percentages. Not every page uses all three, and several tests set an
// unused one to a distinct value to show that it has no effect.
struct Precision {
    int decimals;
    int coef;
    int percent;
};

// The send functions share one signature so that kPages can hold them as plain pointers. Each
// expects at least as many arrays as it indexes, as p() and l() do not check the bound. The packed
// copy lives until the export has returned, and the returned path is for the caller to free.
char *send301(const Arrays &a, Precision d, const Texts &t)
{
    const Packed k(a);
    return KestiSend301(k.p(0), k.l(0), k.p(1), k.l(1), k.p(2), k.l(2), k.p(3), k.l(3), k.p(4),
                        k.l(4), k.p(5), k.l(5), d.decimals, t.firm.c_str(), t.period.c_str(),
                        t.unit.c_str(), d.coef, d.percent);
}
char *send401(const Arrays &a, Precision d, const Texts &t)
{
    const Packed k(a);
    return KestiSend401(k.p(0), k.l(0), k.p(1), k.l(1), k.p(2), k.l(2), k.p(3), k.l(3), k.p(4),
                        k.l(4), k.p(5), k.l(5), k.p(6), k.l(6), k.p(7), k.l(7), d.decimals,
                        t.firm.c_str(), t.period.c_str(), t.unit.c_str(), d.coef, d.percent);
}
char *send502(const Arrays &a, Precision d, const Texts &t)
{
    const Packed k(a);
    return KestiSend502(k.p(0), k.l(0), k.p(1), k.l(1), k.p(2), k.l(2), k.p(3), k.l(3), k.p(4),
                        k.l(4), k.p(5), k.l(5), k.p(6), k.l(6), k.p(7), k.l(7), k.p(8), k.l(8),
                        k.p(9), k.l(9), k.p(10), k.l(10), d.decimals, t.firm.c_str(),
                        t.period.c_str(), t.unit.c_str(), d.coef, d.percent);
}
char *send601(const Arrays &a, Precision d, const Texts &t)
{
    const Packed k(a);
    return KestiSend601(k.p(0), k.l(0), k.p(1), k.l(1), k.p(2), k.l(2), k.p(3), k.l(3), k.p(4),
                        k.l(4), k.p(5), k.l(5), d.decimals, t.firm.c_str(), t.period.c_str(),
                        t.unit.c_str(), d.coef, d.percent);
}
// The third array is passed on although the page does not depend on it; the 6-07 test relies on
// this to vary it.
char *send607(const Arrays &a, Precision d, const Texts &t)
{
    const Packed k(a);
    return KestiSend607(k.p(0), k.l(0), k.p(1), k.l(1), k.p(2), k.l(2), d.decimals,
                        t.firm.c_str(), t.period.c_str(), t.unit.c_str(), d.coef, d.percent);
}

// Describes one page for the tests that loop over all of them: name is also the file name under
// Temp, arrays is how many arrays send indexes, and lines is the number of line feeds expected in
// the page.
struct PageKind {
    const char *name;
    char *(*send)(const Arrays &, Precision, const Texts &);
    int arrays;
    int elements; // what the program passes
    size_t lines;
};
const PageKind kPages[] = {
    {"3-01", send301, 6, 24, 39},
    {"4-01", send401, 8, 8, 23},
    {"5-02", send502, 11, 27, 44},
    {"6-01", send601, 6, 18, 33},
    {"6-07", send607, 3, 3, 16},
};

// Arrays of `count` elements, zero except the given (array, element) cells.
Arrays arrays(int n, int count, const std::map<std::pair<int, int>, long double> &cells = {})
{
    // Cells are written without a bounds check, so each (array, element) pair must lie within n
    // and count.
    Arrays a(n, Values(count, 0.0L));
    for (const auto &[at, v] : cells)
        a[at.first][at.second] = v;
    return a;
}

const PageKind &kind(const char *name)
{
    for (const PageKind &p : kPages)
        if (std::strcmp(p.name, name) == 0)
            return p;
    // A mistyped page name throws, which googletest reports as a failure of the running test.
    throw std::runtime_error(name);
}

class PagesB : public kesti::testpages::PageFolder {
protected:
    void SetUp() override
    {
        // The base class has to prepare the folder first, because finding the separator writes a
        // real page. If that preparation fails, the macro returns here and no page is written.
        ASSERT_NO_FATAL_FAILURE(PageFolder::SetUp());
        sep_ = separatorInEffect();
    }

    // Runs a writer, checks the path it returns and gives the page's bytes.
    static std::string run(const PageKind &page, const Arrays &a, Precision d,
                           const Texts &t = Texts())
    {
        // The returned path is relative, so both the writer and the read below depend on the
        // test's current working folder.
        char *path = page.send(a, d, t);
        EXPECT_NE(path, nullptr) << page.name << ": errno " << errno;
        if (!path)
            return {};
        EXPECT_STREQ(path, (std::string("Temp/") + page.name).c_str());
        // The caller owns the returned string, and it is released with free(), not delete.
        free(path);
        return readFile(fs::path("Temp") / page.name);
    }

    // The exports may live in the shared library with a separator of their
    // own, read from the environment when it loaded (the setting above then
    // reaches only the linked-in copy); a page shows which one they use.
    static char separatorInEffect()
    {
        // The value 0.5 with one percentage digit prints as 0, the separator, then 5. The searched
        // text ends with that 0, so the byte right after the match is the separator. The page
        // written here stays in Temp when the test body starts.
        const std::string page = run(kind("6-07"), {{0.5L, 0, 0}, {0, 0, 0}, {}}, {0, 0, 1});
        const std::string cell = cp1251("1. Темп роста</td><td width=\"30%\" align=\"center\">0");
        const size_t at = page.find(cell);
        return at == std::string::npos ? ',' : page[at + cell.size()];
    }

    // Expected numbers are written with a comma; this puts the separator in
    // effect in their place.
    std::string num(std::string text) const
    {
        // Replaces every comma in the text, so it is meant for bare numbers only; a label such as
        // "в итоге, %" must not go through it.
        std::replace(text.begin(), text.end(), ',', sep_);
        return text;
    }

    // The golden page with the separator in effect inside its number cells.
    std::string golden(const char *name) const
    {
        const fs::path path = fs::path(KESTI_WRITERS_GOLDEN) / name;
        const std::string bytes = readFile(path);
        EXPECT_FALSE(bytes.empty()) << "no golden page " << path;
        // Matches a number only when it fills the whole space between two tags, so commas in
        // labels and headings stay. With a point in effect, ">83,33<" becomes ">83.33<".
        static const std::regex number(">([-+]?[0-9]+),([0-9]+)<");
        return cp1251(std::regex_replace(utf8(bytes), number, std::string(">$1") + sep_ + "$2<"));
    }

    // Line by line first, so that a difference names its line.
    static void expectSamePage(const std::string &actual, const std::string &expected)
    {
        const auto a = pageLines(actual);
        const auto e = pageLines(expected);
        EXPECT_EQ(a.size(), e.size());
        // At most five differing lines are reported, so one shifted row does not flood the output.
        for (size_t i = 0, shown = 0; i < std::min(a.size(), e.size()) && shown < 5; ++i)
            if (a[i] != e[i]) {
                ADD_FAILURE() << "line " << i + 1 << "\n  actual:   " << a[i]
                              << "\n  expected: " << e[i];
                ++shown;
            }
        // The final byte comparison catches what splitting hides, such as a missing CR LF at the
        // very end.
        EXPECT_TRUE(actual == expected) << "pages differ in their bytes";
    }

    char sep_ = ',';
};

// ---------------------------------------------------------------------------

TEST_F(PagesB, EveryPageHasItsLinesEachEndedByCrLfAndAnEscapedTitle)
{
    for (const PageKind &page : kPages) {
        SCOPED_TRACE(page.name);
        const std::string bytes = run(page, arrays(page.arrays, page.elements), {2, 2, 2});
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
        size_t lf = 0;
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n') {
                ++lf;
                EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
            }
        EXPECT_EQ(lf, page.lines);

        const auto lines = pageLines(bytes);
        // The search wants a whole line equal to this text, so the firm name must be escaped and
        // stand alone. The period and the unit are then found at fixed distances of two and four
        // lines from it.
        const auto firm = std::find(lines.begin(), lines.end(),
                                    "<font size=\"3\">ООО &quot;Ромашка&quot; &amp; &lt;Сын&gt;");
        ASSERT_NE(firm, lines.end()) << "firm name not escaped on its own line";
        EXPECT_EQ(*(firm + 2), "01.01.2004 - 31.12.2004");
        EXPECT_EQ(*(firm + 4), "тыс. руб.</font></b></td></tr></table><br>");
        EXPECT_EQ(bytes.find(cp1251("<Сын>")), std::string::npos);
    }
}

TEST_F(PagesB, Page401MatchesItsGoldenPageAndReplacesAnEarlierRun)
{
    const PageKind &page = kind("4-01");
    // A longer earlier page must not leave a tail behind.
    Texts longer;
    // 3000 bytes of name make this first page longer than the one compared below, so a writer that
    // overwrote without truncating would leave old bytes at the end.
    longer.firm = std::string(3000, 'x');
    run(page, arrays(8, 8, {{{0, 0}, 1.0L}}), {2, 2, 2}, longer);

    // Ten elements per array: the two after the eighth must not show.
    Arrays a = arrays(8, 10, {{{0, 8}, 999.0L}, {{1, 9}, 999.0L}});
    a[0] = {1500, 0, 0, 1500, 0, 100, 0, 0, 999, 999};
    // Arrays are columns and elements are rows. The figures agree with each other: 200 + 50 - 10 =
    // 240, the change is 240 - 200 = 40, and 240 / 200 gives 120 percent.
    a[1] = {200, 50, 10, 240, 40, 120, 0.25L, 0.05L, 999, 999};
    a[2] = {100, 0, 30, 70, -30, 70, 0, 0.3L, 999, 999};
    a[3] = {1234.5L, 0.4L, 0, 1234.9L, 0.4L, 100.03L, 0.0003L, 0, 999, 999};
    // Negative amounts that round to zero at 0 digits, to pin down how such a cell is printed. The
    // 0.0003 above does the same for a coefficient at three digits.
    a[4] = {-0.4L, 0, 0, 0, -0.4L, 0, 0, 0, 999, 999};
    a[6][6] = 12;
    a[7][7] = 2.5L;
    // Money rows 0 digits, row 6 one (percentage), rows 7 and 8 three (coefficient).
    expectSamePage(run(page, a, {0, 3, 1}), golden("4-01"));
}

TEST_F(PagesB, Page607MatchesItsGoldenPageWhateverTheThirdArrayAndDecimals)
{
    const PageKind &page = kind("6-07");
    // The empty third array reaches the export as a null pointer with last index -1.
    Arrays a = {{112.25L, 4.567L, 72.4L}, {0, -3.2L, 80.5L}, {}};
    // Row 1 one digit (percentage), row 2 two (coefficient), row 3 whole days;
    // the money decimals of 4 must show nowhere.
    const std::string first = run(page, a, {4, 2, 1});
    expectSamePage(first, golden("6-07"));

    // Both the third array and the money decimals change here, and the page must still match the
    // first run byte for byte.
    a[2] = Values(5, 9e9L);
    EXPECT_EQ(run(page, a, {0, 2, 1}), first);
}

TEST_F(PagesB, Page301MatchesItsGoldenPage)
{
    const PageKind &page = kind("3-01");
    // Thirty elements per array; the six after the 24th must not show.
    Arrays a = arrays(6, 30);
    for (Values &v : a)
        for (int e = 24; e < 30; ++e)
            v[e] = 999;
    a[0][0] = 1500, a[1][0] = 1200, a[2][0] = 300, a[3][0] = 100, a[4][0] = 100;
    a[0][1] = 1000;
    // The shares follow from the totals in element 0: 900 / 1500 is 60 percent, 1000 / 1200 is
    // 83.33, and their difference is -23.33.
    a[0][4] = 900, a[1][4] = 1000, a[2][4] = -100, a[3][4] = 60, a[4][4] = 83.333333L,
    a[5][4] = -23.333333L;
    // 0.004 is not zero but rounds to zero at two digits, which tests that case in the last shown
    // row.
    a[0][23] = -120, a[3][23] = -8, a[5][23] = 0.004L;
    // Amounts 0 digits, levels 2; the coefficient precision of 5 is not used.
    expectSamePage(run(page, a, {0, 5, 2}), golden("3-01"));
}

TEST_F(PagesB, Page502ShowsAmountsAndSharesWithTheirDigitsAndOnlyTheShownElements)
{
    const PageKind &page = kind("5-02");
    Arrays a = arrays(11, 27);
    // Element 13 is never shown, nor elements 0 and 26 outside the amounts.
    for (int k = 0; k < 11; ++k) {
        // 777 marks cells that must not be printed; the loop at the end of the test looks for it
        // in every line.
        a[k][13] = 777;
        if (k > 0)
            a[k][0] = a[k][26] = 777;
    }
    a[0][0] = 1500.4L;
    a[0][26] = -250;
    // One value per column of the second row. The first four columns are money, so 1999.6 prints
    // as 2000; the rest are percentages, so 12.54 prints as 12,5. The tie -3.25 goes away from
    // zero to -3,3, and a zero prints as a dash.
    const long double row2[11] = {2000, 1999.6L, 0, -5, 12.54L, 100, 0, 0, 0, 0, -3.25L};
    for (int k = 0; k < 11; ++k)
        a[k][1] = row2[k];
    // Money 0 digits, percentages 1; the coefficient precision 3 must show nowhere.
    const auto lines = pageLines(run(page, a, {0, 3, 1}));
    ASSERT_EQ(lines.size(), page.lines);

    EXPECT_EQ(lines[0], "<html> <head> <meta http-equiv=\"Content-Language\" content=\"ru\"> "
                        "<meta http-equiv=\"Content-Type\" ");
    EXPECT_EQ(lines[3], "<body bgcolor=\"#FFFFFF\"> <center>");
    EXPECT_EQ(lines[10], "<table border=\"1\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
                         "bordercolor=\"#000000\" width=\"638\" cellpadding=\"0\">");

    // The first and last rows carry only an amount from array 0; their other ten columns hold a
    // fixed cross, whatever the arrays contain there.
    const std::string crosses =
        "<td width=\"53\" align=\"center\">Х</td><td width=\"52\" align=\"center\">Х</td>"
        "<td width=\"52\" align=\"center\">Х</td><td width=\"36\" align=\"center\">Х</td>"
        "<td width=\"36\" align=\"center\">Х</td><td width=\"35\" align=\"center\">Х</td>"
        "<td width=\"38\" align=\"center\">Х</td><td width=\"40\" align=\"center\">Х</td>"
        "<td width=\"33\" align=\"center\">Х</td><td width=\"36\" align=\"center\">Х</td>";
    EXPECT_EQ(lines[15], "<tr><td width=\"150\">1. Остаток денежных средств на начало отчетного "
                         "периода</td><td width=\"65\"><p align=\"right\">1500</td>" +
                             crosses + "</tr>");
    EXPECT_EQ(lines[16], "<tr><td width=\"150\">2. Поступило денежных средств - всего</td>"
                         "<td width=\"65\" align=\"right\">2000</td>"
                         "<td width=\"53\" align=\"right\">2000</td>"
                         "<td width=\"52\" align=\"right\">-</td>"
                         "<td width=\"52\" align=\"right\">-5</td>"
                         "<td width=\"36\" align=\"right\">" + num("12,5") + "</td>"
                         "<td width=\"36\" align=\"right\">" + num("100,0") + "</td>"
                         "<td width=\"35\" align=\"right\">-</td>"
                         "<td width=\"38\" align=\"right\">-</td>"
                         "<td width=\"40\" align=\"right\">-</td>"
                         "<td width=\"33\" align=\"right\">-</td>"
                         "<td width=\"36\" align=\"right\">" + num("-3,3") + "</td></tr>");
    EXPECT_EQ(lines[17], "<tr><td width=\"626\" colspan=\"12\">в том числе:</td></tr>");
    // Element 12 is followed directly by the second sub-heading and element 14.
    EXPECT_EQ(lines[28].rfind("<tr><td width=\"150\">3. Направлено денежных средств - всего</td>", 0), 0u);
    EXPECT_EQ(lines[29], "<tr><td width=\"626\" colspan=\"12\">в том числе</td></tr>");
    EXPECT_EQ(lines[30].rfind("<tr><td width=\"150\">на оплату приобретенных товаров, оплату работ, услуг</td>", 0), 0u);
    // This row has no closing tag of its own; it opens the next and last line of the page.
    EXPECT_EQ(lines[42], "<tr><td width=\"150\">4. Остаток денежных средств на конец периода</td>"
                         "<td width=\"65\" align=\"right\">-250</td>" + crosses);
    EXPECT_EQ(lines[43], "</tr> </table> </body> </html> ");
    for (const std::string &line : lines)
        EXPECT_EQ(line.find("777"), std::string::npos) << line;
}

TEST_F(PagesB, Page601AlternatesAmountAndShareDigitsAndNeverShowsTheEighteenthElement)
{
    const PageKind &page = kind("6-01");
    Arrays a = arrays(6, 18);
    // The page has 17 rows, elements 0 to 16, though the program passes 18 elements.
    for (Values &v : a)
        v[17] = 777;
    const long double amounts[6] = {1500.25L, 300, 0, 1800.5L, 120, 0};
    const long double shares[6] = {0.25L, 10, 0, 1.5L, 0, -1.5L};
    // Element 0 is an amount row and element 1 the share row below it, so the same column is
    // checked with both digit settings.
    for (int c = 0; c < 6; ++c)
        a[c][0] = amounts[c], a[c][1] = shares[c];
    // A positive change in the last column is printed with a plus sign, +1,50, while 1.5 in the
    // fourth column prints as plain 1,50.
    a[5][3] = 1.5L;
    a[0][16] = 5000;
    // Amounts 0 digits, shares, growth and change 2; coefficient precision 3 unused.
    const auto lines = pageLines(run(page, a, {0, 3, 2}));
    ASSERT_EQ(lines.size(), page.lines);

    EXPECT_EQ(lines[12], "<tr><td width=\"205\" rowspan=\"2\"><p align=\"center\">Показатели</td>"
                         "<td width=\"422\" colspan=\"6\" align=\"center\">Движение средств</td></tr>");
    EXPECT_EQ(lines[13].substr(lines[13].size() - std::strlen("<td width=\"59\" align=\"center\">Изменение<br>удельного")),
              "<td width=\"59\" align=\"center\">Изменение<br>удельного");
    EXPECT_EQ(lines[14], "веса<br>остатка<br>(+, -), %</td></tr>");

    // Builds an expected row without its closing tag, since the total row leaves that to the
    // following line. Only the cells pass through num(), so the commas in labels survive.
    const auto row = [this](const char *label, std::vector<std::string> t) {
        for (std::string &text : t)
            text = num(text);
        return std::string("<tr><td width=\"205\">") + label + "</td><td width=\"74\" align=\"right\">" +
               t[0] + "</td><td width=\"74\" align=\"right\">" + t[1] +
               "</td><td width=\"74\" align=\"right\">" + t[2] + "</td><td width=\"74\" align=\"right\">" +
               t[3] + "</td><td width=\"44\" align=\"right\">" + t[4] +
               "</td><td width=\"59\" align=\"right\">" + t[5] + "</td>";
    };
    // Amounts round to whole numbers, with the tie 1800.5 going up to 1801, but the growth column
    // keeps two digits even in an amount row: 120,00.
    EXPECT_EQ(lines[15], row("1. Долгосрочные кредиты банков", {"1500", "300", "-", "1801", "120,00", "-"}) + "</tr>");
    EXPECT_EQ(lines[16], row("- удельный вес в итоге, %", {"0,25", "10,00", "-", "1,50", "-", "-1,50"}) + "</tr>");
    EXPECT_EQ(lines[18], row("- удельный вес в п. 1, %", {"-", "-", "-", "-", "-", "+1,50"}) + "</tr>");
    EXPECT_EQ(lines[31], row("Итого кредитов и займов", {"5000", "-", "-", "-", "-", "-"}));
    EXPECT_EQ(lines[32], "</tr> </table> </body> </html> ");
    for (const std::string &line : lines)
        EXPECT_EQ(line.find("777"), std::string::npos) << line;
}

TEST_F(PagesB, FailuresReturnNoPathAndLeaveTheSystemError)
{
    struct Case {
        const char *what;
        void (*prepare)(const PageKind &);
        int error;
    };
    const Case cases[] = {
        {"no Temp folder", [](const PageKind &) { fs::remove_all("Temp"); }, ENOENT},
        {"Temp is a file",
         [](const PageKind &) {
             // The folder must go first, as a file cannot be created under a name that a directory
             // holds. On later pages this removes the file left by the previous round.
             fs::remove_all("Temp");
             std::ofstream("Temp") << "x";
         },
         ENOTDIR},
    };
    for (const Case &c : cases)
        for (const PageKind &page : kPages) {
            SCOPED_TRACE(std::string(c.what) + ", page " + page.name);
            c.prepare(page);
            // Cleared so that a value left by earlier calls cannot pass for the error of this one.
            errno = 0;
            char *path = page.send(arrays(page.arrays, page.elements), {2, 2, 2}, Texts());
            EXPECT_EQ(path, nullptr);
            EXPECT_EQ(errno, c.error) << std::strerror(errno);
            // Does nothing for the expected null, and releases the path if a run wrongly succeeds.
            free(path);
        }
}

// A link planted under a page's name is replaced by the page; its target
// stays as it was, and so does an earlier page when the run fails.
TEST_F(PagesB, PlantedLinksAreReplacedAndNeverFollowed)
{
    fs::create_directory("outside");
    for (const PageKind &page : kPages) {
        SCOPED_TRACE(page.name);
        const fs::path target = fs::path("outside") / page.name;
        std::ofstream(target) << "not yours";
        const fs::path name = fs::path("Temp") / page.name;
        // Creating a link fails if the name is taken, and SetUp has already left a 6-07 page
        // there. Removing a name that does not exist is harmless.
        fs::remove(name);
        // The target is made absolute because a relative one would be resolved from Temp, where
        // the link lives, and not from the working folder.
        fs::create_symlink(fs::absolute(target), name);
        const std::string written = run(page, arrays(page.arrays, page.elements), {2, 2, 2});
        EXPECT_FALSE(written.empty());
        // is_symlink looks at the name itself and not at what it points to, so this shows that the
        // link is gone.
        EXPECT_FALSE(fs::is_symlink(name));
        EXPECT_EQ(readFile(target), "not yours");
    }
    // The pages, each with its data, and nothing else: no unfinished file
    // is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator("Temp"), {}), 2 * std::size(kPages));
}

} // namespace
