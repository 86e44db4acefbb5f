// kesti-cli: a headless front end over the same core as the program.
#include "cli/commands.h"
#include "cli/open.h"
#include "data/connectioncontroller.h"
#include "data/error.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

namespace kesti::cli {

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
     report},
    {"analyses", "", "печатает действия анализа, которые принимает report, по одному в строке", listAnalyses},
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
     home},
    {"import-efiling", "DB FILE|FOLDER... [--dry-run]",
     "добавляет по периоду из каждого файла бухгалтерской отчетности в формате ФНС (КНД 0710099; папка - все "
     "ее файлы *.xml; архив ZIP - все файлы *.xml в нем, каждый под именем АРХИВ.zip/ФАЙЛ.xml), каждый своей "
     "транзакцией; печатает по строке на файл: имя и новый MAS_ID или отказ, "
     "для одного файла последней строкой - MAS_ID; --dry-run печатает строки таблиц и предупреждения и ничего "
     "не записывает",
     importEfiling},
    {"import-girbo", "DB FILE|FOLDER... [--year YYYY] [--firm TEXT] [--dry-run]",
     "то же для записей ГИР БО (bo.nalog.gov.ru), сохраненных в файлы JSON (папка - все ее файлы *.json): "
     "годовая отчетность последней корректировки; --year - отчетный год, если в записи его нет, --firm - "
     "наименование организации, если его нет в записи (иначе - имя файла); вывод и коды завершения - как у "
     "import-efiling",
     importGirbo},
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

// The usage text, built from the command table so that every command
// added to it is listed.
static void printUsage(std::FILE *out)
{
    std::string text =
        "kesti-cli: работа с базой данных КЕСТИ из командной строки.\n"
        "\n"
        "Вызов: kesti-cli КОМАНДА АРГУМЕНТЫ\n"
        "\n"
        "Команды:\n";
    for (const Command &c : kCommands) {
        text += "  kesti-cli ";
        text += c.name;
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

int usage(const Command &c)
{
    // The first line keeps the form scripts already read; the whole text
    // is one "kesti-cli help" away and would bury what was wrong.
    std::fprintf(stderr, "usage: kesti-cli %s%s%s\nkesti-cli: неверный вызов команды %s\n", c.name, *c.usage ? " " : "",
                 c.usage, c.name);
    std::fflush(stderr);
    return 2;
}

std::span<const Command> commands() { return kCommands; }

const Command &command(const char *name)
{
    for (const Command &c : kCommands)
        if (std::strcmp(c.name, name) == 0)
            return c;
    std::abort();
}

} // namespace kesti::cli

// `report --pdf` draws the page with the viewer's web engine, which needs
// a GUI application; the offscreen platform needs no display.
static bool drawsPages(int argc, char **argv)
{
    if (argc < 2 || std::strcmp(argv[1], "report") != 0)
        return false;
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--pdf") == 0 || std::strncmp(argv[i], "--pdf=", 6) == 0)
            return true;
    return false;
}

int main(int argc, char **argv)
{
    using namespace kesti::cli;
    // QString conversions use the locale. A report draws: the pictures of
    // its page take fonts, its PDF the viewer's web engine. The offscreen
    // platform gives both without a display; kesti-cli never shows a window.
    std::unique_ptr<QCoreApplication> app;
    if (argc >= 2 && std::strcmp(argv[1], "report") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (drawsPages(argc, argv)) {
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
            // Without a display there is no OpenGL, which the web engine reports
            // at length; the PDF does not need it.
            QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext*=false"));
        }
        // The PDF's web page needs no widgets: without them every other
        // command starts without loading the widget library.
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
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
    for (const Command &c : kCommands) {
        if (std::strcmp(c.name, argv[1]) != 0)
            continue;
        Args args(argv + 2, argv + argc);
        int rc = 1;
        try {
            rc = c.run(args);
        } catch (const OpenFailure &e) {
            rc = fail(e, "не удалось открыть базу данных " + e.database());
        } catch (const std::exception &e) {
            rc = fail(e);
        }
        // A database that never answered may still hold a thread.
        return kesti::ConnectionController::finishProcess(rc);
    }
    std::fprintf(stderr, "kesti-cli: неизвестная команда: %s\n\n", argv[1]);
    printUsage(stderr);
    return 2;
}
