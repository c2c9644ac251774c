/*
 * Turns source text into a flat list of tokens that always ends in an End token. Bad characters,
 * texts and escapes are reported to the diagnostics, and scanning goes on past each one. Lexer
 * walks the text once, keeping a byte offset, a line count and the offset where the current line
 * starts; every position's column comes from those last two. Run alternates SkipSpaceAndComments,
 * which eats blanks and comments and records unreached marks, with Next, which reads one token and
 * hands quoted texts to QuotedText and Escape.
 */
#include "tools/xrbc/lexer.h"

#include <fmt/format.h>

#include <cctype>
#include <string_view>

namespace xrbc {

namespace {

// Describe cuts a text token to this many bytes and adds "..." when it was longer; a 30-byte text
// shows its first 24 bytes.
constexpr size_t kShownTextLength = 24;

// A comment that starts so marks its line's content as reached by no setting, on purpose.
constexpr std::string_view kUnreachedMark = "# unreached:";

// Since '-' counts as a word character, "a-b" lexes as one word, not three tokens.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Quotes and backslashes get a backslash and other unprintable bytes become two hex digits, so
// byte 7 shows as \x07 and any text can sit inside a quoted message.
std::string Printable(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            shown += fmt::format("\\{}", c);
        } else if (std::isprint(static_cast<unsigned char>(c))) {
            shown += c;
        } else {
            shown += fmt::format("\\x{:02X}", static_cast<unsigned char>(c));
        }
    }
    return shown;
}

class Lexer {
public:
    // Only references to text, diagnostics and marks are kept, so they must outlive the lexer;
    // Tokenize uses it as a temporary.
    Lexer(const std::string& fileName, const std::string& text, Diagnostics& diagnostics, std::vector<UnreachedMark>& marks)
        : text_(text), diagnostics_(diagnostics), marks_(marks) {
        file_ = fileName;
    }

    std::vector<Token> Run() {
        std::vector<Token> tokens;
        int tokenLine = 0;
        int indent = 0;
        while (SkipSpaceAndComments()) {
            Token token;
            if (!Next(token)) continue;
            // The first token on a new line sets the indent for every later token on that line; in
            // "  a = b" all three tokens get indent 3.
            if (token.pos.line != tokenLine) indent = token.pos.column;
            tokenLine = token.pos.line;
            token.indent = indent;
            tokens.push_back(std::move(token));
        }
        // The End token sits where scanning stopped, so a message about a missing last token
        // points just past the text.
        Token end{Token::Kind::End, "", Here(), Here()};
        tokens.push_back(end);
        return tokens;
    }

private:
    // Columns are 1-based: the first character after a newline has at_ equal to lineStart_ and so
    // column 1.
    SourcePos Here() const { return SourcePos{file_, line_, static_cast<int>(at_ - lineStart_) + 1, nullptr, nullptr}; }

    bool SkipSpaceAndComments() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n') {
                ++at_;
                ++line_;
                lineStart_ = at_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++at_;
            } else if (c == '#') {
                Comment();
            } else {
                return true;
            }
        }
        return false;
    }

    // A comment, to the end of its line; one that marks the line unreached is kept with its reason.
    void Comment() {
        const SourcePos pos = Here();
        const size_t start = at_;
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
        const std::string_view comment = std::string_view(text_).substr(start, at_ - start);
        // Only comments that begin exactly with the mark are kept; any other comment is skipped
        // whole.
        if (!comment.starts_with(kUnreachedMark)) return;
        std::string reason(comment.substr(kUnreachedMark.size()));
        // A reason made only of blanks trims to empty here and is reported below.
        reason.erase(0, reason.find_first_not_of(" \t"));
        reason.erase(reason.find_last_not_of(" \t\r") + 1);
        if (reason.empty()) diagnostics_.Error(pos, "an unreached mark needs its reason: '# unreached: <why>'");
        // The mark is recorded even after the error, with an empty reason.
        marks_.push_back({pos, reason});
    }

    // Reads one token; false (after reporting) for a character that starts none.
    bool Next(Token& token) {
        token.pos = Here();
        const char c = text_[at_];
        // The two-character punctuation is tested first: '-' would otherwise start a word, and '.'
        // starts no token at all.
        if (text_.compare(at_, 2, "->") == 0 || text_.compare(at_, 2, "..") == 0) {
            token.kind = Token::Kind::Punct;
            token.text = text_.substr(at_, 2);
            at_ += 2;
        } else if (c == '"') {
            QuotedText(token);
        } else if (IsWordChar(c)) {
            const size_t start = at_;
            while (at_ < text_.size() && IsWordChar(text_[at_])) ++at_;
            token.kind = Token::Kind::Word;
            token.text = text_.substr(start, at_ - start);
        } else if (std::string_view("{}[](),:=*|").find(c) != std::string_view::npos) {
            token.kind = Token::Kind::Punct;
            token.text = std::string(1, c);
            ++at_;
        } else {
            // The bad character is consumed and false is returned, so Run drops it and goes on
            // with the next one.
            diagnostics_.Error(token.pos, fmt::format("unexpected character '{}'", Printable(std::string(1, c))));
            ++at_;
            return false;
        }
        token.end = Here();
        return true;
    }

    void QuotedText(Token& token) {
        token.kind = Token::Kind::Text;
        ++at_;
        while (true) {
            // A text may not cross a line; the token keeps what was read so far, and the newline
            // is left for SkipSpaceAndComments.
            if (at_ >= text_.size() || text_[at_] == '\n') {
                diagnostics_.Error(token.pos, "missing terminating '\"' character");
                return;
            }
            const char c = text_[at_++];
            if (c == '"') return;
            if (c == '\\') {
                Escape(token.text);
            } else {
                token.text.push_back(c);
            }
        }
    }

    void Escape(std::string& text) {
        // at_ is already past the backslash, so at_ - lineStart_ without the +1 is the backslash's
        // own 1-based column.
        const SourcePos pos{file_, line_, static_cast<int>(at_ - lineStart_), nullptr, nullptr};
        const char c = at_ < text_.size() ? text_[at_] : '\n';
        // Nothing is consumed here, so QuotedText next sees the newline or the end and reports the
        // unterminated text.
        if (c == '\n') return;  // the unterminated text is reported by the caller
        ++at_;
        switch (c) {
            case 'n': text.push_back('\n'); return;
            case 'e': text.push_back('\x1B'); return;
            case '\\': text.push_back('\\'); return;
            case '"': text.push_back('"'); return;
            case 'x': {
                // Exactly two hex digits are read, so "\x4f" gives 4*16+15 = 79. On failure
                // neither digit is consumed, and both are read again as plain text.
                const int high = at_ < text_.size() ? HexDigit(text_[at_]) : -1;
                const int low = at_ + 1 < text_.size() ? HexDigit(text_[at_ + 1]) : -1;
                if (high < 0 || low < 0) {
                    diagnostics_.Error(pos, "\\x needs two hex digits");
                    return;
                }
                at_ += 2;
                text.push_back(static_cast<char>(high * 16 + low));
                return;
            }
            default:
                // The character after the backslash has been consumed, and nothing is added to the
                // text.
                diagnostics_.Error(pos, fmt::format("unknown escape sequence '\\{}'", Printable(std::string(1, c))));
        }
    }

    const std::string& text_;
    Diagnostics& diagnostics_;
    std::vector<UnreachedMark>& marks_;
    std::string file_;
    size_t at_ = 0;
    size_t lineStart_ = 0;
    int line_ = 1;
};

}  // namespace

std::string Describe(const Token& token) {
    switch (token.kind) {
        case Token::Kind::End: return "end of file";
        case Token::Kind::Text: {
            // A Word or Punct token falls to the default case and is shown quoted without
            // escaping.
            const bool longText = token.text.size() > kShownTextLength;
            return fmt::format("text \"{}{}\"", Printable(std::string_view(token.text).substr(0, kShownTextLength)),
                               longText ? "..." : "");
        }
        default: return fmt::format("'{}'", token.text);
    }
}

std::vector<Token> Tokenize(const std::string& fileName, const std::string& text, Diagnostics& diagnostics,
                           std::vector<UnreachedMark>& marks) {
    return Lexer(fileName, text, diagnostics, marks).Run();
}

}  // namespace xrbc
