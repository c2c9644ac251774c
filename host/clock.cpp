// GetLocalTime and EngQueryLocalTime: the real local clock, or a frozen moment.
#include <time.h>

#include <chrono>

#include "host/os_api.h"
#include "host/state.h"
#include "xrb/host.h"

using xrb::host::FrozenTime;
using xrb::host::State;
using xrb::host::WithState;

namespace {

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
    return static_cast<uint16_t>(chrono::weekday{date}.c_encoding());
}

Reading FrozenReading(const FrozenTime& t) {
    return Reading{t.year, t.month, t.day, t.hour, t.minute, t.second, 0,
                   WeekdayOf(t.year, t.month, t.day)};
}

Reading SystemReading() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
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
    const std::optional<FrozenTime> frozen = WithState([](State& state) { return state.frozenTime; });
    return frozen ? FrozenReading(*frozen) : SystemReading();
}

}  // namespace

extern "C" {

void GetLocalTime(SystemTime* time) {
    const Reading now = ReadClock();
    *time = SystemTime{now.year, now.month,  now.weekday, now.day,
                       now.hour, now.minute, now.second,  now.milliseconds};
}

void EngQueryLocalTime(EngTimeFields* time) {
    const Reading now = ReadClock();
    *time = EngTimeFields{now.year,   now.month,  now.day,          now.hour,
                          now.minute, now.second, now.milliseconds, now.weekday};
}

void xrbhost_set_local_time(uint16_t year, uint16_t month, uint16_t day, uint16_t hour,
                            uint16_t minute, uint16_t second) {
    WithState([&](State& state) {
        state.frozenTime = FrozenTime{year, month, day, hour, minute, second};
    });
}

}  // extern "C"
