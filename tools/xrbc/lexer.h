// Splits content source into words, quoted texts and punctuation.
#pragma once

#include <string>
#include <vector>

#include "tools/xrbc/diagnostics.h"
#include "tools/xrbc/syntax_tree.h"

namespace xrbc {

struct Token {
    enum class Kind {
        Word,     // a run of letters, digits, '_' and '-': a name, a number or a hex byte
        Text,     // a quoted text, escapes resolved
        Punct,    // one of { } [ ] ( ) , : = * | and the two-character "->" and ".."
        End,
    };
    Kind kind = Kind::End;
    std::string text;
    SourcePos pos;  // the first character
    SourcePos end;  // just after the last character: where a missing token belongs
    int indent = 0;  // the column of the first token on its line
    bool fromArgument = false;  // written in a template's argument, placed in its expansion

    bool Is(const char* punct) const { return kind == Kind::Punct && text == punct; }
    bool IsWord(const char* word) const { return kind == Kind::Word && text == word; }
};

// The token as a message shows it: a word or punctuation in quotes, a text shortened and with
// its unprintable bytes escaped.
std::string Describe(const Token& token);

// Reports malformed characters, texts and escapes and goes on after each. The comments that mark
// a line unreached ("# unreached: <reason>") are added to `marks`.
std::vector<Token> Tokenize(const std::string& fileName, const std::string& text, Diagnostics& diagnostics,
                           std::vector<UnreachedMark>& marks);

}  // namespace xrbc
