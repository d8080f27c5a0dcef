/*
 * Binds the hand-written Lua functions for the camp, the valets and the youriki quotes. A function
 * reads its arguments from the Lua stack, clears the stack, pushes its results and returns how
 * many there are. Camp facilities and the battle's own function are reached through ports, whose
 * plain versions below answer false or null when nothing is installed. Installing only hands the
 * registration to the script host; the globals appear when the host runs it on a Lua state.
 */
#include "script/gamedata_api/script_bindings.h"

#include <lua.hpp>

#include <limits>
#include <string_view>

#include "base/log.h"
#include "gamedata/party/buildup.h"
#include "gamedata/party/valets.h"
#include "gamedata/party/youriki.h"
#include "platform/codepage.h"
#include "script/gamedata_api/data_functions.h"
#include "script/host/host_extensions.h"

namespace tavrin::data {
namespace {

// The port id keys the once-only check, so the camp's and the battle's messages do not silence
// each other.
void log_absent_once(PortId port, const char16_t* what) {
    if (FirstAbsentUse(port))
        LogPrintfW(u"%s: %s", u"bind_to_global_for_lua", what);
}

// Without a camp no facility runs.
class no_camp_t final : public script_camp_port_t {
public:
    bool run_camp() override { return absent(); }
    bool run_shop(std::int32_t, const std::vector<std::int32_t>&) override { return absent(); }
    bool run_refinery() override { return absent(); }
    bool run_storage() override { return absent(); }
    bool run_delivery() override { return absent(); }
    bool run_barn(const std::optional<std::u16string>&) override { return absent(); }

private:
    // Shared by all six operations, so the first facility asked for logs the message and the rest
    // just answer false.
    static bool absent() {
        log_absent_once(kPortId, u"no camp facility runner");
        return false;
    }
};

class no_battle_t final : public script_battle_port_t {
public:
    // Null tells bind_to_global_for_lua to leave the global unset.
    lua_CFunction initial_stop_sp() override { return nullptr; }
};

// A missing or nil argument gives the fallback; a value that cannot be read as a number raises a
// Lua error and does not return here. Larger integers are narrowed to 32 bits.
std::int32_t opt_int(lua_State* state, int index, std::int32_t fallback) {
    return static_cast<std::int32_t>(luaL_optinteger(state, index, fallback));
}

// The item ids of a shop: the numbers among the entries 1 .. length of a
// table, or the one number given; nothing otherwise.
std::vector<std::int32_t> item_ids(lua_State* state, int index) {
    std::vector<std::int32_t> ids;
    if (lua_type(state, index) == LUA_TTABLE) {
        const int length = static_cast<int>(lua_objlen(state, index));
        for (int i = 1; i <= length; ++i) {
            lua_rawgeti(state, index, i);
            // The type is tested strictly, so numeric strings are skipped: {5, "6", 7} gives 5 and
            // 7.
            if (lua_type(state, -1) == LUA_TNUMBER)
                ids.push_back(static_cast<std::int32_t>(lua_tointeger(state, -1)));
            // Pops the entry whether or not it was taken; otherwise a long table would fill the
            // Lua stack.
            lua_pop(state, 1);
        }
    } else if (lua_type(state, index) == LUA_TNUMBER) {
        ids.push_back(static_cast<std::int32_t>(lua_tointeger(state, index)));
    }
    return ids;
}

// Reads its further arguments from stack index 2, so the caller must not clear the stack before
// this returns.
bool run_camp_kind(lua_State* state, std::int32_t kind) {
    // Tested before the port is fetched, so an unknown kind answers false without logging an
    // absent camp.
    if (kind < 1 || kind > 7)
        return false;
    script_camp_port_t* camp = &GetPort<script_camp_port_t>();
    switch (kind) {
        case 1:
            return camp->run_camp();
        case 2:
            return camp->run_shop(0, item_ids(state, 2));
        case 3:
            return camp->run_refinery();
        case 4:
            return camp->run_storage();
        case 5:
            return camp->run_delivery();
        case 6:
            return camp->run_shop(2, item_ids(state, 2));
        // Only kind 7 gets here, because the range test above has removed everything else.
        default: {
            std::optional<std::u16string> background;
            if (lua_type(state, 2) == LUA_TSTRING) {
                std::size_t length = 0;
                const char* text = lua_tolstring(state, 2, &length);
                // Text that is not valid UTF-8 becomes an empty name, which still differs from no
                // name at all. A number as the second argument counts as no name.
                background = platform::utf8_to_utf16(std::string_view(text, length))
                                 .value_or(std::u16string());
            }
            return camp->run_barn(background);
        }
    }
}

// Copies the values from index `from` on into a new table with keys starting at 1: {0, 100, 250}
// from 1 gives [1] = 100, [2] = 250.
void push_int_list(lua_State* state, const std::vector<std::int32_t>& values, std::size_t from) {
    // The comparison comes first because the sizes are unsigned: an empty list with `from` 1 would
    // otherwise wrap to a huge table size.
    lua_createtable(state, values.size() > from ? static_cast<int>(values.size() - from) : 0, 0);
    int key = 1;
    for (std::size_t i = from; i < values.size(); ++i) {
        lua_pushinteger(state, values[i]);
        lua_rawseti(state, -2, key++);
    }
}

// The push order is the order in which the script receives the four results.
int push_quote(lua_State* state, const youriki_quote_t& quote) {
    lua_pushinteger(state, quote.state);
    lua_pushinteger(state, quote.target);
    lua_pushinteger(state, quote.youriki_needed);
    lua_pushinteger(state, quote.price);
    return 4;
}

}  // namespace

script_camp_port_t& script_camp_port_t::Plain() {
    static no_camp_t port;
    return port;
}

script_battle_port_t& script_battle_port_t::Plain() {
    static no_battle_t port;
    return port;
}

int script_dat_camp(lua_State* state) {
    const std::int32_t kind = opt_int(state, 1, 0);
    // The facility runs while the arguments are still on the stack; they are cleared only
    // afterwards.
    const bool ran = run_camp_kind(state, kind);
    lua_settop(state, 0);
    lua_pushboolean(state, ran);
    return 1;
}

int script_get_valets(lua_State* state) {
    const std::int32_t id = opt_int(state, 1, 0);
    lua_settop(state, 0);
    push_int_list(state, valet_list(id), 0);
    return 1;
}

int script_get_buildup_cost(lua_State* state) {
    const std::int32_t id = opt_int(state, 1, 0);
    const bool affordable_only = lua_toboolean(state, 2) != 0;
    lua_settop(state, 0);
    // The list starts with the price of no level, which the script does not
    // see; an empty list (no valet) gives an empty table.
    push_int_list(state, valet_buildup_costs(id, affordable_only), 1);
    return 1;
}

// Answers the id and whether it was newly added: id and true for a new valet, id and false for one
// already there, 0 and false for id 0 or when no record could be made.
int script_add_valet(lua_State* state) {
    const std::int32_t id = opt_int(state, 1, 0);
    lua_settop(state, 0);
    std::int32_t result_id = 0;
    bool added = false;
    if (id != 0) {
        if (is_valet(id)) {
            result_id = id;
        } else if (get_or_add_valet(id, std::numeric_limits<std::int32_t>::max()).record) {
            result_id = id;
            added = true;
        }
    }
    lua_pushinteger(state, result_id);
    lua_pushboolean(state, added);
    return 2;
}

int script_try_set_valet_youriki_rank(lua_State* state) {
    const std::int32_t id = opt_int(state, 1, 0);
    const std::int32_t rank = opt_int(state, 2, 0);
    lua_settop(state, 0);
    // An id of 0 pushes a default-built quote without asking for one, so the script still gets
    // four results.
    return push_quote(state, id == 0 ? youriki_quote_t{} : youriki_rank_quote_to(id, rank));
}

int script_try_add_valet_youriki_rank(lua_State* state) {
    const std::int32_t id = opt_int(state, 1, 0);
    // Without a second argument the quote is for one step up from the current rank.
    const std::int32_t steps = opt_int(state, 2, 1);
    lua_settop(state, 0);
    return push_quote(state, id == 0 ? youriki_quote_t{} : youriki_rank_quote_by(id, steps));
}

void bind_to_global_for_lua(lua_State* state) {
    if (!state)
        return;
    lua_register(state, "_DAT_Camp", script_dat_camp);
    lua_register(state, "BTL_GetValets", script_get_valets);
    lua_register(state, "BTL_GetBuildUpCost", script_get_buildup_cost);
    // The battle is asked once per registration, so a port installed later has no effect on a Lua
    // state that is already bound.
    if (const lua_CFunction stop_sp = GetPort<script_battle_port_t>().initial_stop_sp()) {
        lua_register(state, "BTL_AddInitialStopSp", stop_sp);
    } else {
        log_absent_once(script_battle_port_t::kPortId, u"no BTL_AddInitialStopSp of the battle");
    }
    lua_register(state, "BTL_AddValet", script_add_valet);
    lua_register(state, "BTL_TrySetValetYourikiRank", script_try_set_valet_youriki_rank);
    lua_register(state, "BTL_TryAddValetYourikiRank", script_try_add_valet_youriki_rank);
}

void install_script_functions() {
    SetBindToGlobalRegistration(bind_to_global_for_lua);
    install_data_script_functions();
}

}  // namespace tavrin::data
