/*
 * Carries list filters from the registry to an INI file and back, and compares both ends. A test
 * puts filters under the filters key, exports, looks at the numbered keys of the file, then clears
 * the registry and imports. The number in a key is procedure times 10000 plus list times 100 plus
 * filter, so the first filter of the second list of procedure 2 is 20201. Two digits per level are
 * why 99 lists or filters fit and 100 are refused.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/db/testing/company_db.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/env.hpp"
#include "platform/rt/globals.hpp"
#include "platform/store/ini.hpp"
#include "platform/store/registry.hpp"
#include "procs/config/list_filters.hpp"
#include "procs/config/tests/own_home_fixture.hpp"

namespace yeb::config {
namespace {

namespace fs = std::filesystem;
using store::Hive;
// procedure -> list -> filter name -> text
// n Polish letters: characters count, not bytes.
std::string letters(std::size_t n, const char* letter) {
    std::string s;
    // The letters passed in take two bytes each in UTF-8, so 2048 of them make 4096 bytes.
    for (std::size_t i = 0; i < n; ++i) s += letter;
    return s;
}
using Tree = std::map<std::string, std::map<std::string, std::map<std::string, std::string>>>;

class ListFilters : public testing::OwnHome {
protected:
    std::string file;
    void SetUp() override {
        OwnHome::SetUp();
        // Only the path is set here; the file does not exist until a test writes or exports it.
        file = dir + "/filtry.ini";
    }
    static void put(const std::string& proc, const std::string& list, const std::string& name, const std::string& text) {
        // Backslashes part the levels of a key, so a name holding one would end up a level deeper
        // than meant.
        store::set_text(Hive::CurrentUser, std::string(kFiltersKey) + "\\" + proc + "\\" + list, name, text);
    }
    static void put(const Tree& t) {
        for (const auto& [p, lists] : t)
            for (const auto& [l, filters] : lists)
                for (const auto& [n, v] : filters) put(p, l, n, v);
    }
    static Tree tree() {
        Tree t;
        const std::string root = kFiltersKey;
        for (const auto& p : store::sub_keys(Hive::CurrentUser, root))
            for (const auto& l : store::sub_keys(Hive::CurrentUser, root + "\\" + p)) {
                // Taking the reference creates the entry, so a list key left without filters shows
                // up in a comparison too.
                auto& filters = t[p][l];
                for (const auto& v : store::values(Hive::CurrentUser, root + "\\" + p + "\\" + l)) filters[v.name] = v.text();
            }
        return t;
    }
    static void clear() { store::delete_key(Hive::CurrentUser, kFiltersKey); }
    std::string ini(const std::string& key) { return store::read_ini(file, "Filtry", key, "<none>"); }
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the next call reads it.
    void write_file(const std::string& text) { std::ofstream(file) << text; }
    std::string slurp() {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(ListFilters, ExportThenImportGivesTheSameTree) {
    // The texts are picked for what an INI file easily loses: an empty value, leading blanks, and
    // quotes around a name or a text. The name of 255 and the text of 2048 characters are the
    // longest that pass.
    const Tree want = {
        {"Zamówienia",
         {{"Lista główna",
           {{"Nieopłacone", "TrN_Stan = 2 AND Knt_Miasto = 'Łódź'"},
            {"Puste", ""},
            {std::string(255, 'N'), std::string(2048, 'x')},
            {"Wcięty", "  Knt_Akronim LIKE 'Ż%'"},
            {"\"W cudzysłowie\"", "\"a\""}}},
          {"Pozycje", {{"Duże", "TrE_Ilosc > 100"}}}}},
        {"Kontrahenci", {{"Lista", {{"Z Gdańska", "Knt_Miasto = 'Gdańsk'"}}}}},
    };
    put(want);
    ASSERT_TRUE(EksportujUstawieniaFiltrow(file));
    // The registry's order: procedures and lists by name, filters as they were added.
    EXPECT_EQ(ini("Procedura_1"), "Kontrahenci");
    // A list's key has 00 in the place of the filter number: procedure 1, list 1.
    EXPECT_EQ(ini("Lista_10100"), "Lista");
    EXPECT_EQ(ini("Filtr_Nazwa_10101"), "Z Gdańska");
    EXPECT_EQ(ini("Procedura_2"), "Zamówienia");
    EXPECT_EQ(ini("Lista_20100"), "Lista główna");
    EXPECT_EQ(ini("Lista_20200"), "Pozycje");
    // (put() adds the filters of a list in the map's byte order)
    EXPECT_EQ(ini("Filtr_Nazwa_20101"), "\"W cudzysłowie\"");
    // In byte order the quote comes first, then the 255 capital N's, Nieopłacone, Puste and
    // Wcięty, which makes Puste the fourth and Wcięty the fifth.
    EXPECT_EQ(ini("Filtr_Nazwa_20104"), "Puste");
    EXPECT_EQ(ini("Filtr_Wartosc_20104"), "");
    EXPECT_EQ(ini("Filtr_Wartosc_20105"), "  Knt_Akronim LIKE 'Ż%'");
    EXPECT_EQ(ini("Filtr_Wartosc_20201"), "TrE_Ilosc > 100");

    // With the registry emptied, whatever comes back can have come from the file alone.
    clear();
    ASSERT_TRUE(ImportujUstawieniaFiltrow(file));
    EXPECT_EQ(tree(), want);
    EXPECT_TRUE(shown().empty());

    // The import adds and replaces, it removes nothing.
    put("Kontrahenci", "Lista", "Z Gdańska", "zmieniony");
    put("Kontrahenci", "Lista", "Własny", "został");
    ASSERT_TRUE(ImportujUstawieniaFiltrow(file));
    // The changed text goes back to the one in the file, while the added filter, unknown to the
    // file, stays.
    Tree merged = want;
    merged["Kontrahenci"]["Lista"]["Własny"] = "został";
    EXPECT_EQ(tree(), merged);
}

TEST_F(ListFilters, WhatDoesNotFitIsRefusedWholeAndNothingIsCut) {
    struct Case {
        const char* what;
        std::function<void()> registry;
    };
    // Each case goes one step over a limit, or breaks a rule of the format: an INI value has a
    // single line to live on.
    const std::vector<Case> exports = {
        {"100 filters in a list",
         [] {
             for (int i = 1; i <= 100; ++i) put("P", "L", "F" + std::to_string(i), "x");
         }},
        {"100 lists in a procedure",
         [] {
             for (int i = 1; i <= 100; ++i) put("P", "L" + std::to_string(i), "F", "x");
         }},
        {"a text of 2049 characters", [] { put("P", "L", "F", letters(2048, "ą") + "b"); }},
        {"a name of 256 characters", [] { put("P", "L", std::string(256, 'n'), "x"); }},
        {"a text of two lines", [] { put("P", "L", "F", "a\nb"); }},
    };
    for (const auto& c : exports) {
        clear();
        presenter->clear();
        // An earlier export stands in the file, so the comparison below shows that a refusal
        // leaves it untouched to the byte.
        write_file("[Filtry]\nProcedura_1=Poprzedni\n");
        // A good filter beside the bad one: the export must refuse the whole tree and not write
        // the part that fits.
        put("Inna", "Lista", "Filtr", "w porządku");
        c.registry();
        EXPECT_FALSE(EksportujUstawieniaFiltrow(file)) << c.what;
        EXPECT_EQ(shown(), std::vector<ULONG>{30414}) << c.what;
        EXPECT_EQ(slurp(), "[Filtry]\nProcedura_1=Poprzedni\n") << c.what;
    }
    // Exactly at the limits it goes through.
    clear();
    for (int i = 1; i <= 99; ++i) put("P", "L", "F" + std::to_string(i), letters(2048, "ł"));
    ASSERT_TRUE(EksportujUstawieniaFiltrow(file));
    // Filter 99 of the first list gets 10100 + 99. A hundredth would get 10200, the number of the
    // second list.
    EXPECT_EQ(ini("Filtr_Nazwa_10199"), "F99");

    struct FileCase {
        const char* what;
        std::string text;
    };
    const std::vector<FileCase> imports = {
        {"a 100th filter", [] {
             std::string t = "[Filtry]\nProcedura_1=P\nLista_10100=L\n";
             // The last turn gives the key 10200, past the two digits a filter has. The import has
             // to notice it and refuse the file, not stop quietly after 99.
             for (int i = 1; i <= 100; ++i)
                 t += "Filtr_Nazwa_" + std::to_string(10100 + i) + "=F" + std::to_string(i) + "\n";
             return t;
         }()},
        {"a procedure name holding a backslash", "[Filtry]\nProcedura_1=A\\B\nLista_10100=L\nFiltr_Nazwa_10101=F\n"},
        {"a list name holding a backslash", "[Filtry]\nProcedura_1=A\nLista_10100=..\\..\\Run\nFiltr_Nazwa_10101=F\n"},
        {"a text of 2049 characters",
         "[Filtry]\nProcedura_1=A\nLista_10100=L\nFiltr_Nazwa_10101=F\nFiltr_Wartosc_10101=" + std::string(2049, 'x') + "\n"},
    };
    for (const auto& c : imports) {
        clear();
        presenter->clear();
        write_file(c.text);
        EXPECT_FALSE(ImportujUstawieniaFiltrow(file)) << c.what;
        EXPECT_EQ(shown(), std::vector<ULONG>{30414}) << c.what;
        // The registry stays empty even where 99 good filters precede the bad one, so nothing of a
        // refused file may remain.
        EXPECT_TRUE(tree().empty()) << c.what;
        // The list name "..\..\Run" must not be followed as a path out of the filters key.
        EXPECT_FALSE(store::key_exists(Hive::CurrentUser, "Software\\YEB\\YEBQZ\\Run")) << c.what;
    }
}

TEST_F(ListFilters, RemovedFiltersAreNotCarriedOverAgain) {
    put("P", "L", "Pierwszy", "1");
    put("P", "L", "Drugi", "2");
    put("P", "L", "Trzeci", "3");
    put("P", "Stara lista", "F", "x");
    ASSERT_TRUE(EksportujUstawieniaFiltrow(file));
    // Filters are numbered in the order they were added, not by name; otherwise Drugi would come
    // first.
    EXPECT_EQ(ini("Filtr_Nazwa_10103"), "Trzeci");
    store::delete_value(Hive::CurrentUser, std::string(kFiltersKey) + "\\P\\L", "Drugi");
    store::delete_key(Hive::CurrentUser, std::string(kFiltersKey) + "\\P\\Stara lista");
    ASSERT_TRUE(EksportujUstawieniaFiltrow(file));
    // Trzeci has moved up to 10102. Had the second export merely written over the old file, the
    // keys 10103 and 10200 would remain and the import would bring the removed list back.
    EXPECT_EQ(ini("Filtr_Nazwa_10103"), "<none>");
    EXPECT_EQ(ini("Lista_10200"), "<none>");
    clear();
    ASSERT_TRUE(ImportujUstawieniaFiltrow(file));
    EXPECT_EQ(tree(), (Tree{{"P", {{"L", {{"Pierwszy", "1"}, {"Trzeci", "3"}}}}}}));
}

// The import counts up from 1 at each level and stops at the first number it does not find. A gap
// is an ordinary end and not an error, so the call still succeeds: with no Procedura_2,
// Procedura_3 is never reached. The first case also shows that blanks at the end of a text are
// dropped.
TEST_F(ListFilters, TheFirstGapEndsItsLevel) {
    struct Case {
        const char* what;
        std::string text;
        Tree want;
    } cases[] = {
        {"no Procedura_2", "[Filtry]\nProcedura_1=A\nLista_10100=L\nFiltr_Nazwa_10101=F\nFiltr_Wartosc_10101=v  \n"
                           "Procedura_3=C\nLista_30100=L\nFiltr_Nazwa_30101=G\n",
         {{"A", {{"L", {{"F", "v"}}}}}}},
        {"an empty name at the first filter", "[filtry]\nprocedura_1=A\nLista_10100=L\nFiltr_Nazwa_10102=F\n", {}},
        {"no list", "[Filtry]\nProcedura_1=A\nLista_10200=L\nFiltr_Nazwa_10201=F\n", {}},
        {"another section", "[Inne]\nProcedura_1=A\nLista_10100=L\nFiltr_Nazwa_10101=F\n", {}},
    };
    for (const auto& c : cases) {
        clear();
        write_file(c.text);
        EXPECT_TRUE(ImportujUstawieniaFiltrow(file)) << c.what;
        // Where the first filter is missing the tree must be quite empty: not even a key for the
        // list may be created.
        EXPECT_EQ(tree(), c.want) << c.what;
    }
    // Nothing to carry: a missing file imports nothing; an empty tree writes no file.
    fs::remove(file);
    clear();
    EXPECT_TRUE(ImportujUstawieniaFiltrow(file));
    EXPECT_TRUE(tree().empty());
    // Having nothing to export counts as success, with no message.
    EXPECT_TRUE(EksportujUstawieniaFiltrow(file));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(shown().empty());
}

}  // namespace
}  // namespace yeb::config
