// The header tables the numbering knows against the data dictionary: every column a kind
// names is a column of the dictionary's table, of a type that can hold what is read from it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/dictionary/tables.hpp"
#include "platform/text/polish.hpp"
#include "procs/numbering/free_numbers_internal.hpp"

namespace yeb::numbering::detail {
namespace {

const db::TableDef* dictionary_table(std::string_view name) {
    for (const db::TableDef* t : dict::all_tables())
        if (text::upper(t->name()) == text::upper(name)) return t;
    return nullptr;
}

bool integer(db::ColType t) {
    return t == db::ColType::i16 || t == db::ColType::i32 || t == db::ColType::u8 || t == db::ColType::i64;
}

TEST(HeaderKinds, EveryNamedColumnIsInTheDictionaryTable) {
    std::set<std::string> seen;
    for (const HeaderKind& k : header_kinds()) {
        SCOPED_TRACE(std::string(k.table));
        EXPECT_TRUE(seen.insert(text::upper(k.table)).second) << "known twice";
        const db::TableDef* t = dictionary_table(k.table);
        ASSERT_NE(t, nullptr) << "no such table in the dictionary";
        auto expect = [&](std::string_view column, bool text_column) {
            if (column.empty()) return;
            const int i = t->column_index(column);
            ASSERT_GE(i, 0) << column << " is not a column of the table";
            const db::ColType type = t->columns()[i].type;
            if (text_column)
                EXPECT_EQ(type, db::ColType::text) << column;
            else
                EXPECT_TRUE(integer(type)) << column;
        };
        for (auto c : {k.numer, k.typ, k.rok, k.miesiac, k.lp, k.magazyn, k.id, k.data, k.marker}) expect(c, false);
        expect(k.seria, true);
        if (!k.gid.empty())
            for (const char* part : {"_GIDTyp", "_GIDFirma", "_GIDNumer", "_GIDLp"})
                expect(std::string(k.gid) + part, false);
        EXPECT_FALSE(k.gid.empty() && k.id.empty()) << "a row of it cannot be named";
        const NumberBlock& b = k.blok;
        for (auto c : {b.typ, b.rok, b.miesiac, b.numer, b.lp}) expect(c, false);
        expect(b.seria, true);
        if (b.layout != BlockLayout::none) {
            EXPECT_FALSE(b.rok.empty() || b.seria.empty() || b.numer.empty() || b.miesiac.empty());
            // The kind is a field of every layout but the transfer package's; the line only of the full one.
            EXPECT_EQ(b.typ.empty(), b.layout == BlockLayout::transfer);
            EXPECT_EQ(!b.lp.empty(), b.layout == BlockLayout::full);
        }
        if (k.numbered) {
            EXPECT_FALSE(k.numer.empty() || k.rok.empty() || k.seria.empty());
            EXPECT_NE(k.typ.empty(), k.fixed_type == 0) << "a pool type comes from a column or is fixed";
        }
    }
}

TEST(HeaderKinds, ThePoolsNumberTheSevenHeaderTablesAlone) {
    std::set<std::string> numbered;
    for (const HeaderKind& k : header_kinds())
        if (k.numbered) numbered.insert(std::string(k.table));
    EXPECT_EQ(numbered,
              (std::set<std::string>{"ImpNag", "ImtNag", "MagNag", "SadNag", "SrtHistNag", "TraNag", "UmlNag"}));
    // Any case finds a table; a header the pools do not number is known but not numbered.
    ASSERT_NE(header_kind("tranag"), nullptr);
    EXPECT_EQ(header_kind("ZamNag"), nullptr);
    ASSERT_NE(header_of("zamnag"), nullptr);
    EXPECT_EQ(header_of("zamnag")->table, "ZamNag");
    EXPECT_EQ(header_of("Wolne"), nullptr);
}

TEST(HeaderKinds, EveryHeaderThatCanBeMarkedInEditHasItsMarker) {
    const std::vector<std::string_view> marked = {
        "MagNag", "TwrCenyNag", "ImpNag", "SadNag", "ReklNag", "ZlcRemNag", "SrwZlcNag", "ZlcNag",
        "ZamNag", "WysPaczki", "Wysylki", "IstNag", "PrmKarty", "RozniceKursowe", "KompNag", "BstNag",
        "CRMWizytyNag", "PlanSprzedazy", "DaneBinarne", "SekDokumenty", "SrtHistNag", "UmlNag", "ImtNag",
        "Konta", "UmwNag", "SrwPlanPrzegladu", "PlanyObciazeniaGniazd", "ProdRekomendacje", "RetroKarty",
        "BudzetPrjNag", "Zadania", "ProdPlany", "KsoNag", "Wnioski", "Delegacje", "KBNNag", "TwrCeny",
        "PrzelewyNag", "UpoNag", "PikNag", "ProlongNag", "ProdTechnologia", "TraNag"};
    ASSERT_EQ(marked.size(), 43u);
    for (std::string_view name : marked) {
        SCOPED_TRACE(std::string(name));
        const HeaderKind* k = header_of(name);
        ASSERT_NE(k, nullptr);
        ASSERT_FALSE(k->marker.empty());
        const db::TableDef* t = dictionary_table(name);
        ASSERT_NE(t, nullptr);
        // A 16-bit marker in one table only, which keeps the low half of the session id.
        EXPECT_EQ(t->columns()[t->column_index(k->marker)].type,
                  name == "ProdRekomendacje" ? db::ColType::i16 : db::ColType::i32);
    }
}

}  // namespace
}  // namespace yeb::numbering::detail
