/*
 * Renders a Report as aligned text or as JSON, and sums up an answer in one line. Each text line
 * is a label padded to kLabelWidth followed by its text. Rows breaks long lists into lines and
 * indents the later lines under that text column. The answer's route decides whether
 * CompositeLines or CompositeJson takes a composite value apart; otherwise Decode supplies the
 * text, integers and hex. StatusMeaning gives every status a sentence for both renderers.
 */
#include "tools/xrbq/report.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <sstream>

#include "tools/xrbq/composite_decode.h"
#include "tools/xrbq/decode.h"

namespace xrb::xrbq {

namespace {

constexpr size_t kHexPerRow = 16;
constexpr size_t kIntsPerRow = 8;
// The width of the label column; Rows indents the later lines by the same width, so they line up
// under the text.
constexpr int kLabelWidth = 9;

std::string HexId(uint32_t id) {
    char text[16];
    // Uppercase hex with at least four digits, so 300 gives 0x012C, while IDs above 0xFFFF print
    // more digits.
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(id));
    return text;
}

std::string HexByte(uint8_t byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(byte));
    return text;
}

// Only these two statuses carry a size word worth showing.
bool HasSize(int32_t status) { return status == DBR_OK || status == DBR_MORE_DATA; }

// Items joined by `separator`, `perRow` to a line, later lines indented under the first.
template <typename Items, typename Format>
std::string Rows(const Items& items, size_t perRow, const char* separator, Format format) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        // With 20 bytes and 16 to a row, bytes 0 to 15 go on the first line separated by spaces,
        // then a newline and 9 spaces come before byte 16.
        if (i > 0 && i % perRow == 0) {
            out += '\n';
            out.append(kLabelWidth, ' ');
        } else if (i > 0) {
            out += separator;
        }
        out += format(items[i]);
    }
    return out;
}

std::string HexLine(const std::vector<uint8_t>& bytes) {
    // A row length of SIZE_MAX never breaks, so all the bytes stay on one line.
    return Rows(bytes, std::numeric_limits<size_t>::max(), " ", HexByte);
}

void AddLine(std::ostringstream& out, const char* label, const std::string& text) {
    out << std::left << std::setw(kLabelWidth) << label << text << '\n';
}

// The lines of a composite answer taken apart, or none for a plain value.
std::vector<std::string> CompositeLines(const Report& report) {
    const std::vector<uint8_t>& bytes = report.answer.value;
    switch (report.route) {
        case AnswerRoute::AttributeList: return ListEntryLines(DecodeListEntries(bytes));
        case AnswerRoute::CommandSet: return CommandLines(DecodeCommands(bytes));
        case AnswerRoute::ColourRecord: return ColourRecordLines(bytes);
        // The Tree route has nothing to take apart, so callers fall back to Decode.
        case AnswerRoute::Tree: break;
    }
    return {};
}

void AddBlock(std::ostringstream& out, const char* label, const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) AddLine(out, i == 0 ? label : "", lines[i]);
}

void AddValueLines(std::ostringstream& out, const Report& report) {
    const std::vector<uint8_t>& bytes = report.answer.value;
    // Composite decoding happens only under Auto; a format asked for explicitly shows the plain
    // forms even for a composite route.
    if (report.format == OutputFormat::Auto) {
        if (const auto lines = CompositeLines(report); !lines.empty()) {
            AddBlock(out, "decoded", lines);
            // A composite value always shows its hex under the decoded block, and Decode is
            // skipped.
            AddLine(out, "hex", Rows(bytes, kHexPerRow, " ", HexByte));
            return;
        }
    }
    const DecodedValue value = Decode(bytes, report.format);
    if (value.text) AddLine(out, "text", QuoteText(*value.text));
    if (value.ints) {
        const auto decimal = [](int32_t n) { return std::to_string(n); };
        AddLine(out, "ints", Rows(*value.ints, kIntsPerRow, ", ", decimal));
    }
    if (value.hex) {
        // An empty value asked for as hex prints "(none)" rather than an empty field.
        AddLine(out, "hex", bytes.empty() ? "(none)" : Rows(bytes, kHexPerRow, " ", HexByte));
    }
    if (!value.note.empty()) AddLine(out, "note", value.note);
}

nlohmann::ordered_json CompositeJson(const Report& report) {
    const std::vector<uint8_t>& bytes = report.answer.value;
    switch (report.route) {
        case AnswerRoute::AttributeList: return ListEntriesJson(DecodeListEntries(bytes));
        case AnswerRoute::CommandSet: return CommandsJson(DecodeCommands(bytes));
        case AnswerRoute::ColourRecord: return ColourRecordJson(bytes);
        case AnswerRoute::Tree: break;
    }
    // A Tree route yields JSON null, and RenderJson asks for it only on the other routes.
    return nullptr;
}

constexpr const char* CompositeKey(AnswerRoute route) {
    switch (route) {
        case AnswerRoute::AttributeList: return "entries";
        case AnswerRoute::CommandSet: return "commands";
        case AnswerRoute::ColourRecord: return "colourRecord";
        case AnswerRoute::Tree: break;
    }
    // The empty key for Tree is never used, because RenderJson adds a composite key only off the
    // Tree route.
    return "";
}

}  // namespace

std::string AnswerSummary(const Answer& answer, AnswerRoute route) {
    std::string out(tools::StatusName(answer.status));
    // The size is added only for OK and MORE_DATA, and the value is summed up only for OK.
    if (HasSize(answer.status)) out.append(" ").append(std::to_string(answer.sizeWord)).append(" bytes");
    if (answer.status != DBR_OK) return out;
    Report report;
    report.answer = answer;
    report.route = route;
    // A scratch report carries only the answer and the route, which is all CompositeLines reads.
    std::vector<std::string> lines = CompositeLines(report);
    if (lines.empty()) {
        const DecodedValue value = Decode(answer.value, OutputFormat::Auto);
        if (value.text) lines.push_back(QuoteText(*value.text));
        if (value.ints) lines.push_back(Rows(*value.ints, std::numeric_limits<size_t>::max(), ", ", [](int32_t n) { return std::to_string(n); }));
        // Hex stands in only when the value is neither text nor integers. For example, OK with the
        // 4 bytes 07 00 00 00 gives the status name, " 4 bytes", then ": 7".
        if (!value.text && !value.ints) lines.push_back(HexLine(answer.value));
    }
    // The first line follows ": ", and each later line follows " | ", so the summary stays on a
    // single line.
    for (size_t i = 0; i < lines.size(); ++i) out += (i == 0 ? ": " : " | ") + lines[i];
    return out;
}

std::string ErrorJson(std::string_view kind, const std::string& message) {
    nlohmann::ordered_json json;
    json["status"] = kind;
    json["message"] = message;
    // The trailing newline ends the JSON document's line on the output.
    return json.dump() + "\n";
}

std::string_view StatusMeaning(int32_t status) {
    switch (status) {
        case DBR_OK: return "the value was written to the buffer";
        case DBR_NOT_FOUND:
            return "the ID lies outside this accessor's range, or nothing in its tree answers it under these "
                   "settings";
        case DBR_MORE_DATA: return "the buffer is missing or too small; the size word holds the bytes needed";
        case DBR_NO_ENTRY:
            return "the ID lies in this accessor's range, but the library has no item with that ID";
        case DBR_FAILED:
            return "the image is malformed, memory ran out, a platform service failed, or this library "
                   "lacks the tables the query needs";
        case DBR_NO_STRING_PARAM: return "the walk reads a string slot that the context does not have";
        case DBR_NO_VALUE_PARAM: return "the walk reads a value slot that the context does not have";
        case DBR_NO_PRINTER_DATA:
            return "the walk reads a printer configuration value, but the context has no printer";
        default: return "not a status code of these libraries";
    }
}

std::string RenderText(const Report& report) {
    const Answer& answer = report.answer;
    std::ostringstream out;
    AddLine(out, "library", report.library + "  " + report.libraryPath);
    AddLine(out, "query",
            std::string(report.internal ? "internal" : tools::TitleOf(report.database)) + " ID " +
                std::to_string(report.id) + " (" + HexId(report.id) + ")" +
                (report.internal ? ", answered by xrbq's walk of the image: no accessor asks it" : ""));
    AddLine(
        out, "status",
        std::string(tools::StatusName(answer.status)) + " (" + std::to_string(answer.status) + ")");
    // Every status other than OK gets its meaning line, including MORE_DATA.
    if (answer.status != DBR_OK) AddLine(out, "meaning", std::string(StatusMeaning(answer.status)));
    if (HasSize(answer.status)) {
        AddLine(out, "size",
                std::to_string(answer.sizeWord) +
                    (answer.status == DBR_OK ? " bytes" : " bytes needed"));
    }
    if (answer.status == DBR_OK) AddValueLines(out, report);
    // An empty explanation adds no lines, because AddBlock writes one line per entry.
    AddBlock(out, "explain", report.explanation);
    return out.str();
}

std::string RenderJson(const Report& report) {
    const Answer& answer = report.answer;
    nlohmann::ordered_json json;
    json["library"] = report.library;
    json["path"] = report.libraryPath;
    json["database"] = report.internal ? "internal" : tools::ToString(report.database);
    json["id"] = report.id;
    json["status"] = {{"name", tools::StatusName(answer.status)},
                      {"code", answer.status},
                      {"message", StatusMeaning(answer.status)}};
    // `size` is null when the status carries no size word.
    json["size"] = HasSize(answer.status) ? nlohmann::ordered_json(answer.sizeWord) : nullptr;
    json["value"] = nullptr;
    if (answer.status == DBR_OK) {
        // JSON always carries the hex, whatever Decode's `hex` flag says, and the text as UTF-8
        // rather than escaped. A composite route adds its decoded form under its key in every
        // format.
        const DecodedValue value = Decode(answer.value, report.format);
        nlohmann::ordered_json decoded = nlohmann::ordered_json::object();
        if (value.text) decoded["text"] = ToUtf8(*value.text);
        if (value.ints) decoded["ints"] = *value.ints;
        decoded["hex"] = HexLine(answer.value);
        if (!value.note.empty()) decoded["note"] = value.note;
        if (report.route != AnswerRoute::Tree) decoded[CompositeKey(report.route)] = CompositeJson(report);
        json["value"] = std::move(decoded);
    }
    // The explanation key appears only when there are explanation lines.
    if (!report.explanation.empty()) json["explanation"] = report.explanation;
    return json.dump() + "\n";
}

}  // namespace xrb::xrbq
