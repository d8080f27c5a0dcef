#pragma once

// Units and floor objects made again from their saved records
// (battle/rules/unit/kinds/saved_unit.h, battle/rules/unit/lower.h). Every member is
// optional: a missing or unreadable one takes its default. The saved
// serial is never reused: each object takes a new one from the counter,
// and the caller maps the saved "unit" value to it.
//
// User-interface thread only.

#include <cstdint>
#include <memory>

#include "base/math/horizontal.h"
#include "battle/rules/unit/battle_ref.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/side.h"

namespace tavrin::tdl {
class node_t;
}

namespace tavrin::info {
struct unitinf_t;
}

namespace tavrin::battle::unit {
class lower_t;
class unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::save {

// The random state of a unit record without a readable "seeds".
inline constexpr std::uint64_t missing_unit_seed = 0x0139408D00000000ull;

// {x, y} from "x" and "z" (default 0 each).
horizontal_t<std::int32_t> read_position(const tdl::node_t& saved);

// Fills `out` from a saved unit record: a new serial from `counter`, the
// record, no actor attachment, the position, "dir" (default 4; a facing
// outside 0..7 reads as 4), "seeds" (default missing_unit_seed), `side`,
// the logic states ("pc", "ai"; their streams scrambled with
// `clock_seconds`), the first element of "general" (0 for none) and the
// hug of "hug2" (nine elements, missing ones defaulting to 0, 0, -1, -1,
// -1, -2, -2, -1, -1; a hug facing outside -1..7 reads as -1).
void read_init_record(unit::init_record_t& out, unit::battle_ref_t system, std::uint32_t& counter,
                      const info::unitinf_t* record, const tdl::node_t& saved, unit::side_t side,
                      double clock_seconds);

// The unit of a saved record by "type": bit 0 a player character; else a
// non-zero low byte a companion (with "valet" [party order, default -2;
// spawn flag, default false; spawn value, default 0]); else an enemy from
// the image under "npc" (an empty one when missing). Companions and enemies
// are enlisted. A record of the bogey unit (ally bit 4 without bit 0) gives
// null: the battle makes its bogey anew after a restore.
std::shared_ptr<unit::unit_t> restore_unit(const tdl::node_t& saved, unit::battle_ref_t system,
                                           std::uint32_t& counter, const info::unitinf_t* record,
                                           double clock_seconds);

// The floor object of a saved record by the record's kind: 6 to 11 an item
// (the first element of "item"; none when "item" is no array), 3, 4, 5 and
// 12 a trap ("no" 0, "ext" false, "rem" unlimited by default), any other a
// plain floor object.
std::shared_ptr<unit::lower_t> restore_floor_object(const tdl::node_t& saved,
                                                    unit::battle_ref_t system,
                                                    std::uint32_t& counter,
                                                    const info::unitinf_t* record);

}  // namespace tavrin::battle::save
