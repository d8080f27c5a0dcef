// The floor's questions: an exit's or a pit's question under the player,
// the way off the floor, and the screen's question box with a yes-callback
// (the loss question asks through it too).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/driver/driver.h"
#include "base/format.h"
#include "base/log.h"
#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/screen/screen_main.h"
#include "battle/state/data/game_link.h"
#include "battle/state/system.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/bttext.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {
namespace {

constexpr std::size_t trap_kind_at = 20;
constexpr std::int32_t pit_kind = 3;
constexpr std::int32_t acting_pit_kind = 4;
// Integer game variable 22: 1 while the question is a pit's that acts.
constexpr std::size_t acting_pit_variable = 22;
// The latest result of a floor left through an exit or a pit.
constexpr std::int32_t next_floor_result = 4;
// The texts of group 0 and the log groups, by the exit's destination.
constexpr std::int32_t question_group = 0;
constexpr std::int32_t fallback_message_key = 1;
constexpr std::int32_t pit_message_key = 29;
constexpr std::int32_t pit_question_key = 30;
// The group of object names (keyed by the record id).
constexpr std::int32_t name_group = 1;
// The motion a falling player plays (DAMAGE), and the pause after it.
constexpr std::int32_t fall_motion = 11;
constexpr double fall_pause = 0.5;

struct exit_texts_t {
    std::int32_t title;
    std::int32_t message;
    std::int32_t log_group;
};

exit_texts_t exit_texts(std::int32_t destination) {
    switch (static_cast<std::uint32_t>(destination)) {
        case 0x80000008u:  // rescue
            return {25, 26, 171};
        case 0x80000003u:  // exit
        case 0x80000007u:  // retreat
            return {23, 24, 140};
        default:
            return {21, 22, 139};
    }
}

std::u16string group0_text(std::int32_t key) {
    return std::u16string(bttext::wide_text(bttext::find(question_group, key)).view());
}

// The pit's message: the data text with the trap's name through the typed
// formatter (one string); a text that does not take it stays as written.
std::u16string pit_message(const unit::ltrap_t& trap) {
    const std::u16string text = group0_text(pit_message_key);
    const std::int32_t id = trap.record != nullptr ? trap.record->id() : 0;
    const basic_string_t<char16_t>& name = bttext::wide_text(bttext::find(name_group, id));
    char16_t line[1024];
    if (FormatWide(line, text.c_str(), name.c_str()) < 0) {
        LogPrintfW(u"battle screen: the pit's message does not take the trap's name");
        return text;
    }
    return line;
}

}  // namespace

std::weak_ptr<void> main_t::exit_query(const std::shared_ptr<driver::node_t>& chain,
                                       unit::ltrap_t& trap, unit::player_unit_t* player,
                                       std::vector<std::u16string>& lines) {
    const std::int32_t kind = trap.record != nullptr ? trap.record->i32_at(trap_kind_at) : 0;
    const std::int32_t destination = trap.no;
    // 1.
    if (game_link_t* game = system_.game();
        game != nullptr && game->int_value_count() > acting_pit_variable) {
        game->set_int_value(acting_pit_variable, kind == acting_pit_kind ? 1 : 0);
    }
    const bool pit = kind == pit_kind || kind == acting_pit_kind;
    Interface::interface_t* facade = system_.interface_view;
    std::weak_ptr<void> box;
    const std::weak_ptr<main_t> weak_self = weak_from_this();
    if (facade != nullptr && !pit) {
        // 2.
        const exit_texts_t texts = exit_texts(destination);
        std::u16string message = group0_text(texts.message);
        if (message.empty()) {
            message = group0_text(fallback_message_key);
        }
        box = Interface::make_query_msgbox(
            facade->state(), Interface::hud_text_t(group0_text(texts.title).c_str()),
            Interface::hud_text_t(message.c_str()), exit_answer(weak_self, destination), false);
        if (!box.expired()) {
            add_object_lines(texts.log_group, trap, lines);
        }
    } else if (facade != nullptr) {
        // 3. The pit's presentation runs when the answer comes: the fall's
        // motion, watched, then a pause.
        const auto player_unit =
            static_cast<Interface::unit_t>(player != nullptr ? player->serial : 0);
        chain_callback_t presentation = [facade, player_unit](
                                            const std::shared_ptr<driver::node_t>& entry,
                                            const std::shared_ptr<void>& node) {
            auto token = std::make_shared<std::int32_t>(0);
            entry->push(facade->play_motion(player_unit, fall_motion, token, {}, false))
                ->push(facade->wait_watch(token))
                ->push(facade->callback(std::shared_ptr<void>(token)))
                ->push(facade->wait_time(fall_pause))
                ->push(facade->callback(node));
        };
        box = ask_question(
            chain, pit_message(trap), group0_text(pit_question_key),
            [weak_self, destination](const std::shared_ptr<driver::node_t>&) {
                if (const std::shared_ptr<main_t> self = weak_self.lock()) {
                    self->leave_floor(destination, true);
                }
            },
            std::move(presentation));
    }
    // 4.
    const std::shared_ptr<void> live = box.lock();
    if (live == nullptr) {
        note("exit question " + std::to_string(trap.serial) + ": no box");
        leave_floor(destination, pit);
        return {};
    }
    system_.clock().add_blocker(std::weak_ptr<void>(live));
    modal_nodes.push_back(box);
    facade->container()->push(facade->se(u"se001", 1.0f));
    note("exit question " + std::to_string(trap.serial));
    return box;
}

void main_t::leave_floor(std::int32_t destination, bool pit) {
    if (ended()) {
        return;
    }
    Interface::interface_t* facade = system_.interface_view;
    if (pit && facade != nullptr) {
        if (const std::shared_ptr<unit::player_unit_t> player = system_.get_player()) {
            // The fall: the battle keeps the motion's token until its next
            // release point.
            auto token = std::make_shared<std::int32_t>(0);
            facade->container()
                ->push(facade->play_motion(static_cast<Interface::unit_t>(player->serial),
                                           fall_motion, token, {}, false))
                ->push(facade->callback(std::shared_ptr<void>(token)));
            system_.kept_alive.push_back(std::move(token));
        }
    }
    if (game_link_t* game = system_.game();
        game != nullptr && game->latest_result_view().result == -1) {
        data::latest_result_t& result = game->latest_result_for_change();
        result.result = next_floor_result;
        result.value = destination;
    }
    note("leave floor " + std::to_string(destination));
    end_screen();
}

std::weak_ptr<void> main_t::ask_question(const std::shared_ptr<driver::node_t>& chain,
                                         const std::u16string& message,
                                         const std::u16string& question, yes_callback_t yes,
                                         chain_callback_t chain_callback) {
    Interface::interface_t* facade = system_.interface_view;
    if (facade == nullptr) {
        return {};
    }
    const std::weak_ptr<Interface::query_msgbox_t> box = Interface::make_query_msgbox(
        facade->state(), Interface::hud_text_t(message.c_str()),
        Interface::hud_text_t(question.c_str()), question_answer(weak_from_this(), yes), false);
    const std::shared_ptr<Interface::query_msgbox_t> live = box.lock();
    if (live == nullptr) {
        return {};
    }
    facade->container()->push(facade->se(u"se001", 1.0f));
    if (chain_callback) {
        const std::shared_ptr<driver::node_t> entry =
            chain != nullptr ? chain : facade->container()->push(std::shared_ptr<driver::node_t>());
        chain_callback(entry, live);
    }
    system_.clock().add_blocker(std::weak_ptr<void>(live));
    return box;
}

std::function<void(bool)> main_t::question_answer(std::weak_ptr<main_t> screen,
                                                  yes_callback_t yes) {
    // The cockpit's action node is not offered by the HUD port: either
    // answer runs `yes` at once with the command container.
    return [screen = std::move(screen), yes = std::move(yes)](bool answer) {
        static_cast<void>(answer);
        const std::shared_ptr<main_t> self = screen.lock();
        if (self == nullptr || !yes) {
            return;
        }
        yes({});
    };
}

std::function<void(bool)> main_t::exit_answer(std::weak_ptr<main_t> screen,
                                              std::int32_t destination) {
    return [screen = std::move(screen), destination](bool answer) {
        const std::shared_ptr<main_t> self = screen.lock();
        if (self == nullptr || !answer) {
            return;
        }
        if (Interface::interface_t* facade = self->system().interface_view; facade != nullptr) {
            facade->container()->push(std::shared_ptr<driver::node_t>());
        }
        self->leave_floor(destination, false);
    };
}

}  // namespace tavrin::battle
