#include "base/lock.h"

CCriticalSection& GetBattleTextLock() {
    static CCriticalSection lock;
    return lock;
}
