// Whole-file reads, atomic replacement and advisory locks between processes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace yeb::os {

// The file's bytes; nullopt when it does not exist. Other failures throw OsError.
std::optional<std::string> read_file(const std::string& path);

// Replaces the file with `data` so that a reader sees the old or the new content, never
// a part: a temporary file beside it is written, flushed, renamed over it and the folder
// flushed. The folder must exist.
void write_file_atomic(const std::string& path, std::string_view data, mode_t mode = 0600);

// flock on a lock file (created when missing), held for the object's life. Each lock has
// its own open file, so it also excludes other threads of this process.
class FileLock {
public:
    FileLock(const std::string& path, bool exclusive);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    int fd_ = -1;
};

}  // namespace yeb::os
