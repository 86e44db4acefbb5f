#include "viewer/officeconversion.h"
#include "viewer/orphanthreads.h"
#include "viewer/pagefiles.h"
#include "viewer/viewer.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>

namespace kestiexp {

std::shared_ptr<OfficeConversion> OfficeConversion::prepare(OfficeBridge::Kind kind, const QString &source, const QString &target,
                                                bool show)
{
    std::shared_ptr<OfficeConversion> work(new OfficeConversion);
    work->bridge_ = sharedOfficeBridge();
    work->kind_ = kind;
    work->source_ = source;
    work->target_ = target;
    work->show_ = show;
    if (kind == OfficeBridge::Kind::Document) {
        work->wholeSource_ = wholePageBeside(source);
        if (!work->wholeSource_.isEmpty())
            work->source_ = work->wholeSource_;
    }
    return work;
}

OfficeConversion::~OfficeConversion()
{
    if (!wholeSource_.isEmpty())
        QFile::remove(wholeSource_);
}

void OfficeConversion::start(std::function<void(bool ok)> ended)
{
    bridge_->resume();
    thread_ = std::thread([self = shared_from_this(), ended = std::move(ended)] {
        const bool ok = self->bridge_->convert(self->kind_, self->source_, self->target_);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->done_ = true;
        self->ok_ = ok;
        self->finished_.notify_all();
        // Queued to the window's thread, while the window still waits (and
        // so the application still runs); dropped when it has gone.
        if (!self->abandoned_)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, ended, ok] { ended(ok); },
                                      Qt::QueuedConnection);
    });
}

void OfficeConversion::join()
{
    if (thread_.joinable())
        thread_.join();
}

bool OfficeConversion::waitDone(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return finished_.wait_for(lock, limit, [&] { return done_; });
}

void OfficeConversion::cancel()
{
    bridge_->cancel();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        abandoned_ = true;
    }
    if (waitDone(std::chrono::seconds(10)))
        join();
    else
        keepOrphanThread(std::move(thread_), [weak = weak_from_this()](std::chrono::milliseconds limit) {
            const std::shared_ptr<OfficeConversion> w = weak.lock();
            return !w || w->waitDone(limit);   // gone: the thread has let go of it, it has ended
        });
    // The office was stopped: the page made for it goes now, not when the
    // abandoned thread lets go of its work.
    if (!wholeSource_.isEmpty()) {
        QFile::remove(wholeSource_);
        wholeSource_.clear();
    }
}

} // namespace kestiexp
