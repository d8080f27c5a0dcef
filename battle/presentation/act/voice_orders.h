#pragma once

// Voices, sounds, log lines, single effects, effects and camera shakes.
// The top-level orders (speak_t, se_speak_t, log_t, singly_od) push after
// `after` and answer `after`, so later orders of their units start
// alongside them. The suborders take the wait of their time in the act
// (timing.h) from the act's second wait holder: the impact, the follow
// (the 0x800 anchor) or the act's end, plus an offset where they have one.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/horizontal.h"
#include "base/string.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/act/suborder.h"
#include "battle/presentation/interface/values.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::battle::act {

// The voice lines of a unit, as the facade plays them.
using voice_lines_t = std::vector<tavrin::Interface::result_entry_t>;

// Plays `voices` after `after`; a null list plays nothing.
class speak_t : public toppable_t {
public:
    speak_t(gameid::UNIT_ID key, std::int32_t wait_mode) : toppable_t(key, wait_mode) {}
    ~speak_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::shared_ptr<const voice_lines_t> voices;
};

// The sound se_key (unless empty) and the voices (unless none), both after
// `after`.
class se_speak_t : public toppable_t, public has_target_t {
public:
    se_speak_t(gameid::UNIT_ID key, std::int32_t wait_mode, gameid::UNIT_ID target)
        : toppable_t(key, wait_mode), has_target_t(target) {}
    ~se_speak_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    basic_string_t<char16_t> se_key;
    voice_lines_t voices;
};

// Adds a battle log line tagged with the act serial it belongs to, `delay`
// seconds after `after` (at once for 0.0 or less). The line is always added.
class log_t : public toppable_t {
public:
    log_t(gameid::UNIT_ID key, std::int32_t wait_mode) : toppable_t(key, wait_mode) {}
    ~log_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::uint64_t serial = 0;
    basic_string_t<char16_t> log_text;
    std::weak_ptr<const void> link;
    double delay = 0.0;
};

// A unit and its footprint (exclusive ends).
struct unit_place_t {
    gameid::UNIT_ID unit = 0;
    h_rect_t<std::int32_t> rect{};
};

// Single effect `singly_id` from the subject's footprint at the object,
// `delay` seconds after `after`.
class singly_od : public toppable_t {
public:
    singly_od(gameid::UNIT_ID key, std::int32_t wait_mode) : toppable_t(key, wait_mode) {}
    ~singly_od() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::int32_t singly_id = 0;
    unit_place_t subject;
    unit_place_t object;
    double delay = 0.0;
};

// Single effect `singly_id` at (the act's end when at_end, else the impact)
// + offset.
class singly_so : public suborder_t {
public:
    ~singly_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    std::int32_t singly_id = 0;
    unit_place_t subject;
    unit_place_t object;
    double offset = 0.0;
    bool at_end = false;
};

// A unit's flash; a single effect like any other.
class flash_unit_so : public singly_so {
public:
    ~flash_unit_so() override;
};

// Table effect `effect_id` from source_rect aimed at the centre of
// source_rect, at (the end when at_end, else the impact) + offset. The
// centre is computed on every perform; an unset rectangle aims at the unset
// cell.
class effect_so : public suborder_t {
public:
    ~effect_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    std::int32_t effect_id = 0;
    // The unit's state flag word and kind id.
    std::uint32_t flags = 0;
    std::int32_t kind_id = 0;
    std::int32_t direction = 0;
    h_rect_t<std::int32_t> source_rect{};
    // A second description of the same unit; not read.
    gameid::UNIT_ID unit = 0;
    std::int32_t unit_direction = 0;
    h_rect_t<std::int32_t> unit_rect{};
    gameid::UNIT_ID unit_again = 0;
    double offset = 0.0;
    bool at_end = false;
};

// The sound se_key at the follow (at_anchor) or the impact.
class sound_so : public suborder_t {
public:
    ~sound_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    basic_string_t<char16_t> se_key;
    float volume = 1.0f;
    bool at_anchor = false;
};

// A camera shake of `strength` for `duration` seconds that begins
// lead x duration before the follow (at_anchor) or the impact.
class shake_so : public suborder_t {
public:
    ~shake_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    double strength = 0.0;
    double duration = 0.0;
    bool at_anchor = false;
    // A share of duration.
    double lead = 0.0;
};

}  // namespace tavrin::battle::act
