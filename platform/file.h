#pragma once

// Files and folders at the operating-system boundary, with the Windows
// semantics the file layer expects: Windows-style wide paths found
// case-insensitively (platform/path.h), Windows open arguments, Windows error
// numbers. Every failing call returns false and sets the thread's last error
// (platform::last_error in platform/win32_types.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Access.
inline constexpr std::uint32_t GENERIC_READ = 0x80000000u;
inline constexpr std::uint32_t GENERIC_WRITE = 0x40000000u;
// Share mode (0: shared with nobody).
inline constexpr std::uint32_t FILE_SHARE_READ = 0x00000001u;
inline constexpr std::uint32_t FILE_SHARE_WRITE = 0x00000002u;
inline constexpr std::uint32_t FILE_SHARE_DELETE = 0x00000004u;
// Creation disposition.
inline constexpr std::uint32_t CREATE_NEW = 1;     // ERROR_FILE_EXISTS when present
inline constexpr std::uint32_t CREATE_ALWAYS = 2;  // creates, or empties what is there
inline constexpr std::uint32_t OPEN_EXISTING = 3;  // ERROR_FILE_NOT_FOUND when absent
inline constexpr std::uint32_t OPEN_ALWAYS = 4;    // opens, or creates
inline constexpr std::uint32_t TRUNCATE_EXISTING =
    5;  // empties an existing file; needs GENERIC_WRITE
// Flags and attributes. The scan hints become read-ahead advice; other bits
// are accepted and have no effect.
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x00000080u;
inline constexpr std::uint32_t FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
inline constexpr std::uint32_t FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;

namespace platform {

// An open file. Not shared between threads without the caller's own lock.
//
// Sharing: the share mode is kept among handles of this class (in this and
// other processes) with advisory flock locks, so that a conflicting open fails
// with ERROR_SHARING_VIOLATION as on Windows: a handle that lets others write
// (FILE_SHARE_WRITE) takes no lock; one with write access, or shared with
// nobody, takes an exclusive lock; any other takes a shared lock. So a file
// open for writing keeps out other writers and the readers that refuse to
// share with a writer, and readers that share reading keep out writers.
// Programs that take no such locks are not kept out.
class file {
public:
    file() = default;
    ~file();
    file(const file&) = delete;
    file& operator=(const file&) = delete;

    // Opens `path` (Windows form) after closing any open file. An existing
    // file is found under any spelling of its case; a new one is created in
    // the existing folder of any spelling. Missing folders give
    // ERROR_PATH_NOT_FOUND, a missing file in an existing folder
    // ERROR_FILE_NOT_FOUND, a folder ERROR_ACCESS_DENIED.
    bool open(std::u16string_view path, std::uint32_t access, std::uint32_t share,
              std::uint32_t creation, std::uint32_t flags_and_attributes);
    // Sets the position to `offset` bytes from the start.
    bool seek(std::uint64_t offset);
    // Reads up to `size` bytes; fewer only at the end of the file.
    bool read(void* buffer, std::uint32_t size, std::uint32_t* done);
    // Writes all `size` bytes; `done` tells how many went out before a failure.
    bool write(const void* data, std::uint32_t size, std::uint32_t* done);
    bool size(std::uint64_t* bytes) const;
    // Writes the file's data through to the disk.
    bool sync();
    // Closing keeps no data back: this layer buffers nothing.
    void close();
    bool is_open() const { return fd_ >= 0; }

    // Creates a new empty file named `prefix`, six hex digits and ".tmp" in
    // the existing folder `folder` (Windows form; empty for the current
    // folder), gives its Windows-form path and keeps it open for writing,
    // shared with nobody. Its exclusive lock is held from before the name
    // can be seen as free, so remove_stale_temp_files never takes a live
    // writer's file for a dead one's. A missing folder gives
    // ERROR_PATH_NOT_FOUND.
    bool create_temp(std::u16string_view folder, std::u16string_view prefix, std::u16string* name);

private:
    int fd_ = -1;
    std::uint32_t access_ = 0;
};

// Creates every missing folder of `folder` (Windows form); folders that exist
// under another spelling of their case are used as they are.
bool create_folders(std::u16string_view folder);

// Removes from `folder` (Windows form) the files named `prefix`, one to eight
// hex digits and ".tmp" (in any case) that no handle holds open for writing:
// the temporaries of writers that died midway. A file whose exclusive lock
// is taken (a live writer's, in this or another process) stays. Returns how
// many were removed; a missing folder removes nothing.
std::size_t remove_stale_temp_files(std::u16string_view folder, std::u16string_view prefix);

// Renames `from` over `to`, replacing a file that is there (atomically, within
// one file system). With `write_through` the folder's entry is also written
// to the disk, as far as the system allows: a failing folder sync does not
// undo the rename.
bool replace_file(std::u16string_view from, std::u16string_view to, bool write_through);

bool delete_file(std::u16string_view path);

// Gives a file the normal attributes: the owner may read and write it again
// (a read-only file becomes writable and deletable by replacement). A missing
// file gives ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND.
bool set_normal_attributes(std::u16string_view path);

}  // namespace platform
