// The manual page and the bash completion of kesti-cli, written from the
// same command table as its usage text, so that neither drifts from it.
#include "cli/commands.h"

#include <cstdio>
#include <string>

namespace kesti::cli {

namespace {

// roff: a backslash doubled, a leading dot or quote escaped, hyphens of
// options kept as minus signs.
std::string roff(const std::string &text)
{
    std::string out;
    for (char c : text) {
        // Each character is replaced in one pass, so an added backslash is not escaped again:
        // --pdf becomes \-\-pdf.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // At the start of a line roff takes these two characters for a request; \& prints nothing and
    // shields them. Only the start of the text is guarded, so a line break inside it would leave
    // the next line unguarded.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

} // namespace

// Collects the page in one string and writes it at once. The fixed sections are already escaped by
// hand; only the texts of the command table go through roff().
int printManual()
{
    std::string t;
    t += ".TH KESTI-CLI 1 \"\" \"КЕСТИ\" \"Команды пользователя\"\n";
    t += ".SH ИМЯ\nkesti\\-cli \\- работа с базой данных КЕСТИ из командной строки\n";
    t += ".SH СИНТАКСИС\n.B kesti\\-cli\n.I КОМАНДА\n.RI [ АРГУМЕНТЫ ]\n";
    t += ".SH ОПИСАНИЕ\nКоманды работают с той же базой данных и тем же ядром, что и программа\n.BR kesti .\n";
    t += "DB и PATH \\- путь к файлу базы данных или, для базы на сервере, СЕРВЕР:ПУТЬ.\n"
         "Имя пользователя и пароль базы на сервере берутся из переменных окружения\n"
         ".B ISC_USER\nи\n.BR ISC_PASSWORD ;\nлокальному файлу они не нужны.\n";
    t += ".SH КОМАНДЫ\n";
    for (const Command &c : commands()) {
        // .TP takes the next line as the tag of the paragraph, so the name must follow it
        // directly.
        t += ".TP\n.B ";
        t += roff(c.name);
        t += '\n';
        // The usage of analyses is empty and gets no .I line. The quotes keep a usage with spaces
        // one argument; roff() leaves double quotes alone, so a usage text must not contain them.
        if (*c.usage) {
            t += ".I \"";
            t += roff(c.usage);
            t += "\"\n";
        }
        t += roff(c.summary);
        t += '\n';
    }
    // help is handled in main and is not in the command table, so it is added here by hand, as in
    // printCompletion.
    t += ".TP\n.BR help \", \" \\-\\-help\nпечатает краткую справку\n";
    t += ".SH ОКРУЖЕНИЕ\n.TP\n.B KESTI_ATTACH_TIMEOUT\nсколько секунд ждать ответа базы данных (30; 0 \\- ждать без конца)\n"
         ".TP\n.B KESTI_HOME\nрабочая папка (без нее \\- ~/kesti)\n";
    t += ".SH КОД ЗАВЕРШЕНИЯ\n0 \\- успешно, 1 \\- ошибка (причина в стандартном потоке ошибок),\n"
         "2 \\- неверный вызов или вызов без команды.\n";
    t += ".SH СМ. ТАКЖЕ\n.BR kesti (1)\n";
    std::fwrite(t.data(), 1, t.size(), stdout);
    return 0;
}

// Joins the command names with spaces into the word list of compgen -W. The list stands in single
// quotes in the script, so a name must hold neither a space nor a quote.
int printCompletion()
{
    std::string names;
    for (const Command &c : commands()) {
        names += c.name;
        names += ' ';
    }
    names += "help";
    // Word 0 is kesti-cli itself, so in "kesti-cli report DB MAS_ID ACTION" the action is word 4.
    // Its choices come from running kesti-cli analyses at completion time, so they need no list
    // here; other positions after the command complete file names.
    std::string t = "# bash completion for kesti-cli\n"
                    "_kesti_cli()\n"
                    "{\n"
                    "    local cur=${COMP_WORDS[COMP_CWORD]}\n"
                    "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
                    "        COMPREPLY=($(compgen -W '" + names + "' -- \"$cur\"))\n"
                    "        return\n"
                    "    fi\n"
                    "    case ${COMP_WORDS[1]} in\n"
                    "        report) if [ \"$COMP_CWORD\" -eq 4 ]; then\n"
                    "                COMPREPLY=($(compgen -W \"$(kesti-cli analyses 2>/dev/null)\" -- \"$cur\"))\n"
                    "                return\n"
                    "            fi ;;\n"
                    "    esac\n"
                    "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                    "}\n"
                    "complete -o filenames -F _kesti_cli kesti-cli\n";
    std::fwrite(t.data(), 1, t.size(), stdout);
    return 0;
}

} // namespace kesti::cli
