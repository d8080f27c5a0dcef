// The single-instance lock: an advisory lock on a file, which the system
// drops when the process ends, however it ends.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "platform/window.h"

namespace platform::window {
namespace {
int instance_fd = -1;
}

bool acquire_instance(const std::string& path) {
    if (instance_fd >= 0)
        return true;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    instance_fd = fd;
    return true;
}

void release_instance() {
    if (instance_fd < 0)
        return;
    ::flock(instance_fd, LOCK_UN);
    ::close(instance_fd);
    instance_fd = -1;
}

}  // namespace platform::window
