/*
 * Carries out Windows-style file operations through POSIX calls. A wide path is first turned into
 * a native one by native_for or resolve_path, then a system call acts on it, and a failing errno
 * is translated into a Windows error number for the thread's last error. An open file keeps its
 * descriptor together with the access it was opened with, and reads and writes are checked against
 * that access before they reach the system. The flock locks taken in open and create_temp are what
 * remove_stale_temp_files tests to tell a live writer's file from an abandoned one. Operations
 * that add or remove names end with invalidate_path_cache, since later lookups depend on it.
 */
#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/path.h"
#include "platform/system_random.h"
#include "platform/win32_types.h"

namespace platform {

namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask, as for any new file
constexpr mode_t kNewFolderMode = 0777;

// Always returns false, so a caller can record the error and fail in a single return statement.
bool file_fail(std::uint32_t error) {
    set_last_error(error);
    return false;
}

// EISDIR becomes what Windows gives for a folder where a file was expected.
bool file_fail_errno(int err) {
    return file_fail(err == EISDIR ? ERROR_ACCESS_DENIED : win32_error_from_errno(err));
}

// Follows symbolic links, so a link to a folder counts as one. An empty path stands for the
// current folder.
bool is_folder(const std::string& native) {
    struct stat st {};
    return ::stat(native.empty() ? "." : native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Works on the text alone: "a/b" gives "a", "/a" gives "/", and a bare "a" gives ".". The root
// case is separate because cutting at position 0 would leave an empty string.
std::string native_parent(const std::string& native) {
    const std::size_t slash = native.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

// The native path for `path`: the file as it exists under any spelling of its
// case, else the new name inside the existing folder of any spelling, else
// the plain conversion. `exists` tells whether something is there.
std::string native_for(std::u16string_view path, bool* exists) {
    std::string native = to_native(path);
    struct stat st {};
    // lstat rather than stat, so a symbolic link whose target is gone still counts as an existing
    // name. An exact match here also spares the search under other spellings.
    if (::lstat(native.c_str(), &st) == 0) {
        *exists = true;
        return native;
    }
    if (std::optional<std::string> found = resolve_path(path)) {
        *exists = true;
        return *found;
    }
    *exists = false;
    // Only the last part may be new. For "Data\new.txt" the cut is at 4: "Data" is looked up under
    // any spelling and "new.txt" is appended as given. With the separator at position 0 there is
    // no folder text to look up, so the plain conversion is used.
    const std::size_t cut = path.find_last_of(u"\\/");
    if (cut != std::u16string_view::npos && cut > 0) {
        if (std::optional<std::string> folder = resolve_path(path.substr(0, cut))) {
            return *folder + "/" + to_native(path.substr(cut + 1));
        }
    }
    return native;
}

// The lock that keeps the share mode among our handles (see the header).
int share_lock(std::uint32_t access, std::uint32_t share) {
    // Sharing for writing wins over the other tests, so even a writer takes no lock then.
    // Otherwise, read access with FILE_SHARE_READ gives LOCK_SH, while write access with the same
    // share mode gives LOCK_EX.
    if (share & FILE_SHARE_WRITE)
        return 0;
    return (share == 0 || (access & GENERIC_WRITE)) ? LOCK_EX : LOCK_SH;
}

bool sync_folder(const std::string& native_folder) {
    const int fd = ::open(native_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return file_fail_errno(errno);
    const bool ok = ::fsync(fd) == 0;
    // Saved before the close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    return ok || file_fail_errno(err);
}

std::uint64_t random_bits() {
    std::uint64_t bits = 0;
    if (system_random(&bits, sizeof bits))
        return bits;
    // Without the kernel's source, the clock and a counter still give names
    // that differ from one try to the next.
    static std::atomic<std::uint64_t> counter{0};
    // The counter separates calls that read the same clock value, and the process id separates
    // processes. These values need only differ, not be unpredictable: create_temp opens with
    // O_EXCL and tries again when a name is taken.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<std::uint64_t>(now) * 0x9E3779B97F4A7C15ull + counter++ +
           static_cast<std::uint64_t>(::getpid());
}

}  // namespace

file::~file() {
    close();
}

bool file::open(std::u16string_view path, std::uint32_t access, std::uint32_t share,
                std::uint32_t creation, std::uint32_t flags_and_attributes) {
    // Runs before the arguments are checked, so a failed open leaves the object closed instead of
    // still holding the previous file.
    close();
    // The range test relies on the five dispositions being the consecutive values 1 to 5.
    if (creation < CREATE_NEW || creation > TRUNCATE_EXISTING ||
        (creation == TRUNCATE_EXISTING && !(access & GENERIC_WRITE))) {
        return file_fail(ERROR_INVALID_PARAMETER);
    }
    const bool reads = access & GENERIC_READ;
    const bool writes = access & GENERIC_WRITE;
    const bool creates =
        creation == CREATE_NEW || creation == CREATE_ALWAYS || creation == OPEN_ALWAYS;
    const bool empties = creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING;

    bool existed = false;
    const std::string native = native_for(path, &existed);
    int flags = O_CLOEXEC | (writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY);
    if (creates)
        flags |= O_CREAT;
    // With O_EXCL the system tests and creates in one step, so a file that appears after
    // native_for looked still makes CREATE_NEW fail.
    if (creation == CREATE_NEW)
        flags |= O_EXCL;
    // A writable handle is emptied only once its lock is held, so that a file
    // another handle keeps is not cut short by an open that then fails.
    if (empties && !writes)
        flags |= O_TRUNC;

    const int fd = ::open(native.c_str(), flags, kNewFileMode);
    if (fd < 0) {
        // Kept in a local because is_folder below makes its own system call, which may change
        // errno.
        const int err = errno;
        if (err == ENOENT) {
            // ENOENT does not tell which part of the path was missing. Looking at the parent
            // separates a missing file in an existing folder from a missing folder.
            return file_fail(is_folder(native_parent(native)) ? ERROR_FILE_NOT_FOUND
                                                              : ERROR_PATH_NOT_FOUND);
        }
        if (err == EEXIST)
            return file_fail(ERROR_FILE_EXISTS);
        return file_fail_errno(err);
    }
    // Closes the descriptor on failures after the open. The error is passed as an argument, so it
    // is worked out from errno before the close can change it.
    auto give_up = [fd](std::uint32_t error) {
        ::close(fd);
        return file_fail(error);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return give_up(win32_error_from_errno(errno));
    // Opening a folder read-only succeeds on POSIX systems, so it has to be turned away here;
    // opening one for writing already failed above with EISDIR.
    if (S_ISDIR(st.st_mode))
        return give_up(ERROR_ACCESS_DENIED);
    // LOCK_NB makes a conflict fail at once instead of waiting for the other handle to close.
    if (const int lock = share_lock(access, share); lock != 0) {
        // File systems without flock support keep no share modes.
        if (::flock(fd, lock | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            return give_up(ERROR_SHARING_VIOLATION);
        }
    }
    // Must stay after the lock: truncating earlier would destroy the contents of a file that
    // another handle holds and that this open may yet be refused.
    if (empties && writes && ::ftruncate(fd, 0) != 0) {
        return give_up(win32_error_from_errno(errno));
    }
    if (flags_and_attributes & FILE_FLAG_SEQUENTIAL_SCAN) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    } else if (flags_and_attributes & FILE_FLAG_RANDOM_ACCESS) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    }
    if (!existed)
        invalidate_path_cache();
    // The members are set only after every step that can fail, so is_open never reports a
    // half-opened file.
    fd_ = fd;
    access_ = access;
    set_last_error(ERROR_SUCCESS);
    return true;
}

bool file::seek(std::uint64_t offset) {
    if (fd_ < 0)
        return file_fail(ERROR_INVALID_HANDLE);
    // A larger offset would not fit the signed 64-bit range: 0x8000000000000000 would become
    // negative in the cast below.
    if (offset > static_cast<std::uint64_t>(INT64_MAX))
        return file_fail(ERROR_NEGATIVE_SEEK);
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
        return file_fail_errno(errno);
    return true;
}

bool file::read(void* buffer, std::uint32_t size, std::uint32_t* done) {
    if (done)
        *done = 0;
    if (fd_ < 0)
        return file_fail(ERROR_INVALID_HANDLE);
    if (!(access_ & GENERIC_READ))
        return file_fail(ERROR_ACCESS_DENIED);
    std::uint32_t total = 0;
    // One read may return fewer bytes than asked for, so the loop goes on until the buffer is full
    // or read gives 0. A size of 0 skips the loop and succeeds with a count of 0.
    while (total < size) {
        const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + total, size - total);
        if (n < 0) {
            // A signal interrupted the call before any data moved, so the same range is asked for
            // again.
            if (errno == EINTR)
                continue;
            // The bytes read before the failure are already in the buffer and the file position
            // has moved past them, so their count is reported with the error.
            if (done)
                *done = total;
            return file_fail_errno(errno);
        }
        if (n == 0)
            break;  // end of file
        total += static_cast<std::uint32_t>(n);
    }
    if (done)
        *done = total;
    return true;
}

bool file::write(const void* data, std::uint32_t size, std::uint32_t* done) {
    if (done)
        *done = 0;
    if (fd_ < 0)
        return file_fail(ERROR_INVALID_HANDLE);
    if (!(access_ & GENERIC_WRITE))
        return file_fail(ERROR_ACCESS_DENIED);
    std::uint32_t total = 0;
    bool ok = true;
    // Continues after a short write from the first byte not yet written. For 100 bytes of which 60
    // went out, the next call starts at data + 60 with 40 left.
    while (total < size) {
        const ssize_t n = ::write(fd_, static_cast<const char*>(data) + total, size - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Leaves the loop instead of returning, so that the partial count below is still
            // stored.
            ok = file_fail_errno(errno);
            break;
        }
        // Progress of zero bytes is treated as an error, since retrying could loop forever.
        if (n == 0) {
            ok = file_fail(ERROR_WRITE_FAULT);
            break;
        }
        total += static_cast<std::uint32_t>(n);
    }
    if (done)
        *done = total;
    return ok;
}

bool file::size(std::uint64_t* bytes) const {
    if (fd_ < 0)
        return file_fail(ERROR_INVALID_HANDLE);
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return file_fail_errno(errno);
    *bytes = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool file::sync() {
    if (fd_ < 0)
        return file_fail(ERROR_INVALID_HANDLE);
    if (::fsync(fd_) != 0)
        return file_fail_errno(errno);
    return true;
}

void file::close() {
    // The guard makes repeated calls harmless; open, create_temp and the destructor all call this
    // whether or not a file is open.
    if (fd_ >= 0) {
        ::close(fd_);  // also drops the share lock
        fd_ = -1;
        access_ = 0;
    }
}

// Works in three steps: split the path into parts, search backwards for the longest prefix that
// exists, then create the remaining parts one at a time. For "C:\a\b" where only "a" exists, the
// drive is dropped, "\a\b" is not found, "\a" is, and just "b" is made below it.
bool create_folders(std::u16string_view folder) {
    if (folder.size() >= 2 && folder[1] == u':')
        folder.remove_prefix(2);  // a drive
    const bool absolute = !folder.empty() && is_path_separator(folder.front());
    std::vector<std::u16string_view> parts;
    for (std::size_t i = 0; i < folder.size();) {
        std::size_t j = i;
        while (j < folder.size() && !is_path_separator(folder[j]))
            ++j;
        // Skips the empty parts that doubled, leading or trailing separators produce.
        if (j > i)
            parts.push_back(folder.substr(i, j - i));
        i = j + 1;
    }
    // The longest chain of folders that already exists, under any spelling.
    std::size_t have = parts.size();
    std::string base;
    for (; have > 0; --have) {
        // The parts are views into `folder`, so the pointer difference is the part's offset. In
        // "\a\b" the part "a" starts at 1 and has length 1, giving end 2 and the prefix "\a".
        const std::size_t end = static_cast<std::size_t>(parts[have - 1].data() - folder.data()) +
                                parts[have - 1].size();
        if (std::optional<std::string> found = resolve_path(folder.substr(0, end))) {
            if (!is_folder(*found))
                return file_fail(ERROR_ALREADY_EXISTS);  // a file is in the way
            base = *found;
            break;
        }
    }
    // The loop below puts "/" before each part, so an empty base yields "/a" for an absolute path
    // and "." yields "./a" for a relative one.
    if (have == 0)
        base = absolute ? "" : ".";
    bool made = false;
    for (std::size_t i = have; i < parts.size(); ++i) {
        base += "/" + to_native(parts[i]);
        if (::mkdir(base.c_str(), kNewFolderMode) != 0) {
            const int err = errno;
            // EEXIST with a folder in place is accepted: another thread or process may have made
            // it since the search above. Anything else ends the call, but folders already made
            // stay, so the path cache is dropped for them first.
            if (err != EEXIST || !is_folder(base)) {
                if (made)
                    invalidate_path_cache();
                return file_fail_errno(err);
            }
        }
        made = true;
    }
    if (made)
        invalidate_path_cache();
    return true;
}

bool file::create_temp(std::u16string_view folder, std::u16string_view prefix,
                       std::u16string* name) {
    close();
    std::string native_folder = ".";
    if (!folder.empty()) {
        std::optional<std::string> found = resolve_path(folder);
        if (!found)
            return file_fail(ERROR_PATH_NOT_FOUND);
        if (!is_folder(*found))
            return file_fail(ERROR_DIRECTORY);
        native_folder = *found;
    }
    const std::string native_prefix = to_native(prefix);
    constexpr int kTries = 100;
    for (int i = 0; i < kTries; ++i) {
        // Only the low 24 bits are used, padded to six digits: 0x1A2B gives "001A2B". With the
        // terminator that is seven characters, which fits `digits`.
        const std::uint64_t bits = random_bits();
        char digits[8];
        std::snprintf(digits, sizeof digits, "%06X", static_cast<unsigned>(bits & 0xFFFFFF));
        const std::string leaf = native_prefix + digits + ".tmp";
        const std::string native = native_folder + "/" + leaf;
        const int fd =
            ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (fd < 0) {
            // Only a name already in use is worth another try; other errors would meet the next
            // name as well.
            if (errno != EEXIST)
                return file_fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                                 : win32_error_from_errno(errno));
            continue;
        }
        // Waits out a cleaner that took the new file's lock in the moment
        // between its creation and this call; a file it removed meanwhile is
        // left for a new name. File systems without flock keep no locks.
        int locked = 0;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        struct stat st {};
        // A cleaner that won the lock unlinks the file before releasing it, so a link count of 0
        // after the wait means this descriptor's file no longer has a name. Data written to it
        // would be lost on close, hence the new try.
        if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        invalidate_path_cache();
        fd_ = fd;
        // The descriptor is write-only, and recording that access makes read fail with
        // ERROR_ACCESS_DENIED.
        access_ = GENERIC_WRITE;
        *name = folder.empty() ? from_native(leaf) : from_native(native);
        set_last_error(ERROR_SUCCESS);
        return true;
    }
    // Reached when all 100 tries ended in a taken name or a file removed before it was locked.
    return file_fail(ERROR_FILE_EXISTS);
}

namespace {

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower takes values in the range of unsigned char or EOF, so a negative char must be
        // converted first.
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y))
            return false;
    }
    return true;
}

// `prefix`, one to eight hex digits, ".tmp": the names create_temp gives
// (six digits) and those of Windows' temporary-file naming (four).
bool is_temp_name(std::string_view leaf, std::string_view prefix) {
    constexpr std::string_view kSuffix = ".tmp";
    // Besides demanding at least one digit, this keeps the subtractions below from wrapping
    // around. For prefix "sav" and leaf "sav1F.tmp", 9 characters pass the minimum of 8, and 9 - 3
    // - 4 leaves the two digits "1F".
    if (leaf.size() < prefix.size() + 1 + kSuffix.size())
        return false;
    if (!same_letters(leaf.substr(0, prefix.size()), prefix) ||
        !same_letters(leaf.substr(leaf.size() - kSuffix.size()), kSuffix)) {
        return false;
    }
    const std::string_view digits =
        leaf.substr(prefix.size(), leaf.size() - prefix.size() - kSuffix.size());
    if (digits.size() > 8)
        return false;
    for (const char c : digits) {
        if (!is_hex_digit(c))
            return false;
    }
    return true;
}

// Removes `leaf` of the open folder when it is a regular file whose
// exclusive lock can be taken at once, that is, when no live writer holds it.
bool remove_when_unheld(int folder_fd, const char* leaf) {
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from hanging on a FIFO
    // that happens to bear a matching name.
    const int fd = ::openat(folder_fd, leaf, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat held {};
    struct stat named {};
    // The name may have been given to another file between the open and the lock. Device and inode
    // numbers are therefore compared after the lock is taken, and the name is removed only if it
    // still leads to the locked file. Closing comes after the unlink, so a create_temp waiting for
    // the lock then sees a link count of 0.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder_fd, leaf, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
        // Still the file whose lock is held here: no writer can have it.
        removed = ::unlinkat(folder_fd, leaf, 0) == 0;
    }
    ::close(fd);
    return removed;
}

}  // namespace

std::size_t remove_stale_temp_files(std::u16string_view folder, std::u16string_view prefix) {
    std::string native_folder = ".";
    if (!folder.empty()) {
        std::optional<std::string> found = resolve_path(folder);
        if (!found)
            return 0;
        native_folder = *found;
    }
    const std::string native_prefix = to_native(prefix);
    DIR* listing = ::opendir(native_folder.c_str());
    if (!listing)
        return 0;
    // Names are collected first because removing entries during readdir leaves it unspecified what
    // the listing still returns. They are copied, as a later readdir may overwrite the entry.
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(listing)) {
        if (is_temp_name(entry->d_name, native_prefix))
            candidates.emplace_back(entry->d_name);
    }
    std::size_t removed = 0;
    // This descriptor belongs to `listing`, so closedir must wait until the removals are done.
    const int folder_fd = ::dirfd(listing);
    for (const std::string& leaf : candidates) {
        if (remove_when_unheld(folder_fd, leaf.c_str()))
            ++removed;
    }
    ::closedir(listing);
    if (removed > 0)
        invalidate_path_cache();
    return removed;
}

bool replace_file(std::u16string_view from, std::u16string_view to, bool write_through) {
    bool exists = false;
    const std::string native_from = native_for(from, &exists);
    if (!exists)
        return file_fail(ERROR_FILE_NOT_FOUND);
    // Finding the target under any spelling makes the rename replace it: "save.dat" over an
    // existing "SAVE.DAT" lands on "SAVE.DAT" instead of adding a second file. Whether the target
    // exists does not matter, so `exists` is not read again.
    const std::string native_to = native_for(to, &exists);
    if (::rename(native_from.c_str(), native_to.c_str()) != 0) {
        const int err = errno;
        return file_fail(err == ENOENT ? ERROR_PATH_NOT_FOUND
                         : err == EISDIR || err == ENOTEMPTY || err == EEXIST
                             ? ERROR_ACCESS_DENIED
                             : win32_error_from_errno(err));
    }
    invalidate_path_cache();
    // The rename stands whatever the folder's sync gives: the target is the
    // new file either way.
    if (write_through)
        sync_folder(native_parent(native_to));
    // Also clears the error that a failed sync_folder may have left.
    set_last_error(ERROR_SUCCESS);
    return true;
}

bool delete_file(std::u16string_view path) {
    bool exists = false;
    const std::string native = native_for(path, &exists);
    if (::unlink(native.c_str()) != 0) {
        const int err = errno;
        if (err == ENOENT) {
            return file_fail(is_folder(native_parent(native)) ? ERROR_FILE_NOT_FOUND
                                                              : ERROR_PATH_NOT_FOUND);
        }
        return file_fail_errno(err);
    }
    invalidate_path_cache();
    return true;
}

bool set_normal_attributes(std::u16string_view path) {
    bool exists = false;
    const std::string native = native_for(path, &exists);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT) {
            return file_fail(is_folder(native_parent(native)) ? ERROR_FILE_NOT_FOUND
                                                              : ERROR_PATH_NOT_FOUND);
        }
        return file_fail_errno(err);
    }
    // Adds owner read and write and keeps the other bits: 0444 becomes 0644. The mask removes the
    // file-type bits that st_mode also carries, and a file that already has both permissions is
    // left untouched.
    const mode_t wanted = st.st_mode | S_IRUSR | S_IWUSR;
    if (wanted != st.st_mode && ::chmod(native.c_str(), wanted & 07777) != 0)
        return file_fail_errno(errno);
    set_last_error(ERROR_SUCCESS);
    return true;
}

}  // namespace platform
