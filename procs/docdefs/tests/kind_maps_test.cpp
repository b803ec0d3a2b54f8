/*
 * Checks the functions that map one document kind number to another, by comparing their results
 * with fixed tables of expected numbers; no database is opened. The base and series maps also take
 * an optional source and subtype, while the aspect and attribute maps take the kind alone. The
 * defined kinds and the frame refusals outlive the call that sets them, so the tests that change
 * them put them back at the end.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/frame/frame.hpp"
#include "procs/docdefs/kind_maps.hpp"

using namespace yeb;
using namespace yeb::docdefs;

namespace {
constexpr std::optional<LONG> none = std::nullopt;

// An absent source differs from a source of 0: kind 1521 stays 1521 without one but becomes 9713
// with 0.
struct BaseCase {
    SHORT kind;
    std::optional<LONG> zrodlo, podtyp;
    LONG expected;
};
}  // namespace

TEST(KindMaps, BaseMap) {
    const BaseCase cases[] = {
        {1521, none, none, 1521},   {1521, 0, none, 9713},     {1521, 640, 12, 1526},
        {1529, 640, none, 1521},    {1529, none, 12, 1534},    {1529, 0, 12, 9721},
        {2045, 640, none, 2037},    {2045, 0, none, 10237},    {2041, 1, 13, 2046},
        {2035, none, none, 10225},  {2043, 5, none, 10233},    {960, 1280, 8, 9473},
        {960, 1280, none, 9472},    {960, 1, none, 9472},      {960, none, none, 9472},
        {960, 3136, none, 11521},   {2576, 4, none, 4},        {2576, 960, 5, 9473},
        {2576, 2576, 1, 9472},      {2576, 14346, none, 14343}, {2592, 960, none, 9344},
        {2592, 7, none, 7},         {2009, none, none, 2001},  {1320, none, none, 1312},
        {2047, none, none, 2039},   {3387, none, none, 3379},  {3352, none, none, 3344},
        {1489, none, none, 1489},   {4700, none, none, 4700},
    };
    // In a failure message -99 marks an absent argument, which keeps it apart from a real 0.
    for (const BaseCase& c : cases)
        EXPECT_EQ(DokMapTypDokumentu(c.kind, c.zrodlo, c.podtyp), c.expected)
            << c.kind << " " << c.zrodlo.value_or(-99) << " " << c.podtyp.value_or(-99);
}

// The result is not mapped again: 2035 gives 10225, although 10225 itself gives 2033.
TEST(KindMaps, SeriesMap) {
    const std::pair<LONG, LONG> cases[] = {{1497, 1497}, {2035, 10225}, {10225, 2033},
                                           {2038, 2033},  {9721, 1529},  {1534, 1529},
                                           {10237, 2045}, {3378, 3379},  {3386, 3386},
                                           {3352, 3352},  {960, 9472},   {2576, 0}};
    for (auto [kind, expected] : cases)
        EXPECT_EQ(DokMapTypDokumentuSerie(kind, none, none), expected) << kind;
    EXPECT_EQ(DokMapTypDokumentuSerie(960, 1280, 8), 9473);
}

TEST(KindMaps, AspectMaps) {
    // The same kind can fold differently by map: 9721 gives 1521 here but 1529 in the series map.
    EXPECT_EQ(DokMapTypDokumentuRodzajeKontrahentow(9721), 1521);
    EXPECT_EQ(DokMapTypDokumentuRodzajeKontrahentow(2041), 2033);
    EXPECT_EQ(DokMapTypDokumentuRodzajeKontrahentow(10229), 2037);
    EXPECT_EQ(DokMapTypDokumentuRodzajeKontrahentow(3386), 3379);
    EXPECT_EQ(DokMapTypDokumentuKwotySAD(2045), 2037);
    EXPECT_EQ(DokMapTypDokumentuZmienne(1529), 1521);
    EXPECT_EQ(DokMapTypDokumentuPrawa(3378), 3379);
    EXPECT_EQ(DokMapTypDokumentuMagazyny(1529), 1521);
    EXPECT_EQ(DokMapTypDokumentuMagazyny(1526), 0);
    EXPECT_EQ(DokMapTypDokumentuMagazyny(1320), 0);  // folds onto 1312, which has no list
    EXPECT_EQ(DokMapTypDokumentuMagazyny(10880), 0);
    // Reservations take their source as the kind: -1 for every aspect.
    for (LONG k : {2576, 2592}) {
        EXPECT_EQ(DokMapTypDokumentuRodzajeKontrahentow(k), -1);
        EXPECT_EQ(DokMapTypDokumentuKwotySAD(k), -1);
        EXPECT_EQ(DokMapTypDokumentuZmienne(k), -1);
        EXPECT_EQ(DokMapTypDokumentuPrawa(k), -1);
        EXPECT_EQ(DokMapTypDokumentuMagazyny(k), -1);
    }
}

TEST(KindMaps, AttributeMap) {
    set_defined_kinds({2003, 2033, 1521});
    EXPECT_EQ(DokMapTypDokumentuAtrybuty(2003), 0);  // defined, but has no attributes
    EXPECT_EQ(DokMapTypDokumentuAtrybuty(2033), 2033);
    // 1529 is not in the defined set; it gets an answer because 1521, the kind it folds onto, is.
    EXPECT_EQ(DokMapTypDokumentuAtrybuty(1529), 1521);
    EXPECT_EQ(DokMapTypDokumentuAtrybuty(1600), 0);  // not defined
    set_defined_kinds({});
}

// Both kinds used here normally map to 1521, so a 0 can come only from the refusal. The first
// refusal is lifted before the second is set, which ties each 0 to its own function name.
TEST(KindMaps, RefusedFrameGivesZero) {
    frame::refuse("DokMapTypDokumentu", true);
    EXPECT_EQ(DokMapTypDokumentu(1521, none, none), 0);
    frame::refuse("DokMapTypDokumentu", false);
    frame::refuse("DokMapTypDokumentuMagazyny", true);
    EXPECT_EQ(DokMapTypDokumentuMagazyny(1529), 0);
    frame::clear_refusals();
    EXPECT_EQ(DokMapTypDokumentu(1521, none, none), 1521);
}
