// GetLocaleInfoA for the one item the libraries read: the measurement system.
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <string>

#include "host/os_api.h"
#include "host/state.h"
#include "xrb/host.h"

using xrb::host::State;
using xrb::host::WithState;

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

int32_t MeasurementSystem() {
    const std::optional<int32_t> configured =
        WithState([](State& state) { return state.measurementSystem; });
    return configured ? *configured : DefaultMeasurementSystem();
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
    WithState([value](State& state) { state.measurementSystem = value; });
}

}  // extern "C"
