#pragma once

// The program's HUD port: each battle's presentation state makes one, which
// owns the battle's cockpit (cockpit.h). Its nodes act when the driver
// reaches them:
//   - call: calls the function when it is not empty;
//   - block_fast_forward: unless the player's fast-forward setting
//     ("BtlSkipEnable") is on, the holder blocks fast-forward while it
//     lives; block_unless: unless the flag is set;
//   - clear_nodes: releases every element it holds, during the drive;
//   - skip_frame: the next step's time becomes 0;
//   - hold_gauges: the battle's footers hide their gauges while the holder
//     lives (implement_t::hold_gauges);
//   - setup_cockpit: the cockpit's set-up for the player;
//   - log, log_unless: a line of the battle log (cockpit_t::add_log; the
//     suppress flag is read when the node runs);
//   - the gauges and portraits (program_hud_gauges.cpp): each finds its
//     panel when it runs and does nothing without one;
//   - the display flags and the radar's visited cells act on the state;
//     the darkness keeps its requests per key; captions, overlays, alerts,
//     pings, pop-ups, the world effect, colour inversion and the pre-warm
//     list of auras are kept by the cockpit for their parts
//     (program_hud_overlays.cpp, program_hud_popups.cpp);
//   - the satellite figure, the battle music and the pre-warm pass reach
//     the services handed in (program_hud_figures.cpp).
// The message boxes open at once on the state's core.
// The radar's mode switches the cockpit's radar (cockpit_t::set_radar).
// The operations not built yet (the stage rank, the radar's floor start, the
// floor flags, the cockpit's refreshes, the level pop, the guide arrow)
// answer a node that does nothing (null for the arrow, no override for the
// lighting), each logged once per port.
//
// Frame thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "battle/presentation/interface/hud_port.h"
#include "platform/win32_types.h"

namespace tavrin::effect {
class runtime_port_t;
}
namespace tavrin::puppet {
struct system_t;
}

namespace tavrin::Interface {

class cockpit_t;
class battle_music_t;
struct held_request_t;

// What the HUD's nodes reach beyond the battle's state, handed in by the
// HUD's installation: the battle music, the effect runtime (the pre-warm
// pass) and the puppets (the satellite figure). Null: that node does
// nothing (logged once).
struct hud_services_t {
    battle_music_t* music = nullptr;
    tavrin::effect::runtime_port_t* effects = nullptr;
    tavrin::puppet::system_t* puppets = nullptr;
    // The game rectangle the radar places itself in; null: 1280 x 720.
    const RECT* screen_rect = nullptr;
};

// Whether a satellite's animation plays reversed: when its first duration
// is 0.
bool satellite_reversed(double first_duration);

// The image a kotodama pop-up shows: 1015 + bits 20 to 23 of its id.
std::int32_t kotodama_image(std::uint32_t id);

class program_hud_t final : public hud_port_t {
public:
    // `skip_enable` is the player's "BtlSkipEnable" setting, read when a
    // blocker node runs (null reads as 0); it outlives the port.
    // `screen_scale` is the display's scale (null reads 1). `play` plays the
    // log's and the message boxes' sounds by name (empty: none).
    program_hud_t(implement_t& state, const std::int32_t* skip_enable,
                  const double* screen_scale = nullptr,
                  std::function<void(const char16_t*)> play = {}, hud_services_t services = {});
    ~program_hud_t() override;

    node_ptr log(std::uint64_t key, text_t text) override;
    node_ptr log_unless(std::shared_ptr<const bool> suppress, std::uint64_t key, text_t text,
                        std::weak_ptr<const void> keeper) override;
    node_ptr set_pc_hp(double hp, double maximum, bool jump) override;
    node_ptr set_mp(std::int32_t mp, std::int32_t maximum, bool jump) override;
    node_ptr set_pc_level(std::int32_t level) override;
    node_ptr set_tp(std::int32_t tp, std::int32_t maximum, unit_t unit, bool restart) override;
    node_ptr set_dp(std::int32_t dp, bool jump) override;
    node_ptr add_valet(unit_t unit, std::int32_t valet_key, std::int32_t level, double hp,
                       double maximum, valet_order_t order, bool jump) override;
    node_ptr set_valet_hp(unit_t unit, double hp, double maximum, bool jump) override;
    node_ptr set_valet_hp_by_key(std::int32_t valet_key, double hp, double maximum,
                                 bool jump) override;
    node_ptr set_valet_state(unit_t unit, std::int32_t value) override;
    node_ptr set_valet_level(unit_t unit, std::int32_t level) override;
    node_ptr set_valet_level_by_key(std::int32_t valet_key, std::int32_t level) override;
    node_ptr hud_cleanup(bool start, bool relocate) override;
    node_ptr hold_gauges(std::weak_ptr<const void> holder) override;
    node_ptr set_pc_actor(std::int32_t actor_id) override;
    node_ptr mp_flash(std::int32_t pip) override;
    node_ptr set_caption(text_t text, std::shared_ptr<void> owner, bool urgent) override;
    node_ptr set_caption_pair(text_t first, text_t second, std::shared_ptr<void> owner) override;
    node_ptr scope(std::int32_t level, std::weak_ptr<const void> holder, bool at_once) override;
    node_ptr show_loss(bool on, bool immediate) override;
    node_ptr dark(float level, std::int32_t key) override;
    node_ptr miasma(std::int32_t level, bool immediate) override;
    node_ptr the_world(std::function<void(const std::shared_ptr<void>&)> receiver) override;
    node_ptr alert(bool on) override;
    node_ptr anacoustic(bool on) override;
    node_ptr set_marker_state(std::int32_t flags) override;
    node_ptr bgm(std::int32_t mode) override;
    node_ptr invert_color(unit_t unit, std::shared_ptr<void> handle) override;
    node_ptr prewarm() override;
    node_ptr stage_rank(std::int32_t rank, bool show) override;
    node_ptr touch_radar(std::vector<std::int32_t> cells) override;
    node_ptr radar_mode(std::int32_t mode) override;
    node_ptr radar_floor_start(bool on) override;
    node_ptr reset_ping_count(std::int32_t kind) override;
    node_ptr satellite(gameid::RACE_ID race, D3DXVECTOR3 position, float facing,
                       basic_string_t<char> animation, face_t face, double total, double fade_in,
                       double fade_out) override;
    node_ptr pop_exclamation(grid_cell_t cell) override;
    node_ptr pop_any(unit_t unit, grid_cell_t cell, std::int32_t kind, unit_t closing) override;
    node_ptr youkon_pop(grid_cell_t cell) override;
    node_ptr kotodama_pop(std::uint32_t id, grid_cell_t cell) override;
    node_ptr capture_pop(std::int32_t actor_id, grid_cell_t cell) override;
    std::shared_ptr<arrow_t> make_arrow(D3DXVECTOR3 from, D3DXVECTOR3 to, float arc) override;
    node_ptr call(std::function<void()> function) override;
    node_ptr block_fast_forward(std::weak_ptr<const void> blocker) override;
    node_ptr block_unless(bool flag, std::weak_ptr<const void> blocker) override;
    node_ptr clear_nodes(std::vector<std::shared_ptr<void>> nodes) override;
    node_ptr skip_frame() override;
    node_ptr setup_cockpit(unit_t unit, std::int32_t record_id, cockpit_figures_t figures,
                           std::int32_t floor_number) override;
    node_ptr show_floor_flags(std::uint32_t flags) override;
    node_ptr show_dungeon_flag(bool on) override;
    node_ptr refresh_cockpit() override;
    node_ptr refresh_gauges() override;
    node_ptr set_player_drawer(std::int32_t record_id) override;
    lighting_override_t dark_state() override;
    node_ptr pop_level(grid_rect_t rect, unit_t unit, bool flag) override;
    void remove_valet(unit_t unit, std::int32_t mode) override;
    void join_world_effect(const std::shared_ptr<actor_t>& actor) override;
    std::weak_ptr<notice_msgbox_t> notice_msgbox(text_t message, std::function<void()> on_close,
                                                 float shift) override;
    std::weak_ptr<notice_msgbox_t> notice_msgbox_by_key(std::int32_t key,
                                                        std::function<void()> on_close) override;
    std::weak_ptr<query_msgbox_t> query_msgbox(text_t heading, text_t label,
                                               std::function<void(bool)> on_close,
                                               bool yes_default) override;

    cockpit_t& cockpit() const { return *cockpit_; }

private:
    node_ptr later(const char* operation);
    // A node that hands `request` to the cockpit's held requests when it
    // runs (the first of each operation logged once).
    node_ptr held(held_request_t request);
    bool first_use(const char* operation);

    implement_t& state_;
    hud_services_t services_;
    const std::int32_t* skip_enable_;
    std::function<void(const char16_t*)> play_;
    std::shared_ptr<cockpit_t> cockpit_;
    std::set<std::string> logged_;
};

}  // namespace tavrin::Interface
