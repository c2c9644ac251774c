#include "tools/xrbq/report.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <sstream>

#include "tools/xrbq/decode.h"

namespace xrb::xrbq {

namespace {

constexpr size_t kHexPerRow = 16;
constexpr size_t kIntsPerRow = 8;
constexpr int kLabelWidth = 9;

std::string HexId(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(id));
    return text;
}

std::string HexByte(uint8_t byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(byte));
    return text;
}

bool HasSize(int32_t status) { return status == DBR_OK || status == DBR_MORE_DATA; }

// Items joined by `separator`, `perRow` to a line, later lines indented under the first.
template <typename Items, typename Format>
std::string Rows(const Items& items, size_t perRow, const char* separator, Format format) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i % perRow == 0 ? "\n" + std::string(kLabelWidth, ' ') : separator;
        out += format(items[i]);
    }
    return out;
}

std::string HexLine(const std::vector<uint8_t>& bytes) {
    return Rows(bytes, std::numeric_limits<size_t>::max(), " ", HexByte);
}

void AddLine(std::ostringstream& out, const char* label, const std::string& text) {
    out << std::left << std::setw(kLabelWidth) << label << text << '\n';
}

void AddValueLines(std::ostringstream& out, const Report& report) {
    const std::vector<uint8_t>& bytes = report.answer.value;
    const DecodedValue value = Decode(bytes, report.format);
    if (value.text) AddLine(out, "text", QuoteText(*value.text));
    if (value.ints) {
        const auto decimal = [](int32_t n) { return std::to_string(n); };
        AddLine(out, "ints", Rows(*value.ints, kIntsPerRow, ", ", decimal));
    }
    if (value.hex) {
        AddLine(out, "hex", bytes.empty() ? "(none)" : Rows(bytes, kHexPerRow, " ", HexByte));
    }
    if (!value.note.empty()) AddLine(out, "note", value.note);
}

}  // namespace

std::string RenderText(const Report& report) {
    const Answer& answer = report.answer;
    std::ostringstream out;
    AddLine(out, "library", report.library + "  " + report.libraryPath);
    AddLine(out, "query",
            std::string(tools::TitleOf(report.database)) + " ID " +
                std::to_string(report.id) + " (" + HexId(report.id) + ")");
    AddLine(
        out, "status",
        std::string(tools::StatusName(answer.status)) + " (" + std::to_string(answer.status) + ")");
    if (HasSize(answer.status)) {
        AddLine(out, "size",
                std::to_string(answer.sizeWord) +
                    (answer.status == DBR_OK ? " bytes" : " bytes needed"));
    }
    if (answer.status == DBR_OK) AddValueLines(out, report);
    return out.str();
}

std::string RenderJson(const Report& report) {
    const Answer& answer = report.answer;
    nlohmann::ordered_json json;
    json["library"] = report.library;
    json["path"] = report.libraryPath;
    json["database"] = tools::ToString(report.database);
    json["id"] = report.id;
    json["status"] = {{"name", tools::StatusName(answer.status)}, {"code", answer.status}};
    json["size"] = HasSize(answer.status) ? nlohmann::ordered_json(answer.sizeWord) : nullptr;
    json["value"] = nullptr;
    if (answer.status == DBR_OK) {
        const DecodedValue value = Decode(answer.value, report.format);
        nlohmann::ordered_json decoded = nlohmann::ordered_json::object();
        if (value.text) decoded["text"] = ToUtf8(*value.text);
        if (value.ints) decoded["ints"] = *value.ints;
        decoded["hex"] = HexLine(answer.value);
        if (!value.note.empty()) decoded["note"] = value.note;
        json["value"] = std::move(decoded);
    }
    return json.dump() + "\n";
}

}  // namespace xrb::xrbq
