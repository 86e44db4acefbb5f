// kesti-cli show DB MAS_ID TABLE: one period's row of one statement table,
// stored and calculated lines alike, one "COLUMN VALUE" line per column.
#include "cli/commands.h"
#include "cli/open.h"
#include "data/catalogue.h"
#include "data/tdb.h"
#include "entry/calculated_lines.h"

#include <QString>
#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <cstdio>
#include <string>
#include <system_error>

namespace kesti::cli {
namespace {

// Plain decimal notation with a point, the shortest text that reads back
// as the same double.
std::string plain(double v)
{
    if (v == 0)
        return "0";   // also for -0
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc())
        return std::to_string(v);
    return std::string(buf, r.ptr);
}

void printLine(std::string_view column, const std::string &value)
{
    std::string line(column);
    if (!value.empty()) {
        line += ' ';
        line += value;
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

} // namespace

int show(const Args &args)
{
    const Command &self = command("show");
    if (args.size() != 3)
        return usage(self);

    int masId = 0;
    if (!parseMasId(args[1], masId))
        return usage(self);

    const Table *def = findTable(QString::fromStdString(args[2]).toUpper().toStdString());
    if (!def || def->set == ColumnSet::Basis)
        return fail("неизвестная таблица: " + args[2]);

    std::unique_ptr<OpenPeriod> opened;
    try {
        opened = std::make_unique<OpenPeriod>(args[0]);
    } catch (const std::exception &e) {
        return fail(e, "не удалось открыть базу данных " + args[0]);
    }
    TDB &db = opened->tdb();
    if (!db.BASIS().locate(masId))
        return fail("нет периода с MAS_ID " + std::to_string(masId));

    TTable &t = db.table(def->name);
    if (!t.isEmpty()) {
        // The companions of a closing table now stand on this period too.
        std::array<double, kMaxLineColumns> row{};
        evaluateCurrent(db, t, row.data());
        const CompiledLines *lines = calculatedLines(def->name);
        for (size_t c = 0; c < def->columns.size(); ++c) {
            const int col = int(c);
            if (lines && std::find(lines->targets.begin(), lines->targets.end(), col) != lines->targets.end())
                printLine(def->columns[c].name, plain(row[c]));
            else
                printLine(def->columns[c].name, t.isNull(col) ? std::string()
                          : def->columns[c].type == ColumnType::Integer
                              ? std::to_string(t.value(col).toLongLong())
                              : plain(t.asDouble(col)));
        }
    } else {
        // No row for the period: stored lines are empty, calculated lines
        // follow from zeros (and, for a closing table, from its companions).
        // Said on standard error, so that the lines stay as they are.
        std::fprintf(stderr, "kesti-cli: за период с MAS_ID %d в таблице %.*s нет строки; "
                             "незаполненные строки формы считаются нулями\n", masId,
                     int(def->name.size()), def->name.data());
        std::fflush(stderr);
        std::array<double, kMaxLineColumns> row{};
        const bool calculated = evaluateCurrent(db, t, row.data());
        for (size_t c = 0; c < def->columns.size(); ++c)
            printLine(def->columns[c].name,
                      calculated && isCalculated(def->columns[c].kind) ? plain(row[c]) : std::string());
    }
    std::fflush(stdout);
    opened->close();
    return 0;
}

} // namespace kesti::cli
