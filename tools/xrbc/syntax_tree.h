// The content as parsed: trees of nodes, named subtrees, items and side tables, each element
// remembering where it was written so that every diagnostic can name its file, line and column.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/model_constants.h"
#include "tools/xrbc/diagnostics.h"

namespace xrbc {

enum class Form {
    Bytes,
    Wide,
    Ints,
    Computed,
    Sequence,
    Guarded,
    Guard,
    SwitchValue,
    SwitchString,
    SwitchPrinterData,
    SwitchSystem,
    SwitchMasked,
    Use,
};

struct Node;
using NodePtr = std::shared_ptr<Node>;

struct Case {
    enum class Kind { Value, Text, Range, Default };
    Kind kind = Kind::Value;
    int64_t value = 0;  // Value: the number; Range: the low bound
    int64_t high = 0;   // Range: the high bound
    std::string text;   // Text
    NodePtr target;
    SourcePos pos;
    std::string written;      // Value, Range: the value (the low bound) as the source writes it
    std::string writtenHigh;  // Range: the high bound as the source writes it
};

struct Node {
    Form form = Form::Sequence;
    SourcePos pos;
    uint32_t id = 0;                // leaves: the ID answered
    std::vector<uint8_t> bytes;     // Bytes, Wide (without the NUL)
    std::vector<int64_t> ints;      // Ints
    std::vector<SourcePos> intPositions;  // Ints: where each value is written
    uint16_t selector = 0;          // Computed
    int64_t key = 0;                // slot, guard key, printer-data number or system value id
    int64_t mask = 0;               // SwitchMasked
    std::vector<NodePtr> children;  // Sequence, Guarded, Guard
    std::vector<Case> cases;        // switches, one entry per case value
    std::string useName;            // Use
};

struct Item {
    int position = 0;
    std::string name;
    std::vector<uint32_t> enters;
    NodePtr tree;
    SourcePos pos;
};

struct ListCandidate {
    uint16_t value = 0;
    uint32_t attribute = 0;
    SourcePos pos;
};

struct ListType {
    uint16_t type = 0;
    std::vector<ListCandidate> candidates;
    SourcePos pos;
};

struct CommandSet {
    uint16_t id = 0;
    std::vector<std::string> pieces;
    SourcePos pos;
};

struct ColourKey {
    int64_t keys[5] = {};
    int64_t rows[4] = {};
    SourcePos pos;
};

struct ColourRow {
    char table = 'A';
    std::vector<uint8_t> bytes;
    SourcePos pos;
};

struct Let {
    NodePtr tree;
    SourcePos pos;
    bool imported = false;  // read through an import: left out of the image unless something uses it
};

struct ConstDef {
    int64_t value = 0;
    SourcePos pos;
    bool used = false;
    std::string written;  // the number as the source writes it, for messages
};

inline bool IsLeaf(Form form) {
    return form == Form::Bytes || form == Form::Wide || form == Form::Ints || form == Form::Computed;
}

inline bool IsSwitch(Form form) {
    return form == Form::SwitchValue || form == Form::SwitchString || form == Form::SwitchPrinterData ||
           form == Form::SwitchSystem || form == Form::SwitchMasked;
}

inline bool IsContainer(Form form) { return form == Form::Sequence || form == Form::Guarded || form == Form::Guard; }

// Calls visit for each node the node leads to: its children, then its case targets in order.
template <typename Visit>
void ForEachTarget(const Node& node, Visit visit) {
    for (const NodePtr& child : node.children) visit(*child);
    for (const Case& value : node.cases) visit(*value.target);
}

// Every node reachable from the roots, each once, without recursion (shared subtrees are
// visited once however often they are used).
template <typename Roots>
std::vector<const Node*> ReachableNodes(const Roots& roots) {
    std::vector<const Node*> order;
    std::vector<const Node*> stack;
    std::map<const Node*, bool> seen;
    // pushed in reverse, so that nodes come in the order they are written
    for (auto root = std::rbegin(roots); root != std::rend(roots); ++root) stack.push_back(*root);
    while (!stack.empty()) {
        const Node* node = stack.back();
        stack.pop_back();
        if (!seen.emplace(node, true).second) continue;
        order.push_back(node);
        const size_t firstTarget = stack.size();
        ForEachTarget(*node, [&stack](const Node& target) { stack.push_back(&target); });
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(firstTarget), stack.end());
    }
    return order;
}

// A line whose content no setting is expected to reach, and why: "# unreached: <reason>".
struct UnreachedMark {
    SourcePos pos;
    std::string reason;
};

// The database a file answers, as its `database` statement names it.
struct FileDatabase {
    const xrb::IdBlock* block = nullptr;
    SourcePos pos;
};

inline bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// The ID block of the user-visible database with this name ("PA", "pa"), or null.
inline const xrb::IdBlock* DatabaseNamed(const std::string& name) {
    for (const xrb::IdBlock& block : xrb::kIdBlocks) {
        if (block.accessor != nullptr && EqualIgnoringCase(name, block.name)) return &block;
    }
    return nullptr;
}

inline std::vector<std::string> DatabaseNames() {
    std::vector<std::string> names;
    for (const xrb::IdBlock& block : xrb::kIdBlocks) {
        if (block.accessor != nullptr) names.emplace_back(block.name);
    }
    return names;
}

// Whether the case matches the value; a default matches everything.
inline bool Matches(const Case& value, int64_t selector) {
    switch (value.kind) {
        case Case::Kind::Value: return value.value == selector;
        case Case::Kind::Range: return value.value <= selector && selector <= value.high;
        case Case::Kind::Default: return true;
        case Case::Kind::Text: return false;
    }
    return false;
}

// Everything the files of one image say, in the order they say it.
struct Source {
    std::vector<Item> items;
    std::map<std::string, Let> lets;
    std::map<std::string, ConstDef> consts;
    std::vector<uint32_t> rootEnters;
    SourcePos rootEntersPos;
    std::vector<ListType> listTypes;
    std::vector<CommandSet> commandSets;
    std::vector<ColourKey> colourKeys;
    std::vector<ColourRow> colourRows;
    std::map<std::string, FileDatabase> fileDatabases;  // by file, for the files that name theirs
    std::vector<UnreachedMark> unreachedMarks;
};

}  // namespace xrbc
