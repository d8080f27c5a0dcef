#pragma once

// The file handle under every loose-file read and write: archives, whole-file
// reads and saves open, seek, read, write, flush and close files only through
// it. It keeps the Windows error number of its last failure for the callers'
// log lines; it logs nothing itself.
//
// Paths are Windows-style wide text and found case-insensitively; the open
// arguments are the Windows ones (GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
// FILE_FLAG_SEQUENTIAL_SCAN, ...), including how share modes keep other
// handles out (see platform/file.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

class _CFile {
public:
    _CFile() = default;
    ~_CFile() { close(); }
    _CFile(const _CFile&) = delete;
    _CFile& operator=(const _CFile&) = delete;

    // Closes any file the object holds, then opens `path`. When an open with
    // write access fails because folders are missing, creates the whole folder
    // chain and tries once more. Missing folders give ERROR_PATH_NOT_FOUND, a
    // missing file in an existing folder ERROR_FILE_NOT_FOUND. Last error is 0
    // on success.
    bool open(std::u16string_view path, std::uint32_t access, std::uint32_t share,
              std::uint32_t creation, std::uint32_t flags_and_attributes);

    // Closes any file the object holds, then creates a new empty temporary
    // file `prefix` + hex digits + ".tmp" in the existing folder `folder` and
    // holds it open for writing, shared with nobody, from the moment it
    // exists (platform::file::create_temp). `name` receives its path.
    bool create_temp(std::u16string_view folder, std::u16string_view prefix, std::u16string* name);

    // Sets the position to `offset` bytes from the start of the file.
    bool seek(std::uint64_t offset);

    // Reads up to `size` bytes at the position; fewer only at the end of the
    // file. `done` (may be null) receives the count.
    bool read(void* buffer, std::uint32_t size, std::uint32_t* done);

    // Writes `size` bytes at the position; `done` (may be null) receives the
    // count written, all of it on success.
    bool write(const void* data, std::uint32_t size, std::uint32_t* done);

    // The file's size in bytes.
    bool size(std::uint64_t* bytes);

    // Writes the file's data through to the disk.
    bool flush();

    // Closes the file; closing a closed object does nothing. The handle keeps
    // no buffers of its own, so what was written is in the file already;
    // `flush` is what reaches the disk.
    void close() { file_.close(); }

    bool is_open() const { return file_.is_open(); }
    std::uint32_t last_error() const { return last_error_; }
    void set_last_error(std::uint32_t error) { last_error_ = error; }

private:
    bool done(bool ok);

    platform::file file_;
    std::uint32_t last_error_ = 0;
};
