// The knock-back part: targets flying across the grid, slamming into what
// stopped them and knocking on the units behind them one after another.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/actor_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/interface/waits.h"
#include "battle/presentation/motion/motion.h"
#include "battle/presentation/motion/parts.h"
#include "field/floor/direction.h"

namespace tavrin::battle::act {

namespace {

// Launch delays at or below this fly at once, without the hit sound.
constexpr double blow_launch_epsilon = 2.220446049250313e-16;
// Used twice: as seconds added to a flight per unit of bump (bump 2 adds 0.1), and as the share of
// an incoming flight by which the next launch is brought forward.
constexpr double blow_bump_share = 0.05;
constexpr float blow_arc = 2.0f;
constexpr double blow_back_time = 0.1;
constexpr double blow_show_hold = 0.5;

struct blow_cell_t {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const blow_cell_t&, const blow_cell_t&) = default;
};

// The x0, y0 corner stands for the whole rect, so flights are measured corner to corner and the
// size of a unit plays no part.
blow_cell_t blow_origin(const cell_rect& rect) {
    return {rect.x0, rect.y0};
}

// The length of a facing's unit vector: 1 for 0 to 7, else 0 (mended: a
// negative facing is no facing rather than an index before the table).
double blow_facing_length(std::int32_t facing) {
    return facing >= 0 && facing < 8 ? 1.0 : 0.0;
}

// |s - p|^2 / (|s - p|^2 + |e - p|^2) in single precision; 1.0 for a zero
// sum.
double blow_fraction(blow_cell_t s, blow_cell_t e, blow_cell_t p) {
    // Squared distances make this differ from the plain share of the path: from (0,0) to (4,0)
    // with the partner at (3,0) it gives 9 / (9 + 1) = 0.9, not 0.75.
    const auto square = [](blow_cell_t a, blow_cell_t b) {
        const float dx = static_cast<float>(a.x - b.x);
        const float dy = static_cast<float>(a.y - b.y);
        return dx * dx + dy * dy;
    };
    const float near = square(s, p);
    const float sum = near + square(e, p);
    // The sum is zero only when all three cells coincide; 1.0 avoids 0 / 0 and puts the crash at
    // the end of the flight.
    return sum == 0.0f ? 1.0 : static_cast<double>(near / sum);
}

// The partner's cell: where the unit that stopped the flight stood.
blow_cell_t blow_partner_cell(const crash_record_t& partner) {
    return blow_origin(partner.from);
}

// The flight time between two cells: their Euclidean distance (its cube
// root with `cube_root`) times `cell_time`.
double blow_travel(blow_cell_t a, blow_cell_t b, double cell_time, bool cube_root) {
    const double dx = static_cast<double>(b.x) - static_cast<double>(a.x);
    const double dy = static_cast<double>(b.y) - static_cast<double>(a.y);
    double distance = std::sqrt(dx * dx + dy * dy);
    if (cube_root) {
        // Flattens long flights: 8 cells count as about 2, so at a cell_time of 0.1 they take
        // about 0.2 instead of 0.8.
        distance = std::pow(distance, 0.3333333333333333);
    }
    return distance * cell_time;
}

}  // namespace

// Works out how long the crashes take, stores the delays in the pile entries and lengthens the
// timing to match. It must run before perform, which reads the launch_delay written here.
void blow_t::prepare(stage_t&, action_t& act, double, timing_t& timing) const {
    const auto travel = [this](blow_cell_t a, blow_cell_t b) {
        return blow_travel(a, b, cell_time, cube_root);
    };
    const double bump_term =
        blow_bump_share * static_cast<double>(bump) * blow_facing_length(act.user.direction);
    double growth = 0.0;
    for (subject_t& subject : act.subjects) {
        const blow_cell_t start = blow_origin(subject.cell);
        const blow_cell_t end = blow_origin(subject.to_cell);
        double t = 0.0;
        // Without a pile only the subject's own crash counts; a subject with neither pile nor
        // crash record adds no time.
        if (subject.pile == nullptr) {
            if (subject.knockback == nullptr) {
                continue;
            }
            const crash_record_t& partner = *subject.knockback;
            // Stopped by a unit after really moving: the crash comes part of the way along the
            // flight. A wall, or a unit that could not leave its cell, takes the other branch,
            // which counts the full flight plus the bump.
            if (partner.wall == 0 && start != end) {
                t = blow_fraction(start, end, blow_partner_cell(partner)) * travel(start, end) +
                    impact_pause;
            } else {
                t = bump_term + travel(start, end) + impact_pause;
            }
        } else {
            // Each turn of the loop times the flight from s to e that runs into the entry,
            // beginning with the subject's own flight. The flight of the last entry is therefore
            // never added to t.
            blow_cell_t s = start;
            blow_cell_t e = end;
            const crash_record_t* partner = subject.knockback.get();
            for (pileup_t* entry = subject.pile.get(); entry != nullptr;
                 entry = entry->pile.get()) {
                double d = 0.0;
                if (partner == nullptr || (partner->wall == 0 && s != e)) {
                    entry->fraction = blow_fraction(s, e, blow_origin(entry->cell));
                    d = travel(s, e);
                } else {
                    entry->fraction = 1.0;
                    d = bump_term + travel(s, e);
                }
                entry->duration = d;
                // Delays run from the start of the subject's flight. With d = 0.4, a fraction of
                // 0.9 and an impact_pause of 0.1, the crash is at 0.36, t becomes 0.46 and
                // launch_delay 0.46 - 0.02 = 0.44.
                entry->crash_delay = t + d * entry->fraction;
                t = entry->crash_delay + impact_pause;
                entry->launch_delay = t - blow_bump_share * d;
                // The unit just hit becomes the flying one for the next entry. These three must
                // change together, after the delays above have used the old values.
                s = blow_origin(entry->cell);
                e = blow_origin(entry->to_cell);
                partner = entry->knockback.get();
            }
        }
        // Subjects add up here; the longest one does not stand for the rest.
        growth += t;
    }
    // Both ends move by the same amount, which keeps the gap between them.
    timing.finish += growth;
    timing.all_end += growth;
}

// Queues the flights of each subject and its pile. Flights go on the first chain; the second, or
// the first when there is no second, carries only the wait for a whole pile.
void blow_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                     const motion_t& motion, bool) const {
    if (nodes.first == nullptr || stage.interface == nullptr) {
        return;
    }
    tavrin::Interface::interface_t& facade = *stage.interface;
    const push_ptr& units_chain = nodes.first;
    const push_ptr& general_chain = nodes.second != nullptr ? nodes.second : nodes.first;
    const auto travel = [this](blow_cell_t a, blow_cell_t b) {
        return blow_travel(a, b, cell_time, cube_root);
    };

    for (subject_t& subject : act.subjects) {
        // 1.
        std::shared_ptr<std::int32_t> token;
        // The token exists only for subjects on either ai_side flag, and only while bit 0 of the
        // motion options is clear. Its presence switches on the show callbacks, the pile wait and
        // the closing hold below.
        if ((subject.ai_side || subject.ai_side_again) && (motion.options & 1) == 0) {
            token = std::make_shared<std::int32_t>(0);
        }
        // 2. The facing is carried from flight to flight.
        std::int32_t facing = act.user.direction;
        // The flight of one unit started on `node`; its last node.
        const auto flight = [&](push_ptr node, const pre_unit_t& unit, std::int32_t turn_to,
                                const crash_record_t* partner) {
            if (token != nullptr) {
                using tavrin::Interface::fade_timing_t;
                node = node->push(tavrin::Interface::make_show_actor_callback(
                    facade.state(), unit.id, token, fade_timing_t::at_once(false),
                    fade_timing_t::at_once(false), 0));
            }
            const blow_cell_t a = blow_origin(unit.cell);
            const blow_cell_t b = blow_origin(unit.to_cell);
            const bool moved = a != b;
            if (moved) {
                // Written through the reference capture, so a later unit that does not move keeps
                // the facing of the flight before it. The calls must stay in pile order for this
                // reason.
                facing = stratum::angle_direction(stratum::offset_angle({b.x - a.x, b.y - a.y}));
            }
            const double x = blow_facing_length(facing) * static_cast<double>(bump);
            const double d = travel(a, b);
            const double go = d + blow_bump_share * x;
            // The same split as in prepare: a wall, or no movement, gives a step with a bump and a
            // return, while a unit stopped by another after moving just moves. The two tests must
            // stay in agreement or the timing no longer fits the flights.
            if (partner != nullptr && (partner->wall != 0 || !moved)) {
                if (face) {
                    node = node->push(facade.turn(unit.id, static_cast<std::uint32_t>(turn_to)));
                }
                return node->push(facade.step(unit.id, {b.x, b.y}, facing, blow_arc, go,
                                              go + impact_pause, blow_back_time, bump));
            }
            return node->push(
                facade.move2(unit.id, 0, {b.x, b.y}, face ? turn_to : -1, go, false, 0.0f));
        };
        // 3.
        push_ptr last;
        // Nothing hit and nowhere to go: a turn is enough. This bypasses the flight lambda, so no
        // show callback is queued and the facing stays that of the user.
        if (subject.knockback == nullptr &&
            blow_origin(subject.cell) == blow_origin(subject.to_cell)) {
            last = units_chain->push(
                facade.turn(subject.id, static_cast<std::uint32_t>(subject.direction_index)));
        } else {
            last = flight(units_chain, subject, subject.direction_index, subject.knockback.get());
        }
        // 4.
        if (subject.pile != nullptr) {
            // Weak references, so this list does not itself keep a finished flight alive and the
            // wait can end.
            std::vector<std::weak_ptr<const void>> watched{last};
            for (const pileup_t* entry = subject.pile.get(); entry != nullptr;
                 entry = entry->pile.get()) {
                push_ptr start = units_chain;
                // Each entry starts from units_chain and not from the flight before it, since
                // launch_delay already includes all earlier crashes.
                if (entry->launch_delay > blow_launch_epsilon) {
                    start = units_chain->push(facade.wait_time(entry->launch_delay))
                                ->push(facade.se(u"sb005", 1.0f));
                }
                watched.push_back(
                    flight(start, *entry, entry->direction_index, entry->knockback.get()));
            }
            // Only the token needs to know when the whole pile is done; without one the watched
            // list is dropped.
            if (token != nullptr) {
                last = general_chain->push(
                    tavrin::Interface::make_waits_watch(facade.state(), std::move(watched)));
            }
        }
        // 5.
        if (token != nullptr) {
            // The hold follows the subject's last node or, with a pile, the wait for all flights.
            // Moving the token out must come after every flight call, because the lambda tests it.
            last->push(facade.wait_time(blow_show_hold))->push(facade.callback(std::move(token)));
        }
    }
}

}  // namespace tavrin::battle::act
