#pragma once

// Rows of the battle presentation's tables by named fields, and the table
// files of rows ("data\NAME.dat", FLD1), as our own writers make them: the
// actor table "btActor" (132-byte rows), the single-effect table "btSingly"
// (32 bytes), the effect table "btEffect" (92 bytes) and the image table
// "btImage" (64 bytes). Bytes no field names stay 0.
//
//   const auto slime = screen_kit::actor_row({.id = 5, .kind = 'M', .model = "slime"});

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gamedata/tables/tables.h"

namespace screen_kit {

inline constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();

struct actor_row_t {
    std::int32_t id = 0;
    // 'E' effect figure, 'M' model, 'S' sprite (stored as a 32-bit value).
    std::int32_t kind = 'M';
    // The effect number ('E') or the character number ('S').
    std::int32_t number = 0;
    // At most 31 bytes each in the system code page; the rest of the field
    // is NUL.
    std::string model = {};
    // At most 11 bytes.
    std::string idle = {};
    float param1 = 0.0f;
    float param2 = 0.0f;
    float scale = 1.0f;
    float shadow = 0.0f;
    float lift = 0.0f;
    float depth = 0.0f;
    float puppet_value = 0.0f;
    // NaN: the default geometry.
    float width = kUnset;
    float height = kUnset;
    float figure_x = 0.0f;
    float figure_y = 0.0f;
    float figure_scale = 0.0f;
    std::uint8_t flags = 0;
    std::uint8_t flags2 = 0;
};

struct singly_row_t {
    std::int32_t id = 0;
    std::int32_t effect = 0;
    // NaN: not given.
    float height = kUnset;
    float scale = kUnset;
    float relative_height = kUnset;
    float relative_scale = kUnset;
    float aura_forward = 0.0f;
    std::uint8_t flags = 0;
};

struct effect_row_t {
    std::int32_t id = 0;
    std::int32_t effect = 0;
    std::uint8_t flags_a = 0;
    std::uint8_t flags_b = 0;
    std::uint8_t flags_c = 0;
    float scale = 1.0f;
    float z_offset = 0.0f;
    float source_angle = 0.0f;
    float source_distance = 0.0f;
    float source_height = 0.0f;
    float target_angle = 0.0f;
    float target_distance = 0.0f;
    float target_height = 0.0f;
    float param1 = 0.0f;
    float param2 = 0.0f;
    // T0 to T3 in seconds.
    std::array<double, 4> moments{};
};

struct image_row_t {
    std::int32_t id = 0;
    std::int32_t icon_code = 0;
    // NaN: the picture centred on that axis.
    float offset_x = kUnset;
    float offset_y = kUnset;
    // The rectangle in texture pixels; NaN right or bottom: the texture's
    // width or height.
    float left = 0.0f;
    float top = 0.0f;
    float right = kUnset;
    float bottom = kUnset;
    // The file name in the picture kind ("bmp\NAME.png"), at most 31 bytes.
    std::string file = {};
};

// The row's bytes. A text longer than its field throws std::length_error.
tavrin::Interface::actorinf_t actor_row(const actor_row_t& row);
tavrin::Interface::singlyinf_t singly_row(const singly_row_t& row);
tavrin::Interface::effectinf_t effect_row(const effect_row_t& row);
tavrin::imageinf_t image_row(const image_row_t& row);

// The bytes of an FLD1 table file holding the rows in order.
std::vector<std::uint8_t> actor_table(const std::vector<actor_row_t>& rows);
std::vector<std::uint8_t> singly_table(const std::vector<singly_row_t>& rows);
std::vector<std::uint8_t> effect_table(const std::vector<effect_row_t>& rows);
std::vector<std::uint8_t> image_table(const std::vector<image_row_t>& rows);

}  // namespace screen_kit
