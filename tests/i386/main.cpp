// Runs the i386 DLLs instruction by instruction under Unicorn: each at its preferred base and
// relocated elsewhere (the kernel-mode one on the stack a kernel-mode caller leaves it), with every content case of the Linux suite through its stdcall accessors,
// the cases that read a printer's configuration and the clock, allocation failures, and then
// the programs linked against the import libraries (MinGW's and the MSVC-format ones).
//   i386_tests <folder holding the model's two DLLs and the *_consumer.exe programs>

#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/i386/guest_library.h"
#include "tests/windows/command_bytes.h"
#include "xrb/host.h"

namespace xrb::i386 {
namespace {

using test::Bytes;
using test::Checks;
using test::LibraryKind;
using test::Runner;

// Away from both DLLs' preferred bases, so that loading there applies every relocation.
constexpr uint32_t kRelocatedBase = 0x01000000;
constexpr uint32_t kCommandSet = 4120;
constexpr char16_t kPrinterName[] = u"K7120 under emulation";
constexpr char16_t kPortModeValue[] = u"VxmUI_CustomECPMode";
constexpr uint32_t kUntouched = 0xDEADBEEF;
// A frozen clock, so that the time-set command is known in advance.
constexpr unsigned kYear = 2000, kMonth = 3, kDay = 7, kHour = 9, kMinute = 5, kSecond = 2;
// More allocations than any query makes.
constexpr int32_t kMostAllocations = 16;

struct Library {
    const char* file;
    LibraryKind kind;
};
// The DLLs' file names come from the model's manifest (tests/i386/CMakeLists.txt).
constexpr Library kLibraries[] = {{XRB_KERNEL_DLL, LibraryKind::Kernel}, {XRB_USER_DLL, LibraryKind::User}};

// What the port-mode configuration value holds, and how the call names the printer.
enum class Reach { None, Handle, Name, UnknownName };

struct PortModeCase {
    const char* name;
    std::optional<Bytes> value;
    Reach reach;
    const char* kernelMode;  // the mode the answer selects, or null for DBR_NO_PRINTER_DATA
    const char* userMode;
};

const PortModeCase kPortModeCases[] = {
    {"value 0 by handle: Nibble", test::Ints({0}), Reach::Handle, "Nibble", "Nibble"},
    {"value 1 by handle: ECP", test::Ints({1}), Reach::Handle, "ECP", "ECP"},
    {"an 8-byte value does not fit: ECP", Bytes(8, 0), Reach::Handle, "ECP", "ECP"},
    {"no value: the default case, ECP", std::nullopt, Reach::Handle, "ECP", "ECP"},
    // The kernel-mode library never reads the printer name.
    {"value 0 by name", test::Ints({0}), Reach::Name, nullptr, "Nibble"},
    {"a name that names no printer", test::Ints({0}), Reach::UnknownName, nullptr, nullptr},
    {"no printer", test::Ints({0}), Reach::None, nullptr, nullptr},
};

// After every case: no fault in any call, no block left allocated, no printer left open.
void ExpectCleanCalls(Checks& checks, GuestLibrary& library) {
    for (const std::string& fault : library.TakeFaults()) checks.Expect(false, fault);
    checks.ExpectEqual<int64_t>(library.system().liveAllocations(), 0, "blocks left allocated");
    checks.ExpectEqual<int64_t>(xrbhost_open_printers(), 0, "printers left open");
}

QueryContext PrinterContext(const PortModeCase& c, void* printer) {
    QueryContext context{};
    if (c.reach == Reach::Handle) context.hPrinter = printer;
    if (c.reach == Reach::Name) context.printerName = kPrinterName;
    if (c.reach == Reach::UnknownName) context.printerName = u"No Such Printer";
    return context;
}

void RunPortModeCase(Checks& checks, GuestLibrary& library, LibraryKind kind, const PortModeCase& c) {
    xrbhost_reset();
    xrbhost_set_local_time(kYear, kMonth, kDay, kHour, kMinute, kSecond);
    void* printer = xrbhost_add_printer(kPrinterName);
    if (c.value) xrbhost_set_printer_data(printer, kPortModeValue, c.value->data(), static_cast<uint32_t>(c.value->size()));
    const QueryContext context = PrinterContext(c, printer);
    const char* mode = kind == LibraryKind::Kernel ? c.kernelMode : c.userMode;

    Bytes buffer(512, 0xA5);
    uint32_t sizeOut = kUntouched;
    const int32_t status = library.accessor(kCommandSet)(kCommandSet, &context, 512, buffer.data(), &sizeOut);
    if (mode == nullptr) {
        checks.ExpectEqual(status, DBR_NO_PRINTER_DATA, "status");
        checks.ExpectEqual(sizeOut, kUntouched, "size word written");
    } else if (checks.ExpectEqual(status, DBR_OK, "status")) {
        const Bytes expected = test::Concat({test::TimeSetCommand(kYear, kMonth, kDay, kHour, kMinute, kSecond),
                                             test::PortModeCommand(mode), test::CommandSetEnd()});
        checks.ExpectEqual(Bytes(buffer.begin(), buffer.begin() + sizeOut), expected, "value");
    }
    ExpectCleanCalls(checks, library);
}

// Fails the first allocation, then the second, ... until the query needs no more: each failure
// answers DBR_FAILED and leaves nothing allocated or open.
void RunAllocationFailures(Checks& checks, GuestLibrary& library, LibraryKind kind) {
    xrbhost_reset();
    void* printer = xrbhost_add_printer(kPrinterName);
    QueryContext context{};
    context.hPrinter = kind == LibraryKind::Kernel ? printer : nullptr;
    context.printerName = kPrinterName;
    Bytes buffer(512);
    const test::Access drv = library.accessor(kCommandSet);
    int32_t failed = 0;
    for (int32_t n = 1; n <= kMostAllocations; ++n) {
        library.system().FailAllocation(n);
        uint32_t sizeOut = 0;
        const int32_t status = drv(kCommandSet, &context, 512, buffer.data(), &sizeOut);
        library.system().FailAllocation(0);
        const std::string what = "allocation " + std::to_string(n) + " failing: ";
        ExpectCleanCalls(checks, library);
        if (status == DBR_OK) break;
        checks.ExpectEqual(status, DBR_FAILED, what + "status");
        ++failed;
    }
    checks.Expect(failed > 0 && failed < kMostAllocations, "the command set allocates, and finishes within " +
                                                               std::to_string(kMostAllocations) + " allocations");
}

void RunEntryPoint(Runner& runner, GuestLibrary& library, LibraryKind kind) {
    runner.Run("entry point", [&](Checks& checks) {
        const std::optional<uint32_t> entry = library.module().Export("DllInitialize");
        if (kind == LibraryKind::Kernel) {
            checks.ExpectEqual<int64_t>(library.module().entry, 0, "the kernel-mode DLL has no entry point");
            return;
        }
        if (!checks.Expect(entry.has_value(), "DllInitialize not exported")) return;
        checks.ExpectEqual<int64_t>(library.module().entry, *entry, "DllInitialize is the entry point");
        for (uint32_t reason = 0; reason <= 3; ++reason) {
            const CallResult result = library.machine().Call(*entry, {0, reason, 0});
            checks.Expect(result.completed, "DllInitialize: " + result.fault);
            checks.ExpectEqual<int64_t>(result.eax, 1, "DllInitialize, reason " + std::to_string(reason));
        }
    });
}

// One library at one base: the summary line says how many cases ran.
bool RunLibrary(const std::string& folder, const Library& which, bool relocated) {
    std::string error;
    const std::optional<PeImage> image = ReadImage(folder + "/" + which.file, error);
    if (!image) {
        std::printf("%s did not load: %s\n", which.file, error.c_str());
        return false;
    }
    const uint32_t base = relocated ? kRelocatedBase : image->preferredBase();
    std::printf("%s at 0x%08x (%s): ", which.file, base, relocated ? "relocated" : "its preferred base");
    GuestLibrary library;
    if (!library.Load(*image, base, error)) {
        std::printf("did not load: %s\n", error.c_str());
        return false;
    }
    if (which.kind == LibraryKind::Kernel) library.machine().LimitStack(kKernelStackLeft);
    Runner runner;
    xrbhost_reset();
    RunEntryPoint(runner, library, which.kind);
    test::RunContentCases(runner, test::ContentTarget{which.kind, [&library](uint32_t id) { return library.accessor(id); },
                                                      [&library](Checks& checks) { ExpectCleanCalls(checks, library); }});
    for (const PortModeCase& c : kPortModeCases) {
        runner.Run(std::string("command set 4120, ") + c.name,
                   [&](Checks& checks) { RunPortModeCase(checks, library, which.kind, c); });
    }
    runner.Run("command set 4120 with failing allocations",
               [&](Checks& checks) { RunAllocationFailures(checks, library, which.kind); });
    const bool passed = runner.Finish() == 0;
    if (which.kind == LibraryKind::Kernel)
        std::printf("%s: deepest stack use %u of %u bytes\n", which.file, library.machine().deepestStackUse(), kKernelStackLeft);
    return passed;
}

// The consumer programs of each library: one linked by MinGW against its .dll.a, one by
// lld-link against its MSVC-format .lib.
constexpr const char* kConsumerSuffixes[] = {"_consumer.exe", "_msvc_consumer.exe"};

// A program linked against the library's import library, entered as Windows would.
bool RunConsumer(const std::string& folder, const Library& which, const char* suffix) {
    const std::string program = std::string(which.kind == LibraryKind::Kernel ? XRB_KERNEL_LIBRARY : XRB_USER_LIBRARY) + suffix;
    std::printf("%s linked against %s: ", program.c_str(), which.file);
    std::string error;
    GuestLibrary library;
    const std::optional<PeImage> dll = ReadImage(folder + "/" + which.file, error);
    const std::optional<PeImage> exe = dll ? ReadImage(folder + "/" + program, error) : std::nullopt;
    std::optional<uint32_t> entry;
    if (exe && library.Load(*dll, dll->preferredBase(), error)) entry = library.LoadProgram(*exe, exe->preferredBase(), error);
    if (!entry) {
        std::printf("did not load: %s\n", error.c_str());
        return false;
    }
    xrbhost_reset();
    const CallResult result = library.machine().Call(*entry, {});
    if (!result.completed) {
        std::printf("failed: %s\n", result.fault.c_str());
        return false;
    }
    // What the consumer's exit code says it checked (tests/consumer/consumer.c).
    static const char* const kVerdicts[] = {
        "Drv ID 4099 with paper code 9 answered DBR_OK, 8 bytes: 21000, 29700 (A4 in 0.01 mm)",
        "Drv ID 4099 with paper code 9 did not answer DBR_OK", "the size word was not 8",
        "the paper size was not 21000, 29700"};
    const char* verdict = result.eax < std::size(kVerdicts) ? kVerdicts[result.eax] : "an exit code it never returns";
    std::printf("exit code %u: %s\n", result.eax, verdict);
    return result.eax == 0;
}

}  // namespace
}  // namespace xrb::i386

int main(int argc, char** argv) {
    using namespace xrb::i386;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder of the i386 DLLs>\n", argv[0]);
        return 2;
    }
    bool passed = true;
    for (const Library& library : kLibraries) {
        for (bool relocated : {false, true}) passed = RunLibrary(argv[1], library, relocated) && passed;
        for (const char* suffix : kConsumerSuffixes) passed = RunConsumer(argv[1], library, suffix) && passed;
    }
    return passed ? 0 : 1;
}
