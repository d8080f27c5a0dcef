/*
 * Builds the battle presentation's shared state, passes calls on to its ports and takes everything
 * down in a fixed order. Construction checks the host, registers the two root containers, makes
 * the ports and only then registers the state itself, after which each advance drives the camera
 * follow. The forwarding methods test their port first, so a missing one yields null or no action.
 * The remaining methods maintain the timed entries and the weak lists of auras and footer holders.
 */
#include "battle/presentation/interface/implement.h"

#include <stdexcept>
#include <vector>

#include "base/driver/driver.h"
#include "base/log.h"
#include "battle/presentation/interface/actors_port.h"
#include "battle/presentation/interface/aura.h"
#include "battle/presentation/interface/camera_port.h"
#include "battle/presentation/interface/effects_port.h"
#include "battle/presentation/interface/hud_port.h"
#include "battle/presentation/interface/sound_port.h"
#include "battle/presentation/interface/stage_host.h"

namespace tavrin::Interface {
namespace {

// The port of `maker`, or null; an absent port is logged once, here.
template <class Port>
std::unique_ptr<Port> make_port(port_maker_t<Port>* maker, implement_t& state,
                                const char16_t* name) {
    // A maker receives a state that is still being built. The HUD's runs from the initialiser
    // list, before the owner, the raw container pointers and the other ports are set, so it may
    // use only the host's parts and the two containers. A null maker and a maker that returns null
    // are treated alike: construction goes on without the port.
    std::unique_ptr<Port> port = maker ? maker->make(state) : nullptr;
    if (!port)
        LogPrintfW(u"error: interface_t: the %s port is not installed", name);
    return port;
}

// Called while host_ is initialised, so a null host throws before the next initialiser calls
// host_->core().
std::unique_ptr<stage_host_t> checked(std::unique_ptr<stage_host_t> host) {
    if (!host)
        throw std::invalid_argument("interface_t: no stage host");
    return host;
}

// The priorities are signed: 0x80000002 is -2147483646 and 0x80000003 is -2147483645, while the
// state's own 0x7FFFFFFD lies near the top of the range.
std::shared_ptr<tavrin::driver::container_t> make_root(stage_host_t& host, std::int32_t priority) {
    auto root = std::make_shared<tavrin::driver::container_t>(std::function<void()>(), priority);
    host.advancers().push_back(root->detail());
    return root;
}

}  // namespace

// Members are initialised in the order the class declares them, not in the order of this list.
// host_ must stay declared first, and both containers before hud_, because the later initialisers
// read them.
implement_t::implement_t(const std::shared_ptr<implement_t>& self, interface_t* owner,
                         std::unique_ptr<stage_host_t> host, void* system_record,
                         const port_makers_t& makers)
    : tavrin::advancer::node_t(kAdvancePriority),
      enable_pre_shared_from_this<implement_t>(self),
      host_(checked(std::move(host))),
      core_(host_->core()),
      scene_(host_->scene()),
      adventure_(host_->adventure()),
      system_record_(system_record),
      sub_container_(make_root(*host_, kSubPriority)),
      main_container_(make_root(*host_, kMainPriority)),
      hud_(make_port(makers.hud, *this, u"HUD")),
      owner_(owner),
      sub_(sub_container_.get()),
      main_(main_container_.get()) {
    // Made in the body, when the shared lists, the owner and the raw pointers are ready. Each
    // maker can also reach the ports made before it: the camera's sees the HUD and the actors, the
    // sound's sees all the others.
    actors_ = make_port(makers.actors, *this, u"actors");
    camera_ = make_port(makers.camera, *this, u"camera");
    effects_ = make_port(makers.effects, *this, u"effects");
    sound_ = make_port(makers.sound, *this, u"sound");
    // Last, so that a maker that throws leaves no half-built state in the advancer list.
    host_->advancers().push_back(self);
}

implement_t::~implement_t() {
    // The explicit order differs from plain member destruction, which would release player_actor
    // after the camera port. timed_entries is not cleared here, so its items are let go only after
    // this body, when the ports are already gone.
    sound_.reset();
    effects_.reset();
    world_holder.reset();
    follow_blockers.clear();
    follow_target.reset();
    player_actor.reset();
    camera_.reset();
    actors_.reset();
    marked_units.storage().clear();
    hud_.reset();
    // This drops only the state's share of each root; a shared_ptr copied from main_container()
    // would keep that root alive. host_ outlasts both, as the first declared member.
    main_container_.reset();
    sub_container_.reset();
}

bool implement_t::playing() const {
    for (const auto* root : {&main_container_, &sub_container_}) {
        if (*root != nullptr && !(*root)->detail()->first_alive()) {
            return true;
        }
    }
    return false;
}

// The step is ignored because update_follow takes none: the follow moves once per advance.
void implement_t::advance(const tavrin::advancer::state_t&) {
    if (camera_)
        camera_->update_follow();
}

std::shared_ptr<actor_t> implement_t::add_actor(const std::shared_ptr<actor_init_t>& init) {
    return actors_ ? actors_->add_actor(init) : nullptr;
}

void implement_t::remove_actor(unit_t unit) {
    if (actors_)
        actors_->remove_actor(unit);
}

std::shared_ptr<actor_t> implement_t::find_actor(unit_t unit) {
    return actors_ ? actors_->find_actor(unit) : nullptr;
}

void implement_t::preload(std::int32_t actor_id) {
    if (actors_)
        actors_->preload(actor_id);
}

void implement_t::preload_all(const std::vector<std::int32_t>& actor_ids) {
    if (actors_)
        actors_->preload_all(actor_ids);
}

const action_informer_t* implement_t::informer_of(unit_t unit) {
    return actors_ ? actors_->informer_of(unit) : nullptr;
}

void implement_t::collect_actor_resources(std::vector<std::shared_ptr<void>>& keep) {
    if (actors_)
        actors_->collect_resources(keep);
}

// floor_view_ points at the holder, not at a floor, so each call sees the floor held at that
// moment. The result owns nothing and should not be stored across a change of floor.
const stratum::floor_t* implement_t::floor() const {
    return floor_view_ != nullptr ? floor_view_->get() : nullptr;
}

// A const method can return a mutable floor because the constness of a shared_ptr does not extend
// to its object.
stratum::floor_t* implement_t::radar_floor() const {
    return floor_view_ != nullptr ? floor_view_->get() : nullptr;
}

std::shared_ptr<arrow_t> implement_t::make_arrow(const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                                                 float arc) {
    return hud_ ? hud_->make_arrow(from, to, arc) : nullptr;
}

// Ages rise before the check: an entry added at 0 becomes 1, then 2, and is removed by the third
// call, when it reaches 3.
void implement_t::age_timed_entries() {
    for (timed_entry_t& entry : timed_entries) {
        ++entry.age;
    }
    std::erase_if(timed_entries,
                  [](const timed_entry_t& entry) { return entry.age >= timed_entry_life; });
}

// Expired auras can sit anywhere in the list, so the whole list is swept, not just its back as for
// the footer holders.
void implement_t::add_prewarm_aura(std::weak_ptr<aura_i> aura) {
    std::erase_if(prewarm_auras,
                  [](const std::weak_ptr<aura_i>& entry) { return entry.expired(); });
    prewarm_auras.push_back(std::move(aura));
}

void implement_t::step_prewarm_auras(double dt) {
    // A copy: an aura's step may add or drop auras.
    const std::vector<std::weak_ptr<aura_i>> list = prewarm_auras;
    for (const std::weak_ptr<aura_i>& entry : list) {
        // The lock keeps the aura alive through its own update. An aura freed by an earlier step
        // is skipped, and one added during the pass waits for the next.
        if (const std::shared_ptr<aura_i> live = entry.lock())
            live->update(dt);
    }
}

// Expired entries below a live one stay: expired, live, expired becomes expired, live. After the
// call, a non-empty list therefore means that some holder lives.
void drop_expired_back(std::vector<std::weak_ptr<const void>>& list) {
    while (!list.empty() && list.back().expired())
        list.pop_back();
}

void implement_t::show_footers(std::weak_ptr<const void> holder) {
    // A default-made weak_ptr counts as expired too, so an empty holder changes nothing.
    if (holder.expired())
        return;
    drop_expired_back(footer_holders.show);
    footer_holders.show.push_back(std::move(holder));
}

void implement_t::hold_gauges(std::weak_ptr<const void> holder) {
    if (holder.expired())
        return;
    drop_expired_back(footer_holders.hide);
    footer_holders.hide.push_back(std::move(holder));
    // Marks a change and does not count live holders: nothing here lowers it when a holder dies.
    ++footer_holders.holds;
}

}  // namespace tavrin::Interface
