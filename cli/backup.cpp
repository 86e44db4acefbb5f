// kesti-cli backup DB FILE and restore FILE DB: the engine's backup
// service over a local file or a database on a server.
#include "cli/commands.h"
#include "cli/open.h"
#include "data/backup.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace kesti::cli {

namespace {

// The process ends right after the service and leaves without unloading
// the engine: a thread of the engine's service may still be ending, and
// the unloading crashed it. The service has detached from every database.
[[noreturn]] void finish(int rc)
{
    std::fflush(nullptr);
    ::_exit(rc);
}

// Runs the service on a thread of its own. A service that has said nothing
// within the attach limit (a server that took the connection and never
// answers) is given up as an attach is; once it speaks it runs to its end.
void runWithin(const ConnectParams &database, const std::function<void(const ServiceProgress &)> &job)
{
    std::mutex m;
    std::condition_variable cv;
    bool spoke = false, done = false;
    std::exception_ptr failure;
    // Only the answers are watched: without lines the service works faster.
    ServiceProgress p;
    p.answered = [&] {
        std::lock_guard<std::mutex> lock(m);
        if (!spoke) {
            spoke = true;
            cv.notify_all();
        }
    };
    std::thread worker([&] {
        try {
            job(p);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(m);
        done = true;
        cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(m);
    const int limit = attachLimitSeconds();
    const auto answered = [&] { return spoke || done; };
    if (limit > 0 && !cv.wait_for(lock, std::chrono::seconds(limit), answered)) {
        worker.detach();   // it waits in the client; the process ends now
        try {
            raiseNoAnswer(database);
        } catch (const std::exception &e) {
            finish(fail(e));
        }
    }
    cv.wait(lock, [&] { return done; });
    lock.unlock();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

int backup(const Args &args)
{
    if (args.size() != 2)
        return usage(command("backup"));
    const ConnectParams database = connectParams(args[0]);
    const QString file = QString::fromLocal8Bit(args[1].c_str());
    try {
        runWithin(database, [&](const ServiceProgress &p) { backupDatabase(database, file, p); });
    } catch (const std::exception &e) {
        finish(fail(e, "не удалось сделать резервную копию базы данных " + args[0]));
    }
    finish(0);
}

int restore(const Args &args)
{
    if (args.size() != 2)
        return usage(command("restore"));
    const ConnectParams database = connectParams(args[1]);
    const QString file = QString::fromLocal8Bit(args[0].c_str());
    try {
        runWithin(database, [&](const ServiceProgress &p) { restoreDatabase(file, database, p); });
    } catch (const std::exception &e) {
        finish(fail(e, "не удалось восстановить базу данных " + args[1] + " из копии " + args[0]));
    }
    finish(0);
}

} // namespace kesti::cli
