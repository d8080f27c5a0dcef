// The design size of the information page: the header of "back.jpg" as the
// page reads it (shell/info_page.h), any bytes at all.

#include <span>

#include "fuzz/fuzz_support.h"
#include "platform/image.h"
#include "shell/info_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::optional<shell::PageSize> design = shell::ReadDesignSize(bytes);
    if (!design)
        return 0;
    // A size is never zero nor beyond the largest picture edge.
    if (design->width <= 0 || design->height <= 0 ||
        design->width > static_cast<std::int32_t>(platform::kMaxImageEdge) ||
        design->height > static_cast<std::int32_t>(platform::kMaxImageEdge)) {
        __builtin_trap();
    }
    return 0;
}
