// Prints the answer of one query, for a person or as one JSON object.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/loader/library.h"
#include "tools/xrbq/ask.h"
#include "tools/xrbq/request.h"
#include "tools/xrbq/trace.h"

namespace xrb::xrbq {

struct Report {
    std::string library;      // "kernel", "user" or the path given
    std::string libraryPath;  // the file that was loaded
    tools::DatabaseName database = tools::DatabaseName::Root;
    uint32_t id = 0;
    OutputFormat format = OutputFormat::Auto;
    Answer answer;
    AnswerRoute route = AnswerRoute::Tree;  // how the value is laid out
    std::vector<std::string> explanation;   // the steps of --explain, one line each
    bool internal = false;  // an internal ID, answered by xrbq's own walk instead of the library
};

// An error of xrbq itself as one JSON object on one line: {"status": kind, "message": ...}.
std::string ErrorJson(std::string_view kind, const std::string& message);

// The answer on one line: status, size, and the value decoded as RenderText would.
std::string AnswerSummary(const Answer& answer, AnswerRoute route);

// What a status code means, in words.
std::string_view StatusMeaning(int32_t status);

std::string RenderText(const Report& report);
std::string RenderJson(const Report& report);

}  // namespace xrb::xrbq
