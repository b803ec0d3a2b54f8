#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/ext/global_queues.hpp"
#include "platform/frame/frame.hpp"
#include "procs/docdefs/definitions.hpp"
#include "procs/docdefs/tests/definitions_fixture.hpp"
#include "shared/configuration_group.hpp"

using namespace yeb;
using namespace yeb::docdefs;
using yeb::docdefs::testing::DefinitionsDb;

namespace {

std::string setting(const SettingsBlock& b, std::string_view name) {
    return setting_text(b, *find_setting(name));
}

TEST(SettingsBlock, LayoutAndValueForms) {
    EXPECT_EQ(settings_count(), 212u);
    const auto fields = settings_fields();
    EXPECT_EQ(fields.front().name, "WALUTA");
    EXPECT_EQ(fields.back().offset + fields.back().size, kSettingsSize);
    EXPECT_EQ(find_setting("MAGZGID")->offset, 65u);  // after 38 fields of 65 bytes
    EXPECT_TRUE(find_setting("MAGZGID")->is_gid());
    EXPECT_FALSE(find_setting("DZIENNIK")->is_gid());

    struct Case {
        const char* field;
        const char* in;
        const char* out;  // nullptr: refused
    };
    const Case cases[] = {
        {"WALUTA", "PLN", "PLN"},         {"WALUTA", "EURO", nullptr},  // CSTRING(4) keeps 3
        {"SERGID", "-16:7:123456:2", "-16:7:123456:2"}, {"SERGID", "1:2:3", nullptr},
        {"KURSLP", "-32768", "-32768"},   {"KURSLP", "32768", nullptr},
        {"PLTDATA", "2147483647", "2147483647"}, {"RABATODWARTKSIEG", "256", nullptr},
        {"PROWIZJATAXFREE", "-1.5", "-1.50"}, {"PROWIZJATAXFREE", "999.99", "999.99"},
        {"PROWIZJATAXFREE", "1000", nullptr}, {"PROWIZJATAXFREE", "0.125", nullptr},
        {"DZIENNIK", "ABCDE", "ABCDE"},   {"KNTTYP", "x", nullptr},
    };
    for (const auto& c : cases) {
        SettingsBlock b{};
        const SettingField& f = *find_setting(c.field);
        EXPECT_EQ(set_setting(b, f, c.in), c.out != nullptr) << c.field << " " << c.in;
        if (c.out) {
            EXPECT_EQ(setting_text(b, f), c.out) << c.field;
        }
    }
}

class Definitions : public DefinitionsDb {};

TEST_P(Definitions, RealNodeOfADefinition) {
    struct Case {
        LONG node;
        SHORT kind;
        LONG expected;
    };
    const Case cases[] = {
        {2, 2033, 2},    // its own definition
        {5, 2033, 1},    // inherits from 3, which inherits from the root's own
        {3, 2033, 1},
        {4, 2033, 4},
        {1, 2033, 1},
        {5, 9472, 3},     // no entry at the node: the walk goes up
        {99, 2033, 99},  // not a centre
        {4, 9472, 2},     // the branch centre takes its parent's
    };
    for (const auto& c : cases) EXPECT_EQ(DokWezelRzeczywistyDok(c.node, c.kind), c.expected) << c.node;

    // Ancestors that all inherit up to the root give the node, not 1.
    sql("UPDATE YEB.DokDefinicje SET Dok_Dziedziczy = 1 WHERE Dok_Id = 1");
    ASSERT_TRUE(load_definitions());
    EXPECT_EQ(DokWezelRzeczywistyDok(5, 2033), 5);
}

TEST_P(Definitions, StoredCycleOfParentsEndsTheWalk) {
    // 6 and 7 hang under each other, both inheriting: the walk ends at the asked node.
    sql("INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, FrS_GIDLp, "
        "FrS_GrOTyp, FrS_GrOFirma, FrS_GrONumer, FrS_GrOLp, FrS_Typ) VALUES "
        "(6, 1, 1, 6, 0, 1, 1, 7, 0, 1001), (7, 1, 1, 7, 0, 1, 1, 6, 0, 1001);"
        "INSERT INTO YEB.DokDefinicje (Dok_Id, Dok_GIDTyp, Dok_FrsId, Dok_Dziedziczy) VALUES "
        "(20, 2033, 6, 1), (21, 2033, 7, 1);");
    ASSERT_EQ(ext::WCZYTAJCENTRA(), 1);
    ASSERT_TRUE(load_definitions());
    EXPECT_EQ(DokWezelRzeczywistyDok(6, 2033), 6);
    EXPECT_EQ(DokWezelRzeczywistyDok(7, 2033), 7);
}

TEST_P(Definitions, ApplyAndRestoreTheThreadBlock) {
    auto& block = shared::Grupa_KonfiguracjiThread::current().Definicja;
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    const SettingsBlock before = block;
    GrupaDefinicjiDokumentow saved;
    MozliweMagazynyQueue unused;

    EXPECT_EQ(DokWczytajZmienne(2033, 1, 0, saved, unused, std::nullopt), 0);
    EXPECT_EQ(saved.bytes, before);
    EXPECT_EQ(setting(block, "SERIADOMYSLNA"), "A");
    EXPECT_EQ(setting(block, "MAGZGID"), "208:1:1:0");
    EXPECT_EQ(setting(block, "PROWIZJATAXFREE"), "12.34");
    EXPECT_EQ(setting(block, "KURSLP"), "-2");
    EXPECT_EQ(setting(block, "SPINIEKSIEGUJSPIETE"), "1");
    // Every setting takes the entry's value: what the entry does not store is empty.
    EXPECT_EQ(setting(block, "WALUTA"), "");
    EXPECT_EQ(setting(block, "PLTDATA"), "0");

    EXPECT_EQ(DokWczytajZmienne(-1, -1, -1, saved, unused, std::nullopt), 0);
    EXPECT_EQ(block, before);

    // A kind no definition is kept for: kind 0 at node 0, then kind 0 at the node.
    DokWczytajZmienne(4700, 2, 0, saved, unused, std::nullopt);
    EXPECT_EQ(setting(block, "WALUTA"), "USD");
    EXPECT_EQ(setting(block, "KURSLP"), "0");  // node 2's entry replaced the whole block
    EXPECT_EQ(setting(block, "DZIENNIK"), "");  // a stored value the field cannot hold
    DokWczytajZmienne(4700, 3, 0, saved, unused, std::nullopt);
    EXPECT_EQ(setting(block, "WALUTA"), "EUR");
    EXPECT_EQ(setting(block, "KURSLP"), "3");
    // A definition that is missing leaves the block as it was saved.
    block = before;
    DokWczytajZmienne(2033, 77, 0, saved, unused, std::nullopt);
    EXPECT_EQ(block, before);
}

TEST_P(Definitions, OneSettingByName) {
    struct Case {
        LONG kind, node;
        const char* name;
        std::optional<Untyped> fallback;
        const char* expected;
    };
    const Case cases[] = {
        {2033, 1, "magzgid", std::nullopt, "208:1:1:0"},
        {2033, 1, "MAGZGID   ", std::nullopt, "208:1:1:0"},
        {2033, 1, "SeriaDomyslna", Untyped("x"), "A"},
        {2033, 1, "NOSUCHSETTING", Untyped("dflt"), "dflt"},
        {2033, 1, "NOSUCHSETTING", std::nullopt, ""},
        {2033, 77, "SERIADOMYSLNA", Untyped("none"), "none"},  // no definition at the node
        {4700, 2, "WALUTA", Untyped("d"), "d"},                // undefined kind at a node
        {0, 2, "WALUTA", Untyped("d"), "USD"},                 // kind 0 is read
        {2033, 2, "magkorgid", std::nullopt, "208:1:2:0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DokOdczytajZmienna(c.kind, c.node, 0, c.name, c.fallback), c.expected) << c.name;
    // A kind without a definition of its own at node 0 still reads the entry of (kind, 0).
    sql("INSERT INTO YEB.DokDefinicje (Dok_Id, Dok_GIDTyp, Dok_FrsId) VALUES (30, 4336, 0);"
        "INSERT INTO YEB.DokUstawienia (DoU_DokId, DoU_Nazwa, DoU_Wartosc) VALUES (30, 'WALUTA', 'CHF');");
    ASSERT_TRUE(load_definitions());
    EXPECT_EQ(DokOdczytajZmienna(4336, 0, 0, "WALUTA", std::nullopt), "CHF");
}

TEST_P(Definitions, ReleaseEmptiesTheCachesAndTheStartSequenceLoadsThem) {
    ZwolnijKolejkiDefinicjiDok();
    EXPECT_EQ(DokWezelRzeczywistyDok(5, 2033), 5);
    EXPECT_TRUE(copy_series().empty());
    EXPECT_TRUE(copy_definition_warehouses().empty());
    EXPECT_TRUE(kind_undefined(2033));
    for (auto* q : ext::document_queues()) q->ZALADUJZBAZY();
    EXPECT_EQ(DokWezelRzeczywistyDok(5, 2033), 1);
    EXPECT_EQ(ext::global_queue("OG_ADM_QDEFINICJEDOKUMENTOW")->size(), 9u);
    EXPECT_EQ(copy_definition_series().size(), 4u);
    for (auto* q : ext::document_queues()) q->free();
    EXPECT_FALSE(find_definition(2033, 1));
}

TEST_P(Definitions, RefusedFrameGivesTheDefaultResult) {
    frame::refuse("DokOdczytajZmienna", true);
    EXPECT_EQ(DokOdczytajZmienna(2033, 1, 0, "MAGZGID", Untyped("d")), "");
    frame::refuse("DokOdczytajZmienna", false);
    frame::refuse("DokWezelRzeczywistyDok", true);
    EXPECT_EQ(DokWezelRzeczywistyDok(5, 2033), 0);
    frame::refuse("DokWezelRzeczywistyDok", false);
}

INSTANTIATE_TEST_SUITE_P(Engines, Definitions, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
