#pragma once

// The port through which the battle HUD fills the facade: the battle log,
// the gauges and portraits, captions, overlays, alerts, pop-ups, the guide
// arrow and the flow callbacks that act on the mode's clock. The HUD
// installs it; each battle's presentation state makes one (port_makers.h).
// Every node operation returns a callback node that acts when it runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/math/d3dx_math.h"
#include "base/string.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

// The guide arrow's render node, made by the HUD: drawn in arrow_colour
// (ARGB) from its start to its end point while someone holds it.
inline constexpr std::uint32_t arrow_colour = 0xFFFF0000u;
class actor_t;
// The HUD's message boxes (the HUD's own types).
class notice_msgbox_t;
class query_msgbox_t;

class arrow_t {
public:
    virtual ~arrow_t() = default;
};

// The cockpit's model-lighting override that the actors' model draw hook
// applies while a model is drawn: when active, light `light` is switched off
// and the ambient colour (ARGB) is `ambient`.
struct lighting_override_t {
    bool active = false;
    std::int32_t light = 0;
    std::uint32_t ambient = 0;
};

class hud_port_t {
public:
    using text_t = basic_string_t<char16_t>;

    virtual ~hud_port_t() = default;

    // The battle log: `key` is the 64-bit action stamp by which lines sort.
    virtual node_ptr log(std::uint64_t key, text_t text) = 0;
    virtual node_ptr log_unless(std::shared_ptr<const bool> suppress, std::uint64_t key,
                                text_t text, std::weak_ptr<const void> keeper) = 0;

    // Gauges and portraits.
    virtual node_ptr set_pc_hp(double hp, double maximum, bool jump) = 0;
    virtual node_ptr set_mp(std::int32_t mp, std::int32_t maximum, bool jump) = 0;
    virtual node_ptr set_pc_level(std::int32_t level) = 0;
    virtual node_ptr set_tp(std::int32_t tp, std::int32_t maximum, unit_t unit, bool restart) = 0;
    virtual node_ptr set_dp(std::int32_t dp, bool jump) = 0;
    virtual node_ptr add_valet(unit_t unit, std::int32_t valet_key, std::int32_t level, double hp,
                               double maximum, valet_order_t order, bool jump) = 0;
    virtual node_ptr set_valet_hp(unit_t unit, double hp, double maximum, bool jump) = 0;
    virtual node_ptr set_valet_hp_by_key(std::int32_t valet_key, double hp, double maximum,
                                         bool jump) = 0;
    virtual node_ptr set_valet_state(unit_t unit, std::int32_t value) = 0;
    virtual node_ptr set_valet_level(unit_t unit, std::int32_t level) = 0;
    virtual node_ptr set_valet_level_by_key(std::int32_t valet_key, std::int32_t level) = 0;
    virtual node_ptr hud_cleanup(bool start, bool relocate) = 0;
    virtual node_ptr hold_gauges(std::weak_ptr<const void> holder) = 0;
    virtual node_ptr set_pc_actor(std::int32_t actor_id) = 0;
    virtual node_ptr mp_flash(std::int32_t pip) = 0;

    // Captions, overlays and alerts.
    virtual node_ptr set_caption(text_t text, std::shared_ptr<void> owner, bool urgent) = 0;
    virtual node_ptr set_caption_pair(text_t first, text_t second, std::shared_ptr<void> owner) = 0;
    virtual node_ptr scope(std::int32_t level, std::weak_ptr<const void> holder, bool at_once) = 0;
    virtual node_ptr show_loss(bool on, bool immediate) = 0;
    virtual node_ptr dark(float level, std::int32_t key) = 0;
    virtual node_ptr miasma(std::int32_t level, bool immediate) = 0;
    virtual node_ptr the_world(std::function<void(const std::shared_ptr<void>&)> receiver) = 0;
    virtual node_ptr alert(bool on) = 0;
    virtual node_ptr anacoustic(bool on) = 0;
    virtual node_ptr set_marker_state(std::int32_t flags) = 0;
    virtual node_ptr bgm(std::int32_t mode) = 0;
    virtual node_ptr invert_color(unit_t unit, std::shared_ptr<void> handle) = 0;
    virtual node_ptr prewarm() = 0;

    // The stage rank reached on the floor (rank index, shown).
    virtual node_ptr stage_rank(std::int32_t rank, bool show) = 0;

    // The radar.
    virtual node_ptr touch_radar(std::vector<std::int32_t> cells) = 0;
    // The radar's display mode (0 reads as 2), and its floor-start flag.
    virtual node_ptr radar_mode(std::int32_t mode) = 0;
    virtual node_ptr radar_floor_start(bool on) = 0;
    virtual node_ptr reset_ping_count(std::int32_t kind) = 0;

    // Figures and pop-ups.
    virtual node_ptr satellite(gameid::RACE_ID race, D3DXVECTOR3 position, float facing,
                               basic_string_t<char> animation, face_t face, double total,
                               double fade_in, double fade_out) = 0;
    virtual node_ptr pop_exclamation(grid_cell_t cell) = 0;
    virtual node_ptr pop_any(unit_t unit, grid_cell_t cell, std::int32_t kind, unit_t closing) = 0;
    virtual node_ptr youkon_pop(grid_cell_t cell) = 0;
    virtual node_ptr kotodama_pop(std::uint32_t id, grid_cell_t cell) = 0;
    virtual node_ptr capture_pop(std::int32_t actor_id, grid_cell_t cell) = 0;

    // The guide arrow from `from` to `to` (world points) with an arc value;
    // may be null. The caller drops it to remove the arrow.
    virtual std::shared_ptr<arrow_t> make_arrow(D3DXVECTOR3 from, D3DXVECTOR3 to, float arc) = 0;

    // Flow callbacks on the mode.
    virtual node_ptr call(std::function<void()> function) = 0;
    virtual node_ptr block_fast_forward(std::weak_ptr<const void> blocker) = 0;
    virtual node_ptr block_unless(bool flag, std::weak_ptr<const void> blocker) = 0;
    virtual node_ptr clear_nodes(std::vector<std::shared_ptr<void>> nodes) = 0;
    virtual node_ptr skip_frame() = 0;

    // The cockpit: its set-up for the player (unit, player record id, the
    // figures and the floor number), the floor settings' flag word, the
    // dungeon record's display flag, the cockpit's refresh, its gauges'
    // refresh, and the record id its player drawer shows (refreshed when
    // the id changed).
    virtual node_ptr setup_cockpit(unit_t unit, std::int32_t record_id, cockpit_figures_t figures,
                                   std::int32_t floor_number) = 0;
    virtual node_ptr show_floor_flags(std::uint32_t flags) = 0;
    virtual node_ptr show_dungeon_flag(bool on) = 0;
    virtual node_ptr refresh_cockpit() = 0;
    virtual node_ptr refresh_gauges() = 0;
    virtual node_ptr set_player_drawer(std::int32_t record_id) = 0;

    // The cockpit's lighting override for the actors' models, answered at
    // once.
    virtual lighting_override_t dark_state() = 0;

    // The level pop over `rect` for the unit (`flag` as the level change
    // gives it).
    virtual node_ptr pop_level(grid_rect_t rect, unit_t unit, bool flag) = 0;

    // Told at once by the actor registry. The cockpit's removal of a unit
    // (its valet row among others) with a mode, 0 when the unit's actor is
    // removed; and every new actor, which joins the active world effect
    // when its prewarm flag is set.
    virtual void remove_valet(unit_t unit, std::int32_t mode) = 0;
    virtual void join_world_effect(const std::shared_ptr<actor_t>& actor) = 0;

    // Message boxes on the battle's core, opened at once; the answer expires
    // when the box closes (at once for an empty notice). The notice's
    // `shift` moves it by 640 x shift pixels; `on_close` runs when the box
    // closes by itself (for a query with true for yes). The key form shows
    // the battle text of group 0 and `key`; an empty `label` is the default
    // yes label.
    virtual std::weak_ptr<notice_msgbox_t> notice_msgbox(text_t message,
                                                         std::function<void()> on_close,
                                                         float shift) = 0;
    virtual std::weak_ptr<notice_msgbox_t> notice_msgbox_by_key(std::int32_t key,
                                                                std::function<void()> on_close) = 0;
    virtual std::weak_ptr<query_msgbox_t> query_msgbox(text_t heading, text_t label,
                                                       std::function<void(bool)> on_close,
                                                       bool yes_default) = 0;
};

}  // namespace tavrin::Interface
