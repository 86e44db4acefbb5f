#pragma once
// The seven statement entry windows described as data: tabs, rows, value
// columns and the tables behind them. No widgets here; one generic window
// (entry/ui/entrywindow.h) builds every layout, and tests and benchmarks
// read the same data. What a cell is (entered, calculated, a cross mark or
// nothing) comes from the catalogue's kind of its column in its table, so
// the layouts never repeat what the catalogue knows.
#include "data/catalogue.h"

#include <string_view>
#include <vector>

namespace kesti {

enum class CellKind {
    Entered,     // white, editable, bound to a stored line
    Calculated,  // grey, bold, read-only, bound to a calculated line
    Cross,       // the column does not apply to the line: a letter, no cell
    Empty,       // nothing at all
};

// The period date that a column heading shows.
enum class HeadingDate { None, Start, End };

struct EntryColumn {
    std::string_view table;      // "BALANS_OLD"
    std::string_view heading;    // "" when the heading is the date alone
    HeadingDate date;            // shown as the heading, or under it
};

enum class RowKind {
    Line,      // name, code and one cell per column
    Heading,   // a plain text row without cells ("в том числе:")
    Section,   // a bold, embossed section heading without cells
};

struct EntryRow {
    RowKind kind;
    std::string_view code;       // "110"; "" where the line has none
    std::string_view field;      // the column every cell of the row is bound to
    std::string_view caption;    // the line's name (the catalogue's caption of field)
    bool indented = false;       // a sub-line
    bool bold = false;           // name and cells in bold
    bool index = false;          // the quarter's inflation index: peach, general number format
    bool crossAbsent = false;    // a column whose table lacks the line shows the cross mark
    bool typedNegative = false;  // printed in brackets on the paper form: typed with a minus
};

struct EntryTab {
    std::string_view title;              // "" for a window without tabs
    std::string_view lineHeading;        // "Наименование строки"
    std::vector<EntryColumn> columns;    // left to right
    bool runsCalc = false;               // a cell receiving the focus runs Calc
    std::vector<EntryRow> rows;
};

// What Esc does in a window.
enum class EscAction { Cancel, Exit };

// The recalculation a window runs whenever one of its cells gets the focus.
enum class CalcKind { None, Form3, Form5 };

struct EntryLayout {
    std::string_view name;               // class name, "TBAL_FORM"
    std::string_view caption;            // window title
    std::string_view showAction;         // main-window action that opens it
    int width = 0;                       // client area; 0: from the contents
    int height = 0;
    bool sizeable = false;               // sizeable frame at its designed position
    std::string_view cross;              // the cross-mark letter: Latin "X" or Cyrillic "Х"
    EscAction esc = EscAction::Exit;
    CalcKind calc = CalcKind::None;
    bool headerPerTab = false;           // each tab carries its own column header row
    bool tabs = true;                    // false: a single page without tabs
    std::string_view note;               // a note below the tabs
    std::vector<std::string_view> openOrder;   // every table of the window, put into editing in this order
    std::vector<std::string_view> postOrder;   // Save and Cancel, in order
    std::vector<std::string_view> calcTables;  // Calc: closing tables edited and posted
    std::vector<EntryTab> pages;
};

// The seven windows, in the order start-up creates them.
const std::vector<EntryLayout> &entryLayouts();
const EntryLayout *findEntryLayout(std::string_view name);   // nullptr when unknown
const EntryLayout &entryLayout(std::string_view name);       // throws std::out_of_range

// A cell of a line in one column: its kind and, for a bound cell, the
// catalogue column it shows (index into table->columns).
struct EntryCell {
    CellKind kind = CellKind::Empty;
    const Table *table = nullptr;
    int column = -1;
};
EntryCell entryCell(const EntryRow &row, const EntryColumn &column);

} // namespace kesti
