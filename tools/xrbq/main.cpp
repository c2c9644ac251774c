// xrbq: asks VXKK7120 or VXMK7120 for one item and prints what it answers.
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/loader/library.h"
#include "tools/xrbq/ask.h"
#include "tools/xrbq/caller_context.h"
#include "tools/xrbq/command_line.h"
#include "tools/xrbq/host_session.h"
#include "tools/xrbq/report.h"

namespace {

using namespace xrb;
using namespace xrb::xrbq;

tools::Library OpenLibrary(const LibraryChoice& choice) {
    return choice.kind ? tools::Library::Open(*choice.kind) : tools::Library::Open(choice.path);
}

std::string LibraryLabel(const LibraryChoice& choice) {
    if (!choice.kind) return choice.path;
    return *choice.kind == tools::LibraryKind::Kernel ? "kernel" : "user";
}

void Warn(const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) std::cerr << "xrbq: warning: " << problem << '\n';
}

int Run(const Request& request) {
    const tools::Library library = OpenLibrary(request.library);
    const tools::Accessor accessor = library.accessor(request.database);
    if (!accessor) {
        throw std::runtime_error(library.path() + " has no accessor for the " +
                                 std::string(tools::ToString(request.database)) + " database");
    }
    void* printer = PrepareHost(request);
    const CallerContext context(request, printer);

    Report report;
    report.library = LibraryLabel(request.library);
    report.libraryPath = library.path();
    report.database = request.database;
    report.id = request.id;
    report.format = request.format;
    report.answer = Ask(accessor, request.id, context.get(), request.bufferSize);
    Warn(report.answer.faults);
    Warn(HostLeftovers());
    std::cout << (request.json ? RenderJson(report) : RenderText(report));
    return report.answer.status == DBR_OK ? kExitOk : kExitStatus;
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
        std::cerr << "xrbq: " << error.what() << '\n';
        return kExitFailure;
    }
}
