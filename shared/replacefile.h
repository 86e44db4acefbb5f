#pragma once
// A file replaced in one step: written under a fresh name beside its
// target and renamed over it once every byte is on disk. Nobody sees half
// a file, a failed write (a full disk) leaves the earlier file as it was,
// and a link or FIFO planted under the target's name is replaced, never
// followed.
#include <cerrno>
#include <string>
#include <string_view>

namespace kesti::shared {

// What refused a target that is no regular file: a folder as the system
// says it, the others by codes beyond every errno.
enum : int {
    TargetIsFolder = EISDIR,
    TargetIsDevice = 0x10001,
    TargetIsFifo,
    TargetIsSocket,
};

class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();   // drops an uncommitted file, never throws
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Starts the new file beside `target` with permissions `mode` (less the
    // umask). 0, or the system's error code.
    int open(const std::string &target, unsigned mode = 0666);
    // Appends bytes. 0, or the error code of the failed write.
    int write(std::string_view bytes);
    // Flushes to disk, closes and renames over the target; every step is
    // checked. 0, or the error code; on failure the target is untouched.
    // `Folder::Synced` puts the new name on the disk too, for a file that
    // must survive a crash right after it was saved.
    enum class Folder { Unsynced, Synced };
    int commit(Folder folder = Folder::Unsynced);
    bool isOpen() const { return fd_ >= 0; }

private:
    void drop();
    int fd_ = -1;
    std::string target_;
    std::string temp_;
};

// The whole of `bytes` as the new content of `target`. 0 or the error code.
int replaceFile(const std::string &target, std::string_view bytes);

// A file finished under a temporary name beside `target` (by another
// program: the office, the database engine) is flushed and renamed to it,
// the new name flushed too. `moveOver` replaces what is there; `moveNew`
// never does and fails with EEXIST instead. 0 or the error code; on failure
// `from` is removed and the target left as it was.
int moveOver(const std::string &from, const std::string &target);
int moveNew(const std::string &from, const std::string &target);

// The system's text for an error code, in the language of the environment;
// the Russian reason for the codes above.
std::string reasonOf(int code);

} // namespace kesti::shared
