// What one run of xrbq asks: the library and database, the item ID, the caller's parameters,
// the state of the host stand-in (printer, clock, locale) and how the answer is shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/loader/library.h"

namespace xrb::xrbq {

// The process exit codes, also listed in --help.
enum ExitCode : int {
    kExitOk = 0,       // the accessor returned DBR_OK
    kExitStatus = 1,   // the accessor returned any other status
    kExitUsage = 2,    // the command line is wrong
    kExitFailure = 3,  // the query could not be made: no library, no accessor, host set-up failed
};

enum class OutputFormat { Auto, Text, Ints, Hex };

// What xrbq does: ask one query (and explain it), show an item's tree, list the library's IDs,
// run the settings space, compare two builds over it, or show which source lines it reaches.
enum class Mode { Ask, Explain, Tree, Dot, List, Space, Diff, Coverage };

struct LibraryChoice {
    std::optional<tools::LibraryKind> kind;  // empty: `path` names the library file
    std::string path;
    std::string model = {};  // with `kind`: the model whose library; empty: the shipped one
};

// A per-printer configuration value, stored in the host stand-in before the query.
struct PrinterValue {
    std::u16string name;
    std::vector<uint8_t> data;
};

struct PrinterSetup {
    std::u16string name;
    bool passHandle = false;  // hPrinter carries the handle instead of printerName the name
    std::vector<PrinterValue> values;
};

struct LocalTime {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;

    friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

struct Request {
    Mode mode = Mode::Ask;
    LibraryChoice library;
    bool idGiven = true;  // --list, --space and --diff work without one
    tools::DatabaseName database = tools::DatabaseName::Root;
    uint32_t id = 0;
    std::vector<int32_t> values;
    std::vector<std::optional<std::string>> strings;  // nullopt: a null pointer in that slot
    std::optional<PrinterSetup> printer;
    std::optional<LocalTime> time;
    std::optional<int32_t> measurement;
    std::optional<uint32_t> bufferSize;  // empty: ask the size first, as callers do
    OutputFormat format = OutputFormat::Auto;
    bool json = false;
    std::string otherLibrary;  // --diff: the other build of the library
    bool acrossKinds = false;  // --diff may compare a kernel-mode with a user-mode library
    bool internal = false;     // an internal ID: no accessor asks it, so xrbq's own walk answers
};

}  // namespace xrb::xrbq
