// The database's own proposal of a free number, for installations where the database
// keeps the pools: the first Wolne row of the database's company and the scope whose date
// window holds the date (in key order) gives its lowest number no header row holds, raised
// past the highest number used inside the row; a row used up to its end is passed over.
// 0 when there is none.
#include "platform/db/server_functions.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/text/utf8.hpp"
#include "platform/time/time.hpp"
#include "procs/numbering/free_numbers_internal.hpp"

namespace yeb::numbering {

namespace {

using detail::HeaderKind;

// "c1=$1 AND ..." over a header table's scope columns, with the parameters of both forms:
// $1 type, $2 year, $3 month, $4 series, $5 warehouse, $6..$7 the row's numbers.
std::string used_inside_where(const HeaderKind& k, bool numbered) {
    std::string w;
    int n = 0;
    auto add = [&](std::string_view column, int param) {
        ++n;
        if (column.empty()) return;
        if (!w.empty()) w += " AND ";
        w += std::string(column) + "=" + (numbered ? "$" + std::to_string(param) : std::string("?"));
    };
    add(k.magazyn, 5);
    add(k.typ, 1);
    add(k.rok, 2);
    add(k.miesiac, 3);
    add(k.seria, 4);
    (void)n;
    return w + " AND " + std::string(k.numer) + (numbered ? " BETWEEN $6 AND $7" : " BETWEEN ? AND ?");
}

std::string plpgsql() {
    std::string branches;
    for (const HeaderKind& k : detail::header_kinds()) {
        if (!k.numbered) continue;
        branches += branches.empty() ? "    IF" : "    ELSIF";
        branches += " tab = '" + text::upper(k.table) + "' THEN\n      q := 'SELECT COALESCE(MAX(" +
                    std::string(k.numer) + "),0) FROM yeb." + std::string(k.table) + " WHERE " +
                    used_inside_where(k, true) + "';\n";
    }
    branches += "    END IF;\n";
    return R"(CREATE OR REPLACE FUNCTION yeb.ProponujWolnyNumer(
  tabela text, typ integer, seria text, data integer, magazyn integer, flaga integer, schemat text)
RETURNS integer LANGUAGE plpgsql STABLE AS $$
DECLARE
  d date := DATE '1800-12-28' + data;
  tab text := upper(tabela);
  s text := upper(rtrim(seria));
  miesiac integer := 0;
  mag integer := 1;
  firma integer;
  q text;
  m integer;
  od integer;
  r record;
BEGIN
  IF char_length(rtrim(schemat)) = 7 AND tab NOT IN ('SRTHISTNAG', 'UMLNAG', 'IMTNAG') THEN
    miesiac := extract(month FROM d);
  END IF;
  IF tab = 'MAGNAG' THEN mag := magazyn; END IF;
  SELECT CASE WHEN btrim(sys_wartosc) COLLATE "C" ~ '^[0-9]{1,9}$' THEN btrim(sys_wartosc)::integer END INTO firma
    FROM yeb.systemyeb WHERE sys_numer = )" +
           std::to_string(dict::kSystemCompany) + R"(;
)" + branches +
           R"(  FOR r IN SELECT w.wol_numerod, w.wol_numerdo FROM yeb.wolne w
    WHERE w.wol_gidfirma = firma AND w.wol_typ = typ AND w.wol_rok = extract(year FROM d)
      AND w.wol_miesiac = miesiac AND w.wol_magnumer = mag AND w.wol_seria = s
      AND w.wol_dataod <= data AND data <= w.wol_datado
    ORDER BY w.wol_dataod, w.wol_numerod LOOP
    od := r.wol_numerod;
    IF q IS NOT NULL THEN
      BEGIN
        EXECUTE q INTO m USING typ, extract(year FROM d)::integer, miesiac, s, mag, r.wol_numerod, r.wol_numerdo;
      EXCEPTION WHEN undefined_table THEN
        m := 0;  -- no such header table in this database: nothing holds the number
      END;
      IF m <> 0 THEN od := m + 1; END IF;
    END IF;
    IF od <= r.wol_numerdo THEN RETURN od; END IF;
  END LOOP;
  RETURN 0;
END $$;)";
}

std::optional<LONG> company_of_database() {
    auto v = db::query_value("SELECT SYS_Wartosc FROM YEB.SYSTEMYEB WHERE SYS_Numer=?", {dict::kSystemCompany});
    if (!v) return std::nullopt;
    const std::string t(text::clip(db::value_text(*v)));
    if (t.empty() || t.size() > 9 || t.find_first_not_of(" 0123456789") != std::string::npos) return std::nullopt;
    return static_cast<LONG>(std::stol(t));
}

db::Value propose(std::span<const db::Value> a) {
    const std::string tabela = text::upper(db::value_text(a[0]));
    const auto typ = db::value_integer(a[1]);
    const std::string seria(text::clip(text::upper(db::value_text(a[2]))));
    const auto data = static_cast<LONG>(db::value_integer(a[3]));
    const std::string schemat(text::clip(db::value_text(a[6])));
    const auto d = time::civil_date(data);
    const bool monthly =
        text::char_count(schemat) == 7 && tabela != "SRTHISTNAG" && tabela != "UMLNAG" && tabela != "IMTNAG";
    const std::int64_t miesiac = monthly ? d.month : 0;
    const std::int64_t mag = tabela == "MAGNAG" ? db::value_integer(a[4]) : 1;
    const std::optional<LONG> firma = company_of_database();
    if (!firma) return std::int64_t{0};
    const HeaderKind* k = detail::header_kind(tabela);

    std::vector<std::pair<std::int64_t, std::int64_t>> rows;
    {
        // Read aside, so the caller's Wolne buffer stays as it was.
        db::Lease l;
        db::Statement* st =
            l ? l->prepare("SELECT WOL_NumerOd, WOL_NumerDo FROM YEB.Wolne WHERE WOL_GIDFirma=? AND WOL_Typ=? AND "
                           "WOL_Rok=? AND WOL_Miesiac=? AND WOL_MagNumer=? AND WOL_Seria=? AND WOL_DataOd<=? AND "
                           "?<=WOL_DataDo ORDER BY WOL_DataOd, WOL_NumerOd")
              : nullptr;
        const db::Param p[] = {*firma, typ, d.year, miesiac, mag, db::Param(seria), data, data};
        if (st == nullptr || !st->execute(p)) return std::int64_t{0};
        while (st->next_row()) rows.emplace_back(st->get_int(0), st->get_int(1));
        st->reset();
    }
    for (auto [od, numer_do] : rows) {
        if (k != nullptr) {
            // Parameters in the order the columns appear: warehouse, type, year, month, series.
            std::vector<db::Param> p;
            if (k->per_warehouse()) p.push_back(mag);
            if (!k->typ.empty()) p.push_back(typ);
            p.push_back(d.year);
            if (!k->miesiac.empty()) p.push_back(miesiac);
            p.push_back(db::Param(seria));
            p.push_back(od);
            p.push_back(numer_do);
            auto m = db::query_value(
                detail::highest_sql(k->numer, " FROM YEB." + std::string(k->table) + " WHERE " + used_inside_where(*k, false)),
                p);
            // A header table missing from the database holds nothing.
            if (m && db::value_integer(*m) != 0) od = db::value_integer(*m) + 1;
        }
        if (od <= numer_do) return od;
    }
    return std::int64_t{0};
}

const bool g_defined = [] {
    db::define_server_function({"ProponujWolnyNumer", 7, plpgsql(), propose});
    return true;
}();

}  // namespace

}  // namespace yeb::numbering
