#include "base/system/memory_status.h"

#include <fstream>
#include <sstream>
#include <string>

#include "platform/sysinfo.h"

namespace {

// MemTotal of /proc/meminfo in bytes, 0 when it cannot be read.
std::uint64_t MemTotalFromProc() {
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemTotal:", 0) != 0)
            continue;
        std::istringstream fields(line.substr(9));
        std::uint64_t kib = 0;
        std::string unit;
        if (fields >> kib >> unit && unit == "kB")
            return kib * 1024u;
        return 0;
    }
    return 0;
}

}  // namespace

std::uint64_t GetMemoryStatus() {
    // The system's figure first; the kernel's text report when that fails.
    platform::memory_status status;
    if (platform::read_memory_status(status) && status.total_phys != 0)
        return status.total_phys;
    return MemTotalFromProc();
}
