/*
 * Prints errors, warnings and notes, and keeps the counts that decide whether a compile fails.
 * Warnings are looked up by kind in one static table for their option names. Configure can turn
 * them off or into errors, and when they are not errors they are capped in number. Errors throw
 * TooManyErrors at the limit. A note belongs to the diagnostic before it and prints only if that
 * one was shown, which lastShown_ records. Also offers name suggestions and the hex form of IDs.
 */
#include "tools/xrbc/diagnostics.h"

#include <fmt/format.h>

#include <algorithm>

namespace xrbc {

const std::vector<WarningInfo>& AllWarnings() {
    // Built once, on first call. The name column is the text Configure accepts and the -W tag
    // printed with each warning.
    static const std::vector<WarningInfo> warnings = {
        {Warning::DuplicateGuard, "duplicate-guard", "a guard key given twice in one guarded list"},
        {Warning::DuplicateCase, "duplicate-case", "a case value or text given twice in one switch"},
        {Warning::CaseAfterDefault, "case-after-default", "a case or a second default after the default"},
        {Warning::MaskBits, "mask-bits", "a masked case with bits outside its mask"},
        {Warning::OverlappingRange, "overlapping-range", "a range overlapping a case or another range"},
        {Warning::BackwardsRange, "backwards-range", "a range whose high bound is below its low bound"},
        {Warning::UnreachableLeaf, "unreachable-leaf", "a second leaf for the same ID in one sequence"},
        {Warning::IdRange, "id-range", "an ID outside every database range"},
        {Warning::UnlistedCode, "unlisted-code", "a code in a list that a tree switching on its slot cannot answer"},
        {Warning::UnofferedMode, "unoffered-mode",
         "a print mode a command set or colour record answers that a list of its settings does not offer"},
        {Warning::UnansweredOffer, "unanswered-offer",
         "a print-mode setting a list offers, or a colour record, that a command set does not answer"},
        {Warning::ForeignId, "foreign-id", "a leaf for an ID of another database than its source's"},
        {Warning::UnusedConst, "unused-const", "a const that is never used"},
    };
    return warnings;
}

namespace {

const WarningInfo& InfoOf(Warning warning) {
    const auto& all = AllWarnings();
    // This is a linear search, and each kind passed to Warn must be in the table.
    return *std::find_if(all.begin(), all.end(), [warning](const WarningInfo& info) { return info.warning == warning; });
}

// Levenshtein distance kept in one row. Before row[j] is overwritten it holds the previous row's
// value, and diagonal carries the previous row's j-1 entry. Example: "kitten" and "sitting" give
// 3.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

bool Diagnostics::Configure(const std::string& option) {
    // "error" makes every enabled warning an error, "no-NAME" disables NAME, and "NAME" enables it
    // again. The kind is erased first, so disabled_ never holds it twice. An unknown name,
    // including "no-error", returns false.
    if (option == "error") {
        warningsAreErrors_ = true;
        return true;
    }
    const bool off = option.rfind("no-", 0) == 0;
    const std::string name = off ? option.substr(3) : option;
    for (const WarningInfo& info : AllWarnings()) {
        if (name != info.name) continue;
        std::erase(disabled_, info.warning);
        if (off) disabled_.push_back(info.warning);
        return true;
    }
    return false;
}

// Three prefixes: the tool name when there is no file, the file alone when the line is 0,
// otherwise file:line:column.
void Diagnostics::Print(const SourcePos& pos, const char* label, const std::string& message) {
    if (pos.file.empty()) {
        out_ << "xrbc: ";
    } else if (pos.line == 0) {
        out_ << pos.file << ": ";
    } else {
        out_ << fmt::format("{}:{}:{}: ", pos.file, pos.line, pos.column);
    }
    out_ << label << ": " << message << '\n';
}

// A template that expands itself makes the same note many times over: each is printed once.
void Diagnostics::PrintExpansions(const SourcePos& pos) {
    // Walks from the innermost expansion outward, printing each with the imports of where it was
    // written, and then the imports of the diagnostic's own position. A repeat is tested only
    // against the expansion just walked, so equal steps with another between them both print.
    const Expansion* previous = nullptr;
    for (const Expansion* expansion = pos.expansion.get(); expansion != nullptr; expansion = expansion->outer.get()) {
        const bool repeated = previous != nullptr && previous->what == expansion->what &&
                              previous->pos.file == expansion->pos.file && previous->pos.line == expansion->pos.line;
        if (!repeated) {
            Print(pos, "note", fmt::format("in {} at {}:{}", expansion->what, expansion->pos.file, expansion->pos.line));
            PrintImports(pos, expansion->pos);
        }
        previous = expansion;
    }
    PrintImports(pos, pos);
}

void Diagnostics::PrintImports(const SourcePos& pos, const SourcePos& written) {
    for (const SourcePos* import = written.importedAt.get(); import != nullptr; import = import->importedAt.get())
        Print(pos, "note", fmt::format("imported at {}:{}", import->file, import->line));
}

void Diagnostics::Error(const SourcePos& pos, const std::string& message) {
    Print(pos, "error", message);
    PrintExpansions(pos);
    lastShown_ = true;
    // The error is printed before the limit test, so the one that reaches the limit still shows,
    // followed by the fatal line. The throw unwinds the whole compile.
    if (++errors_ >= errorLimit_) {
        Print(SourcePos{}, "fatal error", fmt::format("too many errors emitted ({}), stopping now", errors_));
        throw TooManyErrors{};
    }
}

void Diagnostics::Warn(Warning warning, const SourcePos& pos, const std::string& message) {
    // A disabled warning also silences the notes after it. Made an error, a warning skips the
    // warning cap and counts toward the error limit instead.
    lastShown_ = std::find(disabled_.begin(), disabled_.end(), warning) == disabled_.end();
    if (!lastShown_) return;
    const char* name = InfoOf(warning).name;
    if (!warningsAreErrors_) {
        // Past the cap, each warning is only counted for Finish, and its notes are dropped.
        if (warningsShown_ == warningLimit_) {
            ++warningsHidden_;
            lastShown_ = false;
            return;
        }
        ++warningsShown_;
        Print(pos, "warning", fmt::format("{} [-W{}]", message, name));
        PrintExpansions(pos);
        return;
    }
    Error(pos, fmt::format("{} [-Werror,-W{}]", message, name));
}

void Diagnostics::Note(const SourcePos& pos, const std::string& message) {
    // Notes print the import chain but not expansions, which the diagnostic before them already
    // printed.
    if (!lastShown_) return;
    Print(pos, "note", message);
    PrintImports(pos, pos);
}

// Unlike Error, this never tests the error limit. It serves errors already thrown out of a stage.
void Diagnostics::Report(const CompileError& error) {
    Print(error.pos, "error", error.message);
    PrintExpansions(error.pos);
    lastShown_ = true;
    ++errors_;
    if (error.notePos) Note(*error.notePos, error.note);
}

void Diagnostics::Finish() {
    if (warningsHidden_ > 0) Print(SourcePos{}, "note", fmt::format("and {} more warnings not shown", warningsHidden_));
}

std::optional<std::string> ClosestName(const std::string& name, const std::vector<std::string>& candidates) {
    std::optional<std::string> best;
    // A candidate must be within max(1, size/3) edits: a 9-letter name allows 3, a 2-letter name
    // allows 1. The strict < keeps the first of equally close candidates, and the result is empty
    // when none is close enough.
    size_t bestDistance = std::max<size_t>(1, name.size() / 3) + 1;
    for (const std::string& candidate : candidates) {
        const size_t distance = EditDistance(name, candidate);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

// At least four uppercase hex digits: 8 prints as 0x0008, and larger IDs take more digits.
std::string IdText(uint32_t id) { return fmt::format("0x{:04X}", id); }

}  // namespace xrbc
