/*
 * Fills a buffer from getrandom, repeating until every byte has arrived. After a failure the
 * buffer may be partly filled and must not be used.
 */
#include "platform/system_random.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/win32_types.h"

namespace platform {

bool system_random(void* out, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(out);
    while (size > 0) {
        // May deliver fewer bytes than asked for, hence the advancing pointer and shrinking size.
        const ssize_t got = getrandom(bytes, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            set_last_error_from_errno();
            return false;
        }
        if (got == 0) {
            // A source that gives nothing would loop for ever.
            set_last_error(ERROR_GEN_FAILURE);
            return false;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace platform
