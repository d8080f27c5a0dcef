/*
 * Keeps a Win32-style last-error number per thread and turns errno values into such numbers. After
 * a failed C library call, set_last_error_from_errno maps errno through the switch, stores the
 * result and returns it; last_error then reads it back on the same thread.
 */
#include "platform/win32_types.h"

#include <cerrno>

namespace platform {
namespace {
// Starts at ERROR_SUCCESS in every thread; a value set on one thread is not visible to another.
thread_local std::uint32_t t_last_error = 0;
}

std::uint32_t last_error() {
    return t_last_error;
}
void set_last_error(std::uint32_t err) {
    t_last_error = err;
}

std::uint32_t win32_error_from_errno(int err) {
    switch (err) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        // Several errno values share one result here, so the mapping cannot be reversed.
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case ENOSPC:
            return ERROR_DISK_FULL;
        case EDQUOT:
            return ERROR_HANDLE_DISK_FULL;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EISDIR:
            return ERROR_DIRECTORY;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case EBUSY:
        case ETXTBSY:
            return ERROR_BUSY;
        // On Linux EWOULDBLOCK equals EAGAIN, so a separate case for it would not compile.
        case EAGAIN:
            return ERROR_SHARING_VIOLATION;
        case EPIPE:
            return ERROR_BROKEN_PIPE;
        case ESPIPE:
            return ERROR_SEEK;
        case EIO:
            return ERROR_READ_FAULT;
        case ETIMEDOUT:
            return ERROR_TIMEOUT;
        case ENOSYS:
        case EOPNOTSUPP:
            return ERROR_NOT_SUPPORTED;
        case EILSEQ:
            return ERROR_NO_UNICODE_TRANSLATION;
        case E2BIG:
        case ERANGE:
            return ERROR_INSUFFICIENT_BUFFER;
        default:
            return ERROR_GEN_FAILURE;
    }
}

std::uint32_t set_last_error_from_errno() {
    // errno must still be that of the failed call, so call this before anything else can change
    // it; an errno of 0 stores ERROR_SUCCESS over the earlier error.
    std::uint32_t e = win32_error_from_errno(errno);
    set_last_error(e);
    return e;
}

}  // namespace platform
