/*
 * Makes the command nodes through which callers queue log lines, gauge changes, captions,
 * overlays, pop-ups and music in step with other commands. The parameters after `state` largely
 * mirror the operations of hud_port_t, whose comments explain several of them. `state` is a raw
 * pointer and keeps nothing alive, so a node must not run once the state is gone; nodes still
 * queued in the state's own containers are released with them, unrun. The message box functions at
 * the end work differently: they act during the call and return a weak handle, not a node.
 */
#pragma once

// The HUD callback nodes that callers build directly. Each takes the
// facade's state and the values it captures and acts on the HUD when it
// runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/math/d3dx_math.h"
#include "base/string.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

// Names alone are enough here, because a weak_ptr to an incomplete type can be declared and passed
// around. Callers of the node makers need not see the box types.
class notice_msgbox_t;
class query_msgbox_t;

using hud_text_t = basic_string_t<char16_t>;

// Lines sort by `key`, the action stamp, so a line's place in the log follows from the key and not
// from the moment its node runs.
node_ptr make_log_callback(implement_t* state, std::uint64_t key, hud_text_t text);
// `suppress` is shared instead of being a plain bool, so its owner can still change the value
// after the node is made; the const stops the node from writing it. `keeper` is weak and does not
// prolong the life of its object.
node_ptr make_log_unless_callback(std::shared_ptr<const bool> suppress, implement_t* state,
                                  std::uint64_t key, hud_text_t text,
                                  std::weak_ptr<const void> keeper);
node_ptr make_pc_hp_callback(implement_t* state, double hp, double maximum, bool jump);
node_ptr make_mp_callback(implement_t* state, std::int32_t mp, std::int32_t maximum, bool jump);
node_ptr make_pc_level_callback(implement_t* state, std::int32_t level);
node_ptr make_tp_callback(implement_t* state, std::int32_t tp, std::int32_t maximum, unit_t unit,
                          bool restart);
node_ptr make_dp_callback(implement_t* state, std::int32_t dp, bool jump);
// Takes both identities of a valet: the unit, by which the plain hp, level and state calls address
// it, and `valet_key`, which the _by_key calls use instead.
node_ptr make_add_valet_callback(implement_t* state, unit_t unit, std::int32_t valet_key,
                                 std::int32_t level, double hp, double maximum, valet_order_t order,
                                 bool jump);
node_ptr make_valet_hp_callback(implement_t* state, unit_t unit, double hp, double maximum,
                                bool jump);
node_ptr make_valet_hp_by_key_callback(implement_t* state, std::int32_t valet_key, double hp,
                                       double maximum, bool jump);
node_ptr make_valet_level_callback(implement_t* state, unit_t unit, std::int32_t level);
node_ptr make_valet_level_by_key_callback(implement_t* state, std::int32_t valet_key,
                                          std::int32_t level);
// Sets one valet panel's state value and refreshes it when it changed.
node_ptr make_valet_state_callback(implement_t* state, unit_t unit, std::int32_t value);
// The port has no operation of this name; the one with the same two flags is
// hud_port_t::hud_cleanup.
node_ptr make_settle_valets_callback(implement_t* state, bool start, bool relocate);
// The caller must keep the holder's object alive for as long as the gauges should stay hidden.
// implement_t::hold_gauges ignores a holder that has already expired.
node_ptr make_hold_gauges_callback(implement_t* state, std::weak_ptr<const void> holder);
node_ptr make_pc_actor_callback(implement_t* state, std::int32_t actor_id);
node_ptr make_mp_flash_callback(implement_t* state, std::int32_t pip);
// `owner` is a shared_ptr, so a copy kept by the node keeps the object alive too, unlike the weak
// `holder` of make_scope_callback.
node_ptr make_caption_callback(implement_t* state, hud_text_t text, std::shared_ptr<void> owner,
                               bool urgent);
node_ptr make_caption_pair_callback(implement_t* state, hud_text_t first, hud_text_t second,
                                    std::shared_ptr<void> owner);
node_ptr make_scope_callback(implement_t* state, std::int32_t level,
                             std::weak_ptr<const void> holder, bool at_once);
node_ptr make_loss_callback(implement_t* state, bool on, bool immediate);
node_ptr make_miasma_callback(implement_t* state, std::int32_t level, bool immediate);
node_ptr make_dark_callback(implement_t* state, float level, std::int32_t key);
// The maker returns before the node runs, so the object arrives through `receiver`. It comes by
// const reference: the receiver must copy the shared_ptr to keep it after the call, and whatever
// the receiver captures must live until then.
node_ptr make_the_world_callback(implement_t* state,
                                 std::function<void(const std::shared_ptr<void>&)> receiver);
node_ptr make_touch_radar_callback(implement_t* state, std::vector<std::int32_t> cells);
node_ptr make_reset_ping_count_callback(implement_t* state, std::int32_t kind);
node_ptr make_marker_state_callback(implement_t* state, std::int32_t flags);
node_ptr make_alert_callback(implement_t* state, bool on);
node_ptr make_anacoustic_callback(implement_t* state, bool on);
node_ptr make_invert_color_callback(implement_t* state, unit_t unit, std::shared_ptr<void> handle);
node_ptr make_prewarm_callback(implement_t* state);
// Music: 0 remembers the playing music and fades it out, 1 stops it, 2
// starts the remembered music again.
node_ptr make_bgm_callback(implement_t* state, std::int32_t mode);
node_ptr make_satellite_callback(implement_t* state, gameid::RACE_ID race, D3DXVECTOR3 position,
                                 float facing, basic_string_t<char> animation, face_t face,
                                 double total, double fade_in, double fade_out);
node_ptr make_pop_exclamation_callback(implement_t* state, grid_cell_t cell);
node_ptr make_pop_any_callback(implement_t* state, unit_t unit, grid_cell_t cell, std::int32_t kind,
                               unit_t closing);
node_ptr make_youkon_pop_callback(implement_t* state, grid_cell_t cell);
node_ptr make_kotodama_pop_callback(implement_t* state, std::uint32_t id, grid_cell_t cell);
node_ptr make_capture_pop_callback(implement_t* state, std::int32_t actor_id, grid_cell_t cell);

// The message boxes of the state's HUD, opened at once on the battle's core
// (hud_port_t::notice_msgbox, query_msgbox). Empty pointers without a HUD.
std::weak_ptr<notice_msgbox_t> make_notice_msgbox(implement_t* state, hud_text_t message,
                                                  std::function<void()> on_close, float shift);
// Shows the battle text of group 0 and `key`, and takes no `shift`. In the form above, a shift of
// 0.5 moves the box by 640 x 0.5 = 320 pixels.
std::weak_ptr<notice_msgbox_t> make_notice_msgbox(implement_t* state, std::int32_t key,
                                                  std::function<void()> on_close);
// Lock the returned handle before each use, as it expires when the box closes. An expired handle
// and the empty one given without a HUD look the same to lock().
std::weak_ptr<query_msgbox_t> make_query_msgbox(implement_t* state, hud_text_t heading,
                                                hud_text_t label,
                                                std::function<void(bool)> on_close,
                                                bool yes_default);
std::weak_ptr<query_msgbox_t> make_query_msgbox(implement_t* state, hud_text_t heading,
                                                std::function<void(bool)> on_close,
                                                bool yes_default);

}  // namespace tavrin::Interface
