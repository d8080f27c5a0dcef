#pragma once

// The columns of the actor table "btActor" (132-byte rows) that the battle
// presentation reads, and the lookup of a row by its id. The other bytes of
// a row are not read.

#include <cstdint>
#include <string_view>

#include "gamedata/tables/tables.h"

namespace tavrin::Interface {

using actor_table_t = id_table_t<actorinf_t>;

// Row flags (byte 128).
inline constexpr std::uint8_t kActorAura1 = 0x01;
inline constexpr std::uint8_t kActorFittedRuns = 0x02;
inline constexpr std::uint8_t kActorFloats = 0x04;
inline constexpr std::uint8_t kActorRandomYaw = 0x08;
inline constexpr std::uint8_t kActorCategory3 = 0x10;
inline constexpr std::uint8_t kActorAura3 = 0x20;
inline constexpr std::uint8_t kActorAura4 = 0x40;
inline constexpr std::uint8_t kActorNoPrewarm = 0x80;
// Row flags2 (byte 129).
inline constexpr std::uint8_t kActorFaces = 0x01;
inline constexpr std::uint8_t kActorFlagged = 0x04;
inline constexpr std::uint8_t kActorUnlit = 0x08;
inline constexpr std::uint8_t kActorAttachFlag = 0x10;

namespace actor_row {

inline constexpr std::size_t kModelSize = 32;
inline constexpr std::size_t kIdleSize = 12;

inline std::int32_t id(const actorinf_t& r) {
    return r.i32_at(0);
}
// 'E' effect figure, 'M' model, 'S' sprite; any other value counts as 'S'.
inline std::int32_t kind(const actorinf_t& r) {
    return r.i32_at(4);
}
// Effect number ('E') or character number ('S'; -1: the battle item).
inline std::int32_t number(const actorinf_t& r) {
    return r.i32_at(8);
}
// The model name ('M') and the idle animation, each up to its first NUL and
// never past its field: a row without a NUL gives the whole field, not the
// bytes of the fields after it.
std::string_view model(const actorinf_t& r);
std::string_view idle(const actorinf_t& r);
// 'E': the effect parameters; 'M': the sign of param1 picks the folder.
inline float param1(const actorinf_t& r) {
    return r.f32_at(56);
}
inline float param2(const actorinf_t& r) {
    return r.f32_at(60);
}
inline float scale(const actorinf_t& r) {
    return r.f32_at(64);
}
// The blob shadow's size; 0 or less: none.
inline float shadow(const actorinf_t& r) {
    return r.f32_at(68);
}
// The centre's lift (times the actor's size) and depth.
inline float lift(const actorinf_t& r) {
    return r.f32_at(72);
}
inline float depth(const actorinf_t& r) {
    return r.f32_at(76);
}
inline float puppet_value(const actorinf_t& r) {
    return r.f32_at(80);
}
// Half width in cells and height in world units; NaN: the defaults.
inline float width(const actorinf_t& r) {
    return r.f32_at(84);
}
inline float height(const actorinf_t& r) {
    return r.f32_at(88);
}
inline float figure_x(const actorinf_t& r) {
    return r.f32_at(112);
}
inline float figure_y(const actorinf_t& r) {
    return r.f32_at(116);
}
inline float figure_scale(const actorinf_t& r) {
    return r.f32_at(120);
}
inline std::uint8_t flags(const actorinf_t& r) {
    return r.u8_at(128);
}
inline std::uint8_t flags2(const actorinf_t& r) {
    return r.u8_at(129);
}

}  // namespace actor_row

// The row of `id` in `table` (loaded first), or null; the table missing or
// empty gives null for every id.
const actorinf_t* find_actorinf(actor_table_t& table, std::int32_t id);
// The same in the process's "btActor".
const actorinf_t* find_actorinf(std::int32_t id);

}  // namespace tavrin::Interface
