// Splits content source into words, quoted texts and punctuation.
#pragma once

#include <string>
#include <vector>

#include "tools/xrbc/source.h"

namespace xrbc {

struct Token {
    enum class Kind {
        Word,     // a run of letters, digits, '_' and '-': a name, a number or a hex byte
        Text,     // a quoted text, escapes resolved
        Punct,    // one of { } [ ] , : = and the two-character "->" and ".."
        End,
    };
    Kind kind = Kind::End;
    std::string text;
    SourcePos pos;

    bool Is(const char* punct) const { return kind == Kind::Punct && text == punct; }
    bool IsWord(const char* word) const { return kind == Kind::Word && text == word; }
};

std::vector<Token> Tokenize(const std::string& fileName, const std::string& text);

}  // namespace xrbc
