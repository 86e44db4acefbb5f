// kesti-cli summary DB [--year YYYY] [--unit TEXT] [--csv FILE] [--xlsx FILE] [--json FILE]:
// the table across firms, one row per firm. Without a file it prints the
// table; with files it writes each and prints nothing.
#include "cli/commands.h"
#include "cli/open.h"

#include "data/catalogue.h"
#include "data/fb.h"
#include "shared/replacefile.h"
#include "summary/files.h"
#include "summary/summary.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <charconv>
#include <cstdio>

namespace kesti::cli {

namespace {

// The unit as the lists offer it, for any spelling of one of them; empty
// when it names none.
QString knownUnit(const QString &text)
{
    // Units are compared by parsed currency and scale, not by text, and the first match in the
    // list is returned in the list's own spelling.
    const summary::Unit u = summary::parseUnit(text);
    for (std::string_view known : currencyUnits()) {
        const QString k = QString::fromUtf8(known.data(), qsizetype(known.size()));
        const summary::Unit ku = summary::parseUnit(k);
        if (ku.currency == u.currency && ku.scale == u.scale)
            return k;
    }
    return {};
}

} // namespace

int summaryTable(const Args &args)
{
    const Command &self = command("summary");
    Args positional;
    std::string year, unit, csv, xlsx, json;
    // Runs parallel to options by index, so a new option needs a place in both.
    bool given[5] = {};
    const std::pair<const char *, std::string *> options[] = {
        {"--year", &year}, {"--unit", &unit}, {"--csv", &csv}, {"--xlsx", &xlsx}, {"--json", &json}};
    for (size_t i = 0; i < args.size(); ++i) {
        bool matched = false;
        for (size_t o = 0; o < std::size(options) && !matched; ++o) {
            const std::string name = options[o].first;
            std::string value;
            if (args[i] == name) {
                if (i + 1 >= args.size())
                    return usage(self);
                // Advancing i consumes the value, so the outer loop does not take it for a
                // positional argument.
                value = args[++i];
            } else if (args[i].rfind(name + "=", 0) == 0) {
                // For "--year=2023" the name has 6 characters, so the value starts at index 7 and
                // is "2023".
                value = args[i].substr(name.size() + 1);
            } else {
                continue;
            }
            // Refuses a repeated option and an empty value such as "--csv=". Because of this, an
            // empty string further down can only mean that the option was not given.
            if (given[o] || value.empty())
                return usage(self);
            given[o] = matched = true;
            *options[o].second = value;
        }
        if (matched)
            continue;
        // Only a double dash marks an unknown option; "-" or "-x" counts as positional.
        if (args[i].size() > 1 && args[i][0] == '-' && args[i][1] == '-') {
            std::fprintf(stderr, "kesti-cli: неизвестный ключ %s\n", args[i].c_str());
            return usage(self);
        }
        positional.push_back(args[i]);
    }
    if (positional.size() != 1)
        return usage(self);
    summary::Options opt;
    if (!year.empty()) {
        const auto [end, ec] = std::from_chars(year.data(), year.data() + year.size(), opt.year);
        // The end check refuses text after the digits, such as "2023x", and a number too large for
        // the field fails through ec before the range is looked at.
        if (ec != std::errc() || end != year.data() + year.size() || opt.year < 1 || opt.year > 9999) {
            std::fprintf(stderr, "kesti-cli: год должен быть числом от 1 до 9999: %s\n", year.c_str());
            return usage(self);
        }
    }
    if (!unit.empty()) {
        // The summary gets the list's spelling, not the user's; an empty result means the unit
        // matched none.
        opt.unit = knownUnit(QString::fromLocal8Bit(unit.c_str()));
        if (opt.unit.isEmpty()) {
            std::fprintf(stderr, "kesti-cli: неизвестная единица измерения: %s\n", unit.c_str());
            return usage(self);
        }
    }

    OpenPeriod db(positional[0], OpenPeriod::NoTables);
    const summary::FirmTable table = summary::read(db.attachment(), *db.tdb().transaction(), db.tdb().connectParams(), opt);
    // The table is complete in memory by now, so the connection is not held while output is made,
    // and an error in closing is thrown before anything is printed or written.
    db.close();

    if (csv.empty() && xlsx.empty() && json.empty()) {
        const std::string text = summary::plainText(table);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return 0;
    }
    // Gives 0 on success and otherwise the code from fail(), which the callers below return as the
    // command's own.
    const auto write = [](const std::string &file, const std::string &bytes) {
        if (const int code = shared::replaceFile(file, bytes))
            return fail("не удалось записать файл " + file + ": " + shared::reasonOf(code));
        return 0;
    };
    // Files are written in the order CSV, JSON, XLSX, and the first nonzero code ends the command.
    // Those already written stay: if JSON fails, the CSV is in place and the XLSX is not tried.
    if (!csv.empty())
        if (const int rc = write(csv, summary::csvText(table)))
            return rc;
    if (!json.empty())
        if (const int rc = write(json, summary::jsonText(table)))
            return rc;
    if (!xlsx.empty())
        if (const int rc = write(xlsx, summary::xlsxBytes(table)))
            return rc;
    return 0;
}

} // namespace kesti::cli
