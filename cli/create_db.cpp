// kesti-cli create-db PATH: an empty КЕСТИ database with the schema.
#include "cli/commands.h"
#include "cli/open.h"

namespace kesti::cli {

int createDb(const Args &args)
{
    if (args.size() != 1 || args[0].empty())
        return usage(command("create-db"));
    try {
        createDatabaseWithin(args[0]);
    } catch (const Error &e) {
        return fail(e);
    }
    return 0;
}

} // namespace kesti::cli
