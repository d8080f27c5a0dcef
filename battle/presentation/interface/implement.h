#pragma once

// The private state of the battle presentation facade. It owns the facade's
// two root driver containers and the ports through which the battle actors,
// the HUD, the camera, the effects and the sound fill the facade's
// operations, and keeps the small shared state those neighbours read and
// write (display flags, marked units, the player and follow actors, the
// world-effect holder, the camera restore flags).
//
// Made by pre-shared creation (base/driver/pre_shared.h) inside the facade's
// constructor, in this order: the advancer priority and the mode's parts;
// the sub container (0x80000002) and the main container (0x80000003), each
// registered in the core's advancer container; the HUD port; the owner and
// the raw container copies; the actors, camera, effects and sound ports and
// the empty shared state; last the state registers itself as an advancer
// node (0x7FFFFFFD), whose advance runs the camera-follow update. A throw
// during the construction reaches the facade's creator and the block is
// freed without running the destructor.
//
// Destruction releases, in order: the sound and effects ports; the world
// holder, the follow blockers, the follow target and the player actor; the
// camera port (the follow state); the actors port (preload cache, registry
// cache, registry, snapshots); the marked units; the HUD port (the
// cockpit); the main container; the sub container. Commands still queued in
// a container are released with it, unrun.
//
// Frame thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "base/driver/advancer.h"
#include "base/driver/pre_shared.h"
#include "base/math/d3dx_math.h"
#include "base/math/random.h"
#include "base/noncopyable.h"
#include "battle/presentation/interface/port_makers.h"
#include "battle/presentation/interface/values.h"
#include "gamedata/sections/lazy_ids.h"

namespace tavrin::core {
class core_t;
class has_3d_t;
class has_adv_t;
}  // namespace tavrin::core

namespace tavrin::driver {
class container_t;
}

namespace tavrin::stratum {
class floor_t;
}

namespace tavrin::Interface {

class interface_t;
class stage_host_t;
class actor_t;
class actor_init_t;
class arrow_t;
class action_informer_t;
class footer_input_t;
class aura_i;

// Drops the expired entries at the back of `list`; afterwards the list is
// empty or its last entry lives.
void drop_expired_back(std::vector<std::weak_ptr<const void>>& list);

class implement_t : public tavrin::advancer::node_t,
                    public tavrin::pre_shared::enable_pre_shared_from_this<implement_t> {
public:
    static constexpr std::int32_t kAdvancePriority = 0x7FFFFFFD;
    static constexpr std::int32_t kSubPriority = static_cast<std::int32_t>(0x80000002u);
    static constexpr std::int32_t kMainPriority = static_cast<std::int32_t>(0x80000003u);

    // `host` is the mode's side (stage_host.h), owned from here on; null
    // throws std::invalid_argument. `system_record` is the battle system's
    // four-word record, handed through.
    implement_t(const std::shared_ptr<implement_t>& self, interface_t* owner,
                std::unique_ptr<stage_host_t> host, void* system_record,
                const port_makers_t& makers);
    ~implement_t() override;

    // The camera-follow update.
    void advance(const tavrin::advancer::state_t& step) override;

    stage_host_t& host() const { return *host_; }
    tavrin::core::core_t* core() const { return core_; }
    tavrin::core::has_3d_t* scene() const { return scene_; }
    tavrin::core::has_adv_t* adventure() const { return adventure_; }
    void* system_record() const { return system_record_; }
    interface_t* owner() const { return owner_; }
    const std::shared_ptr<tavrin::driver::container_t>& sub_container() const {
        return sub_container_;
    }
    const std::shared_ptr<tavrin::driver::container_t>& main_container() const {
        return main_container_;
    }
    tavrin::driver::container_t* sub() const { return sub_; }
    tavrin::driver::container_t* main() const { return main_; }
    // True while a live node remains in either root container: something
    // of the presentation still plays.
    bool playing() const;

    // The ports; null while absent.
    hud_port_t* hud() const { return hud_.get(); }
    actors_port_t* actors() const { return actors_.get(); }
    camera_port_t* camera() const { return camera_.get(); }
    effects_port_t* effects() const { return effects_.get(); }
    sound_port_t* sound() const { return sound_.get(); }

    // The actor registry, through the actors port (without it: nothing is
    // made or found).
    std::shared_ptr<actor_t> add_actor(const std::shared_ptr<actor_init_t>& init);
    void remove_actor(unit_t unit);
    std::shared_ptr<actor_t> find_actor(unit_t unit);
    void preload(std::int32_t actor_id);
    void preload_all(const std::vector<std::int32_t>& actor_ids);
    // The geometry of the unit's actor or of its snapshot; null without.
    const action_informer_t* informer_of(unit_t unit);
    // Appends the handles that keep the actors' figure resources loaded.
    void collect_actor_resources(std::vector<std::shared_ptr<void>>& keep);

    // The battle's floor as its state holds it: `holder` is the state's
    // floor holder, filled by the first layout load, and must outlive this
    // state (or be handed again as null). floor() is null before a floor
    // exists or without a holder.
    void set_floor_view(const std::shared_ptr<stratum::floor_t>* holder) { floor_view_ = holder; }
    const stratum::floor_t* floor() const;
    // The same floor for its radar map (the marker update changes it).
    stratum::floor_t* radar_floor() const;
    // The guide arrow, through the HUD port; may be null.
    std::shared_ptr<arrow_t> make_arrow(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float arc);

private:
    // First: it goes last, after everything that leaves its containers.
    std::unique_ptr<stage_host_t> host_;
    tavrin::core::core_t* core_;
    tavrin::core::has_3d_t* scene_;
    tavrin::core::has_adv_t* adventure_;
    void* system_record_;
    std::shared_ptr<tavrin::driver::container_t> sub_container_;
    std::shared_ptr<tavrin::driver::container_t> main_container_;
    std::unique_ptr<hud_port_t> hud_;
    interface_t* owner_;
    tavrin::driver::container_t* sub_ = nullptr;
    tavrin::driver::container_t* main_ = nullptr;

public:
    // The unit ids whose markers stay shown, with the id-set document the
    // battle's save writes under "marker": a change through get_for_change
    // makes the document stale, and blob() writes it again only then.
    tavrin::data::lazy_set_t marked_units{u"marker"};
    // Flag bits that the actors' markers and footers read; 0 at first.
    std::int32_t display_flags = 0;
    // The sight switch the actors' marker drawing reads (true: unlimited
    // sight) and the marker mode; each keeps its last value until the next
    // node that sets it runs. Held here, per battle, not process-wide.
    bool sight_unlimited = false;
    std::int32_t marker_mode = 0;
    // The footers' holders, per battle (actor/footer/footer.h): while a
    // show holder lives every footer shows its text; while a hide holder
    // lives the footers of categories 12 and 13 hide their gauges. Newest
    // at the back.
    struct footer_holders_t {
        std::vector<std::weak_ptr<const void>> show;
        std::vector<std::weak_ptr<const void>> hide;
        // Moves at every hold_gauges: each footer takes up a new hold at its
        // next draw.
        std::uint32_t holds = 0;
        // The footers' one input node of this battle.
        std::weak_ptr<footer_input_t> input;
    } footer_holders;
    // A live holder joins the show list (expired ones are dropped from the
    // back first); nothing for an expired one.
    void show_footers(std::weak_ptr<const void> holder);
    // A live holder joins the hide list likewise and the footers of
    // categories 12 and 13 hide their gauges until no hide holder lives.
    void hold_gauges(std::weak_ptr<const void> holder);
    // Bit 0 of the display flags as the last marker update saw it: the
    // radar follows a change of it.
    std::uint8_t whole_floor_seen = 0;
    // The generator of the actors' random yaw, which the battle seeds from
    // its seed block when it makes its presentation; the rules never draw
    // from it.
    tavrin::Xorshift::xorshift_t<64> actor_yaw;
    // The single effects' own 32-bit xorshift state (their spread and
    // height draws), which the battle seeds from its seed block too.
    std::uint32_t singly_random = 2463534242u;

private:
    const std::shared_ptr<stratum::floor_t>* floor_view_ = nullptr;
    std::unique_ptr<actors_port_t> actors_;

public:
    // The actor the camera snaps to.
    std::weak_ptr<actor_t> player_actor;

private:
    std::unique_ptr<camera_port_t> camera_;

public:
    // The actor the camera follows, and what keeps it from following.
    std::weak_ptr<actor_t> follow_target;
    std::vector<std::weak_ptr<const void>> follow_blockers;
    // The holder of the active world effect.
    std::weak_ptr<const void> world_holder;
    // Set when a camera parameter was changed through the facade: distance,
    // pitch, yaw, lens 0, lens 1.
    std::array<bool, 5> restore_flags{};
    // Entries that live for a few of the player's turns, with their ages in
    // turns (0 when added). The end of the player's turn ages them.
    struct timed_entry_t {
        std::int32_t age = 0;
        std::shared_ptr<const void> item;
    };
    std::vector<timed_entry_t> timed_entries;
    // Every entry's age grows by one; entries that reach timed_entry_life
    // are removed (the others keep their order).
    void age_timed_entries();
    static constexpr std::int32_t timed_entry_life = 3;
    // The auras of pre-warmed actors, held weakly, oldest first: the HUD's
    // pre-warm pass steps them together with the effects they spawned.
    std::vector<std::weak_ptr<aura_i>> prewarm_auras;
    // Drops every expired entry, then appends `aura`.
    void add_prewarm_aura(std::weak_ptr<aura_i> aura);
    // Steps every live aura of the list by `dt`, in list order.
    void step_prewarm_auras(double dt);

private:
    std::unique_ptr<effects_port_t> effects_;
    std::unique_ptr<sound_port_t> sound_;
};

}  // namespace tavrin::Interface
