#pragma once

// The battle actor: the on-screen body of one battle unit. It owns the
// unit's puppet (a model, sprite or effect figure of its "btActor" row),
// knows where the unit stands and which cell it occupies, and carries the
// visual attachments the presentation hangs on a unit. The rules reach it
// only by unit id through the actor registry; it derives from the facade's
// actor_t, whose kept handles it uses.
//
// Made by pre-shared creation (make_actor), so its weak self is valid while
// it is being built. Frame thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/driver/pre_shared.h"
#include "base/math/d3dx_math.h"
#include "base/math/fnv1a.h"
#include "base/math/random.h"
#include "base/string.h"
#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/actor/actor_row.h"
#include "battle/presentation/interface/informer.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::puppet {
class puppet_t;
struct render_callback_param_t;
struct scene_t;
struct system_t;
}  // namespace tavrin::puppet

namespace tavrin::stratum {
class floor_t;
}

namespace tavrin::suicider {
class node_t;
}

namespace tavrin::Interface {

class implement_t;
class footer_t;
class aura_i;
class conditions_t;
class marks_maker_t;

// The number of aura kinds (0..21).
inline constexpr std::int32_t kAuraKinds = 22;
// The key of the idle animation's request: above every motion.
inline constexpr std::int32_t kIdleKey = static_cast<std::int32_t>(0x80007FFFu);

// What the registry hands the constructor with the init record.
struct actor_build_t {
    implement_t* presentation = nullptr;
    const actorinf_t* row = nullptr;
    grid_cell_t cell;
    // The world point of the anchor cell (x, 0, z); NaN components: none.
    D3DXVECTOR3 anchor;
    // Radians; NaN: no facing given.
    float facing = 0.0f;
    bool puppet_option = false;
    bool prewarm = true;
    // The rows a change of appearance looks up.
    actor_table_t* rows = nullptr;
    // The battle's floor, whose rooms the actor's cell is looked up in.
    const stratum::floor_t* floor = nullptr;
    // The battle's generator of the random yaw of row flag 0x08 (held by
    // the actors port, seeded from the battle's seed block).
    Xorshift::xorshift_t<64>* yaw_random = nullptr;
    // The puppets' owner and the scene the figures live in.
    puppet::system_t* puppets = nullptr;
    puppet::scene_t* scene = nullptr;
    // The presentation's snapshot map, into which the destroyed actor
    // leaves its geometry; empty: no snapshot.
    std::weak_ptr<residua_t> residua;
    // What makes the actor's auras and condition mark; null: none are made
    // (logged once per actor).
    marks_maker_t* marks = nullptr;
};

// The construction record of `init` for `row`: the anchor's world point by
// the cell-to-world conversion of the current floor size (unset coordinates
// give NaN), the facing direction x 2 pi / 8 below 8 (else NaN), and the
// record's puppet option and prewarm. The battle's parts are left to the
// caller.
actor_build_t make_actor_build(implement_t* presentation, const unit_actor_init_t& init,
                               const actorinf_t* row);

// The marker part of an actor: its categories, marks, cell and room.
struct actor_marker_t {
    std::int32_t base_category = 0;
    std::int32_t category = 0;
    bool shown = false;
    bool marked = false;
    grid_cell_t cell;              // unset until the first placing
    std::int32_t room_index = -2;  // -2: not yet computed
    unit_t unit = 0;
    // Set once the marked actor was shown with nothing hiding it (for good
    // in categories 1..6); set from the start in category 13.
    bool first_marked = false;
    // The fade factors and other handles that keep the marker hidden while
    // they live; the newest at the back.
    std::vector<std::weak_ptr<const void>> hide_handles;
    // The radar leaves the actor out while any of these lives; the newest
    // at the back.
    std::vector<std::weak_ptr<const void>> radar_hiders;
    // The node that waits for the hiding handles to go (marker.h).
    std::weak_ptr<void> watcher;
};

// The passive ability the acting orders last showed on an actor: its id and
// the two flags it came with. Kept for the drawing that will show it.
struct actor_passive_t {
    std::int32_t passive = 0;
    bool first = false;
    bool second = false;
};

// A call of an actor operation whose work another part of the actors
// brings, as the operation notes it until then: how often it was called and
// the values of the last call (later_text.h).
struct later_call_t {
    std::int32_t count = 0;
    std::string values;
};

// FNV-1a over the key's four bytes, low byte first.
using fnv1a_hash_t = int32_fnv1a_t;
// The keyed-state table: a motion id to the handle of its running motion.
using keyed_table_t = std::unordered_map<std::int32_t, std::shared_ptr<void>, fnv1a_hash_t>;

// What set_position tells: its moved flag is raised on every move.
struct position_listener_t {
    std::uint8_t moved = 0;
};

class battle_actor_t : public actor_t,
                       public action_informer_t,
                       public pre_shared::enable_pre_shared_from_this<battle_actor_t> {
public:
    battle_actor_t(const std::shared_ptr<battle_actor_t>& self, const unit_actor_init_t& init,
                   const actor_build_t& build);
    ~battle_actor_t() override;

    // Sets the anchor position: nothing when it equals the current one (a
    // NaN counts as a change); the height fade (full at 10 and below, none
    // from 30 up, linear between, in single precision); the drawn position
    // and, unless held, the puppet's; the listener's moved flag.
    void set_position(const D3DXVECTOR3& p);
    // The drawn position again from the anchor and offset, copied to the
    // puppet unless held.
    void refresh_position();
    // A live scale factor `f` for as long as the caller keeps it.
    std::shared_ptr<float> add_scale_factor(float f);
    // Both puppet scales = base_scale x the live factors (expired ones go).
    void recompute_scale();
    // An opacity factor on the puppet (empty without a puppet).
    std::shared_ptr<double> add_opacity_factor(double a);
    // Change of appearance: a row, size, opacity and marker category
    // (0: the base category).
    void modify(std::int32_t actor_id, float size, float opacity, std::int32_t category);
    // The keyed motions: on plays motion `key` once until it is switched
    // off or restarted; off erases it.
    void set_keyed_state(std::int32_t key, bool on, bool restart);
    // Off empties the slot of `aura.kind`. On sets aura_params to {a, b}
    // and a new aura of the kind replaces what the slot held (kind 0 only
    // empties slot 0). Kinds outside 0..21 do nothing.
    void set_aura(const aura_t& aura, bool on);
    // The condition mark shows `images` (none when empty); the descriptors
    // merged per kind to the larger a and the larger b switch every kind
    // 0..21 in ascending order: a merged kind on (made again), a kind only
    // on before off with {1, 1}. The merged map becomes aura_kinds.
    void set_conditions(const std::vector<std::int32_t>& images, const std::vector<aura_t>& auras);
    // True while a take-along request freezes the actor; no request does
    // so yet.
    bool is_stopped() const { return false; }
    marks_maker_t* marks_maker() const { return marks_; }
    // True while a live drawn-position override places the figure.
    bool held() const;
    // True while the actor's hug lives and the actor is its hugger: the hug
    // then places and turns the figure.
    bool is_hugged() const;

    // On: a new floating node (the bobbing starts again at its lowest
    // point), kept by the actor and advanced by the mode core; off: none.
    void set_floating(bool on);

    // ---- Operations whose work other parts of the actors bring: until
    // then each notes its call (note_later) and changes nothing else.

    // The bogey connections this actor leads pause while `handle` lives:
    // following (bit 1 of `which`) and/or sharing (bit 2).
    void pause_bogeys(const std::weak_ptr<const void>& handle, std::int32_t which);
    // Only the figure moves: to the floor point, or beside the cell it
    // rounds to.
    void place_puppet(bool beside, floor_point_t point);
    // This actor hugs `partner` (the at-once form always replaces the hug).
    void begin_hug(battle_actor_t* partner, bool instant);
    void begin_hug_at_once(battle_actor_t* partner);
    // `bogey` trails this actor.
    void connect_bogey(battle_actor_t* bogey);

    // Notes a call of `operation` with its `values` in later_calls and
    // traces the operation once per battle.
    void note_later(const char* operation, std::string values);

    // The geometry (informer.h). The scale is the puppet's (1, 1 without a
    // puppet), the value the puppet's effective value (the row's value
    // without a puppet).
    const actorinf_t* row() const override { return row_; }
    const D3DXVECTOR3& position() const override { return drawn_position; }
    const D3DXVECTOR3& center() const override { return drawn_position; }
    const D3DXVECTOR3& anchor() const override { return base_position; }
    scale2_t scale() const override;
    float width() const override;
    float height() const override;
    float size() const override { return base_size; }
    float puppet_value() const override;

    // The model draw hook: applies the cockpit's lighting override before
    // each drawn part, restoring what the previous call changed first.
    bool model_draw_hook(const puppet::render_callback_param_t& param);

    // ---- Fields ---------------------------------------------------------
    std::shared_ptr<puppet::puppet_t> puppet;
    std::shared_ptr<double> height_fade;
    bool puppet_option;
    double shadow_param;
    D3DXVECTOR3 base_position;
    D3DXVECTOR3 offset;
    D3DXVECTOR3 drawn_position;
    float yaw_offset = 0.0f;
    float lean = 0.0f;
    float facing = 0.0f;
    std::shared_ptr<position_listener_t> position_listener;
    // The fade's own opacity factor and the fader that runs on it
    // (actor/footer/fades.h).
    std::shared_ptr<double> fade_factor;
    std::weak_ptr<tavrin::suicider::node_t> fade_node;
    bool flag_a;
    // Made on first use.
    std::unique_ptr<keyed_table_t> keyed_state;
    std::vector<std::shared_ptr<void>> held_objects;
    // The condition mark; empty while none is shown.
    std::shared_ptr<conditions_t> conditions;
    // One slot per aura kind; a filled slot is an aura that is on.
    std::array<std::shared_ptr<aura_i>, kAuraKinds> auras;
    std::map<std::int32_t, std::pair<float, float>> aura_kinds;
    aura_t aura_params;
    // The floating node, present while the row's flag 0x04 holds.
    std::shared_ptr<void> floating;
    std::int32_t actor_id;
    // The actor's row (row() answers it).
    const actorinf_t* row_;
    std::shared_ptr<double> opacity_factor;
    float base_size;
    // The current size (size() answers the base size).
    float current_size;
    float base_scale = 1.0f;
    float size_ratio = 1.0f;
    std::vector<std::weak_ptr<float>> scale_factors;
    // What the model draw hook changed and must restore.
    struct saved_render_t {
        std::int32_t light = -1;
        bool light_saved = false;
        std::uint32_t ambient = 0;
        bool ambient_saved = false;
    } saved_render;
    implement_t* presentation;
    bool footer_option;
    std::int32_t cells;
    actor_marker_t marker;
    std::vector<std::weak_ptr<int>> move_tokens;
    bool prewarm;
    double leftover = 0.0;
    std::vector<std::shared_ptr<void>> current_holdings;
    std::vector<std::weak_ptr<D3DXVECTOR3>> drawn_overrides;
    std::weak_ptr<residua_t> residua;
    // The shows and hides: made on the first request, released once the
    // actor is fully shown again with no request left.
    std::shared_ptr<fader_t> fader;
    // The hug this actor takes part in.
    std::weak_ptr<hug_t> hug;
    actor_passive_t passive;
    // The footer under the actor (actor/footer/footer.h); none until a
    // footer operation makes it.
    std::shared_ptr<footer_t> footer;
    // By operation name.
    std::map<std::string, later_call_t> later_calls;

    // The construction's step 13, the placing callbacks and the horizontal
    // moves: a new cell is stored with its room index; an equal one changes
    // nothing.
    void remember_cell(const grid_cell_t& cell);
    // The puppets' owner the actor was made with (its effect runtime spawns
    // what the motions leave behind); may be null.
    puppet::system_t* puppets() const { return puppets_; }

private:
    void install_model_draw_hook();
    void restore_render_state();

    actor_table_t* rows_;
    const stratum::floor_t* floor_;
    puppet::system_t* puppets_;
    puppet::scene_t* scene_;
    marks_maker_t* marks_;
    bool no_marks_noted_ = false;
};

// Makes the actor of `init` with `build` (pre-shared creation).
std::shared_ptr<battle_actor_t> make_actor(const unit_actor_init_t& init,
                                           const actor_build_t& build);

}  // namespace tavrin::Interface
