/*
 * Gives each emulated machine a fixed address map: a page of OS function stubs, a stack, a heap
 * and a region for caller objects, with loaded images placed wherever their callers choose. Load
 * lays out a PE image, relocates it and binds its imports, then maps it read-only. AddStandIn
 * fills the stub page, and Call runs one stdcall function until it reaches the return address.
 * Unicorn hooks record the first broken rule in `fault_` and stop the engine, and Call then
 * checks, in a fixed order, the fault, the stack, the engine status, where the call stopped, ESP
 * and the saved registers.
 */
#include "tests/i386/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace xrb::i386 {
namespace {

// Where things lie in the guest's 32-bit address space; the images go where their callers say.
constexpr uint32_t kPage = 0x1000;
constexpr uint32_t kStandInPage = 0x00010000;
constexpr uint32_t kStandInSize = 4;  // ret imm16, nop
// The last 4 bytes of the stub page are never handed out as a stub, so a ret to this address
// reaches the halt byte written there and never a stub.
constexpr uint32_t kReturnAddress = kStandInPage + kPage - kStandInSize;  // where calls end
constexpr uint32_t kStackBase = 0x00100000;
constexpr uint32_t kStackSize = 0x40000;
constexpr uint32_t kStackTop = kStackBase + kStackSize;
constexpr uint32_t kHeapBase = 0x20000000;
constexpr uint32_t kHeapSize = 0x100000;
constexpr uint32_t kCallerBase = 0x30000000;
constexpr uint32_t kCallerSize = 0x100000;
// Objects start on 16-byte boundaries with at least 16 bytes between them, so that an access
// that runs past one object meets no other.
constexpr uint32_t kObjectAlignment = 16;
constexpr uint8_t kFreshHeapByte = 0xCD;
// What the stack holds before a call whose stack use is measured.
constexpr uint8_t kUnusedStackByte = 0x5A;
// Far above what any query takes; a call that gets there is caught in a loop.
constexpr uint64_t kInstructionLimit = 5'000'000;

// The registers a stdcall function must give back as it found them, with the values set before
// each call.
struct SavedRegister {
    const char* name;
    int id;
    uint32_t value;
};
// These values are written into the registers before every call and compared afterwards, so any
// change the callee fails to undo shows up.
constexpr SavedRegister kSavedRegisters[] = {
    {"EBX", UC_X86_REG_EBX, 0xB0B0B0B0}, {"ESI", UC_X86_REG_ESI, 0x51515151},
    {"EDI", UC_X86_REG_EDI, 0xD1D1D1D1}, {"EBP", UC_X86_REG_EBP, 0xB9B9B9B9},
};

// Rounds up to a multiple of `alignment`, for example (0x1234 + 0xFFF) / 0x1000 * 0x1000 = 0x2000.
// A value already aligned is returned unchanged.
uint32_t RoundUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llx", static_cast<unsigned long long>(value));
    return text;
}

uint32_t Register(uc_engine* engine, int id) {
    uint32_t value = 0;
    uc_reg_read(engine, id, &value);
    return value;
}

void SetRegister(uc_engine* engine, int id, uint32_t value) { uc_reg_write(engine, id, &value); }

// The addresses of every `jmp dword [slot]` (FF 25 and the slot's address) in the image's code.
std::vector<uint32_t> JumpsThroughSlots(const PeImage& image, const std::vector<uint8_t>& memory, uint32_t base) {
    std::vector<uint32_t> stubs;
    for (const Section& section : image.sections()) {
        if (!section.executable) continue;
        const uint32_t end = std::min<uint32_t>(section.rva + section.virtualSize, static_cast<uint32_t>(memory.size()));
        // Checks every byte offset, not just instruction starts. The `+ 6 <= end` bound keeps the
        // two opcode bytes and the 4-byte address inside both the section and the image buffer.
        for (uint32_t rva = section.rva; rva + 6 <= end; ++rva) {
            if (memory[rva] != 0xFF || memory[rva + 1] != 0x25) continue;
            uint32_t target;
            std::memcpy(&target, &memory[rva + 2], 4);
            const bool throughSlot = std::any_of(image.imports().begin(), image.imports().end(),
                                                 [&](const Import& import) { return target == base + import.slotRva; });
            // Only jumps whose operand is one of this image's own import slots count. Other
            // indirect jumps through memory are left to be counted.
            if (throughSlot) stubs.push_back(base + rva);
        }
    }
    return stubs;
}

// Where the object after one that ends at `top` starts.
uint32_t NextAddress(uint32_t top) { return RoundUp(top + kObjectAlignment, kObjectAlignment); }

}  // namespace

Machine::Machine() : callerTop_(kCallerBase), heapTop_(kHeapBase) {
    if (uc_open(UC_ARCH_X86, UC_MODE_32, &engine_) != UC_ERR_OK) {
        std::fprintf(stderr, "Unicorn did not open an i386 machine\n");
        std::abort();
    }
    // Each region is mapped once and lasts for the machine's lifetime. Images are mapped later by
    // Load, at their callers' bases.
    MapRegion(kStandInPage, kPage, UC_PROT_READ | UC_PROT_EXEC);
    MapRegion(kStackBase, kStackSize, UC_PROT_READ | UC_PROT_WRITE);
    MapRegion(kHeapBase, kHeapSize, UC_PROT_READ | UC_PROT_WRITE);
    MapRegion(kCallerBase, kCallerSize, UC_PROT_READ | UC_PROT_WRITE);
    // The halt at the return address stops a call that somehow runs on past its return. Normally
    // uc_emu_start stops before executing it, because this address is the `until` argument.
    const uint8_t halt = 0xF4;
    Write(kReturnAddress, &halt, 1);

    uc_hook hook;
    // The hook range ends just below kReturnAddress, so OnStandIn runs for stub bytes only and
    // never for the halt at the end of the page.
    uc_hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&OnStandIn), this, kStandInPage,
                kReturnAddress - 1);
    // Only the heap and the caller's objects pay for a check of every access; the image and
    // the stack are kept in bounds by the page mapping.
    for (const auto& [base, size] : {std::pair{kHeapBase, kHeapSize}, std::pair{kCallerBase, kCallerSize}}) {
        uc_hook_add(engine_, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                    reinterpret_cast<void*>(&OnCheckedAccess), this, base, base + size - 1);
    }
    // In Unicorn, a begin greater than the end means the hook covers every address, so any
    // unmapped or protection-breaking access anywhere reaches OnInvalidAccess.
    uc_hook_add(engine_, &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(&OnInvalidAccess), this, 1, 0);
}

Machine::~Machine() { uc_close(engine_); }

void Machine::MapRegion(uint32_t base, uint32_t size, uint32_t protection) {
    if (uc_mem_map(engine_, base, size, protection) != UC_ERR_OK) {
        std::fprintf(stderr, "Unicorn did not map %s\n", Hex(base).c_str());
        std::abort();
    }
}

std::optional<Module> Machine::Load(const PeImage& image, uint32_t base,
                                    const std::function<std::optional<uint32_t>(const Import&)>& bind,
                                    std::string& error) {
    // The image is built in a host buffer rounded up to whole pages. Headers and section data are
    // copied to their RVAs, and bytes not covered by a section stay zero.
    const uint32_t size = RoundUp(image.imageSize(), kPage);
    std::vector<uint8_t> memory(size, 0);
    std::copy(image.headers().begin(), image.headers().end(), memory.begin());
    for (const Section& section : image.sections()) {
        std::copy(section.data.begin(), section.data.end(), memory.begin() + section.rva);
    }
    const auto word = [&memory](uint32_t rva) { return reinterpret_cast<uint8_t*>(&memory[rva]); };
    // The delta is taken modulo 2^32, so loading below the preferred base also works. For example,
    // base 0x01000000 with preferred base 0x10000000 gives 0xF1000000, and adding it wraps every
    // relocated word down by 0x0F000000.
    const uint32_t delta = base - image.preferredBase();
    for (uint32_t rva : image.relocations()) {
        // The check is done in 64 bits, so an RVA near 0xFFFFFFFF cannot wrap past the test. The
        // whole load fails on the first bad entry.
        if (uint64_t{rva} + 4 > size) {
            error = "relocation outside the image at " + Hex(rva);
            return std::nullopt;
        }
        uint32_t value;
        std::memcpy(&value, word(rva), 4);
        value += delta;
        std::memcpy(word(rva), &value, 4);
    }
    for (const Import& import : image.imports()) {
        const std::optional<uint32_t> address = bind(import);
        // A binding the callback refuses and a slot lying outside the image both fail the load
        // with the same message.
        if (!address || uint64_t{import.slotRva} + 4 > size) {
            error = "cannot bind " + import.module + "!" + import.function;
            return std::nullopt;
        }
        std::memcpy(word(import.slotRva), &*address, 4);
    }
    // The libraries keep no writable data: every page of the image is read-only, code pages
    // executable, so that a write into the image stops the call.
    if (uc_mem_map(engine_, base, size, UC_PROT_READ) != UC_ERR_OK) {
        error = "cannot map the image at " + Hex(base);
        return std::nullopt;
    }
    // The image is written through Write, after the read-only mapping, while the mapping is still
    // readable and not executable.
    Write(base, memory.data(), size);
    for (const Section& section : image.sections()) {
        if (!section.executable) continue;
        // uc_mem_protect needs a page-aligned start, so a section whose RVA is not on a page
        // boundary fails the load. Its virtual size is rounded up to whole pages.
        if (uc_mem_protect(engine_, base + section.rva, RoundUp(section.virtualSize, kPage),
                           UC_PROT_READ | UC_PROT_EXEC) != UC_ERR_OK) {
            error = "section " + section.name + " is not page-aligned";
            return std::nullopt;
        }
    }
    // An entry RVA of 0 gives an entry of 0, which Module treats as no entry point.
    Module module{base, size, image.entryRva() != 0 ? base + image.entryRva() : 0, {}, {}};
    for (const auto& [name, rva] : image.exports()) module.exports[name] = base + rva;
    module.importStubs = JumpsThroughSlots(image, memory, base);
    return module;
}

uint32_t Machine::AddStandIn(uint32_t argumentCount, StandIn body) {
    // Stubs are placed 4 bytes apart in the order they are added, so the index a stub's address
    // yields in OnStandIn is its position in `standIns_`.
    const auto address = static_cast<uint32_t>(kStandInPage + standIns_.size() * kStandInSize);
    const uint32_t pop = argumentCount * 4;
    // The pop count is stored as a little-endian 16-bit immediate. For example, 3 arguments give
    // 12, and the stub bytes are C2 0C 00 90.
    const uint8_t stub[kStandInSize] = {0xC2, static_cast<uint8_t>(pop), static_cast<uint8_t>(pop >> 8), 0x90};
    Write(address, stub, kStandInSize);
    standIns_.push_back(std::move(body));
    standInPops_.push_back(argumentCount);
    return address;
}

// Runs before the stub's `ret n`: the stand-in's result goes to EAX, and the ret pops the
// arguments as the real function would.
void Machine::OnStandIn(uc_engine* engine, uint64_t address, uint32_t /*size*/, void* self) {
    auto& machine = *static_cast<Machine*>(self);
    // The hook fires for every instruction in the stub page, so the address gives the stub's
    // index. A jump to a slot no stub has filled yet is reported as a fault.
    const uint64_t index = (address - kStandInPage) / kStandInSize;
    if (index >= machine.standIns_.size()) {
        machine.Fault("a jump into the stand-in page at " + Hex(address));
        return;
    }
    uint32_t arguments[8] = {};
    const uint32_t count = machine.standInPops_[index];
    // At this point ESP still points at the return address, so the arguments start 4 bytes above
    // it. A stack too short to hold `count` words is a fault, not a crash.
    if (!machine.Read(Register(engine, UC_X86_REG_ESP) + 4, arguments, count * 4)) {
        machine.Fault("the stack holds no arguments for a stand-in");
        return;
    }
    // The body runs before the stub's own `ret n` executes. If the body calls Fault, the engine
    // stops after this hook returns.
    SetRegister(engine, UC_X86_REG_EAX, machine.standIns_[index](arguments));
}

bool Machine::Inside(const std::map<uint32_t, Object>& objects, uint32_t address, uint32_t size,
                     bool write) const {
    // upper_bound finds the first object starting after `address`, so the object before it is the
    // only one that can contain the access. If none starts at or below `address`, the access is
    // outside every object.
    auto next = objects.upper_bound(address);
    if (next == objects.begin()) return false;
    const auto& [start, object] = *std::prev(next);
    // The whole access must end within the object. For example, a 4-byte read at start + size - 2
    // fails. A write also needs the object to be writable, and heap blocks always are.
    return uint64_t{address} + size <= uint64_t{start} + object.size && (!write || object.writable);
}

void Machine::OnCheckedAccess(uc_engine* /*engine*/, uc_mem_type type, uint64_t address, int size,
                              int64_t /*value*/, void* self) {
    auto& machine = *static_cast<Machine*>(self);
    const bool write = type == UC_MEM_WRITE;
    const auto at = static_cast<uint32_t>(address);
    // The hooks cover only the heap and the caller region, and the heap lies below kCallerBase, so
    // this comparison is enough to tell which object map applies.
    const bool heap = at < kCallerBase;
    if (machine.Inside(heap ? machine.heapBlocks_ : machine.callerObjects_, at, static_cast<uint32_t>(size), write))
        return;
    machine.Fault(std::string(write ? "write" : "read") + " of " + std::to_string(size) + " bytes at " +
                  Hex(address) + (heap ? ", outside every live heap block" : ", outside the caller's objects") +
                  (write && !heap ? " or into one that is only to be read" : ""));
}

bool Machine::OnInvalidAccess(uc_engine* engine, uc_mem_type type, uint64_t address, int size,
                              int64_t /*value*/, void* self) {
    auto& machine = *static_cast<Machine*>(self);
    // With a limit set, the pages below the limit are unprotected with no access rights, so an
    // access there is reported as a stack overflow rather than a generic invalid access.
    if (machine.stackLimit_ != 0 && address >= kStackBase && address < kStackTop - RoundUp(machine.stackLimit_, kPage)) {
        machine.Fault("the stack overflows its " + std::to_string(machine.stackLimit_) + " bytes: an access at " +
                      Hex(address) + " (EIP " + Hex(Register(engine, UC_X86_REG_EIP)) + ")");
        return false;
    }
    // Protected-page and unmapped-page faults are given the same wording apart from the
    // write-to-read-only case. Returning false makes Unicorn treat the access as an error and
    // stop.
    const char* what = type == UC_MEM_WRITE_PROT ? "write to a read-only page"
                       : type == UC_MEM_FETCH_PROT || type == UC_MEM_FETCH_UNMAPPED ? "execution"
                       : type == UC_MEM_WRITE_UNMAPPED ? "write"
                                                       : "read";
    machine.Fault(std::string(what) + " of " + std::to_string(size) + " bytes at " +
                                       Hex(address) + " (EIP " + Hex(Register(engine, UC_X86_REG_EIP)) +
                                       ") outside the mapped memory");
    return false;
}

void Machine::CountInstructions(uint32_t begin, uint32_t end, std::vector<uint32_t> skipped) {
    // The skipped addresses are sorted once here, so OnCountedInstruction can use binary_search on
    // every instruction. The counter itself is not reset.
    std::sort(skipped.begin(), skipped.end());
    uncounted_ = std::move(skipped);
    uc_hook hook;
    // The end is exclusive, which is why `end - 1` is passed to the hook's inclusive range.
    uc_hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&OnCountedInstruction), this, begin, end - 1);
}

void Machine::OnCountedInstruction(uc_engine* /*engine*/, uint64_t address, uint32_t /*size*/, void* self) {
    auto& machine = *static_cast<Machine*>(self);
    if (std::binary_search(machine.uncounted_.begin(), machine.uncounted_.end(), static_cast<uint32_t>(address)))
        return;
    ++machine.instructionsCounted_;
    if (machine.profile_ != nullptr) ++(*machine.profile_)[static_cast<uint32_t>(address)];
}

void Machine::LimitStack(uint32_t bytes) {
    // The limit must be a nonzero multiple of 4 that fits in the stack region. Anything else
    // aborts the whole run.
    if (bytes == 0 || bytes % 4 != 0 || bytes > kStackSize) {
        std::fprintf(stderr, "a stack of %u bytes cannot be given\n", bytes);
        std::abort();
    }
    stackLimit_ = bytes;
    // The pages wholly below the limit are not there; the rest of the last page is checked after
    // each call, by the bytes it changed.
    const uint32_t mapped = RoundUp(bytes, kPage);
    // For example, an 8 KiB limit leaves the top 0x2000 bytes readable and writable and makes the
    // 0x3E000 bytes below them inaccessible.
    uc_mem_protect(engine_, kStackBase, kStackSize - mapped, UC_PROT_NONE);
    uc_mem_protect(engine_, kStackTop - mapped, mapped, UC_PROT_READ | UC_PROT_WRITE);
}

// The stack's mapped pages are filled, so that the bytes a call leaves changed show its use.
void Machine::PaintStack() {
    // Only the mapped top pages are filled. This must run before each call so that bytes changed
    // by the previous call do not count again.
    const uint32_t mapped = RoundUp(stackLimit_, kPage);
    const std::vector<uint8_t> unused(mapped, kUnusedStackByte);
    Write(kStackTop - mapped, unused.data(), mapped);
}

// From the top of the stack down to the lowest byte the call changed.
uint32_t Machine::StackUsed() const {
    const uint32_t mapped = RoundUp(stackLimit_, kPage);
    std::vector<uint8_t> stack(mapped);
    Read(kStackTop - mapped, stack.data(), mapped);
    // The first byte from the bottom that differs from the fill marks the deepest write. For
    // example, if the first changed byte lies 5000 bytes into an 8192-byte mapping, the use is
    // 3192 bytes. A stored byte that happens to equal the fill value goes unseen.
    const auto lowest = std::find_if(stack.begin(), stack.end(), [](uint8_t byte) { return byte != kUnusedStackByte; });
    return static_cast<uint32_t>(stack.end() - lowest);
}

void Machine::Fault(const std::string& what) {
    // Only the first fault is kept, because later faults tend to follow from it. Stopping the
    // engine here ends the call at the current instruction.
    if (fault_.empty()) fault_ = what;
    uc_emu_stop(engine_);
}

CallResult Machine::Call(uint32_t function, const std::vector<uint32_t>& arguments) {
    fault_.clear();
    // The stack is filled only when a limit is set, so calls without a limit skip the cost of
    // filling and scanning it.
    if (stackLimit_ != 0) PaintStack();
    uint32_t sp = kStackTop;
    // Arguments are pushed last to first, so the first argument sits just above the return
    // address, as stdcall expects. Every call starts from the same stack top, so nothing a
    // previous call left behind matters.
    for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument) {
        sp -= 4;
        Write(sp, &*argument, 4);
    }
    sp -= 4;
    Write(sp, &kReturnAddress, 4);
    SetRegister(engine_, UC_X86_REG_ESP, sp);
    for (const SavedRegister& saved : kSavedRegisters) SetRegister(engine_, saved.id, saved.value);

    CallResult result;
    // A call that runs for kInstructionLimit instructions without reaching kReturnAddress returns
    // with EIP somewhere else, and that case is caught below.
    const uc_err status = uc_emu_start(engine_, function, kReturnAddress, 0, kInstructionLimit);
    result.eax = Register(engine_, UC_X86_REG_EAX);
    const uint32_t stackUsed = stackLimit_ != 0 ? StackUsed() : 0;
    deepestStackUse_ = std::max(deepestStackUse_, stackUsed);
    const uint32_t eip = Register(engine_, UC_X86_REG_EIP);
    // Only one reason is reported, in priority order. The register check is reached only when
    // everything else passed, and it can list several registers.
    if (!fault_.empty()) {
        result.fault = fault_;
    } else if (stackUsed > stackLimit_) {
        result.fault = "the call used " + std::to_string(stackUsed) + " bytes of stack, more than the " +
                       std::to_string(stackLimit_) + " it is left";
    } else if (status != UC_ERR_OK) {
        result.fault = std::string(uc_strerror(status)) + " at EIP " + Hex(eip);
    } else if (eip != kReturnAddress) {
        result.fault = "still running after " + std::to_string(kInstructionLimit) + " instructions, at EIP " + Hex(eip);
    } else if (const uint32_t esp = Register(engine_, UC_X86_REG_ESP); esp != kStackTop) {
        // After a correct return, ESP is back at kStackTop. For example, with 3 arguments `sp` is
        // kStackTop - 16, and a callee that pops only 8 bytes of arguments leaves ESP at kStackTop
        // - 8, which reports 4 bytes popped instead of 12.
        result.fault = "returned popping " + std::to_string(static_cast<int64_t>(esp) - sp - 4) +
                       " bytes of arguments instead of " + std::to_string(arguments.size() * 4);
    } else {
        for (const SavedRegister& saved : kSavedRegisters) {
            if (Register(engine_, saved.id) != saved.value)
                result.fault += (result.fault.empty() ? "" : ", ") + std::string(saved.name) + " not preserved";
        }
    }
    result.completed = result.fault.empty();
    return result;
}

uint32_t Machine::AddCallerObject(const void* data, uint32_t size, bool writable) {
    // Each object starts at least 16 bytes past the previous one, on a 16-byte boundary. From an
    // empty region the first object is at 0x30000010, and after one ending at 0x30000013 the next
    // starts at 0x30000030.
    const uint32_t address = NextAddress(callerTop_);
    // The check is done in 64 bits so the sum cannot wrap. Running out of caller space aborts the
    // run, while a full heap only makes Allocate return 0.
    if (uint64_t{address} + size > kCallerBase + kCallerSize) {
        std::fprintf(stderr, "the caller's objects do not fit\n");
        std::abort();
    }
    // With a null `data` the object is reserved but its bytes are left as whatever the region held
    // before.
    if (data != nullptr) Write(address, data, size);
    callerObjects_[address] = Object{size, writable};
    callerTop_ = address + size;
    return address;
}

void Machine::ClearCallerObjects() {
    callerObjects_.clear();
    callerTop_ = kCallerBase;
}

uint32_t Machine::Allocate(uint32_t size) {
    // Blocks are not reused while any is live; once all are released, the heap starts over.
    if (heapBlocks_.empty()) heapTop_ = kHeapBase;
    const uint32_t address = NextAddress(heapTop_);
    if (uint64_t{address} + size > kHeapBase + kHeapSize) return 0;
    const std::vector<uint8_t> fresh(size, kFreshHeapByte);
    Write(address, fresh.data(), size);
    heapBlocks_[address] = Object{size, true};
    heapTop_ = address + size;
    return address;
}

// Only the block's record is dropped. Its bytes stay in place, but later accesses to them fail the
// heap check, and space is reclaimed only once every block is released.
bool Machine::Release(uint32_t block) { return heapBlocks_.erase(block) != 0; }

bool Machine::Read(uint32_t address, void* data, uint32_t size) const {
    // A zero-size request succeeds without touching the engine. These accessors bypass the hooks,
    // so they are not checked against the object rules.
    return size == 0 || uc_mem_read(engine_, address, data, size) == UC_ERR_OK;
}

bool Machine::Write(uint32_t address, const void* data, uint32_t size) {
    return size == 0 || uc_mem_write(engine_, address, data, size) == UC_ERR_OK;
}

}  // namespace xrb::i386
