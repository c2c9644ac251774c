#include "tools/xrbq/space_run.h"

#include <cstdio>
#include <set>
#include <stdexcept>

#include "tools/loader/library.h"
#include "tools/xrbq/content.h"
#include "tools/xrbq/host_session.h"
#include "tools/xrbq/report.h"
#include "tools/xrbq/settings_space.h"
#include "tools/xrbq/trace.h"

namespace xrb::xrbq {

namespace {

// Values up to this size are written out; longer ones as their size and a checksum.
constexpr size_t kLongestValueInFull = 32;

std::string ValueText(const std::vector<uint8_t>& value) {
    char text[32];
    if (value.size() > kLongestValueInFull) {
        uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a
        for (const uint8_t byte : value) hash = (hash ^ byte) * 0x100000001b3u;
        std::snprintf(text, sizeof text, "fnv1a64:%016llx", static_cast<unsigned long long>(hash));
        return text;
    }
    std::string out;
    for (const uint8_t byte : value) {
        std::snprintf(text, sizeof text, "%02x", byte);
        out += text;
    }
    return out.empty() ? "-" : out;
}

std::string GoldenLine(const Request& request, const Answer& answer) {
    std::string line = std::to_string(request.id) + " " + SettingsAsOptions(request) + " => " +
                       std::string(tools::StatusName(answer.status));
    if (answer.status == DBR_OK || answer.status == DBR_MORE_DATA) line.append(" ").append(std::to_string(answer.sizeWord));
    if (answer.status == DBR_OK) line.append(" ").append(ValueText(answer.value));
    return line;
}

bool SameAnswer(const Answer& a, const Answer& b) {
    return a.status == b.status && a.sizeWord == b.sizeWord && a.value == b.value;
}

Request SpaceBase(const Request& request) {
    Request base = request;
    if (!base.time) base.time = kSpaceEnvironment.time;
    if (!base.measurement) base.measurement = kSpaceEnvironment.measurement;
    return base;
}

TraceEnvironment EnvironmentOf(const Request& request) { return {*request.time, *request.measurement}; }

tools::Library OpenLibrary(const LibraryChoice& choice) {
    return choice.kind ? tools::Library::Open(*choice.kind) : tools::Library::Open(choice.path);
}

std::vector<uint32_t> IdsToRun(const Request& request, const std::vector<const Content*>& contents) {
    if (request.idGiven) return {request.id};
    std::set<uint32_t> ids;
    for (const Content* content : contents) {
        for (const uint32_t id : AnsweredIds(*content)) ids.insert(id);
    }
    return {ids.begin(), ids.end()};
}

void Warn(std::ostream& errors, const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) errors << "xrbq: warning: " << warning << '\n';
}

}  // namespace

int RunSpace(const Request& request, std::ostream& out, std::ostream& errors) {
    const Request base = SpaceBase(request);
    const tools::Library library = OpenLibrary(base.library);
    const Content content = Content::ForLibrary(library.path());
    const TraceEnvironment environment = EnvironmentOf(base);
    size_t differences = 0;
    for (const uint32_t id : IdsToRun(base, {&content})) {
        const auto database = tools::DatabaseForId(id);
        const tools::Accessor accessor = database ? library.accessor(*database) : nullptr;
        if (accessor == nullptr) throw std::runtime_error("the library has no accessor for ID " + std::to_string(id));
        Request asked = base;
        asked.id = id;
        asked.database = *database;
        for (const Request& point : EnumerateSettings(content, database, id, asked, environment).points) {
            std::vector<std::string> warnings;
            const Answer answer = AskLibrary(accessor, point, warnings);
            Warn(errors, warnings);
            RequestSettings settings(point, content.kernelMode());
            const TracedAnswer traced = TraceQuery(content, database, id, settings, environment, point.bufferSize);
            if (!SameAnswer(answer, traced.answer)) {
                ++differences;
                const AnswerRoute route = RouteOf(*database, static_cast<uint16_t>(id));
                errors << "xrbq: the explanation differs from the library: " << id << " " << SettingsAsOptions(point)
                       << "\n  library:     " << AnswerSummary(answer, route)
                       << "\n  explanation: " << AnswerSummary(traced.answer, route) << '\n';
            }
            out << GoldenLine(point, answer) << '\n';
        }
    }
    if (differences == 0) return kExitOk;
    errors << "xrbq: " << differences << " explanation(s) differ from the library\n";
    return kExitStatus;
}

int RunDiff(const Request& request, std::ostream& out, std::ostream& errors) {
    const Request base = SpaceBase(request);
    const tools::Library library = OpenLibrary(base.library);
    const tools::Library other = tools::Library::Open(base.otherLibrary);
    const Content content = Content::ForLibrary(library.path());
    std::optional<Content> otherContent;
    try {
        otherContent = Content::ForLibrary(other.path());
    } catch (const std::runtime_error& error) {
        errors << "xrbq: note: " << error.what() << "; the settings space is this build's alone\n";
    }
    std::vector<const Content*> contents = {&content};
    if (otherContent) contents.push_back(&*otherContent);
    const TraceEnvironment environment = EnvironmentOf(base);
    size_t differences = 0;
    for (const uint32_t id : IdsToRun(base, contents)) {
        const auto database = tools::DatabaseForId(id);
        const tools::Accessor mine = database ? library.accessor(*database) : nullptr;
        const tools::Accessor theirs = database ? other.accessor(*database) : nullptr;
        if (mine == nullptr || theirs == nullptr) continue;
        Request asked = base;
        asked.id = id;
        asked.database = *database;
        std::set<std::string> seen;
        for (const Content* source : contents) {
            for (const Request& point : EnumerateSettings(*source, database, id, asked, environment).points) {
                const std::string options = SettingsAsOptions(point);
                if (!seen.insert(options).second) continue;
                std::vector<std::string> warnings;
                const Answer a = AskLibrary(mine, point, warnings);
                const Answer b = AskLibrary(theirs, point, warnings);
                Warn(errors, warnings);
                if (SameAnswer(a, b)) continue;
                ++differences;
                const AnswerRoute route = RouteOf(*database, static_cast<uint16_t>(id));
                out << id << " " << options << "\n  " << library.path() << ": " << AnswerSummary(a, route) << "\n  "
                    << other.path() << ": " << AnswerSummary(b, route) << '\n';
            }
        }
    }
    errors << "xrbq: " << differences << " answer(s) differ\n";
    return differences == 0 ? kExitOk : kExitStatus;
}

}  // namespace xrb::xrbq
