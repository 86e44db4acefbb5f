// kesti-cli create-db PATH: an empty КЕСТИ database with the schema.
#include "cli/commands.h"
#include "data/tdb.h"

#include <QString>

namespace kesti::cli {

int createDb(const Args &args)
{
    if (args.size() != 1 || args[0].empty())
        return usage(command("create-db"));
    ConnectParams params;
    params.database = QString::fromLocal8Bit(args[0].c_str());
    try {
        createDatabase(params);
    } catch (const Error &e) {
        return fail(e);
    }
    return 0;
}

} // namespace kesti::cli
