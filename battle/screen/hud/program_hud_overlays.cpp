// The program HUD's nodes for captions, overlays, the radar, alerts, the
// display flags, the world effect and colour inversion. The radar's visited
// cells and the display flags act here; the darkness keeps its requests per
// key here; the radar's ping counts are reset on the cockpit's radar. What
// the captions, overlays, alerts, world effect and
// inversion show belongs to their own parts of the HUD: until those exist
// the cockpit holds each request (cockpit_t::hold) with the values it was
// given, and the first one of each operation is logged.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "battle/presentation/interface/implement.h"
#include "battle/screen/hud/cockpit.h"
#include "battle/screen/hud/program_hud.h"
#include "field/floor/floor.h"

namespace tavrin::Interface {
namespace {

// The radar keeps one ping count per marker kind.
constexpr std::int32_t kPingKinds = 14;

double flag(bool on) {
    return on ? 1.0 : 0.0;
}

std::u16string text_of(const hud_port_t::text_t& text) {
    return std::u16string(text.view());
}

}  // namespace

node_ptr program_hud_t::held(held_request_t request) {
    if (first_use(request.operation.c_str()))
        LogPrintf("hud: %s is kept for its panel, which is not built yet",
                  request.operation.c_str());
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [cockpit, request = std::move(request)] {
        if (const std::shared_ptr<cockpit_t> live = cockpit.lock())
            live->hold(request);
    });
}

node_ptr program_hud_t::set_caption(text_t text, std::shared_ptr<void> owner, bool urgent) {
    return held({"caption", {flag(owner != nullptr), flag(urgent)}, {text_of(text), u""}});
}

node_ptr program_hud_t::set_caption_pair(text_t first, text_t second, std::shared_ptr<void> owner) {
    // A pair always takes the urgent drawer.
    return held({"caption", {flag(owner != nullptr), 1.0}, {text_of(first), text_of(second)}});
}

node_ptr program_hud_t::scope(std::int32_t level, std::weak_ptr<const void> holder, bool at_once) {
    return held({"scope", {static_cast<double>(level), flag(!holder.expired()), flag(at_once)}});
}

node_ptr program_hud_t::show_loss(bool on, bool immediate) {
    return held({"loss", {flag(on), flag(immediate)}});
}

node_ptr program_hud_t::miasma(std::int32_t level, bool immediate) {
    return held({"miasma", {static_cast<double>(level), flag(immediate)}});
}

node_ptr program_hud_t::dark(float level, std::int32_t key) {
    if (first_use("dark"))
        LogPrintf("hud: dark is kept for its panel, which is not built yet");
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [cockpit, level, key] {
        const std::shared_ptr<cockpit_t> live = cockpit.lock();
        if (!live)
            return;
        const float darkness = live->set_dark(key, level);
        live->hold({"dark",
                    {static_cast<double>(key), static_cast<double>(level),
                     static_cast<double>(darkness)}});
    });
}

node_ptr program_hud_t::the_world(std::function<void(const std::shared_ptr<void>&)> receiver) {
    return held({"the_world", {flag(static_cast<bool>(receiver))}});
}

node_ptr program_hud_t::alert(bool on) {
    return held({"alert", {flag(on)}});
}

node_ptr program_hud_t::anacoustic(bool on) {
    return held({"anacoustic", {flag(on)}});
}

node_ptr program_hud_t::invert_color(unit_t unit, std::shared_ptr<void> handle) {
    // An empty handle asks for nothing.
    if (!handle)
        return make_noop_callback(&state_);
    return held({"invert_color", {static_cast<double>(unit)}});
}

node_ptr program_hud_t::set_marker_state(std::int32_t flags) {
    implement_t* state = &state_;
    return make_callback(state, [state, flags] { state->display_flags = flags; });
}

node_ptr program_hud_t::touch_radar(std::vector<std::int32_t> cells) {
    implement_t* state = &state_;
    return make_callback(state, [state, cells = std::move(cells)] {
        // The floor skips -1 and the indexes outside it.
        if (tavrin::stratum::floor_t* floor = state->radar_floor())
            floor->visit_cells(cells);
    });
}

node_ptr program_hud_t::reset_ping_count(std::int32_t kind) {
    // The radar counts pings of kinds 0 to 13 only; another kind would
    // write outside its counters.
    if (kind < 0 || kind >= kPingKinds)
        return make_noop_callback(&state_);
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [cockpit, kind] {
        if (const std::shared_ptr<cockpit_t> live = cockpit.lock())
            live->reset_ping_count(kind);
    });
}

}  // namespace tavrin::Interface
