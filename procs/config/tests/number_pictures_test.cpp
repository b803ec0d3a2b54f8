// Pictures rewritten for the company's separators and places, and rounding with its colours.
#include <gtest/gtest.h>

#include "procs/config/number_pictures.hpp"
#include "shared/configuration_group.hpp"

namespace {

using namespace yeb;
using namespace yeb::config;

NumberStyle style(std::string thousands, std::string decimal, BYTE places1 = 2, BYTE places2 = 3) {
    NumberStyle s;
    s.thousands = std::move(thousands);
    s.decimal = std::move(decimal);
    s.places_kind1 = places1;
    s.places_kind2 = places2;
    return s;
}

struct PictureCase {
    const char* thousands;
    const char* decimal;
    BYTE kind;
    const char* given;
    const char* wanted;
};

TEST(UstawFormat, RewritesPicturesForTheConfiguredStyle) {
    const PictureCase cases[] = {
        // The worked examples: kind 1, two places.
        {" ", ",", 1, "@n-15.4", "@n-_13`2"},
        {" ", ",", 1, "@n15.4", "@n13_`2"},
        {",", ".", 1, "@n-15.4", "@n-15.2"},
        {".", ",", 1, "@n-15.4", "@n-15.`2"},
        {" ", ".", 1, "@n-15.4", "@n-_13.2"},
        // No "@N": unchanged, trailing blanks cut.
        {" ", ",", 1, "@s20  ", "@s20"},
        // Zero fill never changes the width.
        {" ", ",", 0, "@N010.2", "@N010_`2"},
        // A trailing literal is taken out of the room (12 - 2 - 1 - 3 = 6: one group).
        {" ", ",", 0, "@n12.2~ MB~", "@n11_`2~ MB~"},
        // A "." only inside a literal is no separator.
        {" ", ",", 0, "@n10~ a.b~", "@n_8~ a.b~"},
        {".", ",", 0, "@n10~ a.b~", "@n10~ a.b~"},
        // Kind 0 keeps the places; kinds 1 and 2 take theirs, also over more places.
        {",", ".", 0, "@n-15.4", "@n-15.4"},
        {",", ".", 2, "@n-15.4", "@n-15.3"},
        {",", ".", 1, "@n-15.6", "@n-15.2"},
        // Other separators: "v" kept, an unknown thousands character groups by blanks.
        {",", "v", 1, "@n-15.4", "@n-15v2"},
        {"'", ",", 1, "@n-15.4", "@n-15_`2"},
        // Blank fill with a separator configured widens the picture.
        {".", ",", 0, "@n_15.2", "@n18.`2"},
        // Upper-case prefix and a blank-when-zero mark.
        {" ", ",", 1, "@N-15.2B", "@N-_13`2B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rewrite_picture(c.given, c.kind, style(c.thousands, c.decimal)), c.wanted)
            << "'" << c.thousands << "' '" << c.decimal << "' kind " << int(c.kind) << " " << c.given;
    }
}

TEST(UstawFormat, ReadsTheConfigurationGroup) {
    shared::Grupa_konfiguracji::update([](auto& g) {
        g.SeparatorTysiecy = " ";
        g.SeparatorDziesietny = ",";
        g.MiejscaDziesietneRodzaj1 = 2;
    });
    EXPECT_EQ(USTAWFORMAT("@n-15.4", 1), "@n-_13`2");
    shared::Grupa_konfiguracji::reset();
}

struct RoundCase {
    double x;
    BYTE kind;
    double wanted;
    bool changed;
};

TEST(ZaokraglajWgKonfiguracji, RoundsToTheKindsPlacesAndMarksChanges) {
    NumberStyle s = style(" ", ",", 2, 0);
    s.mark_rounded = 1;
    s.rounded_colour = 0x0000FF;
    const RoundCase cases[] = {
        {1.004999, 1, 1.00, true},
        {1.0000000001, 1, 1.00, false},  // the difference lies past the fifth place
        {2.345, 1, 2.35, true},          // halves away from zero, in decimal arithmetic
        {-2.345, 1, -2.35, true},
        {1.005, 1, 1.01, true},
        {7.25, 1, 7.25, false},
        {7.5, 2, 8.0, true},             // every other kind takes the second count
        {-0.4, 3, 0.0, true},
    };
    for (const auto& c : cases) {
        LONG text = 0, back = 0;
        EXPECT_DOUBLE_EQ(round_for_kind(c.x, c.kind, text, back, 42, s), c.wanted) << c.x;
        EXPECT_EQ(text, c.changed ? 0x0000FF : 42) << c.x;
        EXPECT_EQ(back, c.changed ? 0x0000FF : -1) << c.x;
    }
    // Not marking: the caller's colour (or -1) and the list's own background.
    s.mark_rounded = 0;
    LONG text = 0, back = 0;
    EXPECT_DOUBLE_EQ(round_for_kind(1.004999, 1, text, back, std::nullopt, s), 1.0);
    EXPECT_EQ(text, -1);
    EXPECT_EQ(back, -1);
}

TEST(ZaokraglajWgKonfiguracjiIFormatuj, RoundsAndFormatsByTheRewrittenPicture) {
    shared::Grupa_konfiguracji::update([](auto& g) {
        g.SeparatorTysiecy = ".";
        g.SeparatorDziesietny = ",";
        g.MiejscaDziesietneRodzaj1 = 2;
        g.OznaczajZaokraglone = 1;
        g.KolorZaokraglonych = 255;
    });
    LONG text = 0, back = 0;
    // The default picture "@n-15.4" becomes "@n-15.`2".
    EXPECT_EQ(ZAOKRAGLAJWGKONFIGURACJIIFORMATUJ(-1234567.891, 1, text, back, std::nullopt, std::nullopt),
              "  -1.234.567,89");
    EXPECT_EQ(text, 255);
    EXPECT_EQ(back, 255);
    EXPECT_EQ(ZAOKRAGLAJWGKONFIGURACJIIFORMATUJ(12.5, 1, text, back, std::string("@n8.2~ zł~"), 7),
              "12,50 zł");  // the width counts the literal
    EXPECT_EQ(text, 7);
    EXPECT_EQ(back, -1);
    shared::Grupa_konfiguracji::reset();
}

}  // namespace
