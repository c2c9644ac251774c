#include "tools/xrbc/parser.h"

#include <cctype>
#include <set>

#include "common/model_constants.h"
#include "tools/xrbc/lexer.h"

namespace xrbc {

namespace {

const std::set<std::string> kStatementWords = {"const",      "item",        "let",
                                               "root",       "list-type",   "command-set",
                                               "colour-key", "colour-row"};

// The computed values by the names the content writes.
const std::map<std::string, uint16_t> kSelectors = [] {
    std::map<std::string, uint16_t> selectors;
    for (const xrb::ComputedSelectorName& named : xrb::kComputedSelectorNames) selectors.emplace(named.name, named.selector);
    return selectors;
}();

constexpr int64_t kInt32Min = -2147483648LL;
constexpr int64_t kUint32Max = 4294967295LL;

bool IsHexByte(const std::string& word) {
    return word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])) &&
           std::isxdigit(static_cast<unsigned char>(word[1]));
}

// A number as written, if the word is one: decimal with an optional sign, or 0x hexadecimal.
bool ParseLiteral(const std::string& word, int64_t* value) {
    size_t at = 0;
    const bool negative = !word.empty() && word[0] == '-';
    if (negative) at = 1;
    int base = 10;
    if (word.compare(at, 2, "0x") == 0 || word.compare(at, 2, "0X") == 0) {
        base = 16;
        at += 2;
    }
    if (at >= word.size()) return false;
    int64_t result = 0;
    for (; at < word.size(); ++at) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(word[at])));
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0 || digit >= base) return false;
        result = result * base + digit;
        if (result > kUint32Max) return false;
    }
    *value = negative ? -result : result;
    return true;
}

// Numbers are 32-bit words: a value above the signed range stands for its 32-bit pattern.
int64_t AsInt32(int64_t value) { return value > 0x7FFFFFFFLL ? value - (kUint32Max + 1) : value; }

class FileParser {
public:
    FileParser(std::vector<Token> tokens, Source& source, std::map<std::string, int64_t>& consts,
               std::map<std::string, SourcePos>& itemNames)
        : tokens_(std::move(tokens)), source_(source), consts_(consts), itemNames_(itemNames) {}

    void Run() {
        while (Peek().kind != Token::Kind::End) Statement();
    }

private:
    const Token& Peek() const { return tokens_[at_]; }
    const Token& Take() { return tokens_[at_ < tokens_.size() - 1 ? at_++ : at_]; }

    [[noreturn]] void Fail(const Token& token, const std::string& message) const {
        throw CompileError(token.pos, message);
    }

    void Expect(const char* punct) {
        const Token& token = Take();
        if (!token.Is(punct)) Fail(token, std::string("expected '") + punct + "', found '" + token.text + "'");
    }

    void ExpectWord(const char* word) {
        const Token& token = Take();
        if (!token.IsWord(word)) Fail(token, std::string("expected '") + word + "', found '" + token.text + "'");
    }

    bool TakeIf(const char* punct) {
        if (!Peek().Is(punct)) return false;
        ++at_;
        return true;
    }

    std::string Name() {
        const Token& token = Take();
        if (token.kind != Token::Kind::Word || !std::isalpha(static_cast<unsigned char>(token.text[0])))
            Fail(token, "expected a name, found '" + token.text + "'");
        if (kStatementWords.count(token.text)) Fail(token, "'" + token.text + "' is a reserved word");
        return token.text;
    }

    // A number or the name of a const, as a 32-bit word (see AsInt32).
    int64_t Number() {
        const Token& token = Take();
        if (token.kind != Token::Kind::Word) Fail(token, "expected a number, found '" + token.text + "'");
        int64_t value = 0;
        if (ParseLiteral(token.text, &value)) {
            if (value < kInt32Min) Fail(token, "number out of 32-bit range");
            return AsInt32(value);
        }
        const auto found = consts_.find(token.text);
        if (found == consts_.end()) Fail(token, "unknown name '" + token.text + "'");
        return found->second;
    }

    int64_t NumberIn(int64_t low, int64_t high, const char* what) {
        const Token& token = Peek();
        const int64_t value = Number();
        if (value < low || value > high)
            Fail(token, std::string(what) + " " + std::to_string(value) + " is outside " +
                            std::to_string(low) + " to " + std::to_string(high));
        return value;
    }

    uint32_t Id() { return static_cast<uint32_t>(NumberIn(1, 0xFFFF, "ID")); }
    int64_t Unsigned16(const char* what) { return NumberIn(0, 0xFFFF, what); }

    std::vector<uint32_t> IdList() {
        std::vector<uint32_t> ids{Id()};
        while (TakeIf(",")) ids.push_back(Id());
        return ids;
    }

    void Statement() {
        const Token& token = Take();
        if (token.IsWord("const")) return Const();
        if (token.IsWord("item")) return ItemStatement(token.pos);
        if (token.IsWord("let")) return LetStatement(token.pos);
        if (token.IsWord("root")) return RootEnters(token.pos);
        if (token.IsWord("list-type")) return ListTypeStatement(token.pos);
        if (token.IsWord("command-set")) return CommandSetStatement(token.pos);
        if (token.IsWord("colour-key")) return ColourKeyStatement(token.pos);
        if (token.IsWord("colour-row")) return ColourRowStatement(token.pos);
        Fail(token, "expected a statement, found '" + token.text + "'");
    }

    void Const() {
        const Token& nameToken = Peek();
        const std::string name = Name();
        Expect("=");
        const int64_t value = Number();
        if (!consts_.emplace(name, value).second) Fail(nameToken, "'" + name + "' is defined twice");
    }

    void CheckNewName(const Token& token, const std::string& name) {
        if (itemNames_.count(name) || source_.lets.count(name) || consts_.count(name))
            Fail(token, "'" + name + "' is defined twice");
    }

    void ItemStatement(const SourcePos& pos) {
        Item item;
        item.pos = pos;
        item.position = static_cast<int>(NumberIn(1, 0xFFFFFF, "item position"));
        const Token& nameToken = Peek();
        item.name = Name();
        CheckNewName(nameToken, item.name);
        itemNames_.emplace(item.name, pos);
        if (Peek().IsWord("enters")) {
            Take();
            item.enters = IdList();
        }
        Expect("=");
        item.tree = ParseNode();
        source_.items.push_back(std::move(item));
    }

    void LetStatement(const SourcePos& pos) {
        const Token& nameToken = Peek();
        const std::string name = Name();
        CheckNewName(nameToken, name);
        Expect("=");
        source_.lets.emplace(name, Let{ParseNode(), pos});
    }

    void RootEnters(const SourcePos& pos) {
        ExpectWord("enters");
        for (uint32_t id : IdList()) source_.rootEnters.push_back(id);
        source_.rootEntersPos = pos;
    }

    void ListTypeStatement(const SourcePos& pos) {
        ListType list;
        list.pos = pos;
        list.type = static_cast<uint16_t>(Unsigned16("list type"));
        Expect("{");
        while (!TakeIf("}")) {
            ListCandidate candidate;
            candidate.value = static_cast<uint16_t>(Unsigned16("list value"));
            candidate.attribute = static_cast<uint32_t>(Number());
            list.candidates.push_back(candidate);
            TakeIf(",");
        }
        source_.listTypes.push_back(std::move(list));
    }

    void CommandSetStatement(const SourcePos& pos) {
        CommandSet set;
        set.pos = pos;
        set.id = static_cast<uint16_t>(Id());
        Expect("=");
        set.pieces.push_back(Name());
        while (TakeIf(",")) set.pieces.push_back(Name());
        source_.commandSets.push_back(std::move(set));
    }

    void ColourKeyStatement(const SourcePos& pos) {
        ColourKey key;
        key.pos = pos;
        for (int64_t& k : key.keys) k = NumberIn(-32768, 32767, "colour key");
        Expect("->");
        for (int64_t& row : key.rows) row = Unsigned16("colour row");
        source_.colourKeys.push_back(key);
    }

    void ColourRowStatement(const SourcePos& pos) {
        ColourRow row;
        row.pos = pos;
        const Token& table = Take();
        if (table.kind != Token::Kind::Word || table.text.size() != 1 || table.text[0] < 'A' || table.text[0] > 'D')
            Fail(table, "expected a colour table A, B, C or D");
        row.table = table.text[0];
        Expect("{");
        while (!TakeIf("}")) ColourField(row.bytes);
        source_.colourRows.push_back(std::move(row));
    }

    void ColourField(std::vector<uint8_t>& bytes) {
        const Token& field = Take();
        auto appendLittleEndian = [&bytes](int64_t value, int size) {
            for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
        };
        if (field.IsWord("u16") || field.IsWord("u32")) {
            const int size = field.IsWord("u16") ? 2 : 4;
            while (Peek().kind == Token::Kind::Word && !IsFieldWord(Peek())) {
                appendLittleEndian(size == 2 ? Unsigned16("u16 field") : Number(), size);
                TakeIf(",");
            }
        } else if (field.IsWord("text")) {
            const int64_t length = NumberIn(0, 0xFFFF, "text length");
            const Token& text = Take();
            if (text.kind != Token::Kind::Text) Fail(text, "expected a quoted text");
            if (static_cast<int64_t>(text.text.size()) > length) Fail(text, "text longer than its field");
            bytes.insert(bytes.end(), text.text.begin(), text.text.end());
            bytes.insert(bytes.end(), static_cast<size_t>(length) - text.text.size(), 0);
        } else if (field.IsWord("zero")) {
            bytes.insert(bytes.end(), static_cast<size_t>(NumberIn(0, 0xFFFF, "zero length")), 0);
        } else {
            Fail(field, "expected a row field (u16, u32, text, zero), found '" + field.text + "'");
        }
    }

    static bool IsFieldWord(const Token& token) {
        return token.IsWord("u16") || token.IsWord("u32") || token.IsWord("text") || token.IsWord("zero");
    }

    NodePtr ParseNode() {
        const Token& token = Take();
        auto node = std::make_shared<Node>();
        node->pos = token.pos;
        if (token.IsWord("bytes")) {
            node->form = Form::Bytes;
            node->id = Id();
            ByteList(node->bytes);
        } else if (token.IsWord("wide")) {
            node->form = Form::Wide;
            node->id = Id();
            const Token& text = Take();
            if (text.kind != Token::Kind::Text) Fail(text, "expected a quoted text");
            node->bytes.assign(text.text.begin(), text.text.end());
        } else if (token.IsWord("ints")) {
            node->form = Form::Ints;
            node->id = Id();
            Expect("[");
            while (!TakeIf("]")) {
                node->ints.push_back(Number());
                TakeIf(",");
            }
        } else if (token.IsWord("computed")) {
            node->form = Form::Computed;
            node->id = Id();
            const Token& selector = Take();
            const auto found = kSelectors.find(selector.text);
            if (found == kSelectors.end()) Fail(selector, "unknown computed value '" + selector.text + "'");
            node->selector = found->second;
        } else if (token.IsWord("sequence")) {
            node->form = Form::Sequence;
            Children(*node);
        } else if (token.IsWord("guarded")) {
            node->form = Form::Guarded;
            node->key = Unsigned16("value slot");
            Children(*node);
        } else if (token.IsWord("guard")) {
            node->form = Form::Guard;
            node->key = Unsigned16("guard key");
            Children(*node);
        } else if (token.IsWord("switch")) {
            Switch(*node);
        } else if (token.IsWord("use")) {
            node->form = Form::Use;
            node->useName = Name();
        } else {
            Fail(token, "expected a node, found '" + token.text + "'");
        }
        return node;
    }

    void ByteList(std::vector<uint8_t>& bytes) {
        Expect("[");
        while (!TakeIf("]")) {
            const Token& token = Take();
            if (token.kind == Token::Kind::Text) {
                bytes.insert(bytes.end(), token.text.begin(), token.text.end());
            } else if (token.kind == Token::Kind::Word && IsHexByte(token.text)) {
                bytes.push_back(static_cast<uint8_t>(std::stoi(token.text, nullptr, 16)));
            } else if (!token.Is(",")) {
                Fail(token, "expected a two-digit hex byte or a quoted text, found '" + token.text + "'");
            }
        }
    }

    void Children(Node& node) {
        Expect("{");
        while (!TakeIf("}")) {
            if (Peek().kind == Token::Kind::End) Fail(Peek(), "missing '}'");
            node.children.push_back(ParseNode());
        }
    }

    void Switch(Node& node) {
        const Token& kind = Take();
        if (kind.IsWord("value")) {
            node.form = Form::SwitchValue;
        } else if (kind.IsWord("string")) {
            node.form = Form::SwitchString;
        } else if (kind.IsWord("printer-data")) {
            node.form = Form::SwitchPrinterData;
        } else if (kind.IsWord("system")) {
            node.form = Form::SwitchSystem;
        } else if (kind.IsWord("masked")) {
            node.form = Form::SwitchMasked;
        } else {
            Fail(kind, "expected value, string, printer-data, system or masked after 'switch'");
        }
        node.key = Unsigned16("switch key");
        if (node.form == Form::SwitchMasked) {
            ExpectWord("mask");
            node.mask = Number();
        }
        Expect("{");
        while (!TakeIf("}")) CaseStatement(node);
    }

    void CaseStatement(Node& node) {
        const Token& token = Take();
        std::vector<Case> values;
        if (token.IsWord("default")) {
            values.push_back(Case{Case::Kind::Default, 0, 0, "", nullptr, token.pos});
        } else if (token.IsWord("case")) {
            do values.push_back(CaseValue(node)); while (TakeIf(","));
        } else {
            Fail(token, "expected 'case', 'default' or '}', found '" + token.text + "'");
        }
        Expect(":");
        const NodePtr target = ParseNode();
        for (Case& value : values) {
            value.target = target;
            node.cases.push_back(std::move(value));
        }
    }

    Case CaseValue(const Node& node) {
        Case value;
        value.pos = Peek().pos;
        if (Peek().kind == Token::Kind::Text) {
            if (node.form != Form::SwitchString) Fail(Peek(), "a text case belongs in a string switch");
            value.kind = Case::Kind::Text;
            value.text = Take().text;
            return value;
        }
        if (node.form == Form::SwitchString) Fail(Peek(), "a string switch takes quoted texts as cases");
        value.value = Number();
        if (TakeIf("..")) {
            if (node.form != Form::SwitchValue && node.form != Form::SwitchMasked)
                Fail(Peek(), "ranges belong in value and masked switches");
            value.kind = Case::Kind::Range;
            value.high = Number();
            if (value.high < value.value) throw CompileError(value.pos, "range runs backwards");
        }
        return value;
    }

    std::vector<Token> tokens_;
    size_t at_ = 0;
    Source& source_;
    std::map<std::string, int64_t>& consts_;
    std::map<std::string, SourcePos>& itemNames_;
};

// Replaces `use` nodes by the subtree they name, so that sharing is pointer identity.
class UseResolver {
public:
    explicit UseResolver(Source& source) : source_(source) {}

    void Run() {
        for (auto& [name, let] : source_.lets) ResolveLet(name, let.pos);
        for (Item& item : source_.items) item.tree = Resolve(item.tree);
    }

private:
    NodePtr ResolveLet(const std::string& name, const SourcePos& usePos) {
        const auto found = source_.lets.find(name);
        if (found == source_.lets.end()) throw CompileError(usePos, "'" + name + "' is not defined by a let");
        if (done_.count(name)) return found->second.tree;
        if (!inProgress_.insert(name).second) throw CompileError(usePos, "'" + name + "' uses itself");
        found->second.tree = Resolve(found->second.tree);
        inProgress_.erase(name);
        done_.insert(name);
        return found->second.tree;
    }

    NodePtr Resolve(const NodePtr& node) {
        if (node->form == Form::Use) return ResolveLet(node->useName, node->pos);
        if (!visited_.insert(node.get()).second) return node;
        for (NodePtr& child : node->children) child = Resolve(child);
        for (Case& value : node->cases) value.target = Resolve(value.target);
        return node;
    }

    Source& source_;
    std::set<std::string> inProgress_;
    std::set<std::string> done_;
    std::set<const Node*> visited_;
};

}  // namespace

void Parser::Parse(const std::string& fileName, const std::string& text) {
    FileParser(Tokenize(fileName, text), source_, consts_, itemNames_).Run();
}

Source Parser::Finish() {
    UseResolver(source_).Run();
    return std::move(source_);
}

}  // namespace xrbc
