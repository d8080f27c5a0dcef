// The parts that change how the battle looks during an act without moving
// anyone: the screen's shake, the fades and scaling of units' actors, the
// darkness of the screen and the flash of the act's valets. Each queues its
// commands on the second node of its time.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/interface/aliases.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/motion/parts.h"

namespace tavrin::battle::act {

namespace {

// The single effect that flashes a valet.
constexpr std::int32_t kValetFlashSingly = 11;

struct look_groups_t {
    bool self;
    bool others;
    bool supported;
    bool struck;
};

// The units of the chosen groups: the acting unit, then every subject in
// list order whose group is chosen (struck: second result flag clear and
// grade 2 or more; else supported: a supporter; else the others).
std::vector<gameid::UNIT_ID> look_units(const action_t& act, look_groups_t groups) {
    std::vector<gameid::UNIT_ID> out;
    if (groups.self)
        out.push_back(act.user.id);
    for (const subject_t& s : act.subjects) {
        const bool chosen = !s.second_result && s.result_grade >= 2 ? groups.struck
                            : s.supporter_id != 0                   ? groups.supported
                                                                    : groups.others;
        if (chosen)
            out.push_back(s.id);
    }
    return out;
}

// A negative share of the whole: -value x whole.
double look_span(double value, double whole) {
    return value >= 0.0 ? value : -value * whole;
}

}  // namespace

void shake_t::perform(part_nodes_t nodes, stage_t& stage, action_t&, double, timing_t&,
                      const motion_t&, bool) const {
    if (nodes.second == nullptr || stage.interface == nullptr)
        return;
    nodes.second->push(
        tavrin::Interface::make_shake_callback(stage.interface->state(), amplitude, duration));
}

void alpha_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                      const motion_t&, bool) const {
    if (nodes.second == nullptr || stage.interface == nullptr)
        return;
    for (const gameid::UNIT_ID unit : look_units(act, {self, others, supported, struck}))
        nodes.second->push(stage.interface->alpha(unit, alpha, end, fade_in, fade_out));
}

void scale_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                      const motion_t&, bool) const {
    if (nodes.second == nullptr || stage.interface == nullptr)
        return;
    tavrin::Interface::interface_t& facade = *stage.interface;
    const double t_in = look_span(grow, duration);
    const double t_out = look_span(shrink, duration);
    for (const gameid::UNIT_ID unit : look_units(act, {self, others, supported, struck})) {
        nodes.second
            ->push(tavrin::Interface::make_scale_callback(facade.state(), unit, scale, t_in))
            ->push(facade.wait_time(std::max(duration - t_out, 0.0)))
            ->push(tavrin::Interface::make_scale_callback(facade.state(), unit, 1.0f, t_out));
    }
}

void dark_t::perform(part_nodes_t nodes, stage_t& stage, action_t&, double, timing_t&,
                     const motion_t&, bool) const {
    if (nodes.second == nullptr || stage.interface == nullptr)
        return;
    tavrin::Interface::interface_t& facade = *stage.interface;
    const float level = 1.0f - static_cast<float>(brightness);
    nodes.second->push(tavrin::Interface::make_dark_callback(facade.state(), level, 0))
        ->push(facade.wait_time(duration))
        ->push(tavrin::Interface::make_dark_callback(facade.state(), 0.0f, 0));
}

void valets_flash_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                             const motion_t&, bool) const {
    if (nodes.second == nullptr || stage.interface == nullptr)
        return;
    for (const gameid::UNIT_ID unit : act.valets)
        nodes.second->push(tavrin::Interface::make_flash_unit_callback(stage.interface->state(),
                                                                       kValetFlashSingly, unit));
}

}  // namespace tavrin::battle::act
