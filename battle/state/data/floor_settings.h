#pragma once

// The floor's rule switches: four base flag words and timed modifiers
// combined into one flag word, and the owned states of the alert, the
// silence ("anacoustic"), the loss, the darkness and the stopped world.
//
// Invariant: words[0] (the combined word) is the OR of the four base words
// and of every modifier's flag word. Every writer of a base word or of the
// modifier list calls recompute_flags.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tavrin::battle {

// A timed modifier: its id (turns in the turn rules) and its flag word.
struct floor_modifier_t {
    std::int32_t id = 0;
    std::uint32_t flags = 0;

    friend bool operator==(const floor_modifier_t&, const floor_modifier_t&) = default;
};

// The alert and the silence: steps left, interval factor, count bonus.
struct alert_state_t {
    std::int32_t level = 0;
    float factor = 0.0f;
    std::int32_t extra = 0;
};

struct loss_state_t {
    std::int32_t turns = 0;
};

// The darkness pair {friendly side, hostile side}.
struct darkness_state_t {
    float friendly_side = 0.0f;
    float hostile_side = 0.0f;
};

struct world_stop_state_t {
    std::int32_t turns = 0;
    std::int32_t second = 0;
    std::int32_t handle = 0;
    // The slot the presentation fills with the stopped world's effect; the
    // effect lives as long as the state does. Not saved.
    std::shared_ptr<std::shared_ptr<void>> effect;
};

struct floor_settings_t {
    // Base word 1: the seven rule bits a flagged difficulty sets.
    static constexpr std::uint32_t difficulty_bits = 0x7F;

    // All words zero; with `difficulty_flag` (bit 0 of the difficulty
    // record's flag word) base word 1 holds difficulty_bits.
    explicit floor_settings_t(bool difficulty_flag = false);
    floor_settings_t(const floor_settings_t&) = delete;
    floor_settings_t& operator=(const floor_settings_t&) = delete;

    // words[0] := base words 1 to 4 | every modifier's flags.
    void recompute_flags();

    std::uint32_t combined() const { return (*words)[0]; }
    // Base word n, 1 to 4.
    std::uint32_t& base(std::size_t n) { return (*words)[n]; }
    std::uint32_t base(std::size_t n) const { return (*words)[n]; }

    // [0] combined, [1] to [4] base words 1 to 4.
    std::unique_ptr<std::array<std::uint32_t, 5>> words;
    // Saved as "gacnd".
    std::vector<floor_modifier_t> modifiers;
    // Saved in "general".
    std::uint8_t switch_byte = 0;
    // Saved as "alert", "anacoustic", "loss", "dkfh" and "stw"; null while
    // the state is not active.
    std::unique_ptr<alert_state_t> alert;
    std::unique_ptr<alert_state_t> anacoustic;
    std::unique_ptr<loss_state_t> loss;
    std::unique_ptr<darkness_state_t> darkness;
    std::unique_ptr<world_stop_state_t> world_stop;
    // Saved in "general"; integer variable 25 mirrors whether it is not 0.
    std::int32_t counter = 0;
    std::int32_t value = 0;
    // Units share the common passives of group 0x2400002F.
    bool common_passives = false;
    // The floor's sight radius; below 3 the player sees the default 2.
    std::int32_t sight = 0;
    // The bogey-block word: non-zero keeps the bogey and the companions from
    // their skills and keeps companions still beside their leader.
    std::uint32_t bogey_block = 0;
};

}  // namespace tavrin::battle
