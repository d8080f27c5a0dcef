/*
 * Connects script calls on youkon and youriki to the party layer: a body reads its integer
 * arguments by position, counted from 1, passes them on and hands the result back through the call
 * frame as one number or boolean. Nothing is kept here between calls, and the one value tested
 * here is the change in add_valet_youkon_body. The two valet youkon setters also look the valet up
 * first, purely for what that lookup does to the valet map, so the order of their calls matters.
 */
#include "script/gamedata_api/youkon_bindings.h"

#include <cstdint>

#include "gamedata/party/valets.h"
#include "gamedata/party/youriki.h"

namespace tavrin::data::youkon_rows {

// ---- the player's youkon

void get_youkon_body(binding_call_t& call) {
    call.return_number(youkon());
}
void get_youkon_limit_body(binding_call_t& call) {
    call.return_number(youkon_limit());
}
void set_youkon_body(binding_call_t& call) {
    call.return_number(set_youkon(call.int32(1)));
}
void add_youkon_body(binding_call_t& call) {
    call.return_number(add_youkon(call.int32(1)));
}

// ---- the valets' youkon and its price

void get_valet_youkon_body(binding_call_t& call) {
    call.return_number(valet_youkon(call.int32(1), call.int32(2)));
}
void get_valet_youkon_limit_body(binding_call_t& call) {
    call.return_number(valet_youkon_limit(call.int32(1), call.int32(2)));
}
void set_valet_youkon_body(binding_call_t& call) {
    const std::int32_t id = call.int32(1);
    // The valet map is taken for changing before anything else, so its blob
    // goes for every id but 0, a stranger's or a refused kind's as well.
    (void)find_valet(id);
    // The lookup result above is dropped on purpose; this call gets the id itself, then arguments
    // 2 and 3 in script order.
    call.return_number(set_valet_youkon(id, call.int32(2), call.int32(3)));
}
void add_valet_youkon_body(binding_call_t& call) {
    const std::int32_t id = call.int32(1);
    const std::int32_t delta = call.int32(3);
    // A change of 0 leaves before the valet map is taken, so the saved blob survives such a call.
    // The script then gets 0, not the valet's present youkon.
    if (delta == 0) {
        call.return_number(0);
        return;
    }
    (void)find_valet(id);
    call.return_number(add_valet_youkon(id, call.int32(2), delta));
}
void compute_set_youkon_cost_body(binding_call_t& call) {
    call.return_number(youkon_set_cost(call.int32(1), call.int32(2), call.int32(3)));
}
void compute_add_youkon_cost_body(binding_call_t& call) {
    call.return_number(youkon_add_cost(call.int32(1), call.int32(2), call.int32(3)));
}

// ---- youriki values

void get_valet_youriki_limit_body(binding_call_t& call) {
    // One limit for every valet: no argument is read, unlike the rank limit below, which passes
    // argument 1 on.
    call.return_number(valet_youriki_limit());
}
void get_valet_youriki_body(binding_call_t& call) {
    call.return_number(valet_youriki(call.int32(1)));
}
void set_valet_youriki_body(binding_call_t& call) {
    call.return_number(set_valet_youriki(call.int32(1), call.int32(2)));
}
void add_valet_youriki_body(binding_call_t& call) {
    call.return_number(add_valet_youriki(call.int32(1), call.int32(2)));
}
void is_active_youriki_body(binding_call_t& call) {
    call.return_boolean(youriki_active(call.int32(1)));
}
void check_youriki_body(binding_call_t& call) {
    call.return_boolean(youriki_check());
}
// The call frame stays untouched in these two: no argument is read and no result is set.
void activate_youriki_body(binding_call_t&) {}
void inactivate_youriki_body(binding_call_t&) {}

// ---- youriki ranks

void get_valet_youriki_rank_body(binding_call_t& call) {
    call.return_number(valet_youriki_rank(call.int32(1)));
}
void get_valet_youriki_rank_limit_body(binding_call_t& call) {
    call.return_number(valet_youriki_rank_limit(call.int32(1)));
}
void get_valet_youriki_rank_skill_body(binding_call_t& call) {
    call.return_number(valet_youriki_rank_skill(call.int32(1), call.int32(2)));
}
void set_valet_youriki_rank_body(binding_call_t& call) {
    call.return_number(set_valet_youriki_rank(call.int32(1), call.int32(2)));
}
void add_valet_youriki_rank_body(binding_call_t& call) {
    call.return_number(add_valet_youriki_rank(call.int32(1), call.int32(2)));
}

}  // namespace tavrin::data::youkon_rows
