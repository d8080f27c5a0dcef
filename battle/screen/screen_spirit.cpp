/*
 * Turns the gains that a step left in the second dungeon record into named HUD events. Each
 * present function moves its entries out of the record into a list of value pairs; queue_events
 * then merges equal pairs and chains one event for each on the facade's sub container. When an
 * event runs, its body queues the pop-up, for youkon and kotodama after a pause and a log line,
 * and sets the script variables. The record is therefore emptied when the events are queued, while
 * texts, cells and the log line's act serial are looked up only when they run.
 */
#include "battle/screen/screen_spirit.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/driver/driver.h"
#include "base/format.h"
#include "base/log.h"
#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/common/script_variables.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"

namespace tavrin::battle {
namespace {

// Text groups; group_text reads entry 0 of each.
constexpr std::int32_t kotodama_text_group = 211;
constexpr std::int32_t one_youkon_group = 212;
constexpr std::int32_t youkon_count_group = 213;
constexpr int number_tag = 5;
// Seconds before the log line of a youkon or kotodama event; captures do not use it.
constexpr double event_pause = 0.25;

// One entry of a gain list: two values (youkon: the cell, and 0).
struct gain_t {
    // The cell for youkon, the id for kotodama, the unit id for captures.
    std::int32_t first = 0;
    std::int32_t second = 0;
    // Both values must match, so the same kotodama on two cells stays two events.
    friend bool operator==(const gain_t&, const gain_t&) = default;
};

// Takes the entries off `gains` in order, each with the number of entries
// equal to it (itself included), the equal ones removed with it.
std::vector<std::pair<gain_t, std::uint32_t>> merge_gains(std::deque<gain_t> gains) {
    std::vector<std::pair<gain_t, std::uint32_t>> merged;
    while (!gains.empty()) {
        // A copy, because the pop destroys the front element and the erase below still compares
        // against it.
        const gain_t taken = gains.front();
        gains.pop_front();
        // The taken entry has already left the list, hence the + 1 below. Cells 7, 9, 7 give 7
        // with count 2, then 9 with count 1.
        const auto equal = static_cast<std::uint32_t>(std::erase(gains, taken));
        merged.emplace_back(taken, equal + 1);
    }
    return merged;
}

// The youkon of the step: the counted rewards of the step map (keyed by
// the record's running base plus the count, holding {cell, count}), one
// entry per youkon, in key order; they leave the map. The map's other
// keys (passive carriers, companion marks) stay.
std::deque<gain_t> take_youkon(const data::dungeon_state_t& dungeon,
                               data::dungeon2_state_t& dungeon2) {
    std::deque<gain_t> gains;
    // No increment here: the body either steps on or takes the iterator that erase returns.
    for (auto it = dungeon2.step_map.begin(); it != dungeon2.step_map.end();) {
        const std::int32_t count = it->second.second;
        // Added as unsigned so that a large base wraps instead of overflowing a signed integer.
        // With base 100, the entry under key 103 is a reward only if its count is 3.
        const auto key = static_cast<std::int32_t>(static_cast<std::uint32_t>(dungeon.value_j) +
                                                   static_cast<std::uint32_t>(count));
        // The count needs its own test: a count of 0 under the base key itself would pass the key
        // test.
        if (count <= 0 || it->first != key) {
            ++it;
            continue;
        }
        const auto cell = static_cast<std::int32_t>(it->second.first);
        // One entry per youkon lets merge_gains add up separate rewards: counts 1 and 2 on cell 7
        // become one event with count 3.
        for (std::int32_t i = 0; i < count; ++i) {
            gains.push_back({cell, 0});
        }
        it = dungeon2.step_map.erase(it);
    }
    return gains;
}

// The kotodama of the step: the reward queue read in pairs {id, cell}; a
// last id without its cell goes with the unset cell.
std::deque<gain_t> take_kotodama(data::dungeon2_state_t& dungeon2) {
    std::deque<gain_t> gains;
    std::deque<std::uint32_t>& queue = dungeon2.queue;
    // A queue of 5, 12, 6 gives {5, 12} and {6, -1}; spirit_cell turns the -1 into the unset cell.
    while (!queue.empty()) {
        const auto id = static_cast<std::int32_t>(queue.front());
        queue.pop_front();
        std::int32_t cell = -1;
        if (!queue.empty()) {
            cell = static_cast<std::int32_t>(queue.front());
            queue.pop_front();
        }
        gains.push_back({id, cell});
    }
    return gains;
}

// Copies the captures in list order, unit id first and cell second, then clears the list so that a
// second call finds nothing.
std::deque<gain_t> take_captures(data::dungeon2_state_t& dungeon2) {
    std::deque<gain_t> gains;
    for (const auto& entry : dungeon2.capture_list) {
        gains.push_back({entry.unit_id, entry.cell});
    }
    dungeon2.capture_list.clear();
    return gains;
}

using event_body_t = void (*)(system_t&, gain_t, std::uint32_t);

// The common frame: a wait of 0 s, then one named event per merged entry,
// each after the previous one (capture: a wait of 0 s after each).
bool queue_events(system_t& system, std::deque<gain_t> gains, const char16_t* name,
                  event_body_t body, bool wait_after_each) {
    // Tested before the first wait is pushed, so an empty list leaves the container and the act
    // serial alone.
    if (gains.empty()) {
        return false;
    }
    Interface::interface_t* facade = system.interface_view;
    // The events queued by this call; each event holds it.
    auto queued = std::make_shared<std::int32_t>(0);
    std::shared_ptr<driver::node_t> chain;
    // Without a facade the chain stays null: the loop still moves the act serial for each merged
    // entry and the call still answers true, but no event is queued.
    if (facade != nullptr) {
        chain = facade->sub_container()->push(facade->wait_time(0.0));
    }
    const std::weak_ptr<core::core_t> weak_system = system.weak_from_this();
    // The weak pointer is to core_t while the bodies need a system_t, so the event carries this
    // raw pointer too and follows it only while the weak one has not expired.
    system_t* raw = &system;
    for (const auto& [gain, count] : merge_gains(std::move(gains))) {
        if (system.globals != nullptr) {
            // Moved when queuing, not when the event runs: from serial 10, two merged entries
            // leave it at 12.
            ++system.globals->kept.act_serial;
        }
        ++*queued;
        if (chain == nullptr) {
            continue;
        }
        // Hangs each event on the previous node, which keeps the merged order. Gain and count are
        // captured by copy because the merged list ends with this loop.
        chain = chain->push(
            facade->enqueue(Interface::interface_t::text_t(name),
                            [weak_system, raw, body, gain = gain, count = count, queued] {
                                // A late event of a battle that ended does nothing.
                                if (!weak_system.expired()) {
                                    body(*raw, gain, count);
                                }
                            },
                            {}));
        if (wait_after_each) {
            chain = chain->push(facade->wait_time(0.0));
        }
    }
    return true;
}

void run_youkon(system_t& system, gain_t gain, std::uint32_t count) {
    youkon_event(system, gain.first, count);
}
// The count is dropped: two equal kotodama on one cell make one event that shows a single gain.
void run_kotodama(system_t& system, gain_t gain, std::uint32_t) {
    kotodama_event(system, gain.first, gain.second);
}
void run_capture(system_t& system, gain_t gain, std::uint32_t) {
    capture_event(system, gain.first, gain.second);
}

// Copied into a string of its own, so the result does not depend on the temporary that the view
// comes from.
std::u16string group_text(std::int32_t group) {
    return std::u16string(bttext::wide_text(bttext::find(group, 0)).view());
}

std::uint64_t act_serial(const system_t& system) {
    return system.globals != nullptr ? system.globals->kept.act_serial : 0;
}

}  // namespace

// With width 10 and height 8, index 23 gives {3, 2} and index 80 is unset.
Interface::grid_cell_t spirit_cell(const system_t& system, std::int32_t index) {
    const stratum::implement_t* grid =
        system.floor != nullptr ? system.floor->implementation() : nullptr;
    // 64-bit sides keep the product below from overflowing for 32-bit sizes. A missing floor
    // counts as width 0.
    const std::int64_t width = grid != nullptr ? grid->width() : 0;
    const std::int64_t height = grid != nullptr ? grid->height() : 0;
    // Negative is unset too: a saved list may hold any int32.
    if (index < 0 || width <= 0 || index >= width * height) {
        return {};
    }
    return {static_cast<std::int32_t>(index % width), static_cast<std::int32_t>(index / width)};
}

bool present_youkon(system_t& system) {
    game_link_t* game = system.game();
    if (game == nullptr) {
        return false;
    }
    // Needs both records: the key base comes from the first, the step map from the second.
    std::deque<gain_t> gains = take_youkon(game->dungeon(), game->dungeon2_for_change());
    return queue_events(system, std::move(gains), u"youkon", run_youkon, false);
}

bool present_kotodama(system_t& system) {
    game_link_t* game = system.game();
    if (game == nullptr) {
        return false;
    }
    return queue_events(system, take_kotodama(game->dungeon2_for_change()), u"kotodama",
                        run_kotodama, false);
}

bool present_captures(system_t& system) {
    game_link_t* game = system.game();
    if (game == nullptr) {
        return false;
    }
    return queue_events(system, take_captures(game->dungeon2_for_change()), u"capture", run_capture,
                        true);
}

void youkon_event(system_t& system, std::int32_t cell, std::uint32_t count) {
    std::u16string text;
    if (count == 1) {
        text = group_text(one_youkon_group);
    } else {
        bttext::message_t message(group_text(youkon_count_group));
        char16_t number[1024];
        // On failure the buffer is cut to an empty string, so the message never reads unset
        // characters.
        if (FormatWide(number, u"%u", count) < 0) {
            LogPrintfW(u"battle screen: the youkon count does not format");
            number[0] = u'\0';
        }
        message.replace(number_tag, std::u16string_view(number));
        text = message.text();
    }
    if (Interface::interface_t* facade = system.interface_view; facade != nullptr) {
        facade->sub_container()
            ->push(facade->wait_time(event_pause))
            ->push(Interface::make_log_callback(facade->state(), act_serial(system),
                                                Interface::hud_text_t(text.c_str())))
            ->push(Interface::make_youkon_pop_callback(facade->state(), spirit_cell(system, cell)));
    }
    // Set with or without a facade, and without waiting for the nodes pushed above. "BtlArg0" is
    // left as it was.
    SetScriptVar("BtlArg1", static_cast<std::int32_t>(count));
}

void kotodama_event(system_t& system, std::int32_t kotodama, std::int32_t cell) {
    bttext::message_t message(group_text(kotodama_text_group));
    message.set_by_id(kotodama);
    // Unsigned, so that the shift below brings in zeros even for a negative value.
    const auto id = static_cast<std::uint32_t>(kotodama);
    if (Interface::interface_t* facade = system.interface_view; facade != nullptr) {
        facade->sub_container()
            ->push(facade->wait_time(event_pause))
            ->push(Interface::make_log_callback(facade->state(), act_serial(system),
                                                Interface::hud_text_t(message.text().c_str())))
            ->push(Interface::make_kotodama_pop_callback(facade->state(), id,
                                                         spirit_cell(system, cell)));
    }
    SetScriptVar("BtlArg0", static_cast<std::int32_t>(id & 0xFFFFu));
    // For 0x00300012, "BtlArg0" is 18 and "BtlArg1" is 3. Bits 16 to 19 and 24 upwards reach
    // neither variable.
    SetScriptVar("BtlArg1", static_cast<std::int32_t>((id >> 20) & 15u));
}

// Pushes no pause and no log line of its own; the spacing between captures comes from the waits
// that queue_events adds.
void capture_event(system_t& system, std::int32_t unit_id, std::int32_t cell) {
    if (Interface::interface_t* facade = system.interface_view; facade != nullptr) {
        facade->sub_container()->push(Interface::make_capture_pop_callback(
            facade->state(), unit_id, spirit_cell(system, cell)));
    }
    SetScriptVar("BtlArg0", unit_id);
}

}  // namespace tavrin::battle
