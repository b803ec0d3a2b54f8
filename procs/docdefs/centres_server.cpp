// The database function YEB.FrsDrzewo(a, b, centre, d, e, f): the rows FRS_Id of a centre and
// of every centre below it in the company structure. A centre hangs under the node whose
// object its own parent columns name. Callers pass 1, 0, <centre>, 0, 0, 0; only the centre
// chooses the rows. Each node comes once, also when stored parent links form a cycle.
#include <string>

#include "platform/db/server_functions.hpp"

namespace yeb::docdefs {
namespace {

// The walk over (id, object) rows: UNION drops a row met again, so a cycle ends.
constexpr const char* kTree = R"sql(
WITH RECURSIVE t(id, gt, gf, gn, gl) AS (
  SELECT FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, FrS_GIDLp FROM YEB.FrmStruktura
   WHERE FrS_Id = %CENTRE%
  UNION
  SELECT c.FrS_Id, c.FrS_GIDTyp, c.FrS_GIDFirma, c.FrS_GIDNumer, c.FrS_GIDLp
    FROM YEB.FrmStruktura c JOIN t ON c.FrS_GrOTyp = t.gt AND c.FrS_GrOFirma = t.gf
     AND c.FrS_GrONumer = t.gn AND c.FrS_GrOLp = t.gl
   WHERE c.FrS_Typ IN (1000, 1001))
SELECT DISTINCT id AS FRS_Id FROM t ORDER BY 1)sql";

std::string tree(const std::string& centre) {
    std::string s = kTree;
    s.replace(s.find("%CENTRE%"), 8, centre);
    return s;
}

const bool g_defined = [] {
    db::ServerFunction f;
    f.name = "FrsDrzewo";
    f.arity = 6;
    f.columns = {"FRS_Id"};
    f.sqlite_query = tree("?3");
    f.plpgsql = "CREATE OR REPLACE FUNCTION yeb.FrsDrzewo(p_a integer, p_b integer, p_centre integer, "
                "p_d integer, p_e integer, p_f integer) RETURNS TABLE(FRS_Id integer) "
                "LANGUAGE sql STABLE AS $$" + tree("p_centre") + "$$;";
    db::define_server_function(std::move(f));
    return true;
}();

}  // namespace
}  // namespace yeb::docdefs
