// A company with document definitions on both engines: the root (1) with two centres (2 and
// 3), a branch centre (4) below 2 and a node (5) below 3 whose definitions inherit; the
// definitions of kinds 2033 (trade) and 9472 (orders), the base definitions of kind 0,
// three warehouses and four series assigned to them. The caches are loaded from the
// tables, as after a log-in.
#pragma once

#include <string>

#include "platform/db/server_functions.hpp"
#include "platform/ext/init_loaders.hpp"
#include "procs/docdefs/definition_caches.hpp"
#include "procs/docdefs/definition_types.hpp"
#include "procs/docdefs/tests/docdefs_fixture.hpp"

namespace yeb::docdefs::testing {

// The codes of a warehouse list, in order, joined by commas.
inline std::string codes(const MozliweMagazynyQueue& q) {
    std::string s;
    for (const auto& e : q.entries) s += (s.empty() ? "" : ",") + e.SKOD;
    return s;
}

class DefinitionsDb : public CompanyDb {
protected:
    void SetUp() override {
        CompanyDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (pg()) {
            ASSERT_TRUE(db::install_server_functions(*db::thread_connection()));
        }
        structure();
        definitions();
        ASSERT_EQ(ext::WCZYTAJCENTRA(), 1);
        ASSERT_TRUE(load_definition_caches());
    }
    void TearDown() override {
        release_contractor_kinds();
        release_sad_amounts();
        release_definition_series();
        release_definition_warehouses();
        release_definitions();
        CompanyDb::TearDown();
    }

    // A centre node whose object is (1, id), under the node whose object is (1, up).
    static std::string centre(int id, int up, int offline = 0) {
        return "INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, "
               "FrS_GIDLp, FrS_GrOTyp, FrS_GrOFirma, FrS_GrONumer, FrS_GrOLp, FrS_Typ, "
               "FrS_TypOddzialu, FrS_Kod, FrS_Nazwa) VALUES (" +
               std::to_string(id) + ", 1, 1, " + std::to_string(id) + ", 0, " + (up ? "1" : "0") +
               ", 1, " + std::to_string(up) + ", 0, 1001, " + std::to_string(offline) +
               ", 'C" + std::to_string(id) + "', 'Centrum " + std::to_string(id) + "');\n";
    }

    void structure() {
        sql(centre(1, 0) + centre(2, 1) + centre(3, 1) + centre(4, 2, 1) + centre(5, 3));
    }

    void definitions() {
        sql("INSERT INTO YEB.DokDefinicje (Dok_Id, Dok_GIDTyp, Dok_FrsId, Dok_Dziedziczy, Dok_PrawoEdycji) VALUES "
            "(1, 2033, 1, 0, 1), (2, 2033, 2, 0, 0), (3, 2033, 3, 1, 1), (4, 2033, 5, 1, 1), "
            "(5, 2033, 4, 0, 1), (6, 0, 0, 0, 1), (7, 0, 2, 0, 1), (8, 9472, 2, 0, 1), (9, 9472, 3, 0, 1);"
            "INSERT INTO YEB.DokUstawienia (DoU_DokId, DoU_Nazwa, DoU_Wartosc) VALUES "
            "(1, 'SERIADOMYSLNA', 'A'), (1, 'MAGZGID', '208:1:1:0'), (1, 'PROWIZJATAXFREE', '12.34'), "
            "(1, 'KURSLP', '-2'), (1, 'SPINIEKSIEGUJSPIETE', '1'), (2, 'SERIADOMYSLNA', 'B'), "
            "(2, 'MAGKORGID', '208:1:2:0'), (6, 'KURSLP', '3'), (6, 'WALUTA', 'EUR'), "
            "(7, 'WALUTA', 'USD'), (7, 'DZIENNIK', 'NOSUCHVALUETOOLONG');"
            "INSERT INTO YEB.Magazyny (MAG_GIDTyp, MAG_GIDFirma, MAG_GIDNumer, MAG_GIDLp, MAG_Kod, "
            "MAG_Nazwa, MAG_Offline, MAG_Zablokowany) VALUES (208, 1, 1, 0, 'MAG1', 'Główny', 0, 0), "
            "(208, 1, 2, 0, 'MAG2', 'Drugi', 0, 1), (208, 1, 3, 0, 'MAG3', 'Oddział', 1, 0);"
            "INSERT INTO YEB.DokMagazyny (DoM_MagNumer, DoM_FrsId, DoM_GIDTyp) VALUES "
            "(1, 2, 2033), (1, 1, 2033), (2, 2, 2033), (2, 4, 2033), (3, 3, 9472), (1, 2, 9472), (9, 2, 2033);"
            "INSERT INTO YEB.Serie (Ser_GIDNumer, Ser_Nazwa, Ser_Zwrot, Ser_Offline, Ser_Korekta) VALUES "
            "(1, 'A', 'AZ', 0, 0), (2, 'B', '', 0, 1), (3, 'KOR', '', 0, 2), (4, 'ODD', '', 1, 0);"
            "INSERT INTO YEB.DokSerie (DoS_SerNumer, DoS_FrsId, DoS_GIDTyp) VALUES "
            "(1, 2, 2033), (2, 2, 2033), (3, 2, 2033), (4, 2, 2033), (1, 3, 2033), (4, 3, 2033), "
            "(3, 2, 0), (1, 4, 2033);");
    }
};

}  // namespace yeb::docdefs::testing
