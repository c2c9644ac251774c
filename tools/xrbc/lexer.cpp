#include "tools/xrbc/lexer.h"

#include <cctype>

namespace xrbc {

namespace {

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Lexer {
public:
    Lexer(const std::string& fileName, const std::string& text) : text_(text) { pos_.file = fileName; pos_.line = 1; }

    std::vector<Token> Run() {
        std::vector<Token> tokens;
        while (SkipSpaceAndComments()) tokens.push_back(Next());
        tokens.push_back(Token{Token::Kind::End, "", pos_});
        return tokens;
    }

private:
    bool SkipSpaceAndComments() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n') {
                ++pos_.line;
                ++at_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++at_;
            } else if (c == '#') {
                while (at_ < text_.size() && text_[at_] != '\n') ++at_;
            } else {
                return true;
            }
        }
        return false;
    }

    Token Next() {
        const char c = text_[at_];
        if (text_.compare(at_, 2, "->") == 0 || text_.compare(at_, 2, "..") == 0) {
            Token token{Token::Kind::Punct, text_.substr(at_, 2), pos_};
            at_ += 2;
            return token;
        }
        if (c == '"') return QuotedText();
        if (IsWordChar(c)) {
            const size_t start = at_;
            while (at_ < text_.size() && IsWordChar(text_[at_])) ++at_;
            return Token{Token::Kind::Word, text_.substr(start, at_ - start), pos_};
        }
        if (std::string("{}[],:=").find(c) != std::string::npos) {
            ++at_;
            return Token{Token::Kind::Punct, std::string(1, c), pos_};
        }
        throw CompileError(pos_, std::string("unexpected character '") + c + "'");
    }

    Token QuotedText() {
        Token token{Token::Kind::Text, "", pos_};
        ++at_;
        while (true) {
            if (at_ >= text_.size() || text_[at_] == '\n') throw CompileError(token.pos, "unterminated text");
            const char c = text_[at_++];
            if (c == '"') return token;
            token.text.push_back(c == '\\' ? Escape() : c);
        }
    }

    char Escape() {
        if (at_ >= text_.size()) throw CompileError(pos_, "unterminated escape");
        const char c = text_[at_++];
        switch (c) {
            case 'n': return '\n';
            case 'e': return '\x1B';
            case '\\': return '\\';
            case '"': return '"';
            case 'x': {
                const int high = at_ < text_.size() ? HexDigit(text_[at_]) : -1;
                const int low = at_ + 1 < text_.size() ? HexDigit(text_[at_ + 1]) : -1;
                if (high < 0 || low < 0) throw CompileError(pos_, "\\x needs two hex digits");
                at_ += 2;
                return static_cast<char>(high * 16 + low);
            }
            default:
                throw CompileError(pos_, std::string("unknown escape \\") + c);
        }
    }

    const std::string& text_;
    size_t at_ = 0;
    SourcePos pos_;
};

}  // namespace

std::vector<Token> Tokenize(const std::string& fileName, const std::string& text) {
    return Lexer(fileName, text).Run();
}

}  // namespace xrbc
