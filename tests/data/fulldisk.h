#pragma once
// A folder whose file system has no room left. Run as root (CI) it is a
// small tmpfs mounted on the folder and filled to the last byte; elsewhere
// the process's file size limit stands in for it (nothing more can be
// written to any file of the process until the fixture ends).
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kesti::test {

class FullDisk {
public:
    // `folder` exists; `before` runs while there is still room (to place
    // the files the test needs there).
    template <class Before> FullDisk(const QString &folder, Before before) : folder_(QFile::encodeName(folder))
    {
        mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") == 0;
        before();
        if (mounted_) {
            fill();
            return;
        }
        ::getrlimit(RLIMIT_FSIZE, &oldLimit_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);   // a write fails with EFBIG instead
        rlimit none = oldLimit_;
        none.rlim_cur = 0;
        limited_ = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~FullDisk()
    {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
        if (limited_) {
            ::setrlimit(RLIMIT_FSIZE, &oldLimit_);
            std::signal(SIGXFSZ, oldSignal_);
        }
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool full() const { return mounted_ || limited_; }
    bool mounted() const { return mounted_; }

private:
    void fill()
    {
        const QByteArray filler = folder_ + "/filler";
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        char block[4096] = {};
        for (size_t size = sizeof block; size > 0;) {
            if (::write(fd, block, size) < 0)
                size /= 2;   // the last pieces of room, down to one byte
        }
        ::close(fd);
    }

    QByteArray folder_;
    bool mounted_ = false;
    bool limited_ = false;
    rlimit oldLimit_{};
    void (*oldSignal_)(int) = SIG_DFL;
};

} // namespace kesti::test
