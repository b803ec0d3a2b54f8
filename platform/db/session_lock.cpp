/*
 * Takes, probes and clears the per-session locks, with one branch for SQLite lock files and one
 * for PostgreSQL advisory locks. A taken lock lives in the object, as an open descriptor with its
 * path or as a connection of its own, and lasts until unlock() or destruction. Probing tries to
 * take the same lock and gives it back at once, so both sides must build the same key or file name
 * through the shared helpers.
 */
#include "platform/db/session_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/db/session.hpp"

namespace yeb::db {
namespace {

// Advisory lock keys: the class of session locks in the high half, the id in the low.
constexpr std::int64_t kLockClass = 0x59455353;

// The cast to unsigned stops a negative id from spreading its sign bits over the class half: id -1
// fills only the low 32 bits, and id 5 gives 0x5945535300000005.
std::int64_t lock_key(std::int32_t id) { return (kLockClass << 32) | static_cast<std::uint32_t>(id); }

std::string lock_file(const Source& src, std::int32_t id) {
    return src.target + "-ses" + std::to_string(id) + ".lock";
}

constexpr std::string_view kTryAdvisory =
    "SELECT CASE WHEN pg_try_advisory_lock(CAST(? AS bigint)) THEN 1 ELSE 0 END";
constexpr std::string_view kAdvisoryUnlock = "SELECT pg_advisory_unlock(CAST(? AS bigint))";

// Tries the advisory lock of `id` on `c`: 1 got it, 0 held elsewhere, -1 no answer.
int try_advisory(Connection& c, std::int32_t id) {
    Statement* st = c.prepare(kTryAdvisory);
    const Param p[] = {lock_key(id)};
    const bool answered = st != nullptr && st->execute(p) && st->next_row();
    const bool got = answered && st->get_int(0) == 1;
    if (st) st->reset();
    if (!answered) return -1;
    return got ? 1 : 0;
}

}  // namespace

LockTake SessionLock::try_lock(std::string_view source, std::int32_t id) {
    unlock();
    Source src;
    if (!parse_source(source, src)) return LockTake::failed;
    if (src.engine == Engine::sqlite) {
        std::string path = lock_file(src, id);
        const int fd = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) return LockTake::taken;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // errno is read before close(), which may overwrite it. Only EWOULDBLOCK means another
            // holder; after other errors the session goes on with fd_ still -1.
            const bool held = errno == EWOULDBLOCK;
            close(fd);
            return held ? LockTake::held_elsewhere : LockTake::taken;
        }
        fd_ = fd;
        path_ = std::move(path);
        return LockTake::taken;
    }
    OpenOptions opt;
    opt.application_name = "yeb-session";
    DriverError err;
    auto c = Connection::open(src, opt, &err);
    if (!c) return LockTake::failed;
    const int got = try_advisory(*c, id);
    if (got < 0) return LockTake::failed;
    if (got == 0) return LockTake::held_elsewhere;
    // The members are set only once the lock is held; on the earlier returns `c` closes its
    // connection and this object stays empty.
    conn_ = std::move(c);
    id_ = id;
    return LockTake::taken;
}

SessionLock::~SessionLock() {
    if (fd_ >= 0) close(fd_);
}

void SessionLock::unlock() {
    if (fd_ >= 0) {
        // The name goes while the lock is still held, so nobody can open the file by this name
        // after the lock has ended.
        unlink(path_.c_str());
        close(fd_);
        fd_ = -1;
    }
    path_.clear();
    if (conn_) {
        // Closing the connection would let the lock go too, but only once the server has
        // noticed; the unlock is done when it answers.
        const Param p[] = {lock_key(id_)};
        Statement* un = conn_->prepare(kAdvisoryUnlock);
        if (un != nullptr && un->execute(p)) un->reset();
        conn_.reset();
    }
}

LockState probe_session_lock(std::string_view source, std::int32_t id) {
    Source src;
    if (!parse_source(source, src)) return LockState::unknown;
    if (src.engine == Engine::sqlite) {
        // Opened without O_CREAT: a file made by the probe would make a session that runs without
        // a lock look free.
        const int fd = open(lock_file(src, id).c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return LockState::unknown;  // its session could not make one
        const int rc = flock(fd, LOCK_EX | LOCK_NB);
        const int err = errno;
        close(fd);
        if (rc == 0) return LockState::free;
        return err == EWOULDBLOCK ? LockState::held : LockState::unknown;
    }
    Lease l;
    if (!l) return LockState::unknown;
    const int got = try_advisory(*l.get(), id);
    if (got < 0) return LockState::unknown;
    if (got == 0) return LockState::held;
    // The successful try took the lock on this thread's connection, where it would outlast the
    // transaction and make the session look alive, so it is given back.
    const Param p[] = {lock_key(id)};
    Statement* un = l->prepare(kAdvisoryUnlock);
    if (un != nullptr && un->execute(p)) un->reset();
    return LockState::free;
}

void forget_session_lock(std::string_view source, std::int32_t id) {
    Source src;
    if (parse_source(source, src) && src.engine == Engine::sqlite) unlink(lock_file(src, id).c_str());
}

}  // namespace yeb::db
