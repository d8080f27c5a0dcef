#pragma once

// Other programs started by this one and watched until they end: started
// without a shell, polled without waiting, and reaped even when nobody
// watches them any more.

#include <string>
#include <vector>

namespace platform {

// Starts `program` (a native path) with `arguments` after it; its process
// id in `pid`. False, with the reason in `error` (may be null), when it
// cannot be started.
bool spawn_process(const std::string& program, const std::vector<std::string>& arguments, int* pid,
                   std::string* error);

// True once the child `pid` has ended (it is then reaped), or when it is no
// child of this process; false while it runs. Never waits.
bool process_exited(int pid);

// Stops watching the child `pid`: a thread of its own waits for its end and
// reaps it, so no ended child is left behind.
void release_process(int pid);

}  // namespace platform
