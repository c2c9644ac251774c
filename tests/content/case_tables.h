// The content case tables, one function per database (each in its own *_cases.cpp).
#pragma once

#include <vector>

#include "tests/content/query_case.h"

namespace xrb::test {

std::vector<QueryCase> RootCases();
std::vector<QueryCase> DrvCases();  // plain Drv items: geometry, print modes, remaining items
std::vector<QueryCase> LMCases();
std::vector<QueryCase> MntCases();
std::vector<QueryCase> PACases();
std::vector<QueryCase> SMCases();

}  // namespace xrb::test
