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

TEST(CliUsage, HelpGoesToStandardOutputAndWrongUsageToStandardErrorWithStatus2)
{
    enum Where { Out, Err };
    struct Case {
        QStringList args;
        int status;
        Where where;
        const char *firstLine;   // what is wrong, before the usage text; "" for none
    };
    // A bare call counts as wrong usage by its status, 2, yet its text goes to standard output
    // like that of help. Command names are case-sensitive: SHOW is unknown.
    const Case cases[] = {
        {{"--help"}, 0, Out, ""},
        {{"help"}, 0, Out, ""},
        {{}, 2, Out, ""},
        {{"frobnicate", "x"}, 2, Err, "kesti-cli: неизвестная команда: frobnicate"},
        {{"SHOW"}, 2, Err, "kesti-cli: неизвестная команда: SHOW"},
        {{"create-db"}, 2, Err, "usage: kesti-cli create-db PATH"},
        {{"show", "a.fdb", "1"}, 2, Err, "usage: kesti-cli show DB MAS_ID TABLE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.status, c.status);
        const QString &text = c.where == Out ? r.out : r.err;
        const QString &other = c.where == Out ? r.err : r.out;
        EXPECT_TRUE(isUsage(text)) << text.toStdString();
        EXPECT_TRUE(other.isEmpty()) << other.toStdString();
        if (QString::fromUtf8(c.firstLine).startsWith("usage:"))
            EXPECT_EQ(text.section('\n', 1, 1),
                      "kesti-cli: неверный вызов команды " + c.args.first()) << text.toStdString();
        if (*c.firstLine)
            EXPECT_EQ(text.section('\n', 0, 0), QString::fromUtf8(c.firstLine));
        else
            EXPECT_TRUE(text.startsWith("kesti-cli: работа с базой данных КЕСТИ")) << text.toStdString();
    }
}
