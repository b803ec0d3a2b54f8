// The data dictionary as the libraries register it: every definition well formed, and a
// definition that names a column it does not have refused with the table and column named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dictionary/attachments_tables.hpp"
#include "platform/dictionary/branches_tables.hpp"
#include "platform/dictionary/company_tables.hpp"
#include "platform/dictionary/configuration_tables.hpp"
#include "platform/dictionary/currencies_tables.hpp"
#include "platform/dictionary/dictionaries_tables.hpp"
#include "platform/dictionary/documents_tables.hpp"
#include "platform/dictionary/fixed_assets_tables.hpp"
#include "platform/dictionary/goods_tables.hpp"
#include "platform/dictionary/numbering_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/dictionary/tables.hpp"

namespace db = yeb::db;
namespace dict = yeb::dict;

namespace {

// The cast to unsigned char matters: std::toupper is undefined for negative values, which a plain
// char above 127 can be. Names are compared through this wherever the tests treat two spellings as
// one, as in OPE_NTSid and Ope_Ident, which share the prefix OPE_.
std::string upper(std::string_view s) {
    std::string u(s);
    for (auto& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// The integer types an identity column may have; a text or decimal identity fails the definition
// test.
bool is_integer(db::ColType t) {
    return t == db::ColType::i16 || t == db::ColType::i32 || t == db::ColType::u8 ||
           t == db::ColType::i64;
}

// Walks whatever the linked libraries registered, so a new table is covered without a change here.
// An ASSERT ends the whole test at the first table that fails it, while an EXPECT goes on and
// reports further faults.
TEST(Dictionary, EveryRegisteredDefinitionIsWellFormed) {
    const auto tables = dict::all_tables();
    ASSERT_FALSE(tables.empty());
    std::set<std::string> names;
    for (const db::TableDef* t : tables) {
        SCOPED_TRACE(std::string(t->name()));
        // Compared in upper case, which is stricter than register_table: that refuses only an
        // exact repeat, so two names differing in case alone are caught here.
        EXPECT_TRUE(names.insert(upper(t->name())).second) << "a second table of this name";
        ASSERT_FALSE(t->prefix().empty());
        ASSERT_FALSE(t->record_columns().empty());
        const std::string prefix = upper(t->prefix()) + "_";
        std::set<std::string> columns;
        for (const auto& c : t->columns()) {
            // rfind with start position 0 looks at the beginning only, so a result of 0 means
            // "starts with". Prefix Ope becomes OPE_, and Ope_Ident, raised to OPE_IDENT, passes;
            // a prefix found further inside the name does not count.
            EXPECT_EQ(upper(c.name).rfind(prefix, 0), 0u)
                << c.name << " lacks the prefix " << prefix;
            EXPECT_TRUE(columns.insert(upper(c.name)).second) << c.name << " twice";
            // A column belongs to the record exactly when it can be both read from and written to
            // the struct. A streamed column fails in_record(), so it must lack at least one of the
            // two accessors.
            EXPECT_EQ(c.in_record(), c.get != nullptr && c.set != nullptr) << c.name;
            if (c.type == db::ColType::text) {
                EXPECT_GT(c.width, 0u) << c.name;
            }
        }
        std::set<std::string> keys;
        for (int k = 0; k < static_cast<int>(t->keys().size()); ++k) {
            const auto& key = t->keys()[static_cast<std::size_t>(k)];
            EXPECT_TRUE(keys.insert(upper(key.name)).second) << key.name << " twice";
            // Each column a key names must have been resolved to an index, so the two lists have
            // equal length.
            ASSERT_EQ(t->key_columns(k).size(), key.columns.size());
            // The range checks come first because the index is used on columns() right after; a
            // value out of range must stop the test before that access.
            for (int ci : t->order_columns(k)) {
                ASSERT_GE(ci, 0);
                ASSERT_LT(ci, static_cast<int>(t->columns().size()));
                EXPECT_TRUE(t->columns()[static_cast<std::size_t>(ci)].in_record())
                    << key.name << " orders by a streamed column";
            }
        }
        // A negative index means the table has no identity column, so there is nothing to check.
        if (t->identity() >= 0) {
            const auto& id = t->columns()[static_cast<std::size_t>(t->identity())];
            EXPECT_TRUE(is_integer(id.type)) << id.name;
        }
    }
    // In name order, whatever order the linker laid the area files out in.
    EXPECT_TRUE(std::is_sorted(
        tables.begin(), tables.end(),
        [](const db::TableDef* a, const db::TableDef* b) { return a->name() < b->name(); }));
}

// Each area's file registers its tables: one of each is found as the very definition.
TEST(Dictionary, EachAreaRegistersItsTables) {
    // The search below compares addresses, not contents. That works because def() returns one
    // static object and register_table stores its address; an equal copy of a definition would not
    // be found.
    const db::TableDef* one_per_area[] = {
        &dict::DaneObiektyRec::def(), &dict::KivraLogRec::def(),
        &dict::StaKartyRec::def(),    &dict::OkresyRec::def(),
        &dict::WalElemRec::def(),     &dict::KntAtrybutyRec::def(),
        &dict::DefPodNagRec::def(),   &dict::SrtWzorceRec::def(),
        &dict::MagazynyRec::def(),    &dict::WolneRec::def(),
        &dict::PrcKartyRec::def(),    &dict::HistoriaUruchomienRec::def()};
    const auto tables = dict::all_tables();
    for (const db::TableDef* d : one_per_area)
        EXPECT_NE(std::find(tables.begin(), tables.end(), d), tables.end()) << d->name();
}

// Keys and text widths that callers hold buffers and lookups of.
TEST(Dictionary, KeysAndWidthsCallersDependOn) {
    struct KeyCase {
        const db::TableDef* table;
        const char* key;
        std::vector<std::string_view> columns;
    };
    // Key names are matched regardless of case, but the column lists must agree in spelling and in
    // order, since the order of columns decides which leading values a lookup can use.
    const KeyCase keys[] = {
        {&dict::OpeKartyRec::def(), "KeySid", {"OPE_NTSid"}},
        {&dict::OpeKartyRec::def(), "KeyIdent", {"Ope_Ident"}},
    };
    for (const auto& c : keys) {
        const auto& all = c.table->keys();
        auto k = std::find_if(all.begin(), all.end(), [&](const db::Key& x) { return upper(x.name) == upper(c.key); });
        ASSERT_NE(k, all.end()) << c.table->name() << " lacks " << c.key;
        EXPECT_EQ(k->columns, c.columns) << c.key;
    }
    struct WidthCase {
        const db::TableDef* table;
        const char* column;
        unsigned width;
    };
    const WidthCase widths[] = {
        {&dict::DaneBinarneRec::def(), "DAB_Nazwa", 99},       // CSTRING(100)
        {&dict::DaneBinarneRec::def(), "DAB_Rozszerzenie", 31},  // CSTRING(32)
        {&dict::DaneBinarneRec::def(), "DAB_Kod", 99},         // CSTRING(100)
        {&dict::OpeKartyRec::def(), "Ope_HasloBazy", 160},     // an enciphered blob as text
    };
    // Column names get no upper() here, so they must match as written. The widths are one less
    // than the CSTRING sizes because the terminating zero takes a place: CSTRING(32) keeps 31.
    for (const auto& c : widths) {
        const auto& cols = c.table->columns();
        auto col = std::find_if(cols.begin(), cols.end(), [&](const auto& x) { return x.name == c.column; });
        ASSERT_NE(col, cols.end()) << c.column;
        EXPECT_EQ(col->width, c.width) << c.column;
    }
}

// A small record with valid members, so that the definitions below go wrong only in the names of
// their keys or identity.
struct BadRec {
    std::int32_t BAD_Id = 0;
    std::string BAD_Nazwa;
};

TEST(Dictionary, DefinitionNamingAColumnItLacksIsRefusedWithTableAndColumn) {
    struct Case {
        const char* what;
        std::vector<db::Key> keys;
        std::string_view identity;
        std::vector<std::string> told;  // all in the error
    };
    const Case cases[] = {
        {"primary key", {db::Key{"Primary", {"BAD_Idd"}, true}}, {}, {"Bad", "Primary", "BAD_Idd"}},
        {"second key",
         {db::Key{"Primary", {"BAD_Id"}, true}, db::Key{"Nazwa", {"BAD_Id", "BAD_Opis"}, false}},
         {},
         {"Bad", "Nazwa", "BAD_Opis"}},
        {"identity",
         {db::Key{"Primary", {"BAD_Id"}, true}},
         "BAD_Numer",
         {"Bad", "identity", "BAD_Numer"}},
        {"no key", {}, {}, {"Bad", "primary key"}},
        {"empty key", {db::Key{"Primary", {}, true}}, {}, {"Bad", "Primary"}},
    };
    // The constructor itself must refuse the definition. Reaching ADD_FAILURE means it was
    // accepted, and an exception of another type is not caught here, so it fails the test too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            db::TableDef d(
                "Bad", "BAD",
                {db::col<&BadRec::BAD_Id>("BAD_Id"), db::col<&BadRec::BAD_Nazwa>("BAD_Nazwa", 20)},
                c.keys, c.identity);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            // Every listed word has to be in the message. For the second key that is Bad, Nazwa
            // and BAD_Opis: the column at fault, not BAD_Id, which the same key names correctly.
            for (const auto& w : c.told)
                EXPECT_NE(std::string(e.what()).find(w), std::string::npos) << e.what();
        }
    }
    // Key columns are found regardless of case, as the engines find them.
    db::TableDef ok("Bad", "BAD", {db::col<&BadRec::BAD_Id>("BAD_Id")},
                    {db::Key{"Primary", {"bad_id"}, true}}, "BAD_ID");
    // BAD_ID and bad_id both resolve to BAD_Id, the first column, hence index 0 for the identity
    // and for the key.
    EXPECT_EQ(ok.identity(), 0);
    EXPECT_EQ(ok.key_columns(0), std::vector<int>{0});
}

TEST(Dictionary, SecondTableOfANameIsRefusedAndATestsOwnTableStaysOut) {
    // The count is kept rather than the span, since an insertion into the registry may move its
    // storage and leave an older span dangling.
    const auto before = dict::all_tables().size();
    // Static because the registry keeps addresses: if the twin were taken by mistake, later
    // readers would still point at a living object.
    static const db::TableDef twin("OpeKarty", "BAD", {db::col<&BadRec::BAD_Id>("BAD_Id")},
                                   {db::Key{"Primary", {"BAD_Id"}, true}});
    try {
        dict::register_table(twin);
        ADD_FAILURE() << "a second OpeKarty was taken";
    } catch (const std::logic_error& e) {
        // std::invalid_argument is also a std::logic_error, so the type alone would not prove the
        // cause; the message must name the table.
        EXPECT_NE(std::string(e.what()).find("OpeKarty"), std::string::npos) << e.what();
    }
    // register_table throws before it inserts, so a refused table leaves the list as it was.
    EXPECT_EQ(dict::all_tables().size(), before);
    // A definition that is not registered (as tests make their own) is not in the schema list.
    static const db::TableDef own("TestOwn", "BAD", {db::col<&BadRec::BAD_Id>("BAD_Id")},
                                  {db::Key{"Primary", {"BAD_Id"}, true}});
    for (const db::TableDef* t : dict::all_tables()) EXPECT_NE(t->name(), "TestOwn");
}

}  // namespace
