// kesti-cli backup DB FILE and restore FILE DB: the engine's backup
// service over a local file or a database on a server.
#include "cli/commands.h"
#include "cli/open.h"
#include "data/backup.h"
#include "data/engine.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace kesti::cli {

namespace {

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
    std::thread worker([&, call = engine::PendingCall()] {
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
        // It waits in the client on this stack: the process ends now.
        worker.detach();
        try {
            raiseNoAnswer(database);
        } catch (const std::exception &e) {
            engine::leave(fail(e));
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
        return fail(e, "не удалось сделать резервную копию базы данных " + args[0]);
    }
    return 0;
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
        return fail(e, "не удалось восстановить базу данных " + args[1] + " из копии " + args[0]);
    }
    return 0;
}

} // namespace kesti::cli
