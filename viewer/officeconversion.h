#pragma once
// One conversion of a page through the office on a thread of its own. The
// thread holds the work too, so that a window that had to stop waiting for
// it leaves nothing dangling: the bridge lives as long as the work, and
// once the window has let the work go (cancel()) the thread no longer
// touches the application object.
#include "viewer/officebridge.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kestiexp {

class OfficeConversion : public std::enable_shared_from_this<OfficeConversion> {
public:
    // A conversion of `source` into `target` by the run's office; a document
    // takes the page's pictures in (the office embeds a picture given inside
    // the page, where it would only link one beside it).
    static std::shared_ptr<OfficeConversion> prepare(OfficeBridge::Kind kind, const QString &source, const QString &target,
                                               bool show);
    ~OfficeConversion();
    OfficeConversion(const OfficeConversion &) = delete;
    OfficeConversion &operator=(const OfficeConversion &) = delete;

    // Converts on the work's thread; `ended` is queued to the application's
    // thread when it is done, unless the work has been cancelled by then.
    void start(std::function<void(bool ok)> ended);
    // After `ended`: the thread is gone.
    void join();
    // The office ends the conversion at once and leaves no file behind; the
    // thread is waited for up to 10 seconds, then kept among the orphan
    // threads. The page made for the work goes now either way.
    void cancel();

    OfficeBridge &bridge() const { return *bridge_; }
    OfficeBridge::Kind kind() const { return kind_; }
    const QString &target() const { return target_; }
    bool showWhenDone() const { return show_; }

private:
    OfficeConversion() = default;
    bool waitDone(std::chrono::milliseconds limit);

    std::shared_ptr<OfficeBridge> bridge_;
    OfficeBridge::Kind kind_{};
    QString source_, target_;
    QString wholeSource_;   // the page with its pictures inside, made for this work
    bool show_ = false;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool abandoned_ = false;   // under mutex_, as the two below
    bool done_ = false;
    bool ok_ = false;
    std::thread thread_;
};

} // namespace kestiexp
