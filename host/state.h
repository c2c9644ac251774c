// What the stand-in remembers. Nothing sits behind one lock: the allocation ledger and the open
// printer handles are lock-free tables, the clock and the locale are atomics, and the printers with
// their configuration values, which only tests and tools change, are read under a shared lock.
#pragma once

#include <stdint.h>

#include <atomic>
#include <map>
#include <shared_mutex>
#include <string>
#include <variant>
#include <vector>

#include "host/live_table.h"

namespace xrb::host {

struct Printer {
    std::u16string name;
    std::map<std::u16string, std::vector<uint8_t>> values;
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

Printers& ThePrinters();
Allocations& TheAllocations();

// What xrbhost_reset does to each part.
void ResetClock();
void ResetLocale();

}  // namespace xrb::host
