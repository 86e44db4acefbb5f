#pragma once
// A file replaced in one step: written under a fresh name beside its
// target and renamed over it once every byte is on disk. Nobody sees half
// a file, a failed write (a full disk) leaves the earlier file as it was,
// and a link or FIFO planted under the target's name is replaced, never
// followed.
#include <string>
#include <string_view>

namespace kesti::shared {

class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();   // drops an uncommitted file, never throws
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Starts the new file beside `target`. 0, or the system's error code.
    int open(const std::string &target);
    // Appends bytes. 0, or the error code of the failed write.
    int write(std::string_view bytes);
    // Flushes to disk, closes and renames over the target; every step is
    // checked. 0, or the error code; on failure the target is untouched.
    int commit();
    bool isOpen() const { return fd_ >= 0; }

private:
    void drop();
    int fd_ = -1;
    std::string target_;
    std::string temp_;
};

// The whole of `bytes` as the new content of `target`. 0 or the error code.
int replaceFile(const std::string &target, std::string_view bytes);

// The system's text for an error code, in the language of the environment.
std::string reasonOf(int code);

} // namespace kesti::shared
