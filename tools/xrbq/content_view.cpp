/*
 * Shows what an image holds for an ID as an indented text tree or a Graphviz DOT graph, and lists
 * every known ID with its answer kind and the slots it reads. TreeBuilder walks image nodes from
 * the ID's IdIndex start and keeps only branches that end in a leaf keyed by that ID. ItemTree
 * uses it directly for tree answers, or builds a heading with one subtree per part for attribute
 * lists and command sets; colour records get a single heading. AppendText and AppendDot then walk
 * the finished ViewNode tree. RenderList joins AnswerKind with EnumerateSettings and, for JSON,
 * TraceQuery over every settings point.
 */
#include "tools/xrbq/content_view.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>

#include "tools/xrbq/settings_space.h"

namespace xrb::xrbq {

namespace {

// Build gives up below this depth, so a cycle in the node graph ends instead of recursing forever;
// such a branch simply drops out of the tree.
constexpr uint32_t kMaxDepth = 64;
// Leaves list at most this many values before summarising.
constexpr size_t kPreviewElements = 8;

// One node of the tree as shown: an image node, or a heading of a composite ID.
struct ViewNode {
    // Set for image nodes, which Where and the DOT names use; empty for headings.
    std::optional<uint32_t> index;
    std::string label;
    std::string edge;  // the case or guard that leads here from the parent
    bool leaf = false;
    std::vector<ViewNode> children;
};

// At least four uppercase hex digits, for example 42 gives "0x002A".
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// Keeps printable ASCII except quote and backslash and writes every other byte as \xNN, so the
// result can sit inside double quotes.
std::string Escaped(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            out.push_back(c);
        } else {
            char text[8];
            std::snprintf(text, sizeof text, "\\x%02x", byte);
            out += text;
        }
    }
    return out;
}

class TreeBuilder {
public:
    TreeBuilder(const Content& content, uint16_t id) : image_(content.image()), id_(id) {}

    std::optional<ViewNode> Build(uint32_t index, uint32_t depth = 0) const {
        DbNode node;
        // Depth is checked before anything else, and every index is checked against nodeCount
        // before it is read.
        if (depth > kMaxDepth || image_.nodes == nullptr || index >= image_.nodeCount) return std::nullopt;
        node = image_.nodes[index];
        switch (node.kind()) {
            case NK_SEQUENCE: return Container(index, node, "sequence", depth);
            case NK_GUARD: return Container(index, node, "guard " + std::to_string(node.key()), depth);
            case NK_GUARDED_LIST:
                return Container(index, node, "guarded list on value slot " + std::to_string(node.key()), depth);
            case NK_SWITCH_VALUE: return Switch(index, node.operand(), node.count(), "switch on value slot " + std::to_string(node.key()), depth);
            case NK_SWITCH_MASKED: {
                // The masked switch's operand is a second node whose `b` holds the mask and whose
                // operand is the first case, for example "switch on value slot 3 & 0xFF".
                if (node.operand() >= image_.nodeCount) return std::nullopt;
                const DbNode mask = image_.nodes[node.operand()];
                char text[64];
                std::snprintf(text, sizeof text, "switch on value slot %u & 0x%X", node.key(), mask.b);
                return Switch(index, mask.operand(), node.count(), text, depth);
            }
            case NK_SWITCH_PRINTER_DATA:
                return Switch(index, node.operand(), node.count(), "switch on printer-data number " + std::to_string(node.key()), depth);
            case NK_SWITCH_SYSTEM:
                return Switch(index, node.operand(), node.count(), "switch on system value " + Hex(node.key()), depth);
            case NK_SWITCH_STRING:
                return Switch(index, node.operand(), node.count(), "switch on string slot " + std::to_string(node.key()), depth);
            default:
                // Leaves of other IDs and unknown kinds give nothing, which is how the tree is
                // pruned to the asked ID.
                if (node.key() != id_ || !IsLeaf(node.kind())) return std::nullopt;
                return ViewNode{index, LeafLabel(node), {}, true, {}};
        }
    }

private:
    // Relies on the leaf kinds NK_BYTES through NK_WIDE_TEXT being numbered back to back.
    static bool IsLeaf(uint8_t kind) { return (kind >= NK_BYTES && kind <= NK_WIDE_TEXT) || kind == NK_COMPUTED; }

    std::optional<ViewNode> Container(uint32_t index, DbNode node, std::string label, uint32_t depth) const {
        ViewNode view{index, std::move(label), {}, false, {}};
        // Children sit at consecutive indices starting at the operand.
        for (uint32_t i = 0; i < node.count(); ++i) {
            auto child = Build(node.operand() + i, depth + 1);
            if (!child) continue;
            // This index read is reached only after Build succeeded, which already checked it
            // against nodeCount; a guard under a guarded list gets an edge such as "slot 4 = 2"
            // from the list's key and the guard's key.
            if (node.kind() == NK_GUARDED_LIST && image_.nodes[node.operand() + i].kind() == NK_GUARD) {
                child->edge = "slot " + std::to_string(node.key()) + " = " + std::to_string(image_.nodes[node.operand() + i].key());
            }
            view.children.push_back(std::move(*child));
        }
        // A container whose children all dropped out vanishes too, so empty branches never reach
        // the output.
        if (view.children.empty()) return std::nullopt;
        return view;
    }

    std::string CaseLabel(DbNode caseNode) const {
        switch (caseNode.kind()) {
            // The case value is `b` read as signed, so 0xFFFFFFFF prints as "case -1".
            case NK_CASE: return "case " + std::to_string(static_cast<int32_t>(caseNode.b));
            case NK_CASE_DEFAULT: return "default";
            case NK_CASE_RANGE:
                // A range takes two consecutive int32 pool entries at `b`; the 64-bit sum keeps a
                // `b` near the top of uint32_t from wrapping past the bounds check.
                if (image_.int32Pool == nullptr || uint64_t{caseNode.b} + 2 > image_.int32Count) return "range ?";
                return "range " + std::to_string(image_.int32Pool[caseNode.b]) + ".." +
                       std::to_string(image_.int32Pool[caseNode.b + 1]);
            case NK_CASE_STRING: {
                if (caseNode.b >= image_.nodeCount) return "case ?";
                const DbNode text = image_.nodes[caseNode.b];
                // A string case points through `b` to a node whose operand and count give the
                // text's offset and length in matchTextPool.
                if (image_.matchTextPool == nullptr || uint64_t{text.operand()} + text.count() > image_.matchTextPoolSize) return "case ?";
                const auto* start = reinterpret_cast<const char*>(image_.matchTextPool + text.operand());
                return "case \"" + Escaped(std::string(start, text.count())) + "\"";
            }
            default: return "kind " + std::to_string(caseNode.kind());
        }
    }

    std::optional<ViewNode> Switch(uint32_t index, uint32_t firstCase, uint16_t count, std::string label, uint32_t depth) const {
        ViewNode view{index, std::move(label), {}, false, {}};
        // Case nodes are consecutive from firstCase, and the loop stops at nodeCount even if
        // `count` reaches further.
        for (uint32_t i = 0; i < count && firstCase + i < image_.nodeCount; ++i) {
            const DbNode caseNode = image_.nodes[firstCase + i];
            // Each case's operand is its target; the case's label becomes the target's edge, and
            // cases leading to no leaf of this ID are left out.
            auto target = Build(caseNode.operand(), depth + 1);
            if (!target) continue;
            target->edge = CaseLabel(caseNode);
            view.children.push_back(std::move(*target));
        }
        if (view.children.empty()) return std::nullopt;
        return view;
    }

    std::string LeafLabel(DbNode leaf) const {
        // For pool leaves, count is the number of elements and operand the offset into the pool
        // the kind selects.
        const uint32_t n = leaf.count();
        const uint32_t at = leaf.operand();
        std::string label = "leaf " + std::to_string(id_) + ": ";
        const auto list = [&](auto element) {
            std::string out;
            for (uint32_t i = 0; i < n && i < kPreviewElements; ++i) out += (i ? ", " : "") + std::to_string(element(i));
            if (n > kPreviewElements) out += ", ... (" + std::to_string(n) + " values)";
            return out;
        };
        // The bounds are computed with 64-bit sums for all three pools, but only the pool the kind
        // uses is checked.
        const bool inText = image_.textPool != nullptr && uint64_t{at} + n <= image_.textPoolSize;
        const bool in16 = image_.int16Pool != nullptr && uint64_t{at} + n <= image_.int16Count;
        const bool in32 = image_.int32Pool != nullptr && uint64_t{at} + n <= image_.int32Count;
        switch (leaf.kind()) {
            case NK_BYTES:
            case NK_WIDE_TEXT:
                if (!inText) break;
                return label + (leaf.kind() == NK_BYTES ? "bytes \"" : "wide text \"") +
                       Escaped(std::string(reinterpret_cast<const char*>(image_.textPool + at), n)) + "\"";
            case NK_INT8:
                if (!inText) break;
                // For example an NK_INT16 leaf with 10 values shows the first 8 and then ", ...
                // (10 values)".
                return label + "ints " + list([&](uint32_t i) { return static_cast<int8_t>(image_.textPool[at + i]); });
            case NK_UINT8:
                if (!inText) break;
                return label + "ints " + list([&](uint32_t i) { return image_.textPool[at + i]; });
            case NK_INT16:
                if (!in16) break;
                return label + "ints " + list([&](uint32_t i) { return static_cast<int16_t>(image_.int16Pool[at + i]); });
            case NK_UINT16:
                if (!in16) break;
                return label + "ints " + list([&](uint32_t i) { return image_.int16Pool[at + i]; });
            case NK_INT32:
                if (!in32) break;
                return label + "ints " + list([&](uint32_t i) { return image_.int32Pool[at + i]; });
            // A computed leaf reads no pool; its count is shown as the selector.
            case NK_COMPUTED: return label + "computed, selector " + std::to_string(n);
            default: break;
        }
        // Reached when the pool the kind needs is missing or too short, or for a leaf kind with no
        // case above.
        return label + "data outside its pool";
    }

    const DatabaseImage& image_;
    uint16_t id_;
};

// The tree of an ID, or of the pieces and IDs a composite ID asks.
ViewNode ItemTree(const Content& content, tools::DatabaseName database, uint16_t id) {
    // Both throws stop the whole rendering: an ID without an IdIndex entry, or one whose tree
    // holds no leaf of its own.
    const auto startTree = [&](uint16_t asked) -> ViewNode {
        const auto start = content.StartNode(asked);
        if (!start) throw std::runtime_error("ID " + std::to_string(asked) + " has no entry in the IdIndex of this library");
        auto tree = TreeBuilder(content, asked).Build(*start);
        if (!tree) throw std::runtime_error("the tree of ID " + std::to_string(asked) + " holds no leaf for it");
        return *tree;
    };
    const std::string title = std::to_string(id) + " (" + Hex(id) + ")";
    switch (RouteOf(database, id)) {
        case AnswerRoute::Tree: return startTree(id);
        case AnswerRoute::AttributeList: {
            ViewNode view{std::nullopt, "attribute list " + title, {}, false, {}};
            const auto asked = InternalIdsAsked(id);
            // When the list does not ask its own ID first, its items come from the side tables, so
            // a heading says so instead of a subtree.
            if (asked.empty() || asked.front() != id) {
                view.children.push_back({std::nullopt, "items: every candidate of its type in the side tables", {}, true, {}});
            }
            // Each asked internal ID gets its own subtree, built with that ID as the leaf key.
            for (const uint16_t other : asked) {
                ViewNode part = startTree(other);
                part.edge = "asks " + std::to_string(other) + " " + InternalIdName(other);
                view.children.push_back(std::move(part));
            }
            return view;
        }
        case AnswerRoute::CommandSet: {
            ViewNode view{std::nullopt, "command set " + title, {}, false, {}};
            const CommandTables& commands = SideTablesOf(content.image()).commands;
            // Every set row is scanned, so several rows with this ID all add pieces, and piece
            // numbering starts at 0 again for each row.
            for (uint32_t row = 0; commands.sets != nullptr && row < commands.setCount; ++row) {
                const CommandSetRow& set = commands.sets[row];
                for (uint32_t piece = 0; set.id == id && piece < set.pieceCount; ++piece) {
                    // 64-bit so firstPiece plus the piece number cannot wrap before the check
                    // against pieceCount.
                    const uint64_t entry = uint64_t{set.firstPiece} + piece;
                    if (commands.pieceNodes == nullptr || entry >= commands.pieceCount) continue;
                    auto part = TreeBuilder(content, COMMAND_ID).Build(commands.pieceNodes[entry]);
                    // A piece whose tree has no COMMAND_ID leaf is still shown, as a leaf at its
                    // node, rather than dropped.
                    if (!part) part = ViewNode{commands.pieceNodes[entry], "no COMMAND_ID leaf", {}, true, {}};
                    part->edge = "piece " + std::to_string(piece);
                    view.children.push_back(std::move(*part));
                }
            }
            return view;
        }
        case AnswerRoute::ColourRecord: {
            // Missing key records count as zero, which picks the "no colour tables" wording.
            const uint32_t records = SideTablesOf(content.image()).colours.keys == nullptr ? 0 : SideTablesOf(content.image()).colours.keyCount;
            const std::string source = records == 0 ? "this library has no colour tables"
                                                    : "the colour tables: " + std::to_string(records) +
                                                          " key records on value slots 4, 9, 5, 8 and 6";
            return {std::nullopt, "colour record " + title + " from " + source, {}, true, {}};
        }
    }
    // Reached only for a route value outside the four cases above, giving an empty node.
    return {};
}

void AppendText(const Content& content, const ViewNode& node, uint32_t depth, std::ostringstream& out) {
    // Two spaces per level, for example "  case 3: leaf 12: ints 1, 2  drv.xrb:40".
    out << std::string(size_t{2} * depth, ' ');
    if (!node.edge.empty()) out << node.edge << ": ";
    out << node.label;
    if (node.index) out << "  " << content.Where(*node.index);
    out << '\n';
    for (const ViewNode& child : node.children) AppendText(content, child, depth + 1, out);
}

std::string DotQuoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Only quote and backslash are escaped; labels reach here already passed through Escaped.
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// Returns the DOT name of the node; image nodes keep their index, headings are numbered.
std::string AppendDot(const Content& content, const ViewNode& node, uint32_t& headings, std::ostringstream& out) {
    // An image node reached along two paths gets the same DOT name both times, so Graphviz draws
    // it once with an edge from each parent; headings are numbered in visit order through the
    // shared counter.
    std::string name = node.index ? "n" + std::to_string(*node.index) : "h" + std::to_string(headings++);
    const std::string label = node.label + (node.index ? "\\n" + content.Where(*node.index) : "");
    out << "  " << name << " [label=" << DotQuoted(label) << (node.leaf ? ", shape=ellipse" : "") << "];\n";
    for (const ViewNode& child : node.children) {
        const std::string childName = AppendDot(content, child, headings, out);
        out << "  " << name << " -> " << childName;
        if (!child.edge.empty()) out << " [label=" << DotQuoted(child.edge) << "]";
        out << ";\n";
    }
    return name;
}

std::string LeafKinds(const ViewNode& node, std::set<std::string>& kinds) {
    // The kind is read back from the label text LeafLabel wrote, taking the part after ": "; any
    // text other than ints, bytes or wide text is counted as computed.
    if (node.leaf && node.label.starts_with("leaf ")) {
        const std::string rest = node.label.substr(node.label.find(": ") + 2);
        kinds.insert(rest.starts_with("ints") ? "ints" : rest.starts_with("bytes") ? "bytes" : rest.starts_with("wide") ? "wide text" : "computed");
    }
    for (const ViewNode& child : node.children) LeafKinds(child, kinds);
    std::string out;
    // The set keeps the names sorted and distinct, for example "bytes/ints"; only the outermost
    // call's joined string is used.
    for (const std::string& kind : kinds) out += (out.empty() ? "" : "/") + kind;
    return out;
}

std::string AnswerKind(const Content& content, tools::DatabaseName database, uint16_t id) {
    // Composite routes are named outright; only tree answers are built, and that can throw as
    // ItemTree does.
    switch (RouteOf(database, id)) {
        case AnswerRoute::AttributeList: return "attribute list";
        case AnswerRoute::CommandSet: return "command set";
        case AnswerRoute::ColourRecord: return "colour record";
        case AnswerRoute::Tree: break;
    }
    std::set<std::string> kinds;
    return LeafKinds(ItemTree(content, database, id), kinds);
}

// The sizes of the answers DBR_OK gives over the settings space, each once, ascending.
std::set<uint32_t> AnswerSizes(const Content& content, std::optional<tools::DatabaseName> database, uint32_t id,
                               const SettingsSpace& space, const TraceEnvironment& environment) {
    std::set<uint32_t> sizes;
    // Each point of the settings space is run as a full query, and only DBR_OK answers count.
    for (const Request& point : space.points) {
        RequestSettings settings(point, content.kernelMode());
        const Answer answer = TraceQuery(content, database, id, settings, environment, std::nullopt).answer;
        // The set both removes duplicates and sorts, so sizes 8, 4, 4 become {4, 8}.
        if (answer.status == DBR_OK) sizes.insert(answer.sizeWord);
    }
    return sizes;
}

std::string Slots(const std::set<uint16_t>& slots) {
    std::string out;
    for (const uint16_t slot : slots) out.append(out.empty() ? "" : ",").append(std::to_string(slot));
    // Slots ascend comma-separated, for example "3,5,9"; none gives "-".
    return out.empty() ? "-" : out;
}

}  // namespace

std::string RenderTree(const Content& content, tools::DatabaseName database, uint16_t id) {
    std::ostringstream out;
    // Exceptions from ItemTree pass straight to the caller.
    AppendText(content, ItemTree(content, database, id), 0, out);
    return out.str();
}

std::string RenderDot(const Content& content, tools::DatabaseName database, uint16_t id) {
    std::ostringstream out;
    // Heading nodes fall back to the box shape set here; leaves override it with an ellipse.
    out << "digraph item_" << id << " {\n  node [shape=box, fontname=\"monospace\"];\n";
    uint32_t headings = 0;
    AppendDot(content, ItemTree(content, database, id), headings, out);
    out << "}\n";
    return out.str();
}

std::string RenderList(const Content& content, const TraceEnvironment& environment, bool json) {
    std::set<uint32_t> ids;
    // A std::set so IDs that are both answered and indexed appear once, in ascending order.
    for (const uint32_t id : AnsweredIds(content)) ids.insert(id);
    for (const uint16_t id : content.IndexedIds()) ids.insert(id);
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    std::ostringstream out;
    char line[160];
    std::snprintf(line, sizeof line, "%-5s %-6s %-8s %-16s %-22s %s\n", "ID", "hex", "database", "answer", "value slots",
                  "string slots");
    out << line;
    for (const uint32_t id : ids) {
        const auto database = tools::DatabaseForId(id);
        const auto item = static_cast<uint16_t>(id);
        // IDs with no database are routed as Drv and named "internal" below.
        const std::string kind = AnswerKind(content, database.value_or(tools::DatabaseName::Drv), item);
        const SettingsSpace space = EnumerateSettings(content, database, id, Request{}, environment);
        const std::string name = database ? std::string(tools::ToString(*database)) : "internal";
        std::string valueSlots = Slots(space.valueSlotsRead);
        // Printer data is appended to the value slots, or replaces the "-" when no value slot is
        // read.
        if (space.readsPrinterData) valueSlots = space.valueSlotsRead.empty() ? "printer data" : valueSlots.append(" +printer data");
        std::snprintf(line, sizeof line, "%-5u %-6s %-8s %-16s %-22s %s\n", id, Hex(id).c_str(), name.c_str(),
                      kind.c_str(), valueSlots.c_str(), Slots(space.stringSlotsRead).c_str());
        out << line;
        items.push_back({{"id", id},
                         {"database", name},
                         {"answer", kind},
                         {"valueSlots", space.valueSlotsRead},
                         {"stringSlots", space.stringSlotsRead},
                         {"printerData", space.readsPrinterData}});
        // Answer sizes are only gathered for JSON, since each ID then runs one query per settings
        // point.
        if (json) items.back()["sizes"] = AnswerSizes(content, database, id, space, environment);
    }
    // The text table is built in both modes, but only one of the two is returned.
    return json ? items.dump() + "\n" : out.str();
}

}  // namespace xrb::xrbq
