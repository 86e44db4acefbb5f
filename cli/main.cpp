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
    {"import", "DB FILE",
     "добавляет период и его строки из файла JSON одной транзакцией и печатает новый MAS_ID", importPeriod},
    {"export", "DB MAS_ID", "печатает период и его хранимые строки в виде JSON, пригодном для import",
     exportPeriod},
    {"list", "DB", "печатает по строке на период: MAS_ID, даты начала и конца, фирма, единица измерения",
     listPeriods},
    {"report", "DB MAS_ID ACTION [--workdir DIR]",
     "выполняет анализ ACTION (T2_02 ... T6_07_2) за период, записывает страницу в DIR/Temp и печатает "
     "ее полный путь и заголовок окна просмотра",
     report},
    {"analyses", "", "печатает действия анализа, которые принимает report, по одному в строке", listAnalyses},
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
