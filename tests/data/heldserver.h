/*
 * Accepts loopback connections on a port the system picks and leaves them unanswered until
 * release(), after which a single thread copies bytes both ways between each client and a
 * connection of its own to the relay port. The constructor listens before it starts the thread, so
 * port() is settled once the object exists. The caller and the thread share only atomics while it
 * runs; the thread looks at the flags between polls of at most 20 ms. The destructor sets the stop
 * flag and joins.
 */
#pragma once
// A database server that hangs: it takes every connection on 127.0.0.1
// and never says a word. Released, it relays each connection, held or new,
// to a real server's port, which then answers as if nothing had happened.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kesti::test {

class HeldServer {
public:
    // `relayTo`: the port released connections go to (0: none).
    explicit HeldServer(int relayTo = 0) : relayTo_(relayTo)
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Port 0 lets the system choose a free one; getsockname then writes the chosen port back
        // into `addr`.
        sockaddr_in addr = loopback(0);
        socklen_t len = sizeof addr;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
            || ::listen(listen_, 8) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~HeldServer()
    {
        shut();
        // The thread was never started if listening failed.
        if (thread_.joinable())
            thread_.join();
    }
    HeldServer(const HeldServer &) = delete;
    HeldServer &operator=(const HeldServer &) = delete;

    int port() const { return port_; }   // 0 when it could not listen
    int accepted() const { return accepted_; }
    // Without a relay port this changes nothing: run() needs both the flag and a nonzero relayTo_.
    void release() { release_ = true; }
    // Closes every connection and stops listening: a held attach fails.
    void shut() { shut_ = true; }

private:
    // An upstream of -1 means the client is still held.
    struct Link {
        int client;
        int upstream;
    };
    static sockaddr_in loopback(int port)
    {
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(port));
        return addr;
    }
    static bool pass(int from, int to)
    {
        char buf[16384];
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n <= 0)
            return false;
        // write may take less than it is given: of 16384 bytes it might take 10000, and the next
        // turn sends the other 6384.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buf + done, size_t(n - done));
            if (w <= 0)
                return false;
            done += w;
        }
        return true;
    }
    void run()
    {
        std::vector<Link> links;
        while (!shut_) {
            if (release_ && relayTo_)
                for (Link &l : links)
                    if (l.upstream < 0) {
                        l.upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                        const sockaddr_in to = loopback(relayTo_);
                        if (::connect(l.upstream, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
                            ::close(l.upstream);
                            // Back to held, so the next round tries to connect again.
                            l.upstream = -1;
                        }
                    }
            // Entry 0 is the listener and link i has entries 1 + 2i and 2 + 2i, so link 1 is at 3
            // and 4. poll skips entries whose descriptor is -1.
            std::vector<pollfd> fds{{listen_, POLLIN, 0}};
            for (const Link &l : links) {
                // A held client is not polled for input: its unread bytes would end every poll at
                // once. They wait in the socket until the relay reads them. Hang-ups are reported
                // even with no events asked for.
                fds.push_back({l.client, short(l.upstream >= 0 ? POLLIN : 0), 0});
                fds.push_back({l.upstream, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            // Only the links that were polled have results; one accepted
            // now is polled from the next round on.
            const size_t polled = links.size();
            if (fds[0].revents & POLLIN) {
                const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    links.push_back({c, -1});
                    ++accepted_;
                }
            }
            for (size_t i = 0; i < polled; ++i) {
                const short fromClient = fds[1 + 2 * i].revents, fromUpstream = fds[2 + 2 * i].revents;
                // A held link ends when its client hangs up. A relayed one goes on through pass()
                // until a read finds the end, so bytes still waiting are delivered first.
                bool open = links[i].upstream >= 0 || !(fromClient & (POLLHUP | POLLERR));
                if (open && links[i].upstream >= 0 && (fromClient & (POLLIN | POLLHUP | POLLERR)))
                    open = pass(links[i].client, links[i].upstream);
                if (open && links[i].upstream >= 0 && (fromUpstream & (POLLIN | POLLHUP | POLLERR)))
                    open = pass(links[i].upstream, links[i].client);
                if (!open) {
                    ::close(links[i].client);
                    if (links[i].upstream >= 0)
                        ::close(links[i].upstream);
                    // Only marked here; erasing inside the loop would shift the links against
                    // their poll entries.
                    links[i] = {-1, -1};
                }
            }
            std::erase_if(links, [](const Link &l) { return l.client < 0; });
        }
        for (const Link &l : links) {
            ::close(l.client);
            if (l.upstream >= 0)
                ::close(l.upstream);
        }
        ::close(listen_);
    }

    int relayTo_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<int> accepted_{0};
    std::atomic<bool> release_{false}, shut_{false};
    std::thread thread_;
};

} // namespace kesti::test
