// libKestiCliImport.so: the kesti-cli commands that read the tax
// service's files (import-efiling, import-girbo) and home, which puts the
// demo periods, one of them such a file, into a new database; with the
// XML and archive libraries, which no other command loads.
#include "cli/module.h"

#include <QCoreApplication>

namespace {

using namespace kesti::cli;

constexpr ModuleCommand kOwn[] = {{"import-efiling", importEfiling}, {"import-girbo", importGirbo}, {"home", home}};

} // namespace

KESTI_CLI_MODULE_RUN(const Command *c, int *argc, char **argv)
{
    // QString conversions use the locale.
    QCoreApplication app(*argc, argv);
    return runModuleCommand(*c, kOwn, *argc, argv);
}
