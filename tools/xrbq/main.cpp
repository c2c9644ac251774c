// xrbq: asks a model's kernel-mode or user-mode library for an item and prints what it answers;
// explains the answer, shows the content, runs the settings space and compares two builds over it.
#include <ctime>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/loader/library.h"
#include "tools/xrbq/command_line.h"
#include "tools/xrbq/content.h"
#include "tools/xrbq/content_view.h"
#include "tools/xrbq/coverage.h"
#include "tools/xrbq/host_session.h"
#include "tools/xrbq/report.h"
#include "tools/xrbq/settings.h"
#include "tools/xrbq/settings_space.h"
#include "tools/xrbq/space_run.h"
#include "tools/xrbq/trace.h"

namespace {

using namespace xrb;
using namespace xrb::xrbq;

std::string LibraryLabel(const LibraryChoice& choice) {
    if (!choice.kind) return choice.path;
    return *choice.kind == tools::LibraryKind::Kernel ? "kernel" : "user";
}

void Warn(const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) std::cerr << "xrbq: warning: " << problem << '\n';
}

LocalTime Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const auto field = [](int value) { return static_cast<uint16_t>(value); };
    return {field(local.tm_year + 1900), field(local.tm_mon + 1), field(local.tm_mday),
            field(local.tm_hour),        field(local.tm_min),     field(local.tm_sec)};
}

// One line per step, indented by its depth, with the source line of its node.
std::vector<std::string> ExplanationLines(const Content& content, const std::vector<TraceStep>& steps) {
    std::vector<std::string> lines;
    for (const TraceStep& step : steps) {
        std::string line = std::string(2 * step.depth, ' ') + step.text;
        if (step.node) {
            const std::string where = content.Where(*step.node);
            if (step.text.find(where) == std::string::npos) line += "  (" + where + ")";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The clock at its current time and the measurement system at 0, unless the request says
// otherwise: xrbq's own walk reads the world the way the library does.
void FreezeTheWorld(Request& request) {
    if (!request.time) request.time = Now();
    if (!request.measurement) request.measurement = 0;
}

// A report naming the library and the ID asked, in the format the request wants.
Report ReportOf(const Request& request, const tools::Library& library) {
    Report report;
    report.library = LibraryLabel(request.library);
    report.libraryPath = library.path();
    report.id = request.id;
    report.format = request.format;
    return report;
}

// An internal ID has no accessor: the composite queries ask it of the engine directly, and so
// does xrbq's own walk, which gives the answer.
int RunInternalAsk(Request request) {
    const tools::Library library = OpenLibrary(request.library);
    const Content content = Content::ForLibrary(library.path());
    FreezeTheWorld(request);
    Report report = ReportOf(request, library);
    report.internal = true;
    RequestSettings settings(request, content.kernelMode());
    const TracedAnswer traced = TraceQuery(content, std::nullopt, request.id, settings,
                                           {*request.time, *request.measurement}, request.bufferSize);
    report.answer = traced.answer;
    if (request.mode == Mode::Explain) report.explanation = ExplanationLines(content, traced.steps);
    std::cout << (request.json ? RenderJson(report) : RenderText(report));
    return report.answer.status == DBR_OK ? kExitOk : kExitStatus;
}

int RunAsk(Request request) {
    if (request.internal) return RunInternalAsk(request);
    const tools::Library library = OpenLibrary(request.library);
    const tools::Accessor accessor = library.accessor(request.database);
    if (!accessor) {
        throw std::runtime_error(library.path() + " has no accessor for the " +
                                 std::string(tools::ToString(request.database)) + " database");
    }
    std::optional<Content> content;
    if (request.mode == Mode::Explain) {
        content = Content::ForLibrary(library.path());
        // The walk shown must be the one the library takes: both see the same clock and locale.
        FreezeTheWorld(request);
    }
    Report report = ReportOf(request, library);
    report.database = request.database;
    report.route = RouteOf(request.database, static_cast<uint16_t>(request.id));
    std::vector<std::string> warnings;
    report.answer = AskLibrary(accessor, request, warnings);
    if (content) {
        RequestSettings settings(request, content->kernelMode());
        const TracedAnswer traced = TraceQuery(*content, request.database, request.id, settings,
                                               {*request.time, *request.measurement}, request.bufferSize);
        report.explanation = ExplanationLines(*content, traced.steps);
        if (traced.answer.status != report.answer.status || traced.answer.value != report.answer.value) {
            warnings.push_back("the explanation ends in " + AnswerSummary(traced.answer, report.route) +
                               ", the library answered " + AnswerSummary(report.answer, report.route));
        }
    }
    Warn(warnings);
    std::cout << (request.json ? RenderJson(report) : RenderText(report));
    return report.answer.status == DBR_OK ? kExitOk : kExitStatus;
}

int RunContentView(const Request& request) {
    const tools::Library library = OpenLibrary(request.library);
    const Content content = Content::ForLibrary(library.path());
    const auto id = static_cast<uint16_t>(request.id);
    switch (request.mode) {
        case Mode::Tree: std::cout << RenderTree(content, request.database, id); break;
        case Mode::Dot: std::cout << RenderDot(content, request.database, id); break;
        default: std::cout << RenderList(content, kSpaceEnvironment, request.json); break;
    }
    return kExitOk;
}

int Run(const Request& request) {
    switch (request.mode) {
        case Mode::Ask:
        case Mode::Explain: return RunAsk(request);
        case Mode::Tree:
        case Mode::Dot:
        case Mode::List: return RunContentView(request);
        case Mode::Space: return RunSpace(request, std::cout, std::cerr);
        case Mode::Diff: return RunDiff(request, std::cout, std::cerr);
        case Mode::Coverage: return RunCoverage(request, std::cout, std::cerr);
    }
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine commandLine = ReadCommandLine(argc, argv);
    std::cout << commandLine.output;
    std::cerr << commandLine.errors;
    if (!commandLine.request) return commandLine.exitCode;
    try {
        return Run(*commandLine.request);
    } catch (const std::exception& error) {
        const std::string message = "xrbq: " + std::string(error.what());
        if (commandLine.request->json) {
            std::cout << ErrorJson("failure", message);
        } else {
            std::cerr << message << '\n';
        }
        return kExitFailure;
    }
}
