// kesti-cli explains itself: the usage text, where it goes and the exit
// status of each kind of call.
#include "cli.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct CliRun {
    int status = -1;
    QString out, err;
};

// Runs the program to its end and reads both streams as UTF-8. A status of -1 is recorded as a
// failure but still returned, so the caller's checks run on whatever output there is.
CliRun cli(const QStringList &args)
{
    const kesti::test::ProcessRun r = kesti::test::runProcess(QStringLiteral(KESTI_CLI), args);
    EXPECT_NE(r.status, -1) << "did not end";
    return {r.status, QString::fromUtf8(r.out), QString::fromUtf8(r.err)};
}

// Takes the text for the usage when it holds every one of these fragments, in whatever order and
// with anything between them.
bool isUsage(const QString &text)
{
    // Every command with its arguments, how to give server credentials,
    // and an example.
    for (const char *line : {"kesti-cli create-db PATH", "kesti-cli show DB MAS_ID TABLE", "kesti-cli help",
                             "ISC_USER", "ISC_PASSWORD", "Пример:", "kesti-cli show /tmp/kesti.fdb 1 BALANS"})
        if (!text.contains(QString::fromUtf8(line)))
            return false;
    return true;
}

} // namespace

TEST(CliUsage, HelpGoesToStandardOutputAndAnUnknownCommandToStandardErrorWithStatus2)
{
    enum Where { Out, Err };
    struct Case {
        QStringList args;
        int status;
        Where where;
        const char *firstLine;   // what is wrong, before the usage text; "" for none
    };
    const Case cases[] = {
        {{"--help"}, 0, Out, ""},
        {{"help"}, 0, Out, ""},
        {{}, 2, Out, ""},
        {{"frobnicate", "x"}, 2, Err, "kesti-cli: неизвестная команда: frobnicate"},
        {{"SHOW"}, 2, Err, "kesti-cli: неизвестная команда: SHOW"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.status, c.status);
        const QString &text = c.where == Out ? r.out : r.err;
        const QString &other = c.where == Out ? r.err : r.out;
        EXPECT_TRUE(isUsage(text)) << text.toStdString();
        EXPECT_TRUE(other.isEmpty()) << other.toStdString();
        if (*c.firstLine)
            EXPECT_EQ(text.section('\n', 0, 0), QString::fromUtf8(c.firstLine));
        else
            EXPECT_TRUE(text.startsWith("kesti-cli: работа с базой данных КЕСТИ")) << text.toStdString();
    }
}

// A wrong call of a command says what was wrong, when it can, then that
// command's usage line and a Russian line, and no more: the whole text
// would bury them.
TEST(CliUsage, AWrongCallOfACommandPrintsItsOwnUsageLine)
{
    struct Case {
        QStringList args;
        const char *expected;   // the whole of standard error
    } const cases[] = {
        {{"create-db"}, "usage: kesti-cli create-db PATH\nkesti-cli: неверный вызов команды create-db\n"},
        {{"show", "a.fdb", "1"},
         "usage: kesti-cli show DB MAS_ID TABLE\nkesti-cli: неверный вызов команды show\n"},
        {{"analyses", "x"}, "usage: kesti-cli analyses\nkesti-cli: неверный вызов команды analyses\n"},
        {{"convert", "a.fdb", "1", "--unit", "руб.", "--start", "0", "--end", "3"},
         "kesti-cli: Курсы валют должны быть больше \"0\"\n"
         "usage: kesti-cli convert DB MAS_ID --unit TEXT --start RATE --end RATE [--apr RATE --jul RATE --oct RATE]\n"
         "kesti-cli: неверный вызов команды convert\n"},
        {{"report", "a.fdb", "1", "T9_99"},
         "kesti-cli: неизвестный анализ: T9_99\n"
         "usage: kesti-cli report DB MAS_ID ACTION [--workdir DIR] [--pdf FILE] [--json FILE]\n"
         "kesti-cli: неверный вызов команды report\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // A report starts Qt's GUI part, which may warn about the session
        // first.
        const QString err = c.args.first() == "report" ? r.err.section("kesti-cli: ", 1).prepend("kesti-cli: ") : r.err;
        EXPECT_EQ(err, QString::fromUtf8(c.expected));
    }
}
