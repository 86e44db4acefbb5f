// The generic page writer: a page description and the caller's arrays in,
// one page file out.
#include "writers/generic.h"
#include "writers/pages/head.h"
#include "writers/pages/lines.h"
#include "shared/cp1251.h"
#include "shared/replacefile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

namespace kestirep::generic {

namespace {

// The head of the pages that follow the small-print style (8pt, padding 2);
// the code page stands inside the content type, where browsers read it.
const std::string kHead = pages::compactHead(pages::kSmallPrint);

constexpr std::string_view kTableOpen =
    "<table border=\"1\" cellspacing=\"0\" width=\"638\" cellpadding=\"0\" bordercolor=\"#000000\" "
    "style=\"border-collapse: collapse\">";

constexpr std::string_view kTail = "</center></body></html>";

// The digit counts of one page run. A description names a class of number and of() turns it into
// the caller's count, so the same description serves any precision. The unit travels along because
// lineText needs it for amounts.
struct Digitcounts {
    int money, coef, percent;
    std::string unit;   // the period's unit, UTF-8 and escaped, for amounts in prose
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

// An index outside the arrays reads as 0, so a value that was not supplied prints like a zero. A
// negative element turns into a huge size_t in the cast and fails the same bounds test.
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
    // The longest 64-bit value takes 20 characters with its sign, so 24 bytes leave room for the
    // terminating zero.
    char buf[24];
    const int len = std::snprintf(buf, sizeof buf, "%ld", n);
    return std::string(buf, len > 0 ? static_cast<size_t>(len) : 0);
}

void appendNumber(std::string &out, int n)
{
    out += decimal(n);
}

// zeroShown changes two cases: NAN becomes a dash, and an exact zero is printed in digits. With
// two digits and a comma as separator, a Plain zero gives "-" without the flag and "0,00" with it.
std::string numberText(const Cell &cell, long double v, int digits)
{
    if (cell.zeroShown && std::isnan(v))
        return "-";
    if (cell.zeroShown && v == 0)
        return format(v, digits, Form::Bare);
    return format(v, digits, cell.form);
}

// Writes the cell for pages in the common frame. cellText makes the same choice of text for marked
// pages and for the JSON data, so a change to what a cell shows must be made in both, or page and
// data disagree.
void appendCell(std::string &out, const Cell &cell,
                const std::vector<std::vector<long double>> &arrays, const Digitcounts &digits)
{
    switch (cell.kind) {
    case Cell::Kind::Number:
        out += "<td align=\"right\"><font size=\"2\">";
        out += numberText(cell, valueAt(arrays, cell.array, cell.element), digits.of(cell.digits));
        break;
    case Cell::Kind::Code: {
        out += "<td align=\"center\"><font size=\"2\">";
        const std::string_view *t =
            cell.codes ? findCode(*cell.codes, valueAt(arrays, cell.array, cell.element)) : nullptr;
        // A cell without a code list, or with a code that the list lacks, shows a dash, so the
        // column is still filled.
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
    // Text cells return the description's text as it stands; numbers and codes follow the same
    // rules as appendCell.
    switch (cell.kind) {
    case Cell::Kind::Number:
        return numberText(cell, valueAt(arrays, cell.array, cell.element), digits.of(cell.digits));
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

// Keeps the groups of a number, and the number with its unit, on one line. visibleTexts folds the
// entity &nbsp; into a plain space but leaves this character alone, so it also reaches the JSON
// text.
constexpr std::string_view kNoBreakSpace = "\u00a0";

// The digits before the separator in groups of three ("1 234 567,89");
// exponent notation stays as it is.
std::string grouped(const std::string &number)
{
    if (number.find_first_of("eE") != std::string::npos)
        return number;
    // Whatever stands before the first digit, such as a sign, is copied unchanged; a text without
    // digits, like "-", comes back whole.
    const size_t first = number.find_first_of("0123456789");
    if (first == std::string::npos)
        return number;
    size_t end = first;
    while (end < number.size() && number[end] >= '0' && number[end] <= '9')
        ++end;
    std::string out = number.substr(0, first);
    for (size_t i = first; i < end; ++i) {
        out += number[i];
        // For "1234567,89" the integer part has 7 digits. After the 1 there are 6 left and after
        // the 4 there are 3 left, so a space follows each; after the 7 none are left and no space
        // is added.
        const size_t left = end - i - 1;
        if (left > 0 && left % 3 == 0)
            out += kNoBreakSpace;
    }
    return out + number.substr(end);
}

// The caller's unit as a text of the page: UTF-8, trimmed, escaped.
std::string unitText(const char *cp1251)
{
    // Trimming comes before escaping and works on spaces and tabs. A null or blank unit gives an
    // empty string, which the callers take as a sign to print no unit.
    std::string utf8 = cp1251 ? kesti::shared::cp1251::toUtf8(cp1251) : std::string();
    const size_t b = utf8.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    utf8 = utf8.substr(b, utf8.find_last_not_of(" \t") - b + 1);
    std::string out;
    // Going byte by byte is enough in UTF-8: the four escaped characters are ASCII and cannot
    // occur inside a multi-byte character.
    for (const char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// The text of a line below a table; false when its code says nothing.
bool lineText(const Line &line, const std::vector<std::vector<long double>> &arrays, const Digitcounts &digits,
              std::string &content)
{
    // On false, content holds nothing to print and the caller skips the line. Text from the
    // description goes in unescaped, so it has to be valid markup already.
    switch (line.kind) {
    case Line::Kind::Fixed:
        content = line.text;
        return true;
    case Line::Kind::Code: {
        const std::string_view *t =
            line.codes ? findCode(*line.codes, valueAt(arrays, line.array, line.element)) : nullptr;
        // Without a matching text the whole line is dropped, its fixed beginning included, so no
        // half sentence is left on the page.
        if (!t)
            return false;
        content = std::string(line.text) + std::string(*t);
        return true;
    }
    case Line::Kind::Number:
        content = std::string(line.text) +
                  format(valueAt(arrays, line.array, line.element), digits.of(line.digits), Form::Bare);
        return true;
    // Pieces are joined in order into one sentence. With two digits, a comma separator and the
    // unit "тыс. руб.", an amount of -1234567.5 with magnitude set becomes "1 234 567,50 тыс.
    // руб.", and a following piece that starts with a full stop loses that stop.
    case Line::Kind::Parts:
        content.clear();
        for (const Piece &p : line.pieces) {
            switch (p.kind) {
            case Piece::Kind::Text:
                // A sentence's full stop after a unit that ends with one ("тыс. руб.").
                if (!p.text.empty() && p.text.front() == '.' && !content.empty() && content.back() == '.')
                    content += p.text.substr(1);
                else
                    content += p.text;
                break;
            case Piece::Kind::Number: {
                const long double v = valueAt(arrays, p.array, p.element);
                // magnitude drops the sign before formatting, so form sees a value that is not
                // negative; a Signed form would then put "+" before every nonzero number.
                const std::string number = format(p.magnitude ? std::fabs(v) : v, digits.of(p.digits), p.form);
                if (p.amount) {
                    content += grouped(number);
                    if (!digits.unit.empty())
                        content += std::string(kNoBreakSpace) + digits.unit;
                } else {
                    content += number;
                }
                break;
            }
            case Piece::Kind::Code: {
                const std::string_view *t = p.codes ? findCode(*p.codes, valueAt(arrays, p.array, p.element)) : nullptr;
                // Unlike a Code line, an unmatched code inside a sentence becomes a dash and the
                // rest of the sentence stays.
                content += t ? *t : std::string_view("-");
                break;
            }
            }
        }
        return true;
    case Line::Kind::Picture:
        return false;   // a picture, not a text
    }
    return false;
}

// A line given only for some codes of a value says nothing for the others.
bool lineShown(const Line &line, const std::vector<std::vector<long double>> &arrays)
{
    if (line.onlyFor.empty())
        return true;
    // The condition value is rounded before it is compared, so 1.9999 matches an entry 2. NAN
    // equals no entry and hides the line, while an index outside the arrays reads as 0 and matches
    // an entry 0.
    const long double code = valueAt(arrays, line.whenArray, line.whenElement);
    return std::any_of(line.onlyFor.begin(), line.onlyFor.end(),
                       [&](int c) { return static_cast<long double>(c) == std::nearbyint(code); });
}

// A page in its own markup: one table, its rows between the given tags.
void appendMarked(std::string &out, const Markup &m, const Table &table,
                  const std::vector<std::vector<long double>> &arrays, const Digitcounts &digits)
{
    out += m.tableHead;
    // The search for the last data row skips other kinds, so a raw row at the end does not take
    // lastRowClose away from the last row with values. Without data rows, last stays past the end
    // and matches nothing.
    size_t last = table.rows.size();
    for (size_t r = 0; r < table.rows.size(); ++r)
        if (table.rows[r].kind == Row::Kind::Data)
            last = r;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const Row &row = table.rows[r];
        // Rows of other kinds bring all their own tags in the label; rowOpen and rowClose are not
        // put around them.
        if (row.kind != Row::Kind::Data) {
            out += row.label;
            continue;
        }
        out += m.rowOpen;
        out += row.label;
        out += m.labelClose;
        for (size_t c = 0; c < row.cells.size(); ++c) {
            // A cell's own opening tags win over the column's. The last entry of cellOpen serves
            // all further columns: with two entries and four cells, the entries used are 0, 1, 1,
            // 1.
            if (!row.cells[c].open.empty())
                out += row.cells[c].open;
            else if (!m.cellOpen.empty())
                out += m.cellOpen[std::min(c, m.cellOpen.size() - 1)];
            out += cellText(row.cells[c], arrays, digits);
            // cellClose stands between cells. The last cell is closed by rowClose or lastRowClose,
            // so those texts must contain its closing tags as well as the row's.
            if (c + 1 < row.cells.size())
                out += m.cellClose;
        }
        out += r == last ? m.lastRowClose : m.rowClose;
    }
    out += m.tail;
}

// Builds one table of the common frame in order: caption row, header rows, body rows, then the
// lines below it. Texts of the description are inserted as markup without escaping; of the page's
// values, appendCell and lineText supply the formatted text.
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
            // A span of 1 is the HTML default and is left out.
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
        // A raw row is copied as it is, so its label has to hold complete row tags.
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
        // Tested before the kind of line is looked at, so a condition can hide a picture as well
        // as a text.
        if (!lineShown(line, arrays))
            continue;
        // Pictures are written here because lineText returns false for them. The text serves both
        // as the alt attribute and as the caption below, so it has to be valid in both places.
        if (line.kind == Line::Kind::Picture) {
            out += "<p align=\"center\"><img src=\"";
            out += line.source;
            out += "\" alt=\"";
            out += line.text;
            out += "\"><br><font size=\"2\" face=\"Arial\">";
            out += line.text;
            out += "</font></p>\n";
            continue;
        }
        std::string content;
        if (!lineText(line, arrays, digits, content))
            continue;   // this code says nothing below the table
        // Outside the table the page's style does not reach: the same family as in it.
        out += "<p align=\"left\"><font size=\"2\" face=\"Arial\">";
        out += content;
        out += "</font></p>\n";
    }
}

// ---- the page's data ------------------------------------------------------

void jsonString(std::string &out, std::string_view utf8)
{
    // Quotes and escapes a UTF-8 text for JSON; bytes of multi-byte characters pass through
    // unchanged.
    out += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// The JSON number of a number as the page shows it ("+1500,00" gives
// 1500.00), or empty when the text is no number ("-", a mark, NAN).
std::string jsonNumber(std::string_view shown)
{
    const char sep = decimalSeparator();
    std::string out;
    size_t i = 0;
    // JSON allows no leading plus, so it is dropped and just the minus is kept.
    if (i < shown.size() && (shown[i] == '+' || shown[i] == '-')) {
        if (shown[i] == '-')
            out += '-';
        ++i;
    }
    // Copies a run of digits and tells whether there was one. JSON needs digits before the point,
    // after it and in the exponent, so each part calls this and gives up on an empty run; that is
    // how a lone "-" ends as no number.
    const auto digits = [&] {
        const size_t from = i;
        while (i < shown.size() && shown[i] >= '0' && shown[i] <= '9')
            out += shown[i++];
        return i > from;
    };
    if (!digits())
        return {};
    if (i < shown.size() && shown[i] == sep) {
        out += '.';
        ++i;
        if (!digits())
            return {};
    }
    if (i < shown.size() && shown[i] == 'E') {
        out += 'E';
        ++i;
        if (!digits())
            return {};
    }
    // Anything left over makes the text no number: "10%" stops at the percent sign and gives an
    // empty string, not 10.
    return i == shown.size() ? out : std::string();
}

// Keeps both the number and the text as shown, so a reader of the data can tell a dash from a
// zero. With a comma separator "+1500,00" gives the value 1500.00, and "-" gives null; the text
// stays the same as on the page in both cases.
void jsonCell(std::string &out, std::string_view shown)
{
    const std::string number = jsonNumber(shown);
    out += "{\"value\": ";
    out += number.empty() ? std::string("null") : number;
    out += ", \"text\": ";
    jsonString(out, shown);
    out += '}';
}

// Turns the separate texts of one piece of markup into a single caption, with one space between
// them.
std::string joined(const std::vector<std::string> &texts)
{
    std::string all;
    for (const std::string &t : texts) {
        if (!all.empty())
            all += ' ';
        all += t;
    }
    return all;
}

// A table's data: rows of sections and of values, the lines below.
struct TableData {
    // These are plain texts, which jsonList quotes. The rows and lines below are finished JSON and
    // must be listed without quoting, or they would be escaped twice.
    std::vector<std::string> headings;
    std::vector<std::string> rows;    // each a JSON object
    std::vector<std::string> lines;   // each a JSON object
};

// Each text becomes a row of its own, so an empty list adds no row.
void addSections(TableData &data, const std::vector<std::string> &texts)
{
    for (const std::string &t : texts) {
        std::string row = "{\"section\": ";
        jsonString(row, t);
        row += '}';
        data.rows.push_back(std::move(row));
    }
}

void addDataRow(TableData &data, const std::string &caption, const std::vector<std::string_view> &codes,
                const std::vector<std::string> &cells)
{
    std::string row = "{\"caption\": ";
    jsonString(row, caption);
    // The key "lines" here holds the row's line codes and is left out when there are none; it is
    // not the list of texts below the table, which has the same name one level up.
    if (!codes.empty()) {
        row += ", \"lines\": [";
        for (size_t i = 0; i < codes.size(); ++i) {
            if (i)
                row += ", ";
            jsonString(row, codes[i]);
        }
        row += ']';
    }
    row += ", \"cells\": [";
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i)
            row += ", ";
        jsonCell(row, cells[i]);
    }
    row += "]}";
    data.rows.push_back(std::move(row));
}

void addLine(TableData &data, std::string_view text)
{
    std::string line = "{\"text\": ";
    jsonString(line, text);
    line += '}';
    data.lines.push_back(std::move(line));
}

// A table of the common frame: its description says everything.
TableData framedData(const Table &table, const std::vector<std::vector<long double>> &arrays,
                     const Digitcounts &digits)
{
    TableData data;
    // Header rows are flattened into one list, one entry per header cell. A cell without visible
    // text still adds an empty entry, so the entries keep step with the cells of the description.
    for (const std::vector<HeaderCell> &headerRow : table.header)
        for (const HeaderCell &h : headerRow)
            data.headings.push_back(joined(visibleTexts(h.text)));
    for (const Row &row : table.rows) {
        if (row.kind != Row::Kind::Data) {
            addSections(data, visibleTexts(row.label));
            continue;
        }
        std::vector<std::string> cells;
        for (const Cell &cell : row.cells)
            cells.push_back(cellText(cell, arrays, digits));
        addDataRow(data, joined(visibleTexts(row.label)), row.lineCodes, cells);
    }
    for (const Line &line : table.lines) {
        std::string content;
        // Both tests are the ones appendTable makes, so the data holds the lines that the page
        // shows. Pictures drop out because lineText returns false for them.
        if (lineShown(line, arrays) && lineText(line, arrays, digits, content))
            addLine(data, joined(visibleTexts(content)));
    }
    return data;
}

// A table in its page's own markup: the captions are the visible texts of
// the fixed markup around the values. A row's label may also close a
// section heading before it; texts inside a cell's own tags are cells of
// the row (the liabilities' group names of 2-04), as are those after the
// row's last value (cells that always show "-").
TableData markedData(const Markup &m, const PageDef &page, const Table &table,
                     const std::vector<std::vector<long double>> &arrays, const Digitcounts &digits)
{
    TableData data;
    // The page's caption can stand inside the table head; it is left out here because pageData
    // writes it in a field of its own.
    for (std::string &t : visibleTexts(m.tableHead))
        if (t != page.caption)
            data.headings.push_back(std::move(t));
    // Has to follow the same rule as appendMarked: the choice between lastRowClose and rowClose
    // below decides which texts end up as cells.
    size_t last = table.rows.size();
    for (size_t r = 0; r < table.rows.size(); ++r)
        if (table.rows[r].kind == Row::Kind::Data)
            last = r;
    const auto append = [](std::vector<std::string> &to, std::string_view markup) {
        for (std::string &t : visibleTexts(markup))
            to.push_back(std::move(t));
    };
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const Row &row = table.rows[r];
        // Gathers the visible texts up to the first value. The last one is the row's caption,
        // earlier ones are section headings: a label "Активы</td></tr><tr><td>Касса" gives the
        // section "Активы" and the caption "Касса".
        std::vector<std::string> label = visibleTexts(m.rowOpen);
        append(label, row.label);
        append(label, m.labelClose);
        // appendMarked writes just the label for such a row, so the texts collected from rowOpen
        // and labelClose are not used here.
        if (row.kind != Row::Kind::Data) {
            addSections(data, visibleTexts(row.label));
            continue;
        }
        std::string caption;
        if (!label.empty()) {
            caption = label.back();
            label.pop_back();
        }
        addSections(data, label);
        std::vector<std::string> cells;
        // Walks the markup in the order in which appendMarked writes it, so texts between values
        // land among the cells where the page shows them.
        for (size_t c = 0; c < row.cells.size(); ++c) {
            if (!row.cells[c].open.empty())
                append(cells, row.cells[c].open);
            else if (!m.cellOpen.empty())
                append(cells, m.cellOpen[std::min(c, m.cellOpen.size() - 1)]);
            cells.push_back(cellText(row.cells[c], arrays, digits));
            if (c + 1 < row.cells.size())
                append(cells, m.cellClose);
        }
        append(cells, r == last ? m.lastRowClose : m.rowClose);
        addDataRow(data, caption, row.lineCodes, cells);
    }
    // appendMarked writes no table lines, just the tail, so the texts of the tail become the lines
    // of the data.
    for (const std::string &t : visibleTexts(m.tail))
        addLine(data, t);
    return data;
}

// Writes a JSON array with one item per line, quoting the items when strings is set. An empty list
// stays on one line as [].
void jsonList(std::string &out, const std::vector<std::string> &items, bool strings, const char *indent)
{
    if (items.empty()) {
        out += "[]";
        return;
    }
    out += "[\n";
    for (size_t i = 0; i < items.size(); ++i) {
        out += indent;
        if (strings)
            jsonString(out, items[i]);
        else
            out += items[i];
        out += i + 1 < items.size() ? ",\n" : "\n";
    }
    // The closing bracket stands two spaces left of the items: an indent of eight puts it at six.
    // The indent must therefore have at least two characters.
    out += std::string_view(indent).substr(2);
    out += ']';
}

} // namespace

// Splits markup into the texts a reader sees, in one pass. Any tag except a line break ends the
// current text; a line break counts as a space. "<td>Итого<br>актив</td><td>&nbsp;</td>" gives the
// single entry "Итого актив": the second cell holds nothing but a space and adds no entry.
std::vector<std::string> visibleTexts(std::string_view markup)
{
    std::vector<std::string> texts;
    std::string current;
    // A space is remembered and written just before the next visible character, so leading,
    // trailing and repeated spaces disappear.
    bool blank = false;
    const auto put = [&](char c) {
        if (c == ' ') {
            blank = true;
            return;
        }
        if (blank && !current.empty())
            current += ' ';
        blank = false;
        current += c;
    };
    const auto end = [&] {
        if (!current.empty())
            texts.push_back(std::move(current));
        // A string that has been moved from has no specified content, so it is cleared before the
        // next text is collected.
        current.clear();
        blank = false;
    };
    static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
        {"&nbsp;", " "}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}};
    for (size_t i = 0; i < markup.size();) {
        const char c = markup[i];
        if (c == '<') {
            // A tag that is not closed swallows the rest of the markup; setting i to the end stops
            // the loop.
            const size_t close = markup.find('>', i);
            const std::string_view tag = markup.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1);
            // The comparison is exact and in lower case: a break with attributes or capitals ends
            // the text like any other tag.
            if (tag == "br" || tag == "br/" || tag == "br /")
                put(' ');
            else
                end();
            i = close == std::string_view::npos ? markup.size() : close + 1;
            continue;
        }
        if (c == '&') {
            bool known = false;
            for (const auto &[entity, text] : kEntities) {
                // The decoded character is not scanned again, so "&amp;lt;" gives the text "&lt;"
                // and no tag can arise from an entity. An entity not in the list falls through and
                // is copied character by character.
                if (markup.substr(i, entity.size()) == entity) {
                    put(text[0]);
                    i += entity.size();
                    known = true;
                    break;
                }
            }
            if (known)
                continue;
        }
        put(c == '\n' || c == '\r' || c == '\t' ? ' ' : c);
        ++i;
    }
    end();
    return texts;
}

std::string pageData(const PageDef &page, const std::vector<std::vector<long double>> &arrays,
                     int decimals, const char *firmName, const char *periodText,
                     const char *currencyUnit, int coefPrecision, int percentPrecision)
{
    // This unit is HTML-escaped because lineText puts it into markup, which visibleTexts decodes
    // again. The unit, firm and period fields below take the caller's text without HTML escaping,
    // as jsonString does all that JSON needs.
    const Digitcounts digits{decimals, coefPrecision, percentPrecision, unitText(currencyUnit)};
    const auto text = [](const char *cp1251) {
        // A null pointer becomes an empty string, so the fields are present in every page's data.
        return kesti::shared::cp1251::toUtf8(cp1251 ? std::string_view(cp1251) : std::string_view());
    };
    std::string out = "{\n  \"page\": ";
    jsonString(out, page.file);
    out += ",\n  \"caption\": ";
    jsonString(out, page.caption);
    out += ",\n  \"firm\": ";
    jsonString(out, text(firmName));
    out += ",\n  \"period\": ";
    jsonString(out, text(periodText));
    out += ",\n  \"unit\": ";
    jsonString(out, text(currencyUnit));
    out += ",\n  \"tables\": [";
    for (size_t t = 0; t < page.tables.size(); ++t) {
        const Table &table = page.tables[t];
        // The same choice between markup and common frame as in writeDescribed, so the data
        // follows the layout the page was written in.
        const TableData data = page.markup ? markedData(*page.markup, page, table, arrays, digits)
                                           : framedData(table, arrays, digits);
        out += t ? ",\n    {" : "\n    {";
        out += "\n      \"headings\": ";
        jsonList(out, data.headings, true, "        ");
        out += ",\n      \"rows\": ";
        jsonList(out, data.rows, false, "        ");
        out += ",\n      \"lines\": ";
        jsonList(out, data.lines, false, "        ");
        out += "\n    }";
    }
    out += page.tables.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// Looks up the text for a code that arrives as a floating-point value. The result points into the
// given list, so it must not be used after that list is gone; null means no text for this code.
const std::string_view *findCode(const CodeTexts &texts, long double code)
{
    // NAN and infinities stand for no code and are turned away before the rounding.
    if (!std::isfinite(code))
        return nullptr;
    // Rounding absorbs small errors of the caller's arithmetic: 2.9999 finds the text of code 3.
    // If a code is listed twice, the first entry is used.
    const long double rounded = std::nearbyint(code);
    for (const CodeText &t : texts)
        if (static_cast<long double>(t.code) == rounded)
            return &t.text;
    return nullptr;
}

// Checks a description without any values and returns one message per fault, an empty list when it
// finds none. It matters because valueAt quietly reads 0 for a wrong index: without this check a
// slip in a description would show up just as a plausible zero on the page.
std::vector<std::string> checkPage(const PageDef &page)
{
    std::vector<std::string> faults;
    // Table and row numbers count from 0; for a header fault the row is the header row.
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
        // busy[c] counts the header rows, from the current one on, that are still covered in
        // column c. In a table of three columns, a first row with a cell of rowspan 2 and one of
        // colspan 2 gives 2, 1, 1; after the row that is 1, 0, 0, so the second row has to fill
        // columns 1 and 2.
        for (size_t h = 0; h < table.header.size(); ++h) {
            size_t col = 0;
            for (const HeaderCell &cell : table.header[h]) {
                // Columns held by a cell from a row above are passed over, as a browser does when
                // it places the next cell.
                while (col < busy.size() && busy[col] > 0)
                    ++col;
                for (int k = 0; k < cell.colspan; ++k, ++col) {
                    // Leaving the loop here reports a cell that is too wide once, not once for
                    // each surplus column.
                    if (col >= busy.size()) {
                        faults.push_back(where(t, h) + "header wider than the table");
                        break;
                    }
                    busy[col] = cell.rowspan;
                }
            }
            for (size_t c = 0; c < busy.size(); ++c) {
                // A column at 0 was reached by no cell of this row or of one above. The others use
                // up one row of their span.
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
            // The row's label takes the first column, so a table of five columns needs four cells
            // in each data row.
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
            // Fixed lines and pictures read no values; lines made of parts are checked piece by
            // piece below.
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

namespace {

// The page's data beside the page just put in place ("Temp/2-02.json"),
// so that a failed page leaves the earlier data with the earlier page.
std::string withData(std::string written, const PageDef &page, const std::vector<std::vector<long double>> &arrays,
               int decimals, const char *firmName, const char *periodText, const char *currencyUnit,
               int coefPrecision, int percentPrecision)
{
    const std::string data = pageData(page, arrays, decimals, firmName, periodText, currencyUnit,
                                      coefPrecision, percentPrecision);
    // The page has already been renamed into place by now. A failure here still fails the whole
    // call, while the new page stays and the earlier data file remains beside it.
    if (const int code = kesti::shared::replaceFile(written + ".json", data))
        throw IoError{code};
    return written;
}

} // namespace

namespace {

// The description with the unit in place of its marks; the texts it points
// into are kept in `keep`. The page itself when it has no mark.
const PageDef &withUnit(const PageDef &page, const char *currencyUnit, PageDef &local,
                        std::deque<std::string> &keep)
{
    // Header texts and row labels are the places where the mark is looked for and replaced; cells,
    // lines and the page's own markup are left as they are.
    const auto marked = [](std::string_view t) { return t.find(kUnitMark) != std::string_view::npos; };
    bool any = false;
    for (const Table &t : page.tables) {
        for (const std::vector<HeaderCell> &r : t.header)
            for (const HeaderCell &h : r)
                any = any || marked(h.text);
        for (const Row &r : t.rows)
            any = any || marked(r.label);
    }
    if (!any)
        return page;
    const std::string unit = unitText(currencyUnit);
    // The comma belongs to the replacement, so a blank unit removes the mark without leaving
    // punctuation behind.
    const std::string suffix = unit.empty() ? std::string() : ", " + unit;
    const auto replaced = [&](std::string_view &t) {
        if (!marked(t))
            return;
        std::string s(t);
        // The search goes on behind the inserted text, so a unit that itself contained the mark
        // could not keep the loop running for ever.
        for (size_t at = s.find(kUnitMark); at != std::string::npos; at = s.find(kUnitMark, at + suffix.size()))
            s.replace(at, kUnitMark.size(), suffix);
        // The view has to point at text that stays put. A deque does not move its elements when it
        // grows at the end; in a vector, short strings would move with each reallocation and leave
        // earlier views dangling.
        t = keep.emplace_back(std::move(s));
    };
    // The shared description is left unchanged and can be used again with another unit. Texts
    // without a mark still point at the original's text, which must therefore outlive the copy.
    local = page;
    for (Table &t : local.tables) {
        for (std::vector<HeaderCell> &r : t.header)
            for (HeaderCell &h : r)
                replaced(h.text);
        for (Row &r : t.rows)
            replaced(r.label);
    }
    return local;
}

} // namespace

// Writes one page and then its data file. The page's text is composed in memory and reaches its
// final name in finish(); an exception before that destroys the Page object, which drops the
// unfinished file.
std::string writeDescribed(const PageDef &described, const std::vector<std::vector<long double>> &arrays,
                           int decimals, const char *firmName, const char *periodText,
                           const char *currencyUnit, int coefPrecision, int percentPrecision)
{
    // Both have to live until the end of the function: page may refer to local, and the texts in
    // local point into keep.
    PageDef local;
    std::deque<std::string> keep;
    // From here on page is used instead of described, so the HTML and the JSON data carry the same
    // unit texts.
    const PageDef &page = withUnit(described, currencyUnit, local, keep);
    const std::string file(page.file);
    Page out(file.c_str());
    const Digitcounts digits{decimals, coefPrecision, percentPrecision, unitText(currencyUnit)};
    std::string body;
    body.reserve(16 * 1024);
    if (page.markup) {
        writeLines(out, page.markup->head);
        out.titleBlock(firmName, periodText, currencyUnit, page.markup->titleLinePerPiece);
        for (const Table &table : page.tables)
            appendMarked(body, *page.markup, table, arrays, digits);
        writeLines(out, body);
        // finish() is evaluated as an argument, so the page is in place before withData starts on
        // the data file.
        return withData(out.finish(), page, arrays, decimals, firmName, periodText, currencyUnit,
                        coefPrecision, percentPrecision);
    }
    writeLines(out, kHead);
    out.titleBlock(firmName, periodText, currencyUnit);
    // Several tables follow each other in one body, each with its own lines below it; the closing
    // tags come once, after the last table.
    for (const Table &table : page.tables)
        appendTable(body, page, table, arrays, digits);
    body += kTail;
    writeLines(out, body);
    return withData(out.finish(), page, arrays, decimals, firmName, periodText, currencyUnit,
                    coefPrecision, percentPrecision);
}

} // namespace kestirep::generic
