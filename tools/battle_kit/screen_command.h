#pragma once

// The commands a headless battle screen takes, one per input moment at
// which the player may act, in the order given:
//
//   walk D          a move step toward direction D (0..7 the eight ways,
//                   8 and above up to 15: a step without a move)
//   wait            a wait step facing where the player faces
//   attack          the basic attack where the player faces
//   use-skill ID D  the skill ID (decimal or 0x hex) toward direction D
//   use-item I      the bag entry at index I
//   menu-use I      the bag menu's use of the entry at index I (through the
//                   battle's game-data interface)
//   menu-throw I M  the bag menu's throw of the entry at index I with
//                   release mode M (0, 1 or 2)
//   pickup on|off   whether stepping on an item picks it up
//
// A list holds commands separated by ';' or line breaks; blanks around
// them are ignored, an empty entry is not a command. A malformed command
// is an error naming it: nothing of the list is taken.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace battle_kit {

enum class command_kind_t : std::uint8_t {
    walk,
    wait,
    attack,
    use_skill,
    use_item,
    pickup,
    menu_use,
    menu_throw,
};

struct screen_command_t {
    command_kind_t kind = command_kind_t::wait;
    // walk: direction; use-skill: skill id; use-item, menu-use, menu-throw:
    // bag index; pickup: 1 on.
    std::int32_t first = 0;
    // use-skill: direction; menu-throw: release mode.
    std::int32_t second = 0;

    friend bool operator==(const screen_command_t&, const screen_command_t&) = default;
};

// The highest direction a walk accepts.
inline constexpr std::int32_t walk_direction_limit = 15;

// One command; false with `error` set ("malformed command \"TEXT\": WHY").
bool parse_screen_command(std::string_view text, screen_command_t& out, std::string& error);
// A whole list; false with `error` naming the first bad entry (1-based)
// and `out` left empty.
bool parse_screen_commands(std::string_view text, std::vector<screen_command_t>& out,
                           std::string& error);
// The command as the list writes it ("use-skill 0x10000001 2").
std::string command_text(const screen_command_t& command);

}  // namespace battle_kit
