#pragma once

// Sprite tests: sprite files in every version (with damaged header counts
// on demand), and a fixture with the device owner on the recording back end,
// a temporary program folder and no sprite left behind.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/sprite/sprite.h"
#include "device/sprite/sprite_writer.h"
#include "texture_fixture.h"

namespace sprite_testing {

// A sprite the test owns, deleted at the end of its scope.
struct SpriteDeleter {
    void operator()(ISprite* s) const { delete s; }
};
using SpritePtr = std::unique_ptr<ISprite, SpriteDeleter>;

using TextureRecord = SpriteFileContent::STexture;
using PartRecord = SpriteFileContent::SPart;
using AttributeRecord = SpriteFileContent::SAttribute;
using AnimationRecord = SpriteFileContent::SAnimation;

// A sprite file's content, "SPA2" unless told, with header counts that can
// be written instead of the real ones, for damaged files.
struct SpriteFile : SpriteFileContent {
    SpriteFile() { magic = "SPA2"; }
    std::optional<std::int16_t> texture_count, part_count, list_count, animation_count;
};

inline std::vector<std::uint8_t> SpriteBytes(const SpriteFile& f) {
    std::vector<std::uint8_t> bytes = SpriteFileBytes(f);
    const auto put = [&bytes](std::size_t at, std::optional<std::int16_t> count) {
        if (count) {
            bytes[at] = static_cast<std::uint8_t>(*count);
            bytes[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(*count) >> 8);
        }
    };
    put(4, f.texture_count);
    put(6, f.part_count);
    put(8, f.list_count);
    put(10, f.animation_count);
    return bytes;
}

// A point packed as the lists keep it.
inline std::uint32_t Point(std::int16_t x, std::int16_t y) {
    return PackSpritePoint(x, y);
}

// The owner on the recording back end with a program folder; sprite files
// go to "sprite/NAME.spr", images beside them.
class SpriteTest : public device_testing::TextureTest {
protected:
    void TearDown() override {
        EXPECT_TRUE(ISprite::List().empty()) << "a test left sprites behind";
        TextureTest::TearDown();
    }

    void WriteSprite(const std::string& name, const SpriteFile& file) {
        WriteFile("sprite/" + name + ".spr", SpriteBytes(file));
    }
    // A 16 x 16 opaque image "NAME" beside the sprite files.
    void WriteImage(const std::string& name, std::uint32_t argb = 0xFFFFFFFFu,
                    std::uint32_t width = 16, std::uint32_t height = 16) {
        WriteFile("sprite/" + name,
                  image_testing::PngBytes(image_testing::Solid(width, height, argb), true));
    }
    // A file of one texture "a.png" and `animations`.
    SpriteFile Simple(std::vector<AnimationRecord> animations, std::string magic = "SPA2") {
        SpriteFile f;
        f.magic = std::move(magic);
        f.textures = {{"a.png", 0}};
        f.animations = std::move(animations);
        return f;
    }
};

}  // namespace sprite_testing
