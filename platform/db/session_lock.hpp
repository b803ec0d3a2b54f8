// Session locks: a lock a session holds on its own id while it lives, released when its
// holder ends (the lock is let go, its connection closes or its process dies), so that
// another workstation can tell a live session from one that died without closing its
// row. SQLite: an exclusive lock on a file beside the database (<database>-ses<id>.lock);
// PostgreSQL: an advisory lock on the id, held by a connection of the lock's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/db/connection.hpp"

namespace yeb::db {

enum class LockTake {
    taken,           // held now (or, where no lock could be made, the session goes without)
    held_elsewhere,  // another session holds this id
    failed,          // the database could not be asked
};

enum class LockState {
    held,     // another holder has it: that session lives
    free,     // nobody holds it: that session is gone
    unknown,  // cannot tell (no lock file was made, the database did not answer)
};

class SessionLock {
public:
    SessionLock() = default;
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;
    // The lock ends as with a process that dies: its file stays, so that the session's
    // row, if still open, is then told from its lock as stale. (PostgreSQL lets an
    // advisory lock go when the server has seen its connection end, a moment later.)
    ~SessionLock();

    // Takes the lock of `id` on the database of `source` without waiting; a lock held
    // before is let go first. A lock file that cannot be made leaves the session without
    // a lock (`taken`): others then cannot tell whether it lives.
    LockTake try_lock(std::string_view source, std::int32_t id);
    // Lets the lock go at once; its lock file goes with it.
    void unlock();

private:
    std::int32_t id_ = 0;
    int fd_ = -1;
    std::string path_;
    std::unique_ptr<Connection> conn_;
};

// Whether the lock of session `id` is held, asked without waiting; PostgreSQL asks
// through the calling thread's connection.
LockState probe_session_lock(std::string_view source, std::int32_t id);
// Removes what the lock of a session known to be over left behind (its lock file).
void forget_session_lock(std::string_view source, std::int32_t id);

}  // namespace yeb::db
