// Where in the content something was written, and the compiler's errors, warnings and notes
// about it, printed as "file:line:column: error: message" so that editors and build logs can
// follow them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace xrbc {

struct Expansion;

struct SourcePos {
    std::string file;  // as the compiler was given it
    int line = 0;      // from 1; 0 when the message concerns no place in particular
    int column = 0;    // from 1, in bytes
    // Set when the position is a table row or a template's argument list that made the node:
    // the template or table it was made by, innermost first.
    std::shared_ptr<const Expansion> expansion;
    // Set in a file read through an import: where the importing file imports it.
    std::shared_ptr<const SourcePos> importedAt;
};

// A template or table that made a node at the row's position: what it is and where, in its own
// text, the node's word was written.
struct Expansion {
    std::string what;  // "template 'paper'", "the table"
    SourcePos pos;
    std::shared_ptr<const Expansion> outer;  // the template or table that wrote this row in turn
};

// The checks a user can turn on and off by name (-W<name>, -Wno-<name>).
enum class Warning {
    DuplicateGuard,
    DuplicateCase,
    CaseAfterDefault,
    MaskBits,
    OverlappingRange,
    BackwardsRange,
    UnreachableLeaf,
    IdRange,
    UnlistedCode,
    UnofferedMode,
    UnansweredOffer,
    ForeignId,
    UnusedConst,
};

struct WarningInfo {
    Warning warning;
    const char* name;
    const char* help;
};

const std::vector<WarningInfo>& AllWarnings();

// An error that ends the stage that found it; the driver reports it like any other error.
struct CompileError {
    CompileError(SourcePos where, std::string text) : pos(std::move(where)), message(std::move(text)) {}
    CompileError(SourcePos where, std::string text, SourcePos notedAt, std::string noteText)
        : pos(std::move(where)), message(std::move(text)), notePos(std::move(notedAt)), note(std::move(noteText)) {}

    SourcePos pos;
    std::string message;
    std::optional<SourcePos> notePos;  // a place the message refers to
    std::string note;
};

// Thrown when the error limit is reached: the compiler stops there.
struct TooManyErrors {};

class Diagnostics {
public:
    // Stops after `limit` errors, and shows no more than `limit` warnings.
    explicit Diagnostics(std::ostream& out, int limit = 20) : out_(out), errorLimit_(limit), warningLimit_(limit) {}

    // Applies one -W option without its "-W": "<name>", "no-<name>" or "error". False if unknown.
    bool Configure(const std::string& option);

    void Error(const SourcePos& pos, const std::string& message);
    void Warn(Warning warning, const SourcePos& pos, const std::string& message);
    // A note about the error or warning just reported; dropped when that one was not shown.
    void Note(const SourcePos& pos, const std::string& message);
    void Report(const CompileError& error);
    // Says how many warnings were not shown, if any; called once the compiler is done.
    void Finish();

    int errorCount() const { return errors_; }

private:
    void Print(const SourcePos& pos, const char* label, const std::string& message);
    // The templates and tables a message's position was made by, and the imports that brought in
    // its file, one note each.
    void PrintExpansions(const SourcePos& pos);
    // The imports that brought in the file `written` lies in, one note each, innermost first.
    void PrintImports(const SourcePos& pos, const SourcePos& written);

    std::ostream& out_;
    int errorLimit_;
    int warningLimit_;
    int errors_ = 0;
    int warningsShown_ = 0;
    int64_t warningsHidden_ = 0;
    bool warningsAreErrors_ = false;
    std::vector<Warning> disabled_;
    bool lastShown_ = false;
};

// The candidate closest to a misspelt name, if one is close enough to be what was meant.
std::optional<std::string> ClosestName(const std::string& name, const std::vector<std::string>& candidates);

// A 16-bit ID as people write it in the content: 0x5008.
std::string IdText(uint32_t id);

}  // namespace xrbc
