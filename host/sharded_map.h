// A map spread over independently locked shards, for the stand-in's ledgers: calls from different
// threads about different keys (blocks, printer handles) take different locks, so threads do not
// queue behind each other, and every entry is still known exactly.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace xrb::host {

template <typename Key, typename Value>
class ShardedMap {
public:
    void Insert(Key key, Value value) {
        Shard& shard = ShardOf(key);
        std::lock_guard<std::mutex> lock(shard.mutex);
        if (shard.entries.insert_or_assign(key, value).second) size_.fetch_add(1, std::memory_order_relaxed);
    }

    // Removes `key`; its value, or nothing when it was not there.
    std::optional<Value> Erase(Key key) {
        Shard& shard = ShardOf(key);
        std::lock_guard<std::mutex> lock(shard.mutex);
        const auto found = shard.entries.find(key);
        if (found == shard.entries.end()) return std::nullopt;
        const Value value = found->second;
        shard.entries.erase(found);
        size_.fetch_sub(1, std::memory_order_relaxed);
        return value;
    }

    std::optional<Value> Find(Key key) const {
        const Shard& shard = ShardOf(key);
        std::lock_guard<std::mutex> lock(shard.mutex);
        const auto found = shard.entries.find(key);
        return found != shard.entries.end() ? std::optional<Value>(found->second) : std::nullopt;
    }

    void Clear() {
        for (Shard& shard : shards_) {
            std::lock_guard<std::mutex> lock(shard.mutex);
            size_.fetch_sub(static_cast<int64_t>(shard.entries.size()), std::memory_order_relaxed);
            shard.entries.clear();
        }
    }

    int64_t Size() const { return size_.load(std::memory_order_relaxed); }

private:
    static constexpr size_t kShards = 64;

    // Each shard on a cache line of its own, so that neighbours do not slow each other down.
    struct alignas(64) Shard {
        mutable std::mutex mutex;
        std::unordered_map<Key, Value> entries;
    };

    // Keys are pointers and handles: drop the low bits that alignment keeps equal.
    static size_t ShardIndex(Key key) {
        const auto bits = reinterpret_cast<uintptr_t>(key);
        return ((bits >> 4) ^ (bits >> 12)) % kShards;
    }
    Shard& ShardOf(Key key) { return shards_[ShardIndex(key)]; }
    const Shard& ShardOf(Key key) const { return shards_[ShardIndex(key)]; }

    std::array<Shard, kShards> shards_;
    std::atomic<int64_t> size_{0};
};

}  // namespace xrb::host
