// GetLocaleInfoA for the one item the libraries read: the measurement system.
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "host/os_api.h"
#include "host/state.h"
#include "xrb/host.h"

namespace {

constexpr int32_t kMetric = 0;
constexpr int32_t kUnitedStates = 1;
constexpr int32_t kReadFails = -1;
// How the C library numbers LC_MEASUREMENT.
constexpr char kLibcUnitedStates = 2;

// What the process's LC_MEASUREMENT says; metric when it cannot be read.
int32_t DefaultMeasurementSystem() {
    locale_t locale = newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        return kMetric;
    }
    const char* measurement = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, locale);
    const bool unitedStates = measurement != nullptr && measurement[0] == kLibcUnitedStates;
    freelocale(locale);
    return unitedStates ? kUnitedStates : kMetric;
}

// What xrbhost_set_measurement_system configured; outside the int32_t range: nothing.
constexpr int64_t kNotConfigured = INT64_MIN;
std::atomic<int64_t> configuredMeasurementSystem{kNotConfigured};

int32_t MeasurementSystem() {
    const int64_t configured = configuredMeasurementSystem.load(std::memory_order_relaxed);
    return configured != kNotConfigured ? static_cast<int32_t>(configured) : DefaultMeasurementSystem();
}

}  // namespace

extern "C" {

// Any locale identifier is answered from the one configured measurement system.
int32_t GetLocaleInfoA(uint32_t /*locale*/, uint32_t type, char* data, int32_t size) {
    if (type != LOCALE_IMEASURE) {
        return 0;
    }
    const int32_t value = MeasurementSystem();
    if (value == kReadFails) {
        return 0;
    }
    const std::string text = std::to_string(value);
    const int32_t length = static_cast<int32_t>(text.size()) + 1;
    if (size == 0) {
        return length;
    }
    if (data == nullptr || size < length) {
        return 0;
    }
    std::copy(text.c_str(), text.c_str() + length, data);
    return length;
}

void xrbhost_set_measurement_system(int32_t value) {
    configuredMeasurementSystem.store(value, std::memory_order_relaxed);
}

}  // extern "C"

void xrb::host::ResetLocale() {
    configuredMeasurementSystem.store(kNotConfigured, std::memory_order_relaxed);
}
