/*
 * Keeps database keys in a vector whose index is the grid position. keyOf() and bytesOf() convert
 * between the raw bytes of a key and the integer stored here.
 */
#include "data/periodindex.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kesti {

PeriodIndex::Key PeriodIndex::keyOf(std::string_view dbKey)
{
    if (dbKey.size() != sizeof(Key))
        throw std::invalid_argument("a period key of " + std::to_string(dbKey.size()) + " bytes");
    Key k = 0;
    // Copies the bytes in the machine's own order, and bytesOf() reverses that exactly. The number
    // only identifies a row; its size means nothing.
    std::memcpy(&k, dbKey.data(), sizeof k);
    return k;
}

std::string PeriodIndex::bytesOf(Key key)
{
    std::string s(sizeof key, '\0');
    std::memcpy(s.data(), &key, sizeof key);
    return s;
}

int PeriodIndex::append(Key key)
{
    keys_.push_back(key);
    return int(keys_.size()) - 1;
}

void PeriodIndex::erase(int pos)
{
    if (pos < 0 || pos >= size())
        throw std::out_of_range("period " + std::to_string(pos) + " of " + std::to_string(size()));
    // Later periods move down by one: after erase(1), the old position 2 is 1.
    keys_.erase(keys_.begin() + pos);
}

PeriodIndex::Key PeriodIndex::at(int pos) const
{
    if (pos < 0 || pos >= size())
        throw std::out_of_range("period " + std::to_string(pos) + " of " + std::to_string(size()));
    return keys_[size_t(pos)];
}

int PeriodIndex::find(Key key) const
{
    const auto it = std::find(keys_.begin(), keys_.end(), key);
    return it == keys_.end() ? -1 : int(it - keys_.begin());
}

} // namespace kesti
