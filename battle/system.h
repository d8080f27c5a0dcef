#pragma once

// The state object of one dungeon battle: it owns every unit by serial and
// the presentation facade through which the rules record what the screen
// must show. Units and floor objects keep a plain pointer to it (it outlives
// them) and reach the battle's other objects and the facade through it.
//
// This is the part that the battle objects use; the battle's construction,
// its other members and services complete it.
//
// User-interface thread only.

#include <cstdint>
#include <map>
#include <memory>

#include "base/noncopyable.h"
#include "gamedata/game_ids.h"

namespace tavrin::Interface {
class interface_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle {

struct battle_globals_t;

// The floor's settings that the units read.
struct floor_settings_t {
    // Units share the common passives of group 0x2400002F.
    bool common_passives = false;
};

class system_t : private tavrin::noncopyable {
public:
    system_t();
    ~system_t();

    // The battle's presentation facade (its interface record): the facade's
    // state and the scene, containers and system record it works with.
    // Owned; null until the battle makes it.
    std::unique_ptr<Interface::interface_t> interface;

    // Every unit of the battle by serial, walked in ascending serial order;
    // floor objects are not in it. An entry may hold null.
    std::map<gameid::UNIT_ID, std::shared_ptr<unit::unit_t>> units;

    // The facade every presentation call goes through: `interface`, or a
    // facade that a test owns. Null without one.
    Interface::interface_t* interface_view = nullptr;

    // The values the rules share across battles; owned by the battle's
    // root, which outlives this object. Null only in tests that need none.
    battle_globals_t* globals = nullptr;

    // The floor's settings record.
    floor_settings_t floor_settings;

    // The floor count value: computed once per battle and kept; grade-2
    // enemies read it for their extra skills.
    std::int32_t floor_count = 0;
};

}  // namespace tavrin::battle
