/*
 * Turns the battle's requests to the HUD into nodes for its sequence, or carries them out at once.
 * A method that returns a node only captures its arguments; the effect comes when the node is
 * driven, so values copied at building may be older than the state they meet. Nodes reach the
 * cockpit through a weak pointer and do nothing once it is gone, but they hold the state as a
 * plain pointer, which must outlive them. The message boxes, remove_valet and join_world_effect
 * act during the call itself.
 */
#include "battle/screen/hud/program_hud.h"

#include <utility>

#include "base/log.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/implement.h"
#include "battle/screen/hud/cockpit.h"
#include "battle/screen/hud/msgbox.h"
#include "core/core.h"

namespace tavrin::Interface {
namespace {

// Registers `blocker` with the frame clock of the state's core.
void add_blocker(implement_t* state, const std::weak_ptr<const void>& blocker) {
    // Without a core there is no clock to hold back, and a blocker that has already expired is
    // passed over. The cast pointer shares ownership with the caller's, so the clock's weak copy
    // expires together with the original.
    if (state->core() == nullptr)
        return;
    // The clock keeps its blockers as plain weak pointers; only their life
    // counts.
    if (std::shared_ptr<const void> live = blocker.lock())
        state->core()->clock().add_blocker(std::const_pointer_cast<void>(live));
}

}  // namespace

program_hud_t::program_hud_t(implement_t& state, const std::int32_t* skip_enable,
                             const double* screen_scale, std::function<void(const char16_t*)> play,
                             hud_services_t services)
    : state_(state),
      services_(services),
      skip_enable_(skip_enable),
      play_(std::move(play)),
      cockpit_(std::make_shared<cockpit_t>(&state, screen_scale)) {
    // The cockpit can be given its own pointer only now, after make_shared has returned.
    cockpit_->self = cockpit_;
    // Reads play_ and not play, which the initialiser list has moved from. It is copied, because
    // the message boxes need it later.
    cockpit_->play_sound = play_;
    cockpit_->screen_rect = services.screen_rect;
}

program_hud_t::~program_hud_t() = default;

// insert reports true only when the name was not yet in the set, so each name passes once in the
// life of this object.
bool program_hud_t::first_use(const char* operation) {
    return logged_.insert(operation).second;
}

// The log line is written when the node is built, not when it is driven. The caller still gets a
// real node, so its sequence needs no special case.
node_ptr program_hud_t::later(const char* operation) {
    if (first_use(operation))
        LogPrintf("hud: %s does nothing yet", operation);
    return make_noop_callback(&state_);
}

// An empty function is accepted and gives a node without effect.
node_ptr program_hud_t::call(std::function<void()> function) {
    return make_callback(&state_, [function = std::move(function)] {
        if (function)
            function();
    });
}

node_ptr program_hud_t::block_fast_forward(std::weak_ptr<const void> blocker) {
    implement_t* state = &state_;
    // The pointer is captured, not the value, so a setting changed between building and driving
    // still counts. The integer must outlive the node. A null pointer counts as 0, and the blocker
    // is added.
    const std::int32_t* skip_enable = skip_enable_;
    return make_callback(state, [state, skip_enable, blocker = std::move(blocker)] {
        if (skip_enable == nullptr || *skip_enable == 0)
            add_blocker(state, blocker);
    });
}

// Unlike the setting in block_fast_forward, the flag is copied when the node is built; later
// changes at the caller have no effect.
node_ptr program_hud_t::block_unless(bool flag, std::weak_ptr<const void> blocker) {
    implement_t* state = &state_;
    return make_callback(state, [state, flag, blocker = std::move(blocker)] {
        if (!flag)
            add_blocker(state, blocker);
    });
}

node_ptr program_hud_t::clear_nodes(std::vector<std::shared_ptr<void>> nodes) {
    // The node holds the only copy: clearing it in the drive releases the
    // elements there, even while the node itself is still held.
    auto held = std::make_shared<std::vector<std::shared_ptr<void>>>(std::move(nodes));
    // Copies of the callback share one vector through held, so clearing it in one empties it for
    // all. Elements that the caller also holds live on.
    return make_callback(&state_, [held] { held->clear(); });
}

node_ptr program_hud_t::skip_frame() {
    implement_t* state = &state_;
    // The core is looked up in the drive, so a state that has none by then is left alone.
    return make_callback(state, [state] {
        if (state->core() != nullptr)
            state->core()->clock().skip_next = true;
    });
}

node_ptr program_hud_t::setup_cockpit(unit_t, std::int32_t record_id, cockpit_figures_t figures,
                                      std::int32_t floor_number) {
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    // The figures are copied here: if hp falls from 50 to 30 before the drive, the cockpit is
    // still set up with 50.
    return make_callback(&state_, [cockpit, record_id, figures, floor_number] {
        if (const std::shared_ptr<cockpit_t> live = cockpit.lock())
            live->setup(record_id, figures.level, {figures.hp, figures.mp, figures.fullness},
                        {figures.max_hp, figures.max_mp, figures.max_fullness}, floor_number,
                        record_id);
    });
}

lighting_override_t program_hud_t::dark_state() {
    return {};
}

std::shared_ptr<arrow_t> program_hud_t::make_arrow(D3DXVECTOR3, D3DXVECTOR3, float) {
    if (first_use("make_arrow"))
        LogPrintf("hud: make_arrow does nothing yet");
    return nullptr;
}

void program_hud_t::remove_valet(unit_t unit, std::int32_t mode) {
    // Acts at once, without a node. Every mode other than 0 becomes true, so 1 and 2 do the same.
    cockpit_->remove_valet(unit, mode != 0);
}

void program_hud_t::join_world_effect(const std::shared_ptr<actor_t>& actor) {
    // Only a pre-warmed actor joins a world effect that is alive; the
    // joining itself belongs to the world effect's part, which is not built
    // yet: the cockpit keeps the request.
    const auto* battle_actor = dynamic_cast<const battle_actor_t*>(actor.get());
    // A null actor also ends here, because dynamic_cast of null gives null; actor->unit below is
    // therefore never read through a null pointer.
    if (battle_actor == nullptr || !battle_actor->prewarm || state_.world_holder.expired())
        return;
    if (first_use("join_world_effect"))
        LogPrintf("hud: join_world_effect is kept for its part, which is not built yet");
    cockpit_->hold({"join_world_effect", {static_cast<double>(actor->unit)}});
}

node_ptr program_hud_t::log(std::uint64_t key, text_t text) {
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [cockpit, key, text = std::move(text)] {
        // The empty keeper counts as expired, so on the dynamic log this line stays only for its
        // hold time.
        if (const std::shared_ptr<cockpit_t> live = cockpit.lock())
            live->add_log(key, text, {});
    });
}

node_ptr program_hud_t::log_unless(std::shared_ptr<const bool> suppress, std::uint64_t key,
                                   text_t text, std::weak_ptr<const void> keeper) {
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [suppress = std::move(suppress), cockpit, key,
                                   text = std::move(text), keeper = std::move(keeper)] {
        // The flag is shared and read in the drive, so a node that runs earlier can still silence
        // this line. A null pointer means the line is logged.
        if (suppress && *suppress)
            return;
        if (const std::shared_ptr<cockpit_t> live = cockpit.lock())
            live->add_log(key, text, keeper);
    });
}

std::weak_ptr<notice_msgbox_t> program_hud_t::notice_msgbox(text_t message,
                                                            std::function<void()> on_close,
                                                            float shift) {
    // The empty result looks the same as a box that has already closed, but on_close is never
    // called for it.
    if (state_.core() == nullptr)
        return {};
    return make_notice_msgbox(*state_.core(), message, std::move(on_close), shift, play_);
}

std::weak_ptr<notice_msgbox_t> program_hud_t::notice_msgbox_by_key(std::int32_t key,
                                                                   std::function<void()> on_close) {
    if (state_.core() == nullptr)
        return {};
    return make_notice_msgbox(*state_.core(), key, std::move(on_close), play_);
}

std::weak_ptr<query_msgbox_t> program_hud_t::query_msgbox(text_t heading, text_t label,
                                                          std::function<void(bool)> on_close,
                                                          bool yes_default) {
    // Without a core on_close does not even get false, so a caller waiting for an answer has to
    // check the returned pointer.
    if (state_.core() == nullptr)
        return {};
    return make_query_msgbox(*state_.core(), heading, label, std::move(on_close), yes_default,
                             play_);
}

node_ptr program_hud_t::hold_gauges(std::weak_ptr<const void> holder) {
    implement_t* state = &state_;
    // The node carries only a weak pointer, so waiting in a sequence does not prolong the holder's
    // life.
    return make_callback(state,
                         [state, holder = std::move(holder)] { state->hold_gauges(holder); });
}

node_ptr program_hud_t::stage_rank(std::int32_t, bool) {
    return later("stage_rank");
}

node_ptr program_hud_t::radar_mode(std::int32_t mode) {
    // Held weakly, so a node still queued after the HUD has gone does not keep the cockpit alive.
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [cockpit, mode] {
        if (const std::shared_ptr<cockpit_t> live = cockpit.lock())
            live->set_radar(mode);
    });
}

node_ptr program_hud_t::radar_floor_start(bool) {
    return later("radar_floor_start");
}

node_ptr program_hud_t::show_floor_flags(std::uint32_t) {
    return later("show_floor_flags");
}

node_ptr program_hud_t::show_dungeon_flag(bool) {
    return later("show_dungeon_flag");
}

node_ptr program_hud_t::refresh_cockpit() {
    return later("refresh_cockpit");
}

node_ptr program_hud_t::refresh_gauges() {
    return later("refresh_gauges");
}

node_ptr program_hud_t::set_player_drawer(std::int32_t) {
    return later("set_player_drawer");
}

// The name passed to later() is also the key of first_use; two methods sharing one would log only
// the first of them.
node_ptr program_hud_t::pop_level(grid_rect_t, unit_t, bool) {
    return later("pop_level");
}

}  // namespace tavrin::Interface
