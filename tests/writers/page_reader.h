#pragma once
// Reads a written page back as a reader sees it: its tables as rows of cell
// texts (tags removed, "&nbsp;" as blanks, trimmed, UTF-8) and the lines
// written below the tables.
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <string>
#include <vector>

namespace kesti::testpages {

inline std::string utf8FromCp1251(const std::string &bytes)
{
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    std::string out(bytes.size() * 3 + 1, '\0');
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = bytes.size(), outLeft = out.size();
    char *dst = out.data();
    iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

inline std::string readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The visible text of an HTML fragment.
inline std::string visibleText(const std::string &html)
{
    std::string out;
    for (size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            const size_t close = html.find('>', i);
            if (html.compare(i, 4, "<br>") == 0)
                out += ' ';
            i = close == std::string::npos ? html.size() : close + 1;
        } else if (html.compare(i, 6, "&nbsp;") == 0) {
            out += ' ';
            i += 6;
        } else {
            out += html[i++];
        }
    }
    const size_t a = out.find_first_not_of(" \r\n");
    if (a == std::string::npos)
        return {};
    const size_t b = out.find_last_not_of(" \r\n");
    return out.substr(a, b - a + 1);
}

using Cells = std::vector<std::string>;
struct PageText {
    std::vector<std::vector<Cells>> tables;   // table → row → cells (label first)
    std::vector<std::string> lines;           // paragraphs below the tables
    std::string raw;                          // the whole page, UTF-8

    // The row of cells whose label starts with `label` in table `table`
    // (caption and section rows, a single cell, are passed over); empty
    // when none.
    Cells row(const std::string &label, size_t table = 0) const
    {
        if (table >= tables.size())
            return {};
        for (const Cells &r : tables[table])
            if (r.size() > 1 && r[0].compare(0, label.size(), label) == 0)
                return r;
        return {};
    }
};

inline PageText parsePage(const std::string &cp1251)
{
    PageText page;
    page.raw = utf8FromCp1251(cp1251);
    const std::string &s = page.raw;
    size_t pos = 0;
    // Skip the title block, a table of its own without border.
    const std::string analysisTable = "<table border=\"1\"";
    for (;;) {
        const size_t t = s.find(analysisTable, pos);
        const size_t p = s.find("<p align=\"left\">", pos);
        if (t == std::string::npos && p == std::string::npos)
            break;
        if (p != std::string::npos && (t == std::string::npos || p < t)) {
            const size_t end = s.find("</p>", p);
            page.lines.push_back(visibleText(s.substr(p, end - p)));
            pos = end + 4;
            continue;
        }
        const size_t end = s.find("</table>", t);
        const std::string table = s.substr(t, end - t);
        std::vector<Cells> rows;
        for (size_t r = table.find("<tr"); r != std::string::npos; r = table.find("<tr", r + 1)) {
            const size_t rEnd = table.find("</tr>", r);
            const std::string tr = table.substr(r, rEnd - r);
            Cells cells;
            for (size_t c = tr.find("<td"); c != std::string::npos; c = tr.find("<td", c + 1)) {
                const size_t open = tr.find('>', c);
                const size_t cEnd = tr.find("</td>", open);
                cells.push_back(visibleText(tr.substr(open + 1, cEnd - open - 1)));
            }
            rows.push_back(cells);
        }
        page.tables.push_back(rows);
        pos = end + 8;
    }
    return page;
}

inline PageText readPage(const std::string &path) { return parsePage(readBytes(path)); }

} // namespace kesti::testpages
