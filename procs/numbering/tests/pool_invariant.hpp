// The pools' promise over a trade-header table and Wolne: in every scope (kind, year,
// month, series) every number up to the highest header is held by exactly one header or
// lies in exactly one free row, and no free row reaches above the highest header.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/db/session.hpp"
#include "platform/dictionary/numbering_tables.hpp"
#include "platform/text/polish.hpp"

namespace yeb::numbering::testing {

// Every broken promise, as readable lines; empty when all hold. R is a trade-header record
// with the TrN_ number block.
template <class R>
std::vector<std::string> pool_violations() {
    using V = std::vector<std::string>;
    struct Scope {
        std::set<long long> headers;
        std::vector<std::pair<long long, long long>> rows;
    };
    std::map<std::string, Scope> scopes;
    auto key = [](long long typ, long long rok, long long mies, const std::string& seria) {
        return std::to_string(typ) + "/" + std::to_string(rok) + "/" + std::to_string(mies) + "/" +
               text::upper(seria);
    };
    V out;
    auto& t = db::thread_table<R>();
    EXPECT_TRUE(t.open());
    {
        db::View<R> v(t, 0);
        EXPECT_TRUE(v.open());
        while (v.next()) {
            if (t.rec.TrN_TrNLp != 127) continue;
            auto& s = scopes[key(t.rec.TrN_TrNTyp, t.rec.TrN_TrNRok, t.rec.TrN_TrNMiesiac,
                                 t.rec.TrN_TrNSeria)];
            if (!s.headers.insert(t.rec.TrN_TrNNumer).second)
                out.push_back("two headers hold " + std::to_string(t.rec.TrN_TrNNumer));
        }
    }
    auto& w = db::thread_table<dict::WolneRec>();
    EXPECT_TRUE(w.open());
    {
        db::View<dict::WolneRec> v(w, 0);
        EXPECT_TRUE(v.open());
        while (v.next()) {
            const auto& r = w.rec;
            if (r.WOL_NumerOd > r.WOL_NumerDo)
                out.push_back("empty row " + std::to_string(r.WOL_NumerOd));
            scopes[key(r.WOL_Typ, r.WOL_Rok, r.WOL_Miesiac, r.WOL_Seria)].rows.push_back(
                {r.WOL_NumerOd, r.WOL_NumerDo});
        }
    }
    for (const auto& [name, s] : scopes) {
        const long long top = s.headers.empty() ? 0 : *s.headers.rbegin();
        std::map<long long, int> free;
        for (auto [a, b] : s.rows)
            for (long long k = a; k <= b && k - a < 100000; ++k) ++free[k];
        for (long long k = 1; k <= top; ++k) {
            const int f = free.count(k) ? free[k] : 0;
            const bool held = s.headers.count(k) != 0;
            if (held && f) out.push_back(name + ": " + std::to_string(k) + " held and free");
            if (!held && f == 0) out.push_back(name + ": " + std::to_string(k) + " lost");
            if (f > 1)
                out.push_back(name + ": " + std::to_string(k) + " in " + std::to_string(f) +
                              " rows");
        }
        for (const auto& [k, f] : free)
            if (k > top)
                out.push_back(name + ": " + std::to_string(k) + " free above the highest header");
    }
    return out;
}

}  // namespace yeb::numbering::testing
