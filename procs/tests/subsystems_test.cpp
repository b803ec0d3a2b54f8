// The subsystems of this library (the folders under procs/) call one another through their
// C++ headers, and those calls form no cycle: a subsystem that includes another's header is
// above it. The run-time export table is for callers outside the library; a subsystem that
// looks up a sibling's decorated name there bypasses the compiler's checks of the call.
// Tests and fuzzers (tests/, fuzz/) may reach any subsystem: they are not read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct SourceLine {
    std::string file;  // relative to the root
    int number = 0;
    std::string text;
};

bool is_source(const fs::path& p) {
    const std::string e = p.extension().string();
    return e == ".cpp" || e == ".hpp" || e == ".h";
}

bool is_test_path(const fs::path& relative) {
    for (const auto& part : relative)
        if (part == "tests" || part == "fuzz") return true;
    return false;
}

// Every line of the library's own sources, by subsystem.
std::map<std::string, std::vector<SourceLine>> read_subsystems(const fs::path& root) {
    std::map<std::string, std::vector<SourceLine>> out;
    for (const auto& dir : fs::directory_iterator(root / "procs")) {
        if (!dir.is_directory() || is_test_path(dir.path().filename())) continue;
        auto& lines = out[dir.path().filename().string()];
        for (const auto& f : fs::recursive_directory_iterator(dir.path())) {
            const fs::path rel = fs::relative(f.path(), root);
            if (!f.is_regular_file() || !is_source(f.path()) || is_test_path(fs::relative(f.path(), dir.path())))
                continue;
            std::ifstream in(f.path());
            std::string text;
            for (int n = 1; std::getline(in, text); ++n) lines.push_back({rel.string(), n, text});
        }
    }
    return out;
}

// subsystem -> subsystem it includes -> the first line that does.
using Graph = std::map<std::string, std::map<std::string, std::string>>;

Graph include_graph(const std::map<std::string, std::vector<SourceLine>>& subsystems) {
    static const std::regex include(R"re(^\s*#\s*include\s*"procs/([^/"]+)/)re");
    Graph g;
    for (const auto& [name, lines] : subsystems) {
        g[name];
        for (const auto& l : lines) {
            std::smatch m;
            if (!std::regex_search(l.text, m, include) || m[1] == name) continue;
            g[name].emplace(m[1], l.file + ":" + std::to_string(l.number));
        }
    }
    return g;
}

// One cycle as "a -> b (where) -> a (where)", or "" when there is none.
std::string find_cycle(const Graph& g) {
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::string found;
    std::function<bool(const std::string&)> visit = [&](const std::string& n) {
        state[n] = 1;
        path.push_back(n);
        auto it = g.find(n);
        if (it != g.end()) {
            for (const auto& [to, where] : it->second) {
                if (state[to] == 1) {
                    auto from = std::find(path.begin(), path.end(), to);
                    std::string text = *from;
                    for (auto p = from; p != path.end(); ++p) {
                        const std::string& next = p + 1 != path.end() ? *(p + 1) : to;
                        text += " -> " + next + " (" + g.at(*p).at(next) + ")";
                    }
                    found = text;
                    return true;
                }
                if (state[to] == 0 && visit(to)) return true;
            }
        }
        path.pop_back();
        state[n] = 2;
        return false;
    };
    for (const auto& [n, edges] : g)
        if (state[n] == 0 && visit(n)) break;
    return found;
}

// Lines that call into this library's own export table: a decorated name that one of its
// export lines registers, written anywhere but in an export line, or the table itself
// fetched by the library's name.
std::vector<std::string> own_export_calls(const std::map<std::string, std::vector<SourceLine>>& subsystems) {
    static const std::regex literal(R"re("([^"\s]+@[^"\s]*)")re");
    static const std::regex export_line(R"re(\bYEB_[A-Z_]*EXPORT[A-Z_]*\s*\()re");
    static const std::regex own_table(R"re(export_table\s*\(\s*"YEB_PROC")re");
    std::set<std::string> registered;
    for (const auto& [name, lines] : subsystems)
        for (const auto& l : lines) {
            if (!std::regex_search(l.text, export_line)) continue;
            for (std::sregex_iterator m(l.text.begin(), l.text.end(), literal), end; m != end; ++m)
                registered.insert((*m)[1]);
        }
    std::vector<std::string> out;
    for (const auto& [name, lines] : subsystems)
        for (const auto& l : lines) {
            const std::string where = l.file + ":" + std::to_string(l.number);
            if (std::regex_search(l.text, export_line)) continue;
            if (std::regex_search(l.text, own_table)) out.push_back(where + ": the library's own export table");
            for (std::sregex_iterator m(l.text.begin(), l.text.end(), literal), end; m != end; ++m)
                if (registered.count((*m)[1]) != 0) out.push_back(where + ": " + std::string((*m)[1]));
        }
    return out;
}

std::string join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += x + "\n";
    return s;
}

TEST(Subsystems, NoIncludeCycleAndNoCallThroughTheOwnExportTable) {
    const auto subsystems = read_subsystems(YEB_SOURCE_DIR);
    ASSERT_GE(subsystems.size(), 6u);
    ASSERT_TRUE(subsystems.count("login") && subsystems.count("startup"));
    const Graph g = include_graph(subsystems);
    EXPECT_EQ(find_cycle(g), "");
    // The start-up is below the login: the login calls its connection procedures.
    EXPECT_TRUE(g.at("login").count("startup"));
    EXPECT_EQ(join(own_export_calls(subsystems)), "");
}

// The checks on a tree made for them: they name what they find.
TEST(Subsystems, TheChecksFindWhatTheyLookFor) {
    const fs::path root = fs::temp_directory_path() / ("yeb_subsystems_" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto write = [&](const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    };
    write("procs/a/one.cpp", "#include \"procs/a/one.hpp\"\n#include \"procs/b/two.hpp\"\n");
    write("procs/b/two.cpp", "#include \"procs/c/three.hpp\"\n");
    write("procs/c/three.hpp", "#pragma once\n");
    write("procs/c/tests/three_test.cpp", "#include \"procs/a/one.hpp\"\n");  // tests are not read
    write("procs/a/one_exports.cpp", "YEB_EXPORT(\"YEB_PROC\", \"JEDEN@FSB\", yeb::a::jeden)\n");
    write("procs/c/three.cpp", "void f() {}\n");
    auto subsystems = read_subsystems(root);
    EXPECT_EQ(find_cycle(include_graph(subsystems)), "");
    EXPECT_TRUE(own_export_calls(subsystems).empty());

    write("procs/c/three.cpp", "#include \"procs/a/one.hpp\"\nauto e = t.find(\"JEDEN@FSB\");\n"
                               "auto t = exports::export_table(\"YEB_PROC\", &n);\n");
    subsystems = read_subsystems(root);
    EXPECT_EQ(find_cycle(include_graph(subsystems)),
              "a -> b (procs/a/one.cpp:2) -> c (procs/b/two.cpp:1) -> a (procs/c/three.cpp:1)");
    EXPECT_EQ(own_export_calls(subsystems),
              (std::vector<std::string>{"procs/c/three.cpp:2: JEDEN@FSB",
                                        "procs/c/three.cpp:3: the library's own export table"}));
    fs::remove_all(root);
}

}  // namespace
