#pragma once

// The lock wrapper every subsystem guards its shared tables with: a recursive
// lock (the owning thread may enter again), and a guard that leaves it on
// every exit path.
//
//   lock.Enter();
//   CCriticalSectionGuard guard(&lock);   // leaves on scope exit
//
// Process-wide objects are function-local statics, built on first use with
// thread-safe initialisation; a construction that throws leaves the static
// unbuilt and the next call tries again.

#include <mutex>

class CCriticalSection {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Enter() { mutex_.lock(); }
    bool TryEnter() { return mutex_.try_lock(); }
    // Returns 0 always; callers may ignore it.
    int Leave() {
        mutex_.unlock();
        return 0;
    }
    // Kept for callers that delete a lock explicitly; the mutex itself is
    // released by the destructor.
    void Delete() {}

    // BasicLockable, so std::lock_guard and std::unique_lock work too.
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex mutex_;
};

// Leaves a lock that the caller has already entered. A guard armed with null
// does nothing; `Dismiss` leaves early.
class CCriticalSectionGuard {
public:
    explicit CCriticalSectionGuard(CCriticalSection* cs) : cs_(cs) {}
    ~CCriticalSectionGuard() { Dismiss(); }
    CCriticalSectionGuard(const CCriticalSectionGuard&) = delete;
    CCriticalSectionGuard& operator=(const CCriticalSectionGuard&) = delete;

    void Dismiss() {
        if (cs_) {
            cs_->Leave();
            cs_ = nullptr;
        }
    }

private:
    CCriticalSection* cs_;
};

// Enters on construction, leaves on destruction.
class CCriticalSectionScope {
public:
    explicit CCriticalSectionScope(CCriticalSection& cs) : guard_((cs.Enter(), &cs)) {}

private:
    CCriticalSectionGuard guard_;
};

// The lock of the lazily loaded battle text tables; built on first use.
CCriticalSection& GetBattleTextLock();
