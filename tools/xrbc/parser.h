// Reads content source files into one syntax tree.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tools/xrbc/diagnostics.h"
#include "tools/xrbc/syntax_tree.h"

namespace xrbc {

// The deepest nesting of nodes the parser follows; deeper text is reported, not recursed into.
inline constexpr int kMaxNesting = 64;

// What the import statements of one image's files share.
struct ImportState {
    std::set<std::string> imported;    // the files imported so far: their consts and lets are in the source
    std::vector<std::string> reading;  // the file being parsed and the imports it is in, outermost first
};

class Parser {
public:
    explicit Parser(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

    // Parses one file's text and adds what it says to the source, reporting every error it can
    // and going on at the next statement after each.
    void Parse(const std::string& fileName, const std::string& text);

    // The source as parsed so far; `use` nodes are still unresolved (see resolver.h).
    Source& source() { return source_; }

private:
    Diagnostics& diagnostics_;
    Source source_;
    std::map<std::string, SourcePos> itemNames_;
    ImportState imports_;
};

}  // namespace xrbc
