// The camera of an act: the framing before it plays (phase 8) and the
// closing camera at its impact (phase 19).

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/math/d3dx_math.h"
#include "battle/presentation/interface/camera_callbacks.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/perform/perform_local.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::act {

namespace {

// Chooses where the camera looks around one act and queues those moves on the second holder.
// frame_camera picks, by the user's sides and the skill's bytes, between a look at the user, the
// release of an earlier camera and a framing of its own; close_act_camera adds the view near the
// impact. The two share skill_present, which frame_camera clears to switch the closing off, and
// the stage's camera_pending, so frame_camera has to run first. Group shots go through point_of
// and frame_sphere; where frame_sphere answers false, a look at one rectangle takes over.
constexpr float kNoLift = std::numeric_limits<float>::quiet_NaN();

using tavrin::Interface::floor_point_t;
using tavrin::Interface::node_ptr;

node_ptr push_reset(performance_t& p, const push_ptr& after) {
    return after->push(tavrin::Interface::make_reset_callback(p.state));
}

float half_height(performance_t& p, gameid::UNIT_ID unit) {
    return p.facade.actor_extent(unit).height * 0.5f;
}

// The bounding sphere of the framed points; false when it cannot frame: the
// sphere failed or is not finite, or a framed unit has no actor (its extent
// would be {0, 0} and the frame a guess).
// Mended: a unit without an actor made a "successful" sphere of NaN extents
// that pointed the camera nowhere; such a frame now falls back to the rect.
bool frame_sphere(performance_t& p, const std::vector<D3DXVECTOR3>& points,
                  const std::vector<gameid::UNIT_ID>& units, D3DXVECTOR3& centre) {
    for (gameid::UNIT_ID unit : units)
        if (p.state == nullptr || p.state->find_actor(unit) == nullptr)
            return false;
    float radius = 0.0f;
    // An empty list is refused before its data is handed on. Callers may use the centre only on
    // true, since it can already be overwritten when the finite test fails.
    if (points.empty() ||
        D3DXComputeBoundingSphere(points.data(), static_cast<std::uint32_t>(points.size()),
                                  sizeof(D3DXVECTOR3), &centre, &radius) != S_OK)
        return false;
    return std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z);
}

void point_of(performance_t& p, const pre_unit_t& unit, const cell_rect& rect,
              std::vector<D3DXVECTOR3>& points, std::vector<gameid::UNIT_ID>& units) {
    // Grid y becomes world z, and world y is half the actor's height: a cell from (2, 3) to (3, 4)
    // and a height of 1.8 give (2.5, 0.9, 3.5).
    const floor_point_t c = rect_centre(rect);
    points.emplace_back(c.x, half_height(p, unit.id), c.y);
    units.push_back(unit.id);
}

// Step 2: the pending camera of an earlier act, or the skill's own framing.
void frame_without_skill(performance_t& p, bool skill_present) {
    // An earlier camera that closes here uses up this step: the later waits move by 0.3 s and the
    // skill's bytes are not looked at.
    if (p.stage.close_camera(p.second.root)) {
        p.delay(0.3);
        return;
    }
    if (!skill_present)
        return;
    const action_t& a = p.action;
    // The first player among the subjects wins and ends the step; with none among them the test of
    // byte 82 below still gets its turn.
    if ((p.skill_byte(81) & 0x04) != 0 && row_bit(a.user.record, 71, 0x10)) {
        for (const subject_t& subject : a.subjects) {
            if (!subject.is_player())
                continue;
            push_reset(p, p.second.root)
                ->push(p.facade.look_at_rect(0, grid_of(subject.cell), 0.0f));
            p.keep_camera();
            return;
        }
    }
    if ((p.skill_byte(82) & 0x04) != 0) {
        push_reset(p, p.second.root);
        p.stage.camera_pending = false;
    }
}

// Steps 3 and 4.
void frame_on_skill(performance_t& p) {
    const action_t& a = p.action;
    if (a.camera == 0) {
        push_reset(p, p.second.root)->push(p.facade.wait_time(0.3));
    } else {
        bool framed = false;
        // With bit 0x04 of byte 86 set the group shot is left to close_act_camera, which tests the
        // same bit for its view at the impact.
        if ((p.skill_byte(87) & 0x20) != 0 && (p.skill_byte(86) & 0x04) == 0) {
            std::vector<D3DXVECTOR3> points;
            std::vector<gameid::UNIT_ID> units;
            point_of(p, a.user, a.user.cell, points, units);
            for (const subject_t& subject : a.subjects)
                point_of(p, subject, subject.cell, points, units);
            D3DXVECTOR3 centre;
            if (frame_sphere(p, points, units, centre)) {
                push_reset(p, p.second.root)
                    ->push(p.facade.look_at_point(0, {centre.x, centre.z}, centre.y));
                framed = true;
            }
        }
        if (!framed) {
            push_reset(p, p.second.root)
                ->push(p.facade.look_at_rect(0, grid_of(a.user.cell), half_height(p, a.user.id)));
        }
    }
    p.delay(0.3);
    p.keep_camera();
}

}  // namespace

void frame_camera(performance_t& p) {
    const std::uint32_t sides = p.action.user.sides;
    const bool player = (sides & 0x01u) != 0;
    const bool flagged = ((sides >> 8) & 0x02u) != 0;
    if (!player && !flagged && (p.skill_byte(82) & 0x04) == 0) {
        // Clearing the flag makes close_act_camera return at once, so such an act can only release
        // an earlier camera.
        p.skill_present = false;
        frame_without_skill(p, false);
        return;
    }
    if (player) {
        push_reset(p, p.second.root)
            ->push(p.facade.look_at_rect(0, grid_of(p.action.user.cell), kNoLift));
        p.stage.camera_pending = false;
        return;
    }
    if ((p.skill_byte(86) & 0x02) == 0) {
        frame_without_skill(p, true);
        return;
    }
    frame_on_skill(p);
}

void close_act_camera(performance_t& p) {
    if (!p.skill_present)
        return;
    const action_t& a = p.action;
    if ((p.skill_byte(86) & 0x04) != 0) {
        // The view starts 0.2 s ahead of the impact, but not below time 0: an impact at 1.0 gives
        // 0.8, one at 0.15 gives 0 instead of -0.05.
        const double t = std::max(0.0, p.timing.impact - 0.2);
        if (a.camera == 0) {
            push_reset(p, p.at_b(t))->push(p.facade.wait_time(0.2));
        } else {
            bool framed = false;
            if ((p.skill_byte(87) & 0x20) != 0) {
                std::vector<D3DXVECTOR3> points;
                std::vector<gameid::UNIT_ID> units;
                // The aim adds a point at height 0 but no unit, so frame_sphere asks for the
                // subjects' actors alone; these count at to_cell, not at cell as in the opening
                // shot.
                const floor_point_t aim = rect_centre(a.aim);
                points.emplace_back(aim.x, 0.0f, aim.y);
                for (const subject_t& subject : a.subjects)
                    point_of(p, subject, subject.to_cell, points, units);
                D3DXVECTOR3 centre;
                if (frame_sphere(p, points, units, centre)) {
                    push_reset(p, p.at_b(t))
                        ->push(p.facade.look_at_point(0, {centre.x, centre.z}, centre.y));
                    framed = true;
                }
            }
            if (!framed)
                push_reset(p, p.at_b(t))->push(p.facade.look_at_rect(0, grid_of(a.aim), kNoLift));
        }
        p.keep_camera();
        return;
    }
    if ((p.skill_byte(87) & 0x08) != 0 && !p.stage.camera_pending) {
        push_reset(p, p.second.root);
        p.keep_camera();
    }
}

}  // namespace tavrin::battle::act
