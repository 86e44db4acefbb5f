/*
 * Holds rows already read, either by key with the oldest evicted first or by period within a known
 * range. A null from DetailSlice::find() means "no such row" only while covers() is true;
 * otherwise that period was not read.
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
    // An overwritten key keeps its old place in order_, so putting a row again does not make it
    // younger.
    const auto [it, added] = rows_.insert_or_assign(key, std::move(row));
    (void)it;
    if (added)
        order_.push_back(key);
    while (rows_.size() > capacity_ && !order_.empty()) {
        rows_.erase(order_.front());   // nothing when it was dropped already
        order_.pop_front();
    }
    // At capacity 100 this starts with the 217th entry of order_.
    if (order_.size() > 2 * capacity_ + 16) {   // dropped keys pile up: renumber
        std::deque<std::uint64_t> kept;
        for (std::uint64_t k : order_)
            if (rows_.count(k))
                kept.push_back(k);
        order_.swap(kept);
    }
}

void RowCache::drop(std::uint64_t key) { rows_.erase(key); }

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
