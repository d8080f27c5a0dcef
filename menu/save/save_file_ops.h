#pragma once

// Deleting and copying files of the save folder, with retries: a file that
// another handle keeps busy (a sharing, lock or mapped-file error) is tried
// up to 10 times, 50 ms apart, blocking the calling thread meanwhile.
//
// The file steps go through SaveFileOps, so that tests can make a step fail
// or a file busy; SaveFileOps::System() is the real file system.

#include <cstdint>
#include <string_view>

class SaveFileOps {
public:
    // The real file system: the file layer's atomic save for copies,
    // platform::delete_file, owner write permission for the attributes, and
    // a 50 ms sleep.
    static const SaveFileOps& System();

    virtual ~SaveFileOps() = default;
    // 0, or the Windows error code of the failure (ERROR_FILE_NOT_FOUND and
    // ERROR_PATH_NOT_FOUND for what is not there).
    virtual std::uint32_t Delete(std::u16string_view path) const;
    // Copies the source over the target through a temporary file: the
    // target is either replaced whole or left as it was.
    virtual std::uint32_t Copy(std::u16string_view target, std::u16string_view source) const;
    // Gives the file normal attributes (writable by its owner); a missing
    // file is no failure.
    virtual void ResetAttributes(std::u16string_view path) const;
    virtual bool Exists(std::u16string_view path) const;
    // The pause between two attempts.
    virtual void Wait() const;
};

inline constexpr int kFileRetryAttempts = 10;

// Resets the file's attributes and deletes it, retrying busy files. Returns 0
// when it was deleted or was not there, 3 for an empty path, otherwise the
// error code of the last attempt (-1 when that code is 0).
std::int32_t DeleteFileRetry(std::u16string_view path,
                             const SaveFileOps& ops = SaveFileOps::System());

// Copies `source` over `target`, retrying busy files. False for empty paths.
// A source that is not there makes the target not there either and counts
// as success (a slot without a thumbnail copies as one without); a failure
// with the source present is false, and the target is unchanged.
bool CopyFileRetry(std::u16string_view target, std::u16string_view source,
                   const SaveFileOps& ops = SaveFileOps::System());
