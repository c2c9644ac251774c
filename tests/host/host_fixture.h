// A fresh host for every test, and leak counting relative to the start of the test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#endif

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "xrb/host.h"

namespace xrb::host_test {

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        xrbhost_reset();
        liveAtStart_ = xrbhost_live_allocations();
    }

    // Blocks allocated during this test and not yet released (a reset keeps earlier leaks).
    int32_t NewLiveAllocations() const { return xrbhost_live_allocations() - liveAtStart_; }

private:
    int32_t liveAtStart_ = 0;
};

// Runs `body(thread number)` on `threads` threads at once and waits for all of them.
inline void RunOnThreads(int threads, const std::function<void(int)>& body) {
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) running.emplace_back(body, t);
    for (std::thread& thread : running) thread.join();
}

// Under valgrind a fresh block from the host must read as never written, so that memcheck
// reports code that reads it. A test that looks at the garbage itself on purpose calls this
// first: it checks that marking and then marks the block written.
inline void ExpectUnwrittenUnderValgrind([[maybe_unused]] uint8_t* block, [[maybe_unused]] size_t size) {
#ifdef RUNNING_ON_VALGRIND
    if (!RUNNING_ON_VALGRIND) return;
    std::vector<uint8_t> undefinedBits(size);
    ASSERT_EQ(VALGRIND_GET_VBITS(block, undefinedBits.data(), size), 1);
    EXPECT_EQ(undefinedBits, std::vector<uint8_t>(size, 0xFF));
    VALGRIND_MAKE_MEM_DEFINED(block, size);
#endif
}

// Sets an environment variable for one scope and restores the previous state afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* previous = getenv(name)) {
            previous_ = previous;
        }
        setenv(name, value, 1);
    }
    ~ScopedEnvironment() {
        if (previous_) {
            setenv(name_.c_str(), previous_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

struct CalendarCase {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t weekday;  // 0 is Sunday
};

inline constexpr CalendarCase kCalendarCases[] = {
    {2000, 3, 7, 9, 5, 2, 2},
    {2024, 2, 29, 23, 59, 59, 4},
    {1999, 12, 31, 0, 0, 0, 5},
    {2023, 1, 1, 12, 30, 0, 0},
    {10000, 1, 1, 0, 0, 0, 6},  // five-digit years pass through unchanged
};

// The moment a local date and time names, for checking a reading of the real clock against
// time(nullptr) taken before and after it.
inline time_t LocalMoment(int year, int month, int day, int hour, int minute, int second) {
    tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return mktime(&local);
}

inline void FreezeClock(const CalendarCase& moment) {
    xrbhost_set_local_time(moment.year, moment.month, moment.day, moment.hour, moment.minute,
                           moment.second);
}

}  // namespace xrb::host_test
