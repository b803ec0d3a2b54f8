// Starting a program that runs on its own: no shell, the arguments as a vector, and only a
// program file that nobody but its owner can have changed.
#pragma once

#include <string>
#include <vector>

namespace yeb::os {

enum class StartResult {
    started,
    not_absolute,   // the path is not absolute
    not_trusted,    // not a regular file, not executable, or writable by group or others
    failed,         // the system refused to run it
};

// Starts `program` with `args` (argv[0] is the program's path) in a session of its own and
// does not wait for it; it is not left as a zombie of the caller.
StartResult start_detached(const std::string& program, const std::vector<std::string>& args);

}  // namespace yeb::os
