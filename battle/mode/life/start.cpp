// The battle's start, run at every run of the battle, and its
// initialisation step, run once.

#include <memory>
#include <string>

#include "base/driver/advancer.h"
#include "base/driver/driver.h"
#include "base/log.h"
#include "battle/mode/life/battle_mode_life_install.h"
#include "battle/presentation/interface/camera_callbacks.h"
#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/floor/floor_identity.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/screen_port.h"
#include "battle/state/system.h"
#include "core/frame_clock.h"
#include "field/floor/grid.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/variables.h"

namespace tavrin::battle {
namespace {

// Brings a battle to the point where its screen can be made. start calls initialized, which does
// its work once and steps an opening presentation through simulated frames up to a limit. start
// then queues the floor caption, the alert and anacoustic callbacks and the radar mode on the
// facade's container, and leaves a callback that makes the main screen. The init and start tokens,
// which the constructor put on the life list, are dropped on the way, and a further token takes
// over until that callback has run.
constexpr std::size_t radar_mode_var = 5;
constexpr double caption_seconds = 3.0;

// The start presentation runs inside the initialisation step in sub-steps
// of this length, for at most this long.
constexpr double presentation_step = 1.0 / 60.0;
// In steps of 1/60 second this allows about 3600 broadcasts; it counts simulated time, not time on
// the clock.
constexpr double presentation_limit = 60.0;

}  // namespace

void system_t::start() {
    // 1, 2.
    initialized();
    start_token.reset();
    // 3.
    clock().interrupt_input();
    Interface::interface_t* facade = interface_view;
    if (facade == nullptr) {
        started = true;
        return;
    }
    // 4.
    const std::shared_ptr<unit::player_unit_t> player = get_player();
    if (player == nullptr) {
        // 5.
        facade->wait_drive({});
    } else {
        // 6.
        auto caption = std::make_shared<std::int32_t>(0);
        const std::u16string name =
            floor_name(game() != nullptr ? game()->int_value(data::floor_id_var) : 0);
        const auto container = facade->container();
        container->push(
            facade->set_caption(Interface::interface_t::text_t(name.c_str()), caption, false));
        // The caption and this callback share one handle. The callback is chained on what the
        // wait's push returns, while the other steps are pushed on the container directly.
        container->push(facade->wait_time(caption_seconds))->push(facade->callback(caption));
        if (floor_settings.alert != nullptr) {
            container->push(Interface::make_alert_callback(facade->state(), true));
        }
        if (floor_settings.anacoustic != nullptr) {
            container->push(Interface::make_anacoustic_callback(facade->state(), true));
        }
        container->push(
            facade->radar_mode(game() != nullptr ? game()->int_value(radar_mode_var) : 0));
        std::weak_ptr<unit::player_unit_t> watched = player;
        // The start token is gone: until the screen is made and holds the
        // battle in the life list itself, this token does, or a start
        // presentation that keeps the first container busy past the first
        // draw (a trap's fade, say) would end the battle before its screen.
        // The watcher drops its function, and the token, once it has run.
        auto screen_pending = std::make_shared<std::int32_t>(0);
        life.push_back(screen_pending);
        facade->wait_drive([this, watched, screen_pending] {
            // start runs again at every run of the battle, so a system that already has a screen
            // keeps it and no second one is made.
            if (screen_port_t* port = installed_screen_port();
                port != nullptr && port->screen_of(*this) == nullptr) {
                port->make_main(*this);
            }
        });
        if (globals != nullptr) {
            // The same mark save_progress leaves when told not to save at once; a start without a
            // player or facade does not set it.
            globals->kept.quick_save_pending = true;
        }
    }
    // 7.
    started = true;
}

void system_t::initialized() {
    // 1.
    if (init_token == nullptr) {
        return;
    }
    // Dropped before the work below, so a second call, even after an exception here, returns at
    // once and nothing is queued or counted twice.
    init_token.reset();
    Interface::interface_t* facade = interface_view;
    // 2.
    const std::shared_ptr<unit::player_unit_t> player = get_player();
    if (player != nullptr && facade != nullptr) {
        facade->container()->push(Interface::make_follow_callback(facade->state(), player->serial));
        if (game() != nullptr) {
            // Bit 0 alone decides: flags 3 give true, flags 2 give false.
            facade->container()->push(
                facade->radar_floor_start((game()->dungeon().floor_start_flags & 0x01u) != 0));
        }
    }
    // 3.
    if (globals != nullptr) {
        ++globals->kept.act_serial;
    }
    // Without a player the floor start hook receives -1 as the cell.
    const std::int32_t cell =
        player != nullptr ? stratum::cell_index(player->area().x0, player->area().y0) : -1;
    if (hooks() != nullptr && hooks()->floor_start) {
        hooks()->floor_start(*this, cell);
    }
    // Checked after the hook, so a presentation it starts is also stepped here, before start goes
    // on to the caption.
    if (facade != nullptr && facade->state()->playing()) {
        advancer::state_t step;
        step.frame_time = presentation_step;
        step.step_time = presentation_step;
        step.window_active = true;
        step.on_top = true;
        step.running = true;
        step.advancing = true;
        double elapsed = 0.0;
        while (facade->state()->playing()) {
            if (elapsed >= presentation_limit) {
                LogPrintf("battle: error: the start presentation did not end within %d seconds",
                          static_cast<int>(presentation_limit));
                // At the limit the presentation is left as it stands, and initialisation carries
                // on with the markers.
                break;
            }
            advancers().sort_if_changed();
            advancers().broadcast(step);
            elapsed += presentation_step;
        }
    }
    if (facade != nullptr && marked_units != nullptr) {
        // The units are copied into a new set, so later changes to marked_units do not reach what
        // is queued here.
        facade->container()->push(
            facade->set_markers(std::make_shared<const std::set<Interface::unit_t>>(
                marked_units->begin(), marked_units->end())));
    }
    // 4.
    initialised = true;
}

}  // namespace tavrin::battle
