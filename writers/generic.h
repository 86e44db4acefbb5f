#pragma once
// One writer for pages described as data: the page names its arrays, its
// tables (caption row, header rows, rows of cells) and the lines below each
// table; writeDescribed() turns such a description and the caller's arrays into
// the page file. Head lines, title block, number forms, windows-1251 and
// CR LF are those of common.h. Every page of the library goes through it:
// the further analyses' pages (pagedefs/) in the common frame, the first
// ten (pages/) each in its own fixed markup.
#include "writers/common.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <string_view>
#include <vector>

namespace kestirep::generic {

// Which of the caller's digit counts a number uses, or a fixed one.
enum class Digits : uint8_t { Money, Coef, Percent, Zero, One };

// Fixed texts chosen by a small integer code that travels in an array.
struct CodeText {
    int code;
    std::string_view text;   // UTF-8
};
using CodeTexts = std::vector<CodeText>;
// The text of `code`, or nullptr when the list has none for it.
const std::string_view *findCode(const CodeTexts &texts, long double code);

struct Cell {
    enum class Kind : uint8_t {
        Number,   // element `element` of array `array`, right-aligned
        Code,     // element of an array mapped through `codes`; "-" without a text
        Text,     // a fixed text, centred
        TextLeft, // a fixed text, left-aligned (norms, formulas)
    };
    Kind kind = Kind::Text;
    uint8_t array = 0;
    uint16_t element = 0;
    Digits digits = Digits::Money;
    Form form = Form::Plain;
    const CodeTexts *codes = nullptr;
    std::string_view text;
    std::string_view open;   // a page with a Markup: this cell's own tags before its text
    // A number whose 0 is a figure ("0"); a value that is not there
    // travels as NaN and shows "-".
    bool zeroShown = false;
};

// Cell builders.
inline Cell number(int array, int element, Digits digits, Form form)
{
    Cell c;
    c.kind = Cell::Kind::Number;
    c.array = static_cast<uint8_t>(array);
    c.element = static_cast<uint16_t>(element);
    c.digits = digits;
    c.form = form;
    return c;
}
inline Cell numberOrNone(int array, int element, Digits digits, Form form)
{
    Cell c = number(array, element, digits, form);
    c.zeroShown = true;
    return c;
}
inline Cell code(int array, int element, const CodeTexts &codes)
{
    Cell c;
    c.kind = Cell::Kind::Code;
    c.array = static_cast<uint8_t>(array);
    c.element = static_cast<uint16_t>(element);
    c.codes = &codes;
    return c;
}
inline Cell text(std::string_view utf8)
{
    Cell c;
    c.text = utf8;
    return c;
}
inline Cell textLeft(std::string_view utf8)
{
    Cell c;
    c.kind = Cell::Kind::TextLeft;
    c.text = utf8;
    return c;
}
// The cell of a value that a row does not have.
inline Cell cross() { return text("Х"); }

struct Row {
    // Raw: the label is markup written as it stands (a page with a Markup).
    enum class Kind : uint8_t { Data, Section, Raw };
    Kind kind = Kind::Data;
    std::string_view label;   // UTF-8; may carry "&nbsp;" indents
    std::vector<Cell> cells;  // the cells after the label
    // The statement lines the row is computed from ("A110"), where the
    // analysis names them; only the page's data file carries them.
    std::vector<std::string_view> lineCodes = {};
};
inline Row section(std::string_view label) { return {Row::Kind::Section, label, {}}; }
inline Row raw(std::string_view markup) { return {Row::Kind::Raw, markup, {}}; }

struct HeaderCell {
    std::string_view text;
    int rowspan = 1;
    int colspan = 1;
};

// A piece of a paragraph (Line::Kind::Parts): a fixed text, a number in a
// form, or the text of a code.
struct Piece {
    enum class Kind : uint8_t { Text, Number, Code };
    Kind kind = Kind::Text;
    std::string_view text;
    uint8_t array = 0;
    uint16_t element = 0;
    Digits digits = Digits::Money;
    Form form = Form::Plain;
    const CodeTexts *codes = nullptr;
    bool magnitude = false;   // Number: the value without its sign
    bool amount = false;      // Number: digits in groups of three, the period's unit after it
};
inline Piece piece(std::string_view utf8)
{
    Piece p;
    p.text = utf8;
    return p;
}
inline Piece pieceNumber(int array, int element, Digits digits, Form form)
{
    Piece p;
    p.kind = Piece::Kind::Number;
    p.array = static_cast<uint8_t>(array);
    p.element = static_cast<uint16_t>(element);
    p.digits = digits;
    p.form = form;
    return p;
}
// A money amount in prose: "2 760 тыс. руб.", or its magnitude ("превышает
// на 2 760 тыс. руб." of a signed difference).
inline Piece pieceAmount(int array, int element, bool magnitude = false)
{
    Piece p = pieceNumber(array, element, Digits::Money, Form::Bare);
    p.amount = true;
    p.magnitude = magnitude;
    return p;
}
inline Piece magnitudeOf(Piece p)
{
    p.magnitude = true;
    return p;
}
inline Piece pieceCode(int array, int element, const CodeTexts &codes)
{
    Piece p;
    p.kind = Piece::Kind::Code;
    p.array = static_cast<uint8_t>(array);
    p.element = static_cast<uint16_t>(element);
    p.codes = &codes;
    return p;
}

struct Line {
    enum class Kind : uint8_t {
        Fixed,   // the text
        Code,    // prefix + the text of the code; no line when the code has none
        Number,  // prefix + the element as a bare number
        Parts,   // the pieces one after the other
        Picture, // the picture `source` (relative to the page) with `text` as its caption
    };
    Kind kind = Kind::Fixed;
    std::string_view text;    // the whole line (Fixed) or its prefix
    uint8_t array = 0;
    uint16_t element = 0;
    const CodeTexts *codes = nullptr;
    Digits digits = Digits::Zero;
    std::vector<Piece> pieces;   // Parts
    std::string_view source;     // Picture
    // When not empty: the line is written only when the code at
    // (whenArray, whenElement) is one of these.
    std::vector<int> onlyFor;
    uint8_t whenArray = 0;
    uint16_t whenElement = 0;
};
inline Line fixedLine(std::string_view utf8)
{
    Line l;
    l.text = utf8;
    return l;
}
inline Line codeLine(int array, int element, const CodeTexts &codes, std::string_view prefix = {})
{
    Line l;
    l.kind = Line::Kind::Code;
    l.text = prefix;
    l.array = static_cast<uint8_t>(array);
    l.element = static_cast<uint16_t>(element);
    l.codes = &codes;
    return l;
}
inline Line numberLine(std::string_view prefix, int array, int element, Digits digits)
{
    Line l;
    l.kind = Line::Kind::Number;
    l.text = prefix;
    l.array = static_cast<uint8_t>(array);
    l.element = static_cast<uint16_t>(element);
    l.digits = digits;
    return l;
}
inline Line partsLine(std::vector<Piece> pieces)
{
    Line l;
    l.kind = Line::Kind::Parts;
    l.pieces = std::move(pieces);
    return l;
}
inline Line pictureLine(std::string_view source, std::string_view caption)
{
    Line l;
    l.kind = Line::Kind::Picture;
    l.text = caption;
    l.source = source;
    return l;
}
// The line, written only when the code at (array, element) is one of `codes`.
inline Line onlyWhen(Line line, int array, int element, std::vector<int> codes)
{
    line.whenArray = static_cast<uint8_t>(array);
    line.whenElement = static_cast<uint16_t>(element);
    line.onlyFor = std::move(codes);
    return line;
}

struct Table {
    int columns = 0;                // label column included
    bool captionRow = true;         // the page's caption over the table
    std::vector<std::vector<HeaderCell>> header;
    std::vector<Row> rows;
    std::vector<Line> lines;        // written after the table
};

// The markup of a page whose bytes are fixed tag by tag: it replaces the
// common frame (head, table opening, caption and header rows, cell tags,
// closing) of its one table. Cells then write only their texts between
// the tags given here. '\n' ends a line of the file.
struct Markup {
    std::string_view head;           // the head lines
    std::string_view tableHead;      // the table's opening, caption and header rows
    std::string_view rowOpen;        // before a row's label
    std::string_view labelClose;     // after the label
    std::vector<std::string_view> cellOpen;   // before the text of each value column
    std::string_view cellClose;      // between one value and the next cell
    std::string_view rowClose;       // after a row's last value
    std::string_view lastRowClose;   // the same for the table's last row
    std::string_view tail;           // after the last row
    bool titleLinePerPiece = false;  // the title block one piece per line
};

// Where the period's unit belongs in a heading or a row's caption: the
// writer puts ", <unit>" there (nothing when the period has none).
inline constexpr std::string_view kUnitMark = "\x1f";

struct PageDef {
    std::string_view file;          // "2-06": written to Temp/2-06
    std::string_view caption;       // the caption row's text
    std::vector<int> arrayLengths;  // elements per array, in argument order
    std::vector<Table> tables;
    const Markup *markup = nullptr; // the page's own markup instead of the common frame
};

// A cell or line that names an array or element the page does not have;
// empty when the description is sound.
std::vector<std::string> checkPage(const PageDef &page);

// The page's content as data (UTF-8 JSON): the title block, each table
// with its headings and rows (caption, line codes, every cell's value as
// the page shows it, null for "-" and for texts, and the text itself), the
// lines below. Numbers are the page's own texts, so the two never disagree;
// the same input gives the same bytes. writeDescribed() writes it beside
// the page as "Temp/<file>.json".
std::string pageData(const PageDef &page, const std::vector<std::vector<long double>> &arrays,
                     int decimals, const char *firmName, const char *periodText,
                     const char *currencyUnit, int coefPrecision, int percentPrecision);

// The visible texts of a piece of markup, in order: tags end a text, <br>
// and runs of blanks become one blank, entities are read.
std::vector<std::string> visibleTexts(std::string_view markup);

// Writes the described page from arrays of the page's lengths, and its
// data beside it; returns the relative path ("Temp/2-06"). Throws IoError.
// kestirep::writePage() (page.h) is the way in; tests reach this directly.
std::string writeDescribed(const PageDef &page, const std::vector<std::vector<long double>> &arrays,
                           int decimals, const char *firmName, const char *periodText,
                           const char *currencyUnit, int coefPrecision, int percentPrecision);

} // namespace kestirep::generic
