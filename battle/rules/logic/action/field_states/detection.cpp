/*
 * Changes what the floor reveals to the player and puts those changes into the act. The detector
 * and the jamming edit the same two stores, base word 2 for lasting flags and the modifier list
 * for timed ones, then recompute the combined word and send it as a marker. The detector goes on
 * to sight, hidden traps and a log line built from the kind names. The retreat touches none of
 * this: it records a result and ties the running frame to a handle given to the presentation.
 */
#include "battle/rules/logic/action/field_states/detection.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/string.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/result_record.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "platform/format.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

namespace {

// Byte offsets into the effect row; the jamming reads its flags from the same place as the
// detector.
constexpr std::size_t detect_flags_offset = 32;
constexpr std::size_t detect_turns_offset = 36;
constexpr std::size_t detect_sight_offset = 40;
// The largest 32-bit value, so the detector's "less than" test sends every other turn count to the
// timed list.
constexpr std::int32_t detect_lasting = 0x7FFFFFFF;
// A sentinel of its own, since a sight of 0 in the row is a real value that gets stored.
constexpr std::int32_t detect_sight_unchanged = static_cast<std::int32_t>(0x80000000u);
constexpr std::uint32_t detect_fixed_line_bit = 0x01;
constexpr std::uint32_t detect_trap_bit = 0x08;
constexpr std::uint32_t detect_fifth_bit = 0x10;
// Group-2 keys of the detector's log line.
constexpr std::int32_t detect_fixed_key = 7;
constexpr std::int32_t detect_list_key = 292;
// Group-0 keys of the kind names and of the joining formats.
constexpr std::int32_t detect_pair_key = 303;
constexpr std::int32_t detect_fold_key = 304;
constexpr std::int32_t detect_last_key = 305;
constexpr std::int32_t retreat_result = 1;

// Pairs one detection bit with the group-0 key of its name.
struct detect_kind_t {
    std::uint32_t bit;
    std::int32_t key;
};
// The naming order.
constexpr std::array<detect_kind_t, 6> detect_kinds = {
    {{0x02, 306}, {0x04, 307}, {0x10, 309}, {0x08, 308}, {0x20, 310}, {0x40, 311}}};

std::u16string group0_text(std::int32_t key) {
    return std::u16string(bttext::wide_text(bttext::find(0, key)).view());
}

// The format of group-0 `key` with two texts, cut at the limit.
// Mended: these formats come from data and were run through printf into
// fixed halves of one buffer; the typed formatter never reads an argument
// that was not passed, and each result is a string of its own.
std::u16string join_kinds(std::int32_t key, const std::u16string& first,
                          const std::u16string& second) {
    const std::u16string format = group0_text(key);
    const platform::format_arg args[] = {platform::format_arg(std::u16string_view(first)),
                                         platform::format_arg(std::u16string_view(second))};
    // One unit more than the limit leaves room for the terminator, which the resize below cuts off
    // again.
    std::u16string out(detected_kinds_limit + 1, u'\0');
    const int written = platform::vformat_to(out.data(), out.size(), format, args);
    // A negative count is taken as a text that filled the buffer, so the result keeps the limit's
    // length.
    out.resize(written >= 0 ? static_cast<std::size_t>(written) : detected_kinds_limit);
    return out;
}

// Appends the update_marker_t of a detection change: the combined word and
// the dungeon's marker-display bit.
void add_detection_marker(state_t& system, act::action_t& act) {
    game_link_t* game = system.game();
    // Without a game link the marker is still added, with its display argument 0.
    const bool marker = game != nullptr && data::marker_display(game->dungeon());
    act.add_update_marker(static_cast<gameid::UNIT_ID>(system.floor_settings.combined()), 1,
                          marker ? 1 : 0);
}

}  // namespace

std::optional<std::u16string> detected_kinds_text(std::uint32_t flags) {
    // Flags 0x18 are reduced to 0x08, so only the name of key 308 appears. This is a local copy;
    // the floor keeps both bits.
    if ((flags & detect_trap_bit) != 0) {
        flags &= ~detect_fifth_bit;
    }
    std::vector<std::u16string> names;
    for (const detect_kind_t& kind : detect_kinds) {
        if ((flags & kind.bit) == 0) {
            continue;
        }
        if (const bttext::text_t* text = bttext::find(0, kind.key)) {
            names.emplace_back(bttext::wide_text(text).view());
        }
    }
    // Reached with names empty either when no kind bit is set or when none of the set kinds has a
    // text.
    if (names.empty()) {
        return std::nullopt;
    }
    if (names.size() == 1) {
        // A lone name does not pass through join_kinds, so the limit has to be applied here.
        std::u16string only = std::move(names.front());
        if (only.size() > detected_kinds_limit) {
            only.resize(detected_kinds_limit);
        }
        return only;
    }
    if (names.size() == 2) {
        return join_kinds(detect_pair_key, names[0], names[1]);
    }
    std::u16string acc = names.front();
    if (acc.size() > detected_kinds_limit) {
        acc.resize(detected_kinds_limit);
    }
    // The last name is left for the closing format. With names A, B, C and D the loop folds in B,
    // then C, and the return joins D; with three names it runs once.
    for (std::size_t i = 1; i + 1 < names.size(); ++i) {
        acc = join_kinds(detect_fold_key, acc, names[i]);
    }
    return join_kinds(detect_last_key, acc, names.back());
}

detector_t::~detector_t() = default;

// Stores the row's flags, then updates marker, sight, traps and log in that order. It answers true
// whenever there is a battle state, even if no trap was hidden and no line was written.
bool detector_t::global_before_compute(target_list_t&) {
    if (system == nullptr) {
        return false;
    }
    floor_settings_t& settings = system->floor_settings;
    const std::uint32_t flags = row->u32_at(detect_flags_offset);
    const std::int32_t turns = row->i32_at(detect_turns_offset);
    // A row with 10 turns adds a modifier of its own beside those already there; turns of
    // 0x7FFFFFFF set the bits in the base word instead, which carries no turn count.
    if (turns < detect_lasting) {
        settings.modifiers.push_back({turns, flags});
    } else {
        settings.base(2) |= flags;
    }
    // Must come before the marker, which sends the combined word.
    settings.recompute_flags();
    add_detection_marker(*system, *act);
    const std::int32_t sight = row->i32_at(detect_sight_offset);
    // A row that names the current radius skips the whole block, so the status is not marked as
    // changed for nothing.
    if (sight != detect_sight_unchanged && sight != settings.sight) {
        settings.sight = sight;
        if (game_link_t* game = system->game()) {
            // The cached radius belongs to the old sight, so it is cleared before the status
            // change is announced.
            game->status().cached_sight_radius = 0;
            game->status_changed();
        }
        if (user->unit != nullptr && system->globals != nullptr) {
            system->globals->per_battle.moved_units.push_back(user->unit->shared_unit());
        }
    }
    if ((flags & detect_trap_bit) != 0 && system->lowers != nullptr) {
        // Refreshed before the copy is taken, so the walk sees the entries as the refresh leaves
        // them.
        system->lowers->refresh();
        // A copy: the walk must not depend on the list staying as it is.
        std::vector<lower_ptr> objects;
        for (const lower_list_t::entry_t& entry : system->lowers->entries()) {
            objects.push_back(entry.object);
        }
        bool first = true;
        for (const lower_ptr& object : objects) {
            auto* trap = dynamic_cast<unit::ltrap_t*>(object.get());
            // Traps already in view are passed over and get no suborder.
            if (trap == nullptr || !trap->hidden) {
                continue;
            }
            trap->hidden = false;
            auto ignite = std::make_unique<act::ignite_actor_t>();
            ignite->unit = static_cast<gameid::UNIT_ID>(trap->serial);
            ignite->first_flag = true;
            // True for the first uncovered trap alone: three hidden traps give true, false, false.
            ignite->second_flag = first;
            act->push_suborder(std::move(ignite));
            first = false;
        }
    }
    std::u16string text;
    // The fixed line wins over the names: flags 0x09 still uncover traps but log only the text of
    // key 7.
    if ((flags & detect_fixed_line_bit) != 0) {
        text = bttext::plain_text(detect_fixed_key, 0);
    } else if (const std::optional<std::u16string> kinds = detected_kinds_text(flags);
               kinds.has_value() && !kinds->empty()) {
        bttext::message_t message(bttext::plain_text(detect_list_key, 0));
        message.set_str(basic_string_t<char16_t>(std::u16string_view(*kinds)));
        text = message.str();
    }
    // Flags that name no kind leave the text empty, and an empty log line is not added.
    if (!text.empty()) {
        act->add_show_log4_moved(act::log_text_t(std::u16string_view(text)));
    }
    return true;
}

jamming_t::~jamming_t() = default;

// Takes the row's flags out of both stores, so that neither can bring them back at the next
// recompute.
bool jamming_t::global_before_compute(target_list_t&) {
    if (system == nullptr) {
        return false;
    }
    floor_settings_t& settings = system->floor_settings;
    const std::uint32_t flags = row->u32_at(detect_flags_offset);
    settings.base(2) &= ~flags;
    std::vector<floor_modifier_t>& modifiers = settings.modifiers;
    for (auto it = modifiers.begin(); it != modifiers.end();) {
        // Clearing 0x08 leaves a modifier of 0x0C with 0x04 and its remaining turns, while a
        // modifier of 0x08 becomes 0 and is removed.
        it->flags &= ~flags;
        // Erasing invalidates the iterator, so the walk continues from the one that erase returns.
        it = it->flags == 0 ? modifiers.erase(it) : it + 1;
    }
    settings.recompute_flags();
    add_detection_marker(*system, *act);
    return true;
}

retreat_t::~retreat_t() = default;

// Works without reading the row; apart from the missing battle state nothing makes it answer
// false.
bool retreat_t::global_before_compute(target_list_t&) {
    if (system == nullptr) {
        return false;
    }
    // Only a result of -1 is replaced, so an outcome recorded earlier stands.
    if (game_link_t* game = system->game();
        game != nullptr && game->latest_result_for_change().result == -1) {
        game->latest_result_for_change().result = retreat_result;
    }
    auto handle = std::make_shared<std::int32_t>(0);
    // The frame keeps running while the presentation holds the handle.
    system->keep_running_while(std::weak_ptr<void>(handle));
    // Moved last, after the weak pointer was taken: the act now holds the only strong reference,
    // and the wait ends once that is released.
    act->add_discard_object7(std::move(handle));
    return true;
}

}  // namespace tavrin::battle::logic
