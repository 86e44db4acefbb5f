// The generic page writer: a page description and the caller's arrays in,
// one page file out.
#include "writers/generic.h"
#include "writers/pages/lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace kestirep::generic {

namespace {

// The head of the pages that follow the small-print style (8pt, padding 2);
// the code page stands inside the content type, where browsers read it.
constexpr std::string_view kHead =
    "<html><head><meta http-equiv=\"Content-Language\" content=\"ru\"><meta http-equiv=\"Content-Type\" content=\"text/html;\n"
    "charset=windows-1251\"><style><!-- table { padding:2; font-family: Arial; color: #000000; font-size: 8pt }\n"
    "--></style></head><body bgcolor=\"#FFFFFF\"><center>";

constexpr std::string_view kTableOpen =
    "<table border=\"1\" cellspacing=\"0\" width=\"638\" cellpadding=\"0\" bordercolor=\"#000000\" "
    "style=\"border-collapse: collapse\">";

constexpr std::string_view kTail = "</center></body></html>";

struct Digitcounts {
    int money, coef, percent;
    int of(Digits d) const
    {
        switch (d) {
        case Digits::Money: return money;
        case Digits::Coef: return coef;
        case Digits::Percent: return percent;
        case Digits::Zero: return 0;
        case Digits::One: return 1;
        }
        return 0;
    }
};

long double valueAt(const std::vector<std::vector<long double>> &arrays, int array, int element)
{
    if (array < 0 || static_cast<size_t>(array) >= arrays.size())
        return 0.0L;
    const std::vector<long double> &a = arrays[static_cast<size_t>(array)];
    return static_cast<size_t>(element) < a.size() ? a[static_cast<size_t>(element)] : 0.0L;
}

// Not std::to_string: its digit table is a unique symbol, which would keep
// the library from ever being unloaded.
std::string decimal(long n)
{
    char buf[24];
    const int len = std::snprintf(buf, sizeof buf, "%ld", n);
    return std::string(buf, len > 0 ? static_cast<size_t>(len) : 0);
}

void appendNumber(std::string &out, int n)
{
    out += decimal(n);
}

void appendCell(std::string &out, const Cell &cell,
                const std::vector<std::vector<long double>> &arrays, const Digitcounts &digits)
{
    switch (cell.kind) {
    case Cell::Kind::Number:
        out += "<td align=\"right\"><font size=\"2\">";
        out += format(valueAt(arrays, cell.array, cell.element), digits.of(cell.digits), cell.form);
        break;
    case Cell::Kind::Code: {
        out += "<td align=\"center\"><font size=\"2\">";
        const std::string_view *t =
            cell.codes ? findCode(*cell.codes, valueAt(arrays, cell.array, cell.element)) : nullptr;
        if (t)
            out += *t;
        else
            out += '-';
        break;
    }
    case Cell::Kind::Text:
        out += "<td align=\"center\"><font size=\"2\">";
        out += cell.text;
        break;
    case Cell::Kind::TextLeft:
        out += "<td align=\"left\"><font size=\"2\">";
        out += cell.text;
        break;
    }
    out += "</font></td>";
}

// The text of a cell without its tags.
std::string cellText(const Cell &cell, const std::vector<std::vector<long double>> &arrays,
                     const Digitcounts &digits)
{
    switch (cell.kind) {
    case Cell::Kind::Number:
        return format(valueAt(arrays, cell.array, cell.element), digits.of(cell.digits), cell.form);
    case Cell::Kind::Code: {
        const std::string_view *t =
            cell.codes ? findCode(*cell.codes, valueAt(arrays, cell.array, cell.element)) : nullptr;
        return t ? std::string(*t) : std::string("-");
    }
    case Cell::Kind::Text:
    case Cell::Kind::TextLeft:
        return std::string(cell.text);
    }
    return {};
}

// A page in its own markup: one table, its rows between the given tags.
void appendMarked(std::string &out, const Markup &m, const Table &table,
                  const std::vector<std::vector<long double>> &arrays, const Digitcounts &digits)
{
    out += m.tableHead;
    size_t last = table.rows.size();
    for (size_t r = 0; r < table.rows.size(); ++r)
        if (table.rows[r].kind == Row::Kind::Data)
            last = r;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const Row &row = table.rows[r];
        if (row.kind != Row::Kind::Data) {
            out += row.label;
            continue;
        }
        out += m.rowOpen;
        out += row.label;
        out += m.labelClose;
        for (size_t c = 0; c < row.cells.size(); ++c) {
            if (!row.cells[c].open.empty())
                out += row.cells[c].open;
            else if (!m.cellOpen.empty())
                out += m.cellOpen[std::min(c, m.cellOpen.size() - 1)];
            out += cellText(row.cells[c], arrays, digits);
            if (c + 1 < row.cells.size())
                out += m.cellClose;
        }
        out += r == last ? m.lastRowClose : m.rowClose;
    }
    out += m.tail;
}

void appendTable(std::string &out, const PageDef &page, const Table &table,
                 const std::vector<std::vector<long double>> &arrays, const Digitcounts &digits)
{
    out += kTableOpen;
    out += '\n';
    if (table.captionRow) {
        out += "<tr><td colspan=\"";
        appendNumber(out, table.columns);
        out += "\" align=\"center\"><b><font size=\"2\"><br>";
        out += page.caption;
        out += "</font></b><br>&nbsp;</td></tr>\n";
    }
    for (const std::vector<HeaderCell> &headerRow : table.header) {
        out += "<tr>";
        for (const HeaderCell &h : headerRow) {
            out += "<td align=\"center\" valign=\"middle\"";
            if (h.rowspan > 1) {
                out += " rowspan=\"";
                appendNumber(out, h.rowspan);
                out += '"';
            }
            if (h.colspan > 1) {
                out += " colspan=\"";
                appendNumber(out, h.colspan);
                out += '"';
            }
            out += '>';
            out += h.text;
            out += "</td>";
        }
        out += "</tr>\n";
    }
    for (const Row &row : table.rows) {
        if (row.kind == Row::Kind::Raw) {
            out += row.label;
            continue;
        }
        if (row.kind == Row::Kind::Section) {
            out += "<tr><td colspan=\"";
            appendNumber(out, table.columns);
            out += "\"><b>";
            out += row.label;
            out += "</b></td></tr>\n";
            continue;
        }
        out += "<tr><td>";
        out += row.label;
        out += "</td>";
        for (const Cell &cell : row.cells)
            appendCell(out, cell, arrays, digits);
        out += "</tr>\n";
    }
    out += "</table>\n";
    for (const Line &line : table.lines) {
        if (!line.onlyFor.empty()) {
            const long double code = valueAt(arrays, line.whenArray, line.whenElement);
            if (std::none_of(line.onlyFor.begin(), line.onlyFor.end(),
                             [&](int c) { return static_cast<long double>(c) == std::nearbyint(code); }))
                continue;
        }
        std::string content;
        switch (line.kind) {
        case Line::Kind::Fixed:
            content = line.text;
            break;
        case Line::Kind::Code: {
            const std::string_view *t =
                line.codes ? findCode(*line.codes, valueAt(arrays, line.array, line.element))
                           : nullptr;
            if (!t)
                continue;   // this code says nothing below the table
            content = line.text;
            content += *t;
            break;
        }
        case Line::Kind::Number:
            content = line.text;
            content += format(valueAt(arrays, line.array, line.element), digits.of(line.digits),
                              Form::Bare);
            break;
        case Line::Kind::Parts:
            for (const Piece &p : line.pieces) {
                switch (p.kind) {
                case Piece::Kind::Text: content += p.text; break;
                case Piece::Kind::Number:
                    content += format(valueAt(arrays, p.array, p.element), digits.of(p.digits), p.form);
                    break;
                case Piece::Kind::Code: {
                    const std::string_view *t =
                        p.codes ? findCode(*p.codes, valueAt(arrays, p.array, p.element)) : nullptr;
                    content += t ? *t : std::string_view("-");
                    break;
                }
                }
            }
            break;
        case Line::Kind::Picture:
            out += "<p align=\"center\"><img src=\"";
            out += line.source;
            out += "\" alt=\"";
            out += line.text;
            out += "\"><br><font size=\"2\">";
            out += line.text;
            out += "</font></p>\n";
            continue;
        }
        out += "<p align=\"left\"><font size=\"2\">";
        out += content;
        out += "</font></p>\n";
    }
}

} // namespace

const std::string_view *findCode(const CodeTexts &texts, long double code)
{
    if (!std::isfinite(code))
        return nullptr;
    const long double rounded = std::nearbyint(code);
    for (const CodeText &t : texts)
        if (static_cast<long double>(t.code) == rounded)
            return &t.text;
    return nullptr;
}

std::vector<std::string> checkPage(const PageDef &page)
{
    std::vector<std::string> faults;
    const auto where = [&](size_t table, size_t row) {
        return std::string(page.file) + " table " + decimal(static_cast<long>(table)) + " row " +
               decimal(static_cast<long>(row)) + ": ";
    };
    const auto inside = [&](int array, int element) {
        return array >= 0 && static_cast<size_t>(array) < page.arrayLengths.size() && element >= 0 &&
               element < page.arrayLengths[static_cast<size_t>(array)];
    };
    for (size_t t = 0; t < page.tables.size(); ++t) {
        const Table &table = page.tables[t];
        for (size_t h = 0; h < table.header.size(); ++h) {
            for (const HeaderCell &cell : table.header[h])
                if (cell.rowspan < 1 || cell.colspan < 1)
                    faults.push_back(where(t, h) + "header span below 1");
        }
        // The header rows must cover the table's columns exactly.
        std::vector<int> busy(static_cast<size_t>(table.columns), 0);
        for (size_t h = 0; h < table.header.size(); ++h) {
            size_t col = 0;
            for (const HeaderCell &cell : table.header[h]) {
                while (col < busy.size() && busy[col] > 0)
                    ++col;
                for (int k = 0; k < cell.colspan; ++k, ++col) {
                    if (col >= busy.size()) {
                        faults.push_back(where(t, h) + "header wider than the table");
                        break;
                    }
                    busy[col] = cell.rowspan;
                }
            }
            for (size_t c = 0; c < busy.size(); ++c) {
                if (busy[c] == 0)
                    faults.push_back(where(t, h) + "header leaves column " + decimal(static_cast<long>(c)) +
                                     " empty");
                else
                    --busy[c];
            }
        }
        for (size_t r = 0; r < table.rows.size(); ++r) {
            const Row &row = table.rows[r];
            if (row.kind != Row::Kind::Data)
                continue;
            if (static_cast<int>(row.cells.size()) + 1 != table.columns)
                faults.push_back(where(t, r) + decimal(static_cast<long>(row.cells.size() + 1)) +
                                 " cells in a table of " + decimal(static_cast<long>(table.columns)));
            for (const Cell &cell : row.cells)
                if ((cell.kind == Cell::Kind::Number || cell.kind == Cell::Kind::Code) &&
                    !inside(cell.array, cell.element))
                    faults.push_back(where(t, r) + "array " + decimal(static_cast<long>(cell.array)) +
                                     " element " + decimal(static_cast<long>(cell.element)) + " is outside");
        }
        for (const Line &line : table.lines) {
            const bool reads = line.kind == Line::Kind::Code || line.kind == Line::Kind::Number;
            if (reads && !inside(line.array, line.element))
                faults.push_back(std::string(page.file) + ": a line reads outside its arrays");
            for (const Piece &p : line.pieces)
                if (p.kind != Piece::Kind::Text && !inside(p.array, p.element))
                    faults.push_back(std::string(page.file) + ": a piece reads outside its arrays");
            if (!line.onlyFor.empty() && !inside(line.whenArray, line.whenElement))
                faults.push_back(std::string(page.file) + ": a line's condition reads outside its arrays");
        }
    }
    return faults;
}

char *writePage(const PageDef &page, const std::vector<std::vector<long double>> &arrays,
                int decimals, const char *firmName, const char *periodText,
                const char *currencyUnit, int coefPrecision, int percentPrecision)
{
    const std::string file(page.file);
    Page out(file.c_str());
    const Digitcounts digits{decimals, coefPrecision, percentPrecision};
    std::string body;
    body.reserve(16 * 1024);
    if (page.markup) {
        writeLines(out, page.markup->head);
        out.titleBlock(firmName, periodText, currencyUnit, page.markup->titleLinePerPiece);
        for (const Table &table : page.tables)
            appendMarked(body, *page.markup, table, arrays, digits);
        writeLines(out, body);
        return out.finish();
    }
    writeLines(out, kHead);
    out.titleBlock(firmName, periodText, currencyUnit);
    for (const Table &table : page.tables)
        appendTable(body, page, table, arrays, digits);
    body += kTail;
    writeLines(out, body);
    return out.finish();
}

char *writePage(const PageDef &page, const KestiExtended *const *first, const int *lastIndex,
                int decimals, const char *firmName, const char *periodText,
                const char *currencyUnit, int coefPrecision, int percentPrecision)
{
    std::vector<std::vector<long double>> arrays(page.arrayLengths.size());
    for (size_t i = 0; i < arrays.size(); ++i)
        arrays[i] = copyArray(first[i], lastIndex[i], page.arrayLengths[i]);
    return writePage(page, arrays, decimals, firmName, periodText, currencyUnit, coefPrecision,
                     percentPrecision);
}

} // namespace kestirep::generic
