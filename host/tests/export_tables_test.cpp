// Both libraries, loaded as the host loads them, export exactly the names their lists
// hold (procs/exports.txt, fiscal/exports.txt), each with the parameter codes its
// decoration promises.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/exports/call.hpp"
#include "platform/exports/decoration.hpp"
#include "platform/exports/registry.hpp"

namespace {

using namespace yeb;

// One library under test: path and symbol load its export table, name finds where an export was
// registered, and names_file is the list to compare with.
struct Library {
    const char* name;
    const char* path;
    const char* symbol;
    const char* names_file;
};

const Library kLibraries[] = {
    {"YEB_PROC", YEB_PROC_LIBRARY, "yeb_proc_exports", YEB_PROC_EXPORT_NAMES},
    {"YEB_FIS", YEB_FIS_LIBRARY, "yeb_fis_exports", YEB_FIS_EXPORT_NAMES},
};

// The names of a list, in file order; '#' starts a comment line.
std::vector<std::string> read_names(const char* file) {
    std::ifstream in(file);
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. An unreadable
    // file gives an empty list, which the test then refuses.
    EXPECT_TRUE(in) << "cannot read " << file;
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        names.push_back(line);
    }
    return names;
}

class ExportTables : public ::testing::TestWithParam<Library> {};

TEST_P(ExportTables, TheLoadedTableHoldsExactlyTheListedNames) {
    const Library& lib = GetParam();
    std::string error;
    auto table = exports::ExportTable::load(lib.path, lib.symbol, &error);
    ASSERT_TRUE(table) << error;

    const std::vector<std::string> listed = read_names(lib.names_file);
    ASSERT_FALSE(listed.empty());
    // Strictly less catches two mistakes at once: a name out of order and the same name twice,
    // since equal neighbours fail too.
    for (std::size_t k = 1; k < listed.size(); ++k)
        EXPECT_LT(listed[k - 1], listed[k]) << lib.names_file << ": out of order or twice";
    // The lists are compared in both directions: the loop over the table finds exports that are
    // not listed, the last loop finds listed names that are not exported.
    const std::set<std::string> wanted(listed.begin(), listed.end());

    std::set<std::string> exported;
    for (const yeb_export& e : table->entries()) {
        exported.insert(e.name);
        // May be null, so the message below prints a question mark then.
        const char* at = exports::registered_at(lib.name, e.name);
        EXPECT_TRUE(wanted.count(e.name)) << e.name << " (registered at " << (at ? at : "?")
                                          << ") is not in " << lib.names_file;
        // A decorated name carries the codes callers convert their arguments by.
        if (exports::is_decorated(e.name)) {
            // The codes in the name must equal the table's, or a caller would convert its
            // arguments by the wrong types.
            EXPECT_EQ(exports::decorated_codes(e.name), e.params) << e.name;
        }
        std::string bad;
        EXPECT_TRUE(exports::parse_codes(e.params, &bad)) << e.name << ": " << bad;
        EXPECT_NE(e.thunk, nullptr) << e.name;
    }
    // The set keeps a repeated name once, so a smaller set than the table means a duplicate.
    EXPECT_EQ(exported.size(), table->entries().size()) << lib.name << " exports a name twice";
    for (const std::string& n : wanted)
        EXPECT_TRUE(exported.count(n)) << n << " is listed in " << lib.names_file << " but "
                                       << lib.name << " does not export it";
}

// Names the test instances YEB_PROC and YEB_FIS instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(BothLibraries, ExportTables, ::testing::ValuesIn(kLibraries),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
