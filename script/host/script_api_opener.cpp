/*
 * Keeps one script API entry point in an atomic slot, null until set.
 */
#include "script/host/script_api_open.h"

#include <atomic>

namespace {

std::atomic<ScriptApiOpener> g_opener{nullptr};

}  // namespace

void SetScriptApiOpener(ScriptApiOpener opener) {
    g_opener.store(opener);
}

ScriptApiOpener GetScriptApiOpener() {
    return g_opener.load();
}
