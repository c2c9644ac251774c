// The stand-in's printers: adding, opening and closing by name, and reading configuration values
// by the Windows rules through both GetPrinterDataW and EngGetPrinterData.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "platform/kernel/eng_api.h"
#include "platform/user/win32_api.h"

namespace xrb::host_test {
namespace {

using Bytes = std::vector<uint8_t>;
using ReadFn = uint32_t (*)(void*, char16_t*, uint32_t*, uint8_t*, uint32_t, uint32_t*);

// Buffers and output words are prefilled with these values so that a test can tell which ones a
// call left unwritten.
constexpr uint8_t kUntouched = 0xEE;
constexpr uint32_t kUntouchedWord = 0xEEEEEEEE;

// The name is taken by value because OpenPrinterW takes a non-const pointer. Returns null on
// failure rather than whatever the call left in handle.
void* OpenByName(std::u16string name) {
    void* handle = nullptr;
    return OpenPrinterW(name.data(), &handle, nullptr) != 0 ? handle : nullptr;
}

// The host call returns 0 when the value is stored. The ASSERT ends only this helper, and the
// calling test goes on.
void SetValue(void* printer, const char16_t* name, const Bytes& value) {
    ASSERT_EQ(xrbhost_set_printer_data(printer, name, value.data(),
                                       static_cast<uint32_t>(value.size())), 0);
}

// Every output of one read: the status, the type word, the needed size and the whole buffer
// afterwards.
struct Reading {
    uint32_t status;
    uint32_t type;
    uint32_t needed;
    Bytes buffer;
};

// With bufferSize 0 the vector is empty, and its data() may be null; the size-query row relies on
// that being accepted.
Reading Read(ReadFn read, void* printer, std::u16string name, uint32_t bufferSize) {
    Reading reading{0, kUntouchedWord, kUntouchedWord, Bytes(bufferSize, kUntouched)};
    reading.status = read(printer, name.data(), &reading.type, reading.buffer.data(), bufferSize,
                          &reading.needed);
    return reading;
}

using HostPrinterTest = HostTest;

// Adding the exact same name returns the same printer. Any difference in case or text makes a new
// printer, and a null name is refused.
TEST_F(HostPrinterTest, AddPrinterFindsAPrinterByItsExactName) {
    void* first = xrbhost_add_printer(u"Model");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(xrbhost_add_printer(u"Model"), first);
    EXPECT_NE(xrbhost_add_printer(u"model"), first);
    EXPECT_NE(xrbhost_add_printer(u"Model 2"), first);
    EXPECT_EQ(xrbhost_add_printer(nullptr), nullptr);
}

// Each open gives a handle distinct from the other handles and from the one add returned.
// xrbhost_open_printers counts only opened handles. ClosePrinter returns nonzero on success and 0
// for a handle closed twice or never opened.
TEST_F(HostPrinterTest, EveryOpenGivesANewHandleThatCloseEnds) {
    void* added = xrbhost_add_printer(u"Model");
    void* first = OpenByName(u"Model");
    void* second = OpenByName(u"Model");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first, added);
    EXPECT_EQ(xrbhost_open_printers(), 2);

    EXPECT_NE(ClosePrinter(first), 0);
    EXPECT_EQ(xrbhost_open_printers(), 1);
    EXPECT_EQ(ClosePrinter(first), 0) << "closed twice";
    EXPECT_EQ(ClosePrinter(added), 0) << "never opened";
    EXPECT_NE(ClosePrinter(second), 0);
    EXPECT_EQ(xrbhost_open_printers(), 0);
}

// The name lookup is exact: a different case, a prefix and the empty string all fail. handle
// points at name beforehand, so a write on failure would show.
TEST_F(HostPrinterTest, OpenFailsForAnyNameNotAdded) {
    xrbhost_add_printer(u"Model");
    const std::array<std::u16string, 4> kUnknownNames = {u"Other", u"model", u"Mode", u""};
    for (std::u16string name : kUnknownNames) {
        void* handle = &name;
        EXPECT_EQ(OpenPrinterW(name.data(), &handle, nullptr), 0);
        EXPECT_EQ(handle, &name) << "a failed open leaves the handle alone";
    }
    void* handle = nullptr;
    EXPECT_EQ(OpenPrinterW(nullptr, &handle, nullptr), 0);
    EXPECT_EQ(xrbhost_open_printers(), 0);
}

struct ValueCase {
    const char* what;
    std::u16string name;
    uint32_t bufferSize;
    uint32_t status;
    uint32_t needed;
    uint32_t type;  // kUntouchedWord when no value is found
    Bytes buffer;   // the whole buffer afterwards
};

const Bytes kDword = {0x44, 0x33, 0x22, 0x11};
const Bytes kEightBytes = {1, 2, 3, 4, 5, 6, 7, 8};
const Bytes kTwoBytes = {0xAB, 0xCD};
const Bytes kUntouched4(4, kUntouched);

// SetValue passes no type, yet the 4-byte value reads as REG_DWORD and other sizes read as
// REG_BINARY. For example, "Wide" into 4 bytes gives ERROR_MORE_DATA with needed 8 and an
// untouched buffer, and "Short" fills only the first 2 bytes.
const ValueCase kValueCases[] = {
    {"4-byte value", u"Dword", 4, ERROR_SUCCESS, 4, REG_DWORD, kDword},
    {"8-byte value, 4-byte buffer", u"Wide", 4, ERROR_MORE_DATA, 8, REG_BINARY, kUntouched4},
    {"8-byte value, 8-byte buffer", u"Wide", 8, ERROR_SUCCESS, 8, REG_BINARY, kEightBytes},
    {"shorter value", u"Short", 4, ERROR_SUCCESS, 2, REG_BINARY, {0xAB, 0xCD, kUntouched, kUntouched}},
    {"empty value", u"Empty", 4, ERROR_SUCCESS, 0, REG_BINARY, kUntouched4},
    {"size query", u"Dword", 0, ERROR_MORE_DATA, 4, REG_DWORD, {}},
    {"missing value", u"Missing", 4, ERROR_FILE_NOT_FOUND, 0, kUntouchedWord, kUntouched4},
    {"name differs in case", u"dword", 4, ERROR_FILE_NOT_FOUND, 0, kUntouchedWord, kUntouched4},
    {"name is a prefix of one", u"Dwor", 4, ERROR_FILE_NOT_FOUND, 0, kUntouchedWord, kUntouched4},
    {"name extends one", u"Dword2", 4, ERROR_FILE_NOT_FOUND, 0, kUntouchedWord, kUntouched4},
    {"empty name", u"", 4, ERROR_FILE_NOT_FOUND, 0, kUntouchedWord, kUntouched4},
};

struct Reader {
    const char* name;
    ReadFn read;
};

// Gives gtest a readable form of the parameter instead of a byte dump.
void PrintTo(const Reader& reader, std::ostream* out) {
    *out << reader.name;
}

class PrinterValueTest : public HostTest, public ::testing::WithParamInterface<Reader> {
protected:
    // The base SetUp resets the host before the printer and its four values are added.
    void SetUp() override {
        HostTest::SetUp();
        added_ = xrbhost_add_printer(u"Model");
        SetValue(added_, u"Dword", kDword);
        SetValue(added_, u"Wide", kEightBytes);
        SetValue(added_, u"Short", kTwoBytes);
        SetValue(added_, u"Empty", {});
    }

    void* added_ = nullptr;
};

// Every row is checked through the handle from xrbhost_add_printer and through an opened one, so
// the two kinds of handle must read alike.
TEST_P(PrinterValueTest, FollowsTheWindowsRulesThroughEitherHandle) {
    void* opened = OpenByName(u"Model");
    ASSERT_NE(opened, nullptr);
    for (void* handle : {added_, opened}) {
        SCOPED_TRACE(handle == added_ ? "added handle" : "opened handle");
        for (const ValueCase& c : kValueCases) {
            SCOPED_TRACE(c.what);
            const Reading reading = Read(GetParam().read, handle, c.name, c.bufferSize);
            EXPECT_EQ(reading.status, c.status);
            EXPECT_EQ(reading.needed, c.needed);
            EXPECT_EQ(reading.type, c.type);
            EXPECT_EQ(reading.buffer, c.buffer);
        }
    }
    ClosePrinter(opened);
}

// A closed handle, an arbitrary address and null all give ERROR_INVALID_HANDLE and leave the
// buffer unwritten. After a reset even the handle from add is refused.
TEST_P(PrinterValueTest, RefusesHandlesItDidNotIssueOrThatEnded) {
    void* closed = OpenByName(u"Model");
    ClosePrinter(closed);
    int notAHandle = 0;
    for (void* handle : {closed, static_cast<void*>(&notAHandle), static_cast<void*>(nullptr)}) {
        const Reading reading = Read(GetParam().read, handle, u"Dword", 4);
        EXPECT_EQ(reading.status, ERROR_INVALID_HANDLE);
        EXPECT_EQ(reading.buffer, kUntouched4);
    }
    xrbhost_reset();
    EXPECT_EQ(Read(GetParam().read, added_, u"Dword", 4).status, ERROR_INVALID_HANDLE);
}

// The first call leaves the needed-size word null, and the second passes a null buffer with size
// 4. The type pointer is null in both calls.
TEST_P(PrinterValueTest, RefusesAMissingSizeWordOrBuffer) {
    uint8_t buffer[4];
    uint32_t needed = 0;
    EXPECT_EQ(GetParam().read(added_, std::u16string(u"Dword").data(), nullptr, buffer, 4, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetParam().read(added_, std::u16string(u"Dword").data(), nullptr, nullptr, 4, &needed),
              ERROR_INVALID_PARAMETER);
}

// The lambda names each instantiation after its reader, so test names end in GetPrinterDataW or
// EngGetPrinterData.
INSTANTIATE_TEST_SUITE_P(Readers, PrinterValueTest,
                         ::testing::Values(Reader{"GetPrinterDataW", GetPrinterDataW},
                                           Reader{"EngGetPrinterData", EngGetPrinterData}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second SetValue under the same name replaces the first, so 4 bytes come back. The other
// printer has no value of that name.
TEST_F(HostPrinterTest, StoredValuesAreReplacedAndKeptPerPrinter) {
    void* first = xrbhost_add_printer(u"First");
    void* second = xrbhost_add_printer(u"Second");
    SetValue(first, u"Value", kEightBytes);
    SetValue(first, u"Value", kDword);
    EXPECT_EQ(Read(GetPrinterDataW, first, u"Value", 4).buffer, kDword);
    EXPECT_EQ(Read(GetPrinterDataW, second, u"Value", 4).status, ERROR_FILE_NOT_FOUND);
}

// Here nonzero means refused, the reverse of ClosePrinter's convention.
TEST_F(HostPrinterTest, SetPrinterDataRefusesUnknownPrintersAndMissingNames) {
    void* printer = xrbhost_add_printer(u"Model");
    int unknown = 0;
    EXPECT_NE(xrbhost_set_printer_data(&unknown, u"Value", kDword.data(), 4), 0);
    EXPECT_NE(xrbhost_set_printer_data(printer, nullptr, kDword.data(), 4), 0);
    EXPECT_NE(xrbhost_set_printer_data(printer, u"Value", nullptr, 4), 0);
}

// More handles open at once than the table of open handles has slots: every one still reads its
// printer's values and closes once.
TEST_F(HostPrinterTest, KeepsManyThousandsOfOpenHandlesApart) {
    constexpr int kHandles = 10000;
    SetValue(xrbhost_add_printer(u"First"), u"Value", kDword);
    SetValue(xrbhost_add_printer(u"Second"), u"Value", kEightBytes);
    std::vector<void*> handles;
    // Even indices open "First", which holds 4 bytes, and odd indices open "Second", which holds
    // 8, so needed shows whether each handle reads its own printer.
    for (int i = 0; i < kHandles; ++i) handles.push_back(OpenByName(i % 2 == 0 ? u"First" : u"Second"));
    ASSERT_EQ(std::count(handles.begin(), handles.end(), nullptr), 0);
    EXPECT_EQ(xrbhost_open_printers(), kHandles);
    for (int i = 0; i < kHandles; ++i) {
        const Reading reading = Read(GetPrinterDataW, handles[i], u"Value", 8);
        ASSERT_EQ(reading.status, ERROR_SUCCESS) << "handle " << i;
        ASSERT_EQ(reading.needed, i % 2 == 0 ? 4u : 8u) << "handle " << i;
    }
    for (void* handle : handles) EXPECT_NE(ClosePrinter(handle), 0);
    EXPECT_EQ(xrbhost_open_printers(), 0);
    // Once closed, every handle must refuse both a second close and a read.
    for (void* handle : handles) {
        ASSERT_EQ(ClosePrinter(handle), 0) << "closed twice";
        ASSERT_EQ(Read(GetPrinterDataW, handle, u"Value", 8).status, ERROR_INVALID_HANDLE);
    }
}

// Threads open, read through and close handles of one printer at once, as the user-mode library
// does for every query that names its printer.
TEST_F(HostPrinterTest, OpensReadsAndClosesFromManyThreadsAtOnce) {
    constexpr int kThreads = 4;
    constexpr int kHandlesPerThread = 1000;
    SetValue(xrbhost_add_printer(u"Model"), u"Value", kDword);
    std::atomic<int> wrong{0};
    // Thread t alone touches held[t]. wrong gathers failed opens, wrong reads and failed closes
    // from every thread.
    std::vector<std::vector<void*>> held(kThreads);
    RunOnThreads(kThreads, [&](int t) {
        for (int i = 0; i < kHandlesPerThread; ++i) {
            void* handle = OpenByName(u"Model");
            if (handle == nullptr || Read(EngGetPrinterData, handle, u"Value", 4).buffer != kDword) {
                wrong.fetch_add(1);
            }
            held[t].push_back(handle);
        }
    });
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(xrbhost_open_printers(), kThreads * kHandlesPerThread);
    RunOnThreads(kThreads, [&](int t) {
        for (void* handle : held[t]) {
            if (ClosePrinter(handle) == 0) wrong.fetch_add(1);
        }
    });
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(xrbhost_open_printers(), 0);
}

// After a reset, no handles are open, the name no longer opens, and adding it again gives a
// different handle from the stale one.
TEST_F(HostPrinterTest, ResetForgetsPrintersAndOpenHandles) {
    void* before = xrbhost_add_printer(u"Model");
    ASSERT_NE(OpenByName(u"Model"), nullptr);
    xrbhost_reset();
    EXPECT_EQ(xrbhost_open_printers(), 0);
    EXPECT_EQ(OpenByName(u"Model"), nullptr);
    EXPECT_NE(xrbhost_add_printer(u"Model"), before) << "a stale handle never comes back";
}

}  // namespace
}  // namespace xrb::host_test
