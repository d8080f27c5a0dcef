// Image files (platform/image.h) as the texture loader reads them from
// memory: the header, the pixels, a cube map's faces and the stored levels of
// a block-compressed file.

#include <array>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    platform::image_info info;
    if (!platform::read_image_info(bytes, &info, &error))
        return 0;
    platform::image pixels;
    if (platform::decode_image(bytes, &pixels, &error)) {
        // A decoded image holds exactly its pixels.
        if (pixels.argb.size() != std::size_t{pixels.width} * pixels.height)
            __builtin_trap();
    }
    if (info.cube) {
        std::array<platform::image, 6> faces;
        (void)platform::decode_cube_image(bytes, &faces, &error);
    }
    for (std::uint32_t face = 0; face < (info.cube ? 6u : 1u); ++face) {
        for (std::uint32_t level = 0; level <= info.mip_levels && level < 16; ++level) {
            std::span<const std::uint8_t> blocks;
            if (platform::dds_compressed_level(bytes, face, level, &blocks, &error)) {
                if (blocks.data() < bytes.data() ||
                    blocks.data() + blocks.size() > bytes.data() + bytes.size())
                    __builtin_trap();
            }
        }
    }
    return 0;
}
