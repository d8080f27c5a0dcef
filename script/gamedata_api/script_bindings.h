#pragma once

// The hand-written battle and game-data script functions: _DAT_Camp,
// BTL_GetValets, BTL_GetBuildUpCost, BTL_AddInitialStopSp, BTL_AddValet,
// BTL_TrySetValetYourikiRank and BTL_TryAddValetYourikiRank. The script
// host runs their registration once per Lua state (install_script_functions
// hands it down). The camp facilities and the battle's own function live
// above the game data and come in through the ports below (base/ports.h);
// an absent port is logged once and answers false (the battle function then
// stays unset).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ports.h"

struct lua_State;
using lua_CFunction = int (*)(lua_State*);

namespace tavrin::data {

// The camp's facility runner: each operation makes the facility, runs it
// (making the camp's game-data interface when none exists) and answers
// whether it ran.
class script_camp_port_t {
public:
    static constexpr PortId kPortId = PortId::kCamp;
    static script_camp_port_t& Plain();

    virtual ~script_camp_port_t() = default;

    virtual bool run_camp() = 0;
    // Mode 0 (kind 2) or 2 (kind 6) with the item ids on sale.
    virtual bool run_shop(std::int32_t mode, const std::vector<std::int32_t>& items) = 0;
    virtual bool run_refinery() = 0;
    virtual bool run_storage() = 0;
    virtual bool run_delivery() = 0;
    // The barn with its background picture's name, or none.
    virtual bool run_barn(const std::optional<std::u16string>& background) = 0;
};

// The battle's own script functions.
class script_battle_port_t {
public:
    static constexpr PortId kPortId = PortId::kBattleFunctions;
    static script_battle_port_t& Plain();

    virtual ~script_battle_port_t() = default;

    // The body of BTL_AddInitialStopSp; null: none.
    virtual lua_CFunction initial_stop_sp() = 0;
};

// Sets the seven globals in `state`.
void bind_to_global_for_lua(lua_State* state);
// Hands bind_to_global_for_lua to the script host and installs the rows of
// script/gamedata_api/data_functions.h.
void install_script_functions();

// The Lua functions, for tests.
int script_dat_camp(lua_State* state);
int script_get_valets(lua_State* state);
int script_get_buildup_cost(lua_State* state);
int script_add_valet(lua_State* state);
int script_try_set_valet_youriki_rank(lua_State* state);
int script_try_add_valet_youriki_rank(lua_State* state);

}  // namespace tavrin::data
