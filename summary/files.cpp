// The table across firms as text, CSV, JSON and XLSX (libxlsxwriter).
#include "summary/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <charconv>
#include <clocale>
#include <locale.h>
#include <cmath>
#include <map>

namespace kesti::summary {

namespace {

using K = ColumnKind;

QString utf8(const char *s) { return QString::fromUtf8(s); }

Cell numberCell(double v)
{
    Cell c;
    c.empty = false;
    c.number = v == 0 ? 0 : v;   // never "-0"
    return c;
}
// A value that is not ok gives a cell left empty, which each output then marks in its own way:
// "-", an empty field, null or no cell at all.
Cell valueCell(const Value &v) { return v.ok ? numberCell(double(v.v)) : Cell(); }
// `shown` tells a count that was worked out from one that was not, so a real 0 can still be
// printed while a missing count stays empty.
Cell countCell(int n, bool shown) { return shown ? numberCell(n) : Cell(); }
Cell textCell(const QString &s)
{
    Cell c;
    c.empty = s.isEmpty();
    c.text = s;
    return c;
}
// An invalid date must end as an empty cell: the writers test `empty` first and then take the day,
// month and year without checking them.
Cell dateCell(const QDate &d)
{
    Cell c;
    c.empty = !d.isValid();
    c.date = d;
    return c;
}

// The error text doubles as the row's state: assemble() fills it when the period's figures are
// missing or failed.
bool computed(const FirmRow &r) { return r.error.isEmpty(); }

// Goes byte by byte over the UTF-8 text. Bytes of Russian letters are 0x80 and above and pass
// unchanged; the cast to unsigned char keeps them from comparing as negative and falling under the
// 0x20 test.
std::string jsonString(const QString &s)
{
    std::string out = "\"";
    for (const char ch : s.toStdString()) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

// Serves both CSV and plain text, which differ in the decimal separator and the mark for an empty
// cell. Emptiness is tested before the kind, so an invalid date is not formatted.
std::string cellText(const Cell &c, ColumnKind kind, char separator, const char *empty)
{
    if (c.empty)
        return empty;
    if (kind == K::Date)
        return c.date.toString(QStringLiteral("dd.MM.yyyy")).toStdString();
    if (kind == K::Text)
        return c.text.toStdString();
    return numberText(c.number, separator);
}

// A CSV field: quoted when it holds the separator, a quote or a line break.
std::string csvField(const std::string &s)
{
    // The separator is ";", so a number with a decimal comma such as 12,5 needs no quotes.
    if (s.find_first_of(";\"\r\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// Headings and cells both walk columns(), so they stay aligned. Lines end with CR LF, the CSV
// convention. `other` goes to heading(), which then leaves the table's unit out.
void csvRows(std::string &out, const FirmTable &t, const std::vector<FirmRow> &rows, bool other)
{
    for (size_t c = 0; c < columns().size(); ++c)
        out += (c ? ";" : "") + csvField(heading(t, c, other).toStdString());
    out += "\r\n";
    for (const FirmRow &r : rows) {
        for (size_t c = 0; c < columns().size(); ++c)
            out += (c ? ";" : "") + csvField(cellText(cell(r, c), columns()[c].kind, ',', ""));
        out += "\r\n";
    }
}

// Each object carries the same keys, with null for an empty cell, so a consumer need not test
// whether a key is there. Numbers take a point here whatever the CSV uses.
void jsonRows(std::string &out, const std::vector<FirmRow> &rows)
{
    out += "[";
    for (size_t i = 0; i < rows.size(); ++i) {
        const FirmRow &r = rows[i];
        // The comma goes before each object but the first, which leaves none trailing after the
        // last.
        out += i ? ",\n    {" : "\n    {";
        for (size_t c = 0; c < columns().size(); ++c) {
            const ColumnDef &d = columns()[c];
            const Cell v = cell(r, c);
            out += std::string(c ? ", " : "") + "\"" + d.key + "\": ";
            if (v.empty)
                out += "null";
            else if (d.kind == K::Text)
                out += jsonString(v.text);
            else if (d.kind == K::Date)
                out += "\"" + v.date.toString(Qt::ISODate).toStdString() + "\"";
            else
                out += numberText(v.number, '.');
        }
        // The next two keys are no columns of the table, so the JSON alone carries them: the
        // counts behind the Beaver group, and the period the changes were taken against.
        out += ", \"beaverCounts\": [" + std::to_string(r.beaver[0]) + ", " + std::to_string(r.beaver[1]) + ", " +
               std::to_string(r.beaver[2]) + "]";
        // 0 stands for no usable previous period and is written as null.
        out += ", \"previousMasId\": " + (r.previousMasId ? std::to_string(r.previousMasId) : std::string("null"));
        out += "}";
    }
    out += rows.empty() ? "]" : "\n  ]";
}

// An Excel number format of `decimals` places with thousands grouped.
std::string numberFormat(int decimals, bool grouped)
{
    // 2 decimals grouped give "#,##0.00", 0 ungrouped give "0". The comma and point are the format
    // language's own signs; the spreadsheet shows the separators of its user's locale.
    std::string f = grouped ? "#,##0" : "0";
    if (decimals > 0)
        f += "." + std::string(size_t(decimals), '0');
    return f;
}

// The book owns the formats; the pointers here are borrowed and end with workbook_close(). The
// struct closes nothing itself, so xlsxBytes() must do it on each path once the book exists.
struct Workbook {
    lxw_workbook *book = nullptr;
    std::map<std::pair<int, bool>, lxw_format *> formats;
    lxw_format *bold = nullptr, *date = nullptr;

    lxw_format *number(int decimals, bool grouped)
    {
        // operator[] puts a null pointer in for a new pair, and the reference lets the new format
        // land in the map. Cells with equal decimals and grouping thus share one format.
        auto &f = formats[{decimals, grouped}];
        if (!f) {
            f = workbook_add_format(book);
            format_set_num_format(f, numberFormat(decimals, grouped).c_str());
        }
        return f;
    }
};

// The library reports failure by return code; this turns it into an Error, which makes sheet()
// leave at the first failed cell.
void check(lxw_error e)
{
    if (e != LXW_NO_ERROR)
        throw Error(std::string("Не удалось записать книгу XLSX: ") + lxw_strerror(e));
}

// Writes one sheet: headings in row 0, then the data. It may throw halfway, and the caller then
// has to close the book.
void sheet(Workbook &wb, const char *name, const FirmTable &t, const std::vector<FirmRow> &rows, bool other)
{
    lxw_worksheet *ws = workbook_add_worksheet(wb.book, name);
    if (!ws)
        throw Error("Не удалось добавить лист в книгу XLSX");
    for (size_t c = 0; c < columns().size(); ++c) {
        check(worksheet_write_string(ws, 0, lxw_col_t(c), heading(t, c, other).toUtf8().constData(), wb.bold));
        const ColumnKind k = columns()[c].kind;
        // Widths are in characters: 40 for column 1, the firm's name, 10 for counts and 16 for the
        // rest.
        check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), c == 1 ? 40 : k == K::Count ? 10 : 16, nullptr));
    }
    worksheet_freeze_panes(ws, 1, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const FirmRow &r = rows[i];
        const auto row = lxw_row_t(i + 1);
        for (size_t c = 0; c < columns().size(); ++c) {
            const Cell v = cell(r, c);
            // A skipped cell stays truly blank, so spreadsheet formulas do not take it for a zero.
            if (v.empty)
                continue;
            const ColumnKind k = columns()[c].kind;
            const auto col = lxw_col_t(c);
            if (k == K::Text) {
                check(worksheet_write_string(ws, row, col, v.text.toUtf8().constData(), nullptr));
            } else if (k == K::Date) {
                // A date is stored as a spreadsheet serial number and looks like a date through
                // the wb.date format alone.
                lxw_datetime d{v.date.year(), v.date.month(), v.date.day(), 0, 0, 0};
                check(worksheet_write_datetime(ws, row, col, &d, wb.date));
            } else {
                // The cell keeps the whole double and the format sets the decimals seen. Amounts
                // get grouped thousands; counts, ratios and percentages do not.
                check(worksheet_write_number(ws, row, col, v.number,
                                             wb.number(cellDecimals(r, c), k == K::Amount)));
            }
        }
    }
}

// A ratio or a percentage was rounded to its decimals: the double nearest
// to that decimal, not the product the rounding step left.
Cell decimalCell(const Value &v, int decimals)
{
    // With 2 decimals, 1.2300000000000002 prints as "1.23" and reads back as the double that
    // numberText() shows as 1.23. Both conversions use the C locale, so the user's decimal comma
    // does not disturb them.
    return v.ok ? numberCell(QString::number(double(v.v), 'f', decimals).toDouble()) : Cell();
}

} // namespace

// The order is a contract: cell() picks its field by position and sheet() widens column 1. A
// column inserted or moved here needs the same change in both.
const std::vector<ColumnDef> &columns()
{
    static const std::vector<ColumnDef> c = {
        {"masId", "MAS_ID", K::Count},
        {"firm", "Организация", K::Text},
        {"inn", "ИНН", K::Text},
        {"start", "Начало периода", K::Date},
        {"end", "Конец периода", K::Date},
        {"unit", "Единица измерения", K::Text},
        {"revenue", "Выручка", K::Amount},
        {"netProfit", "Чистая прибыль (убыток)", K::Amount},
        {"totalAssets", "Итог баланса", K::Amount},
        {"equity", "Капитал и резервы", K::Amount},
        {"currentLiquidity", "Коэффициент текущей ликвидности", K::Ratio},
        {"autonomy", "Коэффициент автономии", K::Ratio},
        {"ratingClass", "Класс финансового состояния", K::Count},
        {"beaverGroup", "Группа по Биверу", K::Count},
        {"failedChecks", "Не выполнено контрольных соотношений", K::Count},
        {"revenueChange", "Изменение выручки", K::Amount},
        {"revenueChangePercent", "Изменение выручки, %", K::Percent},
        {"netProfitChange", "Изменение чистой прибыли", K::Amount},
        {"netProfitChangePercent", "Изменение чистой прибыли, %", K::Percent},
        {"error", "Примечание", K::Text},
    };
    return c;
}

// The case numbers are positions in columns(): 10 and 11 are the ratios, 16 and 18 the
// percentages. Those four are trimmed to their decimals; amounts pass as computed.
Cell cell(const FirmRow &r, size_t column)
{
    const bool ok = computed(r);
    switch (column) {
    case 10: return decimalCell(r.currentLiquidity, cellDecimals(r, column));
    case 11: return decimalCell(r.autonomy, cellDecimals(r, column));
    case 16: return decimalCell(r.revenueChangePercent, cellDecimals(r, column));
    case 18: return decimalCell(r.profitChangePercent, cellDecimals(r, column));
    case 0: return numberCell(r.masId);
    case 1: return textCell(r.firm);
    case 2: return textCell(r.inn);
    case 3: return dateCell(r.start);
    case 4: return dateCell(r.end);
    case 5: return textCell(r.unit);
    case 6: return valueCell(r.revenue);
    case 7: return valueCell(r.netProfit);
    case 8: return valueCell(r.assets);
    case 9: return valueCell(r.equity);
    // A class or group of 0 means none was found and is left empty, whereas 0 failed checks is a
    // result and is shown for any computed row.
    case 12: return countCell(r.ratingClass, ok && r.ratingClass > 0);
    case 13: return countCell(r.beaverGroup, ok && r.beaverGroup > 0);
    case 14: return countCell(r.failedChecks, ok);
    case 15: return valueCell(r.revenueChange);
    case 17: return valueCell(r.profitChange);
    case 19: return textCell(r.error);
    }
    return {};
}

// `column` must be a valid index, as it is not checked. R_K and R_P come from the register as they
// are, so they are held to 0..9 here; an amount's decimals were already limited in assemble().
int cellDecimals(const FirmRow &r, size_t column)
{
    switch (columns()[column].kind) {
    case K::Amount: return r.decimals;
    case K::Ratio: return std::clamp(r.rK, 0, 9);
    case K::Percent: return std::clamp(r.rP, 0, 9);
    default: return 0;
    }
}

// Rows in other units differ among themselves, so their amount headings carry no unit; the unit
// column tells it for each row.
QString heading(const FirmTable &t, size_t column, bool otherUnits)
{
    QString h = utf8(columns()[column].heading);
    if (!otherUnits && columns()[column].kind == K::Amount && !t.options.unit.trimmed().isEmpty())
        h += QStringLiteral(", ") + t.options.unit.trimmed();
    return h;
}

// to_chars ignores the locale and writes the fewest digits that read back equal, so 0.1 gives
// "0.1", or "0,1" with a comma. A double's shortest form fits the buffer with room to spare.
std::string numberText(double v, char separator)
{
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v == 0 ? 0.0 : v);
    std::string s(buf, ec == std::errc() ? end : buf);
    if (separator != '.')
        for (char &c : s)
            if (c == '.')
                c = separator;
    return s;
}

// The lambda appends a heading line and its rows to `out`; it runs a second time when there are
// rows in other units.
std::string plainText(const FirmTable &t)
{
    std::string out;
    const auto rowsOf = [&](const std::vector<FirmRow> &rows, bool other) {
        for (size_t c = 0; c < columns().size(); ++c)
            out += (c ? "\t" : "") + heading(t, c, other).toStdString();
        out += '\n';
        for (const FirmRow &r : rows) {
            for (size_t c = 0; c < columns().size(); ++c) {
                std::string text = cellText(cell(r, c), columns()[c].kind, '.', "-");
                // A tab or line break inside a firm's name or a note would add a field or a line,
                // so each turns into a space.
                for (char &ch : text)
                    if (ch == '\t' || ch == '\n' || ch == '\r')
                        ch = ' ';
                out += (c ? "\t" : "") + text;
            }
            out += '\n';
        }
    };
    rowsOf(t.rows, false);
    if (!t.otherUnits.empty()) {
        out += "\nДругие единицы измерения:\n";
        rowsOf(t.otherUnits, true);
    }
    return out;
}

std::string csvText(const FirmTable &t)
{
    // The byte order mark lets a spreadsheet recognise UTF-8 instead of assuming the system's code
    // page.
    std::string out = "\xEF\xBB\xBF";
    csvRows(out, t, t.rows, false);
    if (!t.otherUnits.empty()) {
        out += "\r\n" + csvField("Другие единицы измерения") + "\r\n";
        csvRows(out, t, t.otherUnits, true);
    }
    return out;
}

// Unlike the text and CSV, the JSON always has "otherUnits", as [] when there are no such rows.
std::string jsonText(const FirmTable &t)
{
    std::string out = "{\n  \"unit\": ";
    out += t.options.unit.trimmed().isEmpty() ? "null" : jsonString(t.options.unit.trimmed());
    out += ",\n  \"year\": " + (t.options.year ? std::to_string(t.options.year) : std::string("null"));
    out += ",\n  \"rows\": ";
    jsonRows(out, t.rows);
    out += ",\n  \"otherUnits\": ";
    jsonRows(out, t.otherUnits);
    out += "\n}\n";
    return out;
}

// The workbook is written to a temporary folder, closed, and read back. `dir` is declared first
// and so destroyed last, after the file object reading from it has closed.
std::string xlsxBytes(const FirmTable &t)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        throw Error("Не удалось создать временную папку для книги XLSX: " + dir.errorString().toStdString());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("summary.xlsx")));
    // The library's own scratch files go to the same folder and disappear with it.
    const QByteArray tmp = QFile::encodeName(dir.path());
    // The library prints numbers with the C library's printf, which follows
    // the locale's decimal separator; a workbook wants points.
    const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    if (!c)
        throw Error("Не удалось записать книгу XLSX: нет локали C");
    // uselocale() changes the calling thread alone, so other threads go on formatting in their own
    // locale.
    const locale_t previous = uselocale(c);
    // Runs on return and on throw. The previous locale goes back first, because a locale must not
    // be freed while the thread uses it.
    struct Restore {
        locale_t previous, c;
        ~Restore()
        {
            uselocale(previous);
            freelocale(c);
        }
    } restore{previous, c};
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char *>(tmp.constData());
    Workbook wb;
    wb.book = workbook_new_opt(path.constData(), &options);
    if (!wb.book)
        throw Error("Не удалось начать книгу XLSX");
    // A fixed creation time (the first of the zip format's dates): the
    // same table gives the same bytes.
    lxw_doc_properties props{};
    // props.title points into this array, so it has to outlive the call that sets the properties.
    QByteArray title = QStringLiteral("Сводная таблица организаций").toUtf8();
    props.title = title.data();
    props.created = 315532800;   // 1980-01-01 00:00:00 UTC
    workbook_set_properties(wb.book, &props);
    wb.bold = workbook_add_format(wb.book);
    format_set_bold(wb.bold);
    format_set_text_wrap(wb.bold);
    wb.date = workbook_add_format(wb.book);
    format_set_num_format(wb.date, "dd.mm.yyyy");
    // Closing the book is what frees it, so a failure in a sheet closes it before going on. The
    // result of that close is dropped in favour of the first error.
    try {
        sheet(wb, "Сводная таблица", t, t.rows, false);
        if (!t.otherUnits.empty())
            sheet(wb, "Другие единицы измерения", t, t.otherUnits, true);
    } catch (...) {
        workbook_close(wb.book);
        throw;
    }
    // The file is put together during the close, so a full disk may show up here, and the file can
    // be read only afterwards.
    check(workbook_close(wb.book));
    QFile f(dir.filePath(QStringLiteral("summary.xlsx")));
    if (!f.open(QIODevice::ReadOnly))
        throw Error("Не удалось прочитать книгу XLSX: " + f.errorString().toStdString());
    const QByteArray bytes = f.readAll();
    // The length is given because a zip file contains zero bytes, at which a plain C string would
    // end.
    return std::string(bytes.constData(), size_t(bytes.size()));
}

} // namespace kesti::summary
