/*
 * Runs a command inside its module: the command is stored for command() to hand back, then matched
 * by name against the module's own list and called.
 */
#include "cli/module.h"

#include <cstdlib>
#include <cstring>

namespace kesti::cli {

namespace {
const Command *given = nullptr;
} // namespace

const Command &command(const char *name)
{
    if (!given || std::strcmp(given->name, name) != 0)
        std::abort();
    return *given;
}

int runModuleCommand(const Command &c, std::span<const ModuleCommand> own, int argc, char **argv)
{
    // Set before the run, since command() aborts while nothing is stored.
    given = &c;
    for (const ModuleCommand &m : own)
        if (std::strcmp(m.name, c.name) == 0)
            return runCommand(m.run, Args(argv + 2, argv + argc));
    return fail(std::string("модуль не выполняет команду ") + c.name);
}

} // namespace kesti::cli
