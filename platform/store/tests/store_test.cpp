/*
 * Exercises the store through its entry points: the two registry hives, application settings, ini
 * files and protected secrets. The fixture points YEB_HOME and YEB_MACHINE_DIR into a new
 * temporary directory before a test makes its first store call, and the store's file paths follow
 * from those variables. Tests save through one function, then read back through another spelling,
 * or compare the raw file text, inode or mode. Some go round the store on purpose, overwriting a
 * file or changing its mode, to see how the next call reacts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os/env.hpp"
#include "platform/os/files.hpp"
#include "platform/os/folders.hpp"
#include "platform/store/ini.hpp"
#include "platform/store/registry.hpp"
#include "platform/store/secret.hpp"
#include "platform/store/settings.hpp"

using namespace yeb;
using namespace yeb::store;

namespace {

// mkdtemp writes the chosen name over the X characters in the buffer it is given, so tmpl itself
// holds the final path afterwards.
std::string make_temp_dir() {
    const char* base = std::getenv("YEB_TEST_TMP");
    std::string root = base ? base : "/tmp";
    os::ensure_folder(root);
    std::string tmpl = root + "/store-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
    return tmpl;
}

// A missing file reads as the text "<missing>", so a comparison fails with something readable
// instead of an exception.
std::string slurp(const std::string& path) { return os::read_file(path).value_or("<missing>"); }

// Every test gets its own user data and machine folders.
class Store : public ::testing::Test {
protected:
    // Since store_file keeps one object per path, new folders also mean that no tree cached by an
    // earlier test in this process is seen.
    void SetUp() override {
        dir_ = make_temp_dir();
        os::set_env("YEB_HOME", dir_ + "/user");
        os::set_env("YEB_MACHINE_DIR", dir_ + "/machine");
    }
    std::string dir_;
};

// Has letters outside ASCII, so lookups in another case fail unless folding covers them too.
const std::string kPolishKey = "Software\\YEB\\Zażółć";

}  // namespace

TEST_F(Store, RegistryRoundTripsAndCaseInsensitiveLookup) {
    struct Case { std::string key, name, data, lookup_key, lookup_name; ULONG root; };
    // The rows cover Polish letters, extra backslashes round a path, the default value (empty
    // name), the machine hive and characters that need escaping. In the last row the space after
    // \x01 ends the hex escape; without it the e of "end" would be taken as a further digit.
    const Case cases[] = {
        {kPolishKey, "Gęślą", "jaźń", "SOFTWARE\\yeb\\ZAŻÓŁĆ", "GĘŚLĄ", HKEY_CURRENT_USER},
        {"Software\\YEB\\YEBQZ", "Port", "COM3", "\\software\\yeb\\yebqz\\", "port", HKEY_CURRENT_USER},
        {"Software\\YEB\\YEBQZ", "", "the default", "Software\\YEB\\YEBQZ", "", HKEY_CURRENT_USER},
        {"Software\\YEB\\YEBQZ\\Wspólne", "PracaTerminalowa", "1", "SOFTWARE\\YEB\\YEBQZ\\WSPÓLNE",
         "pracaterminalowa", HKEY_LOCAL_MACHINE},
        {"Software\\YEB\\Esc", "odd", "a \"q\" \\ b\nline2\ttab\x01 end", "software\\yeb\\esc", "ODD",
         HKEY_CURRENT_USER},
    };
    // All rows are saved before the first lookup. The second and third share a key, so this also
    // shows that adding a default value leaves Port in place.
    for (const auto& c : cases) ASSERT_EQ(SAVEINREGISTRY(c.key, c.name, c.data, c.root), 1) << c.key;
    for (const auto& c : cases) {
        EXPECT_EQ(GETFROMREGISTRY(c.lookup_key, c.lookup_name, c.root), c.data) << c.lookup_key;
        // The other hive does not see it.
        ULONG other = c.root == HKEY_CURRENT_USER ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        // Uses the spelling it was saved with, so the empty answer comes from the hive and not
        // from a failed case match.
        EXPECT_EQ(GETFROMREGISTRY(c.key, c.name, other), "") << c.key;
    }
    // Overwriting keeps one value under its first spelling.
    ASSERT_EQ(SAVEINREGISTRY("software\\yeb\\zażółć", "GĘŚLĄ", "nowa", HKEY_CURRENT_USER), 1);
    // Had the upper-case name been added as a separate value, two would be listed here.
    auto vals = values(Hive::CurrentUser, kPolishKey);
    ASSERT_EQ(vals.size(), 1u);
    EXPECT_EQ(vals[0].name, "Gęślą");
    EXPECT_EQ(vals[0].text(), "nowa");

    // Missing key, missing value, unknown root.
    EXPECT_EQ(GETFROMREGISTRY("Software\\Nope", "x", HKEY_CURRENT_USER), "");
    EXPECT_EQ(GETFROMREGISTRY(kPolishKey, "nope", HKEY_CURRENT_USER), "");
    EXPECT_EQ(GETFROMREGISTRY(kPolishKey, "Gęślą", 0x80000000u), "");
    // A refused save is reported as 0, not thrown: first for an unknown root, then for a key name
    // holding a newline, which is a control character.
    EXPECT_EQ(SAVEINREGISTRY(kPolishKey, "x", "y", 0x80000003u), 0);
    EXPECT_EQ(SAVEINREGISTRY("Bad\nKey", "x", "y", HKEY_CURRENT_USER), 0);

    // Numbers read as decimal text.
    set_number(Hive::CurrentUser, "Software\\YEB\\Proxy", "Port", -8080);
    // The value is stored as an integer, and the text entry point converts it, sign included.
    EXPECT_EQ(GETFROMREGISTRY("Software\\YEB\\Proxy", "Port", HKEY_CURRENT_USER), "-8080");

    // A person can read the file.
    const std::string text = slurp(hive_file(Hive::CurrentUser));
    // The key and value lines show the spelling of the first save although the second used other
    // case; only the data changed.
    EXPECT_NE(text.find("[Software\\YEB\\Zażółć]\n\"Gęślą\"=\"nowa\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Port\"=number:-8080"), std::string::npos) << text;
    EXPECT_NE(text.find("@=\"the default\""), std::string::npos) << text;
}

TEST_F(Store, EnumerateAndDelete) {
    const std::string base = "Software\\YEB\\YEBQZ\\Wspólne\\Filtry";
    for (auto [proc, list, name] : {std::tuple{"ProcB", "Lista1", "f1"}, {"ProcA", "Lista2", "f2"},
                                    {"ProcA", "Lista1", "f3"}, {"procb", "Lista1", "f0"}})
        ASSERT_EQ(SAVEINREGISTRY(base + "\\" + proc + "\\" + list, name, std::string("text of ") + name,
                                 HKEY_CURRENT_USER), 1);
    // Starts with a leftover entry, so the sizes below also prove that enumeration empties the
    // queue before filling it.
    std::vector<RegistryEntry> q{{"stale", "stale"}};
    // Four saves make two keys, because "procb" folds to the existing ProcB. Keys are held in a
    // map by folded name, so ProcA comes first although ProcB was written first.
    EXPECT_EQ(GETENUMKEYFROMREG(base, q, HKEY_CURRENT_USER), 2);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].name, "ProcA");
    EXPECT_EQ(q[1].name, "ProcB");
    EXPECT_EQ(GETENUMVALFROMREG(base + "\\PROCB\\LISTA1", q, HKEY_CURRENT_USER), 2);
    ASSERT_EQ(q.size(), 2u);  // in the order written
    EXPECT_EQ(q[0].name, "f1");
    EXPECT_EQ(q[0].data, "text of f1");
    EXPECT_EQ(q[1].name, "f0");
    // A missing key counts as no values and still clears the queue.
    EXPECT_EQ(GETENUMVALFROMREG(base + "\\None", q, HKEY_CURRENT_USER), 0);
    EXPECT_TRUE(q.empty());

    // Long data is cut to the queue's width, in characters.
    std::string long_data;
    // Each of these letters takes two bytes in UTF-8, so 2100 characters are 4200 bytes. The cut
    // at 2048 characters leaves 4096 bytes; a cut at 2048 bytes would leave only 1024 letters.
    for (int i = 0; i < 2100; ++i) long_data += "ż";
    SAVEINREGISTRY(base, std::string(300, 'n'), long_data, HKEY_CURRENT_USER);
    // Only values directly in the key are listed, so those in the subkeys under base do not add to
    // the count.
    GETENUMVALFROMREG(base, q, HKEY_CURRENT_USER);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].name, std::string(255, 'n'));
    EXPECT_EQ(q[0].data.size(), 2048u * 2);

    // A value, then a key with everything under it; never the hive's root.
    EXPECT_EQ(DELETEFROMREGISTRY(base + "\\ProcA\\Lista1", "F3", HKEY_CURRENT_USER), 1);
    // The second delete finds nothing and returns 0. The key outlives its last value, as the next
    // check shows.
    EXPECT_EQ(DELETEFROMREGISTRY(base + "\\ProcA\\Lista1", "F3", HKEY_CURRENT_USER), 0);
    EXPECT_TRUE(key_exists(Hive::CurrentUser, base + "\\ProcA\\Lista1"));
    // For a delete, an empty name means the whole key, unlike saving and reading, where it means
    // the default value.
    EXPECT_EQ(DELETEFROMREGISTRY(base + "\\procb", "", HKEY_CURRENT_USER), 1);
    EXPECT_EQ(GETFROMREGISTRY(base + "\\ProcB\\Lista1", "f1", HKEY_CURRENT_USER), "");
    EXPECT_EQ(GETENUMKEYFROMREG(base, q, HKEY_CURRENT_USER), 1);
    // An empty path and a lone backslash both stand for the root, and both are refused.
    EXPECT_EQ(DELETEFROMREGISTRY("", "", HKEY_CURRENT_USER), 0);
    EXPECT_EQ(DELETEFROMREGISTRY("\\", "", HKEY_CURRENT_USER), 0);
    EXPECT_TRUE(key_exists(Hive::CurrentUser, base));

    // A key without values is still a key: it exists, and its value list is empty.
    create_key(Hive::CurrentUser, "Software\\Empty");
    EXPECT_TRUE(key_exists(Hive::CurrentUser, "software\\empty"));
    EXPECT_TRUE(values(Hive::CurrentUser, "software\\empty").empty());
}

// Each save reads the file, adds one value and replaces the file. Without a lock that works
// between processes, two overlapping saves would start from the same text and the later rename
// would drop the other's value.
TEST_F(Store, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kPerProcess = 200;
    const std::string key = "Software\\YEB\\Równolegle";
    SAVEINREGISTRY(key, "start", "0", HKEY_CURRENT_USER);  // both children start from a file
    pid_t kids[2];
    for (int p = 0; p < 2; ++p) {
        kids[p] = ::fork();
        ASSERT_GE(kids[p], 0);
        // The child must leave through _exit: returning would run the rest of the test program a
        // second time, and a normal exit would flush output buffers copied from the parent.
        if (kids[p] == 0) {
            // A failed assertion in the child would not reach the parent's results, so failures
            // are counted and passed on as exit status 2.
            int bad = 0;
            for (int i = 0; i < kPerProcess; ++i)
                if (SAVEINREGISTRY(key, "p" + std::to_string(p) + "_" + std::to_string(i),
                                   std::to_string(i * 7 + p), HKEY_CURRENT_USER) != 1)
                    ++bad;
            ::_exit(bad == 0 ? 0 : 2);
        }
    }
    // Both children must have ended before the count below. WIFEXITED tells a normal exit from
    // death by a signal.
    for (pid_t k : kids) {
        int status = 0;
        ASSERT_EQ(::waitpid(k, &status, 0), k);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // 200 values from each child plus "start" make 401.
    EXPECT_EQ(values(Hive::CurrentUser, key).size(), 2u * kPerProcess + 1);
    // The data depends on writer and index, so a mixed-up value shows: process 1 at index 3 stored
    // 3 * 7 + 1 = 22. The capital P again relies on folding.
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kPerProcess; ++i)
            ASSERT_EQ(GETFROMREGISTRY(key, "P" + std::to_string(p) + "_" + std::to_string(i), HKEY_CURRENT_USER),
                      std::to_string(i * 7 + p));
}

TEST_F(Store, DamagedFileIsReportedAndKeptAside) {
    // Each text breaks the format in one way. The one with a NUL byte is given an explicit length,
    // because a plain C string would end at that byte.
    const std::string damaged[] = {
        "garbage without form\n",
        "[Software]\n\"x\"=\"unterminated\n",
        "\"v\"=\"a value before any key\"\n",
        "[Software]\n\"x\"=number:12abc\n",
        std::string("[Software]\n\"x\"=\"nul\0byte\"\n", 27),
        "[Software]\n\"x\"=\"bad \\q escape\"\n",
    };
    for (const auto& text : damaged) {
        // From the second round on, this save works only because the previous damaged file was
        // moved away.
        ASSERT_EQ(SAVEINREGISTRY("Software", "keep", "me", HKEY_CURRENT_USER), 1);
        const std::string file = hive_file(Hive::CurrentUser);
        // Replaces the file behind the store's back. Its text no longer equals the cached one, so
        // the next read has to parse it.
        os::write_file_atomic(file, text);

        std::string aside;
        try {
            get_value(Hive::CurrentUser, "Software", "keep");
            ADD_FAILURE() << "no error for: " << text;
        } catch (const StoreError& e) {
            // get_value throws where GETFROMREGISTRY returns text, so the kind, the file named in
            // the message and the path of the moved copy can be checked here.
            EXPECT_EQ(e.kind(), StoreError::Kind::Corrupt);
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
            aside = e.aside();
        }
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(slurp(aside), text);  // nothing lost
        // The store goes on, empty, and the damaged copy stays untouched.
        EXPECT_EQ(GETFROMREGISTRY("Software", "keep", HKEY_CURRENT_USER), "");
        // This save creates a new store file; the moved copy must not be picked up or overwritten
        // by it.
        EXPECT_EQ(SAVEINREGISTRY("Software", "new", "value", HKEY_CURRENT_USER), 1);
        EXPECT_EQ(slurp(aside), text);
    }
    // A write that meets a damaged file fails and also keeps it.
    os::write_file_atomic(hive_file(Hive::CurrentUser), "junk\n");
    // The entry point turns the error into 0. The file has been moved aside by then, so the
    // following read meets an empty store.
    EXPECT_EQ(SAVEINREGISTRY("Software", "x", "y", HKEY_CURRENT_USER), 0);
    EXPECT_EQ(GETFROMREGISTRY("Software", "x", HKEY_CURRENT_USER), "");
    std::size_t kept = 0;
    for (const auto& e : std::filesystem::directory_iterator(os::user_data_folder()))
        if (e.path().filename().string().find("registry-user.store.damaged-") == 0) ++kept;
    // Six texts from the loop and the junk file give seven copies, so each needs a name of its own
    // even when they are made within moments of each other.
    EXPECT_EQ(kept, std::size(damaged) + 1);
    // The entry points' failures are in the system log.
    EXPECT_NE(slurp(os::join_path(os::user_data_folder(), "system.log")).find("is damaged"), std::string::npos);
}

TEST_F(Store, SettingsStore) {
    // With nothing stored, the caller's default comes back, or empty text when none is given.
    EXPECT_EQ(GETCONFIGW("YEBQZ", "TypInterfejsu", "", std::nullopt, "0"), "0");
    EXPECT_EQ(GETCONFIGW("YEBQZ", "TypInterfejsu", ""), "");
    struct Case { std::string app, section, key, value; };
    // The first and third rows differ only in the application, so an empty application must not be
    // mixed up with a named one.
    const Case cases[] = {
        {"YEBQZ", "TypInterfejsu", "", "1"},
        {"", "", "ScaleInt", "1.25"},
        {"", "TypInterfejsu", "", "0"},
        {"APP7", "Logowanie_UstalUsera", "Oper_stary", "KOWALSKI"},
        {"YEBQZ", "UkladTapety", "TapetaSciezka", "/home/u/tło.png"},
    };
    for (const auto& c : cases) ASSERT_EQ(PUTCONFIGW(c.app, c.section, c.key, std::nullopt, c.value), 1);
    for (const auto& c : cases) EXPECT_EQ(GETCONFIGW(c.app, c.section, c.key, std::nullopt, "?"), c.value);
    // Names are case-insensitive; empty application and section are names of their own.
    EXPECT_EQ(GETCONFIGW("YebQZ", "typinterfejsu", ""), "1");
    // ScaleInt is stored under the empty application only; a lookup in YEBQZ does not fall back to
    // it.
    EXPECT_EQ(GETCONFIGW("YEBQZ", "", "ScaleInt", std::nullopt, "?"), "?");
    EXPECT_EQ(GETCONFIGW("", "", "SCALEINT"), "1.25");
    // The optional width cuts the result on reading: KOWALSKI at 3 characters is KOW.
    EXPECT_EQ(GETCONFIGW("APP7", "Logowanie_UstalUsera", "Oper_stary", 3), "KOW");
    // A backslash inside an application name is not accepted: reading gives the default, and
    // saving returns 0.
    EXPECT_EQ(GETCONFIGW("A\\B", "s", "k", std::nullopt, "def"), "def");
    EXPECT_EQ(PUTCONFIGW("A\\B", "s", "k", std::nullopt, "v"), 0);
    // The root spelt with a leading backslash is the same application.
    EXPECT_EQ(PUTCONFIGW("\\YEBQZ", "RejestrVat", "NazwaRejVat", std::nullopt, "REJ01"), 1);
    EXPECT_EQ(GETCONFIGW("YEBQZ", "RejestrVat", "NazwaRejVat"), "REJ01");
    // One leading backslash is tolerated, two are not, so this read ends at its default.
    EXPECT_EQ(GETCONFIGW("\\\\YEBQZ", "RejestrVat", "NazwaRejVat", std::nullopt, "none"), "none");
    EXPECT_EQ(settings_file(), os::join_path(os::user_data_folder(), "settings.store"));
    // Storing what is already stored leaves the file alone; a new value replaces it.
    struct stat before {}, after {};
    // A change replaces the file by rename, which gives the path another inode. An equal inode
    // therefore proves that nothing was written, which a timestamp might not show for two quick
    // writes.
    ASSERT_EQ(::stat(settings_file().c_str(), &before), 0);
    ASSERT_EQ(PUTCONFIGW("YEBQZ", "TypInterfejsu", "", std::nullopt, "1"), 1);
    ASSERT_EQ(::stat(settings_file().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(PUTCONFIGW("YEBQZ", "TypInterfejsu", "", std::nullopt, "2"), 1);
    ASSERT_EQ(::stat(settings_file().c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(GETCONFIGW("YEBQZ", "TypInterfejsu", ""), "2");
}

TEST_F(Store, IniKeepsOtherKeysAndComments) {
    const std::string file = dir_ + "/filters.ini";
    EXPECT_EQ(read_ini(file, "Filtry", "Procedura_1", "def"), "def");  // missing file
    // Procedura_1 stands in two sections and "top" before any section, so a search that ignores
    // section lines would find or change the wrong one.
    os::write_file_atomic(file,
                          "; exported filters\n"
                          "top=level\n"
                          "[Filtry]\n"
                          "Procedura_1 = Pierwsza\n"
                          "# note\n"
                          "Lista_10100=Lista\n"
                          "\n"
                          "[Inne]\n"
                          "Procedura_1=other section\n", 0644);
    // Finds the line despite the other case and keeps the file's spelling of section and key; the
    // blanks round the equals sign go.
    write_ini(file, "filtry", "PROCEDURA_1", "Zmieniona");
    // Outer spaces would be lost on reading, so the value is written in quotes. The new line goes
    // after the section's last key, before the blank line.
    write_ini(file, "Filtry", "Filtr_Nazwa_10101", "  spaces kept  ");
    write_ini(file, "Inne", "x", "1");
    // An unknown section is added at the end of the file, after a blank line.
    write_ini(file, "Nowa", "k", "v");
    // The empty section means the lines above the first section line, so this lands below
    // "top=level".
    write_ini(file, "", "top2", "two");
    EXPECT_EQ(slurp(file),
              "; exported filters\n"
              "top=level\n"
              "top2=two\n"
              "[Filtry]\n"
              "Procedura_1=Zmieniona\n"
              "# note\n"
              "Lista_10100=Lista\n"
              "Filtr_Nazwa_10101=\"  spaces kept  \"\n"
              "\n"
              "[Inne]\n"
              "Procedura_1=other section\n"
              "x=1\n"
              "\n"
              "[Nowa]\n"
              "k=v\n");
    struct Case { std::string section, key, expect; };
    for (const auto& c : {Case{"FILTRY", "procedura_1", "Zmieniona"}, Case{"Filtry", "Filtr_Nazwa_10101", "  spaces kept  "},
                          Case{"Inne", "Procedura_1", "other section"}, Case{"", "top", "level"},
                          Case{"Filtry", "top", "<none>"}, Case{"Brak", "k", "<none>"}})
        EXPECT_EQ(read_ini(file, c.section, c.key, "<none>"), c.expect) << c.section << "/" << c.key;
    struct stat st{};
    // The five writes above must leave the mode the file was created with.
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // Windows line ends stay; a new file is made; what cannot be one line is refused.
    const std::string crlf = dir_ + "/crlf.ini";
    os::write_file_atomic(crlf, "[A]\r\nk=1\r\n");
    // The added line takes over the CR LF ending the file already uses.
    write_ini(crlf, "A", "m", "2");
    EXPECT_EQ(slurp(crlf), "[A]\r\nk=1\r\nm=2\r\n");
    const std::string fresh = dir_ + "/fresh.ini";
    write_ini(fresh, "Żółw", "Klucz", "wartość");
    EXPECT_EQ(read_ini(fresh, "ŻÓŁW", "klucz"), "wartość");
    // A newline in the value, an equals sign in the key or a closing bracket in the section would
    // read back as something else, so all three throw.
    EXPECT_THROW(write_ini(fresh, "A", "k", "two\nlines"), StoreError);
    EXPECT_THROW(write_ini(fresh, "A", "k=x", "v"), StoreError);
    EXPECT_THROW(write_ini(fresh, "A]", "k", "v"), StoreError);
}

// A section written whole: its old keys go (also those of a repeated section line), its
// comments and the other sections stay; what cannot be written leaves the file as it was.
TEST_F(Store, IniSectionReadAndReplacedWhole) {
    const std::string file = dir_ + "/section.ini";
    EXPECT_TRUE(ini_section(file, "Filtry").empty());  // missing file
    os::write_file_atomic(file,
                          "[Inne]\n"
                          "a=1\n"
                          "[Filtry]\n"
                          "; note\n"
                          "Procedura_1=Stara\n"
                          "Procedura_2=Usunięta\n"
                          "[filtry]\n"
                          "Lista_10100=Też stara\n", 0644);
    // Both spellings of the section are merged into one under the caller's spelling. The new keys
    // come straight after the section line, and the kept comment follows them.
    write_ini_section(file, "FILTRY", {{"Procedura_1", "Zamówienia"}, {"Filtr_Wartosc_10101", " x "}});
    EXPECT_EQ(slurp(file),
              "[Inne]\n"
              "a=1\n"
              "[FILTRY]\n"
              "Procedura_1=Zamówienia\n"
              "Filtr_Wartosc_10101=\" x \"\n"
              "; note\n");
    // Keys are returned in file order, with the quotes round " x " removed.
    const auto keys = ini_section(file, "Filtry");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], (std::pair<std::string, std::string>{"Procedura_1", "Zamówienia"}));
    EXPECT_EQ(keys[1].second, " x ");
    EXPECT_EQ(ini_section(file, "Inne").size(), 1u);

    const std::string before = slurp(file);
    // The first pair is valid and the second is not. The unchanged file shows that nothing is
    // written until the whole list has passed.
    EXPECT_THROW(write_ini_section(file, "Filtry", {{"k", "v"}, {"k2", "two\nlines"}}), StoreError);
    // The empty section is refused here, although write_ini accepts it.
    EXPECT_THROW(write_ini_section(file, "", {{"k", "v"}}), StoreError);
    EXPECT_EQ(slurp(file), before);
    // An empty list still creates the file, with the section line alone.
    write_ini_section(dir_ + "/new.ini", "Filtry", {});
    EXPECT_EQ(slurp(dir_ + "/new.ini"), "[Filtry]\n");
}

TEST_F(Store, SecretProtection) {
    const std::string secrets[] = {"", "hasło", std::string(5000, 'x')};
    for (const auto& s : secrets) {
        os::Bytes blob = protect(os::as_bytes(s));
        // Searching for an empty text would succeed at position 0 of any blob, so the empty secret
        // looks for a fixed byte sequence instead.
        EXPECT_EQ(os::to_string(blob).find(s.empty() ? "\x01\x02\x03" : s), std::string::npos);
        auto back = unprotect(blob);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(os::to_string(*back), s);
        // Blobs up to 100 bytes are tried at every byte, longer ones at 0, 97, 194 and so on to
        // keep the loop short. One flipped bit must make unprotect return nothing, wherever it
        // lies.
        for (std::size_t i = 0; i < blob.size(); i += (blob.size() > 100 ? 97 : 1)) {
            os::Bytes bad = blob;
            bad[i] ^= 0x20;
            EXPECT_FALSE(unprotect(bad)) << "byte " << i;
        }
        EXPECT_FALSE(unprotect(os::ByteView(blob).first(blob.size() - 1)));
    }
    EXPECT_FALSE(unprotect(os::Bytes{}));

    struct stat st{};
    // The key file exists by now because the calls above needed a key; only its owner may read or
    // write it.
    ASSERT_EQ(::stat(secret_key_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Another user's folder has another key.
    os::Bytes blob = protect(os::as_bytes("token"));
    // The key is looked up through YEB_HOME at each call, so the blob fails under the other folder
    // and opens again after switching back.
    os::set_env("YEB_HOME", dir_ + "/other-user");
    EXPECT_FALSE(unprotect(blob));
    os::set_env("YEB_HOME", dir_ + "/user");
    EXPECT_TRUE(unprotect(blob));

    // A key file others can read is not used.
    ::chmod(secret_key_file().c_str(), 0644);
    // With the looser mode protect throws, while unprotect gives an empty result, the same as for
    // a damaged blob.
    EXPECT_THROW(protect(os::as_bytes("x")), StoreError);
    EXPECT_FALSE(unprotect(blob));
}
