// A critical section as the class library offers it: WAIT enters (the owning thread may
// enter again), RELEASE leaves once.
#pragma once

#include <mutex>

namespace yeb::rt {

class CriticalSection {
public:
    void WAIT() { mu_.lock(); }
    void RELEASE() { mu_.unlock(); }
    bool try_wait() { return mu_.try_lock(); }

private:
    std::recursive_mutex mu_;
};

// Holds a section for a scope.
class CriticalSectionGuard {
public:
    explicit CriticalSectionGuard(CriticalSection& cs) : cs_(cs) { cs_.WAIT(); }
    ~CriticalSectionGuard() { cs_.RELEASE(); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
    CriticalSection& cs_;
};

}  // namespace yeb::rt
