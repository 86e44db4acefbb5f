// What kesti-cli and its modules share: how a failure and a wrong call are
// said, and a command run with its failures caught.
#include "cli/commands.h"
#include "cli/open.h"
#include "data/engine.h"
#include "data/error.h"

#include <cstdio>

namespace kesti::cli {

int fail(const std::string &message)
{
    std::fprintf(stderr, "kesti-cli: %s\n", message.c_str());
    return 1;
}

int fail(const std::exception &failure, const std::string &doing)
{
    std::string message = doing.empty() ? std::string() : doing + ": ";
    message += describeFailure(failure);
    const auto *error = dynamic_cast<const Error *>(&failure);
    // Only a server checks them; kesti-cli takes them from Firebird's own
    // environment variables.
    if (error && error->kind() == Failure::Authentication)
        message += "\nИмя пользователя и пароль базы данных на сервере задаются переменными окружения "
                   "ISC_USER и ISC_PASSWORD, например: ISC_USER=SYSDBA ISC_PASSWORD=пароль kesti-cli ...";
    return fail(message);
}

int usage(const Command &c)
{
    // The first line keeps the form scripts already read; the whole text
    // is one "kesti-cli help" away and would bury what was wrong.
    std::fprintf(stderr, "usage: kesti-cli %s%s%s\nkesti-cli: неверный вызов команды %s\n", c.name, *c.usage ? " " : "",
                 c.usage, c.name);
    std::fflush(stderr);
    return 2;
}

int runCommand(int (*run)(const Args &args), const Args &args)
{
    int rc = 1;
    try {
        rc = run(args);
    } catch (const OpenFailure &e) {
        rc = fail(e, "не удалось открыть базу данных " + e.database());
    } catch (const std::exception &e) {
        rc = fail(e);
    }
    // The engine's end; a database that never answered may still hold a thread.
    return engine::finishCommand(rc);
}

} // namespace kesti::cli
