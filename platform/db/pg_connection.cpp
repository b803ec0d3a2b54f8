// The PostgreSQL engine, a module of its own (libyeb_pg) loaded on the first PostgreSQL
// connection, so that a workstation on the embedded engine never loads the client library.
// Schema yeb, statements prepared once per connection. Inside a transaction a statement
// that may fail on its values runs under a savepoint, so that its failure leaves the
// transaction alive. What must run before or after a statement (the deferred BEGIN, locks,
// its savepoint, a read sent ahead, a COMMIT riding on a write) goes in its round trip.
#include <libpq-fe.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>
#include <algorithm>

#include "platform/db/connection.hpp"
#include "platform/num/decimal.hpp"

namespace yeb::db {

namespace {

// `?` placeholders to $1..$n, outside quoted texts and names.
std::string number_placeholders(std::string_view sql, int& count) {
    std::string out;
    out.reserve(sql.size() + 8);
    count = 0;
    char quote = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        char ch = sql[i];
        if (quote) {
            out += ch;
            if (ch == quote) quote = 0;
        } else if (ch == '\'' || ch == '"') {
            quote = ch;
            out += ch;
        } else if (ch == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            while (i < sql.size() && sql[i] != '\n') out += sql[i++];
            if (i < sql.size()) out += '\n';
        } else if (ch == '?') {
            out += '$';
            out += std::to_string(++count);
        } else {
            out += ch;
        }
    }
    return out;
}

int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

class PgConnection;

class PgStatement final : public Statement {
public:
    PgStatement(PgConnection& c, std::string name, int nparams, bool read_only)
        : c_(c), name_(std::move(name)), nparams_(nparams), read_only_(read_only) {}
    ~PgStatement() override { reset(); }
    bool execute(std::span<const Param> params) override;
    void read_ahead(std::span<const Param> params) override;
    // Sets the values for the next send; false when one cannot be kept for later (bytes).
    bool bind(std::span<const Param> params);
    bool bound_as_ahead() const;
    void keep_ahead_key();
    const char* name() const { return name_.c_str(); }
    int nparams() const { return nparams_; }
    const char* const* values() const { return values_.data(); }
    const int* lengths() const { return lengths_.data(); }
    const int* formats() const { return formats_.data(); }
    PGresult* ahead_ = nullptr;  // an answer read ahead, owned by the connection's bookkeeping
    bool next_row() override {
        if (res_ == nullptr) return false;
        if (row_ + 1 >= PQntuples(res_)) return false;
        ++row_;
        return true;
    }
    int column_count() const override { return res_ ? PQnfields(res_) : 0; }
    bool is_null(int c) override { return PQgetisnull(res_, row_, c) != 0; }
    std::int64_t get_int(int c) override {
        const char* v = PQgetvalue(res_, row_, c);
        std::size_t n = static_cast<std::size_t>(PQgetlength(res_, row_, c));
        std::int64_t r = 0;
        auto [p, ec] = std::from_chars(v, v + n, r);
        if (ec != std::errc() || p != v + n) {
            if (n == 1 && (v[0] == 't' || v[0] == 'f')) return v[0] == 't';
            return static_cast<std::int64_t>(std::strtod(v, nullptr));
        }
        return r;
    }
    double get_double(int c) override { return std::strtod(PQgetvalue(res_, row_, c), nullptr); }
    std::int64_t get_scaled(int c, int scale) override {
        if (PQgetisnull(res_, row_, c)) return 0;
        const auto d = num::Decimal::parse(
            std::string_view(PQgetvalue(res_, row_, c), static_cast<std::size_t>(PQgetlength(res_, row_, c))));
        if (!d) return 0;
        const num::int128 u = d->round(scale).coefficient();
        if (u > std::numeric_limits<std::int64_t>::max() || u < std::numeric_limits<std::int64_t>::min()) return 0;
        return static_cast<std::int64_t>(u);
    }
    std::string_view get_text(int c) override {
        if (PQftype(res_, c) == 17) return get_bytes(c);
        return {PQgetvalue(res_, row_, c), static_cast<std::size_t>(PQgetlength(res_, row_, c))};
    }
    std::string_view get_bytes(int c) override {
        std::string_view t(PQgetvalue(res_, row_, c), static_cast<std::size_t>(PQgetlength(res_, row_, c)));
        if (t.size() < 2 || t[0] != '\\' || t[1] != 'x') return t;
        bytes_.clear();
        for (std::size_t i = 2; i + 1 < t.size(); i += 2)
            bytes_ += static_cast<char>(hexval(t[i]) * 16 + hexval(t[i + 1]));
        return bytes_;
    }
    std::int64_t changes() override {
        if (!res_) return 0;
        const char* t = PQcmdTuples(res_);
        return t && *t ? std::atoll(t) : 0;
    }
    void reset() override {
        if (res_) PQclear(res_);
        res_ = nullptr;
        row_ = -1;
    }

private:
    PgConnection& c_;
    std::string name_;
    int nparams_;
    bool read_only_;
    PGresult* res_ = nullptr;
    int row_ = -1;
    std::string bytes_;
    std::vector<std::string> ints_;
    std::vector<const char*> values_;
    std::vector<int> lengths_, formats_;
    std::vector<std::optional<std::string>> ahead_key_;  // the values ahead_ was read with
};

void quiet(void*, const PGresult*) {}

class PgConnection final : public Connection {
public:
    explicit PgConnection(PGconn* c) : c_(c) { PQsetNoticeReceiver(c_, quiet, nullptr); }
    ~PgConnection() override {
        drop_ahead();
        stmts_.clear();
        PQfinish(c_);
    }
    Engine engine() const override { return Engine::postgres; }

    Statement* prepare(std::string_view sql) override {
        auto it = stmts_.find(sql);
        if (it != stmts_.end()) return it->second.get();
        int n = 0;
        std::string text = number_placeholders(sql, n);
        std::string name = "y" + std::to_string(++counter_);
        if (!guard_begin()) return nullptr;
        PGresult* r = PQprepare(c_, name.c_str(), text.c_str(), n, nullptr);
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!guard_end(ok, r)) return nullptr;
        auto st = std::make_unique<PgStatement>(*this, name, n, is_read_only_sql(sql));
        Statement* raw = st.get();
        stmts_.emplace(std::string(sql), std::move(st));
        return raw;
    }

    bool exec_script(std::string_view sql) override {
        ++generation_;
        drop_ahead();
        std::string s(sql);
        if (!guard_begin()) return false;
        PGresult* r = PQexec(c_, s.c_str());
        ExecStatusType st = PQresultStatus(r);
        bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        return guard_end(ok, r);
    }

    // BEGIN travels with the transaction's first statement: a transaction costs no round
    // trip of its own, and one that runs no statement costs none at all.
    bool begin() override {
        ++generation_;
        if (PQstatus(c_) != CONNECTION_OK) {
            set_error(nullptr);
            return false;
        }
        forget_transaction();
        in_tx_ = true;
        begin_pending_ = true;
        sp_ = Savepoint::none;
        return true;
    }
    bool commit() override {
        ++generation_;
        if (!in_tx_) {
            error_ = {std::string(kDeadlock), "the transaction has already ended"};
            return false;
        }
        // A lock nothing ran under yet is still waited for: the caller may rely on the
        // others' transactions having ended.
        if (!pending_locks_.empty() && !flush_pending()) return false;
        forget_transaction();
        if (begin_pending_) {
            begin_pending_ = false;
            in_tx_ = false;
            error_ = {};
            return true;
        }
        PGresult* r = PQexec(c_, "COMMIT");
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK &&
                  std::strcmp(PQcmdStatus(r), "ROLLBACK") != 0;
        in_tx_ = false;
        if (!ok) {
            set_error(r);
            if (error_.code.empty()) error_ = {std::string(kDeadlock), "the transaction was rolled back"};
        } else {
            error_ = {};
        }
        PQclear(r);
        return ok;
    }
    void rollback() override {
        ++generation_;
        if (!in_tx_) return;
        in_tx_ = false;
        forget_transaction();
        if (std::exchange(begin_pending_, false)) return;
        if (PQstatus(c_) == CONNECTION_OK) PQclear(PQexec(c_, "ROLLBACK"));
        note_status();
    }
    void commit_with_next_write() override {
        commit_next_ = in_tx_;
        commit_outcome_ = 0;
    }
    int take_commit_outcome() override {
        commit_next_ = false;
        if (commit_outcome_ < 0) error_ = commit_error_;
        return std::exchange(commit_outcome_, 0);
    }
    // An advisory transaction lock, taken once per key and transaction. It travels with the
    // next statement, ahead of it in the same round trip, so what that statement reads is
    // read under the lock; it is taken outside any statement's savepoint, so undoing a
    // failed statement never lets it go.
    bool lock_until_end(std::int64_t key) override {
        if (!in_tx_) return true;
        auto has = [key](const std::vector<std::int64_t>& v) { return std::find(v.begin(), v.end(), key) != v.end(); };
        if (!has(held_locks_) && !has(pending_locks_)) pending_locks_.push_back(key);
        return true;
    }
    bool in_transaction() const override { return in_tx_; }
    // Asked without the connection's lock: answers what the last call left.
    bool alive() const override { return !lost_.load(std::memory_order_acquire); }
    void note_status() {
        if (PQstatus(c_) != CONNECTION_OK && !lost_.exchange(true, std::memory_order_acq_rel))
            detail::connection_lost();
    }
    std::int64_t connection_id() override { return PQbackendPID(c_); }

    PGconn* raw() { return c_; }

    // Inside a transaction every statement runs under a savepoint of its own.
    bool guard_begin() {
        if (!in_tx_) return true;
        if ((begin_pending_ || !pending_locks_.empty()) && !flush_pending()) return false;
        const char* sql = sp_ == Savepoint::used ? "RELEASE SAVEPOINT yeb_s; SAVEPOINT yeb_s"
                          : sp_ == Savepoint::none ? "SAVEPOINT yeb_s"
                                                   : nullptr;
        if (sql == nullptr) return true;
        PGresult* r = PQexec(c_, sql);
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) {
            set_error(r);
            PQclear(r);
            lose_transaction();
            return false;
        }
        PQclear(r);
        sp_ = Savepoint::clean;
        return true;
    }
    // Sends the deferred BEGIN and locks on their own (before a statement that cannot carry
    // them). A failure ends the transaction.
    bool flush_pending() {
        bool guard_ok = true;
        PGresult* r = exec_guarded(nullptr, 0, nullptr, nullptr, nullptr, true, true, guard_ok);
        if (r) PQclear(r);
        return guard_ok;
    }
    // A prepared statement (none: only what is pending) with what must run before it, all
    // sent in one round trip: the deferred BEGIN, the deferred locks, and unless the
    // statement is plain the release of the last savepoint and a fresh one. Null when one
    // of those failed (the transaction is then gone); otherwise the statement's result, for
    // guard_end().
    PGresult* exec_guarded(const char* name, int n, const char* const* values, const int* lengths,
                           const int* formats, bool plain, bool read_only, bool& guard_ok) {
        guard_ok = true;
        if (!in_tx_) return name ? PQexecPrepared(c_, name, n, values, lengths, formats, 0) : nullptr;
        std::vector<Before>& before = before_;
        before.clear();
        if (begin_pending_) before.push_back({"BEGIN", 0});
        const bool locks = !pending_locks_.empty();
        Savepoint sp = sp_;
        if (locks && sp != Savepoint::none) {
            // The locks go to the transaction itself, not into a savepoint a failure undoes.
            before.push_back({"RELEASE SAVEPOINT yeb_s", 0});
            sp = Savepoint::none;
        }
        for (std::int64_t k : pending_locks_) before.push_back({kLockSql, k});
        const bool savepoint = name != nullptr && !plain;
        if (savepoint && sp == Savepoint::used) before.push_back({"RELEASE SAVEPOINT yeb_s", 0});
        if (savepoint && sp != Savepoint::clean) before.push_back({"SAVEPOINT yeb_s", 0});
        // The COMMIT rides behind a write, never a plain one: an insert that skips a duplicate
        // succeeds without its row.
        const bool commit_now = name != nullptr && commit_next_ && !read_only && !plain;
        if (commit_now) commit_next_ = false;
        // A read ahead rides behind the statement, under a savepoint of its own so that its
        // failure costs the statement nothing.
        PgStatement* ahead = name && !commit_now ? std::exchange(ahead_pending_, nullptr) : nullptr;
        const std::size_t count = before.size();
        if (count == 0 && ahead == nullptr && !commit_now)
            return name ? PQexecPrepared(c_, name, n, values, lengths, formats, 0) : nullptr;
        if (PQenterPipelineMode(c_) != 1) {
            set_error(nullptr);
            return lose(guard_ok);
        }
        bool sent = true;
        for (std::size_t i = 0; sent && i < count; ++i) {
            if (before[i].sql == kLockSql) {
                char key_text[24];
                auto [e, ec] = std::to_chars(key_text, key_text + sizeof key_text - 1, before[i].key);
                (void)ec;
                *e = '\0';
                const char* v[] = {key_text};
                sent = PQsendQueryParams(c_, kLockSql, 1, nullptr, v, nullptr, nullptr, 0) == 1;
            } else {
                sent = PQsendQueryParams(c_, before[i].sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
            }
        }
        if (sent && name) sent = PQsendQueryPrepared(c_, name, n, values, lengths, formats, 0) == 1;
        if (sent && ahead)
            sent = PQsendQueryParams(c_, "SAVEPOINT yeb_p", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
                   PQsendQueryPrepared(c_, ahead->name(), ahead->nparams(), ahead->values(), ahead->lengths(),
                                       ahead->formats(), 0) == 1 &&
                   PQsendQueryParams(c_, "RELEASE SAVEPOINT yeb_p", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        if (sent && commit_now) sent = PQsendQueryParams(c_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        sent = sent && PQpipelineSync(c_) == 1;
        PGresult* commit_result = nullptr;
        PGresult* before_err = nullptr;
        PGresult* result = nullptr;
        PGresult* ahead_result = nullptr;
        bool ahead_savepoint = false, ahead_released = false;
        const std::size_t main = count + (name ? 1 : 0);
        const std::size_t commands = main + (ahead ? 3 : 0) + (commit_now ? 1 : 0);
        for (std::size_t i = 0; sent && i < commands; ++i) {
            PGresult* r = PQgetResult(c_);
            if (r == nullptr) break;
            const ExecStatusType st = PQresultStatus(r);
            const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
            if (i < count) {
                if (!ok && before_err == nullptr)
                    before_err = r;
                else
                    PQclear(r);
            } else if (i < main) {
                result = r;
            } else if (commit_now) {
                commit_result = r;
            } else if (i == main) {
                ahead_savepoint = ok;
                PQclear(r);
            } else if (i == main + 1) {
                if (st == PGRES_TUPLES_OK)
                    ahead_result = r;
                else
                    PQclear(r);
            } else {
                ahead_released = ok;
                PQclear(r);
            }
            while (PGresult* extra = PQgetResult(c_)) PQclear(extra);  // the command's end
        }
        // up to the end of the pipeline
        for (int i = 0; sent && i < 8; ++i) {
            PGresult* r = PQgetResult(c_);
            if (r == nullptr) {
                if (PQstatus(c_) != CONNECTION_OK) break;
                continue;
            }
            bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (sync) break;
        }
        PQexitPipelineMode(c_);
        if (ahead_savepoint && !ahead_released) {
            // The read ahead failed after the statement: undo only the read.
            if (ahead_result) PQclear(std::exchange(ahead_result, nullptr));
            if (!simple("ROLLBACK TO SAVEPOINT yeb_p; RELEASE SAVEPOINT yeb_p")) {
                if (result) PQclear(result);
                if (before_err) PQclear(before_err);
                return lose(guard_ok);
            }
        }
        if (ahead_result != nullptr && ahead_released) {
            ahead->ahead_ = ahead_result;
            ahead->keep_ahead_key();
            ahead_landed_ = ahead;
        } else if (ahead_result != nullptr) {
            PQclear(ahead_result);
        }
        if (before_err != nullptr || !sent || (name && result == nullptr)) {
            set_error(before_err);
            if (before_err) PQclear(before_err);
            if (result) PQclear(result);
            if (commit_result) PQclear(commit_result);
            drop_ahead();
            return lose(guard_ok);
        }
        if (commit_result != nullptr) {
            const ExecStatusType st = PQresultStatus(commit_result);
            if (st != PGRES_PIPELINE_ABORTED) {
                // The statement succeeded and the COMMIT ran: the transaction is over.
                const bool ok = st == PGRES_COMMAND_OK && std::strcmp(PQcmdStatus(commit_result), "ROLLBACK") != 0;
                commit_outcome_ = ok ? 1 : -1;
                if (!ok) {
                    set_error(commit_result);
                    if (error_.code.empty() || error_.code == "HY000")
                        error_ = {std::string(kDeadlock), "the transaction was rolled back"};
                    commit_error_ = error_;
                }
                ++generation_;
                in_tx_ = false;
                begin_pending_ = false;
                sp_ = Savepoint::none;
                forget_transaction();
                PQclear(commit_result);
                return result;
            }
            PQclear(commit_result);
        }
        begin_pending_ = false;
        held_locks_.insert(held_locks_.end(), pending_locks_.begin(), pending_locks_.end());
        pending_locks_.clear();
        sp_ = savepoint ? Savepoint::clean : sp;
        return result;
    }
    PGresult* lose(bool& guard_ok) {
        lose_transaction();
        guard_ok = false;
        return nullptr;
    }
    // Takes `r` over. On failure the statement is undone (or, for a deadlock or a lost
    // connection, the whole transaction).
    bool guard_end(bool ok, PGresult* r, bool plain = false, bool read_only = false) {
        if (ok) {
            PQclear(r);
            error_ = {};
            // A plain read leaves the savepoint where it was. After a plain write the
            // savepoint stands before a change: the next statement needs a fresh one (with
            // none yet, the next statement takes the first, after the write).
            if (in_tx_ && (!plain || (!read_only && sp_ != Savepoint::none))) sp_ = Savepoint::used;
            return true;
        }
        set_error(r);
        PQclear(r);
        if (in_tx_) {
            // A plain statement ran without a savepoint of its own: only one taken just
            // before it (nothing done since) can undo it alone.
            if (error_.code == kDeadlock || error_.code == kConnectionLost ||
                (plain && sp_ != Savepoint::clean)) {
                lose_transaction();
            } else {
                PGresult* rb = PQexec(c_, "ROLLBACK TO SAVEPOINT yeb_s");
                bool back = PQresultStatus(rb) == PGRES_COMMAND_OK;
                PQclear(rb);
                if (back)
                    sp_ = Savepoint::clean;
                else
                    lose_transaction();
            }
        }
        return false;
    }
    // What belongs to the transaction that ends: its locks and any read ahead.
    void forget_transaction() {
        held_locks_.clear();
        pending_locks_.clear();
        drop_ahead();
    }
    void lose_transaction() {
        ++generation_;
        forget_transaction();
        if (!std::exchange(begin_pending_, false) && PQstatus(c_) == CONNECTION_OK) PQclear(PQexec(c_, "ROLLBACK"));
        note_status();
        in_tx_ = false;
    }
    void set_error(const PGresult* r) {
        note_status();
        if (PQstatus(c_) != CONNECTION_OK) {
            error_ = {std::string(kConnectionLost), PQerrorMessage(c_)};
            trim(error_.message);
            return;
        }
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const char* msg = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        std::string code = state ? state : "HY000";
        std::string text = msg ? msg : PQerrorMessage(c_);
        if (code.rfind("23", 0) == 0)
            code = kDuplicateKey;
        else if (code == "40001" || code == "40P01" || code == "55P03")
            code = kDeadlock;
        else if (code == "P0001")
            code = kRaised;
        else if (code.rfind("08", 0) == 0 || code == "57P01")
            code = kConnectionLost;
        else if (code == "42P01" || code == "3F000")  // undefined table, undefined schema
            code = kTableMissing;
        error_ = {code, text};
        trim(error_.message);
    }
    void wrote() {
        ++generation_;
        drop_ahead(true);
    }
    // A read waiting to travel with the next statement; a statement executed itself first
    // cancels it.
    void queue_ahead(PgStatement* st) {
        if (!in_tx_) return;
        drop_ahead();
        ahead_pending_ = st;
    }
    // The answer read ahead for `st`, taken over by the caller; null when there is none.
    PGresult* take_ahead(PgStatement* st) {
        if (ahead_pending_ == st) ahead_pending_ = nullptr;
        if (ahead_ready_ != st) return nullptr;
        ahead_ready_ = nullptr;
        return std::exchange(st->ahead_, nullptr);
    }
    // After the statement that carried a read ahead: its answer becomes usable (a write
    // of that statement came before the read on the server).
    void settle_ahead() {
        if (ahead_landed_ == nullptr) return;
        ahead_ready_ = std::exchange(ahead_landed_, nullptr);
    }
    // `keep_landed`: a write whose statement carried the read keeps it (it was read after).
    void drop_ahead(bool keep_landed = false) {
        ahead_pending_ = nullptr;
        if (ahead_ready_ && ahead_ready_->ahead_) PQclear(std::exchange(ahead_ready_->ahead_, nullptr));
        ahead_ready_ = nullptr;
        if (keep_landed) return;
        if (ahead_landed_ && ahead_landed_->ahead_) PQclear(std::exchange(ahead_landed_->ahead_, nullptr));
        ahead_landed_ = nullptr;
    }
    bool simple(const char* sql) {
        PGresult* r = PQexec(c_, sql);
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) set_error(r); else error_ = {};
        PQclear(r);
        return ok;
    }
    static void trim(std::string& s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    }

private:
    enum class Savepoint { none, clean, used };
    static constexpr const char* kLockSql = "SELECT pg_advisory_xact_lock(CAST($1 AS bigint))";
    PGconn* c_;
    std::atomic<bool> in_tx_{false};  // asked without the connection's lock
    bool begin_pending_ = false;      // BEGIN not sent yet
    Savepoint sp_ = Savepoint::none;
    std::vector<std::int64_t> held_locks_, pending_locks_;
    struct Before {
        const char* sql;
        std::int64_t key;  // of a lock
    };
    std::vector<Before> before_;  // what exec_guarded sends ahead of a statement, kept for its room
    bool commit_next_ = false;  // COMMIT rides with the next writing statement
    int commit_outcome_ = 0;
    DriverError commit_error_;
    PgStatement* ahead_pending_ = nullptr;  // to be sent with the next statement
    PgStatement* ahead_landed_ = nullptr;   // read with the statement being executed
    PgStatement* ahead_ready_ = nullptr;    // its answer waits for it
    int counter_ = 0;
    std::atomic<bool> lost_{false};
    StatementCache<PgStatement> stmts_;
};

bool PgStatement::bind(std::span<const Param> params) {
    bool keepable = true;
    std::size_t n = static_cast<std::size_t>(nparams_);
    ints_.resize(n);
    values_.assign(n, nullptr);
    lengths_.assign(n, 0);
    formats_.assign(n, 0);
    for (std::size_t i = 0; i < n && i < params.size(); ++i) {
        const Param& p = params[i];
        switch (p.kind()) {
            case Param::Kind::null: break;
            case Param::Kind::integer:
                ints_[i] = std::to_string(p.integer());
                values_[i] = ints_[i].c_str();
                break;
            case Param::Kind::scaled:
                ints_[i] = scaled_text(p.integer(), p.scale());
                values_[i] = ints_[i].c_str();
                break;
            case Param::Kind::real: {
                char buf[40];
                auto [e, ec] = std::to_chars(buf, buf + sizeof buf, p.real());
                (void)ec;
                ints_[i].assign(buf, e);
                values_[i] = ints_[i].c_str();
                break;
            }
            case Param::Kind::text: {
                std::string converted;
                auto t = bound_text(p.text(), converted);
                ints_[i].assign(t.data(), t.size());
                values_[i] = ints_[i].c_str();
                break;
            }
            case Param::Kind::bytes:
                values_[i] = p.text().data() ? p.text().data() : "";
                lengths_[i] = static_cast<int>(p.text().size());
                formats_[i] = 1;
                keepable = false;
                break;
        }
    }
    return keepable;
}

void PgStatement::keep_ahead_key() {
    ahead_key_.clear();
    for (std::size_t i = 0; i < values_.size(); ++i)
        ahead_key_.push_back(values_[i] ? std::optional<std::string>(ints_[i]) : std::nullopt);
}

bool PgStatement::bound_as_ahead() const {
    if (ahead_key_.size() != values_.size()) return false;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (formats_[i] != 0 || (values_[i] != nullptr) != ahead_key_[i].has_value()) return false;
        if (values_[i] && ints_[i] != *ahead_key_[i]) return false;
    }
    return true;
}

void PgStatement::read_ahead(std::span<const Param> params) {
    reset();
    if (!bind(params)) return;
    c_.queue_ahead(this);
}

bool PgStatement::execute(std::span<const Param> params) {
    reset();
    const bool keepable = bind(params);
    if (PGresult* r = c_.take_ahead(this); r != nullptr) {
        if (keepable && bound_as_ahead()) {
            res_ = r;
            row_ = -1;
            return true;
        }
        PQclear(r);
    }
    bool guard_ok = true;
    PGresult* r = c_.exec_guarded(name_.c_str(), nparams_, values_.data(), lengths_.data(), formats_.data(), plain_,
                                   read_only_, guard_ok);
    if (!guard_ok) return false;
    ExecStatusType st = PQresultStatus(r);
    bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    if (!read_only_) c_.wrote();
    c_.settle_ahead();
    if (!ok) return c_.guard_end(false, r, plain_, read_only_);
    res_ = r;
    row_ = -1;
    c_.guard_end(true, nullptr, plain_, read_only_);
    return true;
}

}  // namespace

std::optional<std::string> postgres_target_for_log(const std::string& uri, std::string* password) {
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(uri.c_str(), &err);
    if (opts == nullptr) {
        PQfreemem(err);
        return std::nullopt;
    }
    static constexpr std::string_view kShown[] = {"service", "dbname", "host", "hostaddr", "port", "user"};
    std::string shown[std::size(kShown)];
    for (PQconninfoOption* o = opts; o->keyword != nullptr; ++o) {
        if (o->val == nullptr || *o->val == '\0') continue;
        const std::string_view k = o->keyword;
        if (k == "password") *password = o->val;
        for (std::size_t i = 0; i < std::size(kShown); ++i)
            if (k == kShown[i]) shown[i] = std::string(k) + "=" + o->val;
    }
    PQconninfoFree(opts);
    std::string out;
    for (const std::string& part : shown)
        if (!part.empty()) out += (out.empty() ? "" : " ") + part;
    return out.empty() ? "the PostgreSQL defaults" : out;
}

std::unique_ptr<Connection> open_postgres(const Source& src, const OpenOptions& opt,
                                          DriverError* error) {
    const char* keys[] = {"dbname", "application_name", "connect_timeout", nullptr};
    const char* vals[] = {src.target.c_str(), opt.application_name.c_str(), "10", nullptr};
    PGconn* c = PQconnectdbParams(keys, vals, 1);
    if (c == nullptr || PQstatus(c) != CONNECTION_OK) {
        std::string m = c ? PQerrorMessage(c) : "out of memory";
        while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
        *error = {"08001", m};
        PQfinish(c);
        return nullptr;
    }
    auto conn = std::make_unique<PgConnection>(c);
    if (!conn->exec_script("SET search_path = yeb, public; SET client_min_messages = warning")) {
        *error = conn->last_error();
        return nullptr;
    }
    return conn;
}

}  // namespace yeb::db

// The module's one entry, found by name when the first PostgreSQL connection is opened.
extern "C" __attribute__((visibility("default"))) bool yeb_pg_target_for_log(const char* uri, std::string* shown,
                                                                           std::string* password) {
    auto target = yeb::db::postgres_target_for_log(uri, password);
    if (!target) return false;
    *shown = std::move(*target);
    return true;
}

extern "C" __attribute__((visibility("default"))) yeb::db::Connection* yeb_pg_open(const yeb::db::Source* src,
                                                                                 const yeb::db::OpenOptions* opt,
                                                                                 yeb::db::DriverError* error) {
    return yeb::db::open_postgres(*src, *opt, error).release();
}
