#pragma once

// The columns of the single-effect table "btSingly" (32-byte rows) and of
// the effect table "btEffect" (92-byte rows), read with their offsets
// checked against the row sizes; the rows are never written.

#include <cstdint>

#include "gamedata/tables/tables.h"

namespace tavrin::Interface {

using singly_table_t = id_table_t<singlyinf_t>;
using effect_table_t = id_table_t<effectinf_t>;

// Effect numbers that are not the factory's: the white screen flash, the
// thrown item, the returning weapon and the thrown ball.
inline constexpr std::int32_t kFlashNumber = 65536;
inline constexpr std::int32_t kThrownItemNumber = 65537;
inline constexpr std::int32_t kReturningWeaponNumber = 65538;
inline constexpr std::int32_t kThrownBallNumber = 65539;

namespace singly_row {

inline std::int32_t id(const singlyinf_t& r) {
    return r.i32_at(0);
}
inline std::int32_t effect(const singlyinf_t& r) {
    return r.i32_at(4);
}
// World units; NaN = not given.
inline float height(const singlyinf_t& r) {
    return r.f32_at(8);
}
inline float scale(const singlyinf_t& r) {
    return r.f32_at(12);
}
// Times the target's height; NaN = not given; wins over height().
inline float relative_height(const singlyinf_t& r) {
    return r.f32_at(16);
}
// Times the target's radius; NaN = not given; wins over scale().
inline float relative_scale(const singlyinf_t& r) {
    return r.f32_at(20);
}
// An aura's forward offset towards the camera.
inline float aura_forward(const singlyinf_t& r) {
    return r.f32_at(24);
}
// Bit 1: spawn silently with an immediate update; bit 2 (bit 1 clear): at
// half volume with an immediate update.
inline std::uint8_t flags(const singlyinf_t& r) {
    return r.u8_at(28);
}

}  // namespace singly_row

// Flags A (byte 8), B (byte 9) and C (byte 10) of an effect row.
namespace effect_flags {
inline constexpr std::uint8_t kA_PerCell = 0x01;
inline constexpr std::uint8_t kA_Swap = 0x02;
inline constexpr std::uint8_t kA_ScaleByWidth = 0x04;
inline constexpr std::uint8_t kA_Param1Moment = 0x08;
inline constexpr std::uint8_t kA_SourceOnly = 0x10;
inline constexpr std::uint8_t kA_Param1Int = 0x40;
inline constexpr std::uint8_t kA_Param2Int = 0x80;
inline constexpr std::uint8_t kB_HalfTurn = 0x01;
inline constexpr std::uint8_t kB_Param1RoundedPlayer = 0x02;
inline constexpr std::uint8_t kB_Param1Zero = 0x04;
inline constexpr std::uint8_t kB_Square = 0x08;
inline constexpr std::uint8_t kB_Cells = 0x10;
inline constexpr std::uint8_t kB_Secondary = 0x20;
inline constexpr std::uint8_t kB_Reversed = 0x40;
inline constexpr std::uint8_t kB_NegateParam1 = 0x80;
inline constexpr std::uint8_t kC_NegateParam2 = 0x01;
inline constexpr std::uint8_t kC_Param1Player = 0x02;
inline constexpr std::uint8_t kC_Param2ByPlayer = 0x04;
inline constexpr std::uint8_t kC_RoundPlayer = 0x08;
inline constexpr std::uint8_t kC_RowHeight = 0x10;
inline constexpr std::uint8_t kC_Silent = 0x20;
}  // namespace effect_flags

namespace effect_row {

inline std::int32_t id(const effectinf_t& r) {
    return r.i32_at(0);
}
inline std::int32_t effect(const effectinf_t& r) {
    return r.i32_at(4);
}
inline std::uint8_t flags_a(const effectinf_t& r) {
    return r.u8_at(8);
}
inline std::uint8_t flags_b(const effectinf_t& r) {
    return r.u8_at(9);
}
inline std::uint8_t flags_c(const effectinf_t& r) {
    return r.u8_at(10);
}
inline float scale(const effectinf_t& r) {
    return r.f32_at(12);
}
inline float z_offset(const effectinf_t& r) {
    return r.f32_at(16);
}
// Radians, added to the source-to-target angle.
inline float source_angle(const effectinf_t& r) {
    return r.f32_at(20);
}
// Cells; 0 = no offset.
inline float source_distance(const effectinf_t& r) {
    return r.f32_at(24);
}
// Cells (5 world units each).
inline float source_height(const effectinf_t& r) {
    return r.f32_at(28);
}
inline float target_angle(const effectinf_t& r) {
    return r.f32_at(36);
}
inline float target_distance(const effectinf_t& r) {
    return r.f32_at(40);
}
inline float target_height(const effectinf_t& r) {
    return r.f32_at(44);
}
inline float param1(const effectinf_t& r) {
    return r.f32_at(52);
}
inline float param2(const effectinf_t& r) {
    return r.f32_at(56);
}
// T0 to T3, seconds; `index` 0 to 3.
inline double moment(const effectinf_t& r, int index) {
    return r.f64_at(60 + 8 * static_cast<std::size_t>(index & 3));
}

}  // namespace effect_row

// The row of `id` in the table (loaded first), or null: a lower bound on
// the id, kept only when its id equals the key.
const singlyinf_t* find_singlyinf(singly_table_t& table, std::int32_t id);
const effectinf_t* find_effectinf(effect_table_t& table, std::int32_t id);

}  // namespace tavrin::Interface
