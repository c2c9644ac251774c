#include "tools/xrbc/agreement.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <filesystem>
#include <set>

#include "common/list_routes.h"

namespace xrbc {

namespace {

// The value slots a walk has settled: the slot's value is known.
using Settings = std::map<int64_t, int64_t>;

// The values a path allows each slot it passes, by slot; a slot not named may hold anything.
using Allowed = std::map<int64_t, std::vector<int64_t>>;

// More combinations than this of one path's values are not tried one by one.
constexpr size_t kMaxCombinations = 4096;

// Every combination of the allowed values, one value per slot.
std::vector<Settings> Combinations(const Allowed& allowed) {
    std::vector<Settings> combinations{Settings{}};
    for (const auto& [slot, values] : allowed) {
        if (combinations.size() * values.size() > kMaxCombinations) continue;  // the slot stays open
        std::vector<Settings> longer;
        for (const Settings& settings : combinations) {
            for (int64_t value : values) {
                Settings one = settings;
                one[slot] = value;
                longer.push_back(std::move(one));
            }
        }
        combinations = std::move(longer);
    }
    return combinations;
}

// Narrows the values a slot may hold to those the path allows it so far and `values` too (a slot
// switched on twice on one path).
void Allow(Allowed& allowed, int64_t slot, std::vector<int64_t> values) {
    const auto [known, added] = allowed.emplace(slot, values);
    if (added) return;
    std::vector<int64_t> both;
    for (int64_t value : known->second) {
        if (std::find(values.begin(), values.end(), value) != values.end()) both.push_back(value);
    }
    known->second = std::move(both);
}

bool IsPrintModeSlot(int64_t slot) {
    return std::find(std::begin(xrb::kPrintModeSlots), std::end(xrb::kPrintModeSlots), slot) != std::end(xrb::kPrintModeSlots);
}

// The settings as xrbq's --value options write them, the print-mode settings first in the order
// they nest: "4=4 9=0 5=276 8=4 6=1".
std::string SettingsText(const Settings& settings) {
    std::vector<std::string> parts;
    for (const uint16_t slot : xrb::kPrintModeSlots) {
        if (settings.count(slot)) parts.push_back(fmt::format("{}={}", slot, settings.at(slot)));
    }
    for (const auto& [slot, value] : settings) {
        if (!IsPrintModeSlot(slot)) parts.push_back(fmt::format("{}={}", slot, value));
    }
    return fmt::format("{}", fmt::join(parts, " "));
}

const xrb::ListRoute* RouteOf(uint32_t id) {
    for (const xrb::ListRoute& route : xrb::kListRoutes) {
        if (route.id == id) return &route;
    }
    return nullptr;
}

// A leaf with the values its path allows.
struct PathLeaf {
    const Node* leaf;
    Allowed allowed;
};

// The leaves for the IDs below a node, each with every path that leads to it.
class PathWalk {
public:
    explicit PathWalk(std::set<uint32_t> ids) : ids_(std::move(ids)) {}

    std::vector<PathLeaf> From(const Node& root) {
        found_.clear();
        Walk(root, Allowed{});
        return std::move(found_);
    }

private:
    bool Holds(const Node& node) {
        const auto known = holds_.find(&node);
        if (known != holds_.end()) return known->second;
        bool holds = IsLeaf(node.form) && ids_.count(node.id) > 0;
        ForEachTarget(node, [&](const Node& target) { holds = holds || Holds(target); });
        holds_[&node] = holds;
        return holds;
    }

    void Walk(const Node& node, const Allowed& allowed) {
        if (!Holds(node)) return;
        if (IsLeaf(node.form)) {
            found_.push_back({&node, allowed});
            return;
        }
        for (const NodePtr& child : node.children) {
            Allowed inner = allowed;
            if (node.form == Form::Guarded && child->form == Form::Guard) Allow(inner, node.key, {child->key});
            Walk(*child, inner);
        }
        std::vector<const Node*> targets;
        for (const Case& value : node.cases) {
            if (std::find(targets.begin(), targets.end(), value.target.get()) == targets.end()) targets.push_back(value.target.get());
        }
        for (const Node* target : targets) Walk(*target, AllowedThrough(node, *target, allowed));
    }

    // A value switch allows, into a target, the values of the cases that lead there; a default
    // or a range, and every other switch, leaves the slot open.
    static Allowed AllowedThrough(const Node& node, const Node& target, const Allowed& allowed) {
        if (node.form != Form::SwitchValue) return allowed;
        std::vector<int64_t> values;
        for (const Case& value : node.cases) {
            if (value.target.get() != &target) continue;
            if (value.kind != Case::Kind::Value) return allowed;
            values.push_back(value.value);
        }
        Allowed inner = allowed;
        Allow(inner, node.key, values);
        return inner;
    }

    std::set<uint32_t> ids_;
    std::map<const Node*, bool> holds_;
    std::vector<PathLeaf> found_;
};

// Whether a leaf for the ID may answer below the node when the settled slots hold their values
// and every other slot may hold anything.
class AnswerSearch {
public:
    AnswerSearch(uint32_t id, const Settings& settings) : id_(id), settings_(settings) {}

    bool MayAnswer(const Node& node) {
        if (IsLeaf(node.form)) return node.id == id_;
        const auto known = memo_.find(&node);
        if (known != memo_.end()) return known->second;
        const bool may = MayAnswerUncached(node);
        memo_[&node] = may;
        return may;
    }

private:
    bool MayAnswerUncached(const Node& node) {
        const auto setting = settings_.find(node.key);
        const bool settled = setting != settings_.end();
        if (node.form == Form::SwitchValue && settled) {
            const auto match = std::find_if(node.cases.begin(), node.cases.end(),
                                            [&](const Case& value) { return Matches(value, setting->second); });
            return match != node.cases.end() && MayAnswer(*match->target);
        }
        bool may = false;
        for (const NodePtr& child : node.children) {
            const bool skipped = node.form == Form::Guarded && settled && child->form == Form::Guard && child->key != setting->second;
            if (!skipped) may = may || MayAnswer(*child);
        }
        for (const Case& value : node.cases) may = may || MayAnswer(*value.target);
        return may;
    }

    uint32_t id_;
    const Settings& settings_;
    std::map<const Node*, bool> memo_;
};

class ListAgreement {
public:
    ListAgreement(const Source& source, Diagnostics& diagnostics) : source_(source), diagnostics_(diagnostics) {}

    void Run() {
        FindListLeaves();
        for (const auto& [route, leaves] : listLeaves_) {
            for (const PathLeaf& leaf : leaves) CheckTreeList(*route, leaf);
        }
        for (const xrb::ListRoute& route : xrb::kListRoutes) {
            if (route.items == xrb::ItemSource::SideTable) CheckSideTableList(route);
        }
        CheckGuardsAreListed();
        FindPrintModeCommands();
        for (const auto& [set, leaves] : commandLeaves_) {
            for (const PathLeaf& leaf : leaves) CheckAnsweredModeIsOffered(*set, leaf);
        }
        for (const ColourKey& key : source_.colourKeys) CheckColourKey(key);
        for (const auto& [route, leaves] : listLeaves_) {
            if (!IsPrintModeSlot(route->itemSlot)) continue;
            for (const PathLeaf& leaf : leaves) CheckOffersAreAnswered(*route, leaf);
        }
    }

private:
    // ---- where the answers start --------------------------------------------------------------

    // The trees a search for the ID starts in: its item, or every item for an ID the root enters.
    std::vector<const Node*> StartsOf(uint32_t id) const {
        std::vector<const Node*> starts;
        for (const Item& item : source_.items) {
            if (std::find(item.enters.begin(), item.enters.end(), id) != item.enters.end()) return {item.tree.get()};
            starts.push_back(item.tree.get());
        }
        const bool atRoot = std::find(source_.rootEnters.begin(), source_.rootEnters.end(), id) != source_.rootEnters.end();
        return atRoot ? starts : std::vector<const Node*>{};
    }

    bool MayAnswer(uint32_t id, const Settings& settings) const {
        AnswerSearch search(id, settings);
        for (const Node* start : StartsOf(id)) {
            if (search.MayAnswer(*start)) return true;
        }
        return false;
    }

    const Node* PieceNode(const std::string& name) const {
        for (const Item& item : source_.items) {
            if (item.name == name) return item.tree.get();
        }
        const auto let = source_.lets.find(name);
        return let != source_.lets.end() ? let->second.tree.get() : nullptr;
    }

    const ListType* ListTypeOf(uint16_t type) const {
        for (const ListType& list : source_.listTypes) {
            if (list.type == type) return &list;
        }
        return nullptr;
    }

    // ---- the lists ----------------------------------------------------------------------------

    void FindListLeaves() {
        std::set<uint32_t> ids;
        for (const xrb::ListRoute& route : xrb::kListRoutes) {
            if (route.items == xrb::ItemSource::Tree) ids.insert(route.id);
        }
        PathWalk walk(ids);
        for (const Item& item : source_.items) {
            for (PathLeaf& found : walk.From(*item.tree)) {
                if (found.leaf->form == Form::Ints) listLeaves_[RouteOf(found.leaf->id)].push_back(std::move(found));
            }
        }
    }

    // Each code of a list leaf: the list query completes it (or the whole list fails), and every
    // guarded list on its slot has a guard for it.
    void CheckTreeList(const xrb::ListRoute& route, const PathLeaf& list) {
        const Node& leaf = *list.leaf;
        if (route.membershipStep) CheckMembership(route, list);
        for (size_t i = 0; i < leaf.ints.size(); ++i) {
            const SourcePos& pos = i < leaf.intPositions.size() ? leaf.intPositions[i] : leaf.pos;
            Allowed allowed = list.allowed;
            allowed[route.itemSlot] = {leaf.ints[i]};
            if (!Completes(route, leaf.ints[i], allowed, pos)) continue;
            CheckGuards(route, leaf.ints[i], pos);
        }
    }

    // The membership step walks the membership list along the entries: an entry that comes after
    // the last of its items has matched fails the query (the lists on one path are compared).
    void CheckMembership(const xrb::ListRoute& route, const PathLeaf& list) {
        const auto members = listLeaves_.find(RouteOf(xrb::kMembershipListId));
        if (members == listLeaves_.end()) return;
        for (const PathLeaf& member : members->second) {
            if (!OnOnePath(list, member)) continue;
            const std::vector<int64_t>& items = member.leaf->ints;
            size_t matched = 0;
            for (size_t i = 0; i < list.leaf->ints.size(); ++i) {
                if (matched == items.size()) {
                    diagnostics_.Error(list.leaf->intPositions[i],
                                       fmt::format("code {} of list {} comes after the last code of list {} has matched: "
                                                   "every {} query here fails",
                                                   list.leaf->ints[i], route.id, xrb::kMembershipListId, route.id));
                    diagnostics_.Note(member.leaf->pos, fmt::format("list {} is here", xrb::kMembershipListId));
                    return;
                }
                if (list.leaf->ints[i] == items[matched]) ++matched;
            }
        }
    }

    // Whether some settings lead to both leaves: no slot both paths settle is settled apart.
    static bool OnOnePath(const PathLeaf& a, const PathLeaf& b) {
        for (const auto& [slot, values] : a.allowed) {
            const auto other = b.allowed.find(slot);
            if (other == b.allowed.end()) continue;
            const bool shared = std::any_of(values.begin(), values.end(), [&](int64_t value) {
                return std::find(other->second.begin(), other->second.end(), value) != other->second.end();
            });
            if (!shared) return false;
        }
        return true;
    }

    void CheckSideTableList(const xrb::ListRoute& route) {
        const ListType* list = ListTypeOf(route.listType);
        if (list == nullptr) return;  // the query finds no list type: a fact of the image, checked by the queries' tests
        for (const ListCandidate& candidate : list->candidates)
            Completes(route, candidate.value, Allowed{{route.itemSlot, {candidate.value}}}, candidate.pos);
    }

    // The attribute and per-item steps of the list query for one code; false, after an error, when
    // one of them would fail the whole list.
    bool Completes(const xrb::ListRoute& route, int64_t code, const Allowed& allowed, const SourcePos& pos) {
        if (route.attributeStep && !HasCandidate(route.listType, code)) {
            diagnostics_.Error(pos, fmt::format("code {} of list {} is not a code of list-type {}: every {} query here fails",
                                                code, route.id, route.listType, route.id));
            if (const ListType* type = ListTypeOf(route.listType)) diagnostics_.Note(type->pos, "the list type is here");
            return false;
        }
        for (uint32_t ask = 0; ask < route.perItem.askCount; ++ask) {
            const uint16_t id = route.perItem.asks[ask].id;
            for (const Settings& settings : Combinations(allowed)) {
                if (MayAnswer(id, settings)) continue;
                diagnostics_.Error(pos, fmt::format("code {} of list {} has no answer for {} (under {}): every {} query here fails",
                                                    code, route.id, IdText(id), SettingsText(settings), route.id));
                return false;
            }
        }
        return true;
    }

    bool HasCandidate(uint16_t type, int64_t code) const {
        const ListType* list = ListTypeOf(type);
        if (list == nullptr) return false;
        return std::any_of(list->candidates.begin(), list->candidates.end(),
                           [code](const ListCandidate& candidate) { return candidate.value == code; });
    }

    void CheckGuards(const xrb::ListRoute& route, int64_t code, const SourcePos& pos) {
        for (const Node* node : GuardedListsOn(route.itemSlot)) {
            const bool guarded = std::any_of(node->children.begin(), node->children.end(), [code](const NodePtr& child) {
                return child->form == Form::Guard && child->key == code;
            });
            if (guarded) continue;
            diagnostics_.Warn(Warning::UnlistedCode, pos,
                              fmt::format("code {} of list {} has no guard in a guarded list on value slot {}", code, route.id, route.itemSlot));
            diagnostics_.Note(node->pos, "the guarded list is here");
        }
    }

    // Each guard of a guarded list on a slot that lists describe is for a code one of them offers:
    // a row no list offers is one no caller chooses.
    void CheckGuardsAreListed() {
        for (const auto& [route, leaves] : listLeaves_) {
            if (!checkedSlots_.insert(route->itemSlot).second) continue;
            for (const Node* node : GuardedListsOn(route->itemSlot)) {
                for (const NodePtr& child : node->children) {
                    if (child->form == Form::Guard && !Offered(route->itemSlot, child->key)) ReportUnlistedGuard(*child, route->itemSlot);
                }
            }
        }
    }

    bool Offered(int64_t slot, int64_t code) const {
        for (const auto& [route, leaves] : listLeaves_) {
            if (route->itemSlot != slot) continue;
            for (const PathLeaf& leaf : leaves) {
                const auto& codes = leaf.leaf->ints;
                if (std::find(codes.begin(), codes.end(), code) != codes.end()) return true;
            }
        }
        return false;
    }

    void ReportUnlistedGuard(const Node& guard, int64_t slot) {
        std::string lists;
        for (const auto& [route, leaves] : listLeaves_) {
            if (route->itemSlot == slot) lists += fmt::format("{}{}", lists.empty() ? "" : ", ", route->id);
        }
        diagnostics_.Warn(Warning::UnlistedCode, guard.pos,
                          fmt::format("guard {} is for a code of value slot {} that no list offers ({})", guard.key, slot, lists));
    }

    // The guarded lists on a slot that have guards.
    std::vector<const Node*> GuardedListsOn(int64_t slot) {
        if (nodes_.empty()) {
            std::vector<const Node*> roots;
            for (const Item& item : source_.items) roots.push_back(item.tree.get());
            nodes_ = ReachableNodes(roots);
        }
        std::vector<const Node*> lists;
        for (const Node* node : nodes_) {
            const bool hasGuards = std::any_of(node->children.begin(), node->children.end(),
                                               [](const NodePtr& child) { return child->form == Form::Guard; });
            if (node->form == Form::Guarded && node->key == slot && hasGuards) lists.push_back(node);
        }
        return lists;
    }

    // ---- the print modes ------------------------------------------------------------------------

    // The command leaves of the command sets that choose by print-mode settings, with their paths'
    // print-mode values.
    void FindPrintModeCommands() {
        PathWalk walk({xrb::COMMAND_ID});
        for (const CommandSet& set : source_.commandSets) {
            for (const std::string& name : set.pieces) {
                const Node* piece = PieceNode(name);
                if (piece == nullptr) continue;
                for (PathLeaf& found : walk.From(*piece)) {
                    std::erase_if(found.allowed, [](const auto& slot) { return !IsPrintModeSlot(slot.first); });
                    if (!found.allowed.empty()) commandLeaves_[&set].push_back(std::move(found));
                }
            }
        }
    }

    // Whether the command set answers under the settings: each of its pieces may.
    bool CommandSetAnswers(const CommandSet& set, const Settings& settings) const {
        return std::all_of(set.pieces.begin(), set.pieces.end(), [&](const std::string& name) {
            const Node* piece = PieceNode(name);
            AnswerSearch search(xrb::COMMAND_ID, settings);
            return piece != nullptr && search.MayAnswer(*piece);
        });
    }

    // The first list, in the order the settings nest, that describes a setting of the mode without
    // offering its value; null when every list offers it.
    const PathLeaf* UnofferedBy(const Settings& mode, int64_t* slot) const {
        for (const uint16_t settingSlot : xrb::kPrintModeSlots) {
            const auto setting = mode.find(settingSlot);
            if (setting == mode.end()) continue;
            for (const auto& [route, leaves] : listLeaves_) {
                if (route->itemSlot != settingSlot) continue;
                if (const PathLeaf* list = Unoffered(leaves, mode, setting->second)) {
                    *slot = settingSlot;
                    return list;
                }
            }
        }
        return nullptr;
    }

    // Of one list's leaves, the last on the mode's path when none of them offers the value, or
    // kNoList when no leaf lies on the path; null when one offers it.
    static const PathLeaf* Unoffered(const std::vector<PathLeaf>& leaves, const Settings& mode, int64_t value) {
        const PathLeaf* describing = &kNoList;
        for (const PathLeaf& leaf : leaves) {
            if (!Describes(leaf, mode)) continue;
            const auto& codes = leaf.leaf->ints;
            if (std::find(codes.begin(), codes.end(), value) != codes.end()) return nullptr;
            describing = &leaf;
        }
        return describing;
    }

    static inline const PathLeaf kNoList{nullptr, {}};

    // Whether a list leaf lies on the mode's path: every slot its path settles, the mode allows.
    static bool Describes(const PathLeaf& list, const Settings& mode) {
        for (const auto& [slot, values] : list.allowed) {
            const auto setting = mode.find(slot);
            if (setting != mode.end() && std::find(values.begin(), values.end(), setting->second) == values.end()) return false;
        }
        return true;
    }

    void ReportUnoffered(const SourcePos& pos, const std::string& what, const Settings& mode, const PathLeaf& list, int64_t slot) {
        const auto value = mode.at(slot);
        if (list.leaf == nullptr) {
            diagnostics_.Warn(Warning::UnofferedMode, pos,
                              fmt::format("{} answers the print mode {}, but no list of value slot {} describes it", what,
                                          SettingsText(mode), slot));
            return;
        }
        diagnostics_.Warn(Warning::UnofferedMode, pos,
                          fmt::format("{} answers the print mode {}, but list {} does not offer {} for value slot {} there",
                                      what, SettingsText(mode), list.leaf->id, value, slot));
        diagnostics_.Note(list.leaf->pos, "the list is here");
    }

    void CheckAnsweredModeIsOffered(const CommandSet& set, const PathLeaf& command) {
        for (const Settings& mode : Combinations(command.allowed)) {
            int64_t slot = 0;
            const PathLeaf* list = UnofferedBy(mode, &slot);
            if (list == nullptr) continue;
            ReportUnoffered(command.leaf->pos, fmt::format("command set {}", set.id), mode, *list, slot);
            return;  // one finding per command
        }
    }

    // A colour record stands for one print mode: it must be offered and answered.
    void CheckColourKey(const ColourKey& key) {
        Settings mode;
        for (size_t i = 0; i < std::size(xrb::kPrintModeSlots); ++i) mode[xrb::kPrintModeSlots[i]] = key.keys[i];
        int64_t slot = 0;
        if (const PathLeaf* list = UnofferedBy(mode, &slot)) return ReportUnoffered(key.pos, "a colour record", mode, *list, slot);
        for (const auto& [set, leaves] : commandLeaves_) {
            if (CommandSetAnswers(*set, mode)) continue;
            diagnostics_.Warn(Warning::UnansweredOffer, key.pos,
                              fmt::format("a colour record for the print mode {}, which command set {} does not answer",
                                          SettingsText(mode), set->id));
        }
    }

    // Every code a list of a print-mode setting offers, the command sets can answer.
    void CheckOffersAreAnswered(const xrb::ListRoute& route, const PathLeaf& list) {
        const Node& leaf = *list.leaf;
        for (size_t i = 0; i < leaf.ints.size(); ++i) {
            Allowed allowed = list.allowed;
            allowed[route.itemSlot] = {leaf.ints[i]};
            for (const auto& [set, leaves] : commandLeaves_) {
                for (const Settings& mode : Combinations(allowed)) {
                    if (CommandSetAnswers(*set, mode)) continue;
                    diagnostics_.Warn(Warning::UnansweredOffer, i < leaf.intPositions.size() ? leaf.intPositions[i] : leaf.pos,
                                      fmt::format("list {} offers {} for value slot {}, but command set {} has no answer "
                                                  "for the print mode {}",
                                                  route.id, leaf.ints[i], route.itemSlot, set->id, SettingsText(mode)));
                    break;
                }
            }
        }
    }

    const Source& source_;
    Diagnostics& diagnostics_;
    std::map<const xrb::ListRoute*, std::vector<PathLeaf>> listLeaves_;
    std::map<const CommandSet*, std::vector<PathLeaf>> commandLeaves_;
    std::vector<const Node*> nodes_;
    std::set<int64_t> checkedSlots_;
};

// ---- databases ------------------------------------------------------------------------------------

// The database a file answers: named by its `database` statement, or by the file's name.
const xrb::IdBlock* DatabaseOfFile(const Source& source, const std::string& file) {
    const auto named = source.fileDatabases.find(file);
    if (named != source.fileDatabases.end()) return named->second.block;
    return DatabaseNamed(std::filesystem::path(file).stem().string());
}

}  // namespace

void CheckListAgreement(const Source& source, Diagnostics& diagnostics) { ListAgreement(source, diagnostics).Run(); }

void CheckDatabases(const Source& source, Diagnostics& diagnostics) {
    std::vector<const Node*> roots;
    for (const Item& item : source.items) roots.push_back(item.tree.get());
    for (const Node* node : ReachableNodes(roots)) {
        if (!IsLeaf(node->form)) continue;
        const xrb::IdBlock* own = DatabaseOfFile(source, node->pos.file);
        const size_t block = xrb::BlockIndexOfId(node->id);
        if (own == nullptr || block == xrb::kIdBlockCount) continue;
        const xrb::IdBlock& other = xrb::kIdBlocks[block];
        if (&other == own || other.accessor == nullptr) continue;
        diagnostics.Warn(Warning::ForeignId, node->pos,
                         fmt::format("ID {} belongs to the {} database, but {} answers {}", IdText(node->id), other.name,
                                     node->pos.file, own->name));
        const auto named = source.fileDatabases.find(node->pos.file);
        if (named != source.fileDatabases.end()) diagnostics.Note(named->second.pos, "the file names its database here");
    }
}

}  // namespace xrbc
