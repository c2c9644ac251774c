#include "tools/xrbc/parser.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "common/model_constants.h"
#include "tools/xrbc/lexer.h"

namespace xrbc {

namespace {

const std::set<std::string> kStatementWords = {"const",      "item",        "let",
                                               "root",       "list-type",   "command-set",
                                               "colour-key", "colour-row",  "template",
                                               "database",   "import"};

// Words that begin a node or a case: a list that meets one has lost its closing bracket.
const std::set<std::string> kNodeWords = {"bytes", "wide",   "ints", "computed", "sequence", "guarded",
                                          "guard", "switch", "use",  "case",     "default",  "table"};

// A bound on the tokens that template expansions add, against a template that expands itself.
constexpr size_t kMaxExpandedTokens = size_t{1} << 20;

const std::vector<std::string> kSwitchKinds = {"value", "string", "printer-data", "system", "masked"};

// The computed values by the names the content writes.
const std::map<std::string, uint16_t> kSelectors = [] {
    std::map<std::string, uint16_t> selectors;
    for (const xrb::ComputedSelectorName& named : xrb::kComputedSelectorNames) selectors.emplace(named.name, named.selector);
    return selectors;
}();

constexpr int64_t kInt32Min = -2147483648LL;
constexpr int64_t kUint32Max = 4294967295LL;

// A syntax error, already reported: the parser resumes at the next statement.
struct ParseFailure {};

// Which statements of a file are read: all of them in a file of the image; in a file it imports,
// what an import brings (consts, lets, templates and the file's own imports); in a file imported
// into the image before, whose consts and lets are there already, its templates and imports.
enum class Reading { Image, Import, ImportAgain };

struct Template {
    std::vector<std::string> parameters;
    std::vector<Token> body;
    SourcePos pos;
};

// One row of a table: a set of values per key column, and the node the row selects.
struct TableRow {
    std::vector<std::vector<int64_t>> keys;
    std::vector<std::vector<SourcePos>> keyPositions;  // where each key value is written
    std::vector<std::vector<std::string>> keyTexts;    // each key value as it is written
    NodePtr node;
    SourcePos pos;
};

bool IsAfter(const SourcePos& a, const SourcePos& b) {
    return a.file == b.file && (a.line > b.line || (a.line == b.line && a.column > b.column));
}

bool IsHexByte(const std::string& word) {
    return word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])) &&
           std::isxdigit(static_cast<unsigned char>(word[1]));
}

enum class Literal { NotANumber, Number, Malformed, TooLarge };

// A number as written: decimal with an optional sign, or 0x hexadecimal. Words that start with a
// letter are names, not numbers.
Literal ParseLiteral(const std::string& word, int64_t* value) {
    if (std::isalpha(static_cast<unsigned char>(word[0]))) return Literal::NotANumber;
    const bool negative = word[0] == '-';
    size_t at = negative ? 1 : 0;
    int base = 10;
    if (word.compare(at, 2, "0x") == 0 || word.compare(at, 2, "0X") == 0) {
        base = 16;
        at += 2;
    }
    if (at >= word.size()) return Literal::Malformed;
    int64_t result = 0;
    bool tooLarge = false;
    for (; at < word.size(); ++at) {
        const int c = std::tolower(static_cast<unsigned char>(word[at]));
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0 || digit >= base) return Literal::Malformed;
        if (!tooLarge) result = result * base + digit;
        tooLarge = tooLarge || result > kUint32Max;
    }
    *value = negative ? -result : result;
    return tooLarge || *value < kInt32Min ? Literal::TooLarge : Literal::Number;
}

// Numbers are 32-bit words: a value above the signed range stands for its 32-bit pattern.
int64_t AsInt32(int64_t value) { return value > 0x7FFFFFFFLL ? value - (kUint32Max + 1) : value; }

template <typename Map>
std::vector<std::string> KeysOf(const Map& map) {
    std::vector<std::string> keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

std::string DidYouMean(const std::string& name, const std::vector<std::string>& candidates) {
    const auto closest = ClosestName(name, candidates);
    return closest ? fmt::format("; did you mean '{}'?", *closest) : "";
}

class FileParser {
public:
    FileParser(std::vector<Token> tokens, Reading reading, Source& source, std::map<std::string, SourcePos>& itemNames,
               ImportState& imports, Diagnostics& diagnostics)
        : fileTokens_(std::move(tokens)),
          reading_(reading),
          source_(source),
          itemNames_(itemNames),
          imports_(imports),
          diagnostics_(diagnostics) {
        inputs_.push_back(Input{&fileTokens_, 0});
    }

    void Run() {
        while (Peek().kind != Token::Kind::End) {
            try {
                Statement();
            } catch (const ParseFailure&) {
                SkipStatement();
            }
        }
    }

private:
    // ---- tokens -----------------------------------------------------------------------------

    // The tokens are read from a stack of inputs: the file's tokens, and above them the tokens of
    // the template expansions being read. An expansion is dropped once read; the file's tokens
    // end with an End token, which is never passed.
    struct Input {
        const std::vector<Token>* tokens;
        size_t at;
    };

    const Token& Peek() const { return (*inputs_.back().tokens)[inputs_.back().at]; }

    const Token& Take() {
        Input& input = inputs_.back();
        const Token& token = (*input.tokens)[input.at];
        if (token.kind != Token::Kind::End) ++input.at;
        if (token.fromArgument && !argumentValue_) argumentValue_ = token.pos;
        while (inputs_.size() > 1 && inputs_.back().at == inputs_.back().tokens->size()) inputs_.pop_back();
        previous_ = &token;
        return token;
    }

    const SourcePos& PreviousEnd() const { return previous_ != nullptr ? previous_->end : Peek().pos; }

    static bool IsStatementWord(const Token& token) {
        return token.kind == Token::Kind::Word && kStatementWords.count(token.text) > 0;
    }
    static bool IsReserved(const Token& token) {
        return IsStatementWord(token) || (token.kind == Token::Kind::Word && kNodeWords.count(token.text) > 0);
    }
    // A token that cannot continue a list or a block: the list or block was not closed.
    static bool EndsBlock(const Token& token) { return token.kind == Token::Kind::End || IsStatementWord(token); }

    void Report(const SourcePos& pos, const std::string& message) { diagnostics_.Error(pos, message); }

    [[noreturn]] void Fail(const SourcePos& pos, const std::string& message) {
        diagnostics_.Error(pos, message);
        throw ParseFailure{};
    }

    // The block or list opened by `open` has lost its closing `close`.
    [[noreturn]] void FailUnclosed(const Token& open, const char* close) {
        diagnostics_.Error(PreviousEnd(), fmt::format("expected '{}'", close));
        diagnostics_.Note(open.pos, fmt::format("to match this '{}'", open.text));
        if (misindented_ != nullptr && IsAfter(misindented_->pos, open.pos))
            diagnostics_.Note(misindented_->pos, "perhaps this '{' is the one left open: the '}' taken as its end "
                                                 "is indented differently");
        throw ParseFailure{};
    }

    // Takes the '}' of the block `open` if it is next. A '}' that starts a line indented unlike
    // the line of its '{' hints where a '}' went missing, should the block stay open.
    bool TakeClose(const Token& open) {
        if (!Peek().Is("}")) return false;
        const Token& close = Take();
        const bool startsLine = close.indent == close.pos.column;
        if (misindented_ == nullptr && startsLine && close.pos.line != open.pos.line && open.indent != close.pos.column)
            misindented_ = &open;
        return true;
    }

    void Expect(const char* punct) {
        if (Peek().Is(punct)) {
            Take();
            return;
        }
        if (EndsBlock(Peek()) || Peek().pos.line != PreviousEnd().line)
            Fail(PreviousEnd(), fmt::format("expected '{}'", punct));
        Fail(Peek().pos, fmt::format("expected '{}', found {}", punct, Describe(Peek())));
    }

    const Token& ExpectOpen(const char* punct) {
        Expect(punct);
        return *previous_;
    }

    void ExpectWord(const char* word) {
        if (!Peek().IsWord(word)) Fail(Peek().pos, fmt::format("expected '{}', found {}", word, Describe(Peek())));
        Take();
    }

    bool TakeIf(const char* punct) {
        if (!Peek().Is(punct)) return false;
        Take();
        return true;
    }

    // ---- names and numbers ------------------------------------------------------------------

    std::string Name() {
        const Token& token = Peek();
        if (token.kind != Token::Kind::Word || !std::isalpha(static_cast<unsigned char>(token.text[0])))
            Fail(token.pos, fmt::format("expected a name, found {}", Describe(token)));
        if (IsReserved(token)) Fail(token.pos, fmt::format("'{}' is a reserved word", token.text));
        return Take().text;
    }

    // A number or the name of a const, as a 32-bit word (see AsInt32). A bad number is reported
    // and read as 0, so that parsing goes on.
    int64_t Number() {
        const Token& token = Peek();
        if (token.kind != Token::Kind::Word || IsReserved(token))
            Fail(token.pos, fmt::format("expected a number, found {}", Describe(token)));
        Take();
        numberReported_ = true;  // until the number proves good
        int64_t value = 0;
        switch (ParseLiteral(token.text, &value)) {
            case Literal::Number: numberReported_ = false; return AsInt32(value);
            case Literal::Malformed:
                Report(token.pos, fmt::format("'{}' is not a number", token.text));
                return 0;
            case Literal::TooLarge:
                Report(token.pos, fmt::format("number {} does not fit in 32 bits (-2147483648 to 4294967295)", token.text));
                return 0;
            case Literal::NotANumber: break;
        }
        const auto found = source_.consts.find(token.text);
        if (found == source_.consts.end()) {
            Report(token.pos, fmt::format("unknown name '{}'{}", token.text, DidYouMean(token.text, KeysOf(source_.consts))));
            return 0;
        }
        found->second.used = true;
        numberReported_ = false;
        return found->second.value;
    }

    enum class Shown { Decimal, Hex };

    // A number for a field of the given range; one outside it is reported with the range.
    int64_t NumberIn(int64_t low, int64_t high, const char* what, Shown shown = Shown::Decimal) {
        const SourcePos pos = Peek().pos;
        const std::string written = Written(Peek());
        const int64_t value = Number();
        if (numberReported_ || (value >= low && value <= high)) return value;
        auto text = [shown](int64_t v) { return shown == Shown::Hex ? IdText(static_cast<uint32_t>(v)) : std::to_string(v); };
        Report(pos, fmt::format("{} {} is outside {} to {}", what, written, text(low), text(high)));
        return low;
    }

    // A number as its author wrote it: the literal, or a const's name with the literal it names
    // (a number above 0x7FFFFFFF is kept as a 32-bit pattern, and must not be shown as one).
    std::string Written(const Token& token) const {
        const auto constant = source_.consts.find(token.text);
        if (constant == source_.consts.end()) return token.text;
        return fmt::format("{} ({})", token.text, constant->second.written);
    }

    uint32_t Id() { return static_cast<uint32_t>(NumberIn(1, 0xFFFF, "ID", Shown::Hex)); }
    int64_t Unsigned16(const char* what) { return NumberIn(0, 0xFFFF, what); }

    std::vector<uint32_t> IdList() {
        std::vector<uint32_t> ids{Id()};
        while (TakeIf(",")) ids.push_back(Id());
        return ids;
    }

    // ---- statements -------------------------------------------------------------------------

    void Statement() {
        misindented_ = nullptr;
        const Token& token = Take();
        firstStatement_ = statements_++ == 0;
        if (!Reads(token)) return SkipStatement();
        if (token.IsWord("import")) return ImportStatement(token.pos);
        if (token.IsWord("const")) return Const();
        if (token.IsWord("item")) return ItemStatement(token.pos);
        if (token.IsWord("let")) return LetStatement(token.pos);
        if (token.IsWord("root")) return RootEnters(token.pos);
        if (token.IsWord("list-type")) return ListTypeStatement(token.pos);
        if (token.IsWord("command-set")) return CommandSetStatement(token.pos);
        if (token.IsWord("colour-key")) return ColourKeyStatement(token.pos);
        if (token.IsWord("colour-row")) return ColourRowStatement(token.pos);
        if (token.IsWord("template")) return TemplateStatement();
        if (token.IsWord("database")) return DatabaseStatement(token.pos);
        std::string hint;
        if (token.kind == Token::Kind::Word)
            hint = DidYouMean(token.text, std::vector<std::string>(kStatementWords.begin(), kStatementWords.end()));
        Fail(token.pos, fmt::format("expected a statement, found {}{}", Describe(token), hint));
    }

    // Whether the statement the word begins is read in this file (see Reading).
    bool Reads(const Token& word) const {
        switch (reading_) {
            case Reading::Image: return true;
            case Reading::Import:
                return word.IsWord("const") || word.IsWord("let") || word.IsWord("template") || word.IsWord("import");
            case Reading::ImportAgain: return word.IsWord("template") || word.IsWord("import");
        }
        return true;
    }

    // Passes over the rest of the statement: up to the next statement word.
    void SkipStatement() {
        while (Peek().kind != Token::Kind::End && !IsStatementWord(Peek())) Take();
    }

    // import "<path>": the consts, lets and templates of another source, its path taken from this
    // file's folder. Its items and side tables stay out of the image, and so do its lets that
    // nothing in the image uses (see resolver.h); a diagnostic about what it says names this line.
    void ImportStatement(const SourcePos& pos) {
        const Token& path = Peek();
        if (path.kind != Token::Kind::Text) Fail(path.pos, fmt::format("expected a quoted path, found {}", Describe(path)));
        Take();
        const std::string file =
            (std::filesystem::path(pos.file).parent_path() / path.text).lexically_normal().generic_string();
        if (std::find(imports_.reading.begin(), imports_.reading.end(), file) != imports_.reading.end())
            Fail(path.pos, fmt::format("'{}' imports itself", file));
        std::vector<Token> tokens = ImportedTokens(file, path.pos, pos);
        const Reading reading = imports_.imported.insert(file).second ? Reading::Import : Reading::ImportAgain;
        imports_.reading.push_back(file);
        FileParser imported(std::move(tokens), reading, source_, itemNames_, imports_, diagnostics_);
        imported.Run();
        imports_.reading.pop_back();
        TakeTemplates(imported);
    }

    // The tokens of the file an import statement at `importedAt` names, each noting that statement.
    std::vector<Token> ImportedTokens(const std::string& file, const SourcePos& pathPos, const SourcePos& importedAt) {
        // Only a regular file: a device or a pipe could be read without end.
        std::error_code error;
        std::ifstream in;
        if (std::filesystem::is_regular_file(file, error)) in.open(file, std::ios::binary);
        if (!in.is_open()) Fail(pathPos, fmt::format("cannot read '{}'", file));
        std::ostringstream text;
        text << in.rdbuf();
        std::vector<UnreachedMark> marks;  // an imported file's coverage marks are its own image's
        std::vector<Token> tokens = Tokenize(file, text.str(), diagnostics_, marks);
        const auto statement = std::make_shared<const SourcePos>(importedAt);
        for (Token& token : tokens) {
            token.pos.importedAt = statement;
            token.end.importedAt = statement;
        }
        return tokens;
    }

    // The templates an imported file defines or imports, but those this file has from an earlier
    // import of the same file.
    void TakeTemplates(FileParser& imported) {
        for (auto& [name, definition] : imported.templates_) {
            const auto known = templates_.find(name);
            const bool importedBefore = known != templates_.end() && known->second.pos.file == definition.pos.file &&
                                        known->second.pos.line == definition.pos.line &&
                                        known->second.pos.column == definition.pos.column;
            if (!importedBefore && CheckNewName(definition.pos, name)) templates_.emplace(name, std::move(definition));
        }
    }

    // Reports a name that is already taken; true if the name is new.
    bool CheckNewName(const SourcePos& pos, const std::string& name) {
        const SourcePos* first = nullptr;
        if (const auto item = itemNames_.find(name); item != itemNames_.end()) first = &item->second;
        if (const auto let = source_.lets.find(name); let != source_.lets.end()) first = &let->second.pos;
        if (const auto constant = source_.consts.find(name); constant != source_.consts.end()) first = &constant->second.pos;
        if (const auto known = templates_.find(name); known != templates_.end()) first = &known->second.pos;
        if (first == nullptr) return true;
        Report(pos, fmt::format("redefinition of '{}'", name));
        diagnostics_.Note(*first, "first defined here");
        return false;
    }

    void Const() {
        const SourcePos pos = Peek().pos;
        const std::string name = Name();
        Expect("=");
        const Token& literal = Peek();
        const std::string written = source_.consts.count(literal.text) ? source_.consts.at(literal.text).written : literal.text;
        const int64_t value = Number();
        // An imported const counts as used: whether it is used is the concern of its own file's image.
        const bool used = reading_ != Reading::Image;
        if (CheckNewName(pos, name)) source_.consts.emplace(name, ConstDef{value, pos, used, written});
    }

    void ItemStatement(const SourcePos& pos) {
        Item item;
        item.pos = pos;
        item.position = static_cast<int>(NumberIn(1, 0xFFFF, "item position"));
        const SourcePos namePos = Peek().pos;
        item.name = Name();
        if (CheckNewName(namePos, item.name)) itemNames_.emplace(item.name, namePos);
        if (Peek().IsWord("enters")) {
            Take();
            item.enters = IdList();
        }
        Expect("=");
        item.tree = ParseNode();
        source_.items.push_back(std::move(item));
    }

    void LetStatement(const SourcePos& pos) {
        const SourcePos namePos = Peek().pos;
        const std::string name = Name();
        const bool isNew = CheckNewName(namePos, name);
        Expect("=");
        NodePtr tree = ParseNode();
        if (isNew) source_.lets.emplace(name, Let{std::move(tree), pos, reading_ != Reading::Image});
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
        const Token& open = ExpectOpen("{");
        while (!TakeClose(open)) {
            if (EndsBlock(Peek())) FailUnclosed(open, "}");
            ListCandidate candidate;
            candidate.pos = Peek().pos;
            candidate.value = static_cast<uint16_t>(Unsigned16("list value"));
            candidate.attribute = static_cast<uint32_t>(Number());
            list.candidates.push_back(candidate);
            TakeIf(",");
        }
        source_.listTypes.push_back(std::move(list));
    }

    // database <name>: the database whose IDs the file answers, named once, before anything else.
    void DatabaseStatement(const SourcePos& pos) {
        const Token& name = Peek();
        const bool known = name.kind == Token::Kind::Word && DatabaseNamed(name.text) != nullptr;
        if (!known) Fail(name.pos, fmt::format("expected the name of a database, found {}{}", Describe(name),
                                               DidYouMean(name.text, DatabaseNames())));
        Take();
        if (!firstStatement_) Fail(pos, "a file names its database once, in its first statement");
        source_.fileDatabases[pos.file] = FileDatabase{DatabaseNamed(name.text), pos};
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

    // colour-key <keys> -> <row A> <row B> <row C> <row D>: each row by its number in its table,
    // by its name, or written out in braces (then appended to its table).
    void ColourKeyStatement(const SourcePos& pos) {
        ColourKey key;
        key.pos = pos;
        for (int64_t& k : key.keys) k = NumberIn(-32768, 32767, "colour key");
        Expect("->");
        for (size_t table = 0; table < 4; ++table) key.rows[table] = ColourRowOfKey(static_cast<char>('A' + table));
        source_.colourKeys.push_back(key);
    }

    int64_t ColourRowOfKey(char table) {
        if (Peek().Is("{")) return AddColourRow(table, Peek().pos);
        const Token& token = Peek();
        const auto named = colourRowNames_.find(token.text);
        if (token.kind != Token::Kind::Word || named == colourRowNames_.end()) return Unsigned16("colour row");
        Take();
        if (named->second.first != table)
            Report(token.pos, fmt::format("'{}' is a row of colour table {}, not of table {}", token.text, named->second.first, table));
        return named->second.second;
    }

    // colour-row A|B|C|D [<name>] { <fields> }
    void ColourRowStatement(const SourcePos& pos) {
        const Token& table = Peek();
        if (table.kind != Token::Kind::Word || table.text.size() != 1 || table.text[0] < 'A' || table.text[0] > 'D')
            Fail(table.pos, fmt::format("expected a colour table A, B, C or D, found {}", Describe(table)));
        Take();
        std::string name;
        SourcePos namePos;
        if (!Peek().Is("{")) {
            namePos = Peek().pos;
            name = Name();
        }
        const int64_t index = AddColourRow(table.text[0], pos);
        if (!name.empty() && !colourRowNames_.emplace(name, std::make_pair(table.text[0], index)).second)
            Report(namePos, fmt::format("redefinition of colour row '{}'", name));
    }

    // Reads a row's fields in braces and appends it to its table; its number there.
    int64_t AddColourRow(char table, const SourcePos& pos) {
        ColourRow row;
        row.pos = pos;
        row.table = table;
        const Token& open = ExpectOpen("{");
        while (!TakeClose(open)) {
            if (EndsBlock(Peek())) FailUnclosed(open, "}");
            ColourField(row.bytes);
        }
        const auto index = std::count_if(source_.colourRows.begin(), source_.colourRows.end(),
                                         [table](const ColourRow& other) { return other.table == table; });
        source_.colourRows.push_back(std::move(row));
        return index;
    }

    static bool IsFieldWord(const Token& token) {
        return token.IsWord("u16") || token.IsWord("u32") || token.IsWord("text") || token.IsWord("zero");
    }

    void ColourField(std::vector<uint8_t>& bytes) {
        const Token& field = Take();
        auto appendLittleEndian = [&bytes](int64_t value, int size) {
            for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
        };
        if (field.IsWord("u16") || field.IsWord("u32")) {
            const int size = field.IsWord("u16") ? 2 : 4;
            while (Peek().kind == Token::Kind::Word && !IsFieldWord(Peek()) && !IsReserved(Peek())) {
                appendLittleEndian(size == 2 ? Unsigned16("u16 field") : Number(), size);
                TakeIf(",");
            }
        } else if (field.IsWord("text")) {
            const int64_t length = NumberIn(0, 0xFFFF, "text length");
            const Token& text = Peek();
            if (text.kind != Token::Kind::Text) Fail(text.pos, fmt::format("expected a quoted text, found {}", Describe(text)));
            Take();
            if (static_cast<int64_t>(text.text.size()) > length) Report(text.pos, "text longer than its field");
            const size_t kept = std::min(text.text.size(), static_cast<size_t>(length));
            bytes.insert(bytes.end(), text.text.begin(), text.text.begin() + static_cast<std::ptrdiff_t>(kept));
            bytes.insert(bytes.end(), static_cast<size_t>(length) - kept, 0);
        } else if (field.IsWord("zero")) {
            bytes.insert(bytes.end(), static_cast<size_t>(NumberIn(0, 0xFFFF, "zero length")), 0);
        } else {
            Fail(field.pos, fmt::format("expected a row field (u16, u32, text, zero), found {}", Describe(field)));
        }
    }

    // ---- nodes ------------------------------------------------------------------------------

    NodePtr ParseNode() {
        const Token& token = Peek();
        if (EndsBlock(token)) Fail(PreviousEnd(), fmt::format("expected a node, found {}", Describe(token)));
        if (depth_ >= kMaxNesting) Fail(token.pos, fmt::format("nodes nested more than {} deep", kMaxNesting));
        ++depth_;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{depth_};
        argumentValue_.reset();
        Take();
        auto node = std::make_shared<Node>();
        node->pos = token.pos;
        if (token.IsWord("bytes")) {
            node->form = Form::Bytes;
            node->id = Id();
            ByteList(node->bytes);
        } else if (token.IsWord("wide")) {
            node->form = Form::Wide;
            node->id = Id();
            const Token& text = Peek();
            if (text.kind != Token::Kind::Text) Fail(text.pos, fmt::format("expected a quoted text, found {}", Describe(text)));
            Take();
            node->bytes.assign(text.text.begin(), text.text.end());
        } else if (token.IsWord("ints")) {
            node->form = Form::Ints;
            node->id = Id();
            IntList(*node);
        } else if (token.IsWord("computed")) {
            node->form = Form::Computed;
            node->id = Id();
            Selector(*node);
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
        } else if (token.IsWord("table")) {
            return Table(token.pos);
        } else if (token.kind == Token::Kind::Word && templates_.count(token.text) && Peek().Is("(")) {
            Expand(token);
            return ParseNode();
        } else {
            std::string hint;
            if (token.kind == Token::Kind::Word)
                hint = DidYouMean(token.text, std::vector<std::string>(kNodeWords.begin(), kNodeWords.end()));
            Fail(token.pos, fmt::format("expected a node, found {}{}", Describe(token), hint));
        }
        // A leaf whose values a template's argument wrote stands where the argument does.
        if (IsLeaf(node->form) && argumentValue_) node->pos = *argumentValue_;
        return node;
    }

    // ---- templates and tables ---------------------------------------------------------------

    // template <name>(<parameter>, ...) = <node>: the node's tokens, each parameter standing for
    // the tokens of its argument wherever it is written.
    void TemplateStatement() {
        const SourcePos namePos = Peek().pos;
        const std::string name = Name();
        Template definition;
        definition.pos = namePos;
        const Token& open = ExpectOpen("(");
        while (!TakeIf(")")) {
            if (EndsBlock(Peek())) FailUnclosed(open, ")");
            definition.parameters.push_back(Name());
            if (!Peek().Is(")")) Expect(",");
        }
        Expect("=");
        while (!EndsBlock(Peek())) definition.body.push_back(Take());
        if (definition.body.empty()) Fail(PreviousEnd(), "expected a node after '='");
        if (CheckNewName(namePos, name)) templates_.emplace(name, std::move(definition));
    }

    // <name>(<argument>, ...): an argument is the tokens up to the next ',' or ')' outside
    // brackets; one wrapped in parentheses loses them, so that it may hold commas.
    std::vector<std::vector<Token>> Arguments() {
        const Token& open = ExpectOpen("(");
        std::vector<std::vector<Token>> arguments(1);
        int depth = 0;
        while (depth > 0 || !Peek().Is(")")) {
            if (EndsBlock(Peek())) FailUnclosed(open, ")");
            const Token& token = Take();
            if (depth == 0 && token.Is(",")) {
                arguments.emplace_back();
                continue;
            }
            if (token.Is("(") || token.Is("[") || token.Is("{")) ++depth;
            if (token.Is(")") || token.Is("]") || token.Is("}")) --depth;
            arguments.back().push_back(token);
        }
        Take();
        for (std::vector<Token>& argument : arguments) {
            if (argument.size() >= 2 && argument.front().Is("(") && argument.back().Is(")"))
                argument = std::vector<Token>(argument.begin() + 1, argument.end() - 1);
        }
        if (arguments.size() == 1 && arguments.front().empty()) arguments.clear();
        return arguments;
    }

    // A token of a template's body as its expansion places it: at the call, made by the template.
    static Token BodyToken(const Token& token, const Token& call, const std::string& what) {
        Token placed = token;
        placed.pos = Made(call.pos, what, token.pos);
        placed.end = Made(call.end, what, token.pos);
        return placed;
    }

    // A token of an argument: where the call wrote it, made by the template at its parameter.
    static Token ArgumentToken(const Token& token, const Token& parameter, const std::string& what) {
        Token placed = token;
        placed.pos = Made(token.pos, what, parameter.pos);
        placed.end = Made(token.end, what, parameter.pos);
        placed.fromArgument = true;
        return placed;
    }

    // The position `row`, noting that `what`, written at `written`, made what stands there.
    static SourcePos Made(const SourcePos& row, const std::string& what, const SourcePos& written) {
        SourcePos made = row;
        SourcePos site = written;
        site.expansion = nullptr;
        made.expansion = std::make_shared<const Expansion>(Expansion{what, site, row.expansion});
        return made;
    }

    void Expand(const Token& name) {
        const Template& definition = templates_.at(name.text);
        const std::vector<std::vector<Token>> arguments = Arguments();
        if (arguments.size() != definition.parameters.size()) {
            diagnostics_.Error(name.pos, fmt::format("template '{}' takes {} arguments, {} given", name.text,
                                                     definition.parameters.size(), arguments.size()));
            diagnostics_.Note(definition.pos, "defined here");
            throw ParseFailure{};
        }
        const std::string what = fmt::format("template '{}'", name.text);
        auto expansion = std::make_unique<std::vector<Token>>();
        for (const Token& token : definition.body) {
            const auto parameter = std::find(definition.parameters.begin(), definition.parameters.end(), token.text);
            if (token.kind != Token::Kind::Word || parameter == definition.parameters.end()) {
                expansion->push_back(BodyToken(token, name, what));
                continue;
            }
            const auto& argument = arguments[static_cast<size_t>(parameter - definition.parameters.begin())];
            for (const Token& written : argument) expansion->push_back(ArgumentToken(written, token, what));
        }
        expandedTokens_ += expansion->size();
        if (expandedTokens_ > kMaxExpandedTokens)
            Fail(name.pos, fmt::format("template expansions exceed {} tokens", kMaxExpandedTokens));
        if (expansion->empty()) return;
        inputs_.push_back(Input{expansion.get(), 0});
        expansions_.push_back(std::move(expansion));
    }

    // table <value slot>, ... { <key> ... : <node> ... }: one row per combination of slot values,
    // each key a number or several joined by '|'. It stands for nested value switches, one level
    // per slot, whose cases come in the order of the rows' first appearance.
    NodePtr Table(const SourcePos& pos) {
        std::vector<int64_t> slots{Unsigned16("value slot")};
        while (TakeIf(",")) slots.push_back(Unsigned16("value slot"));
        if (slots.size() > static_cast<size_t>(kMaxNesting))
            Fail(pos, fmt::format("a table has at most {} key columns", kMaxNesting));
        const Token& open = ExpectOpen("{");
        std::vector<TableRow> rows;
        while (!TakeClose(open)) {
            if (EndsBlock(Peek())) FailUnclosed(open, "}");
            TableRow row;
            row.pos = Made(Peek().pos, "the table", pos);
            for (size_t column = 0; column < slots.size(); ++column) {
                row.keys.emplace_back();
                row.keyPositions.emplace_back();
                row.keyTexts.emplace_back();
                do {
                    row.keyPositions.back().push_back(Made(Peek().pos, "the table", pos));
                    row.keyTexts.back().push_back(Written(Peek()));
                    row.keys.back().push_back(Number());
                } while (TakeIf("|"));
            }
            Expect(":");
            row.node = ParseNode();
            rows.push_back(std::move(row));
        }
        if (rows.empty()) Fail(open.pos, "a table needs at least one row");
        std::vector<const TableRow*> all;
        for (const TableRow& row : rows) all.push_back(&row);
        return TableLevel(pos, slots, all, 0);
    }

    NodePtr TableLevel(const SourcePos& pos, const std::vector<int64_t>& slots, const std::vector<const TableRow*>& rows,
                       size_t column) {
        if (column == slots.size()) {
            for (size_t i = 1; i < rows.size(); ++i) {
                diagnostics_.Error(rows[i]->pos, "a second row for the same keys");
                diagnostics_.Note(rows[0]->pos, "the first one is here");
            }
            return rows.front()->node;
        }
        std::vector<std::pair<std::vector<int64_t>, std::vector<const TableRow*>>> groups;  // in order of appearance
        std::map<std::vector<int64_t>, size_t> groupOf;
        for (const TableRow* row : rows) {
            const auto& key = row->keys[column];
            const auto [found, added] = groupOf.emplace(key, groups.size());
            if (added) groups.emplace_back(key, std::vector<const TableRow*>{});
            groups[found->second].second.push_back(row);
        }
        auto node = std::make_shared<Node>();
        node->form = Form::SwitchValue;
        node->pos = column == 0 ? pos : rows.front()->pos;
        node->key = slots[column];
        for (const auto& [key, members] : groups) {
            const NodePtr target = TableLevel(pos, slots, members, column + 1);
            const TableRow& first = *members.front();
            for (size_t i = 0; i < key.size(); ++i)
                node->cases.push_back(Case{Case::Kind::Value, key[i], 0, "", target, first.keyPositions[column][i],
                                           first.keyTexts[column][i], ""});
        }
        return node;
    }

    // Bytes: two-digit hex bytes and quoted texts; either may be followed by `* <count>`, which
    // repeats it that many times in all.
    void ByteList(std::vector<uint8_t>& bytes) {
        const Token& open = ExpectOpen("[");
        while (!TakeIf("]")) {
            const Token& token = Peek();
            if (TakeIf(",")) continue;
            if (EndsBlock(token) || IsReserved(token) || token.kind == Token::Kind::Punct) FailUnclosed(open, "]");
            Take();
            std::string element;
            if (token.kind == Token::Kind::Text) {
                element = token.text;
            } else if (IsHexByte(token.text)) {
                element.push_back(static_cast<char>(std::stoi(token.text, nullptr, 16)));
            } else {
                Report(token.pos, fmt::format("expected a two-digit hex byte or a quoted text, found {}", Describe(token)));
                continue;
            }
            const int64_t count = TakeIf("*") ? NumberIn(1, 0xFFFF, "repeat count") : 1;
            for (int64_t i = 0; i < count; ++i) bytes.insert(bytes.end(), element.begin(), element.end());
        }
    }

    void IntList(Node& node) {
        const Token& open = ExpectOpen("[");
        while (!TakeIf("]")) {
            if (TakeIf(",")) continue;
            if (EndsBlock(Peek()) || IsReserved(Peek()) || Peek().kind != Token::Kind::Word) FailUnclosed(open, "]");
            node.intPositions.push_back(Peek().pos);
            node.ints.push_back(Number());
        }
    }

    void Selector(Node& node) {
        const Token& selector = Peek();
        const auto found = kSelectors.find(selector.text);
        if (selector.kind != Token::Kind::Word || found == kSelectors.end())
            Fail(selector.pos, fmt::format("unknown computed value {}{}", Describe(selector),
                                           DidYouMean(selector.text, KeysOf(kSelectors))));
        Take();
        node.selector = found->second;
    }

    void Children(Node& node) {
        const Token& open = ExpectOpen("{");
        while (!TakeClose(open)) {
            if (EndsBlock(Peek())) FailUnclosed(open, "}");
            node.children.push_back(ParseNode());
        }
    }

    void Switch(Node& node) {
        const Token& kind = Peek();
        static const std::map<std::string, Form> kForms = {{"value", Form::SwitchValue},
                                                           {"string", Form::SwitchString},
                                                           {"printer-data", Form::SwitchPrinterData},
                                                           {"system", Form::SwitchSystem},
                                                           {"masked", Form::SwitchMasked}};
        const auto found = kForms.find(kind.text);
        if (kind.kind != Token::Kind::Word || found == kForms.end())
            Fail(kind.pos, fmt::format("expected value, string, printer-data, system or masked after 'switch', found {}{}",
                                       Describe(kind), DidYouMean(kind.text, kSwitchKinds)));
        Take();
        node.form = found->second;
        node.key = Unsigned16("switch key");
        if (node.form == Form::SwitchMasked) {
            ExpectWord("mask");
            node.mask = Number();
        }
        const Token& open = ExpectOpen("{");
        while (!TakeClose(open)) {
            if (EndsBlock(Peek())) FailUnclosed(open, "}");
            CaseStatement(node);
        }
    }

    void CaseStatement(Node& node) {
        const Token& token = Take();
        std::vector<Case> values;
        if (token.IsWord("default")) {
            values.push_back(Case{Case::Kind::Default, 0, 0, "", nullptr, token.pos, "", ""});
        } else if (token.IsWord("case")) {
            do values.push_back(CaseValue(node)); while (TakeIf(","));
        } else {
            Fail(token.pos, fmt::format("expected 'case', 'default' or '}}', found {}", Describe(token)));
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
            if (node.form != Form::SwitchString) Report(Peek().pos, "a text case belongs in a string switch");
            value.kind = Case::Kind::Text;
            value.text = Take().text;
            return value;
        }
        if (node.form == Form::SwitchString) Fail(Peek().pos, "a string switch takes quoted texts as cases");
        value.written = Written(Peek());
        value.value = Number();
        if (Peek().Is("..")) {
            if (node.form != Form::SwitchValue && node.form != Form::SwitchMasked)
                Report(Peek().pos, "ranges belong in value and masked switches");
            Take();
            value.kind = Case::Kind::Range;
            value.writtenHigh = Written(Peek());
            value.high = Number();
        }
        return value;
    }

    std::vector<Token> fileTokens_;
    Reading reading_;
    std::vector<Input> inputs_;
    std::vector<std::unique_ptr<std::vector<Token>>> expansions_;  // every expansion, kept while parsing
    size_t expandedTokens_ = 0;
    const Token* previous_ = nullptr;
    int statements_ = 0;
    bool firstStatement_ = false;  // the statement being read is the file's first
    std::optional<SourcePos> argumentValue_;  // the first token taken from an argument since the node began
    std::map<std::string, Template> templates_;
    std::map<std::string, std::pair<char, int64_t>> colourRowNames_;  // the table and number of each named row
    int depth_ = 0;
    bool numberReported_ = false;    // the last number was bad and has been reported
    const Token* misindented_ = nullptr;  // the first block of the statement closed at an odd indentation
    Source& source_;
    std::map<std::string, SourcePos>& itemNames_;
    ImportState& imports_;
    Diagnostics& diagnostics_;
};

}  // namespace

void Parser::Parse(const std::string& fileName, const std::string& text) {
    imports_.reading = {std::filesystem::path(fileName).lexically_normal().generic_string()};
    FileParser(Tokenize(fileName, text, diagnostics_, source_.unreachedMarks), Reading::Image, source_, itemNames_,
               imports_, diagnostics_)
        .Run();
}

}  // namespace xrbc
