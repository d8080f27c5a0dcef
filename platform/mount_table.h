#pragma once

// The machine's "drives" as the system information page lists them: the
// mounted file systems of /proc/self/mounts, each with a flag word (1 a
// fixed disk or a RAM file system, 2 holds the root folder "/", 4 holds the
// temporary folder, 8 holds a swap file), and the space of one of them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::uint16_t kDriveFixed = 1;
inline constexpr std::uint16_t kDriveRoot = 2;
inline constexpr std::uint16_t kDriveTemporary = 4;
inline constexpr std::uint16_t kDriveSwap = 8;
// The table holds at most as many drives as there are drive letters.
inline constexpr std::size_t kDriveTableSize = 26;

struct mount_entry {
    std::string device;
    std::string mount_point;
    std::string type;
    friend bool operator==(const mount_entry&, const mount_entry&) = default;
};

// The lines of a mounts file ("device mount-point type options 0 0", with
// the octal escapes \040 \011 \012 \134 of the kernel decoded); lines with
// fewer than three fields, or a mount point that is not absolute, are
// skipped.
std::vector<mount_entry> parse_mounts(std::string_view text);

// The swap files of a swaps file (the first column of the lines whose type
// is "file", after the heading line).
std::vector<std::string> parse_swap_files(std::string_view text);

struct drive_entry {
    std::string mount_point;
    std::string device;
    std::uint16_t flags = 0;
    friend bool operator==(const drive_entry&, const drive_entry&) = default;
};

struct drive_facts {
    std::vector<mount_entry> mounts;  // in mount order
    std::string temporary_folder;     // absolute
    std::vector<std::string> swap_files;
    // Whether a device (a /dev path) is a removable disk; null: none is.
    std::function<bool(const std::string& device)> removable;
};

// The mount that holds `path`: the longest mount point that is `path` or a
// folder above it, the latest mounted of equal ones; -1 when none.
int mount_holding(const std::vector<mount_entry>& mounts, std::string_view path);

// The flagged drives, in mount order (a mount point mounted over keeps its
// first place with the latest mount), at most kDriveTableSize; mounts whose
// flags are 0 are left out.
std::vector<drive_entry> drive_table(const drive_facts& facts);

// The facts of this machine: /proc/self/mounts, /proc/swaps, temp_folder()
// and /sys/class/block/<name>/removable (a partition asks its disk).
drive_facts read_drive_facts();

struct drive_space {
    std::u16string label;  // the file system's label ("" when it has none)
    std::uint64_t free_bytes = 0;
    std::uint64_t total_bytes = 0;
};

// statvfs of the mount point, and the label of its device from
// /dev/disk/by-label; false when the file system cannot be asked.
bool read_drive_space(const drive_entry& drive, drive_space* out);

}  // namespace platform
