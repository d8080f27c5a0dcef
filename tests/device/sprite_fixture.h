#pragma once

// Sprite tests: a writer of sprite files in every version, and a fixture with
// the device owner on the recording back end, a temporary program folder and
// no sprite left behind.

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/sprite.h"
#include "texture_fixture.h"

namespace sprite_testing {

struct TextureRecord {
    std::string name;  // image file beside the sprite file
    std::int32_t blend = 0;
};

struct PartRecord {
    std::uint16_t texture = 0;
    std::uint16_t frame = 0;
    std::int16_t left = 0, top = 0, width = 8, height = 8;
    std::int16_t x = 0, y = 0;
};

struct AttributeRecord {
    std::uint16_t frame = 0;
    std::uint16_t occurrence = 0;
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
};

struct AnimationRecord {
    std::string name;
    std::string script;
};

struct SpriteFile {
    std::string magic = "SPA2";
    std::vector<TextureRecord> textures;
    // Lists of packed points; version 3 files write the first two values of
    // each (0x7FFF7FFF for missing ones).
    std::vector<std::vector<std::uint32_t>> lists;
    std::vector<PartRecord> parts;
    std::vector<AttributeRecord> attributes;
    bool attribute_section = true;  // version 5: write the section (else offset 0)
    std::vector<AnimationRecord> animations;
    // Header counts written instead of the real ones, for damaged files.
    std::optional<std::int16_t> texture_count, part_count, list_count, animation_count;
};

class Writer {
public:
    void U8(std::uint8_t v) { bytes.push_back(v); }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
    void Text(const std::string& s, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            U8(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    }
    void Put32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void Put16(std::size_t at, std::uint16_t v) {
        bytes[at] = static_cast<std::uint8_t>(v);
        bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    std::vector<std::uint8_t> bytes;
};

inline std::vector<std::uint8_t> SpriteBytes(const SpriteFile& f) {
    const char version = f.magic.size() == 4 ? f.magic[3] : '0';
    const bool lists = version >= '3' && version <= '5';
    const bool fixed = version == '3';
    const bool sections = version == '5';
    Writer w;
    w.Text(f.magic, 4);
    w.U16(static_cast<std::uint16_t>(
        f.texture_count.value_or(static_cast<std::int16_t>(f.textures.size()))));
    w.U16(static_cast<std::uint16_t>(
        f.part_count.value_or(static_cast<std::int16_t>(f.parts.size()))));
    w.U16(static_cast<std::uint16_t>(
        f.list_count.value_or(static_cast<std::int16_t>(lists ? f.lists.size() : 0))));
    w.U16(static_cast<std::uint16_t>(
        f.animation_count.value_or(static_cast<std::int16_t>(f.animations.size()))));
    std::size_t table = 0;
    if (sections) {
        table = w.bytes.size();
        w.U32(24);
        for (int i = 0; i < 5; ++i)
            w.U32(0);
    }
    const std::size_t textures_at = w.bytes.size();
    for (const TextureRecord& t : f.textures) {
        w.Text(t.name, 252);
        w.U32(static_cast<std::uint32_t>(t.blend));
    }
    const std::size_t lists_at = w.bytes.size();
    if (lists) {
        for (const std::vector<std::uint32_t>& list : f.lists) {
            if (fixed) {
                for (std::size_t k = 0; k < 2; ++k)
                    w.U32(k < list.size() ? list[k] : 0x7FFF7FFFu);
            } else {
                w.U32(static_cast<std::uint32_t>(list.size()));
                for (std::uint32_t v : list)
                    w.U32(v);
            }
        }
    }
    const std::size_t parts_at = w.bytes.size();
    for (const PartRecord& p : f.parts) {
        w.U16(p.texture);
        w.U16(p.frame);
        for (std::int16_t v : {p.left, p.top, p.width, p.height, p.x, p.y})
            w.U16(static_cast<std::uint16_t>(v));
    }
    std::size_t attributes_at = 0;
    if (sections && f.attribute_section) {
        attributes_at = w.bytes.size();
        w.U32(static_cast<std::uint32_t>(f.attributes.size()));
        for (const AttributeRecord& a : f.attributes) {
            w.U16(a.frame);
            w.U16(a.occurrence);
            for (float v : a.rotation)
                w.F32(v);
            for (float v : a.scale)
                w.F32(v);
        }
    }
    const std::size_t animations_at = w.bytes.size();
    for (const AnimationRecord& a : f.animations) {
        w.Text(a.name, 32);
        w.U16(0);
        w.U16(static_cast<std::uint16_t>(a.script.size()));
    }
    for (std::size_t i = 0; i < f.animations.size(); ++i) {
        w.Put16(animations_at + 36 * i + 32, static_cast<std::uint16_t>(w.bytes.size()));
        for (char c : f.animations[i].script)
            w.U8(static_cast<std::uint8_t>(c));
    }
    if (sections) {
        w.Put32(table + 4, static_cast<std::uint32_t>(textures_at));
        w.Put32(table + 8, static_cast<std::uint32_t>(lists_at));
        w.Put32(table + 12, static_cast<std::uint32_t>(parts_at));
        w.Put32(table + 16, static_cast<std::uint32_t>(attributes_at));
        w.Put32(table + 20, static_cast<std::uint32_t>(animations_at));
    }
    return w.bytes;
}

// A point packed as the lists keep it.
inline std::uint32_t Point(std::int16_t x, std::int16_t y) {
    return static_cast<std::uint16_t>(x) |
           (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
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
