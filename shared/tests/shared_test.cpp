/*
 * Checks the shared value types against fixed expectations: the byte image of TGID, the widths of
 * the configuration group's text fields, the process-wide configuration and its per-thread
 * companion, and the start parameter group. The two tests on the process-wide configuration work
 * on one instance that outlives them, so each calls reset() before it writes and again at its end.
 * Tests that start threads join them before they read results, so the order in which threads run
 * does not decide the outcome. The TGID and start parameter tests use local values only.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/exports/decoration.hpp"
#include "shared/configuration_group.hpp"
#include "shared/start_params.hpp"
#include "shared/tgid.hpp"

namespace {

using namespace yeb;
using namespace yeb::shared;

// ---- TGID ----

TEST(TGID, BytesAreLittleEndianWithoutPadding) {
    // The values cover sign, byte order and range together: -2 is 0xFFFE and is stored FE FF,
    // 0x01020304 is stored 04 03 02 01. A raw copy of the struct would carry two padding bytes
    // after GIDTyp, so to_bytes() has to place each field by its offset.
    const TGID g{-2, 0x01020304, 0x7FFFFFFF, 0x0A0B};
    const TGID::Bytes want{0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 0x0B, 0x0A};
    EXPECT_EQ(g.to_bytes(), want);
    EXPECT_EQ(TGID::from_bytes(want), g);
    const std::string s = g.to_string();
    ASSERT_EQ(s.size(), 12u);
    EXPECT_EQ(TGID::from_string(s), g);
}

TEST(TGID, ShortTextReadsAsBlankPaddedString12) {
    // The last six bytes are 0x20, four from GIDNumer and two from GIDLp, so clipping blanks
    // leaves the six bytes E0 00 01 00 00 00. from_string() must put the blanks back, or the
    // number and the line would read as zero.
    const TGID g{224, 1, 0x20202020, 0x2020};  // ends in blank bytes
    std::string clipped = g.to_string();
    while (!clipped.empty() && clipped.back() == ' ') clipped.pop_back();
    ASSERT_LT(clipped.size(), 12u);
    EXPECT_EQ(TGID::from_string(clipped), g);
    EXPECT_EQ(TGID::from_string(g.to_string() + "extra"), g);
    // An empty text pads to twelve blanks, so the fields come back as blanks, not as the zeros of
    // a default TGID.
    EXPECT_EQ(TGID::from_string("").GIDNumer, 0x20202020);
}

// ---- fixed-width fields ----

TEST(ConfigurationGroup, TextFieldsAreCutToTheirWidthAtCharacterBoundaries) {
    Grupa_konfiguracji g;
    struct Case {
        const char* in;
        const char* want;
    };
    // STRING(8): eight characters, whatever their byte length.
    for (const Case& c : {Case{"Zażółćgęślą", "Zażółćgę"}, Case{"ŻÓŁĆŚŹĘĄŃ", "ŻÓŁĆŚŹĘĄ"},
                          Case{"ADMIN   ", "ADMIN"}, Case{"", ""}, Case{"ABCDEFGH", "ABCDEFGH"}}) {
        g.OperatorIdent = c.in;
        EXPECT_EQ(g.OperatorIdent.str(), c.want) << c.in;
    }
    // Seven characters are kept here: the cut falls just before the slash.
    g.SchematNumeracji = "@symbol/@numer";
    EXPECT_EQ(g.SchematNumeracji.str(), "@symbol");
    // ł takes two bytes in UTF-8, so a one-byte limit would leave half a character.
    g.SeparatorDziesietny = "ł,";
    EXPECT_EQ(g.SeparatorDziesietny.str(), "ł");
    // CSTRING(n) keeps n-1 characters.
    g.PolaczenieBazy.Schemat = "YEBX";
    EXPECT_EQ(g.PolaczenieBazy.Schemat.str(), "YEB");
    g.OkresNazwa = std::string(40, 'a') + "ąb";
    EXPECT_EQ(g.OkresNazwa.str(), std::string(40, 'a'));
    // 500 characters are kept, which are 501 bytes here because ź takes two. A limit counted in
    // bytes would split it.
    g.PolaczenieBazy.Zrodlo = std::string(499, 'x') + "źródło";
    EXPECT_EQ(g.PolaczenieBazy.Zrodlo.str(), std::string(499, 'x') + "ź");
    std::string token(2000, 't');
    g.SSOToken = token;
    EXPECT_EQ(g.SSOToken.str().size(), 1023u);
    // Compared as fixed texts: trailing blanks do not count.
    g.OperatorIdent = "JAN";
    EXPECT_TRUE(g.OperatorIdent == "JAN     ");
}

TEST(ConfigurationGroup, LogOutClearsTheOperatorBlockOnly) {
    Grupa_konfiguracji g;
    // Fields inside and outside the operator block get values that differ from the defaults, so
    // the test fails both when the clearing misses a field and when it reaches too far.
    g.OperatorGID = {128, 1, 7, 0};
    g.StanowiskoGID = {224, 1, 3, 0};
    g.OperatorAdministrator = 1;
    g.Ustawienia.Long1 = 128;
    g.Ustawienia.Decimal5a = num::Decimal::from_units(10000, 2);
    g.OperatorIdent = "ADMIN";
    g.OperatorZnacznikKarty = 1;
    g.FirmaId = 5;
    g.SesjaId = 9;
    g.SSOLogin = "jan@example.com";
    g.PolaczenieBazy.Baza = "DEMO";

    g.clear_operator_block();
    EXPECT_EQ(g.OperatorGID, TGID{});
    EXPECT_EQ(g.StanowiskoGID, TGID{});
    EXPECT_EQ(g.OperatorAdministrator, 0);
    EXPECT_EQ(g.Ustawienia.Long1, 0);
    EXPECT_TRUE(g.Ustawienia.Decimal5a.is_zero());
    EXPECT_TRUE(g.OperatorIdent.empty());
    EXPECT_EQ(g.OperatorZnacznikKarty, 0);
    // These must outlive a log-out. Clearing the block by assigning a fresh group would fail here.
    EXPECT_EQ(g.FirmaId, 5);
    EXPECT_EQ(g.SesjaId, 9);
    EXPECT_EQ(g.SSOLogin.str(), "jan@example.com");
    EXPECT_EQ(g.PolaczenieBazy.Baza.str(), "DEMO");
}

// ---- the process-wide instance ----

TEST(ConfigurationGroup, ProcessWideInstanceIsSharedAndResettable) {
    Grupa_konfiguracji::reset();
    Grupa_konfiguracji::update([](Grupa_konfiguracji& g) {
        g.SesjaId = 42;
        g.PolaczenieBazy.Schemat = "YEB";
    });
    {
        // The block destroys the handle that write() returns before the reading thread starts.
        auto w = Grupa_konfiguracji::write();
        w->CentrumId = 3;
    }
    // Joining at once makes the thread's reads finish before reset() below changes the values they
    // expect.
    std::thread([] {
        EXPECT_EQ(Grupa_konfiguracji::read([](const Grupa_konfiguracji& g) { return g.SesjaId; }), 42);
        EXPECT_EQ(Grupa_konfiguracji::get().CentrumId, 3);
    }).join();
    EXPECT_EQ(Grupa_konfiguracji::get().PolaczenieBazy.Schemat.str(), "YEB");
    Grupa_konfiguracji::reset();
    EXPECT_EQ(Grupa_konfiguracji::get().SesjaId, 0);
    EXPECT_TRUE(Grupa_konfiguracji::get().PolaczenieBazy.Schemat.empty());
}

// Readers on other threads see either the whole old or the whole new state of what one
// writer changes together: never an ident of one log-in with the session of another.
TEST(ConfigurationGroup, ReadersNeverSeeAHalfWrittenChange) {
    Grupa_konfiguracji::reset();
    // Each state follows from k alone, so a reader can work out from SesjaId what the other fields
    // must hold: k = 3 means the ident DDDDDDDD, GIDNumer 3 and a thousand times d. The long text
    // takes time to copy, which widens the gap in which a missing lock would show.
    auto set_state = [](int k) {
        Grupa_konfiguracji::update([k](Grupa_konfiguracji& g) {
            g.OperatorIdent = std::string(8, static_cast<char>('A' + k));
            g.OperatorGID = {128, 1, k, 0};
            g.SesjaId = k;
            g.SSOParametrySesji = std::string(1000, static_cast<char>('a' + k));
        });
    };
    // A whole state must be in place before the first reader starts: the fields as reset() leaves
    // them do not match what k = 0 calls for and would count as torn.
    set_state(0);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&, r] {
            while (!stop.load()) {
                if (r % 2 == 0) {
                    // Even-numbered readers take a copy and compare it afterwards, so the copy
                    // itself must be of one state.
                    const Grupa_konfiguracji g = Grupa_konfiguracji::get();
                    const int k = g.SesjaId;
                    if (g.OperatorGID.GIDNumer != k || g.OperatorIdent.str() != std::string(8, char('A' + k)) ||
                        g.SSOParametrySesji.str() != std::string(1000, char('a' + k)))
                        ++torn;
                } else {
                    // Odd-numbered readers compare inside the callback and let only the verdict
                    // out, which tests that the state holds still while the callback runs.
                    const bool ok = Grupa_konfiguracji::read([](const Grupa_konfiguracji& g) {
                        return g.OperatorGID.GIDNumer == g.SesjaId &&
                               g.OperatorIdent.str()[0] == char('A' + g.SesjaId);
                    });
                    if (!ok) ++torn;
                }
            }
        });
    }
    for (int i = 1; i <= 500; ++i) set_state(i % 5);
    // The readers loop until this is set, so it must come before the joins; the count is read only
    // after them.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(torn.load(), 0);
    Grupa_konfiguracji::reset();
}

TEST(ConfigurationGroup, ThreadCompanionIsPerThread) {
    // The new thread must start from zeros in spite of these values, and the 7 it writes must not
    // come back to this thread.
    Grupa_KonfiguracjiThread::current().FlagaNumeracjiWatku = 1;
    Grupa_KonfiguracjiThread::current().Definicja[0] = 0x55;
    std::thread([] {
        EXPECT_EQ(Grupa_KonfiguracjiThread::current().FlagaNumeracjiWatku, 0);
        EXPECT_EQ(Grupa_KonfiguracjiThread::current().Definicja[0], 0);
        Grupa_KonfiguracjiThread::current().FlagaNumeracjiWatku = 7;
    }).join();
    EXPECT_EQ(Grupa_KonfiguracjiThread::current().FlagaNumeracjiWatku, 1);
    EXPECT_EQ(Grupa_KonfiguracjiThread::current().Definicja.size(), 422u);
}

// ---- start parameter group ----

BYTE takes_params(T_G_INICJALIZUJSYSTEMPARAMS&) { return 0; }
// The code is the export name led by its length, 27 characters. takes_params serves only for its
// type here.
static_assert(exports::signature<decltype(takes_params)>::codes().view() == "27T_G_INICJALIZUJSYSTEMPARAMS");

TEST(StartParams, NotGivenCountsAsZero) {
    char baza[20] = "DEMO";
    T_G_INICJALIZUJSYSTEMPARAMS all_minus_one;  // every number "not given"
    all_minus_one.BAZA_ = {baza, 20};
    // Copied after BAZA_ is set and before the 0xAB fill, so both groups refer to the same buffer
    // but only the first has reserved bytes that are not zero.
    T_G_INICJALIZUJSYSTEMPARAMS all_zero = all_minus_one;
    all_zero._TRYBAS = 0;
    all_zero._LUTWORZWLASNASESJE = 0;
    all_zero._LWINIETA = 0;
    all_zero._LTRYBWSADOWY = 0;
    std::memset(all_minus_one.reserved, 0xAB, sizeof all_minus_one.reserved);  // never read

    for (const auto* p : {&all_minus_one, &all_zero}) {
        const T_G_INICJALIZUJSYSTEMPARAMS n = normalised(*p);
        EXPECT_EQ(n._TRYBAS, 0);
        EXPECT_EQ(n._LUTWORZWLASNASESJE, 0);
        EXPECT_EQ(n._LWINIETA, 0);
        EXPECT_EQ(n._LTRYBWSADOWY, 0);
        EXPECT_EQ(n.MODULY, -1);  // carried as given
        EXPECT_EQ(n.BAZA_.text(), "DEMO");
        EXPECT_TRUE(n.OPERIDENT_.text().empty());
        EXPECT_EQ(std::memcmp(n.reserved, T_G_INICJALIZUJSYSTEMPARAMS{}.reserved, sizeof n.reserved), 0);
    }

    // The SHORTs' 0xFFFF is -1; other values pass unchanged.
    T_G_INICJALIZUJSYSTEMPARAMS given;
    given._TRYBAS = 2;
    given._LUTWORZWLASNASESJE = 1;
    given._LWINIETA = static_cast<SHORT>(0xFFFF);
    given._LTRYBWSADOWY = 1;
    const auto n = normalised(given);
    EXPECT_EQ(n._TRYBAS, 2);
    EXPECT_EQ(n._LUTWORZWLASNASESJE, 1);
    EXPECT_EQ(n._LWINIETA, 0);
    EXPECT_EQ(n._LTRYBWSADOWY, 1);
}

TEST(StartParams, TextReferenceEndsAtZeroByteOrLength) {
    char buf[20] = "JAN  ";
    // Byte 5 stays zero and ends the text before the garbage at byte 6. The cut at the zero byte
    // has to come before the clipping, or the two blanks after JAN would not be at the end.
    std::memcpy(buf + 6, "garbage", 7);
    EXPECT_EQ((TextRef{buf, 20}.text()), "JAN");
    char full[4] = {'A', 'B', 'C', 'D'};  // no terminator: the length bounds it
    EXPECT_EQ((TextRef{full, 4}.text()), "ABCD");
    EXPECT_EQ((TextRef{full, 2}.text()), "AB");
    EXPECT_EQ((TextRef{nullptr, 20}.text()), "");
    // A negative length cast to size_t would be huge, so text() must test it before it makes the
    // view.
    EXPECT_EQ((TextRef{full, -1}.text()), "");
}

}  // namespace
