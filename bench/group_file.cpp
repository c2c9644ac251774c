/*
 * Turns each group's queries, with their full settings and recorded answers, into JSON, and writes
 * them out together with the frozen clock and the fill byte. Add appends one group per call, in
 * call order, and Save writes everything collected so far as one line.
 */
#include "bench/group_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fmt/format.h>

namespace xrb::bench {
namespace {

using nlohmann::json;

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string hex;
    for (uint8_t byte : bytes) hex += fmt::format("{:02x}", byte);
    return hex;
}

json QueryJson(const Query& query) {
    const Answer& a = query.answer;
    json printerData = json::object();
    for (const auto& [number, value] : query.printerData) printerData[std::to_string(number)] = value;
    // Values and strings go out as whole slot arrays, unset slots included, so a reader needs no
    // slot numbers; printer-data numbers become decimal string keys.
    return {{"library", query.library},
            {"id", query.id},
            {"values", query.values},
            {"strings", query.stringStorage},
            {"printerData", printerData},
            {"answer",
             {{"sizingStatus", a.sizingStatus}, {"neededSize", a.neededSize}, {"status", a.status},
              {"sizeOut", a.sizeOut}, {"bytes", Hex(a.bytes)}}}};
}

}  // namespace

void GroupFile::Add(const std::string& name, const std::vector<const Query*>& queries) {
    json list = json::array();
    std::transform(queries.begin(), queries.end(), std::back_inserter(list),
                   [](const Query* query) { return QueryJson(*query); });
    groups_.push_back({{"name", name}, {"queries", std::move(list)}});
}

void GroupFile::Save(const std::filesystem::path& file) const {
    // The clock goes out as an array of six numbers, from year to second.
    const FrozenClock& c = kFrozenClock;
    const json document{{"clock", {c.year, c.month, c.day, c.hour, c.minute, c.second}},
                        {"fill", kAnswerFill},
                        {"groups", groups_}};
    std::ofstream out(file);
    // Throws when the file cannot be opened or the write fails, since the stream then tests false.
    if (!(out << document.dump() << '\n')) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace xrb::bench
