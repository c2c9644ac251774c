// Both libraries, loaded side by side, and a QueryContext built from a case's slots.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/content/query_case.h"
#include "tools/loader/library.h"
#include "xrb/host.h"

namespace xrb::test {

struct Library {
    std::string name;
    tools::Library loaded;

    // Yields nullptr when the id maps to no database; otherwise it returns the loaded library's
    // accessor for that database.
    tools::Accessor accessor(uint32_t id) const {
        const auto database = tools::DatabaseForId(id);
        return database ? loaded.accessor(*database) : nullptr;
    }
};

// The kernel-mode and user-mode libraries, loaded once for the whole test program.
inline const Library& KernelLibrary() {
    // Function-local static, so the library is opened on the first call and shared by every later
    // test in the program.
    static const Library library{"VXKK7120", tools::Library::Open(tools::LibraryKind::Kernel)};
    return library;
}
inline const Library& UserLibrary() {
    static const Library library{"VXMK7120", tools::Library::Open(tools::LibraryKind::User)};
    return library;
}

// An explicit KernelOnly or UserOnly choice wins; ByDatabase falls through and chooses by the id's
// database.
inline std::vector<const Library*> LibrariesFor(const QueryCase& c) {
    switch (c.libraries) {
        case Libraries::KernelOnly: return {&KernelLibrary()};
        case Libraries::UserOnly: return {&UserLibrary()};
        case Libraries::ByDatabase: break;
    }
    const auto database = tools::DatabaseForId(c.id);
    // Ids in the Root or Drv databases run against both libraries, kernel first; any other id,
    // including one with no database, runs only against the user library.
    if (database == tools::DatabaseName::Root || database == tools::DatabaseName::Drv)
        return {&KernelLibrary(), &UserLibrary()};
    return {&UserLibrary()};
}

// Owns the arrays a QueryContext points at.
class ContextHolder {
public:
    ContextHolder(std::vector<int32_t> values, std::vector<const char*> strings, void* printer = nullptr,
                  const char16_t* printerName = nullptr)
        : values_(std::move(values)), strings_(std::move(strings)) {
        context_.hPrinter = printer;
        context_.stringCount = static_cast<uint32_t>(strings_.size());
        // Empty vectors give a null pointer with a zero count rather than the data() of an empty
        // vector.
        context_.strings = strings_.empty() ? nullptr : strings_.data();
        context_.valueCount = static_cast<uint32_t>(values_.size());
        context_.values = values_.empty() ? nullptr : values_.data();
        context_.printerName = printerName;
    }
    // The context points into this holder's own vectors, so it is valid only while the holder
    // lives; a copied holder still points at the original's arrays.
    const QueryContext* get() const { return &context_; }

private:
    std::vector<int32_t> values_;
    std::vector<const char*> strings_;
    QueryContext context_{};
};

// Resets the host stand-in around every test.
class LibraryTest : public testing::Test {
protected:
    void SetUp() override { xrbhost_reset(); }
    // After every test, both host counters must be back at zero: no live allocations and no
    // printers left open.
    void TearDown() override { ExpectNothingLeft(); }

    static void ExpectNothingLeft() {
        EXPECT_EQ(xrbhost_live_allocations(), 0);
        EXPECT_EQ(xrbhost_open_printers(), 0);
    }
};

}  // namespace xrb::test
