#pragma once
// What several kesti-cli commands share: the MAS_ID argument and a
// database opened with one period current.
#include "data/tdb.h"

#include <memory>
#include <string>

namespace kesti::cli {

// A whole decimal number; false (with a message on standard error) otherwise.
bool parseMasId(const std::string &text, int &masId);

// Opens DB (a path or host:path; user and password of a server come from
// ISC_USER and ISC_PASSWORD) with the calculated lines installed. With a
// MAS_ID, makes that period current or throws Error when there is none.
class OpenPeriod {
public:
    explicit OpenPeriod(const std::string &database);
    OpenPeriod(const std::string &database, int masId);
    TDB &tdb() { return *db_; }
    void close() { db_->close(); }   // commits

private:
    std::unique_ptr<TDB> db_;
};

} // namespace kesti::cli
