/*
 * Collects threads in one static object, made by the first call, whose destructor waits for them
 * one after another when static objects are destroyed.
 */
#include "viewer/orphanthreads.h"

#include <mutex>
#include <vector>

namespace kestiexp {

namespace {

class OrphanThreads {
public:
    void keep(std::thread thread, WaitDone waitDone)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        orphans_.push_back({std::move(thread), std::move(waitDone)});
    }
    ~OrphanThreads()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Orphan &o : orphans_) {
            // The 30 seconds count for each thread, so two stuck ones can take 60. A thread still
            // joinable when destroyed would terminate the process, hence the detach.
            if (o.waitDone(std::chrono::seconds(30)))
                o.thread.join();
            else
                o.thread.detach();
        }
    }

private:
    struct Orphan {
        std::thread thread;
        WaitDone waitDone;
    };
    std::mutex mutex_;
    std::vector<Orphan> orphans_;
};

} // namespace

void keepOrphanThread(std::thread thread, WaitDone waitDone)
{
    static OrphanThreads orphans;
    orphans.keep(std::move(thread), std::move(waitDone));
}

} // namespace kestiexp
