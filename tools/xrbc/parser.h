// Reads content source files into one Source.
#pragma once

#include <string>

#include "tools/xrbc/source.h"

namespace xrbc {

class Parser {
public:
    // Parses one file's text and adds what it says to the source; throws CompileError.
    void Parse(const std::string& fileName, const std::string& text);
    // Replaces every `use` by the subtree it names; call once all files are parsed.
    Source Finish();

private:
    Source source_;
    std::map<std::string, int64_t> consts_;
    std::map<std::string, SourcePos> itemNames_;
};

}  // namespace xrbc
