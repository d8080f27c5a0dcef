#pragma once

// What a battle system asks of the saved game data while it is made and
// destroyed. The battle's installation implements it on the program's game
// data; the battle kit implements it in memory.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrin::info {
struct difficultyinf_t;
}

namespace tavrin::battle {

class game_link_t {
public:
    virtual ~game_link_t() = default;

    // The integer variables; one beyond the end reads 0.
    virtual std::size_t int_value_count() const = 0;
    virtual std::int32_t int_value(std::size_t n) const = 0;
    // Grows the array as needed; the variables' saved form is dropped.
    virtual void set_int_value(std::size_t n, std::int32_t value) = 0;
    // The difficulty record of the script variable "Difficulty" (0 when the
    // variable does not exist); never null.
    virtual const info::difficultyinf_t* difficulty() = 0;
    // The player record's best level.
    virtual std::int32_t player_best_level() const = 0;
    // How many players have entered the party.
    virtual std::size_t entered_player_count() const = 0;
    // Empties the saved battle document that a load kept.
    virtual void clear_battle_document() = 0;
    // The latest result becomes "no result"; equipment-derived data is
    // dropped.
    virtual void reset_latest_result() = 0;
    // The scenario label of the last save (UTF-8; empty without one).
    virtual std::string saved_label() = 0;
    // Loads the dungeon record and drops its saved form.
    virtual void touch_dungeon_record() = 0;
    // Loads the set of active companions ("avalet") and drops its saved form.
    virtual void touch_active_valets() = 0;
    // Adds a companion id to that set.
    virtual void add_active_valet(std::int32_t id) = 0;
};

}  // namespace tavrin::battle
