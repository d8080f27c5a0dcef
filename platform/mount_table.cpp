/*
 * Turns the kernel's mount and swap tables into a short list of flagged drives and asks the system
 * for the space of one of them. read_drive_facts gathers the raw facts, drive_table computes the
 * list from those facts alone, and read_drive_space queries a single entry of it. The parsers take
 * text and the table takes a struct, so both also work on input that does not come from the
 * running machine. No state is kept between calls.
 */
#include "platform/mount_table.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/codepage.h"
#include "platform/user_folders.h"

namespace platform {

namespace {

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// The kernel writes a space, tab, line break and backslash in a field as a
// backslash and three octal digits.
std::string Unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The bound makes sure all three digits are there; an incomplete sequence is copied as it
        // stands. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
            IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
            const int value =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            // Three octal digits reach 511, which does not fit a byte, so "\400" (256) stays as
            // four plain characters.
            if (value <= 0xFF) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// The fields are views into `line`, valid only as long as its text. Runs of blanks count as one
// separator, so no field is empty. Splitting has to happen before Unescape, or a decoded space
// would cut a mount point in two.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// A last line without a line break is still passed on, and a final line break adds no extra empty
// line.
template <class Each>
void ForEachLine(std::string_view text, Each each) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        each(line);
        start = end + 1;
    }
}

// Reads to the end instead of asking for the size first, since files under /proc report a size of
// 0. A file that cannot be opened gives an empty string, which the parsers turn into an empty
// list.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `path` is `folder` or lies below it.
bool Below(std::string_view path, std::string_view folder) {
    // "/" already ends in the separator, so the test below would look for a second one at index 1
    // and miss "/home".
    if (folder == "/")
        return !path.empty() && path.front() == '/';
    if (!path.starts_with(folder))
        return false;
    // The character after the prefix must be a separator: "/home2" starts with "/home" but does
    // not lie below it.
    return path.size() == folder.size() || path[folder.size()] == '/';
}

// Resolves links first, so that a name such as /dev/disk/by-uuid/... becomes the kernel's block
// device name. Any step that fails answers false, and drive_table then counts the device as fixed.
bool SysRemovable(const std::string& device) {
    if (!device.starts_with("/dev/"))
        return false;
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(device, ec);
    if (ec)
        return false;
    // Resolving the class link leads to the real device folder, where a partition lies inside its
    // disk: for sda1 the path ends in sda/sda1, and the parent is the disk that has the
    // "removable" file.
    const std::filesystem::path block =
        std::filesystem::canonical(std::filesystem::path("/sys/class/block") / real.filename(), ec);
    if (ec)
        return false;
    std::filesystem::path disk = block;
    if (std::filesystem::exists(block / "partition", ec))
        disk = block.parent_path();
    return ReadText((disk / "removable").string()).starts_with("1");
}

}  // namespace

std::vector<mount_entry> parse_mounts(std::string_view text) {
    std::vector<mount_entry> mounts;
    ForEachLine(text, [&](std::string_view line) {
        const std::vector<std::string_view> f = Fields(line);
        if (f.size() < 3)
            return;
        mount_entry m{Unescape(f[0]), Unescape(f[1]), Unescape(f[2])};
        if (m.mount_point.empty() || m.mount_point.front() != '/')
            return;
        mounts.push_back(std::move(m));
    });
    return mounts;
}

std::vector<std::string> parse_swap_files(std::string_view text) {
    std::vector<std::string> files;
    bool heading = true;
    ForEachLine(text, [&](std::string_view line) {
        if (heading) {
            heading = false;
            return;
        }
        const std::vector<std::string_view> f = Fields(line);
        if (f.size() >= 2 && f[1] == "file")
            files.push_back(Unescape(f[0]));
    });
    return files;
}

// Compares text only, without resolving links. With mounts "/" and "/home", the path "/home/u"
// matches both, and length 5 beats length 1.
int mount_holding(const std::vector<mount_entry>& mounts, std::string_view path) {
    int best = -1;
    std::size_t best_length = 0;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const std::string& point = mounts[i].mount_point;
        // With >= a later mount on the same point replaces the earlier one, which it hides.
        if (Below(path, point) && (best < 0 || point.size() >= best_length)) {
            best = static_cast<int>(i);
            best_length = point.size();
        }
    }
    return best;
}

std::vector<drive_entry> drive_table(const drive_facts& facts) {
    const std::vector<mount_entry>& mounts = facts.mounts;
    // Runs parallel to `mounts`: flags[i] belongs to mounts[i].
    std::vector<std::uint16_t> flags(mounts.size(), 0);
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const mount_entry& m = mounts[i];
        const bool ram = m.type == "tmpfs" || m.type == "ramfs";
        const bool disk =
            m.device.starts_with("/dev/") && !(facts.removable && facts.removable(m.device));
        if (ram || disk)
            flags[i] |= kDriveFixed;
    }
    // Adds to the flags already set, so one drive can hold several roles. A mount that is neither
    // a disk nor RAM still enters the table once it is marked here.
    const auto mark = [&](std::string_view path, std::uint16_t flag) {
        const int at = mount_holding(mounts, path);
        if (at >= 0)
            flags[static_cast<std::size_t>(at)] |= flag;
    };
    mark("/", kDriveRoot);
    if (!facts.temporary_folder.empty())
        mark(facts.temporary_folder, kDriveTemporary);
    for (const std::string& file : facts.swap_files)
        mark(file, kDriveSwap);

    // A mount point mounted over shows the latest mount at its first place.
    std::vector<drive_entry> table;
    // Grows in step with `table`, so an index found here is valid there. Removing entries has to
    // wait until after the loop.
    std::vector<std::string> points;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const auto seen = std::find(points.begin(), points.end(), mounts[i].mount_point);
        drive_entry entry{mounts[i].mount_point, mounts[i].device, flags[i]};
        if (seen != points.end()) {
            table[static_cast<std::size_t>(seen - points.begin())] = std::move(entry);
        } else {
            points.push_back(mounts[i].mount_point);
            table.push_back(std::move(entry));
        }
    }
    // Runs after the merge, so a later mount without flags also takes the earlier one it covers
    // out of the list. Cutting to size comes last, so unflagged mounts use up no places.
    std::erase_if(table, [](const drive_entry& d) { return d.flags == 0; });
    if (table.size() > kDriveTableSize)
        table.resize(kDriveTableSize);
    return table;
}

drive_facts read_drive_facts() {
    drive_facts facts;
    facts.mounts = parse_mounts(ReadText("/proc/self/mounts"));
    facts.swap_files = parse_swap_files(ReadText("/proc/swaps"));
    facts.temporary_folder = temp_folder();
    facts.removable = SysRemovable;
    return facts;
}

bool read_drive_space(const drive_entry& drive, drive_space* out) {
    if (!out)
        return false;
    *out = {};
    struct statvfs s {};
    if (::statvfs(drive.mount_point.c_str(), &s) != 0)
        return false;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize; the cast makes the
    // product 64 bits wide.
    out->free_bytes = static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
    out->total_bytes = static_cast<std::uint64_t>(s.f_blocks) * s.f_frsize;
    std::error_code ec;
    const std::filesystem::path device = std::filesystem::canonical(drive.device, ec);
    // The label is optional: the sizes are already filled in, so the call still succeeds.
    if (ec)
        return true;
    for (std::filesystem::directory_iterator it("/dev/disk/by-label", ec), end; !ec && it != end;
         it.increment(ec)) {
        // Has its own error code, so a link that leads nowhere skips one entry instead of ending
        // the loop through `ec`.
        std::error_code link_error;
        if (std::filesystem::canonical(it->path(), link_error) == device && !link_error) {
            // The names escape unsafe bytes as udev does ("\x20").
            const std::string name = it->path().filename().string();
            std::string label;
            for (std::size_t i = 0; i < name.size(); ++i) {
                if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
                    label.push_back(
                        static_cast<char>(std::strtol(name.substr(i + 2, 2).c_str(), nullptr, 16)));
                    // Together with the loop's own step this passes the four characters of "\x20",
                    // which gave one byte, 0x20.
                    i += 3;
                } else {
                    label.push_back(name[i]);
                }
            }
            out->label = utf8_to_utf16(label).value_or(u"");
            break;
        }
    }
    return true;
}

}  // namespace platform
