/*
 * Checks how document kind numbers are classified, and the correction, order name and approval
 * answers built on them. No database is needed: inputs are plain numbers or identifiers in text
 * form. The order name and approval tests also depend on state kept outside them, the object kind
 * names and the header buffer reader, so both put it back to empty at their end.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "procs/docdefs/document_kinds.hpp"
#include "shared/tgid.hpp"

using namespace yeb;
using namespace yeb::docdefs;

namespace {

using Pred = BYTE (*)(SHORT);
// One call of a predicate and its result; the name serves only to identify the row in a failure
// message.
struct Case {
    const char* name;
    Pred pred;
    SHORT kind;
    BYTE expected;
};

// The rows probe both sides of a boundary where they can, such as 1603 giving 7 and 1604 giving
// 31. The conversion is wrapped in captureless lambdas to fit the predicate signature, and its
// result is narrowed to a BYTE before the comparison.
const Case kCases[] = {
    {"HANDLOWY", CZYHANDLOWY, 0, 0},
    {"HANDLOWY", CZYHANDLOWY, 999, 0},
    {"HANDLOWY", CZYHANDLOWY, 640, 0},
    {"HANDLOWY", CZYHANDLOWY, 1601, 0},
    {"HANDLOWY", CZYHANDLOWY, 2576, 0},
    {"HANDLOWY", CZYHANDLOWY, 4702, 0},
    {"HANDLOWY", CZYHANDLOWY, 14383, 0},
    {"HANDLOWY", CZYHANDLOWY, 2688, 1},
    {"HANDLOWY", CZYHANDLOWY, 3840, 1},
    {"HANDLOWY", CZYHANDLOWY, 337, 1},
    {"HANDLOWY", CZYHANDLOWY, 14451, 1},
    {"HANDLOWY", CZYHANDLOWY, 2033, 1},
    {"HANDLOWY", CZYHANDLOWY, 12345, 1},
    {"ZLECENIE", CZYZLECENIE, 4345, 1},
    {"ZLECENIE", CZYZLECENIE, 4351, 1},
    {"ZLECENIE", CZYZLECENIE, 14346, 1},
    {"ZLECENIE", CZYZLECENIE, 4703, 1},
    {"ZLECENIE", CZYZLECENIE, 4176, 0},
    {"ZLECENIESR", CZYZLECENIESR, 4345, 1},
    {"REZERWACJA", CZYREZERWACJA, 960, 1},
    {"REZERWACJA", CZYREZERWACJA, 4192, 1},
    {"REZERWACJA", CZYREZERWACJA, 2592, 1},
    {"REZERWACJA", CZYREZERWACJA, 2600, 0},
    {"ZAMOWIENIE", CZYZAMOWIENIE, 11008, 1},
    {"ZAMOWIENIE", CZYZAMOWIENIE, 9473, 0},
    {"ZKOREKTA", CZYDOKUMENTZKOREKTA, 0, 0},
    {"ZKOREKTA", CZYDOKUMENTZKOREKTA, 9713, 1},
    {"ZKOREKTA", CZYDOKUMENTZKOREKTA, 10237, 1},
    {"ZKOREKTA", CZYDOKUMENTZKOREKTA, 2003, 0},
    {"MAGAZYNOWY", CZYMAGAZYNOWY, 1605, 1},
    {"MAGAZYNOWY", CZYMAGAZYNOWY, 1600, 0},
    {"IMPORTOWY", CZYIMPORTOWY, 3352, 1},
    {"SAD", CZYSAD, 3387, 1},
    {"SAD", CZYSAD, 3380, 0},
    {"REKLAMACJE", CZYREKLAMACJE, 3585, 1},
    {"INTRASTAT", CZYINTRASTAT, 3848, 1},
    {"TRANSPORTOWY", CZYTRANSPORTOWY, 340, 1},
    {"OFERTA", CZYOFERTA, 768, 1},
    {"ZAPYTANIE", CZYZAPYTANIE, 2816, 1},
    {"LEASING", CZYLEASING, 2600, 1},
    {"SEKRETARIAT", CZYSEKRETARIAT, 14453, 1},
    {"ZLECENIEZSR", CZYZLECENIEZSR, 4700, 1},
    {"ZLECENIEPROD", CZYZLECENIEPROD, 14345, 1},
    {"ZLECENIEPROD", CZYZLECENIEPROD, 14344, 0},
    {"Srt", CzyDokumentSrt, 6208, 1},
    {"Srt", CzyDokumentSrt, 2050, 0},
    {"KONWERTUJ", [](SHORT k) { return static_cast<BYTE>(KONWERTUJTYPDOKUMENTU(k)); }, 1600, 7},
    {"KONWERTUJ", [](SHORT k) { return static_cast<BYTE>(KONWERTUJTYPDOKUMENTU(k)); }, 1603, 7},
    {"KONWERTUJ", [](SHORT k) { return static_cast<BYTE>(KONWERTUJTYPDOKUMENTU(k)); }, 1604, 31},
    {"KONWERTUJ", [](SHORT k) { return static_cast<BYTE>(KONWERTUJTYPDOKUMENTU(k)); }, 9713, 0},
    {"KONWERTUJ", [](SHORT k) { return static_cast<BYTE>(KONWERTUJTYPDOKUMENTU(k)); }, 1232, 36},
    {"KONWERTUJ", [](SHORT k) { return static_cast<BYTE>(KONWERTUJTYPDOKUMENTU(k)); }, 2047, 26},
    {"KONWERTUJ", [](SHORT k) { return static_cast<BYTE>(KONWERTUJTYPDOKUMENTU(k)); }, 0, 0},
};

std::string gid(SHORT kind, LONG number, LONG firm = 1, SHORT lp = 0) {
    return shared::TGID{kind, firm, number, lp}.to_string();
}

}  // namespace

TEST(DocumentKinds, PredicateTable) {
    for (const Case& c : kCases)
        EXPECT_EQ(c.pred(c.kind), c.expected) << c.name << " " << c.kind;
}

TEST(DocumentKinds, Correction) {
    EXPECT_EQ(CZYKOREKTA(gid(1605, 1), std::nullopt), 0);  // warehouse kind: never
    EXPECT_EQ(CZYKOREKTA(gid(1497, 5), std::nullopt), 1);
    EXPECT_EQ(CZYKOREKTA(gid(1489, 5), std::nullopt), 0);
    EXPECT_EQ(CZYKOREKTA(gid(3386, 5), std::nullopt), 1);
    // Same kind and number (firm and line not compared), or number 0: not a correction of it.
    EXPECT_EQ(CZYKOREKTA(gid(1497, 5), gid(1497, 5, 9, 3)), 0);
    EXPECT_EQ(CZYKOREKTA(gid(1497, 5), gid(1489, 0)), 0);
    // A different kind or a different number is enough to make it another document, so 1497/5
    // counts as a correction against both 1489/4 and 1497/4.
    EXPECT_EQ(CZYKOREKTA(gid(1497, 5), gid(1489, 4)), 1);
    EXPECT_EQ(CZYKOREKTA(gid(1497, 5), gid(1497, 4)), 1);
    // The first document's kind decides first: 1489 is no correction kind, so a differing second
    // document changes nothing.
    EXPECT_EQ(CZYKOREKTA(gid(1489, 5), gid(1489, 4)), 0);
}

TEST(DocumentKinds, OrderKindName) {
    // Names left by another test would change the results below, so the queue starts empty.
    clear_object_kinds();
    set_object_kind(9473, "Zamówienie wewnętrzne");
    // Only 9473 has a name, so this passes only if 1088 is translated to 9473 before the lookup.
    EXPECT_EQ(ZAMTYPDOK(1088), "Zamówienie wewnętrzne");
    EXPECT_EQ(ZAMTYPDOK(960), "---");
    EXPECT_EQ(ZAMTYPDOK(640), "---");  // order kind missing from the queue
    clear_object_kinds();
}

TEST(DocumentKinds, Approval) {
    // The result has three values, and the same state can mean different things: state 3 gives 1
    // for kind 1600 but 2 for 1601.
    EXPECT_EQ(CZYZATWIERDZONY(1600, 3), 1);
    EXPECT_EQ(CZYZATWIERDZONY(1600, 4), 2);
    EXPECT_EQ(CZYZATWIERDZONY(1600, 2), 0);
    EXPECT_EQ(CZYZATWIERDZONY(1601, 3), 2);
    EXPECT_EQ(CZYZATWIERDZONY(1601, 2), 0);
    // Read as a signed byte, 255 would be -1 and fall below the threshold.
    EXPECT_EQ(CZYZATWIERDZONY(2033, 255), 2);  // compared unsigned
    // Omitted: the kind from the trade header, the state from the warehouse header for a
    // warehouse kind, else from the trade header.
    set_header_buffer_reader({[] { return SHORT{1601}; }, [] { return BYTE{1}; },
                              [] { return BYTE{3}; }});
    // The reader supplies kind 1601, trade state 1 and warehouse state 3. Kind 1601 takes the 3
    // and gives 2, while 2033 and 1600 below take the 1 and give 0.
    EXPECT_EQ(CZYZATWIERDZONY(std::nullopt, std::nullopt), 2);
    EXPECT_EQ(CZYZATWIERDZONY(SHORT{2033}, std::nullopt), 0);
    EXPECT_EQ(CZYZATWIERDZONY(SHORT{1600}, std::nullopt), 0);
    // With no reader installed, omitted arguments give 0; this also keeps the fake header away
    // from later tests.
    set_header_buffer_reader({});
    EXPECT_EQ(CZYZATWIERDZONY(std::nullopt, std::nullopt), 0);
}
