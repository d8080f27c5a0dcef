#pragma once

// The battle's own document inside a saved game: the value-format document
// that the game-data save stores as the binary member "battle" while a
// battle lives. Root object, in writing order (the reader looks keys up by
// name):
//   "turn"        [turn_pc, turn_en, companions' round pending, enemies'
//                 round pending, turn_ex, seen_turn_pc, seen_turn_en,
//                 turn_tw]
//   "general"     [player cell (uint), screen flag, hunger steps, initial
//                 placement flag, base word 2, driver flag, unit-state flag,
//                 settings counter, settings switch (bool), base word 3,
//                 settings value, terrain flags]
//   "gacnd"       [[modifier ids], [modifier flag words]]   when modifiers
//   "alert", "anacoustic"  [level, factor (float), extra]   when active
//   "loss"        [turns]                                   when active
//   "hi"          the requested-act queue, front first      when it exists
//   "radar"       the floor's layout blob (field/floor/layout_blob.h),
//                 rebuilt only when the radar changed since the last save
//   "result"      the latest-result record's document
//   "lyki", "lyriki"  the two id sets, ascending            when not empty
//   "dkfh"        [friendly side, hostile side] (floats)    when dark
//   "stw"         [turns]                                   when stopped
//   "seeds"       the 16-byte seed block
//   "reloc", "rlocate", "ritem", "rtrap", "rbomb"  generator states
//   "renemy"      [state, state] of the race distributer    when made
//   "racqs"       the four acquisition generators
//   "stratum"     the layout description                    when loaded
//   "marker"      the marked units' id-set document (binary)
//   "units"       one record per unit, ascending serial
//   "lowers"      one record per floor object, list order
// Floats that equal their truncation within the int range are written as
// ints (tdl::writer_t::put_float); NaN and the infinities stay floats.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <span>

#include "base/math/random.h"

namespace tavrin::battle::save {

// The seed block as "seeds" holds it: its four words, each little-endian.
std::array<std::uint8_t, 16> seed_bytes(const RandomState128& seeds);
// The block back from "seeds"; false (and `seeds` unchanged) for any other
// length than 16 bytes.
bool read_seed_bytes(std::span<const std::uint8_t> bytes, RandomState128& seeds);

}  // namespace tavrin::battle::save
