// The calling thread's database: its connection, its transaction manager, its tables.
//
// One physical connection per thread. A thread that has not opened its own uses the main
// thread's, under that connection's mutex; only the main thread closes the main
// connection. Tables and views of a thread are its own (thread_table<R>()).
#pragma once

#include <cstdint>
#include <memory>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/db/connection.hpp"
#include "platform/db/table.hpp"

namespace yeb::db {

// Opens the main connection; the calling thread becomes the main thread.
bool open_main(std::string_view source, const OpenOptions& opt = {});
// Opens a connection of the calling thread's own (also on the main thread: the same as
// open_main). False: the thread keeps what it had; ERRORCODE/FILEERROR tell why.
bool open_thread(std::string_view source, const OpenOptions& opt = {});
// Closes the calling thread's connection by the rule above; its tables become closed.
void close_thread();
// Drops the thread's connection and closes its tables; the next open() connects again
// from the same source (with whatever the source now says).
void disconnect_thread();
bool is_main_thread();
// The last connection of this process that could not be opened, with the driver's message
// (its first line; never a password): what a host shows when a start fails. Cleared by
// clear_failed_connection(); empty when none failed since.
std::string last_failed_connection();
void clear_failed_connection();

// The source the main connection was opened from ("" before the first open_main).
std::string main_source();
// True when the main connection is open on `source` for the calling thread and serves any
// login there (see Dialect): a check that would open a connection of its own on that
// source can lease the main one instead.
bool main_serves(std::string_view source);
// Closes the main connection and forgets the main thread (the process's last close).
void close_main();

// The connection the calling thread works on, with the main connection's mutex held when
// it is borrowed. Empty when the thread has none (ERRORCODE 37 is then set).
class Lease {
public:
    Lease();
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection* get() const { return conn_; }
    Connection* operator->() const { return conn_; }
    explicit operator bool() const { return conn_ != nullptr; }

private:
    Connection* conn_ = nullptr;
    std::recursive_mutex* mtx_ = nullptr;
};

// Identifies the thread's current connection: a table is open only while it matches.
std::uint64_t thread_epoch();
// Moves whenever any thread's connection is opened, closed or found lost: while it stands
// still, a table that was open still is.
std::uint64_t connection_state();
Connection* thread_connection();  // without locking; null when none

// The transaction manager of the calling thread: named, nested starts; an inner commit
// closes one level, the outermost commits; any rollback undoes the whole transaction. A
// deadlock or a lost connection ends the transaction; active() then answers false.
class TransactionManager {
public:
    bool start(std::string_view name);
    bool active();
    bool commit();
    // Runs `write`, a single statement, and on its success commits: for the outermost
    // transaction on PostgreSQL the commit travels with the statement, in its round trip.
    // False when the write failed: the transaction then stays as a failed statement leaves
    // it. `committed` answers commit()'s result.
    bool write_and_commit(const std::function<bool()>& write, bool& committed);
    void rollback();
    int depth() const { return depth_; }
    const std::string& name() const { return outer_name_; }

private:
    int depth_ = 0;
    std::string outer_name_;
    Connection* conn_ = nullptr;
    std::unique_lock<std::recursive_mutex> hold_;
};
TransactionManager& transactions();

// Takes an exclusive lock on `key` until the thread's outermost transaction ends, waiting
// for another connection that holds it. Outside a transaction it takes nothing (there is
// nothing to hold it to) and answers true. False: ERRORCODE/FILEERROR tell why (a deadlock
// ends the transaction).
bool lock_until_transaction_end(std::int64_t key);

namespace detail {
// The calling thread's list of the tables it has: each thread_table<R>() enters it when the
// thread first asks for it and leaves it when the thread ends.
void enter_thread_table(TableBase& t, std::int32_t& use_counter);
void leave_thread_table(TableBase& t);

template <class R>
struct ThreadTable {
    Table<R> table;
    std::int32_t uses = 0;
    ThreadTable() { enter_thread_table(table, uses); }
    ~ThreadTable() { leave_thread_table(table); }
    ThreadTable(const ThreadTable&) = delete;
    ThreadTable& operator=(const ThreadTable&) = delete;
};
template <class R>
ThreadTable<R>& thread_slot() {
    thread_local ThreadTable<R> s;
    return s;
}
}  // namespace detail

// This thread's instance of a table and its use counter.
template <class R>
Table<R>& thread_table() {
    return detail::thread_slot<R>().table;
}
template <class R>
std::int32_t& use_counter() {
    return detail::thread_slot<R>().uses;
}

// Closes every table the calling thread has, its use counter back to 0; how many it has.
std::size_t close_thread_tables();

// Opens the table for the calling thread unless it is really open. 0 = open; otherwise
// the failure was reported (standard warning 36 with the table's name) and ERRORCODE set.
std::int32_t QZCHECKOPEN(std::string_view folder, TableBase& t, std::int32_t* use_counter,
                         std::int32_t mode = 1);
std::uint8_t CHECKOPEN(std::string_view folder, TableBase& t);

// This thread's table R, open: QZCHECKOPEN with the table's own use counter. Null when it
// cannot be opened (reported as above); `code` gets the check-open result either way.
template <class R>
Table<R>* open_table(std::int32_t* code = nullptr) {
    auto& s = detail::thread_slot<R>();
    const std::int32_t rc = QZCHECKOPEN({}, s.table, &s.uses);
    if (code != nullptr) *code = rc;
    return rc == 0 ? &s.table : nullptr;
}
// Opens each in turn; false at the first that cannot be opened (the rest are not tried).
template <class... R>
bool open_tables() {
    return (... && (open_table<R>() != nullptr));
}

}  // namespace yeb::db
