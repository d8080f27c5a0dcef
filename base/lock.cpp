/*
 * Builds the battle text lock on first use and, where lock ownership is checked, reports a misused
 * lock and ends the program.
 */
#include "base/lock.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif

CCriticalSection& GetBattleTextLock() {
    static CCriticalSection lock("GetBattleTextLock");
    return lock;
}

#if TAVRIN_CHECK_LOCK_OWNER
void CCriticalSection::Fault(const char* what) const {
    if (name_)
        std::fprintf(stderr, "%s the lock \"%s\"\n", what, name_);
    else
        std::fprintf(stderr, "%s the unnamed lock at %p\n", what, static_cast<const void*>(this));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    __sanitizer_print_stack_trace();
#endif
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}
#endif
