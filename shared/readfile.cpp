/*
 * Fills a caller's buffer from a descriptor, looping because one read may deliver less than was
 * asked for.
 */
#include "shared/readfile.h"

#include <cerrno>
#include <unistd.h>

namespace kesti::shared {

int readAtMost(int fd, char *buffer, std::size_t size, std::size_t &got)
{
    got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // End of file: `got` stays below `size`.
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    return 0;
}

} // namespace kesti::shared
