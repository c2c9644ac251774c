/*
 * Runs the stages in order: it parses every file into one source, then resolves uses, checks, and
 * builds the image. It stops before the next stage once any error has been counted. A thrown
 * CompileError becomes a reported error, and the error-limit stop ends quietly because its fatal
 * line is already printed.
 */
#include "tools/xrbc/compiler.h"

#include "tools/xrbc/checker.h"
#include "tools/xrbc/parser.h"
#include "tools/xrbc/resolver.h"

namespace xrbc {

namespace {

std::optional<CompiledImage> RunStages(const std::vector<InputFile>& files, const BuildOptions& options,
                                       Diagnostics& diagnostics) {
    try {
        Parser parser(diagnostics);
        for (const InputFile& file : files) parser.Parse(file.path, file.text);
        // All files are parsed before this test, so parse errors from every file are reported
        // together.
        if (diagnostics.errorCount() > 0) return std::nullopt;
        Source& source = parser.source();
        ResolveUses(source, diagnostics);
        if (diagnostics.errorCount() > 0) return std::nullopt;
        CheckSource(source, diagnostics);
        if (diagnostics.errorCount() > 0) return std::nullopt;
        return BuildImage(source, options);
    } catch (const CompileError& error) {
        diagnostics.Report(error);
    } catch (const TooManyErrors&) {
    }
    return std::nullopt;
}

}  // namespace

std::optional<CompiledImage> Compile(const std::vector<InputFile>& files, const BuildOptions& options,
                                     Diagnostics& diagnostics) {
    std::optional<CompiledImage> image = RunStages(files, options, diagnostics);
    // Finish runs on success and failure alike, so hidden warnings are always counted out.
    diagnostics.Finish();
    return image;
}

}  // namespace xrbc
