// What the stand-in remembers. Nothing sits behind one lock: the allocation ledger and the open
// printer handles are lock-free tables, the clock and the locale are atomics, and the printers with
// their configuration values, which only tests and tools change, are read under a shared lock.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <numeric>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "host/live_table.h"

namespace xrb::host {

// A value is looked up by the caller's NUL-terminated name without building a string from it.
// Names are hashed and compared as plain code units: on names of twenty characters, as the
// libraries read, FNV-1a costs about half the standard byte hash, and comparing the bytes at once
// a tenth of the standard comparison character by character.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view name) const {  // FNV-1a
        constexpr uint64_t kOffsetBasis = 0xCBF29CE484222325;
        constexpr uint64_t kPrime = 0x100000001B3;
        return static_cast<size_t>(std::accumulate(name.begin(), name.end(), kOffsetBasis,
                                                   [](uint64_t hash, char16_t unit) { return (hash ^ unit) * kPrime; }));
    }
};

struct NameEqual {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const { return std::ranges::equal(a, b); }
};

struct Printer {
    std::u16string name;
    std::unordered_map<std::u16string, std::vector<uint8_t>, NameHash, NameEqual> values;
};

struct Printers {
    mutable std::shared_mutex mutex;          // shared by readers, exclusive for changes
    std::map<void*, Printer> byHandle;        // by the handle xrbhost_add_printer gives out
    LiveTable<void*> opened;                  // opened handle -> printer handle
    std::atomic<uintptr_t> handlesIssued{0};  // never reset, so a stale handle never comes back
};

struct Allocations {
    LiveTable<std::monostate> liveBlocks;       // the blocks handed out and not yet released
    std::atomic<int32_t> invalidReleases{0};
    std::atomic<int32_t> untilFailure{0};       // 0: no failure armed
    std::atomic<uint32_t> requests{0};          // every call of an allocator
};

// Never destroyed: a library may still call in while the process runs its exit handlers. Inline,
// since every allocation, release and printer-data read asks for one of them.
inline Printers& ThePrinters() {
    static Printers* const printers = new Printers;
    return *printers;
}

inline Allocations& TheAllocations() {
    static Allocations* const allocations = new Allocations;
    return *allocations;
}

// What xrbhost_reset does to each part.
void ResetClock();
void ResetLocale();

}  // namespace xrb::host
