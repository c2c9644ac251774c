// The content case tables of the Linux suite, run against a library's accessors: the size
// request, the exact buffer with guard bytes behind it, a buffer one byte short, and the errors.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/content/case_tables.h"
#include "tests/windows/accessor_names.h"
#include "tests/windows/content_runner.h"

namespace xrb::test {
namespace {

// A size word that no call may produce, so any write by the accessor where none is allowed shows
// as a change from it.
constexpr uint32_t kUntouched = 0xDEADBEEF;
// The guard byte that fills each buffer beforehand; any byte the accessor writes outside its
// answer breaks the run of it.
constexpr uint8_t kFill = 0xA5;

// True for an empty range as well, so an answer with no room after it passes.
bool Untouched(Bytes::const_iterator begin, Bytes::const_iterator end) {
    return std::all_of(begin, end, [](uint8_t b) { return b == kFill; });
}

// A QueryContext over a case's value and string slots.
class CaseContext {
public:
    // The context points into values_ and strings_, which this object owns, so it stays valid only
    // while the CaseContext lives; an empty list gives a null pointer and a count of 0.
    explicit CaseContext(const QueryCase& c) : values_(c.values), strings_(c.strings) {
        context_.stringCount = static_cast<uint32_t>(strings_.size());
        context_.strings = strings_.empty() ? nullptr : strings_.data();
        context_.valueCount = static_cast<uint32_t>(values_.size());
        context_.values = values_.empty() ? nullptr : values_.data();
    }
    const QueryContext* get() const { return &context_; }

private:
    std::vector<int32_t> values_;
    std::vector<const char*> strings_;
    QueryContext context_{};
};

// Three calls per case: a size request with no buffer, the exact size with 8 guard bytes behind
// it, then one byte short. For a 5-byte answer that is 0 then DBR_MORE_DATA and 5, a 13-byte
// buffer with bytes 5 to 12 still kFill, then a buffer of 4 with DBR_MORE_DATA, 5 and nothing
// written.
void ExpectAnswer(Checks& checks, const Access& access, const QueryCase& c, const QueryContext* context) {
    const auto size = static_cast<uint32_t>(c.expected.size());
    uint32_t sizeOut = kUntouched;
    checks.ExpectEqual(access(c.id, context, 0, nullptr, &sizeOut), DBR_MORE_DATA, "size request: status");
    checks.ExpectEqual(sizeOut, size, "size request: size");

    Bytes buffer(size + 8, kFill);
    sizeOut = kUntouched;
    checks.ExpectEqual(access(c.id, context, size, buffer.data(), &sizeOut), DBR_OK, "exact buffer: status");
    checks.ExpectEqual(sizeOut, size, "exact buffer: size");
    checks.ExpectEqual(Bytes(buffer.begin(), buffer.begin() + size), c.expected, "exact buffer: value");
    checks.Expect(Untouched(buffer.begin() + size, buffer.end()), "exact buffer: written past the value");

    // An empty answer has no shorter buffer; size - 1 would wrap to 0xFFFFFFFF.
    if (size == 0) return;
    Bytes shortBuffer(size, kFill);
    sizeOut = kUntouched;
    checks.ExpectEqual(access(c.id, context, size - 1, shortBuffer.data(), &sizeOut), DBR_MORE_DATA,
                       "buffer one byte short: status");
    checks.ExpectEqual(sizeOut, size, "buffer one byte short: size");
    checks.Expect(Untouched(shortBuffer.begin(), shortBuffer.end()), "buffer one byte short: written to");
}

// A failing call must leave both the size word and all 4096 bytes as they were.
void ExpectError(Checks& checks, const Access& access, const QueryCase& c, const QueryContext* context) {
    Bytes buffer(4096, kFill);
    uint32_t sizeOut = kUntouched;
    checks.ExpectEqual(access(c.id, context, static_cast<uint32_t>(buffer.size()), buffer.data(), &sizeOut),
                       c.status, "status");
    checks.ExpectEqual(sizeOut, kUntouched, "size word written");
    checks.Expect(Untouched(buffer.begin(), buffer.end()), "buffer written to");
}

// Root and Drv cases concern both libraries unless marked; the other databases only VXMK7120.
bool Concerns(const QueryCase& c, LibraryKind kind) {
    // The kernel library runs KernelOnly cases and ByDatabase cases of Root and Drv; an LM case at
    // 0x2005 is above 0x1FFF and is skipped there.
    if (kind == LibraryKind::User) return c.libraries != Libraries::KernelOnly;
    const bool inKernelLibrary = (c.id & 0xFFFFu) <= kLastKernelId;
    return c.libraries == Libraries::KernelOnly ||
           (c.libraries == Libraries::ByDatabase && inKernelLibrary);
}

void RunCase(Checks& checks, const ContentTarget& target, const QueryCase& c) {
    const Access access = target.accessor(c.id);
    // A missing accessor fails the case without a call, and afterCase is then not run.
    if (!checks.Expect(static_cast<bool>(access), "no accessor exported for the ID")) return;
    const CaseContext context(c);
    if (c.status == DBR_OK) {
        ExpectAnswer(checks, access, c, context.get());
    } else {
        ExpectError(checks, access, c, context.get());
    }
    if (target.afterCase) target.afterCase(checks);
}

}  // namespace

void RunContentCases(Runner& runner, const ContentTarget& target) {
    const std::pair<std::string, std::vector<QueryCase>> tables[] = {
        {"Root", RootCases()}, {"Drv", DrvCases()}, {"LM", LMCases()},
        {"Mnt", MntCases()},   {"PA", PACases()},   {"SM", SMCases()},
    };
    for (const auto& [database, cases] : tables) {
        for (size_t index = 0; index < cases.size(); ++index) {
            const QueryCase& c = cases[index];
            if (!Concerns(c, target.kind)) {
                runner.Skip();
                continue;
            }
            // The index counts skipped cases too, so "Drv/3 ..." is the fourth entry of the Drv
            // table on either library.
            const std::string name = database + "/" + std::to_string(index) + " " + c.name;
            runner.Run(name, [&](Checks& checks) { RunCase(checks, target, c); });
        }
    }
}

}  // namespace xrb::test
