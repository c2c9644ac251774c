// Composite answers taken apart for a person: the 20-byte entries of an attribute list, the
// printer commands of a command set, the four rows of a colour record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace xrb::xrbq {

// One entry of an attribute list; a word the query left as the caller's buffer held it (the
// fill xrbq puts there) is empty.
struct ListEntry {
    std::optional<uint32_t> item, attribute, extra1, extra2, defaultMark;
};
std::vector<ListEntry> DecodeListEntries(const std::vector<uint8_t>& bytes);

// One printer command (ESC and what follows) or a run of text between commands.
struct CommandPiece {
    std::string command;  // "ESC (p", "ESC @", ...; empty for text
    std::vector<uint8_t> data;
    std::string text;
};
std::vector<CommandPiece> DecodeCommands(const std::vector<uint8_t>& bytes);

// Text lines describing a decoded composite answer, and the same as JSON.
std::vector<std::string> ListEntryLines(const std::vector<ListEntry>& entries);
std::vector<std::string> CommandLines(const std::vector<CommandPiece>& commands);
std::vector<std::string> ColourRecordLines(const std::vector<uint8_t>& bytes);
nlohmann::ordered_json ListEntriesJson(const std::vector<ListEntry>& entries);
nlohmann::ordered_json CommandsJson(const std::vector<CommandPiece>& commands);
nlohmann::ordered_json ColourRecordJson(const std::vector<uint8_t>& bytes);

}  // namespace xrb::xrbq
