// An i386 machine under Unicorn that loads PE images and calls their stdcall functions, with the
// memory rules a Windows DLL must keep: the image and the stack are protected by the page
// mapping, and every access to the caller's objects and to the heap is checked against the
// objects that are actually there (reads of what the caller passed, writes only to its buffers,
// heap accesses only inside live blocks). Each call is limited by an instruction count. The
// instructions executed inside chosen code can be counted, and the stack can be cut down to what
// a kernel-mode caller leaves, with the deepest use of it recorded.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/i386/pe_image.h"

namespace xrb::i386 {

// A loaded image: where it lies and where its exports are.
struct Module {
    uint32_t base = 0;
    uint32_t size = 0;
    uint32_t entry = 0;  // 0: none
    std::map<std::string, uint32_t> exports;  // absolute addresses
    // The `jmp [import slot]` stubs through which the code calls the operating system: the
    // linker's glue, not the library's work.
    std::vector<uint32_t> importStubs;

    std::optional<uint32_t> Export(const std::string& name) const {
        const auto found = exports.find(name);
        return found != exports.end() ? std::optional(found->second) : std::nullopt;
    }
};

struct CallResult {
    bool completed = false;  // returned to the caller with the stack and registers as required
    uint32_t eax = 0;
    std::string fault;       // why not, when not completed
};

// A function of the operating system that the images import: its arguments as 32-bit words.
// It returns the value for EAX; it calls Machine::Fault for an argument it cannot serve.
using StandIn = std::function<uint32_t(const uint32_t* args)>;

class Machine {
public:
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Places an image at `base`, relocated, its imports bound by `bind` (an address, or none).
    std::optional<Module> Load(const PeImage& image, uint32_t base,
                               const std::function<std::optional<uint32_t>(const Import&)>& bind,
                               std::string& error);

    // An address that runs `body` and returns popping `argumentCount` words (stdcall).
    uint32_t AddStandIn(uint32_t argumentCount, StandIn body);

    // Calls a stdcall function and checks that it returns popping exactly its arguments, with
    // EBX, ESI, EDI and EBP preserved, within the instruction limit, breaking no memory rule.
    CallResult Call(uint32_t function, const std::vector<uint32_t>& arguments);

    // The caller's objects of the next call: copies of what a caller passes.
    uint32_t AddCallerObject(const void* data, uint32_t size, bool writable);
    void ClearCallerObjects();

    // Heap blocks of the stand-ins: fresh blocks are filled with 0xCD, never cleared.
    uint32_t Allocate(uint32_t size);
    bool Release(uint32_t block);  // false for an address that is not a live block
    int32_t liveBlocks() const { return static_cast<int32_t>(heapBlocks_.size()); }

    // Guest memory as the operating system sees it: no rules, only the mapping.
    bool Read(uint32_t address, void* data, uint32_t size) const;
    bool Write(uint32_t address, const void* data, uint32_t size);

    // Called by a stand-in: the running call stops with this fault.
    void Fault(const std::string& what);

    // From now on counts the instructions executed in [begin, end), but not those at `skipped`.
    void CountInstructions(uint32_t begin, uint32_t end, std::vector<uint32_t> skipped);
    uint64_t instructionsCounted() const { return instructionsCounted_; }
    // Adds each counted instruction to `profile` under its address too; null stops that.
    void ProfileInstructions(std::unordered_map<uint32_t, uint64_t>* profile) { profile_ = profile; }

    // Leaves the calls `bytes` of stack (a multiple of 4), their arguments and return address
    // included; a call that uses more fails with a fault. Each call's use is measured from then on.
    void LimitStack(uint32_t bytes);
    // The most stack any call used, its arguments and return address included; 0 unless limited.
    uint32_t deepestStackUse() const { return deepestStackUse_; }

private:
    struct Object {
        uint32_t size;
        bool writable;
    };

    static void OnCountedInstruction(uc_engine* engine, uint64_t address, uint32_t size, void* self);
    static void OnStandIn(uc_engine* engine, uint64_t address, uint32_t size, void* self);
    static void OnCheckedAccess(uc_engine* engine, uc_mem_type type, uint64_t address, int size,
                                int64_t value, void* self);
    static bool OnInvalidAccess(uc_engine* engine, uc_mem_type type, uint64_t address, int size,
                                int64_t value, void* self);

    bool Inside(const std::map<uint32_t, Object>& objects, uint32_t address, uint32_t size,
                bool write) const;
    void MapRegion(uint32_t base, uint32_t size, uint32_t protection);
    void PaintStack();
    uint32_t StackUsed() const;

    uc_engine* engine_ = nullptr;
    std::vector<StandIn> standIns_;
    std::vector<uint32_t> standInPops_;
    std::map<uint32_t, Object> callerObjects_;
    uint32_t callerTop_;
    std::map<uint32_t, Object> heapBlocks_;
    uint32_t heapTop_;
    std::string fault_;
    std::vector<uint32_t> uncounted_;  // sorted
    uint64_t instructionsCounted_ = 0;
    std::unordered_map<uint32_t, uint64_t>* profile_ = nullptr;
    uint32_t stackLimit_ = 0;  // 0: the whole stack mapping
    uint32_t deepestStackUse_ = 0;
};

}  // namespace xrb::i386
