#pragma once
// kesti-cli commands. Each gets the arguments after its own name and
// returns the exit status: 0 success, 2 usage error, 1 failure (message
// already written to standard error).
#include <exception>
#include <span>
#include <string>
#include <vector>

namespace kesti::cli {

using Args = std::vector<std::string>;

struct Command {
    const char *name;
    const char *usage;   // arguments, for the usage text
    const char *summary; // what the command does and prints, for the usage text
    int (*run)(const Args &args);   // nullptr for a command of a module
    // The module that runs it (kPagesModule, kImportModule); nullptr for
    // a command of kesti-cli itself.
    const char *module = nullptr;
};

// The commands that draw (report, analyses) bring the drawing libraries
// and the report writers; those that read the tax service's files
// (import-efiling, import-girbo, home) the XML and archive libraries.
// Each group is a module of its own, loaded at the start of its commands
// only, so that every other command starts with Qt Core and the database
// client alone.
inline constexpr const char *kPagesModule = "libKestiCliPages.so";
inline constexpr const char *kImportModule = "libKestiCliImport.so";
// What a module exports: runs `command` with the whole command line
// (argv[1] is its name) and returns the exit status. The module makes the
// application object the command needs.
using ModuleRun = int (*)(const Command *command, int *argc, char **argv);
inline constexpr const char *kModuleRunSymbol = "kestiCliRun";

int createDb(const Args &args);   // create-db PATH
int show(const Args &args);       // show DB MAS_ID TABLE
int importPeriod(const Args &args);   // import DB FILE
int exportPeriod(const Args &args);   // export DB MAS_ID
int listPeriods(const Args &args);    // list DB
int convert(const Args &args);    // convert DB MAS_ID --unit TEXT --start RATE --end RATE [...]
int check(const Args &args);      // check DB MAS_ID (3: some check does not hold)
int backup(const Args &args);     // backup DB FILE
int restore(const Args &args);    // restore FILE DB
// In the modules:
int report(const Args &args);     // report DB MAS_ID ACTION [--workdir DIR] [--pdf FILE] [--json FILE]
int listAnalyses(const Args &args);   // analyses
int home(const Args &args);       // home [DIR]
int importEfiling(const Args &args);  // import-efiling DB FILE|FOLDER... [--dry-run]
int grantPart(const Args &args);      // grant DB USER analyst|reader
int revokePart(const Args &args);     // revoke DB USER
int importGirbo(const Args &args);    // import-girbo DB FILE|FOLDER... [--year YYYY] [--firm TEXT] [--dry-run]
int summaryTable(const Args &args);   // summary DB [--year YYYY] [--unit TEXT] [--csv FILE] [--xlsx FILE] [--json FILE]

// Writes "kesti-cli: <message>" to standard error and returns 1.
int fail(const std::string &message);
// The same for a failure of the core: the Russian reason of its kind with
// the database's own text, and, when a server refused the user name or
// password, how to give them. `doing` says what failed ("не удалось
// открыть базу данных X"); empty for nothing more.
int fail(const std::exception &failure, const std::string &doing = {});
// Writes the usage of one command to standard error and returns 2.
int usage(const Command &command);
// The entry of a command by its name (in a module: of its own commands).
const Command &command(const char *name);
// Runs a command on the arguments after its name: its exit status, a
// failure it throws said on standard error (status 1).
int runCommand(int (*run)(const Args &args), const Args &args);
// The command table, in the order of the usage text.
std::span<const Command> commands();
// The manual page (roff) and the bash completion, from the command table.
int printManual();
int printCompletion();

} // namespace kesti::cli
