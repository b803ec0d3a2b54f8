/*
 * Starts a program through two forks. The first child opens a new session, forks again and exits,
 * so the caller can reap it quickly while the grandchild runs the program and is adopted by the
 * system. A close-on-exec pipe brings back the outcome: end of file means the exec took place, an
 * errno value means that it or the second fork failed.
 */
#include "platform/os/process.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace yeb::os {

namespace {

bool trusted_program(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

StartResult start_detached(const std::string& program, const std::vector<std::string>& args) {
    if (program.empty() || program.front() != '/') return StartResult::not_absolute;
    if (!trusted_program(program)) return StartResult::not_trusted;

    // Built before the fork: in a process with several threads the child may call only
    // async-signal-safe functions until exec, and allocating memory is not one.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The grandchild reports a failed exec through the pipe; a successful exec closes it.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return StartResult::failed;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return StartResult::failed;
    }
    if (child == 0) {
        ::close(fds[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execve(program.c_str(), argv.data(), environ);
            const int e = errno;
            [[maybe_unused]] auto n = ::write(fds[1], &e, sizeof e);
            ::_exit(127);
        }
        if (grandchild < 0) {
            const int e = errno;
            [[maybe_unused]] auto n = ::write(fds[1], &e, sizeof e);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int exec_error = 0;
    ssize_t n;
    // The parent's own write end must be closed by now, or end of file would never come.
    while ((n = ::read(fds[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    ::close(fds[0]);
    return n == 0 ? StartResult::started : StartResult::failed;
}

}  // namespace yeb::os
