// The database's own proposal of a free number, for installations where the database
// keeps the pools: the lowest number of the first Wolne row of the scope whose date window
// holds the date; 0 when there is none.
#include "platform/db/server_functions.hpp"
#include "platform/db/sql.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/text/utf8.hpp"
#include "platform/time/time.hpp"

namespace yeb::numbering {

namespace {

constexpr const char* kPlpgsql = R"(CREATE OR REPLACE FUNCTION yeb.ProponujWolnyNumer(
  tabela text, typ integer, seria text, data integer, magazyn integer, flaga integer, schemat text)
RETURNS integer LANGUAGE plpgsql STABLE AS $$
DECLARE
  d date := DATE '1800-12-28' + data;
  miesiac integer := 0;
  mag integer := 1;
BEGIN
  IF char_length(rtrim(schemat)) = 7 AND upper(tabela) NOT IN ('SRTHISTNAG', 'UMLNAG', 'IMTNAG') THEN
    miesiac := extract(month FROM d);
  END IF;
  IF upper(tabela) = 'MAGNAG' THEN mag := magazyn; END IF;
  RETURN COALESCE((SELECT w.wol_numerod FROM yeb.wolne w
    WHERE w.wol_typ = typ AND w.wol_rok = extract(year FROM d) AND w.wol_miesiac = miesiac
      AND w.wol_magnumer = mag AND w.wol_seria = upper(rtrim(seria))
      AND w.wol_dataod <= data AND data <= w.wol_datado
    ORDER BY w.wol_dataod, w.wol_numerod LIMIT 1), 0);
END $$;)";

db::Value propose(std::span<const db::Value> a) {
    const std::string tabela = text::upper(db::value_text(a[0]));
    const auto typ = db::value_integer(a[1]);
    const std::string seria(text::clip(text::upper(db::value_text(a[2]))));
    const auto data = static_cast<LONG>(db::value_integer(a[3]));
    const std::string schemat(text::clip(db::value_text(a[6])));
    const auto d = time::civil_date(data);
    const bool monthly =
        text::char_count(schemat) == 7 && tabela != "SRTHISTNAG" && tabela != "UMLNAG" && tabela != "IMTNAG";
    const std::int64_t mag = tabela == "MAGNAG" ? db::value_integer(a[4]) : 1;
    auto v = db::query_value(
        "SELECT WOL_NumerOd FROM YEB.Wolne WHERE WOL_Typ=? AND WOL_Rok=? AND WOL_Miesiac=? AND WOL_MagNumer=? AND "
        "WOL_Seria=? AND WOL_DataOd<=? AND ?<=WOL_DataDo ORDER BY WOL_DataOd, WOL_NumerOd LIMIT 1",
        {typ, d.year, monthly ? d.month : 0, mag, seria, data, data});
    return std::int64_t{v ? db::value_integer(*v) : 0};
}

const bool g_defined = [] {
    db::define_server_function({"ProponujWolnyNumer", 7, kPlpgsql, propose});
    return true;
}();

}  // namespace

}  // namespace yeb::numbering
