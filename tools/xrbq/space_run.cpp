/*
 * Runs the settings space of one ID, or of every answered ID, against built libraries. RunSpace
 * asks the library at each point that EnumerateSettings yields, traces the same point again
 * through RequestSettings and TraceQuery, prints one line per answer and reports where library and
 * trace disagree. RunDiff enumerates each ID's space from both builds' content, asks both
 * libraries at every distinct point and prints only the points where they differ. Both start from
 * SpaceBase, which fills the clock and measurement that EnvironmentOf then dereferences.
 */
#include "tools/xrbq/space_run.h"

#include <cstdio>
#include <nlohmann/json.hpp>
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

// The four-character buffer holds the two digits and the terminator.
std::string HexBytes(const std::vector<uint8_t>& value) {
    std::string out;
    char text[4];
    for (const uint8_t byte : value) {
        std::snprintf(text, sizeof text, "%02x", byte);
        out += text;
    }
    return out;
}

// Values of up to 32 bytes are written in hex, and an empty one as "-" so that the line still has
// a word there. A 33-byte value becomes "fnv1a64:" followed by 16 hex digits.
std::string ValueText(const std::vector<uint8_t>& value) {
    char text[32];
    if (value.size() > kLongestValueInFull) {
        uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a
        for (const uint8_t byte : value) hash = (hash ^ byte) * 0x100000001b3u;
        std::snprintf(text, sizeof text, "fnv1a64:%016llx", static_cast<unsigned long long>(hash));
        return text;
    }
    const std::string out = HexBytes(value);
    return out.empty() ? "-" : out;
}

// Produces "ID options => STATUS", then the size for DBR_OK and DBR_MORE_DATA, then the value for
// DBR_OK alone.
std::string GoldenLine(const Request& request, const Answer& answer) {
    std::string line = std::to_string(request.id) + " " + SettingsAsOptions(request) + " => " +
                       std::string(tools::StatusName(answer.status));
    if (answer.status == DBR_OK || answer.status == DBR_MORE_DATA) line.append(" ").append(std::to_string(answer.sizeWord));
    if (answer.status == DBR_OK) line.append(" ").append(ValueText(answer.value));
    return line;
}

// An answer as JSON: the size with DBR_OK and DBR_MORE_DATA, the bytes with DBR_OK.
nlohmann::ordered_json AnswerJson(const Answer& answer) {
    nlohmann::ordered_json json = {{"status", tools::StatusName(answer.status)}};
    if (answer.status == DBR_OK || answer.status == DBR_MORE_DATA) json["size"] = answer.sizeWord;
    if (answer.status == DBR_OK) json["value"] = HexBytes(answer.value);
    return json;
}

// The JSON form keeps the key order id, settings, status, size, value, because ordered_json keeps
// insertion order and update appends the answer's keys.
std::string SpaceLine(const Request& request, const Answer& answer, bool json) {
    if (!json) return GoldenLine(request, answer);
    nlohmann::ordered_json line = {{"id", request.id}, {"settings", SettingsAsOptions(request)}};
    line.update(AnswerJson(answer));
    return line.dump();
}

// The text form gives the ID and options, then one line per library path with its answer decoded
// by the route of the point's database and ID. The JSON form lists the two answers in the order
// mine, theirs. Both forms end in a newline, unlike SpaceLine, whose caller adds one.
std::string DiffLines(const Request& point, const tools::Library& mine, const Answer& a, const tools::Library& theirs,
                      const Answer& b, bool json) {
    const std::string options = SettingsAsOptions(point);
    if (json) {
        return nlohmann::ordered_json{{"id", point.id}, {"settings", options}, {"answers", {AnswerJson(a), AnswerJson(b)}}}
                   .dump() +
               '\n';
    }
    const AnswerRoute route = RouteOf(point.database, static_cast<uint16_t>(point.id));
    return std::to_string(point.id) + " " + options + "\n  " + mine.path() + ": " + AnswerSummary(a, route) + "\n  " +
           theirs.path() + ": " + AnswerSummary(b, route) + '\n';
}

// The kernel-mode library exports no accessor beyond Root and Drv, and its image says so too.
std::string KindOf(const tools::Library& library, const Content& content) {
    // Both signs must agree: if either points to user mode, the library counts as user-mode.
    const bool kernel = library.accessor(tools::DatabaseName::LM) == nullptr && content.kernelMode();
    return kernel ? "the kernel-mode library" : "the user-mode library";
}

// Two libraries of different kinds are refused unless --across-kinds was given.
void RequireSameKind(const Request& request, const tools::Library& mine, const Content& myContent,
                     const tools::Library& theirs, const Content& theirContent) {
    const std::string myKind = KindOf(mine, myContent);
    const std::string theirKind = KindOf(theirs, theirContent);
    if (myKind == theirKind || request.acrossKinds) return;
    throw std::runtime_error(theirs.path() + " is " + theirKind + ", " + mine.path() + " " + myKind +
                             ": name the same kind with --library, or give --across-kinds to compare them");
}

// Status, reported size and bytes must all match.
bool SameAnswer(const Answer& a, const Answer& b) {
    return a.status == b.status && a.sizeWord == b.sizeWord && a.value == b.value;
}

// Dereferences time and measurement unchecked, so the request must have passed through SpaceBase.
TraceEnvironment EnvironmentOf(const Request& request) { return {*request.time, *request.measurement}; }

// Without an ID, takes the union of every content's answered IDs, sorted and without duplicates,
// so a diff also covers IDs that only one build answers.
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

// Fills only what the command line left out; a given time or measurement is kept.
Request SpaceBase(const Request& request) {
    Request base = request;
    if (!base.time) base.time = kSpaceEnvironment.time;
    if (!base.measurement) base.measurement = kSpaceEnvironment.measurement;
    return base;
}

tools::Library OpenLibrary(const LibraryChoice& choice) {
    return choice.kind ? tools::Library::Open(*choice.kind, choice.model) : tools::Library::Open(choice.path);
}

// One line per point goes to `out`; trace mismatches go to `errors` and decide the exit code.
int RunSpace(const Request& request, std::ostream& out, std::ostream& errors) {
    const Request base = SpaceBase(request);
    const tools::Library library = OpenLibrary(base.library);
    const Content content = Content::ForLibrary(library.path());
    const TraceEnvironment environment = EnvironmentOf(base);
    size_t differences = 0;
    for (const uint32_t id : IdsToRun(base, {&content})) {
        const auto database = tools::DatabaseForId(id);
        const tools::Accessor accessor = database ? library.accessor(*database) : nullptr;
        // An ID without an accessor ends the whole run here, whereas RunDiff skips such an ID.
        if (accessor == nullptr) throw std::runtime_error("the library has no accessor for ID " + std::to_string(id));
        Request asked = base;
        asked.id = id;
        asked.database = *database;
        // Throws std::runtime_error when an ID's space grows past kMaxSettingsPerId.
        for (const Request& point : EnumerateSettings(content, database, id, asked, environment).points) {
            std::vector<std::string> warnings;
            const Answer answer = AskLibrary(accessor, point, warnings);
            Warn(errors, warnings);
            // The enumeration traced through ForkingSettings; this second trace reads the finished
            // point as the library would, through RequestSettings, so it checks that route as
            // well.
            RequestSettings settings(point, content.kernelMode());
            const TracedAnswer traced = TraceQuery(content, database, id, settings, environment, point.bufferSize);
            if (!SameAnswer(answer, traced.answer)) {
                ++differences;
                const AnswerRoute route = RouteOf(*database, static_cast<uint16_t>(id));
                errors << "xrbq: the explanation differs from the library: " << id << " " << SettingsAsOptions(point)
                       << "\n  library:     " << AnswerSummary(answer, route)
                       << "\n  explanation: " << AnswerSummary(traced.answer, route) << '\n';
            }
            // The answer line is printed even when it differs from the trace.
            out << SpaceLine(point, answer, base.json) << '\n';
        }
    }
    // The exit code counts only trace mismatches, not non-OK statuses.
    if (differences == 0) return kExitOk;
    errors << "xrbq: " << differences << " explanation(s) differ from the library\n";
    return kExitStatus;
}

int RunDiff(const Request& request, std::ostream& out, std::ostream& errors) {
    const Request base = SpaceBase(request);
    const tools::Library library = OpenLibrary(base.library);
    const tools::Library other = tools::Library::Open(base.otherLibrary);
    const Content content = Content::ForLibrary(library.path());
    // Without the other build's image its settings space is unknown: the answers it adds or
    // changes would go unseen, and "0 differ" would claim more than was compared.
    const Content otherContent = Content::ForLibrary(other.path());
    RequireSameKind(base, library, content, other, otherContent);
    const std::vector<const Content*> contents = {&content, &otherContent};
    const TraceEnvironment environment = EnvironmentOf(base);
    size_t differences = 0;
    for (const uint32_t id : IdsToRun(base, contents)) {
        const auto database = tools::DatabaseForId(id);
        const tools::Accessor mine = database ? library.accessor(*database) : nullptr;
        const tools::Accessor theirs = database ? other.accessor(*database) : nullptr;
        // An ID that either library cannot answer is skipped without notice.
        if (mine == nullptr || theirs == nullptr) continue;
        Request asked = base;
        asked.id = id;
        asked.database = *database;
        // Keyed by the options text, so a point that both contents produce is asked only once.
        std::set<std::string> seen;
        for (const Content* source : contents) {
            for (const Request& point : EnumerateSettings(*source, database, id, asked, environment).points) {
                const std::string options = SettingsAsOptions(point);
                if (!seen.insert(options).second) continue;
                std::vector<std::string> warnings;
                const Answer a = AskLibrary(mine, point, warnings);
                // Both asks add to one warnings list, which is printed after both.
                const Answer b = AskLibrary(theirs, point, warnings);
                Warn(errors, warnings);
                if (SameAnswer(a, b)) continue;
                ++differences;
                out << DiffLines(point, library, a, other, b, base.json);
            }
        }
    }
    // The count is printed even when it is zero.
    errors << "xrbq: " << differences << " answer(s) differ\n";
    return differences == 0 ? kExitOk : kExitStatus;
}

}  // namespace xrb::xrbq
