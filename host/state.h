// Everything the stand-in remembers, behind one lock.
#pragma once

#include <stdint.h>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace xrb::host {

struct Printer {
    std::u16string name;
    std::map<std::u16string, std::vector<uint8_t>> values;
};

struct FrozenTime {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
};

struct State {
    std::set<void*> liveBlocks;
    int32_t invalidReleases = 0;
    int32_t allocationsUntilFailure = 0;  // 0: no failure armed
    std::map<void*, Printer> printers;     // by the handle xrbhost_add_printer gives out
    std::map<void*, void*> openPrinters;   // opened handle -> printer handle
    uintptr_t handlesIssued = 0;           // never reset, so a stale handle never comes back
    std::optional<FrozenTime> frozenTime;
    std::optional<int32_t> measurementSystem;
};

std::mutex& StateMutex();
State& TheState();

// Runs `action` on the state while holding the lock.
template <typename Action>
auto WithState(Action&& action) {
    std::lock_guard<std::mutex> lock(StateMutex());
    return action(TheState());
}

}  // namespace xrb::host
