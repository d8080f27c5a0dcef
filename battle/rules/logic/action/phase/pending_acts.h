#pragma once

// The pending acts an act leaves for the turn driver. A pending act is the
// battle's reaction record, and the queue of pending acts is the battle's
// first reaction queue: these makers are the one way to build that record,
// for the act execution and for the reactions of its per-target phase.
//
// User-interface thread only.

#include <cstdint>
#include <memory>

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle {
struct reaction_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

using pending_act_t = reaction_t;
// The code of a pending act made for a triggered passive skill.
inline constexpr std::uint32_t pending_act_code = 0x7B;

// {first, second, 0, no skill, code 0}. A reference without a control
// block stays empty.
std::unique_ptr<pending_act_t> make_pending_act(const std::weak_ptr<unit::unit_t>& first,
                                                const std::weak_ptr<unit::unit_t>& second);
// {first, second, 0, skill, code}.
std::unique_ptr<pending_act_t> make_pending_act_for(const std::weak_ptr<unit::unit_t>& first,
                                                    const std::weak_ptr<unit::unit_t>& second,
                                                    const info::skillinf_t* skill,
                                                    std::uint32_t code);
// {unit, unit, 0, skill, code}.
std::unique_ptr<pending_act_t> make_pending_self_act(const std::weak_ptr<unit::unit_t>& unit,
                                                     const info::skillinf_t* skill,
                                                     std::uint32_t code);
std::unique_ptr<pending_act_t> make_pending_self_act_shared(
    const std::shared_ptr<unit::unit_t>& unit, const info::skillinf_t* skill, std::uint32_t code);

}  // namespace tavrin::battle::logic
