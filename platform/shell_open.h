#pragma once

// Opening an address or a file with the desktop's handler (the browser, the
// PDF viewer, the file manager): "xdg-open" started without a shell, the
// target as its one argument.

#include <functional>
#include <string>

namespace platform {

// Starts the handler for `target` (an address, or a native path) and does
// not wait for it. The answer follows the Windows shell's: above 32 when
// the handler was started, otherwise an error below 32 (2 for an empty
// target, 31 when "xdg-open" could not be started).
int shell_open(const std::u16string& target);

namespace testing {
// Replaces the handler (empty: back to xdg-open), so tests open nothing.
void set_shell_open(std::function<int(const std::u16string& target)> handler);
}  // namespace testing

}  // namespace platform
