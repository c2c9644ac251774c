// xrbc: compiles the database content source into the C++ source of one library's
// DatabaseImage, checking every invariant of a well-formed image on the way.

#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "xrb/version.h"
#include "tools/xrbc/compiler.h"
#include "tools/xrbc/emit.h"

namespace {

// Reads the whole file as raw bytes through its stream buffer; a file that cannot be opened
// throws, and main reports that with exit code 1.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes only when the content changed, so that an unchanged image does not rebuild a library.
void WriteIfChanged(const std::string& path, const std::string& text) {
    // The existing file is read back in full and compared with the new text; on a match nothing is
    // written, so the file's modification time stays as it was.
    if (std::filesystem::exists(path) && ReadFile(path) == text) return;
    std::ofstream out(path, std::ios::binary);
    out << text;
    // The stream state is checked after the write, so a failed open and a failed write both throw.
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Builds the help footer with one line per warning that AllWarnings lists, giving its name and its
// help text.
std::string WarningHelp() {
    std::string help = "Warnings: -W<name> turns one on, -Wno-<name> off, -Werror makes them errors. All are on by default:";
    for (const xrbc::WarningInfo& info : xrbc::AllWarnings()) help += std::string("\n  ") + info.name + ": " + info.help;
    return help;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Compiles database content source into a library's constant DatabaseImage."};
    app.set_version_flag("--version", std::string("xrbc ") + XRB_VERSION_FULL_TEXT);
    app.footer(WarningHelp());
    std::vector<std::string> sources;
    std::string imageName = "image";
    std::string output;
    std::string figuresJson;
    std::string nodeMap;
    std::string tables;
    std::vector<std::string> warningOptions;
    xrbc::BuildOptions options;
    app.add_option("sources", sources, "Content source files, in order")->required()->check(CLI::ExistingFile);
    app.add_option("--name", imageName, "Name of the image in the figures line");
    app.add_option("-o,--output", output, "Write the image as C++ source to this file");
    app.add_option("--figures-json", figuresJson, "Write the image's figures as JSON to this file");
    app.add_option("--node-map", nodeMap, "Write each node's source position and each ID's start node as JSON");
    app.add_option("--tables", tables, "Write every table of the image as plain text, without notes, to this file");
    // Each -W takes exactly one value, so the source files that follow it are not taken as more
    // warning options.
    app.add_option("-W", warningOptions, "A warning option: <name>, no-<name> or error (see below)")
        ->allow_extra_args(false);
    app.add_flag("--partial", options.partial,
                 "Check files that are not a whole image: item positions may have gaps "
                 "(each gap counts as one empty item in the figures)");
    // On a parse error, or on --help or --version, this macro returns from main.
    CLI11_PARSE(app, argc, argv);

    xrbc::Diagnostics diagnostics(std::cerr);
    // Warning options are applied before any source is read; an unknown one ends the run with exit
    // code 2, while a failed compile gives 1.
    for (const std::string& option : warningOptions) {
        if (!diagnostics.Configure(option)) {
            std::cerr << "xrbc: error: unknown warning option '-W" << option << "'\n";
            return 2;
        }
    }
    try {
        std::vector<xrbc::InputFile> files;
        for (const std::string& path : sources) files.push_back({path, ReadFile(path)});
        // Compile reports its own errors through diagnostics; a result that tests false means the
        // image is not well formed, so nothing is written.
        const auto image = xrbc::Compile(files, options, diagnostics);
        if (!image) return 1;
        // The figures are measured once and used both for the printed line and for the JSON file.
        const xrbc::Figures figures = xrbc::MeasureFigures(*image);
        std::cout << xrbc::DescribeFigures(imageName, figures) << '\n';
        if (image->gapItems > 0) std::cout << "  (" << image->gapItems << " missing positions counted as empty items)\n";
        if (!output.empty()) {
            std::ostringstream text;
            xrbc::EmitImageSource(text, *image, sources);
            WriteIfChanged(output, text.str());
        }
        if (!figuresJson.empty()) WriteIfChanged(figuresJson, xrbc::FiguresAsJson(figures));
        if (!nodeMap.empty()) WriteIfChanged(nodeMap, xrbc::NodeMapAsJson(*image));
        if (!tables.empty()) WriteIfChanged(tables, xrbc::TablesAsText(*image));
    } catch (const std::exception& error) {
        std::cerr << "xrbc: error: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
