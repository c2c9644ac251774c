/*
 * Reports a broken rule on standard error, then aborts the process.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz/support/fuzz_input.h"

namespace xrb::fuzz {

void Fail(const std::string& message) {
    std::fprintf(stderr, "broken rule: %s\n", message.c_str());
    std::abort();
}

}  // namespace xrb::fuzz
