#include "data/slicecache.h"

namespace kesti {

const Row *RowCache::find(std::uint64_t key) const
{
    const auto it = rows_.find(key);
    return it == rows_.end() ? nullptr : &it->second.row;
}

void RowCache::put(std::uint64_t key, Row row)
{
    if (capacity_ == 0)
        return;
    const auto it = rows_.find(key);
    if (it != rows_.end()) {   // replaced in place: it keeps its age
        it->second.row = std::move(row);
        return;
    }
    const std::uint64_t stamp = nextStamp_++;
    rows_.emplace(key, Kept{std::move(row), stamp});
    order_.emplace_back(key, stamp);
    const auto current = [this](const std::pair<std::uint64_t, std::uint64_t> &entry) {
        const auto kept = rows_.find(entry.first);
        return kept != rows_.end() && kept->second.stamp == entry.second;
    };
    while (rows_.size() > capacity_ && !order_.empty()) {
        if (current(order_.front()))
            rows_.erase(order_.front().first);
        order_.pop_front();
    }
    if (order_.size() > 2 * capacity_ + 16) {   // dropped keys pile up: renumber
        std::deque<std::pair<std::uint64_t, std::uint64_t>> kept;
        for (const auto &entry : order_)
            if (current(entry))
                kept.push_back(entry);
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
