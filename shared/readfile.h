#pragma once
// A descriptor read to its end, but never past a bound: for files whose
// size may change while they are read, or that lie about it.
#include <cstddef>

namespace kesti::shared {

// Reads from `fd` into `buffer` until its end or until `size` bytes are in;
// a read interrupted by a signal goes on. `got`: the bytes read, also on
// failure. 0, or the system's error code of the failed read.
int readAtMost(int fd, char *buffer, std::size_t size, std::size_t &got);

} // namespace kesti::shared
