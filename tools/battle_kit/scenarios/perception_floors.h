#pragma once

// Floors with units standing on them for the perception passes: a named
// table of ASCII floors (the kit's floor format) with their units, a made
// battle of one of them, and one line format for a pass's report, shared by
// the perception tests and "gametool battle probe perceive".
//
//   battle_kit::perception_battle_t battle(*battle_kit::find_perception_floor("two_room"));
//   auto report = battle.room_pass(battle_kit::perception_serial(0));
//   std::string text = battle_kit::describe_perception(report, battle.system());

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/rules/unit/state/scoped.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace tavrin::stratum {
class floor_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace battle_kit {

struct perception_unit_t {
    // 'p' the player's stand-in (ally bit 0), 'e' an enemy (foe byte 1),
    // 'v' a companion (ally bit 1).
    char kind = 'e';
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The unit record's kind (byte 12).
    std::int32_t record_kind = 0;
    // Above 0: stealthy, with one kind-91 row of this float value.
    float stealth = 0.0f;
    // A kind-85 row: never revealed by the dungeon record.
    bool unrevealed = false;
    // A passive group held (0 none).
    std::int32_t group = 0;
    // Hiding by its own ability (its AI state's flag).
    bool hiding = false;
};

struct perception_floor_t {
    std::string name;
    std::vector<std::string> rows;
    // Serials 0x20000001 onwards, in this order.
    std::vector<perception_unit_t> units;
};

const std::vector<perception_floor_t>& perception_floors();
const perception_floor_t* find_perception_floor(const std::string& name);
// The serial of the floor's unit number `index` (from 0).
std::uint32_t perception_serial(std::size_t index);

class perception_battle_t {
public:
    // Throws std::runtime_error when the floor cannot be built.
    explicit perception_battle_t(const perception_floor_t& floor);
    ~perception_battle_t();
    perception_battle_t(const perception_battle_t&) = delete;
    perception_battle_t& operator=(const perception_battle_t&) = delete;

    tavrin::battle::system_t& system() { return *system_; }
    // Null for a serial the floor does not hold.
    std::shared_ptr<tavrin::battle::unit::unit_t> unit(std::uint32_t serial) const;
    // Moves a unit to a cell.
    void move(std::uint32_t serial, std::int32_t x, std::int32_t y);
    // The room of the unit's cell (0-based), -1 in none.
    std::int32_t room_of(std::uint32_t serial) const;

    // The room pass of `viewer` in its room with its sight radius, and the
    // sight pass; both null-safe: an unknown viewer gives an empty report.
    tavrin::battle::logic::scoped_t room_pass(std::uint32_t viewer,
                                              std::set<std::int32_t> known = {});
    tavrin::battle::logic::scoped_t sight_pass(std::uint32_t viewer);

    system_harness_t rig;

private:
    tavrin::battle::system_t* system_ = nullptr;
    std::shared_ptr<tavrin::stratum::floor_t> floor_;
    tavrin::stratum::floor_size_t saved_size_;
    std::vector<std::unique_ptr<tavrin::info::unitinf_t>> records_;
    passive_rows_t rows_;
    std::vector<std::shared_ptr<tavrin::battle::unit::unit_t>> units_;
};

// Five lines:
//   "revealed N exclamations M" (M: entries that are the battle's
//     exclamation node)
//   "hidden" then " SERIAL:LEVEL" per entry, in order
//   "visible" then " SERIAL" per serial, ascending
//   "out_of_sight" and "reappeared" likewise from the battle's sets
// Serials in decimal; levels as the stream prints a double.
std::string describe_perception(const tavrin::battle::logic::scoped_t& report,
                                const tavrin::battle::system_t& system);

}  // namespace battle_kit
