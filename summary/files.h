#pragma once
// The table across firms as text and files: its columns described once
// (the window shows the same), the text kesti-cli prints, CSV as a Russian
// spreadsheet opens it (UTF-8 with BOM, ";", decimal comma), XLSX and
// JSON. Each is a function of the table alone: the same table gives the
// same bytes (no time or machine in them).
#include "summary/summary.h"

#include <QString>
#include <string>
#include <vector>

namespace kesti::summary {

enum class ColumnKind { Count, Text, Date, Amount, Ratio, Percent };

struct ColumnDef {
    const char *key;       // the JSON name
    const char *heading;   // UTF-8
    ColumnKind kind;
};
const std::vector<ColumnDef> &columns();

// One cell: a number (Count, Amount, Ratio, Percent), a text, or a date;
// empty when not computed.
struct Cell {
    bool empty = true;
    double number = 0;
    QString text;
    QDate date;
};
Cell cell(const FirmRow &row, size_t column);
// The decimals a number cell is shown with: DECIMAL of the row for an
// amount, R_K for a ratio, R_P for a percentage, 0 for a count.
int cellDecimals(const FirmRow &row, size_t column);
// The heading of a column, with the table's unit after an amount's when
// the table has one ("Выручка, тыс. руб.").
QString heading(const FirmTable &table, size_t column, bool otherUnits = false);

// A number as the shortest text that reads back as the same double, with
// the given decimal separator.
std::string numberText(double v, char separator);

// kesti-cli summary without a file: a line of headings, a line per row
// (TAB between the cells, "-" for an empty one, numbers with a point),
// then the rows in other units after the line "Другие единицы измерения:".
std::string plainText(const FirmTable &table);
std::string csvText(const FirmTable &table);
std::string jsonText(const FirmTable &table);
// The workbook's bytes: a sheet of the rows, the first row frozen, and one
// more of the rows in other units when there are any. Throws Error.
std::string xlsxBytes(const FirmTable &table);

} // namespace kesti::summary
