// The sound, voice and preload parts: each queues one callback after the
// second wait node of its time.

#include <memory>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/interface/actor_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/motion/parts.h"

namespace tavrin::battle::act {

void se_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                   const motion_t&, bool) const {
    if (nodes.second == nullptr || stage.interface == nullptr)
        return;
    tavrin::Interface::interface_t& facade = *stage.interface;
    // The first struck subject that qualifies settles it: one special sound plays however many
    // qualify, and the part's own sound is left out. When none does, the ordinary sound below
    // plays.
    if (special) {
        for (const subject_t* subject : act.struck) {
            if (subject->result_grade >= 3 || subject->first_result) {
                // The special hit plays at full volume, whatever `volume` says.
                const char16_t* sound = act.user.party_byte() == 0 ? u"ef073" : u"sb022";
                nodes.second->push(facade.se(sound, 1.0f));
                return;
            }
        }
    }
    nodes.second->push(facade.se(name, volume));
}

void voice_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                      const motion_t&, bool) const {
    if (nodes.second == nullptr || stage.interface == nullptr)
        return;
    std::int32_t who = speaker != 0 ? speaker : act.user.record_id;
    // Speaker 2 stands for whoever `act.speaker` names, and this is tested before the user's own
    // id. The user's silence mutes that voice too, and an `act.speaker` of 0 queues nothing.
    if (who == 2) {
        if (act.user.silenced || act.speaker == 0)
            return;
        who = act.speaker;
    } else if (who == act.user.record_id) {
        if (act.user.silenced)
            return;
    } else {
        // The first subject with this record id decides. An id that matches no subject cannot be
        // found silenced, so its voice plays.
        for (const subject_t& subject : act.subjects) {
            if (subject.record_id == who) {
                if (subject.silenced)
                    return;
                break;
            }
        }
    }
    nodes.second->push(stage.interface->voice(who, voice));
}

void preload_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                        const motion_t&, bool) const {
    if (nodes.second == nullptr || stage.interface == nullptr || act.preloads == nullptr)
        return;
    // The list moves out: a second preload part of the act gets an empty
    // batch.
    std::vector<std::int32_t> ids = std::move(*act.preloads);
    // Makes the list certainly empty instead of relying on the moved-from state. The callback owns
    // the ids by now, so it does not need the act's list when it runs.
    act.preloads->clear();
    nodes.second->push(
        tavrin::Interface::make_preload_callback(stage.interface->state(), std::move(ids)));
}

}  // namespace tavrin::battle::act
