/*
 * Two row stores in memory: one drops its oldest keys beyond a capacity, the other takes only keys
 * inside the range given to reset, which must come before any put.
 */
#include "data/slicecache.h"

namespace kesti {

const Row *RowCache::find(std::uint64_t key) const
{
    const auto it = rows_.find(key);
    return it == rows_.end() ? nullptr : &it->second;
}

void RowCache::put(std::uint64_t key, Row row)
{
    if (capacity_ == 0)
        return;
    const auto it = rows_.find(key);
    if (it != rows_.end()) {   // replaced in place: it keeps its age
        it->second = std::move(row);
        return;
    }
    // rows_ and order_ hold the same keys: a new key enters both, and the loop below removes it
    // from both.
    rows_.emplace(key, std::move(row));
    order_.push_back(key);
    while (rows_.size() > capacity_) {
        rows_.erase(order_.front());
        order_.pop_front();
    }
}

void RowCache::clear()
{
    rows_.clear();
    order_.clear();
}

void DetailSlice::reset(int from, int to)
{
    rows_.clear();
    from_ = from;
    to_ = to;
    // A reversed range such as 5 to 4 covers nothing.
    valid_ = from <= to;
}

void DetailSlice::put(int masId, Row row)
{
    if (covers(masId))
        rows_.insert_or_assign(masId, std::move(row));
}

void DetailSlice::clear()
{
    rows_.clear();
    valid_ = false;
}

const Row *DetailSlice::find(int masId) const
{
    if (!covers(masId))
        return nullptr;
    const auto it = rows_.find(masId);
    return it == rows_.end() ? nullptr : &it->second;
}

} // namespace kesti
