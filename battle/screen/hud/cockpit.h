#pragma once

// The battle's heads-up display: the object that owns every HUD panel and
// overlay and through which they change. One per presentation state, owned
// by its HUD port. The cockpit has no step or draw of its own: each panel
// is a node of the battle core (drawn by its draw priority, hud_priorities.h)
// that the cockpit holds, shared while the HUD lives or weakly when the node
// ends by itself (an expired one is made again on the next request).
//
// Members are released in the reverse order of their declaration. Until
// setup runs there are no panels, and every request that needs one does
// nothing. Frame thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/string.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/values.h"
#include "battle/screen/hud/log.h"
#include "platform/win32_types.h"

namespace tavrin::core {
class core_t;
}
namespace tavrin::puppet {
class puppet_t;
struct scene_t;
}  // namespace tavrin::puppet

namespace tavrin::Interface {

class implement_t;
class fader_t;
// The panels and overlays, each made by its own part of the HUD.
class dynamic_log_t;
class stable_log_t;
class radar_t;
class pc_drawer_t;
class mp_drawer_t;
class tp_drawer_t;
class dp_drawer_t;
class vl_drawer_t;
class valet_relocater_t;
class floor_drawer_t;
class caption_drawer_t;
class scope_t;
class alert_t;
class anacoustic_t;
class loss_t;
class dark_t;
class miasma_t;

// A request for a part of the HUD that other work brings (captions, the
// overlays, the radar's pings, alerts, pop-ups, the world effect, colour
// inversion): its operation, its numbers and flags (flags as 0 or 1) and its
// texts, in the operation's argument order.
struct held_request_t {
    held_request_t(std::string operation, std::vector<double> values,
                   std::vector<std::u16string> texts = {})
        : operation(std::move(operation)), values(std::move(values)), texts(std::move(texts)) {}

    std::string operation;
    std::vector<double> values;
    std::vector<std::u16string> texts;
    friend bool operator==(const held_request_t&, const held_request_t&) = default;
};

class cockpit_t {
public:
    // The player's gauge values the set-up hands the panels.
    struct gauges_t {
        double hp = 0.0;
        std::int32_t mp = 0;
        std::int32_t tp = 0;
        friend bool operator==(const gauges_t&, const gauges_t&) = default;
    };
    // What the last set-up was called with: the player panel's actor id and
    // level, the current and maximum gauges, the floor number.
    struct setup_t {
        std::int32_t actor_id = 0;
        std::int32_t level = 0;
        gauges_t current;
        gauges_t maximum;
        std::int32_t floor = 0;
        friend bool operator==(const setup_t&, const setup_t&) = default;
    };

    // Stores the state and its core; every other member empty.
    // `screen_scale` is the display's scale the panels read when they make
    // their bar frames (null reads 1).
    explicit cockpit_t(implement_t* state, const double* screen_scale = nullptr);
    ~cockpit_t();
    cockpit_t(const cockpit_t&) = delete;
    cockpit_t& operator=(const cockpit_t&) = delete;

    // Made by the HUD for the player: the player, MP and TP panels, the
    // floor plate, then the normal and the urgent caption drawers, each
    // replacing (and releasing) the one held before. The last argument is
    // accepted and not used.
    void setup(std::int32_t actor_id, std::int32_t level, const gauges_t& current,
               const gauges_t& maximum, std::int32_t floor, std::int32_t unused);
    // The last set-up's arguments; none before the first.
    const std::optional<setup_t>& last_setup() const { return setup_; }

    // Keeps a built satellite figure on screen for `total` seconds, fading
    // it in and out over the given times; the core's suicider list owns the
    // fader (the cockpit only watches it, and ends it when the cockpit goes,
    // since its figure lives in the cockpit's figure scene). A null figure
    // still makes a fader that ends at its total time; no core, nothing.
    std::shared_ptr<fader_t> satellite(std::shared_ptr<tavrin::puppet::puppet_t> figure,
                                       double total, double fade_in, double fade_out);

    // Where satellite figures are registered for stepping and drawing: the
    // core's advancer container and the state's 3D scene (made on first
    // use); null without a core or a 3D scene.
    tavrin::puppet::scene_t* figure_scene();

    // No HUD node stands for a unit's action: always null.
    node_ptr make_action_node(unit_t unit);

    // --- Portraits, gauges and the companions' column ---------------------------------
    // Lays the companions' column out on the next step: a pending layout
    // takes `jump` when it is true; otherwise a new one is made.
    void request_relocation(bool jump);
    // Updates the live, active panel of `valet_key` (level, then HP), or
    // makes a new one off screen and asks for a layout. Key 0: nothing.
    void add_valet_panel(std::int32_t valet_key, std::int32_t level, bool jump, double hp,
                         double maximum);
    // With `valet_key` 0, unbinds `unit` (its panel's key is written back
    // and the panel's order reset); otherwise binds `unit` to the live,
    // active panel of the key with `order`, asking for a layout when the
    // unit was not bound to that panel yet (a dead key's entry is erased).
    // Unit 0: nothing.
    void bind_valet(unit_t unit, valet_order_t order, std::int32_t& valet_key, bool jump);
    // The companion of `unit` leaves: its panel slides out to the left and
    // goes, and the column is laid out again. A unit never bound: nothing.
    void remove_valet(unit_t unit, bool jump);
    // The live panel bound to `unit` or held under `valet_key`: null for 0,
    // an unknown one, an expired panel or one no longer in the core's
    // suicider list.
    std::shared_ptr<vl_drawer_t> find_valet(unit_t unit) const;
    std::shared_ptr<vl_drawer_t> find_valet_by_key(std::int32_t valet_key) const;
    // Lays the companions' column out now: a relocation first requested
    // when `request` is set, then a live relocater removed at once (which
    // runs its pending layout) and forgotten.
    void settle_valets(bool request, bool jump);
    // The DP panel's dimming at its making: 1 (no dimming overlay yet).
    double dp_loss_factor() const;
    // The largest DP of the game data, read on first use and kept.
    std::int32_t dp_maximum();
    // The DP maximum once read (a test may set it first).
    std::optional<std::int32_t> dp_maximum_read;
    // --- end of portraits, gauges and the companions' column --------------------------

    // --- Requests kept for the parts still to come ----------------------------------
    // Keeps `request` at the back of held_requests; past kHeldRequests the
    // oldest goes, so a long battle does not grow it without end.
    void hold(held_request_t request);
    static constexpr std::size_t kHeldRequests = 256;
    std::vector<held_request_t> held_requests;

    // --- Darkness ------------------------------------------------------------------
    // One request per key: a level above 0 sets the key's level, 0 or below
    // (or NaN) removes the key. Answers the darkness now: the highest level
    // among the keys left, 0 when none is left (the darkness has ended and
    // the request map is dropped).
    float set_dark(std::int32_t key, float level);
    float darkness() const;

    // --- The radar (cockpit_radar.cpp) --------------------------------------------
    // Switches the radar to `mode` (0 reads 2; 1 hidden, 2 small, 3 large),
    // making it hidden on first use (in the core's advancer and draw
    // containers). The current mode again: nothing. Small takes the small
    // size, large the size that fits the floor; leaving hidden repaints the
    // floor's radar map.
    void set_radar(std::int32_t mode);
    // Makes sure the radar exists (keeping its mode, or hidden) and freezes
    // it for good: it neither advances nor draws again.
    void freeze_radar();
    // The radar's ping count of marker kind `kind` back to 0, so that the
    // kind's limited pings start again. No radar, or a kind outside 0..13:
    // nothing.
    void reset_ping_count(std::int32_t kind);
    // The game rectangle the radar places itself in (window pixels); null
    // reads {0, 0, 1280, 720}. Set before the radar is made.
    const RECT* screen_rect = nullptr;

    implement_t* state() const { return state_; }
    tavrin::core::core_t* core() const { return core_; }

    std::weak_ptr<cockpit_t> self;

private:
    implement_t* state_;
    tavrin::core::core_t* core_;
    const double* screen_scale_;

public:
    // --- The battle log (log.h, cockpit_log.cpp) ------------------------------------
    // Records a line under `key` (trimmed; an empty text only while its
    // keeper lives, and then outside the history) and shows it in the
    // dynamic log, made when none is on screen. Equal texts share one
    // string.
    void add_log(std::uint64_t key, const basic_string_t<char16_t>& text,
                 std::weak_ptr<const void> keeper);
    // The history sorted by key (unsigned), lines of one key in the order
    // they were added.
    const std::vector<log_entry_t>& log_history();
    // The stable log over the history, on its first row when `first` is
    // above 0, else on its last; empty when the history is empty (or there
    // is no core). `on_close` (may be empty) runs when the window closes.
    std::weak_ptr<stable_log_t> open_log_history(std::int32_t first,
                                                 std::function<void()> on_close);
    // Appends "KEY: TEXT\r\n" for every line of the sorted history, the
    // text without its markup.
    void dump_log_history(std::u16string& out);
    // Plays the log's sounds by name (the stable log's closing "se002");
    // empty plays nothing.
    std::function<void(const char16_t*)> play_sound;

    // The interned texts, the history and whether it needs sorting; the
    // on-screen log.
    std::unordered_set<basic_string_t<char16_t>> log_texts;
    std::vector<log_entry_t> history;
    bool history_unsorted = false;
    std::weak_ptr<dynamic_log_t> dynamic_log;
    // --- end of the battle log ---------------------------------------------------------
    std::shared_ptr<radar_t> radar;
    std::shared_ptr<pc_drawer_t> player_panel;
    std::shared_ptr<mp_drawer_t> mp_panel;
    std::shared_ptr<tp_drawer_t> tp_panel;
    std::weak_ptr<dp_drawer_t> dp_panel;
    std::map<std::int32_t, std::weak_ptr<vl_drawer_t>> panels_by_key;
    std::map<unit_t, std::weak_ptr<vl_drawer_t>> panels_by_unit;
    std::weak_ptr<valet_relocater_t> relocater;
    std::int32_t dp_value = 0;
    std::shared_ptr<floor_drawer_t> floor_plate;
    // [0] normal, [1] urgent.
    std::shared_ptr<caption_drawer_t> captions[2];
    std::weak_ptr<scope_t> scope;
    std::weak_ptr<alert_t> alert;
    std::weak_ptr<anacoustic_t> anacoustic;
    std::weak_ptr<loss_t> loss;
    std::weak_ptr<dark_t> dark;
    // Made on the first darkness request, dropped when it empties.
    std::unique_ptr<std::unordered_map<std::int32_t, float>> dark_levels;
    std::weak_ptr<miasma_t> miasma;

private:
    std::optional<setup_t> setup_;
    std::unique_ptr<tavrin::puppet::scene_t> figure_scene_;
    std::vector<std::weak_ptr<fader_t>> satellites_;
};

}  // namespace tavrin::Interface
