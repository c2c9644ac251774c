/*
 * Serves the functions that guest images import, each as a host call registered with the Machine
 * under a "module!function" key that Bind looks up for the loader. Each body gets the guest's
 * argument words, copies guest buffers and names to this side, calls libxrbhost and writes the
 * results back to guest memory. Memory calls go through Allocate and Release, which add an
 * injected failure countdown and a count of invalid releases on top of the machine's heap.
 */
#include "tests/i386/system.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/kernel/eng_api.h"
#include "platform/user/win32_api.h"

namespace xrb::i386 {
namespace {

constexpr uint32_t kFixedUnclearedMemory = 0;
constexpr char kPoolTag[4] = {'q', 'T', 'b', 'l'};
constexpr uint32_t kLongestName = 1024;  // characters, before a name counts as unterminated

// The module is lower-cased and the function keeps its case: ("KERNEL32.dll", "GlobalAlloc") gives
// "kernel32.dll!GlobalAlloc".
std::string Key(std::string module, const std::string& function) {
    std::transform(module.begin(), module.end(), module.begin(), [](unsigned char c) { return std::tolower(c); });
    return module + "!" + function;
}

// A libxrbhost handle as the guest holds it, and back. The host's handles fit in 32 bits.
void* HostHandle(uint32_t handle) { return reinterpret_cast<void*>(uintptr_t{handle}); }  // NOLINT(performance-no-int-to-ptr)
uint32_t GuestHandle(void* handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }

// A guest object copied to this side for a host call and written back after it: what the host
// function does to its copy, the guest sees. Address 0 stands for a null pointer.
class Borrowed {
public:
    // Address 0 sizes the copy to zero bytes.
    Borrowed(Machine& machine, uint32_t address, uint32_t size)
        : machine_(machine), address_(address), bytes_(address != 0 ? size : 0) {
        if (!machine_.Read(address_, bytes_.data(), static_cast<uint32_t>(bytes_.size())))
            machine_.Fault("a stand-in was handed an unmapped buffer");
    }
    // The write-back runs when the object leaves scope, so it follows the host call in the bodies
    // below.
    ~Borrowed() {
        if (address_ != 0) machine_.Write(address_, bytes_.data(), static_cast<uint32_t>(bytes_.size()));
    }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;

    // Address 0 gives the host a null pointer.
    template <typename T>
    T* get() { return address_ != 0 ? reinterpret_cast<T*>(bytes_.data()) : nullptr; }

private:
    Machine& machine_;
    uint32_t address_;
    std::vector<uint8_t> bytes_;
};

// A NUL-terminated UTF-16 text of the guest; empty with a fault when it is not readable.
std::u16string GuestName(Machine& machine, uint32_t address) {
    std::u16string name;
    // Gives up after kLongestName characters without a NUL and reports a fault.
    for (char16_t c = 0; name.size() < kLongestName; name.push_back(c)) {
        if (!machine.Read(address + static_cast<uint32_t>(name.size()) * 2, &c, 2)) break;
        if (c == 0) return name;
    }
    machine.Fault("a stand-in was handed an unreadable name");
    return {};
}

}  // namespace

System::System(Machine& machine) : machine_(machine) {
    AddMemory();
    AddPrinters();
    AddClockAndLocale();
}

// Uses the same Key as Add, so the case of the module name does not matter.
std::optional<uint32_t> System::Bind(const Import& import) const {
    const auto found = functions_.find(Key(import.module, import.function));
    return found != functions_.end() ? std::optional(found->second) : std::nullopt;
}

void System::Add(const std::string& module, const std::string& function, uint32_t argumentCount, StandIn body) {
    // Adding a key again replaces its entry with a new body.
    functions_[Key(module, function)] = machine_.AddStandIn(argumentCount, std::move(body));
}

uint32_t System::Allocate(uint32_t size, bool acceptable) {
    // FailAllocation(3) makes the third call return 0. The counter then stays at 0, so only one
    // call fails.
    const bool injected = allocationsUntilFailure_ > 0 && --allocationsUntilFailure_ == 0;
    // Both a refused and an injected failure return 0 without touching the heap.
    return injected || !acceptable ? 0 : machine_.Allocate(size);
}

bool System::Release(uint32_t block) {
    if (machine_.Release(block)) return true;
    // Counted so that liveAllocations shows releases of unknown blocks.
    ++invalidReleases_;
    return false;
}

// GlobalAlloc/GlobalFree and EngAllocMem/EngFreeMem: fixed, uncleared memory only, and in
// kernel mode only under the libraries' pool tag.
void System::AddMemory() {
    Add("KERNEL32.dll", "GlobalAlloc", 2, [this](const uint32_t* a) {
        // The arguments are flags in a[0] and size in a[1]; any nonzero flags are refused.
        return Allocate(a[1], a[0] == kFixedUnclearedMemory);
    });
    // Returns 0 on success and gives back the handle on failure.
    Add("KERNEL32.dll", "GlobalFree", 1, [this](const uint32_t* a) { return Release(a[0]) ? 0 : a[0]; });
    Add("win32k.sys", "EngAllocMem", 3, [this](const uint32_t* a) {
        // a[2] is compared in memory byte order with kPoolTag.
        return Allocate(a[1], a[0] == kFixedUnclearedMemory && std::memcmp(&a[2], kPoolTag, 4) == 0);
    });
    Add("win32k.sys", "EngFreeMem", 1, [this](const uint32_t* a) {
        // The result is ignored, but an invalid release is still counted.
        Release(a[0]);
        return 0u;
    });
}

// OpenPrinterW, ClosePrinter, GetPrinterDataW and EngGetPrinterData, served by libxrbhost.
void System::AddPrinters() {
    Add("WINSPOOL.DRV", "OpenPrinterW", 3, [this](const uint32_t* a) -> uint32_t {
        std::u16string name = GuestName(machine_, a[0]);
        uint32_t guestHandle = 0;
        // a[1] points to a handle word, which is read in, passed to the host and written back
        // afterwards.
        if (a[1] != 0 && !machine_.Read(a[1], &guestHandle, 4)) machine_.Fault("OpenPrinterW: unmapped handle");
        void* handle = HostHandle(guestHandle);
        // A guest 0 becomes a null name or a null handle pointer.
        const int32_t opened = OpenPrinterW(a[0] != 0 ? name.data() : nullptr, a[1] != 0 ? &handle : nullptr,
                                            HostHandle(a[2]));
        guestHandle = GuestHandle(handle);
        if (a[1] != 0) machine_.Write(a[1], &guestHandle, 4);
        return static_cast<uint32_t>(opened);
    });
    Add("WINSPOOL.DRV", "ClosePrinter", 1, [](const uint32_t* a) {
        return static_cast<uint32_t>(ClosePrinter(HostHandle(a[0])));
    });
    // One body serves both host functions, which take the same six arguments.
    const auto getPrinterData = [this](auto hostFunction) {
        return [this, hostFunction](const uint32_t* a) -> uint32_t {
            std::u16string name = GuestName(machine_, a[1]);
            Borrowed type(machine_, a[2], 4);
            // The data copy is sized by the guest's own size argument a[4].
            Borrowed data(machine_, a[3], a[4]);
            Borrowed needed(machine_, a[5], 4);
            return hostFunction(HostHandle(a[0]), a[1] != 0 ? name.data() : nullptr, type.get<uint32_t>(),
                                data.get<uint8_t>(), a[4], needed.get<uint32_t>());
        };
    };
    Add("WINSPOOL.DRV", "GetPrinterDataW", 6, getPrinterData(&GetPrinterDataW));
    Add("win32k.sys", "EngGetPrinterData", 6, getPrinterData(&EngGetPrinterData));
}

// GetLocalTime, EngQueryLocalTime and GetLocaleInfoA, served by libxrbhost.
void System::AddClockAndLocale() {
    Add("KERNEL32.dll", "GetLocalTime", 1, [this](const uint32_t* a) {
        Borrowed time(machine_, a[0], sizeof(SystemTime));
        if (a[0] != 0) GetLocalTime(time.get<SystemTime>());
        else machine_.Fault("GetLocalTime without a record");
        return 0u;
    });
    Add("win32k.sys", "EngQueryLocalTime", 1, [this](const uint32_t* a) {
        Borrowed time(machine_, a[0], sizeof(EngTimeFields));
        if (a[0] != 0) EngQueryLocalTime(time.get<EngTimeFields>());
        else machine_.Fault("EngQueryLocalTime without a record");
        return 0u;
    });
    Add("KERNEL32.dll", "GetLocaleInfoA", 4, [this](const uint32_t* a) {
        // Read as signed, so zero or a negative size copies no buffer.
        const auto size = static_cast<int32_t>(a[3]);
        Borrowed text(machine_, a[2], size > 0 ? a[3] : 0);
        return static_cast<uint32_t>(GetLocaleInfoA(a[0], a[1], text.get<char>(), size));
    });
}

}  // namespace xrb::i386
