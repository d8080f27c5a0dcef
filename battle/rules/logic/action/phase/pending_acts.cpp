/*
 * Builds reaction records from one or two unit references. Every maker ends in
 * make_pending_act_for, which fills the record and hands its ownership to the caller. The record
 * refers to its units weakly, so a queued record does not keep a unit alive, and whoever uses it
 * has to lock the references first.
 */
#include "battle/rules/logic/action/phase/pending_acts.h"

#include "battle/state/data/state.h"

namespace tavrin::battle::logic {

namespace {

// A copy of a weak reference; one without a control block (never bound)
// stays empty, so a record's empty reference is a plain empty one.
std::weak_ptr<unit::unit_t> pending_weak_copy(const std::weak_ptr<unit::unit_t>& source) {
    const std::weak_ptr<unit::unit_t> empty;
    // Neither side ordering before the other means both share the same ownership, here none at
    // all. Testing expired() instead would also match a unit that is already gone; such a
    // reference still has its control block and is copied as it is.
    if (!source.owner_before(empty) && !empty.owner_before(source)) {
        return {};
    }
    return source;
}

}  // namespace

std::unique_ptr<pending_act_t> make_pending_act(const std::weak_ptr<unit::unit_t>& first,
                                                const std::weak_ptr<unit::unit_t>& second) {
    return make_pending_act_for(first, second, nullptr, 0);
}

std::unique_ptr<pending_act_t> make_pending_act_for(const std::weak_ptr<unit::unit_t>& first,
                                                    const std::weak_ptr<unit::unit_t>& second,
                                                    const info::skillinf_t* skill,
                                                    std::uint32_t code) {
    auto record = std::make_unique<pending_act_t>();
    record->user = pending_weak_copy(first);
    record->target = pending_weak_copy(second);
    record->partner_id = 0;
    record->skill = skill;
    record->use_flags = code;
    return record;
}

std::unique_ptr<pending_act_t> make_pending_self_act(const std::weak_ptr<unit::unit_t>& unit,
                                                     const info::skillinf_t* skill,
                                                     std::uint32_t code) {
    return make_pending_act_for(unit, unit, skill, code);
}

std::unique_ptr<pending_act_t> make_pending_self_act_shared(
    const std::shared_ptr<unit::unit_t>& unit, const info::skillinf_t* skill, std::uint32_t code) {
    // A null shared pointer gives a weak one without a control block, so both references of the
    // record stay empty.
    const std::weak_ptr<unit::unit_t> weak = unit;
    return make_pending_act_for(weak, weak, skill, code);
}

}  // namespace tavrin::battle::logic
