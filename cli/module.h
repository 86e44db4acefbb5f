#pragma once
// What each module of kesti-cli has: its own commands by name, run as
// kesti-cli runs its commands.
#include "cli/commands.h"

#include <span>

// The one symbol a module exports (kModuleRunSymbol).
#define KESTI_CLI_MODULE_RUN extern "C" __attribute__((visibility("default"))) int kestiCliRun

namespace kesti::cli {

struct ModuleCommand {
    const char *name;
    int (*run)(const Args &args);
};

// Runs the command kesti-cli found for argv[1] with the arguments after
// its name; the caller has made the application object. command() then
// answers for it.
int runModuleCommand(const Command &command, std::span<const ModuleCommand> own, int argc, char **argv);

} // namespace kesti::cli
