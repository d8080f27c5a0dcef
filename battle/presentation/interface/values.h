#pragma once

// The small value records that the facade's operations take and answer:
// grid cells and rectangles, floor points, fade timings, aura descriptors,
// result entries and the like. Plain data, copied into the nodes that the
// operations build.

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

#include "gamedata/common/game_ids.h"

namespace tavrin::Interface {

using unit_t = gameid::UNIT_ID;

// The unset grid coordinate.
inline constexpr std::int32_t kUnsetCoordinate = static_cast<std::int32_t>(0x80000000u);

// A grid cell {x, y}; kUnsetCoordinate in a coordinate means unset.
struct grid_cell_t {
    std::int32_t x = kUnsetCoordinate;
    std::int32_t y = kUnsetCoordinate;
    friend bool operator==(const grid_cell_t&, const grid_cell_t&) = default;
};

// A cell rectangle with exclusive ends.
struct grid_rect_t {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    friend bool operator==(const grid_rect_t&, const grid_rect_t&) = default;
};

// One target of a single effect: the unit and its cell area, 20 bytes a
// record, as the effect player reads a list of them.
struct singly_target_t {
    unit_t unit = 0;
    grid_rect_t area;
};
static_assert(sizeof(singly_target_t) == 20);

// A point on the floor in cell units (fractional cells).
struct floor_point_t {
    float x = 0.0f;
    float y = 0.0f;
};

// How a show or hide fades: mode 0, the payload's first byte is an at-once
// flag; mode 1, the payload is a duration in seconds (a double; <= 0 is at
// once); any other mode, the default duration.
struct fade_timing_t {
    std::uint8_t payload[8] = {};
    std::uint8_t mode = 0;

    static fade_timing_t at_once(bool flag) {
        fade_timing_t t;
        t.payload[0] = flag ? 1 : 0;
        t.mode = 0;
        return t;
    }
    static fade_timing_t seconds(double duration) {
        fade_timing_t t;
        std::memcpy(t.payload, &duration, sizeof duration);
        t.mode = 1;
        return t;
    }
    static fade_timing_t by_default() {
        fade_timing_t t;
        t.mode = 2;
        return t;
    }
    double duration() const {
        double d = 0.0;
        std::memcpy(&d, payload, sizeof d);
        return d;
    }
};

// An aura descriptor: kind 0 is none.
struct aura_t {
    std::int32_t kind = 0;
    float a = 1.0f;
    float b = 1.0f;
};

// A change of a living actor's appearance.
struct modify_t {
    std::int32_t actor_id = 0;  // row of the actor table
    float size = 1.0f;
    float opacity = 1.0f;
    // The marker shown over the actor.
    std::int32_t category = 0;
    // The shape's form flag.
    bool flag = false;
};

// Where a step returns to and which way it faces at the end.
struct step_final_t {
    floor_point_t point;
    std::int32_t direction = -1;
};

// The five timing points of a puppet motion, in seconds from its start.
using motion_points_t = std::array<double, 5>;

// {width, height} of an actor (Part of the actor geometry).
struct extent_t {
    float width = 0.0f;
    float height = 0.0f;
};

// The newest live companion (bogey) connection: its lead's actor-table id,
// the lead's unit and the bogey's unit; all 0 when none lives.
struct companion_t {
    std::int32_t race = 0;
    unit_t unit = 0;
    unit_t accompanied = 0;
};

// A valet's order record.
// The player's figures the cockpit shows: level, HP, MP and fullness with
// their maxima.
struct cockpit_figures_t {
    std::int32_t level = 0;
    double hp = 0.0;
    double max_hp = 0.0;
    std::int32_t mp = 0;
    std::int32_t max_mp = 0;
    std::int32_t fullness = 0;
    std::int32_t max_fullness = 0;

    friend bool operator==(const cockpit_figures_t&, const cockpit_figures_t&) = default;
};

struct valet_order_t {
    std::uint32_t key = 0;
    bool flag = false;
};

// A voiced result: who speaks, a further selector (low 8 bits), and the kind
// of result (0: nothing to say).
struct result_entry_t {
    std::int32_t speaker = 0;
    std::int32_t variant = 0;
    std::int32_t kind = 0;
};

// Who answers a line of a given kind, and with what kind of line.
struct answer_t {
    std::int32_t speaker = 0;
    std::int32_t kind = 0;
};
using answers_t = std::map<std::int32_t, answer_t>;

// A unit's voice set: a signed key to two signed values, handed on unchanged
// to the voice operations.
using voice_units_t = std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>>;

// The volume of an effect target, world units.
struct rs_volume_t {
    float radius = 2.5f;
    float height = 7.5f;
};

// The four moments of a table effect, seconds: travel, hit, second, end.
struct effect_moments_t {
    double travel = 0.0;
    double hit = 0.0;
    double second = 0.0;
    double end = 0.0;
};

// The source of a table effect.
struct effect_source_t {
    grid_rect_t rect;
    std::int32_t kind = 0;    // the source's kind id
    std::uint32_t state = 0;  // its state flag word
};

// A puppet face: the face number and its flag.
struct face_t {
    std::int32_t face = 0;
    bool flag = false;
};

}  // namespace tavrin::Interface
