#pragma once
// Runs a child process in a network of its own: the loopback alone, up,
// with a listener on the Firebird server's port (3050) that takes every
// connection and never answers. The machine's own server and its port
// stay untouched. And a look at the inet connections a process makes.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace kesti::test {

// The exit status of a child that could not have a network of its own
// (no permission for a new network namespace): the test is skipped.
constexpr int kNoPrivateNetwork = 77;

// Between fork and exec: only system calls. The loopback alone, up.
inline void enterEmptyNetwork()
{
    if (::unshare(CLONE_NEWNET) != 0)
        ::_exit(kNoPrivateNetwork);
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr {};
    std::strcpy(ifr.ifr_name, "lo");
    if (s < 0 || ::ioctl(s, SIOCGIFFLAGS, &ifr) != 0)
        ::_exit(kNoPrivateNetwork);
    ifr.ifr_flags |= IFF_UP;
    if (::ioctl(s, SIOCSIFFLAGS, &ifr) != 0)
        ::_exit(kNoPrivateNetwork);
    ::close(s);
}

// As enterEmptyNetwork, with the listener on 3050 that never answers.
inline void enterSilentNetwork()
{
    enterEmptyNetwork();
    // Left open across exec: the listener lives as long as the child.
    const int l = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(3050);
    if (l < 0 || ::bind(l, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(l, 16) != 0)
        ::_exit(kNoPrivateNetwork);
    const int l6 = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 addr6 {};
    addr6.sin6_family = AF_INET6;
    addr6.sin6_addr = in6addr_loopback;
    addr6.sin6_port = htons(3050);
    if (l6 >= 0 && (::bind(l6, reinterpret_cast<sockaddr *>(&addr6), sizeof addr6) != 0 || ::listen(l6, 16) != 0))
        ::close(l6);   // no IPv6 here: the IPv4 listener is enough
}

inline void inSilentNetwork(QProcess &p) { p.setChildProcessModifier(enterSilentNetwork); }

// The program run to its end under strace; the connect calls to an inet
// address it made (empty when none), or "strace failed" when it could not
// be traced.
struct TracedRun {
    int status = -1;
    QStringList inetConnects;
    QByteArray err;
};

inline TracedRun traceConnects(const QString &program, const QStringList &args, const QString &folder = QString(),
                               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QTemporaryDir dir;
    const QString trace = dir.filePath("trace");
    QProcess p;
    p.setProcessEnvironment(env);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(QStringLiteral("strace"), QStringList{"-f", "-qq", "-e", "trace=connect", "-o", trace, program} + args);
    TracedRun r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.err = p.readAllStandardError();
    QFile f(trace);
    if (!f.open(QIODevice::ReadOnly)) {
        r.status = -1;
        return r;
    }
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.contains("AF_INET"))
            r.inetConnects << QString::fromUtf8(line);
    return r;
}

} // namespace kesti::test
