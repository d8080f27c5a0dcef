// The effect table's moments, pairs, requests and spawning order.

#include "battle/presentation/interface/effect/effect_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "battle/presentation/interface/actor/motion_cmd/motion_command.h"
#include "battle/presentation/interface/effect/flash.h"
#include "battle/presentation/interface/effect/thrown.h"
#include "field/floor/grid.h"

namespace tavrin::Interface {
namespace {

using namespace effect_flags;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Keeps a blank table value out of the sums: one NaN term would turn the whole point into NaN.
float number_or_zero(float v) {
    return std::isnan(v) ? 0.0f : v;
}

stratum::point_t centre_of(const grid_rect_t& r) {
    return stratum::rect_center(stratum::cell_rect_t{r.x0, r.y0, r.x1, r.y1});
}

D3DXVECTOR3 world_at(float x, float y, float height) {
    D3DXVECTOR3 p = stratum::point_position(stratum::point_t{x, y});
    p.y = height;
    return p;
}

// Works in floor cells first: finds the angle a from source to target, shifts both ends by their
// own distance and angle relative to a, and turns them into world points last.
effect_pair_t make_pair(const effectinf_t& row, const effect_targets_t& targets, stratum::point_t t,
                        bool source_only) {
    const std::uint8_t a_flags = effect_row::flags_a(row);
    const std::uint8_t b_flags = effect_row::flags_b(row);
    stratum::point_t s = centre_of(*targets.source);
    const float source_angle = number_or_zero(effect_row::source_angle(row));
    const float source_distance = number_or_zero(effect_row::source_distance(row));
    const float target_angle = number_or_zero(effect_row::target_angle(row));
    const float target_distance = number_or_zero(effect_row::target_distance(row));
    float a = 0.0f;
    // With both distances 0 the angle is not needed and a stays 0, so a missing direction does no
    // harm to such rows.
    if (source_distance != 0.0f || target_distance != 0.0f) {
        const float dx = t.x - s.x;
        const float dy = t.y - s.y;
        // Ends closer than 0.1 cell give no dependable angle, so the facing is used instead, as it
        // is for a source-only pair.
        if (!source_only && std::sqrt(dx * dx + dy * dy) > 0.1f) {
            a = std::atan2(dy, dx);
        } else if (targets.direction >= 0 && targets.direction <= 7) {
            // Eighths of a turn, starting a quarter turn back: direction 0 gives -pi/2, 2 gives 0
            // and 4 gives pi/2.
            a = static_cast<float>(targets.direction) * (2.0f * kPi / 8.0f) - kPi / 2.0f;
        } else {
            // Without a usable direction the NaN spreads to both s and t below, even where a
            // distance is 0, since 0 times NaN is NaN.
            a = kNaN;
        }
        s.x += source_distance * std::cos(a + source_angle);
        s.y += source_distance * std::sin(a + source_angle);
        t.x += target_distance * std::cos(a + target_angle);
        t.y += target_distance * std::sin(a + target_angle);
    }
    float source_height = number_or_zero(effect_row::source_height(row)) * 5.0f;
    if ((effect_row::flags_c(row) & kC_RowHeight) != 0)
        source_height *= targets.row_height;
    const float target_height = number_or_zero(effect_row::target_height(row)) * 5.0f;
    const D3DXVECTOR3 source_point = world_at(s.x, s.y, source_height);
    D3DXVECTOR3 target_point;
    if ((b_flags & kB_Square) != 0) {
        const float b = a + target_angle;
        // Stretches the distance from a circle to a square around the source. With no extra angle,
        // distance 1 stays 1 along an axis but becomes 1 / 0.707 = 1.414 on the diagonal, which is
        // the corner (1, 1). The divisor cannot fall below about 0.707, so there is no division by
        // zero.
        const float half = target_distance / std::max(std::abs(std::cos(a)), std::abs(std::sin(a)));
        target_point = world_at(s.x + std::cos(b) * half, s.y + std::sin(b) * half,
                                target_height + source_height);
    } else {
        target_point = world_at(t.x, t.y, target_height);
    }
    // effect_entry places the effect at the second point, so an unswapped pair puts it at the
    // target and a swapped one at the source.
    if ((a_flags & kA_Swap) != 0)
        return {target_point, source_point};
    return {source_point, target_point};
}

float normalised_angle(float angle) {
    // Into [-pi, pi).
    float a = std::fmod(angle + kPi, 2.0f * kPi);
    // fmod keeps the sign of its first operand, so a negative remainder needs one more turn. For
    // example 3pi/2 becomes 5pi/2, then pi/2, and returns -pi/2; an angle of exactly pi returns
    // -pi.
    if (a < 0.0f)
        a += 2.0f * kPi;
    return a - kPi;
}

void negate_param1(tavrin::effect::EffectRequest& request, bool as_int) {
    if (as_int) {
        const std::int32_t v = request.param1_int();
        // The smallest int32 has no positive counterpart and negating it would overflow, so it is
        // kept as it is.
        request.set_param1_int(v == std::numeric_limits<std::int32_t>::min() ? v : -v);
    } else {
        request.set_param1(-request.param1());
    }
}

std::int32_t player_id_rounded(std::int32_t id) {
    // Integer division drops the last digit: 27 gives 20, and 7 gives 0.
    return id / 10 * 10;
}

// Sends an entry to the flash, a thrown object or the runtime by its number. The NaN test comes
// first, so it holds for the special numbers too, even for a flash, which has no use for a
// position.
void spawn_entry(const effect_env_t& env, const effect_template_t& tmpl,
                 const tavrin::effect::EffectRequest& request, const effect_source_t& source) {
    const std::int32_t number = request.number;
    if (std::isnan(request.position[0]) || std::isnan(request.position[1]) ||
        std::isnan(request.position[2]))
        return;
    if (number == kFlashNumber) {
        // Must be read back in the form effect_template stored it in, which the same flag selects.
        const float param1 = (tmpl.flags_a & kA_Param1Int) != 0
                                 ? static_cast<float>(request.param1_int())
                                 : request.param1();
        if (env.core != nullptr)
            playScreenFlash(*env.core, flash_speed_of(param1), request.param2);
        return;
    }
    if (number == kThrownItemNumber) {
        make_thrown_item(env, request, kThrownItemAppearance);
        return;
    }
    if (number == kReturningWeaponNumber) {
        // Passes the two lowest bytes of the state apart: 0x0203 gives 3, then 2.
        make_thrown_temari(env, request, static_cast<std::uint8_t>(source.state & 0xFFu),
                           static_cast<std::uint8_t>((source.state >> 8) & 0xFFu));
        return;
    }
    if (number == kThrownBallNumber) {
        make_thrown_puppet(env, request, 'M', kThrownBallPath);
        return;
    }
    if ((tmpl.flags_c & kC_Silent) != 0) {
        // Held until the return, so the lowered volume covers both the spawn and the update after
        // it.
        const std::shared_ptr<void> silent = lower_volumes(env, 0.0f);
        spawn_nested(env, request);
        immediate_update(env);
        return;
    }
    spawn_nested(env, request);
}

}  // namespace

effect_moments_t effect_timing(const effectinf_t& row, const grid_rect_t& source,
                               floor_point_t target) {
    const double t0 = effect_row::moment(row, 0);
    const double t1 = effect_row::moment(row, 1);
    const double t2 = effect_row::moment(row, 2);
    const double t3 = effect_row::moment(row, 3);
    if ((effect_row::flags_a(row) & kA_PerCell) == 0)
        return {t0, t1, t2, t3};
    const D3DXVECTOR3 s = stratum::rect_center_position(
        stratum::cell_rect_t{source.x0, source.y0, source.x1, source.y1});
    const D3DXVECTOR3 t = stratum::point_position(stratum::point_t{target.x, target.y});
    const float dx = t.x - s.x;
    const float dz = t.z - s.z;
    // World units to cells, 5 to a cell. A target 15 units away gives d = 3; with T0 = 0.1 and T1
    // = 0.5 the first two moments are 0.3 and 0.8.
    const double d = std::sqrt(dx * dx + dz * dz) / 5.0;
    const double k = d * t0;
    return {k, t1 + k, t2 + k, t3 + k};
}

floor_point_t nearest_point(const grid_rect_t& source, const std::vector<floor_point_t>& points) {
    const stratum::point_t c = centre_of(source);
    if (points.empty())
        return {c.x, c.y};
    floor_point_t best = points.front();
    float best_d = std::numeric_limits<float>::infinity();
    bool found = false;
    for (const floor_point_t& p : points) {
        const float dx = p.x - c.x;
        const float dy = p.y - c.y;
        // The squared distance puts the points in the same order as the true one, so no root is
        // taken.
        const float d = dx * dx + dy * dy;
        if (!found || d < best_d) {
            best = p;
            best_d = d;
            found = true;
        }
    }
    return best;
}

std::vector<effect_pair_t> effect_pairs(const effectinf_t& row, const effect_targets_t& targets) {
    std::vector<effect_pair_t> pairs;
    if (targets.source == nullptr)
        return pairs;
    const std::uint8_t a_flags = effect_row::flags_a(row);
    const std::uint8_t b_flags = effect_row::flags_b(row);
    if ((a_flags & kA_SourceOnly) != 0) {
        // Both ends start at the source's centre; the true argument makes make_pair take its angle
        // from the direction.
        pairs.push_back(make_pair(row, targets, centre_of(*targets.source), true));
        return pairs;
    }
    if ((b_flags & kB_Cells) != 0) {
        for (const grid_cell_t& cell : targets.cells) {
            // An unset coordinate becomes NaN rather than a real place far off the floor, so
            // spawn_entry can drop the entry when this point ends up as its position.
            const float x = cell.x == kUnsetCoordinate ? kNaN : static_cast<float>(cell.x);
            const float y = cell.y == kUnsetCoordinate ? kNaN : static_cast<float>(cell.y);
            pairs.push_back(make_pair(row, targets, stratum::point_t{x, y}, false));
        }
        return pairs;
    }
    const std::vector<floor_point_t>& points =
        (b_flags & kB_Secondary) != 0 ? targets.secondary_points : targets.main_points;
    for (const floor_point_t& p : points)
        pairs.push_back(make_pair(row, targets, stratum::point_t{p.x, p.y}, false));
    return pairs;
}

effect_template_t effect_template(const effectinf_t& row, const grid_rect_t& source,
                                  std::int32_t direction, std::int32_t player_kind,
                                  double first_moment) {
    effect_template_t tmpl;
    tmpl.flags_a = effect_row::flags_a(row);
    tmpl.flags_b = effect_row::flags_b(row);
    tmpl.flags_c = effect_row::flags_c(row);
    const std::uint8_t a = tmpl.flags_a;
    const std::uint8_t b = tmpl.flags_b;
    const std::uint8_t c = tmpl.flags_c;
    tavrin::effect::EffectRequest& request = tmpl.request;
    request.number = effect_row::effect(row);
    double param1 = effect_row::param1(row);
    // The first matching flag wins, so a row with both the zero and the player flag gets 0. The
    // value stays a double until the integer or float form is chosen below.
    if ((b & kB_Param1Zero) != 0)
        param1 = 0.0;
    else if ((c & kC_Param1Player) != 0)
        param1 = player_kind;
    else if ((b & kB_Param1RoundedPlayer) != 0)
        param1 = player_id_rounded(player_kind);
    else if ((a & kA_Param1Moment) != 0)
        param1 = first_moment;
    double param2 = effect_row::param2(row);
    if ((c & kC_Param2ByPlayer) != 0) {
        const std::int32_t id =
            (c & kC_RoundPlayer) != 0 ? player_id_rounded(player_kind) : player_kind;
        // With the rounding flag id 13 counts as 10 and gives 20; without it 13 matches neither
        // case and gives 0.
        param2 = id == 10 ? 20.0 : id == 20 ? 10.0 : 0.0;
    }
    if ((a & kA_Param1Int) != 0)
        request.set_param1_int(to_int_param(param1));
    else
        request.set_param1(static_cast<float>(param1));
    // The request's second parameter is a float: an integer one is the
    // truncated value.
    request.param2 = (a & kA_Param2Int) != 0 ? static_cast<float>(to_int_param(param2))
                                             : static_cast<float>(param2);
    float scale = effect_row::scale(row);
    // Replaced before the width factor is applied, so a blank scale on a source 3 cells wide gives
    // 3.
    if (std::isnan(scale))
        scale = 1.0f;
    if ((a & kA_ScaleByWidth) != 0)
        scale *= static_cast<float>(source.x1 - source.x0);
    request.scale[0] = request.scale[1] = request.scale[2] = scale;
    // Used by effect_entry only when the two points of a pair share the same x and z.
    tmpl.default_angle = direction_facing(direction);
    tmpl.angle_offset = (b & kB_HalfTurn) != 0 ? kPi : 0.0f;
    tmpl.z_offset = number_or_zero(effect_row::z_offset(row));
    return tmpl;
}

tavrin::effect::EffectRequest effect_entry(const effect_template_t& tmpl, const effect_pair_t& pair,
                                           const pull_t& pull) {
    tavrin::effect::EffectRequest request = tmpl.request;
    // The pair is read crosswise: its second point is where the effect stands, its first is the
    // request's target.
    D3DXVECTOR3 position = pair.second;
    D3DXVECTOR3 second = pair.first;
    position.z += tmpl.z_offset;
    second.z += tmpl.z_offset;
    float angle = tmpl.default_angle;
    // Measured from +z towards +x: a position 5 units along +x from the second point gives pi/2.
    // Taken before the pull, so moving the points towards the camera does not turn the effect.
    if (position.x != second.x || position.z != second.z)
        angle = std::atan2(position.x - second.x, position.z - second.z);
    angle += tmpl.angle_offset;
    if (pull) {
        float factor = 1.0f;
        pull(position, factor, 0.5f);
        // The second point's ratio is thrown away; the scale follows the position alone.
        float unused = 1.0f;
        pull(second, unused, 0.5f);
        for (float& s : request.scale)
            s *= factor;
    }
    // The half-turn offset is already included and can carry the angle past pi: pi/2 plus pi is
    // 3pi/2, which counts as -pi/2 and so as negative. The request itself receives the angle as it
    // was before this folding.
    if (normalised_angle(angle) < 0.0f) {
        if ((tmpl.flags_b & kB_NegateParam1) != 0)
            negate_param1(request, (tmpl.flags_a & kA_Param1Int) != 0);
        if ((tmpl.flags_c & kC_NegateParam2) != 0)
            request.param2 = -request.param2;
    }
    request.position[0] = position.x;
    request.position[1] = position.y;
    request.position[2] = position.z;
    request.target[0] = second.x;
    request.target[1] = second.y;
    request.target[2] = second.z;
    request.rotation[0] = angle;
    return request;
}

void run_effect(const effect_env_t& env, const effect_template_t& tmpl,
                const std::vector<effect_pair_t>& pairs, const effect_source_t& source,
                const pull_t& pull) {
    const std::size_t n = pairs.size();
    if (n == 0)
        return;
    // Builds the request at the moment of spawning, so the pull is evaluated anew for each entry.
    const auto spawn = [&](std::size_t i) {
        spawn_entry(env, tmpl, effect_entry(tmpl, pairs[i], pull), source);
    };
    const bool reversed = (tmpl.flags_b & kB_Reversed) != 0;
    if (reversed)
        spawn(n - 1);
    if (n > 1) {
        // The scope ends with this block, before the sounding spawn(0) below. A single pair skips
        // the block and gets neither the silence nor the extra update.
        const std::shared_ptr<void> silent = lower_volumes(env, 0.0f);
        if (reversed) {
            // The index is unsigned, so it is tested before it is lowered: with n = 4 this spawns
            // 2, 1 and 0 and ends without wrapping below 0.
            for (std::size_t i = n - 1; i-- > 0;)
                spawn(i);
        } else {
            for (std::size_t i = 1; i < n; ++i)
                spawn(i);
        }
        // Still inside the silent scope, so sounds begun by this update are lowered as well.
        immediate_update(env);
    }
    // Comes after the update above, so in forward order the sounding entry is not part of it.
    if (!reversed)
        spawn(0);
}

}  // namespace tavrin::Interface
