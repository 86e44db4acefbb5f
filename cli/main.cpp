// kesti-cli: a headless front end over the same core as the program.
#include "cli/commands.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <exception>

namespace kesti::cli {

static const Command kCommands[] = {
    {"create-db", "PATH", "создает пустую базу данных КЕСТИ", createDb},
    {"show", "DB MAS_ID TABLE", "печатает строку таблицы за период: \"СТОЛБЕЦ ЗНАЧЕНИЕ\"", show},
    {"convert", "DB MAS_ID --unit TEXT --start RATE --end RATE [--apr RATE --jul RATE --oct RATE]",
     "создает период, пересчитанный в другую валюту (деление на курсы), и печатает его MAS_ID", convert},
};

int fail(const std::string &message)
{
    std::fprintf(stderr, "kesti-cli: %s\n", message.c_str());
    return 1;
}

int usage(const Command &c)
{
    std::fprintf(stderr, "usage: kesti-cli %s %s\n", c.name, c.usage);
    return 2;
}

const Command &command(const char *name)
{
    for (const Command &c : kCommands)
        if (std::strcmp(c.name, name) == 0)
            return c;
    std::abort();
}

static int usageAll()
{
    std::fprintf(stderr, "usage:\n");
    for (const Command &c : kCommands)
        std::fprintf(stderr, "  kesti-cli %s %s\n", c.name, c.usage);
    return 2;
}

} // namespace kesti::cli

int main(int argc, char **argv)
{
    using namespace kesti::cli;
    QCoreApplication app(argc, argv);   // QString conversions use the locale
    if (argc < 2)
        return usageAll();
    for (const Command &c : kCommands) {
        if (std::strcmp(c.name, argv[1]) != 0)
            continue;
        Args args(argv + 2, argv + argc);
        try {
            return c.run(args);
        } catch (const std::exception &e) {
            return fail(e.what());
        }
    }
    return usageAll();
}
