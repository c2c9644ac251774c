/*
 * Turns a parsed Source into a CompiledImage: each tree node, switch case, mask and case text gets
 * one node index, each is encoded as two 32-bit words, and the ID index, list, command-set and
 * colour tables are filled. ImageBuilder::Run drives the steps in a fixed order. Items are checked
 * first, then layout fills slots_ and the index maps, then encoding reads those maps. Leaf data
 * goes into SharedPools, where equal data of one kind is stored once. Any fault in the content
 * ends the build with a thrown CompileError.
 */
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/image.h"
#include "queries/side_tables.h"
#include "tools/xrbc/layout.h"

namespace xrbc {

namespace {

using xrb::KeyCount;

// The largest value a 16-bit count or key field can hold; item, child, case, candidate and piece
// counts above it are rejected.
constexpr uint32_t kMaxCount = 0xFFFF;  // a 16-bit count field
// The operand is the low 24 bits of word A, under the 8-bit kind, so pool offsets and node indexes
// must stay at or below this.
constexpr uint32_t kMaxOperand = 0x00FFFFFFu;

// The kind goes in the top byte and the operand is ORed in unmasked: kind 0x12 with operand 0x40
// gives 0x12000040. Callers keep the operand within 24 bits.
constexpr uint32_t WordA(uint8_t kind, uint32_t operand) {
    return (static_cast<uint32_t>(kind) << 24) | operand;
}

// Only file and line, without the column; used in the notes written beside each node.
std::string Where(const SourcePos& pos) { return pos.file + ":" + std::to_string(pos.line); }

// Names a form in node notes and in error messages; the final "?" is reached only for a value
// outside the listed enumerators.
const char* FormName(Form form) {
    switch (form) {
        case Form::Bytes: return "bytes";
        case Form::Wide: return "wide";
        case Form::Ints: return "ints";
        case Form::Computed: return "computed";
        case Form::Sequence: return "sequence";
        case Form::Guarded: return "guarded";
        case Form::Guard: return "guard";
        case Form::SwitchValue: return "switch value";
        case Form::SwitchString: return "switch string";
        case Form::SwitchPrinterData: return "switch printer-data";
        case Form::SwitchSystem: return "switch system";
        case Form::SwitchMasked: return "switch masked";
        case Form::Use: return "use";
    }
    return "?";
}

// The narrowest node kind that holds every value, tried in the engine's order.
uint8_t NarrowestIntKind(const std::vector<int64_t>& values) {
    // True when every value lies in [low, high]; for an empty list it is true, so a leaf with no
    // integers gets NK_INT8.
    auto all = [&values](int64_t low, int64_t high) {
        return std::all_of(values.begin(), values.end(), [=](int64_t v) { return v >= low && v <= high; });
    };
    // Signed ranges are tried before unsigned ones of the same width: {-1, 200} fails int8 (200)
    // and uint8 (-1), and fits int16.
    if (all(-128, 127)) return xrb::NK_INT8;
    if (all(0, 255)) return xrb::NK_UINT8;
    if (all(-32768, 32767)) return xrb::NK_INT16;
    if (all(0, 65535)) return xrb::NK_UINT16;
    return xrb::NK_INT32;
}

// A pool in which leaves of one node kind with equal data share one copy. Data of different
// kinds is never shared, even where the bytes agree.
template <typename T>
class SharedPool {
public:
    // Holds a reference to one of the image's vectors, which must outlive the pool.
    explicit SharedPool(std::vector<T>& storage) : storage_(storage) {}

    // Returns the offset of the first copy of (kind, data), appending the data only the first
    // time. With an empty pool, adding {1,2} as NK_INT8 gives 0, adding it again gives 0, and
    // adding it as NK_UINT8 gives 2. Empty data is never stored and gets offset 0, as a count of
    // zero reads nothing.
    uint32_t Add(uint8_t kind, const std::vector<T>& data) {
        if (data.empty()) return 0;
        const auto [it, added] = offsets_.emplace(std::make_pair(kind, data), static_cast<uint32_t>(storage_.size()));
        if (added) storage_.insert(storage_.end(), data.begin(), data.end());
        return it->second;
    }

private:
    std::vector<T>& storage_;
    // Each key holds its own copy of the data, so the lookup does not depend on the storage
    // vector.
    std::map<std::pair<uint8_t, std::vector<T>>, uint32_t> offsets_;
};

// What stands at one node index: a tree node, or one of a switch's case, mask or text nodes.
struct Slot {
    // Unset marks a slot that was allocated but never filled; Encode throws on it at any index but
    // the root's.
    enum class Role { Unset, Tree, Case, Mask, Text };
    Role role = Role::Unset;
    const Node* node = nullptr;  // the tree node, or the switch that owns the case/mask/text
    // For Case and Text slots, the index into the owning switch's cases; 0 for the other roles.
    size_t caseIndex = 0;
};

// Lays out and encodes one Source; Run moves image_ out, so a builder serves one Run, as
// BuildImage uses it.
class ImageBuilder {
public:
    ImageBuilder(const Source& source, const BuildOptions& options) : source_(source), options_(options) {}

    CompiledImage Run() {
        // CheckItems sets itemCount_ and rootIdsAnswered_, LayOut needs itemCount_, and CheckLets
        // and encoding need the indexes that LayOut assigns, so this order is required.
        CheckItems();
        LayOut();
        CheckLets();
        // Slot i becomes node i, so nodes, nodeOrigins and nodeItems are parallel arrays with one
        // entry per index.
        for (uint32_t i = 0; i < slots_.size(); ++i) {
            image_.nodes.push_back(Encode(i));
            image_.nodeOrigins.push_back(OriginOf(i));
            image_.nodeItems.push_back(ItemNameOf(i));
        }
        image_.unreachedMarks = source_.unreachedMarks;
        BuildIdIndex();
        BuildListTables();
        BuildCommandSets();
        BuildColourTables();
        // Checked after encoding, once the whole node count is known; a larger index would not fit
        // a 24-bit operand.
        if (image_.nodes.size() > kMaxOperand) throw CompileError{SourcePos{}, "too many nodes"};
        return std::move(image_);
    }

private:
    // ---- items and layout -------------------------------------------------------------------

    void CheckItems() {
        for (const Item& item : source_.items) {
            // Positions are unique keys in an ordered map, so later loops visit items in ascending
            // position.
            if (!itemsByPosition_.emplace(item.position, &item).second)
                throw CompileError{item.pos, "item position " + std::to_string(item.position) + " is used twice"};
        }
        if (itemsByPosition_.empty()) throw CompileError{SourcePos{}, "the sources hold no item"};
        // Positions 1 to the highest must all be present unless the build is partial. With
        // positions {1, 2, 4}, position 3 is missing: the error points at item 4, the first item
        // after the gap. A partial build counts one gap and still lays out 4 items.
        const int last = itemsByPosition_.rbegin()->first;
        for (int position = 1; position <= last; ++position) {
            if (itemsByPosition_.count(position)) continue;
            if (!options_.partial)
                throw CompileError{itemsByPosition_.upper_bound(position)->second->pos,
                                   "item position " + std::to_string(position) + " is missing"};
            ++image_.gapItems;
        }
        itemCount_ = static_cast<uint32_t>(last);
        // Run in position order, so rootIdsAnswered_ is complete before BuildIdIndex reads it.
        for (const auto& [position, item] : itemsByPosition_) CheckLeafIds(*item);
    }

    void LayOut() {
        // Slot 0 is the root and slots 1 to N hold the item trees, so item N is always node N.
        slots_.resize(itemCount_ + 1);
        for (uint32_t position = 1; position <= itemCount_; ++position) {
            const auto found = itemsByPosition_.find(static_cast<int>(position));
            if (found != itemsByPosition_.end()) {
                Assign(found->second->tree.get(), position);
            } else {
                // Owned here so that the raw pointers kept in slots_ and indexOf_ stay valid while
                // the builder lives.
                gapPlaceholders_.push_back(std::make_shared<Node>());  // an empty sequence
                Assign(gapPlaceholders_.back().get(), position);
            }
        }
        // All item roots are assigned before any is placed, so their nodes take indexes 1 to N.
        // Each item's descendants are then placed in turn, and the first slot each one uses is
        // recorded for ItemNameOf. Place receives the Node, not the Slot, so slots_ may grow while
        // it runs.
        for (uint32_t position = 1; position <= itemCount_; ++position) {
            firstPlacedSlot_.push_back(static_cast<uint32_t>(slots_.size()));
            Place(*slots_[position].node);
        }
    }

    // The name of the item whose placing laid out the node: item N is node N, and the nodes
    // placed below items are laid out item by item.
    std::string ItemNameOf(uint32_t index) const {
        // Example: with 3 items and firstPlacedSlot_ {4, 6, 6}, index 5 gives position 1. Index 6
        // gives position 3, because item 2 placed nothing. Index 0 and gap positions find no item
        // and give "".
        uint32_t position = index;
        if (index > itemCount_) {
            const auto after = std::upper_bound(firstPlacedSlot_.begin(), firstPlacedSlot_.end(), index);
            position = static_cast<uint32_t>(after - firstPlacedSlot_.begin());
        }
        const auto item = itemsByPosition_.find(static_cast<int>(position));
        return item != itemsByPosition_.end() ? item->second->name : "";
    }

    // Appends count Unset slots in one block, so a parent can reach its children as operand + i.
    uint32_t Allocate(size_t count) {
        const auto first = static_cast<uint32_t>(slots_.size());
        slots_.resize(slots_.size() + count);
        return first;
    }

    void Assign(const Node* node, uint32_t index) {
        // A node may have only one index. Reusing a subtree as a child therefore throws here, and
        // case targets are checked beforehand so that they can be shared.
        if (!indexOf_.emplace(node, index).second)
            throw CompileError{node->pos, std::string("this ") + FormName(node->form) +
                                              " is placed as a child in two places; a shared subtree can "
                                              "only be shared as a case target"};
        slots_[index] = Slot{Slot::Role::Tree, node, 0};
    }

    void Place(const Node& node) {
        // Leaves and any other form have no nodes below them, so nothing is placed for them.
        if (node.form == Form::Sequence || node.form == Form::Guarded || node.form == Form::Guard) {
            PlaceChildren(node);
        } else if (IsSwitch(node.form)) {
            PlaceSwitch(node);
        }
    }

    void PlaceChildren(const Node& node) {
        // All children get consecutive indexes before any grandchild is placed; FirstIndex and the
        // engine's operand + i walk both rely on this.
        const uint32_t first = Allocate(node.children.size());
        for (size_t i = 0; i < node.children.size(); ++i) {
            const Node& child = *node.children[i];
            if (child.form == Form::Guard && node.form != Form::Guarded)
                throw CompileError{child.pos, "a guard stands only in a guarded list"};
            Assign(&child, first + static_cast<uint32_t>(i));
        }
        for (const NodePtr& child : node.children) Place(*child);
    }

    void PlaceSwitch(const Node& node) {
        // A masked switch's mask node sits immediately before its case block; EncodeTree points
        // the switch at it by taking one from FirstCaseIndex.
        if (node.form == Form::SwitchMasked) slots_[Allocate(1)] = Slot{Slot::Role::Mask, &node, 0};
        const uint32_t firstCase = Allocate(node.cases.size());
        caseBlock_[&node] = firstCase;
        for (size_t i = 0; i < node.cases.size(); ++i) slots_[firstCase + i] = Slot{Slot::Role::Case, &node, i};
        for (size_t i = 0; i < node.cases.size(); ++i) {
            if (node.cases[i].kind != Case::Kind::Text) continue;
            // Text cases each get a text node after the whole case block. Example: a masked switch
            // with cases [value, text, default] placed at slot k has its mask at k, cases at k+1
            // to k+3 and the text node at k+4.
            const uint32_t text = Allocate(1);
            slots_[text] = Slot{Slot::Role::Text, &node, i};
            textNodeOf_[{&node, i}] = text;
        }
        std::vector<const Node*> newTargets;
        for (const Case& value : node.cases) {
            const Node* target = value.target.get();
            if (target->form == Form::Guard) throw CompileError{target->pos, "a guard cannot be a case target"};
            // A target that already has an index, whether shared between cases or placed earlier,
            // keeps it and is not placed again.
            if (indexOf_.count(target)) continue;
            Assign(target, Allocate(1));
            newTargets.push_back(target);
        }
        // New targets are placed only after all of them are assigned, so each switch's targets sit
        // in one run of indexes.
        for (const Node* target : newTargets) Place(*target);
    }

    void CheckLets() {
        for (const auto& [name, let] : source_.lets) {
            // Any let whose tree never got an index is unused; NamedNode can therefore rely on
            // every let having an index.
            if (!indexOf_.count(let.tree.get())) throw CompileError{let.pos, "'" + name + "' is never used"};
        }
    }

    // ---- checks over the trees --------------------------------------------------------------

    void CheckLeafIds(const Item& item) {
        std::vector<const Node*> leaves = ReachableNodes(std::vector<const Node*>{item.tree.get()});
        // Keeps only the leaf nodes among those ReachableNodes returns for the item's tree.
        std::erase_if(leaves, [](const Node* node) { return !IsLeaf(node->form); });
        const std::set<uint32_t> entered(item.enters.begin(), item.enters.end());
        const std::set<uint32_t> atRoot(source_.rootEnters.begin(), source_.rootEnters.end());
        std::set<uint32_t> answered;
        for (const Node* leaf : leaves) {
            // Each leaf's ID must be entered by its item or at the root, and every ID the item
            // enters needs at least one leaf. Root IDs answered here are recorded for
            // BuildIdIndex.
            if (!entered.count(leaf->id) && !atRoot.count(leaf->id))
                throw CompileError{leaf->pos, "leaf for ID " + IdText(leaf->id) + " in item '" + item.name +
                                                  "', which does not enter it"};
            answered.insert(leaf->id);
            if (atRoot.count(leaf->id)) rootIdsAnswered_.insert(leaf->id);
        }
        for (uint32_t id : item.enters) {
            if (!answered.count(id))
                throw CompileError{item.pos, "item '" + item.name + "' enters ID " + IdText(id) +
                                                 " but has no leaf for it"};
        }
    }

    // ---- encoding ---------------------------------------------------------------------------

    CompiledNode Encode(uint32_t index) {
        if (index == 0) {
            // The root is a sequence whose operand is 1 and whose count is the item count, so it
            // walks every item in position order.
            if (itemCount_ > kMaxCount) throw CompileError{SourcePos{}, fmt::format("{} items; the root holds at most {}", itemCount_, kMaxCount)};
            return CompiledNode{WordA(xrb::NK_SEQUENCE, 1), KeyCount(0, static_cast<uint16_t>(itemCount_)), "root sequence"};
        }
        const Slot& slot = slots_[index];
        switch (slot.role) {
            case Slot::Role::Tree: return EncodeTree(*slot.node);
            case Slot::Role::Case: return EncodeCase(*slot.node, slot.caseIndex);
            case Slot::Role::Mask: return EncodeMask(*slot.node);
            case Slot::Role::Text: return EncodeText(*slot.node, slot.caseIndex);
            case Slot::Role::Unset: break;
        }
        throw CompileError{SourcePos{}, "internal error: node " + std::to_string(index) + " left empty"};
    }

    // Where the node at an index was written: its tree node, or the case that made a case or text node.
    SourcePos OriginOf(uint32_t index) const {
        // The root was written nowhere, so it gets an empty position.
        if (index == 0) return SourcePos{};
        const Slot& slot = slots_[index];
        if (slot.role == Slot::Role::Case || slot.role == Slot::Role::Text) return slot.node->cases[slot.caseIndex].pos;
        return slot.node->pos;
    }

    uint32_t FirstIndex(const Node& node) const {
        // A childless node gets operand 0 with count 0; otherwise the first child's index, the
        // start of its consecutive block.
        if (node.children.empty()) return 0;
        return indexOf_.at(node.children.front().get());
    }

    static uint16_t Count(const Node& node, size_t count) {
        if (count > kMaxCount) throw CompileError{node.pos, fmt::format("{} elements; a node holds at most {}", count, kMaxCount)};
        return static_cast<uint16_t>(count);
    }

    // The first case node of a switch (after its mask node, for a masked switch).
    uint32_t FirstCaseIndex(const Node& node) const { return caseBlock_.at(&node); }

    CompiledNode EncodeTree(const Node& node) {
        const std::string note = std::string(FormName(node.form)) + "  " + Where(node.pos);
        const auto key = static_cast<uint16_t>(node.key);
        switch (node.form) {
            case Form::Sequence:
                return {WordA(xrb::NK_SEQUENCE, FirstIndex(node)), KeyCount(0, Count(node, node.children.size())), note};
            case Form::Guarded:
                return {WordA(xrb::NK_GUARDED_LIST, FirstIndex(node)), KeyCount(key, Count(node, node.children.size())), note};
            case Form::Guard:
                return {WordA(xrb::NK_GUARD, FirstIndex(node)), KeyCount(key, Count(node, node.children.size())), note};
            case Form::SwitchValue:
                return {WordA(xrb::NK_SWITCH_VALUE, FirstCaseIndex(node)), KeyCount(key, Count(node, node.cases.size())), note};
            case Form::SwitchString:
                return {WordA(xrb::NK_SWITCH_STRING, FirstCaseIndex(node)), KeyCount(key, Count(node, node.cases.size())), note};
            case Form::SwitchPrinterData:
                return {WordA(xrb::NK_SWITCH_PRINTER_DATA, FirstCaseIndex(node)), KeyCount(key, Count(node, node.cases.size())), note};
            case Form::SwitchSystem:
                return {WordA(xrb::NK_SWITCH_SYSTEM, FirstCaseIndex(node)), KeyCount(key, Count(node, node.cases.size())), note};
            case Form::SwitchMasked:
                // Points at the mask node, one index before the cases; EncodeMask then points on
                // to the first case.
                return {WordA(xrb::NK_SWITCH_MASKED, FirstCaseIndex(node) - 1), KeyCount(key, Count(node, node.cases.size())), note};
            default:
                return EncodeLeaf(node, note);
        }
    }

    CompiledNode EncodeLeaf(const Node& node, const std::string& note) {
        const auto id = static_cast<uint16_t>(node.id);
        switch (node.form) {
            case Form::Bytes:
                return {WordA(xrb::NK_BYTES, PoolOffset(node, textPool_.Add(xrb::NK_BYTES, node.bytes))),
                        KeyCount(id, Count(node, node.bytes.size())), note};
            // The appended 0 byte is part of the count: 3 text bytes are stored as 4 with count 4.
            // As NK_WIDE_TEXT they never share with equal NK_BYTES data.
            case Form::Wide: {
                std::vector<uint8_t> text = node.bytes;
                text.push_back(0);
                return {WordA(xrb::NK_WIDE_TEXT, PoolOffset(node, textPool_.Add(xrb::NK_WIDE_TEXT, text))),
                        KeyCount(id, Count(node, text.size())), note};
            }
            case Form::Ints: return EncodeInts(node, note);
            // A computed leaf reads no pool: its operand is 0 and the count field holds the
            // selector.
            case Form::Computed: return {WordA(xrb::NK_COMPUTED, 0), KeyCount(id, node.selector), note};
            default: break;
        }
        throw CompileError{node.pos, "internal error: unexpected node"};
    }

    CompiledNode EncodeInts(const Node& node, const std::string& note) {
        // The narrowing casts below keep each value exactly for the chosen kind: -5 as NK_INT16 is
        // stored as 0xFFFB and read back signed.
        const uint8_t kind = NarrowestIntKind(node.ints);
        const uint32_t b = KeyCount(static_cast<uint16_t>(node.id), Count(node, node.ints.size()));
        uint32_t offset = 0;
        if (kind == xrb::NK_INT8 || kind == xrb::NK_UINT8) {
            std::vector<uint8_t> data;
            for (int64_t v : node.ints) data.push_back(static_cast<uint8_t>(v));
            // 8-bit integers share textPool with byte leaves but are keyed by their own kind, so
            // they never share one copy.
            offset = textPool_.Add(kind, data);
        } else if (kind == xrb::NK_INT16 || kind == xrb::NK_UINT16) {
            std::vector<uint16_t> data;
            for (int64_t v : node.ints) data.push_back(static_cast<uint16_t>(v));
            offset = int16Pool_.Add(kind, data);
        } else {
            std::vector<int32_t> data;
            for (int64_t v : node.ints) data.push_back(static_cast<int32_t>(v));
            offset = int32Pool_.Add(kind, data);
        }
        return {WordA(kind, PoolOffset(node, offset)), b, note};
    }

    // Rejects offsets that would overflow into the kind byte.
    static uint32_t PoolOffset(const Node& node, uint32_t offset) {
        if (offset > kMaxOperand) throw CompileError{node.pos, "pool offset beyond 24 bits"};
        return offset;
    }

    CompiledNode EncodeCase(const Node& owner, size_t caseIndex) {
        const Case& value = owner.cases[caseIndex];
        const uint32_t target = indexOf_.at(value.target.get());
        const std::string note = "case  " + Where(value.pos);
        switch (value.kind) {
            case Case::Kind::Value:
                // Word b holds the case value itself; a negative value is stored as its
                // two's-complement bits.
                return {WordA(xrb::NK_CASE, target), static_cast<uint32_t>(value.value), note};
            case Case::Kind::Default: return {WordA(xrb::NK_CASE_DEFAULT, target), 0, note};
            // Word b holds the index of this case's text node, assigned in PlaceSwitch.
            case Case::Kind::Text: return {WordA(xrb::NK_CASE_STRING, target), textNodeOf_.at({&owner, caseIndex}), note};
            case Case::Kind::Range: {
                const std::vector<int32_t> pair = {static_cast<int32_t>(value.value), static_cast<int32_t>(value.high)};
                // A range stores its low and high values as a pair in int32Pool, keyed as
                // NK_CASE_RANGE so it is shared only with equal ranges.
                return {WordA(xrb::NK_CASE_RANGE, target), int32Pool_.Add(xrb::NK_CASE_RANGE, pair), note};
            }
        }
        throw CompileError{value.pos, "internal error: unknown case"};
    }

    CompiledNode EncodeMask(const Node& owner) {
        return {WordA(xrb::NK_MASK, FirstCaseIndex(owner)), static_cast<uint32_t>(owner.mask), "mask  " + Where(owner.pos)};
    }

    CompiledNode EncodeText(const Node& owner, size_t caseIndex) {
        const Case& value = owner.cases[caseIndex];
        const std::vector<uint8_t> text(value.text.begin(), value.text.end());
        // Case texts go into their own pool with no terminating zero, apart from leaf text; their
        // key field is 0.
        const uint32_t offset = matchTextPool_.Add(xrb::NK_BYTES, text);
        return {WordA(xrb::NK_BYTES, PoolOffset(owner, offset)), KeyCount(0, Count(owner, text.size())),
                "case text  " + Where(value.pos)};
    }

    // ---- tables -----------------------------------------------------------------------------

    void BuildIdIndex() {
        // Keyed by ID, so image_.ids comes out in ascending order with idNodes beside it. A
        // duplicate reports the new place, with a note at the first.
        std::map<uint32_t, std::pair<uint32_t, SourcePos>> entries;
        auto add = [&entries](uint32_t id, uint32_t node, const SourcePos& pos) {
            const auto [it, added] = entries.emplace(id, std::make_pair(node, pos));
            if (!added) throw CompileError{pos, "ID " + IdText(id) + " is entered twice", it->second.second, "first entered here"};
        };
        for (uint32_t id : source_.rootEnters) {
            // An ID entered at the root must be answered by some item leaf unless the build is
            // partial; such IDs start at node 0.
            if (!rootIdsAnswered_.count(id) && !options_.partial)
                throw CompileError{source_.rootEntersPos, "no leaf answers ID " + IdText(id)};
            add(id, 0, source_.rootEntersPos);
        }
        for (const auto& [position, item] : itemsByPosition_) {
            // Item IDs start at the item's node, which is its position.
            for (uint32_t id : item->enters) add(id, static_cast<uint32_t>(position), item->pos);
        }
        for (const auto& [id, entry] : entries) {
            image_.ids.push_back(static_cast<uint16_t>(id));
            image_.idNodes.push_back(entry.first);
        }
    }

    void BuildListTables() {
        std::set<uint16_t> types;
        for (const ListType& list : source_.listTypes) {
            if (!types.insert(list.type).second) throw CompileError{list.pos, "list type " + std::to_string(list.type) + " given twice"};
            std::set<uint16_t> values;
            // Types and values within a type must be unique. Starts are offsets into the parallel
            // value and attribute arrays: types with 2 and 3 candidates get starts 0 and 2.
            if (list.candidates.size() > kMaxCount)
                throw CompileError{list.pos, fmt::format("{} candidates; a list type holds at most {}", list.candidates.size(), kMaxCount)};
            image_.listTypes.push_back(list.type);
            image_.listCounts.push_back(static_cast<uint16_t>(list.candidates.size()));
            image_.listStarts.push_back(static_cast<uint32_t>(image_.listValues.size()));
            for (const ListCandidate& candidate : list.candidates) {
                if (!values.insert(candidate.value).second)
                    throw CompileError{list.pos, "value " + std::to_string(candidate.value) + " listed twice in one type"};
                image_.listValues.push_back(candidate.value);
                image_.listAttributes.push_back(candidate.attribute);
            }
        }
    }

    uint32_t NamedNode(const std::string& name, const SourcePos& pos) const {
        // Item names are searched first, in position order, and give the item's node; after them
        // come lets.
        for (const auto& [position, item] : itemsByPosition_) {
            if (item->name == name) return static_cast<uint32_t>(position);
        }
        const auto let = source_.lets.find(name);
        if (let == source_.lets.end()) throw CompileError{pos, "'" + name + "' names no item or let"};
        return indexOf_.at(let->second.tree.get());
    }

    void BuildCommandSets() {
        std::set<uint16_t> ids;
        for (const CommandSet& set : source_.commandSets) {
            if (!ids.insert(set.id).second) throw CompileError{set.pos, "command set " + std::to_string(set.id) + " given twice"};
            if (set.pieces.size() > kMaxCount)
                throw CompileError{set.pos, fmt::format("{} pieces; a command set holds at most {}", set.pieces.size(), kMaxCount)};
            // Pieces are appended in set order, and firstPiece records where each set's pieces
            // begin in commandPieces.
            image_.commandSets.push_back({set.id, static_cast<uint16_t>(set.pieces.size()),
                                          static_cast<uint32_t>(image_.commandPieces.size())});
            for (const std::string& piece : set.pieces) image_.commandPieces.push_back(NamedNode(piece, set.pos));
        }
    }

    void BuildColourTables() {
        static constexpr uint32_t kRowSizes[4] = {xrb::kColourRowSizeA, xrb::kColourRowSizeB, xrb::kColourRowSizeC,
                                                  xrb::kColourRowSizeD};
        // All rows are stored before any key is checked, so keys may name rows that come later in
        // the sources.
        for (const ColourRow& row : source_.colourRows) {
            // Table letter 'A' maps to 0; each row must have exactly its table's row size.
            const int table = row.table - 'A';
            if (row.bytes.size() != kRowSizes[table])
                throw CompileError{row.pos, std::string("a row of colour table ") + row.table + " has " +
                                                std::to_string(kRowSizes[table]) + " bytes, this one " +
                                                std::to_string(row.bytes.size())};
            image_.colourRows[table].insert(image_.colourRows[table].end(), row.bytes.begin(), row.bytes.end());
            ++image_.colourRowCounts[table];
        }
        std::set<std::vector<int64_t>> combinations;
        for (const ColourKey& key : source_.colourKeys) {
            // No two records may share the same five keys.
            if (!combinations.insert(std::vector<int64_t>(key.keys, key.keys + 5)).second)
                throw CompileError{key.pos, "two colour records have the same five keys"};
            for (int table = 0; table < 4; ++table) {
                if (key.rows[table] >= image_.colourRowCounts[table])
                    throw CompileError{key.pos, std::string("colour table ") + static_cast<char>('A' + table) +
                                                    " has no row " + std::to_string(key.rows[table])};
            }
            // Each record is nine int16 values: five keys, then four row indexes passed through
            // uint16 so indexes up to 65535 survive; emit divides by 9 and prints the last four as
            // unsigned.
            for (int64_t k : key.keys) image_.colourKeys.push_back(static_cast<int16_t>(k));
            for (int64_t r : key.rows) image_.colourKeys.push_back(static_cast<int16_t>(static_cast<uint16_t>(r)));
        }
    }

    const Source& source_;
    const BuildOptions& options_;
    // Declared before the pools, so it is constructed before they bind references to its vectors.
    CompiledImage image_;
    std::map<int, const Item*> itemsByPosition_;
    uint32_t itemCount_ = 0;
    std::vector<Slot> slots_;
    // Every placed node and its index; case targets are looked up here by EncodeCase.
    std::map<const Node*, uint32_t> indexOf_;
    // For each switch, the index of its first case node.
    std::map<const Node*, uint32_t> caseBlock_;
    // For each (switch, case index) of a text case, the index of its text node.
    std::map<std::pair<const Node*, size_t>, uint32_t> textNodeOf_;
    // Root-entered IDs that some item leaf answers.
    std::set<uint32_t> rootIdsAnswered_;
    std::vector<NodePtr> gapPlaceholders_;
    std::vector<uint32_t> firstPlacedSlot_;  // for item positions 1, 2, ...: the first slot placing it allocated
    SharedPool<uint8_t> textPool_{image_.textPool};
    SharedPool<uint8_t> matchTextPool_{image_.matchTextPool};
    SharedPool<uint16_t> int16Pool_{image_.int16Pool};
    SharedPool<int32_t> int32Pool_{image_.int32Pool};
};

}  // namespace

// A fresh builder for each call, since Run moves the image out of it.
CompiledImage BuildImage(const Source& source, const BuildOptions& options) {
    return ImageBuilder(source, options).Run();
}

}  // namespace xrbc
