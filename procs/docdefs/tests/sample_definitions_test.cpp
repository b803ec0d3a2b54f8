// The sample definitions of docs/ load into a new company on both engines and the rights
// checks answer as the file says.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/db/session.hpp"
#include "platform/ext/init_loaders.hpp"
#include "procs/docdefs/definitions.hpp"
#include "procs/docdefs/rights.hpp"
#include "procs/docdefs/tests/docdefs_fixture.hpp"

using namespace yeb;
using namespace yeb::docdefs;
using yeb::docdefs::testing::CompanyDb;

namespace {

class SampleDefinitions : public CompanyDb {};

TEST_P(SampleDefinitions, LoadAndAnswer) {
    // The path starts at the source directory set by the build, so the test does not depend on
    // where it is run.
    std::ifstream f(std::string(YEB_SOURCE_DIR) + "/docs/sample_definitions.sql");
    ASSERT_TRUE(f) << "docs/sample_definitions.sql";
    std::stringstream text;
    text << f.rdbuf();
    // Centre 1 goes in before the sample's own rows and serves as the rights' centre in the calls
    // below.
    sql("INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, FrS_GIDLp, FrS_Typ, "
        "FrS_TypOddzialu, FrS_Kod, FrS_Nazwa) VALUES (1, -4272, 1, 1, 0, 1000, 0, 'FIRMA', 'Centrum główne')");
    sql(text.str());
    // Centres and definitions are loaded separately, and both only after the SQL, because they
    // read the rows present at that moment.
    ASSERT_EQ(ext::WCZYTAJCENTRA(), 1);
    ASSERT_TRUE(load_definition_caches());
    const std::string doc = shared::TGID{2033, 1, 0, 0}.to_string();
    // Here 1 grants the right. Node 10 may issue and node 11 may not. Node 12 may because its
    // definition is taken from node 10, as DokWezelRzeczywistyDok shows.
    EXPECT_EQ(DokPrawoDoWystawienia(doc, 2033, 10, 10, 1, std::nullopt, std::nullopt, std::nullopt), 1);
    EXPECT_EQ(DokPrawoDoWystawienia(doc, 2033, 11, 11, 1, std::nullopt, std::nullopt, std::nullopt), 0);
    EXPECT_EQ(DokPrawoDoWystawienia(doc, 2033, 12, 12, 1, std::nullopt, std::nullopt, std::nullopt), 1);
    EXPECT_EQ(DokWezelRzeczywistyDok(12, 2033), 10);
    EXPECT_EQ(DokOdczytajZmienna(2033, 10, 0, "SERIAKOREKTY", std::nullopt), "FK");
    // The caches are not tied to the test's database, so they are emptied here and the sample does
    // not linger for later tests.
    release_contractor_kinds();
    release_definition_series();
    release_definition_warehouses();
    release_definitions();
}

INSTANTIATE_TEST_SUITE_P(Engines, SampleDefinitions, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
