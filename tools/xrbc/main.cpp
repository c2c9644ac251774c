// xrbc: compiles the database content source into the C++ source of one library's
// DatabaseImage, checking every invariant of a well-formed image on the way.

#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/xrbc/compiled_image.h"
#include "tools/xrbc/emit.h"
#include "tools/xrbc/parser.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes only when the content changed, so that an unchanged image does not rebuild a library.
void WriteIfChanged(const std::string& path, const std::string& text) {
    if (std::filesystem::exists(path) && ReadFile(path) == text) return;
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Compiles database content source into a library's constant DatabaseImage."};
    std::vector<std::string> sources;
    std::string imageName = "image";
    std::string output;
    std::string figuresJson;
    std::string nodeMap;
    std::string tables;
    xrbc::BuildOptions options;
    app.add_option("sources", sources, "Content source files, in order")->required()->check(CLI::ExistingFile);
    app.add_option("--name", imageName, "Name of the image in the figures line");
    app.add_option("-o,--output", output, "Write the image as C++ source to this file");
    app.add_option("--figures-json", figuresJson, "Write the image's figures as JSON to this file");
    app.add_option("--node-map", nodeMap, "Write each node's source position and each ID's start node as JSON");
    app.add_option("--tables", tables, "Write every table of the image as plain text, without notes, to this file");
    app.add_flag("--partial", options.partial,
                 "Check files that are not a whole image: item positions may have gaps "
                 "(each gap counts as one empty item in the figures)");
    CLI11_PARSE(app, argc, argv);

    try {
        xrbc::Parser parser;
        for (const std::string& path : sources) parser.Parse(path, ReadFile(path));
        const xrbc::CompiledImage image = xrbc::BuildImage(parser.Finish(), options);
        const xrbc::Figures figures = xrbc::MeasureFigures(image);
        std::cout << xrbc::DescribeFigures(imageName, figures) << '\n';
        if (image.gapItems > 0) std::cout << "  (" << image.gapItems << " missing positions counted as empty items)\n";
        if (!output.empty()) {
            std::ostringstream text;
            xrbc::EmitImageSource(text, image, sources);
            WriteIfChanged(output, text.str());
        }
        if (!figuresJson.empty()) WriteIfChanged(figuresJson, xrbc::FiguresAsJson(figures));
        if (!nodeMap.empty()) WriteIfChanged(nodeMap, xrbc::NodeMapAsJson(image));
        if (!tables.empty()) WriteIfChanged(tables, xrbc::TablesAsText(image));
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
