#pragma once
// A program (kesti-cli, as a rule) run as a process to its end.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kesti::test {

struct ProcessRun {
    int status = -1;   // -1: it did not end by itself within a minute
    QByteArray out, err;
};

inline ProcessRun runProcess(const QString &program, const QStringList &args, const QString &folder = QString(),
                             const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.setProcessEnvironment(env);
    p.start(program, args);
    ProcessRun r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace kesti::test
