/*
 * Reads whole files, replaces files in one step and holds advisory locks between processes. A
 * write goes to a temporary file, is flushed, and is then renamed over the target, so readers see
 * either the old content or the new. A FileLock keeps its lock from construction to destruction.
 */
#include "platform/os/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/bytes.hpp"
#include "platform/os/error.hpp"

namespace yeb::os {
namespace {

// "a.txt" gives ".", "/a" gives "/" and "/x/a" gives "/x".
std::string folder_of(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void write_all(int fd, std::string_view data, const std::string& path) {
    std::size_t done = 0;
    while (done < data.size()) {
        // A write may take only part of the data, so the loop continues from where it stopped.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_errno("write " + path, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::optional<std::string> read_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw_errno("open " + path, errno);
    }
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close may change errno.
            int e = errno;
            ::close(fd);
            throw_errno("read " + path, e);
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

void write_file_atomic(const std::string& path, std::string_view data, mode_t mode) {
    // The temporary file sits beside the target because rename cannot cross file systems. The
    // process id and random part keep concurrent writers apart.
    const std::string tmp = path + ".tmp." + std::to_string(::getpid()) + "." + to_hex(random_bytes(4));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) throw_errno("create " + tmp, errno);
    try {
        write_all(fd, data, tmp);
        // Flushed before the rename; otherwise a crash could leave the target's name on incomplete
        // data.
        if (::fsync(fd) != 0) throw_errno("fsync " + tmp, errno);
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw_errno("close " + tmp, e);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw_errno("rename " + tmp, e);
    }
    // The rename itself is durable only once the folder is flushed.
    int dfd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failure here is ignored, as the new file is already in place.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

FileLock::FileLock(const std::string& path, bool exclusive) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw_errno("open lock " + path, errno);
    // Waits until the lock is granted; a signal only restarts the wait.
    while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno == EINTR) continue;
        int e = errno;
        ::close(fd_);
        // The destructor does not run when a constructor throws, so the descriptor is closed here
        // by hand.
        fd_ = -1;
        throw_errno("lock " + path, e);
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace yeb::os
