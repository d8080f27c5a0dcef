/*
 * Sets up the presentation record of one act and derives its defeat list and log lines. The
 * constructor copies the skill, snapshots the user, and reads the player and the act counter from
 * the battle system when there is one. Once `subjects` is complete, build_defeats turns the
 * snapshots and their chained crash records into `defeats`. The log pushers all pass through
 * append_log, which gives the line to `suborders` and returns a plain pointer to it, while perform
 * hands the action to a hook.
 */
#include "battle/presentation/act/act_action.h"

#include <utility>

#include "battle/presentation/act/scatter_record.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/interface/warp_record.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::act {

// The low byte of `user_sides` counts as a whole, but of the second byte only bit 0x02 does:
// 0x0200 passes the side test, while 0x0100 passes only if the skill's byte 82 has bit 0x04.
bool drops_camera(std::uint32_t user_sides, const info::skillinf_t& skill, bool player_29) {
    const bool side =
        (user_sides & 0xFFu) != 0 || (user_sides & 0x0200u) != 0 || (skill.u8_at(82) & 0x04) != 0;
    const bool framed = (skill.u8_at(86) & 0x06) != 0;
    return side && framed && player_29;
}

// The entry keeps the address of `subject`, so adding to or reordering the list that holds the
// subject leaves `snapshot` pointing at the wrong place.
defeat_entry_t::defeat_entry_t(const subject_t& subject, bool late)
    : snapshot(&subject),
      id(subject.id),
      record_id(subject.record_id),
      record(subject.record),
      to_cell(subject.to_cell),
      sides(subject.sides),
      state(subject.state),
      cause(subject.cause),
      defeat_kind(subject.defeat_kind),
      involved(late || subject.knockback != nullptr || subject.pile != nullptr) {}

defeat_entry_t::defeat_entry_t(const crash_record_t& record)
    : id(record.unit),
      record_id(record.record_id),
      record(record.record),
      to_cell(record.to),
      sides(record.sides),
      state(record.state),
      cause(record.cause),
      involved(true) {}

defeat_entry_t::defeat_entry_t(const user_t& user)
    : snapshot(&user),
      id(user.id),
      record_id(user.record_id),
      record(user.record),
      to_cell(user.to_cell),
      sides(user.sides),
      state(user.state),
      cause(user.cause),
      defeat_kind(user.defeat_kind),
      killer(user.killer) {}

// `user` receives the address of the member `skill`, which lives as long as the action, and not of
// the caller's record. This relies on `skill` being declared before `user`, since members are
// built in declaration order.
action_t::action_t(const tavrin::battle::unit::unit_t& unit, const info::skillinf_t& skill,
                   const creation_t& creation)
    : system(unit.system),
      skill(skill),
      value(creation.value),
      options(creation.options),
      user(unit, creation.creator_flag, creation.passive_flag, &this->skill),
      speaker(creation.speaker),
      flag(creation.flag) {
    std::shared_ptr<tavrin::battle::unit::player_unit_t> player;
    if (system != nullptr) {
        globals_ = system->globals;
        player = system->get_player();
    }
    if (player) {
        player_id = static_cast<gameid::UNIT_ID>(player->serial);
        player_cell = player->footprint;
    }
    serial = globals_ != nullptr ? globals_->kept.act_serial : 0;
    if (creation.warp_info) {
        warp = std::make_shared<tavrin::Interface::warp_t>();
        warp->value = creation.warp_value;
        warp->unit = user.id;
        warp->info = creation.warp_info;
    }
    aim = user.cell;
    // Without a player the last argument is false, so `camera` keeps its default of 1.
    if (drops_camera(user.sides, this->skill, player != nullptr && player->has_passive(29))) {
        camera = 0;
    }
    if ((this->skill.u8_at(81) & 0x10) != 0 && system != nullptr) {
        system->collect_live_valet_ids(valets);
    }
}

// Defined here because the header only declares scatter_t, and std::unique_ptr needs the complete
// type to delete it.
action_t::~action_t() = default;

void action_t::perform(stage_t& stage) {
    if (system == nullptr) {
        return;
    }
    battle_hooks_t* hooks = system->hooks();
    if (hooks != nullptr && hooks->perform_action) {
        hooks->perform_action(*this, stage);
    }
}

void action_t::build_defeats() {
    defeats.clear();
    // Room for each subject and the user. Pushed units can exceed it, and the list may then
    // reallocate safely for the entries, whose snapshots point at `subjects` and `user`, not into
    // `defeats`.
    defeats.reserve(subjects.size() + 1);

    // The units a knock-back moved: each subject's partner and both records
    // of every entry of its pile-up chain.
    std::set<gameid::UNIT_ID> pushed;
    auto each_record = [](const subject_t& subject, auto&& visit) {
        if (subject.knockback) {
            visit(*subject.knockback);
        }
        for (const pileup_t* entry = subject.pile.get(); entry != nullptr;
             entry = entry->pile.get()) {
            if (entry->knockback) {
                visit(*entry->knockback);
            }
            if (entry->second) {
                visit(*entry->second);
            }
        }
    };
    for (const subject_t& subject : subjects) {
        each_record(subject, [&pushed](const crash_record_t& r) { pushed.insert(r.unit); });
    }

    std::set<gameid::UNIT_ID> entered;
    // The user's id is entered beforehand so that a crash record of the user adds no entry; the
    // user's own entry, which carries the killer, comes last.
    if (user.state != 0) {
        entered.insert(user.id);
    }
    for (const subject_t& subject : subjects) {
        // A subject with state 0 still gets an entry when its defeat kind is positive: state 0
        // with kind 1 enters, state 0 with kind 0 does not.
        if (subject.state == 0 && subject.defeat_kind <= 0) {
            continue;
        }
        // A subject also counts as involved when another subject's chain moved it, which its own
        // `knockback` and `pile` would not show.
        defeats.emplace_back(subject, pushed.count(subject.id) != 0);
        entered.insert(subject.id);
    }
    for (const subject_t& subject : subjects) {
        each_record(subject, [this, &entered](const crash_record_t& r) {
            // The state is tested first, so a record with state 0 does not claim the id and a
            // later record of the same unit can still enter it. If unit 9 has records with states
            // 0, 2 and 2, only the second makes an entry.
            if (r.state == 0 || !entered.insert(r.unit).second) {
                return;
            }
            defeats.emplace_back(r);
        });
    }
    if (user.state != 0) {
        defeats.emplace_back(user);
    }
}

// ---------------------------------------------------------------- log lines

template <std::int32_t N>
show_log_t<N>* action_t::append_log(std::unique_ptr<show_log_t<N>> line) {
    // Read before the move, which leaves `line` null. The pointer stays valid while `suborders`
    // holds the line, even if that list reallocates.
    show_log_t<N>* raw = line.get();
    // push_back grows the list by half its capacity; when that fails the
    // line is destroyed with `line` and the list is unchanged.
    suborders.push_back(std::move(line));
    return raw;
}

show_log_t<0>* action_t::add_show_log0(log_text_t&& text) {
    std::unique_ptr<show_log_t<0>> line = make_show_log0(std::move(text), globals_);
    // Only this pusher can return null, when make_show_log0 gives no line, and `suborders` is then
    // unchanged. The others use std::make_unique, which throws instead of returning null.
    if (!line) {
        return nullptr;
    }
    return append_log(std::move(line));
}

show_log_t<1>* action_t::add_show_log1_moved(log_text_t&& text) {
    return append_log(std::make_unique<show_log_t<1>>(std::move(text), nullptr, globals_));
}

show_log_t<3>* action_t::add_show_log3(const log_text_t& text) {
    return append_log(std::make_unique<show_log_t<3>>(text, nullptr, globals_));
}

show_log_t<3>* action_t::add_show_log3_moved(log_text_t&& text) {
    return append_log(std::make_unique<show_log_t<3>>(std::move(text), nullptr, globals_));
}

show_log_t<4>* action_t::add_show_log4(const log_text_t& text) {
    return append_log(std::make_unique<show_log_t<4>>(text, nullptr, globals_));
}

show_log_t<4>* action_t::add_show_log4_moved(log_text_t&& text) {
    return append_log(std::make_unique<show_log_t<4>>(std::move(text), nullptr, globals_));
}

show_log_t<5>* action_t::add_show_log5_moved(log_text_t&& text) {
    return append_log(std::make_unique<show_log_t<5>>(std::move(text), nullptr, globals_));
}

show_log_t<6>* action_t::add_show_log6_moved(log_text_t&& text) {
    return append_log(std::make_unique<show_log_t<6>>(std::move(text), nullptr, globals_));
}

show_log_t<7>* action_t::add_show_log7_moved(log_text_t&& text) {
    return append_log(std::make_unique<show_log_t<7>>(std::move(text), nullptr, globals_));
}

show_log_t<8>* action_t::add_show_log8(const log_text_t& text) {
    return append_log(std::make_unique<show_log_t<8>>(text, nullptr, globals_));
}

show_log_t<8>* action_t::add_show_log8_moved(log_text_t&& text) {
    // A named rvalue reference is itself an lvalue, so without std::move the text would be passed
    // as in the const form and not taken over.
    return append_log(std::make_unique<show_log_t<8>>(std::move(text), nullptr, globals_));
}

}  // namespace tavrin::battle::act
