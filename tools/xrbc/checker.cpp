/*
 * Checks a resolved source for mistakes the syntax allows, and reports each one as an error or a
 * named warning. One Checker runs the passes in a fixed order. It first measures every item's
 * depth, then collects the reachable nodes once and checks items, nodes, list codes, cross-part
 * agreement and databases, and last unused consts. The heights and printer-data answer caches live
 * in the Checker, so each CheckSource call starts with empty ones.
 */
#include "tools/xrbc/checker.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "tools/xrbc/agreement.h"

namespace xrbc {

namespace {

constexpr int64_t kMeasurementSystemId = 0x500F;  // the only system value the engine knows
constexpr uint32_t kValueNameId = 8;              // Root ID 8: configuration value names by number
constexpr int64_t kValueNameSlot = 0;             // the value slot that holds the number

// Builds the case text from its written fields rather than its numeric value. The trailing empty
// string covers a kind outside the four handled.
std::string CaseText(const Case& value) {
    switch (value.kind) {
        case Case::Kind::Value: return fmt::format("case {}", value.written);
        case Case::Kind::Range: return fmt::format("range {}..{}", value.written, value.writtenHigh);
        case Case::Kind::Text: return fmt::format("case \"{}\"", value.text);
        case Case::Kind::Default: return "default";
    }
    return "";
}

class Checker {
public:
    Checker(const Source& source, Diagnostics& diagnostics) : source_(source), diagnostics_(diagnostics) {}

    // Depths are checked before ReachableNodes and every later walk. If any tree is too deep, the
    // run ends there and nothing else is checked, not even unused consts.
    void Run() {
        std::vector<const Node*> roots;
        for (const Item& item : source_.items) roots.push_back(item.tree.get());
        if (!CheckDepths()) return;  // every walk below relies on bounded depth
        nodes_ = ReachableNodes(roots);
        for (const Item& item : source_.items) CheckItem(item);
        for (const Node* node : nodes_) CheckNode(*node);
        CheckListCodes();
        CheckListAgreement(source_, diagnostics_);
        CheckDatabases(source_, diagnostics_);
        CheckConsts();
    }

private:
    // ---- depth ------------------------------------------------------------------------------

    // The number of nodes on the longest path from the node down, each shared subtree measured
    // once, without recursion (the trees are acyclic once resolved).
    int Height(const Node& root) {
        // This is a post-order walk. A node is popped once unexpanded, then pushed back as
        // expanded beneath its unmeasured targets, so all its targets have heights when it is
        // popped again. Nodes already in heights_ are skipped, including ones measured for an
        // earlier item or pushed twice by two parents. Example: sequence → switch → leaf gives
        // leaf 1, switch 2, sequence 3.
        std::vector<std::pair<const Node*, bool>> stack{{&root, false}};
        while (!stack.empty()) {
            const auto [node, expanded] = stack.back();
            stack.pop_back();
            if (heights_.count(node)) continue;
            if (!expanded) {
                stack.emplace_back(node, true);
                ForEachTarget(*node, [&](const Node& target) {
                    if (!heights_.count(&target)) stack.emplace_back(&target, false);
                });
                continue;
            }
            int deepest = 0;
            ForEachTarget(*node, [&](const Node& target) { deepest = std::max(deepest, heights_.at(&target)); });
            heights_[node] = 1 + deepest;
        }
        return heights_.at(&root);
    }

    bool CheckDepths() {
        bool fine = true;
        for (const Item& item : source_.items) {
            // Every item over the limit is reported, not just the first. Example: a tree of height
            // 5 counts as 6 nodes against kMaxPathNodes.
            const int nodes = 1 + Height(*item.tree);  // the root sequence counts too
            if (nodes <= kMaxPathNodes) continue;
            diagnostics_.Error(item.pos, fmt::format("a path from the root to a leaf passes {} nodes; at most {} are allowed",
                                                     nodes, kMaxPathNodes));
            fine = false;
        }
        return fine;
    }

    // ---- items and nodes --------------------------------------------------------------------

    void CheckItem(const Item& item) {
        if (item.tree->form == Form::Guard)
            diagnostics_.Error(item.tree->pos, "a guard stands only in a guarded list, not as an item");
        for (uint32_t id : item.enters) CheckIdRange(id, item.pos);
    }

    void CheckIdRange(uint32_t id, const SourcePos& pos) {
        if (DatabaseOfId(id) == nullptr)
            diagnostics_.Warn(Warning::IdRange, pos, fmt::format("ID {} is outside every database range", IdText(id)));
    }

    void CheckNode(const Node& node) {
        if (IsLeaf(node.form)) CheckIdRange(node.id, node.pos);
        if (IsContainer(node.form)) CheckChildren(node);
        if (node.form == Form::Guarded) CheckGuardKeys(node);
        if (IsSwitch(node.form)) CheckCases(node);
        // The cast to 32 bits is only for IdText; the comparison uses the full 64-bit key.
        if (node.form == Form::SwitchSystem && node.key != kMeasurementSystemId)
            diagnostics_.Error(node.pos, fmt::format("unknown system value {}; the only one is {} (the measurement system)",
                                                     IdText(static_cast<uint32_t>(node.key)), IdText(kMeasurementSystemId)));
        if (node.form == Form::SwitchPrinterData) CheckPrinterDataNumber(node);
    }

    // A leaf among the children always answers its ID, so a later leaf for that ID never does.
    void CheckChildren(const Node& node) {
        // Only direct leaf children are compared, so a leaf under a nested node is not an earlier
        // answer. The map keeps the first leaf per ID, and each later duplicate is warned against
        // it. Its note prints only if that warning was shown.
        std::map<uint32_t, const Node*> leaves;
        for (const NodePtr& child : node.children) {
            if (!IsLeaf(child->form)) continue;
            const auto [first, added] = leaves.emplace(child->id, child.get());
            if (added) continue;
            diagnostics_.Warn(Warning::UnreachableLeaf, child->pos,
                              fmt::format("a second leaf for ID {} in one list is never reached", IdText(child->id)));
            diagnostics_.Note(first->second->pos, "the first one answers it");
        }
    }

    void CheckGuardKeys(const Node& node) {
        std::map<int64_t, const Node*> guards;
        for (const NodePtr& child : node.children) {
            if (child->form != Form::Guard) continue;
            const auto [first, added] = guards.emplace(child->key, child.get());
            if (added) continue;
            diagnostics_.Warn(Warning::DuplicateGuard, child->pos,
                              fmt::format("guard {} is given twice; the second is never entered", child->key));
            diagnostics_.Note(first->second->pos, "first defined here");
        }
    }

    // After a default, every later case, a second default included, is warned and kept out of all
    // other checks. Values and ranges share one interval set, while texts have their own map.
    void CheckCases(const Node& node) {
        const Case* defaultCase = nullptr;
        NumberCases numbers;
        std::map<std::string, const Case*> texts;
        for (const Case& value : node.cases) {
            if (defaultCase != nullptr) {
                diagnostics_.Warn(Warning::CaseAfterDefault, value.pos,
                                  fmt::format("{} after the default is never reached", CaseText(value)));
                diagnostics_.Note(defaultCase->pos, "the default is here");
                continue;
            }
            switch (value.kind) {
                case Case::Kind::Default: defaultCase = &value; break;
                case Case::Kind::Text: CheckTextCase(value, texts); break;
                case Case::Kind::Range:
                    // A backwards range is not added to the interval set, so it never causes later
                    // overlap warnings. Ranges skip CheckValueCase, so the mask and printer-data
                    // bounds apply to single values only.
                    if (value.high < value.value) {
                        diagnostics_.Warn(Warning::BackwardsRange, value.pos,
                                          fmt::format("{} runs backwards and never matches", CaseText(value)));
                        break;
                    }
                    CheckNumberCase(value, numbers);
                    break;
                case Case::Kind::Value:
                    CheckValueCase(node, value);
                    CheckNumberCase(value, numbers);
                    break;
            }
        }
    }

    void CheckTextCase(const Case& value, std::map<std::string, const Case*>& texts) {
        if (value.text.find('\0') != std::string::npos)
            diagnostics_.Error(value.pos, "a text case cannot hold a NUL byte: the slot's text ends before it");
        const auto [first, added] = texts.emplace(value.text, &value);
        if (!added) ReportDuplicate(Warning::DuplicateCase, value, *first->second);
    }

    void CheckValueCase(const Node& node, const Case& value) {
        // Only the low 32 bits take part in the mask test. Example: with mask 0x0F, case 0x12
        // gives 0x12 & ~0x0F = 0x10, so the warning fires.
        const auto bits = static_cast<uint32_t>(value.value);
        const auto mask = static_cast<uint32_t>(node.mask);
        if (node.form == Form::SwitchMasked && (bits & ~mask) != 0)
            diagnostics_.Warn(Warning::MaskBits, value.pos,
                              fmt::format("{} has bits outside the mask 0x{:X} and never matches", CaseText(value), mask));
        if (node.form == Form::SwitchPrinterData && (value.value < 0 || value.value > 0xFFFF))
            diagnostics_.Error(value.pos, "a printer-data case must be 0 to 65535");
    }

    // A value or range that shares values with an earlier one; the earlier ones are kept as
    // disjoint intervals by their low bound, so that each case is checked in logarithmic time.
    using NumberCases = std::map<int64_t, const Case*>;

    static int64_t High(const Case& value) { return value.kind == Case::Kind::Range ? value.high : value.value; }

    // upper_bound finds the first earlier case that starts above this case's high end. Because the
    // kept cases are disjoint and sorted, the one before it has the largest high end among those
    // starting at or below, so it alone decides overlap. Example: with earlier cases 1..5 and
    // 10..12, new 4..8 lands before 10..12; 1..5 ends at 5 ≥ 4, so an overlap is reported.
    void CheckNumberCase(const Case& value, NumberCases& earlier) {
        auto next = earlier.upper_bound(High(value));
        if (next != earlier.begin()) {
            const Case& before = *std::prev(next)->second;
            if (High(before) >= value.value) {
                const bool same = value.kind == Case::Kind::Value && before.kind == Case::Kind::Value;
                // An overlapping case is never inserted, which keeps the set disjoint. It counts
                // as DuplicateCase only when both sides are single values.
                return ReportDuplicate(same ? Warning::DuplicateCase : Warning::OverlappingRange, value, before);
            }
        }
        earlier.emplace(value.value, &value);
    }

    void ReportDuplicate(Warning warning, const Case& value, const Case& earlier) {
        const char* what = warning == Warning::DuplicateCase ? "is given twice" : "overlaps an earlier case";
        diagnostics_.Warn(warning, value.pos, fmt::format("{} {}; the values it shares are never matched here", CaseText(value), what));
        diagnostics_.Note(earlier.pos, fmt::format("{} is here", CaseText(earlier)));
    }

    // ---- printer-data numbers ---------------------------------------------------------------

    // Whether some leaf for the ID may answer below the node when value slot `slot` holds
    // `selector` and nothing else is known.
    bool MayAnswer(const Node& node, uint32_t id, int64_t slot, int64_t selector) {
        // The cache is keyed by node alone, which holds only while id, slot and selector stay
        // fixed. That is why CheckPrinterDataNumber clears it before each switch.
        const auto known = mayAnswer_.find(&node);
        if (known != mayAnswer_.end()) return known->second;
        const bool may = MayAnswerUncached(node, id, slot, selector);
        mayAnswer_[&node] = may;
        return may;
    }

    // A value switch on the slot follows only the first case matching the selector, and answers
    // false when none matches. Every other non-leaf counts as able to take any of its targets, so
    // the answer leans towards yes. The recursion is as deep as the tree, which CheckDepths has
    // bounded.
    bool MayAnswerUncached(const Node& node, uint32_t id, int64_t slot, int64_t selector) {
        if (IsLeaf(node.form)) return node.id == id;
        if (node.form == Form::SwitchValue && node.key == slot) {
            const auto match = std::find_if(node.cases.begin(), node.cases.end(),
                                            [selector](const Case& value) { return Matches(value, selector); });
            return match != node.cases.end() && MayAnswer(*match->target, id, slot, selector);
        }
        bool may = false;
        ForEachTarget(node, [&](const Node& target) { may = may || MayAnswer(target, id, slot, selector); });
        return may;
    }

    void CheckPrinterDataNumber(const Node& node) {
        // Only the first item that enters kValueNameId is consulted for the names.
        const auto names = std::find_if(source_.items.begin(), source_.items.end(), [](const Item& item) {
            return std::find(item.enters.begin(), item.enters.end(), kValueNameId) != item.enters.end();
        });
        if (names == source_.items.end()) {
            diagnostics_.Error(node.pos, fmt::format("a printer-data switch needs Root ID {} to name its value, and no "
                                                     "item enters it", kValueNameId));
            return;
        }
        mayAnswer_.clear();  // the answers hold for one number
        // Example: a switch keyed 3 passes if the names tree has a leaf for kValueNameId on a path
        // where every value switch on kValueNameSlot takes a case matching 3.
        if (!MayAnswer(*names->tree, kValueNameId, kValueNameSlot, node.key)) {
            diagnostics_.Error(node.pos, fmt::format("printer-data number {} has no name in Root ID {}", node.key, kValueNameId));
            diagnostics_.Note(names->pos, "the names are given here");
        }
    }

    // ---- list codes -------------------------------------------------------------------------

    // Each code of a list type (the value slot it enumerates) must have a guard in every guarded
    // list with guards on that slot: the per-code blocks. Value switches on the slot may pick out
    // a few codes and let the others find nothing, so they are not held to the list.
    void CheckListCodes() {
        // Every reachable guarded node is scanned once per list type, so a code missing from
        // several guarded lists is reported once for each.
        for (const ListType& list : source_.listTypes) {
            for (const Node* node : nodes_) {
                if (node->form == Form::Guarded && node->key == list.type) CheckCodesOfGuards(list, *node);
            }
        }
    }

    void CheckCodesOfGuards(const ListType& list, const Node& node) {
        std::set<int64_t> keys;
        for (const NodePtr& child : node.children) {
            if (child->form == Form::Guard) keys.insert(child->key);
        }
        // A guarded list with no guards is not held to the list's codes.
        if (keys.empty()) return;
        for (const ListCandidate& candidate : list.candidates) {
            if (!keys.count(candidate.value)) ReportUnlisted(list, candidate, node);
        }
    }

    void ReportUnlisted(const ListType& list, const ListCandidate& candidate, const Node& node) {
        diagnostics_.Warn(Warning::UnlistedCode, candidate.pos,
                          fmt::format("code {} of list type {} has no guard in a guarded list on value slot {}",
                                      candidate.value, list.type, list.type));
        diagnostics_.Note(node.pos, "the guarded list is here");
    }

    void CheckConsts() {
        for (const auto& [name, constant] : source_.consts) {
            if (!constant.used) diagnostics_.Warn(Warning::UnusedConst, constant.pos, fmt::format("const '{}' is never used", name));
        }
    }

    const Source& source_;
    Diagnostics& diagnostics_;
    // Kept across items, so a subtree shared by several trees is measured once.
    std::map<const Node*, int> heights_;
    std::vector<const Node*> nodes_;
    std::map<const Node*, bool> mayAnswer_;
};

}  // namespace

const char* DatabaseOfId(uint32_t id) {
    if (id > 0xFFFF) return nullptr;  // the blocks read only an ID's low 16 bits
    const size_t block = xrb::BlockIndexOfId(id);
    return block < xrb::kIdBlockCount ? xrb::kIdBlocks[block].name : nullptr;
}

// A fresh Checker per call, so its caches never carry over between sources.
void CheckSource(const Source& source, Diagnostics& diagnostics) { Checker(source, diagnostics).Run(); }

}  // namespace xrbc
