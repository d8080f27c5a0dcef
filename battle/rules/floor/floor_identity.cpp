/*
 * Turns a floor serial or stage id into what the battle asks about it: mode values, a terrain
 * value, a display name. init_floor is the one function here that writes; it sets the mode values,
 * looks the record up and hands it to commit_floor, which fills the integer variables. The queries
 * go back to the tables on each call and keep nothing in between. floor_name_ex also reads
 * variable 6, so it joins the asked floor's stage name with the entry word of the current floor.
 * get_opposite_dir stands apart and works on geometry.
 */
#include "battle/rules/floor/floor_identity.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "base/log.h"
#include "battle/rules/floor/floor_loading.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "field/floor/direction.h"
#include "field/floor/grid.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/floors.h"
#include "gamedata/tables/tables.h"
#include "platform/format.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {
namespace {

// Where init_floor reports from, in the "file(line): error: " form of the
// game's readers; the line is a fixed part of the message.
constexpr char floor_error_source[] = "battle\\btSystem";
constexpr int floor_error_line = 1240;

constexpr std::uint32_t stage_08 = 0x25100008u;
constexpr std::uint32_t stage_09 = 0x25100009u;
constexpr std::uint32_t stage_0a = 0x2510000Au;

constexpr std::int32_t name_group = 1;
constexpr std::int32_t format_group = 0;
constexpr std::int32_t marked_name_key = 128;
constexpr std::int32_t extended_name_key = 124;

bool is_stage_id(std::int32_t value) {
    // The cast to unsigned makes the shift bring in zeros: 0x25100008 gives 0x25, while a small
    // serial such as 12 gives 0.
    return (static_cast<std::uint32_t>(value) >> 24) == 0x25u;
}

std::int32_t mode_of_stage(std::uint32_t stage) {
    switch (stage) {
        case stage_08:
        case stage_09:
            return 1;
        case stage_0a:
            return 3;
        default:
            return 0;
    }
}

// Finer than mode_of_stage: 0x25100008 and 0x25100009 share mode 1 but get 1 and 2 here. Both
// switches must list the same stages, or a floor with a mode would end up with difficulty 0.
std::int32_t difficulty_of_stage(std::uint32_t stage) {
    switch (stage) {
        case stage_08:
            return 1;
        case stage_09:
            return 2;
        case stage_0a:
            return 3;
        default:
            return 0;
    }
}

// The stage's name (group 1, keyed by the stage id); empty when absent.
std::u16string stage_name(const info::floorinf_t& record) {
    const bttext::text_t* name = bttext::find(name_group, record.stage_id());
    return name != nullptr ? std::u16string(name->wide().c_str()) : std::u16string();
}

}  // namespace

std::int32_t init_floor(game_link_t& game, std::int32_t floor, std::int32_t mode_switch,
                        std::int32_t parameter, bool flag) {
    // 1.
    std::int32_t mode = 0;
    if (mode_switch != 0) {
        std::int32_t stage = floor;
        bool found = true;
        // A stage id is used as it stands; a serial needs its record to reach the stage. An
        // unknown serial leaves the mode at 0.
        if (!is_stage_id(floor)) {
            const info::floorinf_t* record = info::find_floorinf_by_serial(floor);
            found = record != nullptr;
            stage = found ? record->stage_id() : 0;
        }
        if (found) {
            mode = mode_of_stage(static_cast<std::uint32_t>(stage));
        }
    }
    // 2.
    game.set_mode_globals(mode, mode != 0 ? 1 : 0, parameter, flag);
    // 3.
    const info::floorinf_t* record = info::find_floorinf_by_serial(floor);
    // The mode values set above stay changed on this path, while the floor variables are not
    // written.
    if (record == nullptr) {
        LogPrintf("%s(%d): error: floor not found. 0x%x", floor_error_source, floor_error_line,
                  static_cast<std::uint32_t>(floor));
        return 0;
    }
    // 4.
    if (mode != 0) {
        // The first call could pass just 0 or 1 as the difficulty. For stage 0x2510000A this one
        // turns mode 3 with difficulty 1 into mode 3 with difficulty 3.
        game.set_mode_globals(mode,
                              difficulty_of_stage(static_cast<std::uint32_t>(record->stage_id())),
                              parameter, flag);
    }
    // 5.
    commit_floor(game, *record);
    return record->stage_id();
}

std::int32_t find_entry_floor_serial(std::int32_t value) {
    return info::entry_floor_serial(value);
}

std::uint32_t terrain_value(std::int32_t serial) {
    const info::floorinf_t* record = info::find_floorinf(serial);
    if (record == nullptr) {
        return 0;
    }
    const auto stage = static_cast<std::uint32_t>(record->stage_id());
    // 0x25100008 has 1 in bits 20-23 and goes on to the field's terrain; 0x25000008 would be
    // returned unchanged.
    if ((stage & 0x00F00000u) == 0) {
        return stage;
    }
    return floor_terrain(*record).terrain();
}

std::u16string floor_name(std::int32_t serial) {
    const info::floorinf_t* record = info::find_floorinf(serial);
    if (record == nullptr) {
        return {};
    }
    std::u16string name = stage_name(*record);
    if (name.empty()) {
        return name;
    }
    // The flags come from the table's record and not from variable 6, so the name does not depend
    // on which floor is current.
    const std::uint16_t flags = floor_flag_word(record->floor_word());
    if ((flags & 0x0100u) != 0 && (flags & 0x4000u) == 0) {
        if (const bttext::text_t* format = bttext::find(format_group, marked_name_key)) {
            return platform::format(format->wide().c_str(), name);
        }
    }
    return name;
}

std::u16string floor_name_ex(const game_link_t& game, std::int32_t serial) {
    const info::floorinf_t* record = info::find_floorinf(serial);
    if (record == nullptr) {
        return {};
    }
    std::u16string name = stage_name(*record);
    if (name.empty()) {
        return name;
    }
    const auto v = static_cast<std::uint32_t>(game.int_value(entry_word_var));
    // For v = 0x0003000C the kind is 3, the key 127 and the floor number 12. Kind 4 reaches key
    // 128, the text floor_name uses for marked floors, so a change to that text shows in both.
    const auto key = extended_name_key + static_cast<std::int32_t>((v >> 16) & 0xFFu);
    const bttext::text_t* format = bttext::find(format_group, key);
    if (format == nullptr) {
        return name;
    }
    return platform::format(format->wide().c_str(), name, static_cast<std::int32_t>(v & 0xFFFFu));
}

std::int32_t get_opposite_dir(state_t* battle, std::int32_t x, std::int32_t z,
                              std::int32_t unit_id) {
    if (battle == nullptr) {
        return 4;
    }
    const std::shared_ptr<unit::player_unit_t> player = battle->get_player();
    if (player == nullptr) {
        return 4;
    }
    // 2. The script's cell in grid units; the unset value stays unset.
    constexpr auto unset = static_cast<std::int32_t>(0x80000000u);
    const auto grid = [](std::int32_t v) {
        // NaN lets an unset cell pass through the sums below without a branch of its own. The
        // addition is done in 64 bits because v + 2 would overflow near the top of the 32-bit
        // range.
        return v == unset ? std::numeric_limits<float>::quiet_NaN()
                          : static_cast<float>(static_cast<std::int64_t>(v) + 2);
    };
    stratum::point_t p{grid(x), grid(z)};
    // 3.
    if (const info::unitinf_t* record = info::find_unitinf(unit_id)) {
        // Moves the point from the first cell to the footprint's centre: a footprint of 3 adds
        // 1.0, one of 2 adds 0.5. A stored 0 counts as 1 and adds nothing.
        const float h = static_cast<float>(std::max(record->footprint(), 1) - 1) * 0.5f;
        p.x += h;
        p.y += h;
    }
    // 4, 5.
    const stratum::point_t c = stratum::rect_center(player->area());
    const float dx = c.x - p.x;
    const float dy = c.y - p.y;
    float angle = std::numeric_limits<float>::quiet_NaN();
    // atan2(0, 0) would give an ordinary 0, so coinciding points must keep the NaN. The quarter
    // turn puts angle 0 at smaller y: with dx 0 and dy -1, atan2 gives -pi/2 and the sum is 0.
    if (!(dx == 0.0f && dy == 0.0f)) {
        angle = std::atan2(dy, dx) + std::numbers::pi_v<float> / 2.0f;
    }
    // 6.
    return stratum::angle_direction(angle);
}

}  // namespace tavrin::battle
