/*
 * Deletes and copies files in single tries and wraps both in loops that try again while a file is
 * busy. The two free functions reach the disk only through the SaveFileOps they are given and
 * judge each try by the code it returns, with 0 as success. A failing step must therefore report a
 * nonzero code, from which the loops decide whether to wait, give up or treat the file as absent.
 * CopyFileRetry hands over to DeleteFileRetry when the source turns out to be missing.
 */
#include "menu/save/save_file_ops.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/files/file_access.h"
#include "base/store/cfile.h"
#include "base/store/save_file.h"
#include "platform/file.h"
#include "platform/win32_types.h"

namespace {

// Windows reports a file mapped into memory this way.
constexpr std::uint32_t kErrorUserMappedFile = 1224;

// The errors of a file that someone else holds for the moment. ERROR_BUSY is
// what a busy file gives here (EBUSY, ETXTBSY).
bool IsBusy(std::uint32_t error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == kErrorUserMappedFile || error == ERROR_BUSY;
}

}  // namespace

const SaveFileOps& SaveFileOps::System() {
    static const SaveFileOps system;
    return system;
}

std::uint32_t SaveFileOps::Delete(std::u16string_view path) const {
    if (platform::delete_file(path))
        return 0;
    const std::uint32_t error = platform::last_error();
    // A failure without a code becomes ERROR_GEN_FAILURE, since a 0 would read as a successful
    // delete.
    return error != 0 ? error : ERROR_GEN_FAILURE;
}

std::uint32_t SaveFileOps::Copy(std::u16string_view target, std::u16string_view source) const {
    _CFile in;
    if (!in.open(source, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN))
        return in.last_error() != 0 ? in.last_error() : ERROR_FILE_NOT_FOUND;
    std::uint32_t read_error = 0;
    const SaveWriter stream = [&](_CFile& out) -> int {
        std::vector<std::uint8_t> chunk(64 * 1024);
        for (;;) {
            std::uint32_t got = 0;
            if (!in.read(chunk.data(), static_cast<std::uint32_t>(chunk.size()), &got)) {
                // Kept outside the writer because the writer's 0 does not tell a read failure from
                // a write failure. This code is what lets CopyFileRetry recognise a busy source.
                read_error = in.last_error() != 0 ? in.last_error() : ERROR_READ_FAULT;
                return 0;
            }
            if (got == 0)
                return 1;
            if (!out.write(chunk.data(), got, nullptr))
                return 0;
        }
    };
    if (SaveFile(target, stream, true) == 1)
        return 0;
    return read_error != 0 ? read_error : ERROR_WRITE_FAULT;
}

void SaveFileOps::ResetAttributes(std::u16string_view path) const {
    platform::set_normal_attributes(path);
}

bool SaveFileOps::Exists(std::u16string_view path) const {
    const std::u16string name(path);
    return FileExists(name.c_str(), nullptr, nullptr);
}

void SaveFileOps::Wait() const {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

std::int32_t DeleteFileRetry(std::u16string_view path, const SaveFileOps& ops) {
    if (path.empty())
        return static_cast<std::int32_t>(ERROR_PATH_NOT_FOUND);
    std::uint32_t error = 0;
    // Ten tries have nine pauses between them, so with the 50 ms wait a file that stays busy holds
    // the caller for at least 450 ms.
    for (int attempt = 0; attempt < kFileRetryAttempts; ++attempt) {
        if (attempt > 0)
            ops.Wait();
        ops.ResetAttributes(path);
        error = ops.Delete(path);
        if (error == 0 || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return 0;
        if (!IsBusy(error))
            break;
    }
    return error != 0 ? static_cast<std::int32_t>(error) : -1;
}

bool CopyFileRetry(std::u16string_view target, std::u16string_view source, const SaveFileOps& ops) {
    if (target.empty() || source.empty())
        return false;
    ops.ResetAttributes(target);
    std::uint32_t error = 0;
    for (int attempt = 0; attempt < kFileRetryAttempts; ++attempt) {
        if (attempt > 0)
            ops.Wait();
        error = ops.Copy(target, source);
        if (error == 0)
            return true;
        if (IsBusy(error))
            continue;
        // Here the error is not a busy one, so another try is pointless. If the source is gone
        // under some other code, such as a missing folder, the target is deleted to match it.
        if (error == ERROR_FILE_NOT_FOUND || ops.Exists(source))
            break;
        return DeleteFileRetry(target, ops) == 0;
    }
    if (error == ERROR_FILE_NOT_FOUND)
        return DeleteFileRetry(target, ops) == 0;
    return false;
}
