// VXMK7120.DLL on the real system services. The command set 4120 is the one answer that reads
// both the clock (its time-set command) and a printer's configuration (its port-mode command,
// chosen by the value "VxmUI_CustomECPMode"), so it shows the DLL's calls to GetLocalTime,
// OpenPrinterW, GetPrinterDataW and ClosePrinter doing their work.

#include <string>
#include <string_view>

#include "tests/content/query_case.h"
#include "tests/windows/command_bytes.h"
#include "tests/windows/dll_cases.h"
#include "tests/windows/test_printer.h"

namespace xrb::test {
namespace {

constexpr uint32_t kCommandSet = 4120;
constexpr wchar_t kPortModeValue[] = L"VxmUI_CustomECPMode";
constexpr uint32_t kUntouched = 0xDEADBEEF;
constexpr uint8_t kFill = 0xA5;

Bytes TimeSetCommand(const SYSTEMTIME& time) {
    return xrb::test::TimeSetCommand(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

SYSTEMTIME LocalTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now;
}

// Asks for the command set 4120 and expects the time-set command at the local time of the call,
// the port-mode command for `mode`, and the closing command.
void ExpectCommandSet(Checks& checks, Accessor drv, const QueryContext& context, std::string_view mode) {
    const Bytes tail = Concat({PortModeCommand(mode), CommandSetEnd()});
    const auto size = static_cast<uint32_t>(TimeSetCommand(LocalTime()).size() + tail.size());

    uint32_t sizeOut = kUntouched;
    if (!checks.ExpectEqual(drv(kCommandSet, &context, 0, nullptr, &sizeOut), DBR_MORE_DATA, "size request: status"))
        return;
    checks.ExpectEqual(sizeOut, size, "size request: size");

    Bytes buffer(size + 8, kFill);
    sizeOut = kUntouched;
    const SYSTEMTIME before = LocalTime();
    const int32_t status = drv(kCommandSet, &context, size, buffer.data(), &sizeOut);
    const SYSTEMTIME after = LocalTime();
    if (!checks.ExpectEqual(status, DBR_OK, "status")) return;
    checks.ExpectEqual(sizeOut, size, "size");

    // The clock may have moved on to the next second during the call.
    const Bytes answer(buffer.begin(), buffer.begin() + size);
    const Bytes atAfter = Concat({TimeSetCommand(after), tail});
    const Bytes expected = answer == atAfter ? atAfter : Concat({TimeSetCommand(before), tail});
    checks.ExpectEqual(answer, expected, "value");
    checks.ExpectEqual(Bytes(buffer.begin() + size, buffer.end()), Bytes(8, kFill), "bytes after the value");
}

void ExpectNoPrinterData(Checks& checks, Accessor drv, const QueryContext& context) {
    Bytes buffer(256, kFill);
    uint32_t sizeOut = kUntouched;
    checks.ExpectEqual(drv(kCommandSet, &context, static_cast<uint32_t>(buffer.size()), buffer.data(), &sizeOut),
                       DBR_NO_PRINTER_DATA, "status");
    checks.ExpectEqual(sizeOut, kUntouched, "size word written");
    checks.ExpectEqual(buffer, Bytes(256, kFill), "buffer written to");
}

// What the configuration value holds when the DLL reads it.
enum class Setting { Zero, One, EightBytes, Absent };
// How the DLL gets at the printer: the caller's handle, or the printer's name alone.
enum class Reach { Handle, Name };

struct PortModeCase {
    const char* name;
    Setting setting;
    Reach reach;
    const char* mode;
};

constexpr PortModeCase kPortModeCases[] = {
    {"value 0: Nibble", Setting::Zero, Reach::Handle, "Nibble"},
    {"value 1: ECP", Setting::One, Reach::Handle, "ECP"},
    // Its first four bytes are 0: read in part, it would select Nibble.
    {"an 8-byte value does not fit: ECP", Setting::EightBytes, Reach::Handle, "ECP"},
    {"no value: the default case, ECP", Setting::Absent, Reach::Handle, "ECP"},
    {"value 0, printer opened by name: Nibble", Setting::Zero, Reach::Name, "Nibble"},
    {"value 1, printer opened by name: ECP", Setting::One, Reach::Name, "ECP"},
};

// The printers of the cases: one whose value each case sets, one that never has the value.
struct Printers {
    TestPrinter withValue{kTestPrinterName};
    TestPrinter bare{kBarePrinterName};
};

// Gives the case's printer its configuration value; false when the spooler refused.
bool Apply(TestPrinter& printer, Setting setting) {
    switch (setting) {
        case Setting::Zero: return printer.SetNumber(kPortModeValue, 0);
        case Setting::One: return printer.SetNumber(kPortModeValue, 1);
        case Setting::EightBytes: return printer.SetBytes(kPortModeValue, {0, 0, 0, 0, 1, 0, 0, 0});
        case Setting::Absent: return true;
    }
    return false;
}

void RunPortModeCase(Checks& checks, Printers& printers, Accessor drv, const PortModeCase& c) {
    TestPrinter& printer = c.setting == Setting::Absent ? printers.bare : printers.withValue;
    if (!checks.Expect(printer.handle() != nullptr,
                       "no test printer in the spooler: Win32 error " + std::to_string(printer.error())))
        return;
    if (!checks.Expect(Apply(printer, c.setting), "the configuration value could not be set")) return;
    QueryContext context{};
    if (c.reach == Reach::Handle) {
        context.hPrinter = printer.handle();
    } else {
        context.printerName = printer.name();
    }
    ExpectCommandSet(checks, drv, context, c.mode);
}

}  // namespace

void RunSystemCases(Runner& runner, const UserLibrary& library) {
    runner.Run("DllInitialize returns 1 for every reason", [&](Checks& checks) {
        const EntryPoint entry = library.entryPoint();
        if (!checks.Expect(entry != nullptr, "DllInitialize not exported")) return;
        for (uint32_t reason = 0; reason <= 3; ++reason)
            checks.ExpectEqual(entry(nullptr, reason, nullptr), 1, "reason " + std::to_string(reason));
    });

    const Accessor drv = library.accessor(kCommandSet);
    if (drv == nullptr) {
        runner.Run("XRB_AccessDrvDataBase is exported", [](Checks& checks) { checks.Expect(false, "not found"); });
        return;
    }
    Printers printers;
    for (const PortModeCase& c : kPortModeCases) {
        runner.Run(std::string("command set 4120, ") + c.name,
                   [&](Checks& checks) { RunPortModeCase(checks, printers, drv, c); });
    }

    runner.Run("command set 4120 without a printer: no printer data", [&](Checks& checks) {
        ExpectNoPrinterData(checks, drv, QueryContext{});
    });
    runner.Run("command set 4120 naming a printer that does not exist: no printer data", [&](Checks& checks) {
        QueryContext context{};
        context.printerName = u"No Such Printer";
        ExpectNoPrinterData(checks, drv, context);
    });
}

}  // namespace xrb::test
