// The user-mode binding linked on its own, for the one service that no shipped content reaches
// through the DLL: the measurement system of the user's locale, read with GetLocaleInfoA.

#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "tests/windows/dll_cases.h"
#include "xrb/xrb.h"

namespace xrb::test {
namespace {

struct MeasurementCase {
    const char* localeText;  // what the locale is set to answer
    int32_t expected;
};

constexpr MeasurementCase kMeasurementCases[] = {{"0", 0}, {"1", 1}};

// Sets the user locale's measurement system for its lifetime, then puts the old one back.
class MeasurementSetting {
public:
    explicit MeasurementSetting(const char* text) {
        saved_ = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, old_, sizeof old_) > 0;
        set_ = SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, text) != 0;
    }
    ~MeasurementSetting() {
        if (saved_) SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, old_);
    }
    MeasurementSetting(const MeasurementSetting&) = delete;
    MeasurementSetting& operator=(const MeasurementSetting&) = delete;

    bool set() const { return set_; }

private:
    char old_[8] = {};
    bool saved_ = false;
    bool set_ = false;
};

}  // namespace

void RunBindingCases(Runner& runner) {
    for (const MeasurementCase& c : kMeasurementCases) {
        runner.Run(std::string("measurement system of a locale answering \"") + c.localeText + "\"",
                   [&](Checks& checks) {
                       const MeasurementSetting setting(c.localeText);
                       if (!checks.Expect(setting.set(), "SetLocaleInfoA failed")) return;
                       int32_t value = -7;
                       checks.ExpectEqual(platform::QueryMeasurementSystem(&value), DBR_OK, "status");
                       checks.ExpectEqual(value, c.expected, "measurement system");
                   });
    }
}

}  // namespace xrb::test
