// The stand-in's ledgers of live keys (blocks handed out, printer handles opened), each key with a
// value. Threads add, remove and look up keys at once without a lock: a fixed table of slots,
// each claimed and given up by compare-and-swap, so that the common path neither allocates nor
// waits. A key that finds no free slot near its home goes to a locked overflow map instead, so
// the table never loses a key however many are live.
//
// Keys are compared, never followed: an unknown address is looked up like any other number, so
// releasing a pointer the stand-in never issued reads nothing behind it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <cassert>
#include <atomic>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace xrb::host {

template <typename Value>
class LiveTable {
public:
    // Adds `address` as a key, which must not be live already (its issuer guarantees that).
    void Insert(const void* address, Value value) {
        const uintptr_t key = KeyOf(address);
        assert(!IsFree(key));
        for (size_t distance = 0; distance < kProbeLimit; ++distance) {
            if (Claim(slots_[IndexAt(key, distance)], key, value)) {
                live_.fetch_add(1, std::memory_order_relaxed);
                return;
            }
        }
        overflow_.Insert(key, value);
        live_.fetch_add(1, std::memory_order_relaxed);
    }

    // Removes the key `address`; its value, or nothing when it was not live. Of several threads
    // removing the same key at once, exactly one gets its value.
    std::optional<Value> Erase(const void* address) {
        const uintptr_t key = KeyOf(address);
        if (IsFree(key)) return std::nullopt;
        std::optional<Value> value;
        if (const std::optional<size_t> index = IndexOf(key)) {
            Slot& slot = slots_[*index];
            const Value held = slot.value.load(std::memory_order_acquire);
            uintptr_t expected = key;
            if (slot.key.compare_exchange_strong(expected, kErased, std::memory_order_acq_rel)) {
                value = held;
            }
        } else {
            value = overflow_.Erase(key);
        }
        if (value) live_.fetch_sub(1, std::memory_order_relaxed);
        return value;
    }

    std::optional<Value> Find(const void* address) const {
        const uintptr_t key = KeyOf(address);
        if (IsFree(key)) return std::nullopt;
        if (const std::optional<size_t> index = IndexOf(key)) {
            const Slot& slot = slots_[*index];
            const Value value = slot.value.load(std::memory_order_acquire);
            // The key may have been removed, and the slot given to another, in between.
            if (slot.key.load(std::memory_order_acquire) == key) return value;
            return std::nullopt;
        }
        return overflow_.Find(key);
    }

    // Removes every key. Not meant to race with the other calls, but safe if it does.
    void Clear() {
        for (Slot& slot : slots_) {
            uintptr_t seen = slot.key.load(std::memory_order_acquire);
            while (!IsFree(seen)) {
                if (slot.key.compare_exchange_weak(seen, kErased, std::memory_order_acq_rel)) {
                    live_.fetch_sub(1, std::memory_order_relaxed);
                    break;
                }
            }
        }
        live_.fetch_sub(overflow_.Clear(), std::memory_order_relaxed);
    }

    int64_t Size() const { return live_.load(std::memory_order_relaxed); }

private:
    // 4096 slots: far more than the libraries ever hold at once, even on many threads.
    static constexpr unsigned kCapacityBits = 12;
    static constexpr size_t kCapacity = size_t{1} << kCapacityBits;
    // How far from its home slot a key may land. It bounds the search for a key that is not in
    // the table (an invalid release, or a key in the overflow map).
    static constexpr size_t kProbeLimit = 32;
    // Slot states that are not keys. A slot once used is never empty again, so that a search may
    // stop at the first empty slot; erased slots are reused by later keys. Neither is ever a key:
    // no block from malloc and no handle the stand-in makes up is null or all ones.
    static constexpr uintptr_t kEmpty = 0;
    static constexpr uintptr_t kErased = UINTPTR_MAX;

    struct Slot {
        std::atomic<uintptr_t> key{kEmpty};
        std::atomic<Value> value{};
    };

    static uintptr_t KeyOf(const void* address) { return reinterpret_cast<uintptr_t>(address); }

    // A slot that holds no key; as a key, one that is never live.
    static bool IsFree(uintptr_t word) { return word == kEmpty || word == kErased; }

    // Fibonacci hashing: the high bits of the product mix every bit of the key, so that aligned
    // addresses and evenly spaced handles still spread over the whole table.
    static size_t Home(uintptr_t key) {
        constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
        return static_cast<size_t>((uint64_t{key} * kGoldenRatio) >> (64 - kCapacityBits));
    }
    static size_t IndexAt(uintptr_t key, size_t distance) { return (Home(key) + distance) % kCapacity; }

    // Takes the slot for `key` if it is free. The value is stored after the key: nobody looks a
    // key up before its Insert has returned.
    static bool Claim(Slot& slot, uintptr_t key, Value value) {
        uintptr_t seen = slot.key.load(std::memory_order_relaxed);
        while (IsFree(seen)) {
            if (slot.key.compare_exchange_weak(seen, key, std::memory_order_acq_rel)) {
                slot.value.store(value, std::memory_order_release);
                return true;
            }
        }
        return false;
    }

    // Where `key` lies in the table, if it does. A key never lies beyond an empty slot: Insert
    // passes over a slot only while it holds another key, and a used slot never becomes empty.
    std::optional<size_t> IndexOf(uintptr_t key) const {
        for (size_t distance = 0; distance < kProbeLimit; ++distance) {
            const size_t index = IndexAt(key, distance);
            const uintptr_t seen = slots_[index].key.load(std::memory_order_acquire);
            if (seen == key) return index;
            if (seen == kEmpty) break;
        }
        return std::nullopt;
    }

    // The keys that found no slot, behind a lock. `size` lets the common path, where the map is
    // empty, skip the lock.
    class Overflow {
    public:
        void Insert(uintptr_t key, Value value) {
            std::lock_guard<std::mutex> lock(mutex_);
            entries_.insert_or_assign(key, value);
            size_.store(entries_.size(), std::memory_order_release);
        }
        std::optional<Value> Erase(uintptr_t key) {
            if (size_.load(std::memory_order_acquire) == 0) return std::nullopt;
            std::lock_guard<std::mutex> lock(mutex_);
            const auto found = entries_.find(key);
            if (found == entries_.end()) return std::nullopt;
            const Value value = found->second;
            entries_.erase(found);
            size_.store(entries_.size(), std::memory_order_release);
            return value;
        }
        std::optional<Value> Find(uintptr_t key) const {
            if (size_.load(std::memory_order_acquire) == 0) return std::nullopt;
            std::lock_guard<std::mutex> lock(mutex_);
            const auto found = entries_.find(key);
            return found != entries_.end() ? std::optional<Value>(found->second) : std::nullopt;
        }
        // How many keys it removed.
        int64_t Clear() {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto removed = static_cast<int64_t>(entries_.size());
            entries_.clear();
            size_.store(0, std::memory_order_release);
            return removed;
        }

    private:
        mutable std::mutex mutex_;
        std::unordered_map<uintptr_t, Value> entries_;
        std::atomic<size_t> size_{0};
    };

    std::array<Slot, kCapacity> slots_{};
    Overflow overflow_;
    std::atomic<int64_t> live_{0};
};

}  // namespace xrb::host
