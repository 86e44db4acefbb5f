// The generic page writer and the thirty page descriptions it writes.
#include "tests/writers/page_reader.h"
#include "tests/writers/support.h"
#include "writers/common.h"
#include "writers/generic.h"
#include "writers/kestirep.h"
#include "writers/pagedefs/pagedefs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace kestirep::generic;
using kestirep::Form;
using kesti::testpages::Cells;
using kesti::testpages::PageText;
using kesti::testpages::parsePage;
using kesti::testpages::pack;
using kesti::testpages::readBytes;
using kesti::testpages::taken;

class GenericPages : public kesti::testpages::PageFolder {};

// Every line of the page ends with CR LF, the last one included.
bool everyLineEndsWithCrLf(const std::string &page)
{
    if (page.size() < 2 || page.compare(page.size() - 2, 2, "\r\n") != 0)
        return false;
    for (size_t i = 0; i < page.size(); ++i)
        if (page[i] == '\n' && (i == 0 || page[i - 1] != '\r'))
            return false;
    return true;
}

TEST_F(GenericPages, EveryDescriptionIsSoundAndWritesAFramedPage)
{
    // The exports themselves run from the shared library in the analysis
    // tests; loading it here would keep another test from loading it fresh.
    const auto pages = kestirep::pagedefs::allPages();
    ASSERT_EQ(pages.size(), 32u);   // the thirty further analyses, the conclusion and the control ratios
    for (const auto &named : pages) {
        const PageDef &def = named.page();
        SCOPED_TRACE(named.exportName);
        for (const std::string &fault : checkPage(def))
            ADD_FAILURE() << fault;

        std::vector<std::vector<long double>> zeros;
        for (int n : def.arrayLengths)
            zeros.emplace_back(static_cast<size_t>(n), 0.0L);
        const std::string firm = "Firm & <Co>";
        ASSERT_EQ(writeDescribed(def, zeros, 0, firm.c_str(), "01.01.2004 - 31.12.2004", "RUB", 2,
                                  2),
                  "Temp/" + std::string(def.file));
        const std::string bytes = readBytes("Temp/" + std::string(def.file));
        EXPECT_TRUE(everyLineEndsWithCrLf(bytes));
        const PageText page = parsePage(bytes);
        EXPECT_EQ(page.raw.rfind("<html><head><meta http-equiv=\"Content-Language\"", 0), 0u);
        // The code page stands inside the content type.
        EXPECT_NE(page.raw.find("content=\"text/html;\r\ncharset=windows-1251\"><style><!-- table { padding:2; font-family: "
                                "Arial; color: #000000; font-size: 8pt }\r\n"),
                  std::string::npos);
        EXPECT_NE(page.raw.find("<font size=\"3\">Firm &amp; &lt;Co&gt;\r\n"), std::string::npos);
        EXPECT_EQ(page.raw.substr(page.raw.size() - 25), "</center></body></html>\r\n");
        // The lines below the tables are in the tables' family.
        for (size_t at = page.raw.find("<p "); at != std::string::npos; at = page.raw.find("<p ", at + 1)) {
            const std::string paragraph = page.raw.substr(at, page.raw.find("</p>", at) - at);
            EXPECT_NE(paragraph.find("<font size=\"2\" face=\"Arial\">"), std::string::npos) << paragraph;
        }
        ASSERT_EQ(page.tables.size(), def.tables.size());
        // The caption row spans the table, then the header rows and the rows.
        const Table &first = def.tables[0];
        ASSERT_FALSE(page.tables[0].empty());
        EXPECT_EQ(page.tables[0][0], Cells{std::string(def.caption)});
        EXPECT_NE(page.raw.find("<tr><td colspan=\"" + std::to_string(first.columns) +
                                "\" align=\"center\"><b><font size=\"2\"><br>" +
                                std::string(def.caption) + "</font></b><br>&nbsp;</td></tr>"),
                  std::string::npos);
        for (size_t t = 0; t < def.tables.size(); ++t)
            EXPECT_EQ(page.tables[t].size(),
                      (def.tables[t].captionRow ? 1 : 0) + def.tables[t].header.size() +
                          def.tables[t].rows.size());
    }
}

TEST_F(GenericPages, CellsAndLinesFollowTheirKinds)
{
    static const CodeTexts codes{{0, "ноль"}, {1, "да"}, {2, "нет"}};
    static const CodeTexts onlyTwo{{2, "вторая строка"}};
    Table t1{8, true,
             {{{"Показатель", 2}, {"Числа", 1, 5}, {"Тексты", 1, 2}},
              {{"деньги"}, {"коэф."}, {"%"}, {"дни"}, {"баллы"}, {"код"}, {"норма"}}},
             {section("I. Раздел"),
              Row{Row::Kind::Data,
                  "&nbsp;&nbsp;строка",
                  {number(0, 0, Digits::Money, Form::Plain), number(0, 1, Digits::Coef, Form::Signed),
                   number(0, 2, Digits::Percent, Form::Signed), number(0, 3, Digits::Zero, Form::Plain),
                   number(0, 4, Digits::One, Form::Bare), code(1, 0, codes), textLeft("не менее 1")}},
              Row{Row::Kind::Data,
                  "нули",
                  {number(0, 5, Digits::Money, Form::Plain), number(0, 5, Digits::Coef, Form::Signed),
                   number(0, 6, Digits::Percent, Form::Signed), number(0, 7, Digits::Zero, Form::Plain),
                   number(0, 5, Digits::One, Form::Bare), code(1, 1, codes), cross()}}},
             {fixedLine("Примечание."), codeLine(1, 1, onlyTwo), codeLine(1, 2, onlyTwo, "Код: "),
              numberLine("Месяцев: ", 0, 8, Digits::Zero)}};
    Table t2{2, false, {{{"Показатель"}, {"Значение"}}},
             {Row{Row::Kind::Data, "второй", {number(0, 0, Digits::Coef, Form::Plain)}}}, {}};
    const PageDef def{"9-99", "Проба", {9, 3}, {t1, t2}};
    ASSERT_TRUE(checkPage(def).empty());

    // 1500,4 money; 0,125 and -0,004; 12,5 %; 31,5 days; 7,05 points; code 3 unknown.
    const std::vector<std::vector<long double>> arrays{
        {1500.4L, 0.125L, -0.004L, 31.5L, 7.05L, 0, 0.0004L, -2.5L, 12},
        {3, 0, 2}};
    ASSERT_EQ(writeDescribed(def, arrays, 0, "", "", "", 2, 1), "Temp/9-99");
    const PageText page = parsePage(readBytes("Temp/9-99"));
    ASSERT_EQ(page.tables.size(), 2u);
    const auto &rows = page.tables[0];
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1], (Cells{"Показатель", "Числа", "Тексты"}));
    EXPECT_EQ(rows[3], Cells{"I. Раздел"});
    EXPECT_EQ(rows[4], (Cells{"строка", "1500", "+0,13", "0,0", "32", "7,1", "-", "не менее 1"}));
    EXPECT_EQ(rows[5], (Cells{"нули", "-", "-", "+0,0", "-3", "0,0", "ноль", "Х"}));
    EXPECT_EQ(page.tables[1], (std::vector<Cells>{{"Показатель", "Значение"}, {"второй", "1500,40"}}));
    // A code without a text writes no line; the others keep their order.
    EXPECT_EQ(page.lines, (std::vector<std::string>{"Примечание.", "Код: вторая строка", "Месяцев: 12"}));

    EXPECT_NE(page.raw.find("<td align=\"center\" valign=\"middle\" rowspan=\"2\">Показатель</td>"
                            "<td align=\"center\" valign=\"middle\" colspan=\"5\">Числа</td>"),
              std::string::npos);
    EXPECT_NE(page.raw.find("<tr><td colspan=\"8\"><b>I. Раздел</b></td></tr>"), std::string::npos);
    EXPECT_NE(page.raw.find("<tr><td>&nbsp;&nbsp;строка</td><td align=\"right\"><font size=\"2\">1500"
                            "</font></td>"),
              std::string::npos);
    EXPECT_NE(page.raw.find("<td align=\"center\"><font size=\"2\">Х</font></td>"), std::string::npos);
    EXPECT_NE(page.raw.find("<td align=\"left\"><font size=\"2\">не менее 1</font></td>"),
              std::string::npos);
    EXPECT_NE(page.raw.find("</table>\r\n<p align=\"left\"><font size=\"2\" face=\"Arial\">Примечание.</font></p>"),
              std::string::npos);
    // The second table has no caption row of its own.
    EXPECT_EQ(page.raw.find("<br>Проба"), page.raw.rfind("<br>Проба"));
}

TEST(GenericPageCheck, FindsCellsOutsideTheArraysAndHeadersThatDoNotFit)
{
    static const CodeTexts kNone;
    Table t{3, true,
            {{{"a", 2}, {"b", 1, 3}}, {{"c"}}},
            {Row{Row::Kind::Data, "r", {number(0, 5, Digits::Money, Form::Plain), number(2, 0, Digits::Money, Form::Plain)}},
             Row{Row::Kind::Data, "short", {cross()}}},
            {codeLine(1, 0, kNone)}};
    const std::vector<std::string> faults = checkPage(PageDef{"x", "x", {5}, {t}});
    // Element 5 of a 5-element array, a missing array, a line reading a
    // missing array, a row one cell short, a header row too wide and the
    // column it leaves empty below.
    EXPECT_EQ(faults.size(), 6u);
    for (const std::string &f : faults)
        SCOPED_TRACE(f);
}

TEST_F(GenericPages, ExportTakesItsArraysInOrderAndPadsShortOnes)
{
    // Linked in directly, so the test's decimal comma applies.
    const auto send = &KestiSend206;
    std::vector<KestiExtended> start(7, pack(0)), end(7, pack(0)), change(7, pack(0)),
        markStart(7, pack(0)), markEnd(2, pack(0));
    start[0] = pack(0.6L);
    end[0] = pack(0.649949L);
    change[0] = pack(0.049949L);
    markStart[0] = pack(2);
    markEnd[0] = pack(1);
    markEnd[1] = pack(2);
    ASSERT_EQ(taken(send(start.data(), 6, end.data(), 6, change.data(), 6, markStart.data(), 6,
                         markEnd.data(), 1, 0, "", "", "", 2, 2)),
              "Temp/2-06");
    const PageText page = kesti::testpages::readPage("Temp/2-06");
    EXPECT_EQ(page.row("1. Общий"), (Cells{"1. Общий показатель платежеспособности (L1)", "не менее 1",
                                            "0,60", "0,65", "+0,05", "нет", "да"}));
    // The fifth array holds two elements: the rest read as 0, "-".
    EXPECT_EQ(page.row("3. Коэффициент").back(), "-");
    EXPECT_EQ(page.row("2. Коэффициент").back(), "нет");

    ASSERT_EQ(unlink("Temp/2-06"), 0);
    ASSERT_EQ(unlink("Temp/2-06.json"), 0);
    ASSERT_EQ(rmdir("Temp"), 0);
    errno = 0;
    EXPECT_EQ(taken(send(start.data(), 6, end.data(), 6, change.data(), 6, markStart.data(), 6,
                         markEnd.data(), 1, 0, "", "", "", 2, 2)),
              "<no result, errno " + std::to_string(ENOENT) + ">");
}

} // namespace

namespace {

// A page left half written by a killed process goes at the next page
// written; one of a process still running, and any other file, stay.
TEST_F(GenericPages, HalfWrittenPagesOfEndedProcessesAreCleared)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);   // its pid runs no process now
    const std::string dead = "Temp/.2-02." + std::to_string(child) + ".0.0.new";
    const std::vector<std::string> kept = {
        "Temp/.2-03.1.4.0.new",                                     // pid 1 always runs
        "Temp/.2-04." + std::to_string(::getpid()) + ".9.0.new",   // this process's own
        "Temp/.notes.new",
        "Temp/2-05." + std::to_string(child) + ".0.0.new",
    };
    for (const std::string &f : kept)
        std::fclose(std::fopen(f.c_str(), "w"));
    std::fclose(std::fopen(dead.c_str(), "w"));
    {
        kestirep::Page page("2-06");
        page.line("x");
        EXPECT_EQ(page.finish(), "Temp/2-06");
    }
    EXPECT_FALSE(std::filesystem::exists(dead));
    for (const std::string &f : kept)
        EXPECT_TRUE(std::filesystem::exists(f)) << f;
}

} // namespace
