#include "app/shell_hooks.h"

ShellHookSet& ShellHooks() {
    static ShellHookSet hooks;
    return hooks;
}
