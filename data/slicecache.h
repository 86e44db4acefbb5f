#pragma once
// Rows the table objects keep beside their current row: BASIS rows the grid
// showed, by key, and the detail rows of the periods around the current one,
// read a slice at a time. Nothing here knows the database; whoever reads
// the rows drops them on every write, refresh and new connection.
#include <QString>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace kesti {

// One row of a table object, indexed by catalogue column. Numbers, integers
// and dates (as Julian days) live in num; texts in text.
struct Row {
    std::vector<double> num;
    std::vector<unsigned char> null;   // 1 = empty
    std::vector<QString> text;
    std::string dbKey;                 // RDB$DB_KEY while the row is in the database

    void clear(size_t n)
    {
        num.assign(n, 0.0);
        null.assign(n, 1);
        text.assign(n, QString());
        dbKey.clear();
    }
};

// At most `capacity` rows by key; the oldest kept goes first.
class RowCache {
public:
    explicit RowCache(size_t capacity) : capacity_(capacity) {}
    const Row *find(std::uint64_t key) const;
    void put(std::uint64_t key, Row row);   // a key kept already: replaced, keeping its age
    void clear();
    size_t size() const { return rows_.size(); }

private:
    size_t capacity_;
    std::unordered_map<std::uint64_t, Row> rows_;
    std::deque<std::uint64_t> order_;   // the keys kept, oldest first
};

// The rows of one table for a range of periods [from, to] by MAS_ID, read
// in one statement: a period of the range without a row has none.
class DetailSlice {
public:
    void reset(int from, int to);       // the range is known, no rows yet
    void put(int masId, Row row);
    void clear();
    bool covers(int masId) const { return valid_ && masId >= from_ && masId <= to_; }
    const Row *find(int masId) const;   // nullptr: no row (or not covered)
    size_t size() const { return rows_.size(); }

private:
    bool valid_ = false;
    int from_ = 0, to_ = -1;
    std::unordered_map<int, Row> rows_;
};

} // namespace kesti
