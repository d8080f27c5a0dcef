// The defeats of an act (phase 26) and its closing nodes (phases 28 and
// 29): the fast-forward guard, the stops that hold the next order, the
// warp stop, the struck player's alert and the result, hold and warp waits.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/driver/driver.h"
#include "battle/presentation/act/defeat_orders.h"
#include "battle/presentation/interface/aliases.h"
#include "battle/presentation/interface/flow_callbacks.h"
#include "battle/presentation/perform/perform_local.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/config.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::act {

namespace {

using tavrin::Interface::node_ptr;

// Ends an act on the presentation side: present_defeats queues what the fallen units show, and
// close_act queues the nodes that decide when the act and the next order may go on. Both place
// nodes at moments of the timing record on the two holders. The holds work by shared tokens: a
// wait is given a token, and a callback node at a later time takes over the local reference and
// lets it go. close_act also hands the stage its stoppers and moves the act token out of the
// performance, so a phase that needs that token has to run before it.
constexpr std::int32_t kDeadMotion = 7;
constexpr std::int32_t kSoundKindId = 0x3f3;
constexpr std::int32_t kSoundTextKey = 322;
constexpr std::int32_t kSoundVolumeCell = 161;

basic_string_t<char16_t> text_of(const bttext::message_t& message) {
    return basic_string_t<char16_t>(message.text());
}

void log_after(performance_t& p, const push_ptr& after, const bttext::message_t& message) {
    after->push(p.facade.log(p.action.serial, text_of(message)));
}

// The defeat texts 110-112, 146 and 249 are read from group 2 (plain_text), the group of the
// rules' own death lines for the same units (hp_change.cpp); kept as built.
bttext::message_t party_line(std::int32_t record_id) {
    bttext::message_t message(bttext::plain_text(110, 0));
    message.set_unit_colored(record_id, bttext::party_colour);
    return message;
}

// The defeat text of a unit that is not of the party.
bttext::message_t defeat_line(const performance_t& p, const defeat_entry_t& entry) {
    // The tests go from special to general: the record's flag beats the cause, and cause 2 names
    // the killer. Of the rest, cause 3 takes text 111 and cause 1 takes 112.
    if (row_bit(entry.record, 70, 0x02)) {
        bttext::message_t message(bttext::plain_text(146, 0));
        message.set_unit_colored(entry.record_id, nullptr);
        return message;
    }
    if (entry.cause == 2) {
        bttext::message_t message(bttext::plain_text(249, 0));
        message.set_unit_colored(entry.record_id, bttext::unit_colour);
        // A defeat without a recorded killer is put down to the user of the act.
        const std::int32_t killer =
            entry.killer != nullptr ? entry.killer->record_id : p.action.user.record_id;
        message.replace(6, bttext::wide_text(bttext::find(1, killer)).view());
        return message;
    }
    bttext::message_t message(bttext::plain_text(entry.cause > 2 ? 111 : 112, 0));
    message.set_unit_colored(entry.record_id, nullptr);
    return message;
}

void defeat_sound(performance_t& p, const push_ptr& after, const defeat_entry_t& entry) {
    const auto& sound = bttext::wide_text(bttext::find(0, kSoundTextKey));
    const auto volume = static_cast<float>(config::get_double(kSoundVolumeCell, 1.0));
    const auto rect = grid_of(entry.to_cell);
    after->push(p.facade.se(sound, volume))
        ->push(p.facade.wait_time(0.1))
        ->push(p.facade.singly(45, rect, entry.id, rect));
}

}  // namespace

void present_defeats(performance_t& p) {
    const timing_t& t = p.timing;
    const push_ptr f = p.at_b(t.follow);
    const push_ptr e = p.at_b(t.all_end);
    // The fall waits for both finish and follow but is capped at all_end: finish 1.0, follow 1.4
    // and all_end 2.0 give 1.4, while follow 2.5 gives 2.0.
    const push_ptr g = p.at_a(std::min(t.all_end, std::max(t.finish, t.follow)));

    // Units with side bit 0x01 come first; they play their motion here and do not go through
    // perform_defeat, which serves the second pass.
    for (const defeat_entry_t& entry : p.action.defeats) {
        if ((entry.sides & 0x01u) == 0)
            continue;
        log_after(p, entry.involved ? e : f, party_line(entry.record_id));
        auto token = std::make_shared<std::int32_t>(0);
        g->push(p.facade.play_motion(entry.id, kDeadMotion, token, {}, false))
            ->push(p.facade.keep_with_actor(entry.id, token));
    }

    bool enemy_fell = false;
    for (const defeat_entry_t& entry : p.action.defeats) {
        if ((entry.sides & 0x01u) != 0)
            continue;
        // Only the second byte of sides counts here: 0x100 with state 1 qualifies for the closing
        // voice. 0x02 does not, and such a unit gets the party's line below.
        if (entry.state == 1 && ((entry.sides >> 8) & 0xFFu) != 0)
            enemy_fell = true;
        auto token = std::make_shared<std::int32_t>(0);
        push_ptr after = f;
        bool skip = false;
        // A nonzero defeat_kind moves the defeat to the first holder and queues neither text nor
        // sound here; an unset state stays on the second, is equally silent and passes skip to
        // perform_defeat.
        if (entry.defeat_kind != 0) {
            after = p.at_a(t.follow);
        } else if (entry.state == kUnsetValue) {
            skip = true;
        } else {
            if (!row_bit(entry.record, 69, 0x40)) {
                log_after(p, f,
                          (entry.sides & 0xFFu) != 0 ? party_line(entry.record_id)
                                                     : defeat_line(p, entry));
            }
            if (entry.record_id == kSoundKindId)
                defeat_sound(p, f, entry);
        }
        push_ptr out;
        perform_defeat(out, p.facade, after, entry.id, entry.record_id, entry.to_cell,
                       (entry.sides & 0xFFu) != 0, ((entry.sides >> 8) & 0x04u) != 0, skip, token,
                       entry.defeat_kind, row_bit(entry.record, 70, 0x04) && entry.defeat_kind == 0,
                       row_bit(entry.record, 69, 0x20));
    }

    const user_t& user = p.action.user;
    if (enemy_fell && p.user_is_player() && row_bit(user.record, 70, 0x20) && !user.silenced) {
        auto voices = std::make_shared<const std::vector<tavrin::Interface::result_entry_t>>(
            std::vector<tavrin::Interface::result_entry_t>{{user.record_id, 0, 2}});
        e->push(p.facade.speak(std::move(voices), {}));
    }
}

void close_act(performance_t& p) {
    action_t& a = p.action;
    const timing_t& t = p.timing;

    // 1. The fast-forward guard: dropping H at its callback ends the block.
    if (!p.env.skip_enabled && (p.skill_byte(77) & 0x10) == 0) {
        auto h = std::make_shared<std::int32_t>(0);
        p.second.root->push(tavrin::Interface::make_fast_forward_blocker_callback(p.state, h));
        // The release comes 0.2 s after the later of the two ends: result 1.5 and all_end 2.0 give
        // 2.2.
        p.at_b(std::max(t.result, t.all_end) + 0.2)->push(p.facade.callback(std::move(h)));
    } else {
        p.second.root->push(tavrin::Interface::make_blocker_callback(p.state, true, {}));
    }

    // 2. The stops: the next focus waits for the user's and the subjects'
    // unit waits, which end when S is released at all_end.
    p.stopper = tavrin::driver::make_stopper();
    p.stage.pending_stop = p.stopper;
    p.stopper->add_leaf(p.first.root->push(p.facade.unit_wait(a.user.id, p.token)));
    for (const subject_t& subject : a.subjects)
        p.stopper->add_leaf(p.first.root->push(p.facade.unit_wait(subject.id, p.token)));
    // The move empties p.token, so the unit waits above have to be pushed first; a copy left in
    // the performance would remain a further owner.
    p.end_callback = p.at_a(t.all_end)->push(p.facade.callback(std::move(p.token)));
    p.stopper->add_leaf(p.end_callback);

    // 3. The warp stop.
    if ((a.user.sides & 0xFFu) != 0 && p.name.size() != 0) {
        auto warp_stop = tavrin::driver::make_stopper();
        p.stage.pending_warp_stop = warp_stop;
        // With a warp the stop ends just after the rejoin; without one it also waits for all_end:
        // rejoin 1.8 and all_end 2.0 give 1.805 or 2.2.
        const double at =
            a.warp != nullptr ? t.rejoin + 0.005 : std::max(t.all_end, t.rejoin + 0.4);
        warp_stop->add_leaf(p.at_a(at)->push(p.facade.call({})));
    }

    // 4. The struck player's alert.
    if ((p.skill_byte(82) & 0x08) != 0) {
        const bool player_struck = std::any_of(a.struck.begin(), a.struck.end(),
                                               [](const subject_t* s) { return s->is_player(); });
        if (player_struck)
            p.end_callback->push(tavrin::Interface::make_callback_node(p.state, 13));
    }

    // 5. The result wait, only when results outlast the act.
    if (!a.struck.empty() && t.result > t.all_end) {
        auto w = std::make_shared<std::int32_t>(0);
        for (const subject_t* subject : a.struck)
            p.stopper->add_leaf(p.first.root->push(p.facade.unit_wait(subject->id, w)));
        p.at_a(t.result)->push(p.facade.callback(std::move(w)));
    }

    // 6. The extra hold.
    if (a.extra_hold > 0.0) {
        auto z = std::make_shared<std::int32_t>(0);
        p.first.root->push(p.facade.wait_watch(z));
        p.at_b(t.all_end + a.extra_hold)->push(p.facade.callback(std::move(z)));
    }

    // 7. The warp watch, which may end before all_end.
    if (a.warp != nullptr) {
        auto y = std::make_shared<std::int32_t>(0);
        p.facade.sub_container()->push(p.facade.wait_watch(y));
        // The later of the two moments releases the watch: result 1.2 and all_end 2.0 give 1.5,
        // while result 1.8 gives 1.9.
        p.at_b(std::max(t.result + 0.1, t.all_end - 0.5))->push(p.facade.callback(std::move(y)));
    }
}

}  // namespace tavrin::battle::act
