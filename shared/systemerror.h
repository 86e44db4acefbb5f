#pragma once
// The operating system's reasons in Russian, whatever the locale: glibc
// speaks English under LANG=C and Qt's file errors are English always.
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

// The Russian reason of an error code (errno), without a final stop: "на
// диске не осталось места". A code of no known meaning is shown as its
// number with the system's own text.
std::string reasonOf(int code);

// The Russian reason of a system error's text as another part gave it:
// strerror()'s in any locale, or Qt's errorString() of a file or process,
// which may put a word of its own before it ("execvp: No such file or
// directory"). Any other text comes back as it is.
std::string reasonOfText(std::string_view text);

} // namespace kesti::shared
