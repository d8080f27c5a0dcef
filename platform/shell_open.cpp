/*
 * Converts a UTF-16 target to UTF-8 and launches xdg-open with it, or passes it to a replacement
 * handler when one is installed. The replacement sits behind a mutex because it can be swapped
 * while other threads open targets.
 */
#include "platform/shell_open.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <thread>

#include "platform/codepage.h"

extern char** environ;

namespace platform {
namespace {

std::mutex& handler_mutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<int(const std::u16string&)>& handler() {
    static std::function<int(const std::u16string&)> h;
    return h;
}

int spawn_xdg_open(const std::u16string& target) {
    const std::optional<std::string> utf8 = utf16_to_utf8(target, true);
    // Text that gives no UTF-8 is answered like an empty target.
    if (!utf8 || utf8->empty())
        return 2;
    // posix_spawnp takes mutable char pointers, hence the local strings.
    std::string program = "xdg-open";
    std::string argument = *utf8;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The error comes back as the return value, not through errno.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return 31;
    // The handler lives on by itself; its exit status is collected so it
    // leaves no zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return 42;
}

}  // namespace

int shell_open(const std::u16string& target) {
    std::function<int(const std::u16string&)> h;
    {
        // The handler is copied under the lock and called after it, so it may itself call
        // set_shell_open without deadlock.
        std::lock_guard<std::mutex> lock(handler_mutex());
        h = handler();
    }
    if (target.empty())
        return 2;
    return h ? h(target) : spawn_xdg_open(target);
}

namespace testing {
void set_shell_open(std::function<int(const std::u16string& target)> h) {
    std::lock_guard<std::mutex> lock(handler_mutex());
    handler() = std::move(h);
}
}  // namespace testing

}  // namespace platform
