#pragma once

// The lock wrapper every subsystem guards its shared tables with: a recursive
// lock (the owning thread may enter again), and a guard that leaves it on
// every exit path.
//
//   CCriticalSectionScope scope(lock);    // enters now, leaves on scope exit
//
//   lock.Enter();
//   CCriticalSectionGuard guard(&lock);   // leaves a lock already entered
//
// Process-wide objects are function-local statics, built on first use with
// thread-safe initialisation; a construction that throws leaves the static
// unbuilt and the next call tries again.
//
// Debug and sanitized builds track the owning thread: leaving a lock this
// thread does not hold, or arming a guard on one, ends the program with a
// message naming the lock, instead of the undefined behaviour of unlocking a
// mutex that is not ours (which the plain build would pass over silently).

#include <cstdint>
#include <mutex>

#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVRIN_CHECK_LOCK_OWNER 1
#else
#define TAVRIN_CHECK_LOCK_OWNER 0
#endif

#if TAVRIN_CHECK_LOCK_OWNER
#include <atomic>
#endif

class CCriticalSection {
public:
    // Whether this build checks the owner on every leave.
    static constexpr bool kChecksOwner = TAVRIN_CHECK_LOCK_OWNER != 0;

    constexpr CCriticalSection() = default;
    // `name` (a string literal, kept by pointer) names the lock in the
    // checking builds' failure message.
    explicit constexpr CCriticalSection(const char* name) : name_(name) {}
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Enter() {
        mutex_.lock();
        Entered();
    }
    bool TryEnter() {
        if (!mutex_.try_lock())
            return false;
        Entered();
        return true;
    }
    // Returns 0 always; callers may ignore it. The calling thread must hold
    // the lock.
    int Leave() {
#if TAVRIN_CHECK_LOCK_OWNER
        if (!IsHeldByThisThread())
            Fault("CCriticalSection::Leave: this thread does not hold");
        if (--depth_ == 0)
            owner_.store(0, std::memory_order_relaxed);
#endif
        mutex_.unlock();
        return 0;
    }
    // Kept for callers that delete a lock explicitly; the mutex itself is
    // released by the destructor.
    void Delete() {}

    // BasicLockable, so std::lock_guard and std::unique_lock work too.
    void lock() {
        Enter();
    }
    void unlock() {
        Leave();
    }
    bool try_lock() {
        return TryEnter();
    }

    // The name given at construction, or null.
    const char* Name() const {
        return name_;
    }

#if TAVRIN_CHECK_LOCK_OWNER
    bool IsHeldByThisThread() const {
        return owner_.load(std::memory_order_relaxed) == ThisThread();
    }
    // Prints `what`, then the lock's name (or address), to stderr and aborts.
    [[noreturn]] void Fault(const char* what) const;
#endif

private:
#if TAVRIN_CHECK_LOCK_OWNER
    // A per-thread address: no two live threads share it.
    static std::uintptr_t ThisThread() {
        static thread_local char token;
        return reinterpret_cast<std::uintptr_t>(&token);
    }
    // Only the holder writes these, while it holds the mutex.
    void Entered() {
        if (depth_++ == 0)
            owner_.store(ThisThread(), std::memory_order_relaxed);
    }
    std::atomic<std::uintptr_t> owner_{0};
    std::int32_t depth_ = 0;
#else
    void Entered() {}
#endif
    const char* name_ = nullptr;
    std::recursive_mutex mutex_;
};

// Leaves a lock that the caller has already entered. A guard armed with null
// does nothing; `Dismiss` leaves early. Where the lock is not yet entered,
// `CCriticalSectionScope` (or std::lock_guard) enters it and leaves it.
class CCriticalSectionGuard {
public:
    explicit CCriticalSectionGuard(CCriticalSection* cs) : cs_(cs) {
#if TAVRIN_CHECK_LOCK_OWNER
        if (cs_ && !cs_->IsHeldByThisThread())
            cs_->Fault("CCriticalSectionGuard: armed while this thread does not hold");
#endif
    }
    ~CCriticalSectionGuard() {
        Dismiss();
    }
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
