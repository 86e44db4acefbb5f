#include "cli/open.h"

#include "entry/calculated_lines.h"

#include <QString>
#include <charconv>
#include <cstdio>
#include <system_error>

namespace kesti::cli {

bool parseMasId(const std::string &text, int &masId)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), masId);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty())
        return true;
    std::fprintf(stderr, "kesti-cli: MAS_ID должен быть целым числом: %s\n", text.c_str());
    return false;
}

OpenPeriod::OpenPeriod(const std::string &database) : db_(std::make_unique<TDB>())
{
    installCalculatedLines(*db_);
    // No user or password here: the Firebird client then takes ISC_USER and
    // ISC_PASSWORD from the environment for a server, and the embedded
    // engine needs none.
    db_->open({QString::fromLocal8Bit(database.c_str()), QString(), QString()});
}

OpenPeriod::OpenPeriod(const std::string &database, int masId) : OpenPeriod(database)
{
    if (!db_->BASIS().locate(masId))
        throw Error("нет периода с MAS_ID " + std::to_string(masId));
}

} // namespace kesti::cli
