#include "platform/db/session.hpp"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/db/dialect.hpp"
#include "platform/db/sql.hpp"

namespace yeb::db {

namespace {

// The fields a table checks on every call are atomics, so that the check takes no lock;
// they change only under `m` (and `use`, when the connection goes away).
struct Main {
    std::mutex m;              // guards the fields below
    std::recursive_mutex use;  // held while a thread uses conn
    std::shared_ptr<Connection> conn;
    std::atomic<Connection*> raw{nullptr};  // conn.get()
    // What a disconnect put aside where a connection serves any login: the next open of
    // the same source takes it up again instead of reading the company's schema anew.
    std::shared_ptr<Connection> parked;
    std::string source;
    OpenOptions opt;
    std::atomic<std::thread::id> thread{};  // the main thread; none: the default id
    std::atomic<std::uint64_t> epoch{0};
    void set_conn(std::shared_ptr<Connection> c) {
        conn = std::move(c);
        raw.store(conn.get(), std::memory_order_release);
    }
};
Main& main_db() {
    static Main m;
    return m;
}

std::atomic<std::uint64_t> g_epoch{1};

struct ThreadDb {
    std::unique_ptr<Connection> own;
    std::string source;  // the thread's own source (reconnect after a disconnect)
    OpenOptions opt;
    bool wants_own = false;
    std::uint64_t epoch = g_epoch++;
    TransactionManager trans;
};
ThreadDb& tdb() {
    thread_local ThreadDb t;
    return t;
}

std::mutex g_failed_mu;
std::string g_failed;

void remember_failure(const DriverError& e) {
    std::string line = e.message.substr(0, e.message.find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    std::lock_guard l(g_failed_mu);
    g_failed = line.empty() ? "error " + e.code : line;
}

std::unique_ptr<Connection> connect(std::string_view source, const OpenOptions& opt) {
    Source src;
    std::string why;
    if (!parse_source(source, src, &why)) {
        set_driver_error(DriverError{"08001", why}, false);
        remember_failure(DriverError{"08001", why});
        return nullptr;
    }
    DriverError e;
    auto c = Connection::open(src, opt, &e);
    if (!c) {
        set_driver_error(e, false);
        remember_failure(e);
    }
    return c;
}

// A reconnect made by the layer: the session's settings are applied again, and a
// connection that does not take them is not used.
std::unique_ptr<Connection> reconnect(std::string_view source, const OpenOptions& opt) {
    auto c = connect(source, opt);
    if (!c) return nullptr;
    for (const std::string& sql : {opt.read_uncommitted ? c->dialect().read_uncommitted() : std::string(),
                                   opt.role.empty() ? std::string() : c->dialect().set_role(opt.role)}) {
        if (!sql.empty() && !c->exec(sql)) {
            set_driver_error(c->last_error(), false);
            return nullptr;
        }
    }
    return c;
}

}  // namespace

std::string last_failed_connection() {
    std::lock_guard l(g_failed_mu);
    return g_failed;
}

void clear_failed_connection() {
    std::lock_guard l(g_failed_mu);
    g_failed.clear();
}

bool is_main_thread() {
    return main_db().thread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

std::string main_source() {
    auto& m = main_db();
    std::lock_guard l(m.m);
    return m.source;
}

namespace {
// Whether the open connection `c`, opened with `have`, is what an open with `want` would
// make. Where a connection carries no login nor name, the application name tells nothing
// apart, and read-uncommitted asked for anew is set by the caller after the open.
bool serves(const Connection& c, const OpenOptions& have, const OpenOptions& want) {
    if (have.busy_timeout_ms != want.busy_timeout_ms || have.role != want.role) return false;
    if (!c.dialect().connection_serves_any_login())
        return have.application_name == want.application_name && have.read_uncommitted == want.read_uncommitted;
    return have.read_uncommitted == want.read_uncommitted || want.read_uncommitted;
}
}  // namespace

// Under m.m: the connection put aside by a disconnect, when it is what an open of `source`
// with `opt` on this thread would make; anything else put aside is dropped.
std::shared_ptr<Connection> take_parked(Main& m, std::string_view source, const OpenOptions& opt) {
    std::shared_ptr<Connection> p = std::move(m.parked);
    if (p && m.source == source && serves(*p, m.opt, opt) && p->alive() && !p->in_transaction() &&
        !p->target_moved() && m.thread.load(std::memory_order_acquire) == std::this_thread::get_id())
        return p;
    return nullptr;
}

bool main_serves(std::string_view source) {
    auto& m = main_db();
    std::lock_guard l(m.m);
    return m.conn && m.source == source && m.conn->alive() && m.conn->dialect().connection_serves_any_login() &&
           m.thread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

bool open_main(std::string_view source, const OpenOptions& opt) {
    {
        // Opening again what is open, as a start does when the login confirms the database
        // chosen before, keeps the connection: the company file is opened once per start.
        auto& m = main_db();
        std::lock_guard u(m.use);
        std::lock_guard l(m.m);
        if (m.conn && m.source == source && serves(*m.conn, m.opt, opt) && m.conn->alive() &&
            !m.conn->in_transaction() && m.thread.load(std::memory_order_acquire) == std::this_thread::get_id()) {
            m.opt = opt;  // a reconnect by the layer applies what was asked last
            clear_error();
            return true;
        }
        if (!m.conn) {
            if (auto p = take_parked(m, source, opt)) {
                m.set_conn(std::move(p));
                m.opt = opt;
                m.epoch = g_epoch++;
                clear_error();
                return true;
            }
        }
    }
    auto c = connect(source, opt);
    if (!c) return false;
    auto& m = main_db();
    std::shared_ptr<Connection> old;
    {
        std::lock_guard u(m.use);
        std::lock_guard l(m.m);
        old = std::move(m.conn);
        m.set_conn(std::shared_ptr<Connection>(std::move(c)));
        m.source = std::string(source);
        m.opt = opt;
        m.thread.store(std::this_thread::get_id(), std::memory_order_release);
        m.epoch = g_epoch++;
    }
    tdb().own.reset();
    tdb().wants_own = false;
    clear_error();
    return true;
}

bool open_thread(std::string_view source, const OpenOptions& opt) {
    if (is_main_thread()) return open_main(source, opt);
    auto c = connect(source, opt);
    if (!c) return false;
    auto& t = tdb();
    t.own = std::move(c);
    t.source = std::string(source);
    t.opt = opt;
    t.wants_own = true;
    t.epoch = g_epoch++;
    clear_error();
    return true;
}

void close_thread() {
    auto& t = tdb();
    if (t.trans.depth() > 0) t.trans.rollback();
    if (t.own) {
        t.own.reset();
        t.wants_own = false;
        t.epoch = g_epoch++;
        return;
    }
    if (is_main_thread()) close_main();
}

void close_main() {
    auto& m = main_db();
    std::lock_guard u(m.use);
    std::lock_guard l(m.m);
    m.parked.reset();
    m.set_conn(nullptr);
    m.thread.store(std::thread::id{}, std::memory_order_release);
    m.epoch = g_epoch++;
}

void disconnect_thread() {
    auto& t = tdb();
    if (t.trans.depth() > 0) t.trans.rollback();
    if (t.own) {
        t.own.reset();
        t.epoch = g_epoch++;
        return;
    }
    if (is_main_thread()) {
        auto& m = main_db();
        std::lock_guard u(m.use);
        std::lock_guard l(m.m);
        if (m.conn && m.conn->dialect().connection_serves_any_login() && !m.conn->in_transaction())
            m.parked = m.conn;
        m.set_conn(nullptr);
        m.epoch = g_epoch++;
    }
}

Connection* thread_connection() {
    auto& t = tdb();
    if (t.own) return t.own.get();
    if (t.wants_own) return nullptr;
    return main_db().raw.load(std::memory_order_acquire);
}

std::uint64_t connection_state() { return g_epoch.load(std::memory_order_acquire); }

namespace detail {
void connection_lost() { g_epoch.fetch_add(1, std::memory_order_acq_rel); }
}  // namespace detail

std::uint64_t thread_epoch() {
    auto& t = tdb();
    if (t.own || t.wants_own) return t.epoch;
    return main_db().epoch.load(std::memory_order_acquire);
}

// Every thread, the main one too, uses the main connection under `use`: the engines'
// handles are not safe for two threads at once.
Lease::Lease() {
    auto& t = tdb();
    if (!t.own && t.wants_own) t.own = reconnect(t.source, t.opt);  // after a disconnect
    if (t.own) {
        conn_ = t.own.get();
        return;
    }
    if (t.wants_own) {
        set_error(kErrNotOpen);
        return;
    }
    auto& m = main_db();
    m.use.lock();
    Connection* c = m.raw.load(std::memory_order_acquire);
    if (c == nullptr && is_main_thread()) {
        // the main thread after a disconnect: connect again from the same source
        std::unique_lock l(m.m);
        if (!m.source.empty() && !m.conn) {
            if (auto p = take_parked(m, m.source, m.opt)) {
                m.set_conn(std::move(p));
                m.epoch = g_epoch++;
            } else {
                std::string source = m.source;
                OpenOptions opt = m.opt;
                l.unlock();
                auto fresh = reconnect(source, opt);
                l.lock();
                if (fresh && !m.conn) m.set_conn(std::shared_ptr<Connection>(std::move(fresh)));
            }
        }
        c = m.raw.load(std::memory_order_acquire);
    }
    if (c == nullptr) {
        m.use.unlock();
        set_error(kErrNotOpen);
        return;
    }
    conn_ = c;
    mtx_ = &m.use;
}

Lease::~Lease() {
    if (mtx_) mtx_->unlock();
}

// ---- transactions ---------------------------------------------------------------------

TransactionManager& transactions() { return tdb().trans; }

bool TransactionManager::start(std::string_view name) {
    if (depth_ > 0 && !active()) depth_ = 0;
    if (depth_ > 0) {
        ++depth_;
        return true;
    }
    Lease l;
    if (!l) return false;
    if (!is_main_thread() && !tdb().own) hold_ = std::unique_lock(main_db().use);
    if (!l->begin()) {
        set_driver_error(l->last_error(), false);
        if (hold_.owns_lock()) hold_.unlock();
        return false;
    }
    conn_ = l.get();
    depth_ = 1;
    outer_name_ = std::string(name);
    clear_error();
    return true;
}

bool TransactionManager::active() {
    if (depth_ == 0) return false;
    if (conn_ == nullptr || conn_ != thread_connection() || !conn_->in_transaction()) {
        depth_ = 0;
        conn_ = nullptr;
        if (hold_.owns_lock()) hold_.unlock();
        return false;
    }
    return true;
}

bool TransactionManager::commit() {
    if (depth_ == 0) return false;
    if (!active()) {
        set_driver_error(DriverError{std::string(kDeadlock), "the transaction has already ended"}, false);
        return false;
    }
    if (--depth_ > 0) return true;
    Lease lease;  // the main connection's turn
    bool ok = conn_->commit();
    if (!ok) set_driver_error(conn_->last_error(), false);
    conn_ = nullptr;
    if (hold_.owns_lock()) hold_.unlock();
    return ok;
}

bool TransactionManager::write_and_commit(const std::function<bool()>& write, bool& committed) {
    committed = false;
    if (depth_ != 1 || !active()) {
        if (!write()) return false;
        committed = commit();
        return true;
    }
    {
        Lease lease;
        conn_->commit_with_next_write();
    }
    const bool ok = write();
    int outcome = 0;
    {
        Lease lease;
        outcome = conn_->take_commit_outcome();
    }
    if (!ok) return false;
    if (outcome == 0) {
        committed = commit();
        return true;
    }
    depth_ = 0;
    if (outcome < 0) set_driver_error(conn_->last_error(), false);
    conn_ = nullptr;
    if (hold_.owns_lock()) hold_.unlock();
    committed = outcome > 0;
    return true;
}

void TransactionManager::rollback() {
    if (depth_ > 0 && conn_ != nullptr && conn_ == thread_connection()) {
        Lease lease;
        conn_->rollback();
    }
    depth_ = 0;
    conn_ = nullptr;
    if (hold_.owns_lock()) hold_.unlock();
}

// ---- the thread's tables --------------------------------------------------------------

namespace {
struct ThreadTableEntry {
    TableBase* table;
    std::int32_t* uses;
};
std::vector<ThreadTableEntry>& thread_tables() {
    thread_local std::vector<ThreadTableEntry> list;
    return list;
}
}  // namespace

namespace detail {
void enter_thread_table(TableBase& t, std::int32_t& use_counter) { thread_tables().push_back({&t, &use_counter}); }
void leave_thread_table(TableBase& t) {
    auto& list = thread_tables();
    std::erase_if(list, [&](const ThreadTableEntry& e) { return e.table == &t; });
}
}  // namespace detail

std::size_t close_thread_tables() {
    for (const auto& e : thread_tables()) {
        e.table->close();
        *e.uses = 0;
    }
    return thread_tables().size();
}

// ---- check-open -----------------------------------------------------------------------

std::int32_t QZCHECKOPEN(std::string_view, TableBase& t, std::int32_t* counter, std::int32_t) {
    if (t.is_open()) {
        if (counter && *counter <= 0) *counter = 1;
        return 0;
    }
    if (!t.open()) {
        std::int32_t code = ERRORCODE();
        standard_warning(36, t.def().name());
        if (counter) *counter = 0;
        return code != 0 ? code : kErrNotOpen;
    }
    if (counter) *counter = *counter > 0 ? *counter + 1 : 1;
    return 0;
}

std::uint8_t CHECKOPEN(std::string_view folder, TableBase& t) {
    return QZCHECKOPEN(folder, t, nullptr, 1) == 0 ? 0 : 1;
}

bool lock_until_transaction_end(std::int64_t key) {
    if (!transactions().active()) return true;
    Lease l;
    if (!l) return false;
    return l->lock_until_end(key);
}

}  // namespace yeb::db
