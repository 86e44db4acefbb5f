#pragma once
// The register's grid order: the key of every period (its RDB$DB_KEY in
// BASIS) by grid position. An opening reads the keys in the table's natural
// order in one pass; the register's own inserts go last and its deletes
// close the gap, so the order holds until the next opening without
// numbering or counting the table.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesti {

class PeriodIndex {
public:
    using Key = std::uint64_t;
    static constexpr size_t kKeyBytes = sizeof(Key);
    // A table's RDB$DB_KEY is 8 bytes; anything else throws std::invalid_argument.
    static Key keyOf(std::string_view dbKey);
    static std::string bytesOf(Key key);

    void clear() { keys_.clear(); }
    void reserve(size_t n) { keys_.reserve(n); }
    int append(Key key);                 // the new last position
    void erase(int pos);                 // throws std::out_of_range
    int size() const { return int(keys_.size()); }
    bool empty() const { return keys_.empty(); }
    Key at(int pos) const;               // throws std::out_of_range
    int find(Key key) const;             // grid position, -1 for none

private:
    std::vector<Key> keys_;
};

} // namespace kesti
