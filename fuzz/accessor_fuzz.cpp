// Both libraries through their exported accessors, with the host stand-in around them: any
// database, any 32-bit ID, any context (value and string slots, null strings, a printer by handle
// or by name with configuration values of any length), buffer sizes around the true size, an
// allocation failure, the clock and the measurement system. Every query must keep the rules of
// the query oracle.

#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/query_context.h"
#include "fuzz/support/query_oracle.h"
#include "tools/loader/library.h"
#include "xrb/host.h"

namespace {

using xrb::fuzz::FuzzInput;
using xrb::tools::DatabaseName;

constexpr char16_t kPrinterName[] = u"Fuzz printer";
constexpr char16_t kUnknownPrinterName[] = u"No such printer";

enum class PrinterUse : uint8_t { None, Handle, Name, UnknownName, Count };

const xrb::tools::Library& LoadedLibrary(bool kernel) {
    static const auto kernelLibrary = xrb::tools::Library::Open(xrb::tools::LibraryKind::Kernel);
    static const auto userLibrary = xrb::tools::Library::Open(xrb::tools::LibraryKind::User);
    return kernel ? kernelLibrary : userLibrary;
}

// The accessor whose range holds the ID; for an ID outside every range, one chosen by the input.
xrb::fuzz::AccessorFn ChooseAccessor(FuzzInput& input, uint32_t id) {
    const bool kernel = input.Flag();
    const auto chosen = xrb::tools::kAllDatabases[input.Below(xrb::tools::kAllDatabases.size())];
    const DatabaseName database = xrb::tools::DatabaseForId(id).value_or(chosen);
    const auto accessor = LoadedLibrary(kernel).accessor(database);
    return accessor ? accessor : LoadedLibrary(false).accessor(database);
}

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A printer in the stand-in with configuration values of any name and length.
void* AddPrinter(FuzzInput& input) {
    void* printer = xrbhost_add_printer(kPrinterName);
    for (uint32_t count = input.Below(4); count > 0; --count) {
        const std::u16string valueName = Widen(input.Text(24));
        const std::vector<uint8_t> data = input.Bytes(12);
        xrbhost_set_printer_data(printer, valueName.c_str(), data.data(), static_cast<uint32_t>(data.size()));
    }
    return printer;
}

void SetSystem(FuzzInput& input) {
    if (input.Flag()) {
        const auto year = input.Take<uint16_t>();
        const auto month = input.Take<uint16_t>();
        const auto day = input.Take<uint16_t>();
        const auto hour = input.Take<uint16_t>();
        const auto minute = input.Take<uint16_t>();
        const auto second = input.Take<uint16_t>();
        xrbhost_set_local_time(year, month, day, hour, minute, second);
    }
    if (input.Flag()) xrbhost_set_measurement_system(input.Take<int32_t>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    xrbhost_reset();

    const auto id = input.Take<uint32_t>();
    const xrb::fuzz::AccessorFn accessor = ChooseAccessor(input, id);
    auto values = xrb::fuzz::OwnedContext::ReadValues(input, 40);
    auto strings = xrb::fuzz::OwnedContext::ReadStrings(input, 8);

    const auto printerUse = static_cast<PrinterUse>(input.Below(static_cast<uint32_t>(PrinterUse::Count)));
    void* printer = printerUse == PrinterUse::None ? nullptr : AddPrinter(input);
    const bool byName = printerUse == PrinterUse::Name || printerUse == PrinterUse::UnknownName;
    const xrb::fuzz::OwnedContext context(std::move(values), std::move(strings),
                                          printerUse == PrinterUse::Handle ? printer : nullptr,
                                          printerUse == PrinterUse::UnknownName ? kUnknownPrinterName : kPrinterName,
                                          byName);
    SetSystem(input);

    xrb::fuzz::OracleQuery query{accessor, id, context.get()};
    query.bufferSizeDelta = input.Take<int8_t>();
    query.failAllocation = static_cast<int32_t>(input.Below(6));
    const auto result = xrb::fuzz::CheckQuery(query);
    if (!result.violations.empty()) xrb::fuzz::Fail(result.violations.front());
    return 0;
}
