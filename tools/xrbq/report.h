// Prints the answer of one query, for a person or as one JSON object.
#pragma once

#include <string>

#include "tools/loader/library.h"
#include "tools/xrbq/ask.h"
#include "tools/xrbq/request.h"

namespace xrb::xrbq {

struct Report {
    std::string library;      // "kernel", "user" or the path given
    std::string libraryPath;  // the file that was loaded
    tools::DatabaseName database = tools::DatabaseName::Root;
    uint32_t id = 0;
    OutputFormat format = OutputFormat::Auto;
    Answer answer;
};

std::string RenderText(const Report& report);
std::string RenderJson(const Report& report);

}  // namespace xrb::xrbq
