/*
 * Pins down the table of message definitions that startup loads into the message service. The
 * first tests take their own copy of the catalogue and check its order, value ranges, flags and
 * exact texts, so an edit to the data must be matched here. The parser test feeds hand-made
 * tab-separated rows instead. The last two tests go through the shared error manager: they fill it
 * and compare what it holds or composes with the catalogue, and each loads it first, so neither
 * depends on the order of the tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/msg/error_manager.hpp"
#include "platform/text/utf8.hpp"
#include "procs/startup/message_catalogue.hpp"

namespace {

using yeb::msg::Entry;
using yeb::startup::message_catalogue;
using yeb::startup::parse_message_catalogue;

// Throws on a number that is not there, so a missing entry fails the test by name instead of
// dereferencing end(). The reference points into the vector passed in: keep that vector in a
// local, as the tests here do, and never pass a temporary.
const Entry& find(const std::vector<Entry>& c, int id) {
    auto it = std::find_if(c.begin(), c.end(), [id](const Entry& e) { return e.id == id; });
    if (it == c.end()) throw std::out_of_range("no entry " + std::to_string(id));
    return *it;
}

TEST(MessageCatalogue, TwoAscendingRunsOfUniqueNumbers) {
    const auto c = message_catalogue();
    // An ASSERT, because the fixed indexes 235 and 236 further down are read without another check
    // of the size.
    ASSERT_EQ(c.size(), 290u);
    std::set<int> ids;
    for (const Entry& e : c) ids.insert(e.id);
    EXPECT_EQ(ids.size(), 290u);

    // Collects each position whose number is not greater than the one before it, so an equal
    // neighbour counts as a break too. The single break at 236 means 236 entries rising from 120
    // to 30853, then 54 more rising from 1036 to 31030. An entry added to the first run moves this
    // index as well as the total.
    std::vector<std::size_t> breaks;
    for (std::size_t i = 1; i < c.size(); ++i)
        if (c[i].id <= c[i - 1].id) breaks.push_back(i);
    ASSERT_EQ(breaks, std::vector<std::size_t>{236});
    EXPECT_EQ(c.front().id, 120);
    EXPECT_EQ(c[235].id, 30853);
    EXPECT_EQ(c[236].id, 1036);
    EXPECT_EQ(c.back().id, 31030);
}

TEST(MessageCatalogue, KindsButtonsAndDefaults) {
    const auto c = message_catalogue();
    // Button sets are sums of powers of two: 70 is 64 + 4 + 2, and 56 is 32 + 16 + 8. A new
    // combination has to be added here.
    const std::set<int> masks{1, 2, 6, 56, 65, 66, 70};
    std::vector<int> default_outside;
    for (const Entry& e : c) {
        EXPECT_TRUE(e.kind >= 1 && e.kind <= 4) << e.id;
        EXPECT_TRUE(masks.count(e.buttons)) << e.id;
        const int d = e.default_button;
        // d & (d - 1) clears the lowest set bit, so zero is left only when one bit was set: 16 &
        // 15 is 0, but 6 & 5 is 4. Zero itself would pass that test and is excluded separately.
        EXPECT_TRUE(d != 0 && (d & (d - 1)) == 0) << e.id << ": one button";
        // Gathered rather than failed on the spot, so that the comparison after the loop names
        // exactly the entries allowed to have a default outside their mask.
        if ((d & e.buttons) == 0) default_outside.push_back(e.id);
        EXPECT_EQ(e.flag3, 0);
        EXPECT_EQ(e.flag6, 0);
        EXPECT_TRUE(e.extra_text.empty());
        EXPECT_FALSE(e.text.empty()) << e.id;
        for (const std::string* t : {&e.text, &e.cause, &e.remedy, &e.details}) {
            // The limit counts characters, not bytes; Polish letters take two bytes in UTF-8, so
            // size() would give a larger figure.
            EXPECT_LE(yeb::text::char_count(*t), 3000u);
            // The empty() test must come first, since back() on an empty string is undefined.
            EXPECT_TRUE(t->empty() || t->back() != ' ') << e.id << ": texts are kept clipped";
        }
    }
    // The data keeps these as they stand; the message service picks the mask's first button.
    EXPECT_EQ(default_outside, (std::vector<int>{9713, 29195}));

    const Entry& q = find(c, 30445);
    EXPECT_EQ(q.kind, 4);
    EXPECT_EQ(q.buttons, 70);
    EXPECT_EQ(q.default_button, 2);
    EXPECT_EQ(find(c, 6041).buttons, 56);
    EXPECT_EQ(find(c, 6041).default_button, 16);
    EXPECT_EQ(find(c, 30749).default_button, 64);
}

TEST(MessageCatalogue, FlagsFollowTheTable) {
    struct Flags {
        int f1, f2, f4, f5;
    };
    // Only the exceptions are listed; an entry not named here must have flags 0, 0, 0, 1.
    std::map<int, Flags> special;
    for (int id : {1009, 1014, 1020, 1021, 1022, 7021, 7023}) special[id] = {0, 0, 1, 2};
    for (int id : {4001, 5003, 7025, 29191}) special[id] = {0, 0, 1, 1};
    for (int id : {6062, 30510, 30527, 30560, 30755}) special[id] = {0, 1, 0, 1};
    for (int id : {14065, 30853}) special[id] = {1, 0, 0, 1};
    special[30805] = {1, 1, 0, 1};

    const auto c = message_catalogue();
    for (const Entry& e : c) {
        auto it = special.find(e.id);
        const Flags want = it == special.end() ? Flags{0, 0, 0, 1} : it->second;
        EXPECT_EQ(e.flag1, want.f1) << e.id;
        EXPECT_EQ(e.flag2, want.f2) << e.id;
        EXPECT_EQ(e.flag4, want.f4) << e.id;
        EXPECT_EQ(e.flag5, want.f5) << e.id;
    }
    // The loop above walks the catalogue and would not notice a listed number that is absent from
    // it; find throws for that case.
    for (const auto& [id, f] : special) EXPECT_NO_THROW(find(c, id)) << id;
}

TEST(MessageCatalogue, TextsWordForWord) {
    const auto c = message_catalogue();
    const Entry& e999 = find(c, 999);
    EXPECT_EQ(e999.text, "Definicja komunikatu o numerze %4 nie została znaleziona.");
    EXPECT_EQ(e999.cause, "Błąd nie został znaleziony w bazie dostępnych błędów.");
    EXPECT_EQ(e999.remedy, "Uaktualnij wszystkie biblioteki programu lub zainstaluj nową wersję.");
    EXPECT_EQ(e999.details,
              "Parametry wywołania:|Numer błędu=%4|@1=%1|@2=%2|@3=%3|@File=%File|@Field=%Field|"
              "@ErrorCode=%ErrorCode|@Error=%Error|@FileErrorCode=%FileErrorCode|@FileError=%FileError|"
              "@Message=%Message");

    const Entry& e30445 = find(c, 30445);
    EXPECT_EQ(e30445.text,
              "Występuje różnica pomiędzy czasem ustawionym na serwerze SQL %1, a czasem bieżącym na "
              "stanowisku roboczym QZ %2.|Czy zmienić ustawienie czasu na zgodne z czasem serwera SQL?");
    EXPECT_EQ(e30445.cause, "");
    EXPECT_EQ(e30445.remedy, "");
    EXPECT_EQ(e30445.details,
              "Jeżeli nie uda się przestawić czasu, to należy skontaktować się z administratorem stacji "
              "roboczych QZ.");

    // Quotes inside texts, doubled blanks and a blank before "|" are kept.
    EXPECT_EQ(find(c, 1008).text,
              "Domena NT \"%1\" nie została znaleziona.|Sprawdź czy prawidłowo podałeś nazwę domeny, czy "
              "masz odpowiednie prawa do wykonania tej operacji oraz czy nie ma problemów z siecią.|"
              "Wystąpił błąd systemowy nr %2.");
    EXPECT_EQ(find(c, 1023).text,
              "Wprowadzona ścieżka nie jest prawidłowa.|Ścieżka nie może zawierać żadnego ze znaków: /:*?\"<>.");
    EXPECT_EQ(find(c, 10006).text, "Wystąpił błąd przy  %1, ponieważ %2.");
    EXPECT_EQ(find(c, 1024).text,
              "Rekord, który miał być pobrany do edycji nie został znaleziony. |Został on prawdopodobnie "
              "w międzyczasie skasowany na innym stanowisku.");
    EXPECT_EQ(find(c, 4472).remedy,
              "Jeśli akceptujesz tę \"niezgodność pomiędzy listą a wydrukiem\" - możesz zignorować ten "
              "komunikat.|W przeciwnym przypadku uzgodnij filtr ISAM z filtrem SQL.");
    EXPECT_EQ(find(c, 30339).details, "Na zakładce \"Symbole kwot\" nie zaznaczono żadnego składnika");
    EXPECT_EQ(find(c, 9706).details, "[QZ:%3] |%4");
    EXPECT_EQ(find(c, 1111).text, "%COMDesc");
    EXPECT_EQ(find(c, 1111).cause, "%1");
    EXPECT_EQ(find(c, 1111).details, "%4");
    EXPECT_EQ(find(c, 31030).text,
              "Kontrahent na dokumencie jest zanonimizowany. Przetwarzanie dokumentu zostało zablokowane.");

    // An entry without further texts has them blank.
    const Entry& e1001 = find(c, 1001);
    EXPECT_TRUE(e1001.cause.empty() && e1001.remedy.empty() && e1001.details.empty());
    std::size_t with_further = 0;
    // The negated condition adds 1 for an entry with at least one of the three further texts.
    for (const Entry& e : c) with_further += !(e.cause.empty() && e.remedy.empty() && e.details.empty());
    EXPECT_EQ(with_further, 70u);
}

TEST(MessageCatalogue, ParserSetsEveryFieldAndRejectsMalformedRows) {
    const std::string header = "id\tkind\tbuttons\tdefault\tflag1\tflag2\tflag4\tflag5\ttext\tcause\tremedy\tdetails\n";
    const std::string long_text(2990, 'x');
    // The text is 2990 + 12 = 3002 characters, so the last two letters are dropped. The same row
    // shows that trailing blanks are clipped from the cause, that the carriage return does not end
    // up in the details, and that the empty line after it yields no entry.
    const auto got = parse_message_catalogue(header + "7\t4\t6\t2\t1\t0\t1\t2\t" + long_text +
                                             "ąęśćżźółńĄĘŚ\tc  \t\t\r\n\n");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 7);
    EXPECT_EQ(got[0].kind, 4);
    EXPECT_EQ(got[0].buttons, 6);
    EXPECT_EQ(got[0].default_button, 2);
    EXPECT_EQ(got[0].flag1, 1);
    EXPECT_EQ(got[0].flag4, 1);
    EXPECT_EQ(got[0].flag5, 2);
    EXPECT_EQ(got[0].text, long_text + "ąęśćżźółńĄ");  // 3000 characters, cut between them
    EXPECT_EQ(got[0].cause, "c");
    EXPECT_TRUE(got[0].remedy.empty() && got[0].details.empty());

    // Each row breaks one rule and is otherwise well formed, so a rejection can be put down to
    // that rule.
    for (const std::string row : {"1\t1\t1\t1\t0\t0\t0\t1\ttext\t\t\n",            // 11 fields
                                  "1\t1\t1\t1\t0\t0\t0\t1\ttext\t\t\t\t\n",        // 13 fields
                                  "x\t1\t1\t1\t0\t0\t0\t1\ttext\t\t\t\n",          // id not a number
                                  "1\t1\t256\t1\t0\t0\t0\t1\ttext\t\t\t\n",        // not a BYTE
                                  "1\t1\t\t1\t0\t0\t0\t1\ttext\t\t\t\n"}) {        // empty number
        try {
            parse_message_catalogue(header + row);
            ADD_FAILURE() << row;
        } catch (const std::invalid_argument& e) {
            // The header counts as the first line, so the error has to place the bad row on the
            // second.
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        }
    }
}

// Filling is done anew at every start: a second fill leaves the catalogue as the first.
TEST(MessageCatalogue, FillingTwiceLeavesExactlyTheCatalogue) {
    auto& em = yeb::msg::GLOBALERRORS();
    em.free_entries();
    // A stray entry under a number the catalogue lacks shows that filling replaces the contents;
    // if it only appended, two fills would leave 581 entries instead of 290.
    em.add_entry(Entry{.id = 424242, .text = "stray"});
    yeb::startup::ZaladujDefinicjeKomunikatow();
    yeb::startup::ZaladujDefinicjeKomunikatow();
    ASSERT_EQ(em.entry_count(), 290u);
    EXPECT_FALSE(em.find_entry(424242));
    const auto held = em.entries();
    const auto want = message_catalogue();
    // Must stop the test on a mismatch, as the loop indexes both lists with one counter. Comparing
    // by position also checks that the manager keeps the catalogue's order, with its two runs.
    ASSERT_EQ(held.size(), want.size());
    for (std::size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i].id, want[i].id);
        EXPECT_EQ(held[i].text, want[i].text);
        EXPECT_EQ(held[i].details, want[i].details);
        EXPECT_EQ(held[i].flag5, want[i].flag5);
    }
}

// The catalogue as the message service reads it: arguments put in, 999 for unknown numbers.
TEST(MessageCatalogue, ServiceComposesFromTheLoadedCatalogue) {
    yeb::startup::ZaladujDefinicjeKomunikatow();
    auto& em = yeb::msg::GLOBALERRORS();
    const yeb::msg::ErrorState state{};
    const auto q = em.compose(30445, {"12:00:05", "11:58:40", "", ""}, state);
    EXPECT_EQ(q.entry.text,
              "Występuje różnica pomiędzy czasem ustawionym na serwerze SQL 12:00:05, a czasem bieżącym na "
              "stanowisku roboczym QZ 11:58:40.|Czy zmienić ustawienie czasu na zgodne z czasem serwera SQL?");
    EXPECT_EQ(q.entry.buttons, 70);
    // The stored default 2 lies within the mask 70, so it is kept.
    EXPECT_EQ(q.default_button, yeb::msg::YES);

    // The fallback text has %4 where the number belongs: the unknown number is put there in place
    // of the caller's fourth argument. This works only while entry 999 is itself loaded.
    const auto unknown = em.compose(123456, {"a", "b", "c", ""}, state);
    EXPECT_EQ(unknown.entry.id, 999);
    EXPECT_EQ(unknown.entry.text, "Definicja komunikatu o numerze 123456 nie została znaleziona.");

    // Defaults outside their mask fall to the mask's first button.
    EXPECT_EQ(em.compose(9713, {}, state).default_button, yeb::msg::OK);
    EXPECT_EQ(em.compose(29195, {}, state).default_button, yeb::msg::YES);
}

}  // namespace
