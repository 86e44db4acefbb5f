// kesti-cli: a headless front end over the same core as the program.
#include "cli/commands.h"
#include "data/resources.h"

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstring>

namespace kesti::cli {

// Picks the command named by argv[1] and turns its outcome into the exit status. One table drives
// the dispatch, the usage text and the lookups by command(). A row has either a run function,
// called here through runCommand, or a module, whose exported entry is loaded and called instead.
// Module commands are taken out before the Qt application object is made, because the module makes
// its own; help, the build-time outputs and the remaining commands come after it.
static const Command kCommands[] = {
    {"create-db", "PATH", "создает пустую базу данных КЕСТИ в новом файле PATH; ничего не печатает", createDb},
    {"show", "DB MAS_ID TABLE", "печатает строку таблицы за период: \"СТОЛБЕЦ ЗНАЧЕНИЕ\"", show},
    {"import", "DB FILE",
     "добавляет период и его строки из файла JSON одной транзакцией и печатает новый MAS_ID", importPeriod},
    {"export", "DB MAS_ID [--audit]",
     "печатает период и его хранимые строки в виде JSON, пригодном для import; --audit добавляет раздел audit: "
     "кто и когда создал период и кто и когда сохранил его последним (по данным сервера; import его не записывает)",
     exportPeriod},
    {"list", "DB", "печатает по строке на период: MAS_ID, даты начала и конца, фирма, единица измерения",
     listPeriods},
    {"report", "DB MAS_ID ACTION [--workdir DIR] [--pdf FILE] [--json FILE]",
     "выполняет анализ ACTION (T2_02 ... T6_07_2) за период, записывает страницу в DIR/Temp и печатает "
     "ее полный путь и заголовок окна просмотра; --pdf FILE записывает страницу также в PDF (A4), "
     "--json FILE - ее данные (таблицы с заголовками, строками и значениями) в JSON",
     nullptr, kPagesModule},
    {"analyses", "", "печатает действия анализа, которые принимает report, по одному в строке", nullptr,
     kPagesModule},
    {"convert", "DB MAS_ID --unit TEXT --start RATE --end RATE [--apr RATE --jul RATE --oct RATE]",
     "создает период, пересчитанный в другую валюту (деление на курсы), и печатает его MAS_ID", convert},
    {"check", "DB MAS_ID",
     "проверяет контрольные соотношения между формами периода и печатает по строке на соотношение: "
     "текст, левая и правая части, разница, результат (через табуляцию): «выполняется», «не выполняется» или "
     "«не применимо» (обе части не заполнены или формы одной из них в периоде нет; части тогда не печатаются); "
     "незаполненная часть печатается как «-»; код 3, если какое-то применимое соотношение не выполняется",
     check},
    {"backup", "DB FILE",
     "записывает резервную копию базы данных в FILE службой резервного копирования Firebird (для базы на "
     "сервере FILE - путь на сервере); в копию входит только подтвержденное; ничего не печатает",
     backup},
    {"restore", "FILE DB",
     "восстанавливает базу данных из резервной копии FILE в новый файл DB (существующий DB не заменяется); "
     "ничего не печатает",
     restore},
    {"home", "[DIR]",
     "готовит рабочую папку DIR (без DIR - $KESTI_HOME или ~/kesti), как первый запуск программы: Temp/, "
     "Temp/Images/, Reports/, новая локальная база с демонстрационными периодами и kesti.dat, если их нет; "
     "печатает ее полный путь",
     nullptr, kImportModule},
    {"import-efiling", "DB FILE|FOLDER... [--dry-run]",
     "добавляет по периоду из каждого файла бухгалтерской отчетности в формате ФНС (КНД 0710099; папка - все "
     "ее файлы *.xml; архив ZIP - все файлы *.xml в нем, каждый под именем АРХИВ.zip/ФАЙЛ.xml), каждый своей "
     "транзакцией; печатает по строке на файл: имя и новый MAS_ID или отказ, "
     "для одного файла последней строкой - MAS_ID; --dry-run печатает строки таблиц и предупреждения и ничего "
     "не записывает",
     nullptr, kImportModule},
    {"import-girbo", "DB FILE|FOLDER... [--year YYYY] [--firm TEXT] [--dry-run]",
     "то же для записей ГИР БО (bo.nalog.gov.ru), сохраненных в файлы JSON (папка - все ее файлы *.json): "
     "годовая отчетность последней корректировки; --year - отчетный год, если в записи его нет, --firm - "
     "наименование организации, если его нет в записи (иначе - имя файла); вывод и коды завершения - как у "
     "import-efiling",
     nullptr, kImportModule},
    {"summary", "DB [--year YYYY] [--unit TEXT] [--csv FILE] [--xlsx FILE] [--json FILE]",
     "печатает сводную таблицу организаций: по строке на организацию (ее последний период или период, "
     "заканчивающийся в году YYYY; организации различаются по ИНН, без ИНН - по наименованию; каждая валюта "
     "отдельно) с выручкой, чистой прибылью, итогом баланса, капиталом, коэффициентами текущей ликвидности "
     "и автономии, классом финансового состояния, группой по Биверу, числом невыполненных контрольных "
     "соотношений и изменением выручки и чистой прибыли к предыдущему периоду (через табуляцию, «-» - не "
     "рассчитано); суммы в единице периода, с --unit TEXT (руб., тыс. руб., млн. руб. ...) - пересчитаны в "
     "нее; периоды в другой валюте - отдельно после строки «Другие единицы измерения:»; --csv, --xlsx, "
     "--json FILE записывают таблицу в файлы (CSV: UTF-8, «;») и ничего не печатают",
     nullptr, kPagesModule},
    {"grant", "DB USER analyst|reader",
     "дает пользователю сервера USER роль аналитика (чтение и запись) или читателя (только чтение) в базе данных "
     "DB и снимает другую; может только владелец базы данных или администратор сервера; пользователей сервера "
     "создает его администратор; ничего не печатает",
     grantPart},
    {"revoke", "DB USER",
     "снимает с пользователя USER роли аналитика и читателя в базе данных DB (только владелец или "
     "администратор); ничего не печатает",
     revokePart},
};

// The usage text, built from the command table so that every command
// added to it is listed.
static void printUsage(std::FILE *out)
{
    // The help entry is written by hand after the rows because help has no row in the table: main
    // answers it itself. --manpage and --bash-completion are answered there too, but this text
    // does not mention them.
    std::string text =
        "kesti-cli: работа с базой данных КЕСТИ из командной строки.\n"
        "\n"
        "Вызов: kesti-cli КОМАНДА АРГУМЕНТЫ\n"
        "\n"
        "Команды:\n";
    // A row gives two lines, name with arguments and then the indented summary: "list" becomes "
    // kesti-cli list DB" with its summary under it. Summaries are not wrapped, so a line break put
    // into one would lose the indent.
    for (const Command &c : kCommands) {
        text += "  kesti-cli ";
        text += c.name;
        // usage is dereferenced without a null test, so a command without arguments needs "" in
        // its row, as "analyses" has; its line then ends right after the name, with no trailing
        // space.
        if (*c.usage) {
            text += ' ';
            text += c.usage;
        }
        text += "\n      ";
        text += c.summary;
        text += '\n';
    }
    text +=
        "  kesti-cli help  (или --help)\n"
        "      печатает этот текст\n"
        "\n"
        "DB и PATH: путь к файлу базы данных или, для базы на сервере, СЕРВЕР:ПУТЬ.\n"
        "Имя пользователя и пароль базы на сервере берутся из переменных окружения\n"
        "ISC_USER и ISC_PASSWORD; локальному файлу они не нужны.\n"
        "MAS_ID: номер отчетного периода; TABLE: таблица форм отчетности (BALANS, FORMA2 ...).\n"
        "\n"
        "Пример:\n"
        "  kesti-cli create-db /tmp/kesti.fdb\n"
        "  kesti-cli show /tmp/kesti.fdb 1 BALANS\n"
        "  ISC_USER=SYSDBA ISC_PASSWORD=... kesti-cli show server:/var/lib/kesti/kesti.fdb 1 FORMA2\n"
        "\n"
        "Код завершения: 0 - успешно, 1 - ошибка (причина в стандартном потоке ошибок),\n"
        "2 - неверный вызов (строка вызова команды - в стандартном потоке ошибок) или вызов без команды.\n";
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

// The span refers to the static table itself, so it stays valid until the process ends.
std::span<const Command> commands() { return kCommands; }

// The reference points into the static table, so callers may keep it, as convert and check do with
// self. An unknown name does not return, so this is for names fixed in the code; what a user typed
// is matched in main, where no match is an ordinary usage error.
const Command &command(const char *name)
{
    // strcmp is needed because both names are plain char pointers: == would compare addresses, not
    // text.
    for (const Command &c : kCommands)
        if (std::strcmp(c.name, name) == 0)
            return c;
    // There is no entry to refer to, so the process stops here. Renaming a row means renaming the
    // literal in its function as well: with "convert" changed only in the table, convert would
    // abort at its first statement, while grantPart would do so only on a wrong call.
    std::abort();
}

} // namespace kesti::cli

// A command of a module: the module loaded from beside the program (or the
// library folder of an installed one) and the command run by it. Nothing
// of the program is started before: the module makes its own application
// object and opens the database by itself.
static int runInModule(const kesti::cli::Command &c, int *argc, char **argv)
{
    using namespace kesti::cli;
    QString why;
    // The symbol comes back untyped and the cast is not checked by the compiler: the function a
    // module exports must keep exactly the signature of ModuleRun, or the call below is undefined.
    // The name looked up is kModuleRunSymbol, the same for every module.
    const auto run = reinterpret_cast<ModuleRun>(kesti::programLibrarySymbol(c.module, kModuleRunSymbol, why));
    // A module that does not load is a failure, status 1, and not a usage error, since the command
    // line itself was right. The reason in why is used only on this path.
    if (!run)
        return fail(std::string("не удалось загрузить модуль ") + c.module + " команды " + c.name + ": " +
                    why.toStdString());
    // argc goes by address because QCoreApplication keeps a reference to it and may change it;
    // main's own variable outlives the module's application object. The row passed along has a
    // null run: the functions are listed in the module's own table.
    return run(&c, argc, argv);
}

// The order of the steps matters: Qt allows one application object at a time, so the module
// commands must return before app is constructed. The tests after it read argv[1] freely because
// the argc < 2 case has already returned.
int main(int argc, char **argv)
{
    using namespace kesti::cli;
    // Without an argument argv[1] is null and strcmp on it would be undefined, hence the guard.
    // Every row with a module returns from here, which is why the last loop may call c.run without
    // testing it for null.
    if (argc >= 2)
        for (const Command &c : kCommands)
            if (c.module && std::strcmp(c.name, argv[1]) == 0)
                return runInModule(c, &argc, argv);
    // QString conversions use the locale.
    QCoreApplication app(argc, argv);
    // A call without a command gets the whole text on standard output, as help does, but status 2,
    // so that a script does not take it for success.
    if (argc < 2) {
        printUsage(stdout);
        return 2;
    }
    if (std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0
        || std::strcmp(argv[1], "-h") == 0) {
        printUsage(stdout);
        return 0;
    }
    // Written at build time into the manual page and the shell completion.
    if (std::strcmp(argv[1], "--manpage") == 0)
        return printManual();
    if (std::strcmp(argv[1], "--bash-completion") == 0)
        return printCompletion();
    // The arguments start after the program and command names: "kesti-cli check a.fdb 7" has argc
    // 4 and gives {"a.fdb", "7"}, the two that check counts. With argc 2 both ends of the range
    // meet and the list is empty. runCommand turns a thrown std::exception into a message and
    // status 1.
    for (const Command &c : kCommands)
        if (std::strcmp(c.name, argv[1]) == 0)
            return runCommand(c.run, Args(argv + 2, argv + argc));
    // Names are matched exactly, case included, so "List" ends here too. The message and the usage
    // text both go to standard error, which leaves standard output empty for a script that reads
    // results from it.
    std::fprintf(stderr, "kesti-cli: неизвестная команда: %s\n\n", argv[1]);
    printUsage(stderr);
    return 2;
}
