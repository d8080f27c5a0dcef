#pragma once

// The effect table's presentation: the moments of a row, the point pairs
// of its entries, the request every entry fills, and the spawning of the
// entries in their order with one of them sounding.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "base/math/d3dx_math.h"
#include "battle/presentation/interface/effect/effect_env.h"
#include "battle/presentation/interface/effect/effect_rows.h"
#include "battle/presentation/interface/values.h"
#include "device/effect_request.h"

namespace tavrin::Interface {

// With flags A 1: k = (distance from the source rectangle's centre to the
// target, in cells) x T0 and the moments (k, T1 + k, T2 + k, T3 + k);
// otherwise (T0, T1, T2, T3).
effect_moments_t effect_timing(const effectinf_t& row, const grid_rect_t& source,
                               floor_point_t target);

// The main point nearest to the source rectangle's centre (squared
// distance, the first of equals), or the centre without points.
floor_point_t nearest_point(const grid_rect_t& source, const std::vector<floor_point_t>& points);

// What a row's pairs are built from.
struct effect_targets_t {
    const grid_rect_t* source = nullptr;
    std::int32_t direction = 0;
    std::vector<floor_point_t> main_points;
    std::vector<floor_point_t> secondary_points;
    std::vector<grid_cell_t> cells;
    // The height factor of flags C 16 (the source actor's row height, or
    // configuration cell 77).
    float row_height = 1.0f;
};

// A (source-side, target-side) pair of world points, swapped under A 2.
using effect_pair_t = std::pair<D3DXVECTOR3, D3DXVECTOR3>;

// The pairs of the row: one for the source alone (A 16), else one per cell
// (B 16), secondary point (B 32) or main point, in list order. NaN offsets,
// angles and heights count 0.
std::vector<effect_pair_t> effect_pairs(const effectinf_t& row, const effect_targets_t& targets);

// The values that fill each entry's request.
struct effect_template_t {
    tavrin::effect::EffectRequest request;  // number, parameters, scale
    float default_angle = 0.0f;
    float angle_offset = 0.0f;
    float z_offset = 0.0f;
    std::uint8_t flags_a = 0;
    std::uint8_t flags_b = 0;
    std::uint8_t flags_c = 0;
};

// The request template: parameter 1 from B 4 (0), C 2 (player id), B 2
// (player id rounded down to tens), A 8 (the first moment) or the row;
// parameter 2 from C 4 (20 for id 10, 10 for id 20, else 0; the id rounded
// under C 8) or the row; A 64 / A 128 make them integers. Scale = row scale
// (NaN: 1) x the source width under A 4.
effect_template_t effect_template(const effectinf_t& row, const grid_rect_t& source,
                                  std::int32_t direction, std::int32_t player_kind,
                                  double first_moment);

// The request of one entry: position = the pair's second point, second
// point = its first, both moved by the z offset and pulled towards the
// camera eye by `pull` (the scale by the position's ratio); the angle from
// the second point to the position, or the default, plus the offset; under
// B 128 / C 1 a negative angle (in [-pi, pi)) negates parameter 1 / 2.
using pull_t = std::function<bool(D3DXVECTOR3& position, float& factor, float distance)>;
tavrin::effect::EffectRequest effect_entry(const effect_template_t& tmpl, const effect_pair_t& pair,
                                           const pull_t& pull);

// Runs the entries: without B 64 entries 2..n silently first, then entry 1
// with sound; with B 64 entry n with sound, then n-1..1 silently. The
// silent ones are followed by the immediate update.
void run_effect(const effect_env_t& env, const effect_template_t& tmpl,
                const std::vector<effect_pair_t>& pairs, const effect_source_t& source,
                const pull_t& pull);

}  // namespace tavrin::Interface
