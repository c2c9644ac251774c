#include "tools/xrbc/item_answers.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "engine/engine.h"

namespace xrbc {
namespace {

using xrb::DbNode;

// The outcome of a walk: its status, its answering leaf with DBR_OK, and the evaluations it made.
struct Outcome {
    int16_t status = 0;
    uint32_t leafNode = 0;
    uint32_t evaluations = 0;
};

// Follows the engine's walk of one ID from a node when one value slot holds a given value, as
// EvaluateNode makes it: a node costs one evaluation; a sequence or guard tries its children in
// order; a guarded list on the slot enters the guards whose key equals the value; a value switch
// on the slot enters the target of its first matching case. Anything else the walk could meet
// (another slot, strings, printer data, the system, ranges and masks, a node outside the table, a
// depth or budget the walk could not reach) is a walk the compiler does not answer ahead: Walk()
// gives nothing then. Keep it in step with the engine's walk: the item-answer test compares the
// two on the shipped content.
class WalkModel {
public:
    WalkModel(const CompiledImage& image, uint16_t id) : image_(image), id_(id) {}

    std::optional<Outcome> Walk(uint32_t start, uint16_t slot, int32_t value) {
        slot_ = slot;
        value_ = value;
        outcome_ = Outcome{};
        failed_ = false;
        const int16_t status = Evaluate(start, 0);
        if (failed_) return std::nullopt;
        outcome_.status = status;
        return outcome_;
    }

private:
    static constexpr int16_t kStop = DBR_FAILED;

    std::optional<DbNode> Node(uint32_t index) const {
        if (index >= image_.nodes.size()) return std::nullopt;
        return DbNode{image_.nodes[index].a, image_.nodes[index].b};
    }

    int16_t Fail() {
        failed_ = true;
        return kStop;
    }

    static bool IsLeaf(uint8_t kind) {
        return (kind >= xrb::NK_BYTES && kind <= xrb::NK_WIDE_TEXT) || kind == xrb::NK_COMPUTED;
    }

    bool Equals(int32_t compared) const { return value_ == compared; }

    int16_t Evaluate(uint32_t index, uint32_t depth) {
        const std::optional<DbNode> node = Node(index);
        if (!node || depth >= xrb::kMaxNestedEvaluations || ++outcome_.evaluations > UINT16_MAX) return Fail();
        if (IsLeaf(node->kind())) {
            if (node->key() != id_) return DBR_NOT_FOUND;
            outcome_.leafNode = index;
            return DBR_OK;
        }
        switch (node->kind()) {
            case xrb::NK_SEQUENCE:
            case xrb::NK_GUARD:
                return EvaluateChildren(*node, depth, false);
            case xrb::NK_GUARDED_LIST:
                return EvaluateChildren(*node, depth, true);
            case xrb::NK_SWITCH_VALUE:
                return EvaluateValueSwitch(*node, depth);
            default:
                return Fail();
        }
    }

    int16_t EvaluateChildren(DbNode node, uint32_t depth, bool guarded) {
        for (uint32_t i = 0; i < node.count(); ++i) {
            const std::optional<DbNode> child = Node(node.operand() + i);
            if (!child) return Fail();
            if (guarded && child->kind() == xrb::NK_GUARD) {
                if (node.key() != slot_) return Fail();  // the walk may read its one slot only
                if (!Equals(static_cast<int32_t>(child->key()))) continue;
            }
            const int16_t result = Evaluate(node.operand() + i, depth + 1);
            if (result != DBR_NOT_FOUND) return result;
        }
        return DBR_NOT_FOUND;
    }

    int16_t EvaluateValueSwitch(DbNode node, uint32_t depth) {
        if (node.key() != slot_) return Fail();
        for (uint32_t i = 0; i < node.count(); ++i) {
            const std::optional<DbNode> caseNode = Node(node.operand() + i);
            if (!caseNode) return Fail();
            bool matches = false;
            if (caseNode->kind() == xrb::NK_CASE) {
                matches = Equals(static_cast<int32_t>(caseNode->b));
            } else if (caseNode->kind() == xrb::NK_CASE_DEFAULT) {
                matches = true;
            } else {
                return Fail();
            }
            if (matches) return Evaluate(caseNode->operand(), depth + 1);
        }
        return DBR_NOT_FOUND;
    }

    const CompiledImage& image_;
    uint16_t id_;
    uint16_t slot_ = 0;
    int32_t value_ = 0;
    Outcome outcome_;
    bool failed_ = false;
};

// The integers a leaf delivers, as ExtractValue converts them; none for a leaf of another kind
// or one that reaches past its pool.
std::optional<std::vector<int32_t>> DeliveredIntegers(const CompiledImage& image, DbNode leaf) {
    std::vector<int32_t> values;
    const uint32_t first = leaf.operand();
    const uint32_t count = leaf.count();
    const auto fits = [&](size_t poolSize) { return uint64_t{first} + count <= poolSize; };
    for (uint32_t i = 0; i < count; ++i) {
        switch (leaf.kind()) {
            case xrb::NK_INT32:
                if (!fits(image.int32Pool.size())) return std::nullopt;
                values.push_back(image.int32Pool[first + i]);
                break;
            case xrb::NK_INT16:
            case xrb::NK_UINT16:
                if (!fits(image.int16Pool.size())) return std::nullopt;
                values.push_back(leaf.kind() == xrb::NK_INT16 ? static_cast<int16_t>(image.int16Pool[first + i])
                                                              : int32_t{image.int16Pool[first + i]});
                break;
            case xrb::NK_INT8:
            case xrb::NK_UINT8:
                if (!fits(image.textPool.size())) return std::nullopt;
                values.push_back(leaf.kind() == xrb::NK_INT8 ? static_cast<int8_t>(image.textPool[first + i])
                                                             : int32_t{image.textPool[first + i]});
                break;
            default:
                return std::nullopt;
        }
    }
    return values;
}

// The answers of `askId` for each of `items` set into `slot`: each must come from a walk that
// reads nothing but the slot and answers one integer. None otherwise.
std::optional<std::vector<xrb::ItemAnswer>> AnswersOf(const CompiledImage& image, uint16_t askId, uint16_t slot,
                                                      const std::vector<int32_t>& items) {
    const auto entry = std::find(image.ids.begin(), image.ids.end(), askId);
    if (entry == image.ids.end()) return std::nullopt;
    const uint32_t start = image.idNodes[static_cast<size_t>(entry - image.ids.begin())];
    WalkModel model(image, askId);
    std::vector<xrb::ItemAnswer> answers;
    for (const int32_t item : items) {
        const std::optional<Outcome> outcome = model.Walk(start, slot, item);
        if (!outcome || outcome->status != DBR_OK) return std::nullopt;
        const CompiledNode& leaf = image.nodes[outcome->leafNode];
        const auto value = DeliveredIntegers(image, DbNode{leaf.a, leaf.b});
        if (!value || value->size() != 1) return std::nullopt;
        answers.push_back({item, value->front(), outcome->evaluations});
    }
    return answers;
}

}  // namespace

ItemAnswersSource BuildItemAnswers(const CompiledImage& image) {
    ItemAnswersSource source;
    for (const CompiledNode& node : image.nodes) {
        const DbNode leaf{node.a, node.b};
        const xrb::ItemAsks asks = xrb::ItemAsksOfList(leaf.key());
        if (asks.askCount == 0 || leaf.kind() < xrb::NK_INT32 || leaf.kind() > xrb::NK_UINT16) continue;
        const auto items = DeliveredIntegers(image, leaf);
        if (!items) continue;
        for (uint32_t a = 0; a < asks.askCount; ++a) {
            const auto answers = AnswersOf(image, asks.ids[a], asks.slot, *items);
            if (!answers) continue;
            source.rows.push_back({leaf, asks.ids[a], static_cast<uint16_t>(items->size()),
                                   static_cast<uint32_t>(source.answers.size())});
            source.answers.insert(source.answers.end(), answers->begin(), answers->end());
        }
    }
    return source;
}

void EmitItemAnswers(std::ostream& out, const ItemAnswersSource& source) {
    if (source.rows.empty()) return;
    out << fmt::format("constexpr ItemAnswerRow kItemAnswerRows[{}] = {{\n", source.rows.size());
    for (const xrb::ItemAnswerRow& row : source.rows)
        out << fmt::format("    {{.leaf = {{0x{:08X}u, 0x{:08X}u}}, .askId = 0x{:04X}, .itemCount = {}, .firstAnswer = {}}},\n",
                           row.leaf.a, row.leaf.b, row.askId, row.itemCount, row.firstAnswer);
    out << "};\n\n";
    out << fmt::format("constexpr ItemAnswer kItemAnswers[{}] = {{\n", source.answers.size());
    for (const xrb::ItemAnswer& answer : source.answers)
        out << fmt::format("    {{.item = {}, .value = {}, .evaluations = {}}},\n", answer.item, answer.value,
                           answer.evaluations);
    out << "};\n\n";
}

std::string ItemAnswersField(const ItemAnswersSource& source) {
    if (source.rows.empty()) return "{.rows = nullptr, .rowCount = 0, .answers = nullptr, .answerCount = 0}";
    return fmt::format("{{.rows = kItemAnswerRows, .rowCount = {}, .answers = kItemAnswers, .answerCount = {}}}",
                       source.rows.size(), source.answers.size());
}

}  // namespace xrbc
