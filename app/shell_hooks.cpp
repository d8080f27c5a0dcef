/*
 * Builds the shared hook set on first use and remembers which absent hooks were already logged.
 */
#include "app/shell_hooks.h"

#include <set>
#include <string>

#include "base/log.h"

ShellHookSet& ShellHooks() {
    static ShellHookSet hooks;
    return hooks;
}

void LogAbsentHookOnce(const char* name) {
    static std::set<std::string> reported;
    // A null name is logged, once, as an empty one.
    const std::string text = name ? name : "";
    // insert reports false for a name already held, so repeats stop here.
    if (!reported.insert(text).second)
        return;
    LogPrintfW(u"The shell hook \"%S\" has no component; going on without it.", text.c_str());
}
