// GetLocalTime and EngQueryLocalTime: the real local clock, or a frozen moment.
#include <time.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

#include "host/os_api.h"
#include "host/state.h"
#include "xrb/host.h"

namespace {

// A frozen moment as set by xrbhost_set_local_time; it has no milliseconds or weekday, which
// readings derive.
struct FrozenTime {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
};

// The frozen moment, read without a lock: a writer makes the sequence odd while it changes the
// words, and a reader retries until it has read both words under one even sequence.
class FrozenClock {
public:
    // Packs year, month, day and hour into one word, and minute, second and the frozen mark into
    // the other. Both stores sit between two sequence increments, so readers see an odd count
    // while the words change.
    void Freeze(const FrozenTime& t) {
        std::lock_guard<std::mutex> lock(writer_);
        sequence_.fetch_add(1, std::memory_order_acq_rel);
        date_.store(Pack(t.year, t.month, t.day, t.hour), std::memory_order_relaxed);
        time_.store(Pack(t.minute, t.second, kFrozen, 0), std::memory_order_relaxed);
        sequence_.fetch_add(1, std::memory_order_release);
    }

    // Only the time word is cleared: its mark field becomes 0, which Read takes as no frozen
    // moment, so the stale date is never returned.
    void Thaw() {
        std::lock_guard<std::mutex> lock(writer_);
        sequence_.fetch_add(1, std::memory_order_acq_rel);
        time_.store(0, std::memory_order_relaxed);
        sequence_.fetch_add(1, std::memory_order_release);
    }

    std::optional<FrozenTime> Read() const {
        for (;;) {
            const uint32_t before = sequence_.load(std::memory_order_acquire);
            const uint64_t date = date_.load(std::memory_order_acquire);
            const uint64_t time = time_.load(std::memory_order_acquire);
            // A read that began during a write (odd sequence) or overlapped one (sequence moved)
            // is discarded and retried.
            if ((before & 1) != 0 || sequence_.load(std::memory_order_acquire) != before) continue;
            if (Field(time, 2) != kFrozen) return std::nullopt;
            return FrozenTime{Field(date, 0), Field(date, 1), Field(date, 2),
                              Field(date, 3), Field(time, 0), Field(time, 1)};
        }
    }

private:
    // Stored as field 2 of the time word; Thaw's zero word lacks it, so a 0 there means the real
    // clock is used.
    static constexpr uint16_t kFrozen = 1;

    static uint64_t Pack(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        return uint64_t{a} | (uint64_t{b} << 16) | (uint64_t{c} << 32) | (uint64_t{d} << 48);
    }
    // Example: Field(word, 2) shifts right by 32 and keeps the low 16 bits, the third value given
    // to Pack.
    static uint16_t Field(uint64_t word, int index) { return static_cast<uint16_t>(word >> (16 * index)); }

    std::mutex writer_;
    std::atomic<uint32_t> sequence_{0};
    std::atomic<uint64_t> date_{0};
    std::atomic<uint64_t> time_{0};
};

// Never destroyed: a library may still call in while the process runs its exit handlers.
FrozenClock& TheFrozenClock() {
    static FrozenClock* clock = new FrozenClock;
    return *clock;
}

struct Reading {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
    uint16_t weekday;  // 0 is Sunday
};

uint16_t WeekdayOf(uint16_t year, uint16_t month, uint16_t day) {
    namespace chrono = std::chrono;
    const chrono::sys_days date{chrono::year{year} / chrono::month{month} / chrono::day{day}};
    // c_encoding numbers Sunday as 0, matching the Reading field.
    return static_cast<uint16_t>(chrono::weekday{date}.c_encoding());
}

// Frozen readings have 0 milliseconds and a weekday computed from the date.
Reading FrozenReading(const FrozenTime& t) {
    return Reading{t.year, t.month, t.day, t.hour, t.minute, t.second, 0,
                   WeekdayOf(t.year, t.month, t.day)};
}

Reading SystemReading() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0, hence the offsets; milliseconds come from the
    // nanosecond part of the same clock reading.
    return Reading{static_cast<uint16_t>(local.tm_year + 1900),
                   static_cast<uint16_t>(local.tm_mon + 1),
                   static_cast<uint16_t>(local.tm_mday),
                   static_cast<uint16_t>(local.tm_hour),
                   static_cast<uint16_t>(local.tm_min),
                   static_cast<uint16_t>(local.tm_sec),
                   static_cast<uint16_t>(now.tv_nsec / 1000000),
                   static_cast<uint16_t>(local.tm_wday)};
}

Reading ReadClock() {
    const std::optional<FrozenTime> frozen = TheFrozenClock().Read();
    return frozen ? FrozenReading(*frozen) : SystemReading();
}

}  // namespace

extern "C" {

// The fields follow SystemTime's order, which puts the weekday between month and day.
void GetLocalTime(SystemTime* time) {
    const Reading now = ReadClock();
    *time = SystemTime{now.year, now.month,  now.weekday, now.day,
                       now.hour, now.minute, now.second,  now.milliseconds};
}

// EngTimeFields takes milliseconds before the weekday, unlike SystemTime.
void EngQueryLocalTime(EngTimeFields* time) {
    const Reading now = ReadClock();
    *time = EngTimeFields{now.year,   now.month,  now.day,          now.hour,
                          now.minute, now.second, now.milliseconds, now.weekday};
}

void xrbhost_set_local_time(uint16_t year, uint16_t month, uint16_t day, uint16_t hour,
                            uint16_t minute, uint16_t second) {
    // Applies to every later clock read until ResetClock thaws it.
    TheFrozenClock().Freeze(FrozenTime{year, month, day, hour, minute, second});
}

}  // extern "C"

void xrb::host::ResetClock() {
    // Returns the clock readings to the system's local time.
    TheFrozenClock().Thaw();
}
