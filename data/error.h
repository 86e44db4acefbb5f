#pragma once
#include <stdexcept>
#include <string>

namespace kesti {

// Every failure the core reports to its callers: database errors (with the
// database's own message), amount overflow, bad arguments. what() is UTF-8.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kesti
