#include "tools/xrbc/emit.h"

#include "engine/image.h"
#include "tools/xrbc/item_answers.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include <nlohmann/json.hpp>

namespace xrbc {

namespace {

// Tables are written out only when they hold something; the runtime reads an empty table as absent.
template <typename T>
void EmitArray(std::ostream& out, const char* type, const char* name, const std::vector<T>& values,
               size_t perLine = 16) {
    if (values.empty()) return;
    out << fmt::format("constexpr {} {}[{}] = {{", type, name, values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        if (i % perLine == 0) out << "\n   ";
        out << ' ' << static_cast<int64_t>(values[i]) << ',';
    }
    out << "\n};\n\n";
}

void EmitNodes(std::ostream& out, const CompiledImage& image) {
    out << fmt::format("constexpr DbNode kNodes[{}] = {{\n", image.nodes.size());
    for (size_t i = 0; i < image.nodes.size(); ++i) {
        const CompiledNode& node = image.nodes[i];
        out << fmt::format("    {{0x{:08X}u, 0x{:08X}u}},  // {:4}  {}\n", node.a, node.b, i, node.note);
    }
    out << "};\n\n";
}

void EmitCommandSets(std::ostream& out, const CompiledImage& image) {
    if (image.commandSets.empty()) return;
    out << fmt::format("constexpr CommandSetRow kCommandSets[{}] = {{\n", image.commandSets.size());
    for (const CompiledCommandSet& set : image.commandSets)
        out << fmt::format("    {{.id = {}, .pieceCount = {}, .firstPiece = {}}},\n", set.id, set.pieceCount, set.firstPiece);
    out << "};\n\n";
    EmitArray(out, "uint32_t", "kCommandPieces", image.commandPieces);
}

void EmitColourTables(std::ostream& out, const CompiledImage& image) {
    if (image.colourKeys.empty()) return;
    out << fmt::format("constexpr ColourKeyRecord kColourKeys[{}] = {{\n", image.colourKeys.size() / 9);
    static constexpr const char* kFields[9] = {"slot4Key", "slot9Key", "slot5Key", "slot8Key", "slot6Key",
                                               "rowA",     "rowB",     "rowC",     "rowD"};
    for (size_t i = 0; i < image.colourKeys.size(); i += 9) {
        out << "    {";
        for (size_t k = 0; k < 9; ++k) {
            const int16_t field = image.colourKeys[i + k];
            const std::string value = k < 5 ? fmt::format("{}", field) : fmt::format("{}", static_cast<uint16_t>(field));
            out << fmt::format(".{} = {}{}", kFields[k], value, k < 8 ? ", " : "");
        }
        out << "},\n";
    }
    out << "};\n\n";
    const char* names[4] = {"kColourRowsA", "kColourRowsB", "kColourRowsC", "kColourRowsD"};
    for (int t = 0; t < 4; ++t) EmitArray(out, "uint8_t", names[t], image.colourRows[t]);
}

// Whether the IdIndex may be searched by halves: every ID greater than the one before it.
bool StrictlyAscending(const std::vector<uint16_t>& ids) {
    return std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end();
}

// The IdIndex directory: one span per database block from its lowest ID to its highest, each ID
// with its entry less the block's first entry. None (empty) when the IDs do not ascend strictly,
// or when a block has too many entries for a one-byte offset.
struct IdDirectorySource {
    std::vector<xrb::IdSpan> spans;
    std::vector<uint8_t> offsets;
};

IdDirectorySource BuildIdDirectory(const std::vector<uint16_t>& ids) {
    IdDirectorySource directory;
    if (!StrictlyAscending(ids)) return directory;
    for (size_t first = 0; first < ids.size();) {
        size_t last = first;
        const size_t block = xrb::BlockIndexOfId(ids[first]);
        while (last + 1 < ids.size() && xrb::BlockIndexOfId(ids[last + 1]) == block) ++last;
        if (last - first >= xrb::kNoIdEntry) return {};
        const auto offset = static_cast<uint16_t>(directory.offsets.size());
        directory.spans.push_back({ids[first], static_cast<uint16_t>(ids[last] - ids[first] + 1),
                                   static_cast<uint16_t>(first), offset});
        directory.offsets.resize(offset + directory.spans.back().idCount, xrb::kNoIdEntry);
        for (size_t entry = first; entry <= last; ++entry)
            directory.offsets[offset + ids[entry] - ids[first]] = static_cast<uint8_t>(entry - first);
        first = last + 1;
    }
    return directory;
}

void EmitIdDirectory(std::ostream& out, const IdDirectorySource& directory) {
    if (directory.spans.empty()) return;
    out << fmt::format("constexpr IdSpan kIdSpans[{}] = {{\n", directory.spans.size());
    for (const xrb::IdSpan& span : directory.spans)
        out << fmt::format("    {{.firstId = 0x{:04X}, .idCount = {}, .firstEntry = {}, .firstOffset = {}}},\n",
                           span.firstId, span.idCount, span.firstEntry, span.firstOffset);
    out << "};\n\n";
    EmitArray(out, "uint8_t", "kIdOffsets", directory.offsets, 24);
}

std::string ColourTable(const CompiledImage& image, int table) {
    const char* names[4] = {"kColourRowsA", "kColourRowsB", "kColourRowsC", "kColourRowsD"};
    if (image.colourKeys.empty() || image.colourRows[table].empty()) return "{.rows = nullptr, .rowCount = 0}";
    return fmt::format("{{.rows = {}, .rowCount = {}}}", names[table], image.colourRowCounts[table]);
}

// A table's pointer: its array, or null when it is empty and was not written.
template <typename T>
const char* Pointer(const char* name, const std::vector<T>& values) {
    return values.empty() ? "nullptr" : name;
}

// The side tables of the composite queries, every field named.
void EmitSideTables(std::ostream& out, const CompiledImage& image, const ItemAnswersSource& itemAnswers) {
    out << "constexpr SideTables kSideTables = {\n"
        << fmt::format("    .lists = {{.types = {}, .counts = {}, .starts = {}, .typeCount = {},\n"
                       "              .values = {}, .attributes = {}, .poolCount = {}}},\n",
                       Pointer("kListTypes", image.listTypes), Pointer("kListCounts", image.listCounts),
                       Pointer("kListStarts", image.listStarts), image.listTypes.size(), Pointer("kListValues", image.listValues),
                       Pointer("kListAttributes", image.listAttributes), image.listValues.size())
        << fmt::format("    .commands = {{.sets = {}, .setCount = {}, .pieceNodes = {}, .pieceCount = {}}},\n",
                       Pointer("kCommandSets", image.commandSets), image.commandSets.size(),
                       Pointer("kCommandPieces", image.commandPieces), image.commandPieces.size())
        << fmt::format("    .colours = {{.keys = {}, .keyCount = {},\n                .a = {}, .b = {}, .c = {}, .d = {}}},\n",
                       Pointer("kColourKeys", image.colourKeys), image.colourKeys.size() / 9, ColourTable(image, 0),
                       ColourTable(image, 1), ColourTable(image, 2), ColourTable(image, 3))
        << fmt::format("    .itemAnswers = {},\n", ItemAnswersField(itemAnswers))
        << "};\n\n";
}

// The image with every field named, so that the C++ compiler rejects a field in the wrong place.
void EmitImage(std::ostream& out, const CompiledImage& image, const IdDirectorySource& directory) {
    out << "constexpr DatabaseImage kImage = {\n"
        << fmt::format("    .nodes = {}, .nodeCount = {},\n", Pointer("kNodes", image.nodes), image.nodes.size())
        << fmt::format("    .ids = {}, .idNodes = {}, .idCount = {},\n", Pointer("kIds", image.ids),
                       Pointer("kIdNodes", image.idNodes), image.ids.size())
        << fmt::format("    .textPool = {}, .textPoolSize = {},\n", Pointer("kTextPool", image.textPool), image.textPool.size())
        << fmt::format("    .matchTextPool = {}, .matchTextPoolSize = {},\n", Pointer("kMatchTextPool", image.matchTextPool),
                       image.matchTextPool.size())
        << fmt::format("    .int16Pool = {}, .int16Count = {},\n", Pointer("kInt16Pool", image.int16Pool), image.int16Pool.size())
        << fmt::format("    .int32Pool = {}, .int32Count = {},\n", Pointer("kInt32Pool", image.int32Pool), image.int32Pool.size())
        << "    .sideTables = &kSideTables,\n"
        << fmt::format("    .idsAscending = {},\n", StrictlyAscending(image.ids))
        << fmt::format("    .idDirectory = {{.spans = {}, .spanCount = {}, .offsets = {}, .offsetCount = {}}},\n",
                       Pointer("kIdSpans", directory.spans), directory.spans.size(),
                       Pointer("kIdOffsets", directory.offsets), directory.offsets.size())
        << "};\n\n";
}

}  // namespace

Figures MeasureFigures(const CompiledImage& image) {
    Figures figures;
    figures.nodes = image.nodes.size();
    figures.ids = image.ids.size();
    for (uint16_t id : image.ids) {
        const size_t block = xrb::BlockIndexOfId(id);
        if (block < xrb::kIdBlockCount) ++figures.idsByDatabase[block];
    }
    figures.textPoolBytes = image.textPool.size();
    figures.matchTextPoolBytes = image.matchTextPool.size();
    figures.int16Entries = image.int16Pool.size();
    figures.int32Entries = image.int32Pool.size();
    return figures;
}

std::string DescribeFigures(const std::string& imageName, const Figures& figures) {
    std::string byDatabase;
    for (size_t i = 0; i < xrb::kIdBlockCount; ++i) {
        if (figures.idsByDatabase[i] == 0) continue;
        byDatabase += fmt::format("{}{} {}", byDatabase.empty() ? "" : ", ", figures.idsByDatabase[i], xrb::kIdBlocks[i].name);
    }
    return fmt::format(
        "{}: {} nodes, {} IDs ({}), TextPool {} bytes, MatchTextPool {} bytes, Int16Pool {} entries, "
        "Int32Pool {} entries",
        imageName, figures.nodes, figures.ids, byDatabase, figures.textPoolBytes, figures.matchTextPoolBytes,
        figures.int16Entries, figures.int32Entries);
}

std::string FiguresAsJson(const Figures& figures) {
    nlohmann::json json;
    json["nodes"] = figures.nodes;
    json["ids"] = figures.ids;
    for (size_t i = 0; i < xrb::kIdBlockCount; ++i) json["idsByDatabase"][xrb::kIdBlocks[i].name] = figures.idsByDatabase[i];
    json["textPoolBytes"] = figures.textPoolBytes;
    json["matchTextPoolBytes"] = figures.matchTextPoolBytes;
    json["int16Entries"] = figures.int16Entries;
    json["int32Entries"] = figures.int32Entries;
    return json.dump(2) + "\n";
}

namespace {

// The templates and tables that made a node at its row, innermost first, each where its text
// holds the node.
nlohmann::json ExpansionsAsJson(const SourcePos& origin) {
    nlohmann::json madeBy = nlohmann::json::array();
    for (const Expansion* expansion = origin.expansion.get(); expansion != nullptr; expansion = expansion->outer.get())
        madeBy.push_back({{"what", expansion->what}, {"file", expansion->pos.file}, {"line", expansion->pos.line}});
    return madeBy;
}

}  // namespace

std::string NodeMapAsJson(const CompiledImage& image) {
    nlohmann::json nodes = nlohmann::json::array();
    for (size_t i = 0; i < image.nodes.size(); ++i) {
        const SourcePos& origin = image.nodeOrigins[i];
        nlohmann::json node{{"note", image.nodes[i].note}, {"file", origin.file}, {"line", origin.line}, {"column", origin.column}};
        if (origin.expansion) node["madeBy"] = ExpansionsAsJson(origin);
        if (!image.nodeItems[i].empty()) node["item"] = image.nodeItems[i];
        nodes.push_back(std::move(node));
    }
    nlohmann::json items = nlohmann::json::array();
    for (size_t i = 0; i < image.ids.size(); ++i) items.push_back({{"id", image.ids[i]}, {"node", image.idNodes[i]}});
    nlohmann::json unreached = nlohmann::json::array();
    for (const UnreachedMark& mark : image.unreachedMarks)
        unreached.push_back({{"file", mark.pos.file}, {"line", mark.pos.line}, {"reason", mark.reason}});
    return nlohmann::json{{"nodes", nodes}, {"items", items}, {"unreached", unreached}}.dump(1) + "\n";
}

namespace {

template <typename T>
void DumpTable(std::string& text, const char* name, const std::vector<T>& values) {
    text += fmt::format("{} {}\n", name, values.size());
    for (size_t i = 0; i < values.size(); ++i)
        text += fmt::format("{}{}", static_cast<int64_t>(values[i]), (i % 16 == 15 || i + 1 == values.size()) ? "\n" : " ");
}

}  // namespace

std::string TablesAsText(const CompiledImage& image) {
    std::string text = fmt::format("nodes {}\n", image.nodes.size());
    for (const CompiledNode& node : image.nodes) text += fmt::format("{:08X} {:08X}\n", node.a, node.b);
    DumpTable(text, "ids", image.ids);
    DumpTable(text, "idNodes", image.idNodes);
    text += fmt::format("idsAscending {}\n", StrictlyAscending(image.ids) ? 1 : 0);
    const IdDirectorySource directory = BuildIdDirectory(image.ids);
    text += fmt::format("idSpans {}\n", directory.spans.size());
    for (const xrb::IdSpan& span : directory.spans)
        text += fmt::format("{} {} {} {}\n", span.firstId, span.idCount, span.firstEntry, span.firstOffset);
    DumpTable(text, "idOffsets", directory.offsets);
    DumpTable(text, "textPool", image.textPool);
    DumpTable(text, "matchTextPool", image.matchTextPool);
    DumpTable(text, "int16Pool", image.int16Pool);
    DumpTable(text, "int32Pool", image.int32Pool);
    DumpTable(text, "listTypes", image.listTypes);
    DumpTable(text, "listCounts", image.listCounts);
    DumpTable(text, "listStarts", image.listStarts);
    DumpTable(text, "listValues", image.listValues);
    DumpTable(text, "listAttributes", image.listAttributes);
    text += fmt::format("commandSets {}\n", image.commandSets.size());
    for (const CompiledCommandSet& set : image.commandSets)
        text += fmt::format("{} {} {}\n", set.id, set.pieceCount, set.firstPiece);
    DumpTable(text, "commandPieces", image.commandPieces);
    DumpTable(text, "colourKeys", image.colourKeys);
    for (int table = 0; table < 4; ++table) {
        text += fmt::format("colourRows{} rows {}\n", static_cast<char>('A' + table), image.colourRowCounts[table]);
        DumpTable(text, "bytes", image.colourRows[table]);
    }
    return text;
}

void EmitImageSource(std::ostream& out, const CompiledImage& image, const std::vector<std::string>& sources) {
    out << "// Generated by the content compiler xrbc from";
    for (const std::string& source : sources) out << ' ' << source;
    out << ".\n// Do not edit: change the content source and rebuild.\n\n"
           "#include \"engine/image.h\"\n#include \"queries/side_tables.h\"\n\nnamespace xrb {\n\nnamespace {\n\n";
    EmitNodes(out, image);
    EmitArray(out, "uint16_t", "kIds", image.ids);
    EmitArray(out, "uint32_t", "kIdNodes", image.idNodes);
    const IdDirectorySource directory = BuildIdDirectory(image.ids);
    EmitIdDirectory(out, directory);
    EmitArray(out, "uint8_t", "kTextPool", image.textPool, 24);
    EmitArray(out, "uint8_t", "kMatchTextPool", image.matchTextPool, 24);
    EmitArray(out, "uint16_t", "kInt16Pool", image.int16Pool);
    EmitArray(out, "int32_t", "kInt32Pool", image.int32Pool, 8);
    EmitArray(out, "uint16_t", "kListTypes", image.listTypes);
    EmitArray(out, "uint16_t", "kListCounts", image.listCounts);
    EmitArray(out, "uint32_t", "kListStarts", image.listStarts);
    EmitArray(out, "uint16_t", "kListValues", image.listValues);
    EmitArray(out, "uint32_t", "kListAttributes", image.listAttributes, 8);
    EmitCommandSets(out, image);
    EmitColourTables(out, image);

    const ItemAnswersSource itemAnswers = BuildItemAnswers(image);
    EmitItemAnswers(out, itemAnswers);
    EmitSideTables(out, image, itemAnswers);
    EmitImage(out, image, directory);
    out << "}  // namespace\n\nconst DatabaseImage& LibraryImage() { return kImage; }\n\n}  // namespace xrb\n";
}

}  // namespace xrbc
