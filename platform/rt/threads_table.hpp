// The global threads table: one entry per open window or registered thread of the
// process, found by thread number and name (names compare without regard to ASCII case
// or trailing blanks). Every thread also has its own record buffer `GLOBALTHREADS`,
// through which GETRECORD hands an entry over and list calls pass request and answer.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::rt {

struct GlobalThreadRecord {
    LONG thread = 0;         // runtime thread number of the entry
    std::string name;        // procedure or window name
    LONG parent_thread = 0;  // the thread that started it
    std::string caller;      // the procedure that started it
    std::string company;     // the local company, up to 20 characters
    std::string folder;      // the local folder, up to 100 characters
    std::string request;     // request text, 260 characters
    std::string answer;      // answer text
    LONG parameter = 0;      // a value for the started procedure (e.g. a starting tab)
    LONG window = 0;         // the window-handle value
};

class QZGlobalThreadsClass {
public:
    // Registers an entry; thread 0 means the calling thread. An entry of the same
    // thread and name is replaced.
    void ADDRECORD(const GlobalThreadRecord& record);
    // Removes the entries of this name of the thread (0: the calling thread); the number
    // removed, also written to *removed when given.
    LONG DELETERECORD(std::string_view name, LONG thread = 0, LONG* removed = nullptr);
    // Relabels the calling thread's entry `name` as `new_name`; a thread without that
    // entry gets a new entry under `new_name`. True when an entry was relabelled.
    bool CHANGEGTRECORD(std::string_view name, std::string_view new_name);
    // Copies the entry of this name of the thread (0: the calling thread) into the
    // calling thread's record buffer; false (buffer untouched) when there is none.
    bool GETRECORD(std::string_view name, LONG thread = 0);
    // A copy of all entries, in order of registration.
    std::vector<GlobalThreadRecord> GETTHREADSQUEUE() const;

private:
    mutable std::mutex mu_;
    std::vector<GlobalThreadRecord> entries_;
};

QZGlobalThreadsClass& OGLOBALTHREADS();
GlobalThreadRecord& GLOBALTHREADS();  // the calling thread's record buffer

}  // namespace yeb::rt
