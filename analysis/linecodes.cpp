// The codes of today's forms for the old lines the summary pages name,
// taken from the mapping the e-filing import uses.
#include "analysis/analysis.h"

#include "data/catalogue.h"
#include "import/mapper.h"

namespace kesti::analysis {

namespace {

// The form the pages name a table's lines by; 0 for a table they do not.
char formOf(std::string_view table)
{
    if (table == "BALANS")
        return '1';
    if (table == "FORMA2")
        return '2';
    if (table == "FORMA4")
        return '4';
    return 0;
}

const std::string &allCodes()
{
    static const std::string text = [] {
        std::string out;
        for (const auto &[key, code] : import::singleCodes()) {
            const auto &[table, line] = key;
            const char form = formOf(table->name);
            // "A290" → 290; lines without a number (SSOM) are never named.
            if (!form || line.size() < 2 || line.find_first_not_of("0123456789", 1) != std::string::npos)
                continue;
            std::string c = std::to_string(code);
            c.insert(0, c.size() < 4 ? 4 - c.size() : 0, '0');
            out += std::string(1, form) + '.' + line.substr(1) + '=' + c + '\n';
        }
        return out;
    }();
    return text;
}

} // namespace

std::string lineCodes(const Period &period)
{
    // Today's forms: an e-filing file of any version, or the state
    // resource's record, which is keyed by the same codes.
    const auto is = [&](std::string_view origin) {
        return period.origin.startsWith(QString::fromLatin1(origin.data(), qsizetype(origin.size())));
    };
    return is(kOriginEfiling) || is(kOriginRecord) ? allCodes() : std::string();
}

} // namespace kesti::analysis
