/*
 * Copies a binary column between a stream and one table row in pieces of 256 KiB, holding a Lease
 * on a connection for the length of the call. Both directions find the column in the table
 * definition, turn the row's key into a WHERE clause with parameters, and run one statement per
 * piece. A piece's own parameters come before the key's, matching the order of the placeholders in
 * the text. Failures are left in the session's error state, which a success clears.
 */
#include "platform/db/blob.hpp"

#include <vector>

#include "platform/db/session.hpp"

namespace yeb::db {

namespace {

constexpr std::size_t kChunk = 256 * 1024;

// Appends the key values to `ps` in the order of their placeholders, so two key columns A and B
// give " WHERE A = ? AND B = ?". It stops at the shorter of the two lists.
std::string where_key(const TableDef& t, const Position& row, std::vector<Param>& ps) {
    std::string w;
    const auto& kc = t.key_columns(0);
    for (std::size_t i = 0; i < kc.size() && i < row.key.size(); ++i) {
        w += i ? " AND " : " WHERE ";
        w += std::string(t.columns()[static_cast<std::size_t>(kc[i])].name) + " = ?";
        ps.push_back(column_param(t.columns()[static_cast<std::size_t>(kc[i])], row.key[i]));
    }
    return w;
}

bool driver_fail(Connection& c) {
    set_driver_error(c.last_error(), false);
    return false;
}

}  // namespace

// Both engines take the value in pieces: the first write sets it, each next one appends.
bool write_blob(const TableDef& t, std::string_view column, const Position& row, std::istream& in,
                std::uint64_t size) {
    Lease l;
    if (!l) return false;
    int ci = t.column_index(column);
    if (ci < 0) return set_error(kErrDriver, "no such column"), false;
    std::string col(t.columns()[static_cast<std::size_t>(ci)].name);
    std::vector<Param> key;
    std::string where = where_key(t, row, key);
    std::string first = "UPDATE " + t.qualified() + " SET " + col + " = ?" + where;
    // SQLite's || yields text, so the result is cast back to a BLOB; PostgreSQL joins two binary
    // values into a binary one.
    std::string append = "UPDATE " + t.qualified() + " SET " + col + " = " +
                         (l->engine() == Engine::sqlite ? "CAST(" + col + " || ? AS BLOB)" : col + " || ?") +
                         where;
    std::vector<char> buf(kChunk);
    std::uint64_t left = size;
    bool is_first = true;
    // The test comes last so that a size of 0 still makes one pass and stores an empty value. A
    // size of 600000 goes in pieces of 262144, 262144 and 75712 bytes.
    do {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
        if (n > 0 && !in.read(buf.data(), static_cast<std::streamsize>(n)))
            return set_error(kErrNoRecord, "the input ended early"), false;
        std::vector<Param> ps{BytesView{std::string_view(buf.data(), n)}};
        ps.insert(ps.end(), key.begin(), key.end());
        Statement* st = l->prepare(is_first ? first : append);
        if (!st || !st->execute(ps)) {
            if (st) st->reset();
            return driver_fail(*l.get());
        }
        // The count is taken before the reset; zero means that no row has this key.
        std::int64_t changed = st->changes();
        st->reset();
        if (changed == 0) return set_error(kErrNotFound), false;
        left -= n;
        is_first = false;
    } while (left > 0);
    clear_error();
    return true;
}

bool read_blob(const TableDef& t, std::string_view column, const Position& row, std::ostream& out,
               std::uint64_t* size) {
    Lease l;
    if (!l) return false;
    int ci = t.column_index(column);
    if (ci < 0) return set_error(kErrDriver, "no such column"), false;
    std::string col(t.columns()[static_cast<std::size_t>(ci)].name);
    std::vector<Param> key;
    std::string where = where_key(t, row, key);
    const char* len_fn = l->engine() == Engine::sqlite ? "length" : "octet_length";
    std::string len_sql = "SELECT " + std::string(len_fn) + "(" + col + ") FROM " + t.qualified() + where;
    std::string part_sql = "SELECT substr(" + col + ", ?, ?) FROM " + t.qualified() + where;
    Statement* st = l->prepare(len_sql);
    if (!st || !st->execute(key)) {
        if (st) st->reset();
        return driver_fail(*l.get());
    }
    if (!st->next_row()) {
        st->reset();
        return set_error(kErrNotFound), false;
    }
    // A NULL counts as length 0, so the loop below does not run and nothing is written.
    std::uint64_t total = st->is_null(0) ? 0 : static_cast<std::uint64_t>(st->get_int(0));
    st->reset();
    if (size) *size = total;
    for (std::uint64_t pos = 0; pos < total; pos += kChunk) {
        // SQL's substr counts from 1, so the second piece, at pos 262144, starts at 262145.
        std::vector<Param> ps{static_cast<std::int64_t>(pos + 1), static_cast<std::int64_t>(kChunk)};
        ps.insert(ps.end(), key.begin(), key.end());
        Statement* p = l->prepare(part_sql);
        if (!p || !p->execute(ps) || !p->next_row()) {
            if (p) p->reset();
            return driver_fail(*l.get());
        }
        auto bytes = p->get_bytes(0);
        // The bytes are a view into the statement's answer and must be written out before the
        // reset drops it.
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        p->reset();
    }
    clear_error();
    return true;
}

}  // namespace yeb::db
