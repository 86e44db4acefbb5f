// kesti-cli backup DB FILE and restore FILE DB: the engine's backup
// service over a local file or a database on a server.
#include "cli/commands.h"
#include "cli/open.h"
#include "data/backup.h"

#include <QString>
#include <cstdio>
#include <unistd.h>

namespace kesti::cli {

namespace {

// The process ends right after the service and leaves without unloading
// the engine: a thread of the engine's service may still be ending, and
// the unloading crashed it. The service has detached from every database.
int finish(int rc)
{
    std::fflush(nullptr);
    ::_exit(rc);
}

} // namespace

int backup(const Args &args)
{
    if (args.size() != 2)
        return usage(command("backup"));
    try {
        backupDatabase(connectParams(args[0]), QString::fromLocal8Bit(args[1].c_str()));
    } catch (const std::exception &e) {
        return finish(fail(e, "не удалось сделать резервную копию базы данных " + args[0]));
    }
    return finish(0);
}

int restore(const Args &args)
{
    if (args.size() != 2)
        return usage(command("restore"));
    try {
        restoreDatabase(QString::fromLocal8Bit(args[0].c_str()), connectParams(args[1]));
    } catch (const std::exception &e) {
        return finish(fail(e, "не удалось восстановить базу данных " + args[1] + " из копии " + args[0]));
    }
    return finish(0);
}

} // namespace kesti::cli
