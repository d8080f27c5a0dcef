// The mounts and swaps files as the drive table reads them (platform/
// mount_table.h): lines of any bytes, escapes cut short, any number of
// mounts.

#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/mount_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::drive_facts facts;
    facts.mounts = platform::parse_mounts(text);
    facts.swap_files = platform::parse_swap_files(text);
    facts.temporary_folder = "/tmp";
    for (const platform::mount_entry& m : facts.mounts) {
        if (m.mount_point.empty() || m.mount_point.front() != '/')
            __builtin_trap();
    }
    if (platform::drive_table(facts).size() > platform::kDriveTableSize)
        __builtin_trap();
    return 0;
}
