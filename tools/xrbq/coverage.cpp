/*
 * Computes which source lines of a library's content the settings space reaches. ReachedNodes
 * traces every ID, or only the one asked, under every point that EnumerateSettings yields, and
 * collects the nodes its steps stand on. CoverageByLine folds the content's node origins into one
 * entry per file and line. RunCoverage then compares each line with the content's "unreached"
 * marks, prints a verdict per line and the totals, and sends problems to `errors`. The base
 * request must carry both a time and a measurement system, since the walk's environment
 * dereferences them.
 */
#include "tools/xrbq/coverage.h"

#include <map>
#include <set>
#include <string>
#include <utility>

#include "tools/loader/library.h"
#include "tools/xrbq/content.h"
#include "tools/xrbq/settings.h"
#include "tools/xrbq/settings_space.h"
#include "tools/xrbq/space_run.h"
#include "tools/xrbq/trace.h"

namespace xrb::xrbq {

namespace {

using SourceLine = std::pair<std::string, uint32_t>;  // file, line

// One entry per source line: `reached` is ORed over every node on that line, and `items` gathers
// their item names, sorted and without duplicates.
struct LineCoverage {
    bool reached = false;
    std::set<std::string> items;  // the items its nodes lie in
};

// Every node some traced walk of the settings space stands on.
std::set<uint32_t> ReachedNodes(const Content& content, const Request& base) {
    const TraceEnvironment environment{*base.time, *base.measurement};
    std::set<uint32_t> reached;
    // With an ID given, only that one is walked; otherwise every ID the content answers.
    const std::vector<uint32_t> ids = base.idGiven ? std::vector<uint32_t>{base.id} : AnsweredIds(content);
    for (const uint32_t id : ids) {
        const auto database = tools::DatabaseForId(id);
        Request asked = base;
        asked.id = id;
        // An ID that maps to no database keeps the base request's database, while the empty
        // optional still goes to the enumeration and the trace.
        if (database) asked.database = *database;
        for (const Request& point : EnumerateSettings(content, database, id, asked, environment).points) {
            // Each point gets its own settings view, built with the content's kernel mode, so the
            // traced walk reads the slots that this point sets.
            RequestSettings settings(point, content.kernelMode());
            for (const TraceStep& step : TraceQuery(content, database, id, settings, environment, point.bufferSize).steps) {
                // Steps that stand on no node add nothing.
                if (step.node) reached.insert(*step.node);
            }
        }
    }
    return reached;
}

std::map<SourceLine, LineCoverage> CoverageByLine(const Content& content, const std::set<uint32_t>& reached) {
    std::map<SourceLine, LineCoverage> lines;
    const std::vector<NodeOrigin>& origins = content.origins();
    // A node's number is its index in `origins`, the same number the trace steps report.
    for (uint32_t node = 0; node < origins.size(); ++node) {
        const NodeOrigin& origin = origins[node];
        if (origin.file.empty() || origin.line == 0) continue;
        LineCoverage& line = lines[{origin.file, origin.line}];
        // With two nodes on the same line where only the second was reached, the line still counts
        // as reached.
        line.reached = line.reached || reached.count(node) > 0;
        if (!origin.item.empty()) line.items.insert(origin.item);
    }
    return lines;
}

std::string ItemsText(const std::set<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    // For {"A", "B"} this gives "items A, B"; a single item gives "item A".
    return items.size() == 1 ? "item " + text : "items " + text;
}

}  // namespace

int RunCoverage(const Request& request, std::ostream& out, std::ostream& errors) {
    const Request base = SpaceBase(request);
    const tools::Library library = OpenLibrary(base.library);
    const Content content = Content::ForLibrary(library.path());
    // An empty node map is an error rather than an empty report, because every line would drop out
    // and the run would pass.
    if (content.origins().empty()) throw std::runtime_error("the node map of " + library.path() + " cannot be read");
    const std::map<SourceLine, LineCoverage> lines = CoverageByLine(content, ReachedNodes(content, base));
    std::map<SourceLine, std::string> marked;
    // If two marks name the same file and line, the later reason overwrites the earlier one.
    for (const UnreachedLine& mark : content.unreachedLines()) marked[{mark.file, mark.line}] = mark.reason;
    size_t reached = 0;
    size_t onPurpose = 0;
    size_t dead = 0;
    size_t stale = 0;
    for (const auto& [where, line] : lines) {
        const std::string place = where.first + ":" + std::to_string(where.second);
        const auto mark = marked.find(where);
        if (line.reached) {
            ++reached;
            out << place << "  reached\n";
            // A reached line without a mark needs nothing more; a marked one is stale, and it
            // counts both as reached and as stale.
            if (mark == marked.end()) continue;
            ++stale;
            errors << "xrbq: " << place << " is marked unreached (" << mark->second << ") but a setting reaches it\n";
        } else if (mark != marked.end()) {
            ++onPurpose;
            out << place << "  unreached on purpose (" << ItemsText(line.items) << "): " << mark->second << '\n';
        } else {
            ++dead;
            out << place << "  dead content (" << ItemsText(line.items) << ")\n";
            errors << "xrbq: " << place << ": no setting reaches this line of " << ItemsText(line.items) << '\n';
        }
    }
    out << "coverage: " << reached << " of " << lines.size() << " content lines reached; " << onPurpose
        << " unreached on purpose, " << dead << " dead\n";
    // The run fails on dead or stale lines only; lines that are unreached on purpose do not fail
    // it.
    return dead == 0 && stale == 0 ? kExitOk : kExitStatus;
}

}  // namespace xrb::xrbq
