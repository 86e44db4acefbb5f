#pragma once
// The Firebird server that scripts/test.sh starts for the tests, and a
// server that takes a connection and never answers.
#include "data/connection.h"

#include <QDir>
#include <QString>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kesti::test {

struct TestServer {
    QString host, folder, password;

    // False when the environment names no server; the test is then skipped.
    bool present() const { return !host.isEmpty() && !folder.isEmpty() && !password.isEmpty(); }
    // A file of the server's folder that no other test uses.
    QString newFile(const QString &prefix) const
    {
        return QDir(folder).absoluteFilePath(prefix + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128) +
                                             QStringLiteral(".fdb"));
    }
    // That file through the server, as SYSDBA.
    ConnectParams params(const QString &file) const { return {host + QLatin1Char(':') + file, "SYSDBA", password}; }
};

inline TestServer testServer()
{
    return {qEnvironmentVariable("KESTI_TEST_FB_HOST"), qEnvironmentVariable("KESTI_TEST_FB_DIR"),
            qEnvironmentVariable("KESTI_TEST_FB_PASSWORD")};
}

// A listening socket on the loopback that nobody accepts on: the system
// makes the connection, and no answer ever comes.
class SilentServer {
public:
    SilentServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && ::listen(fd_, 4) == 0
            && ::getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            port_ = ntohs(addr.sin_port);
    }
    ~SilentServer() { close(); }
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    // 0 when it could not listen.
    quint16 port() const { return port_; }
    // The server goes away.
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    quint16 port_ = 0;
};

} // namespace kesti::test
