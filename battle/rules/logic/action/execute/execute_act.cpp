// The act execution (declared in execute_act.h).

#include "battle/rules/logic/action/execute/execute_act.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

#include "base/math/random.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/rules/logic/action/act_costs.h"
#include "battle/rules/logic/action/act_passive_visitors.h"
#include "battle/rules/logic/action/defeat/defeat_support.h"
#include "battle/rules/logic/action/execute/act_callbacks.h"
#include "battle/rules/logic/action/execute/act_lists.h"
#include "battle/rules/logic/action/execute/identify.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/rules/logic/action/phase/hit_reactions.h"
#include "battle/rules/logic/action/phase/result_recorder.h"
#include "battle/rules/logic/action/phase/target_phase.h"
#include "battle/rules/logic/action/relocate/departures.h"
#include "battle/rules/logic/action/relocation.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/action/walk_plan.h"
#include "battle/rules/outcome/outcome.h"
#include "battle/rules/outcome/skill_seed.h"
#include "battle/rules/shared/dir8.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/passive_visitors.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/rules/unit/warping.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/items/item_generation.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// Carries out one use of a skill or item and turns it into an order for the battle screen. A
// runner made for that single use holds the state: set-up makes the order, target choice fills the
// act's area and target list, the effect phase builds actions and contexts and runs them, and
// closing settles costs and appends the order. Each step reads members the earlier ones left, so
// their sequence matters. An act with neither subjects nor leave to be empty ends before costs are
// paid.
constexpr std::int32_t base_row_kind = 1;
constexpr std::int32_t attack_kind = 2;
constexpr std::int32_t text_forced = 121;
constexpr std::int32_t text_basic = 122;
constexpr std::int32_t text_item_use = 125;
constexpr std::int32_t text_ally_use = 180;
constexpr std::int32_t text_own_use = 181;
constexpr std::int32_t text_plain_use = 123;
constexpr std::int32_t text_named_use = 124;
constexpr std::int32_t text_deferred = 161;
constexpr std::int32_t text_pair_use = 266;
// Both bounds are inclusive and cover the ids whose top byte is 0x14. The id is converted to
// unsigned before it is compared with them.
constexpr std::uint32_t pair_skill_low = 0x14000000u;
constexpr std::uint32_t pair_skill_high = 0x14FFFFFFu;
constexpr std::int32_t no_presentation_id = 0x23FFFFFF;
// A seed with one of these three ids lets the act go ahead without any target; see `allow_empty_`.
constexpr std::int32_t seed_any = static_cast<std::int32_t>(0x220000F6u);
constexpr std::int32_t seed_target = static_cast<std::int32_t>(0x220000F7u);
constexpr std::int32_t seed_objects = static_cast<std::int32_t>(0x220000FDu);

// Bits count from 0 at the low end, so bit(row, 84, 7) tests mask 0x80 of byte 84.
bool bit(const info::skillinf_t& row, std::size_t offset, unsigned n) {
    return (row.u8_at(offset) & (1u << n)) != 0;
}

bool is_base_row(const info::skillinf_t& row) {
    return row.i32_at(28) == base_row_kind;
}

// The ends of a rectangle are exclusive, so a unit on the single column 3 (x0 = 3, x1 = 4) has its
// centre at 3.5, and one on columns 3 and 4 at 4.0.
horizontal_t<float> centre_of(const cell_rect_t& rect) {
    return {(static_cast<float>(rect.x0) + static_cast<float>(rect.x1)) * 0.5f,
            (static_cast<float>(rect.y0) + static_cast<float>(rect.y1)) * 0.5f};
}

horizontal_t<float> minus(horizontal_t<float> a, horizontal_t<float> b) {
    return {a.x - b.x, a.y - b.y};
}

// The root is left out because the callers only compare distances with one another, and squaring
// keeps their order.
float squared_between(horizontal_t<float> a, horizontal_t<float> b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool overlaps(const cell_rect_t& f, const cell_rect_t& r) {
    return f.x0 < r.x1 && r.x0 < f.x1 && f.y0 < r.y1 && r.y0 < f.y1;
}

std::vector<horizontal_t<std::int32_t>> to_cells(const area_t& area) {
    std::vector<horizontal_t<std::int32_t>> cells;
    cells.reserve(area.size());
    for (const offset_t& cell : area) {
        cells.push_back({cell.x, cell.y});
    }
    return cells;
}

act::log_text_t log_text(const bttext::message_t& message) {
    return act::log_text_t(message.text());
}

// The skill placeholder of a use message: the skill's name, or the item
// form of its id for an item use that names no skill.
void fill_skill(bttext::message_t& message, const info::skillinf_t& skill) {
    if (bit(skill, 84, 0) || !bit(skill, 85, 2)) {
        message.set_skill(skill.id());
    } else {
        message.set_by_id(skill.id());
    }
}

// The unit's name in a message: the speaker's when the use names one,
// else the user's coloured name.
void fill_name(bttext::message_t& message, const unit::unit_t& user, std::int32_t speaker) {
    if (speaker != 0) {
        message.set_unit(speaker);
    } else {
        replace_unit_tag(message, user);
    }
}

bttext::message_t text_of(std::int32_t key) {
    return bttext::message_t(bttext::plain_text(key, 0));
}

class act_runner_t {
public:
    // Both `in.unit` and, through first(), `use.skill` are dereferenced without a check, so
    // execute_act turns away null values before it makes a runner.
    explicit act_runner_t(act_inputs_t& in) : in_(in), unit_(*in.unit), use_(in.use) {}

    std::int32_t run();

private:
    void set_up();
    void use_message();
    void choose_targets();
    void effect_phase();
    void build_actions();
    void before_compute();
    std::int32_t closing();
    void radar_touch();
    std::vector<std::int32_t> crossed_cells() const;
    void identification();
    void watchers();

    const info::skillinf_t& first() const { return *use_.skill; }
    // Two rows can differ within one use. first() is the use's own row and decides the outcome and
    // the base-row cases; skill() prefers the shown row and supplies the messages, the spread and
    // the rows that become actions. Check which one a test needs before swapping them.
    const info::skillinf_t& skill() const {
        return use_.shown_skill != nullptr ? *use_.shown_skill : *use_.skill;
    }
    bool base_first() const { return is_base_row(first()); }
    // The item is held weakly by the use, so this is null both when the use has no floor item and
    // when that item has since gone.
    std::shared_ptr<unit::litem_t> related() const { return use_.floor_item.lock(); }
    battle_globals_t* globals() const {
        return unit_.system != nullptr ? unit_.system->globals : nullptr;
    }

    act_inputs_t& in_;
    unit::unit_t& unit_;
    use_context_t& use_;
    state_t* system_ = nullptr;
    std::shared_ptr<act::action_t> act_;
    bool is_player_ = false;
    bool is_pc_ = false;
    // The user's corner before the act. The watchers step compares it with the final footprint to
    // learn whether the act moved the user.
    std::int32_t x0_ = 0;
    std::int32_t y0_ = 0;
    use_flags_t flags_;
    // Set when the caller asks for no target or when the user is confused; it feeds
    // `allow_empty_`.
    bool forced_ = false;
    // Settled in choose_targets. It lets the effect phase run with an empty target list and makes
    // closing treat the act as having happened even without subjects, so a use that reaches nobody
    // still pays its costs.
    bool allow_empty_ = false;
    bool on_sanctuary_ = false;
    // Set by the use message and read once the targets are known, because the line is written only
    // if one of them is a real unit.
    bool deferred_161_ = false;
    // Text key of a base row's line, kept from the use message until closing. Zero means that
    // closing has no line to write.
    std::int32_t base_key_ = 0;
    outcome_targets_t targets_;
    identified_set_t identified_;
    std::unique_ptr<target_t> user_context_;
    target_list_t contexts_;
    // The actions are built with references to the order, the user's context and `identified_`, so
    // those have to exist before the first action is made.
    std::vector<std::unique_ptr<action_t>> actions_;
    result_recorder_t recorder_;
    // This value and the hit mode below are what closing sees when the effect phase is skipped;
    // otherwise the target phase's results replace them.
    std::int32_t phase_result_ = act_done;
    std::int32_t hit_mode_ = 1;
    bool effect_ran_ = false;
};

std::int32_t act_runner_t::run() {
    set_up();
    // A key of -1 silences the line, 0 lets use_message pick a text from the row's flags, and any
    // other value is itself the text key.
    if ((in_.act_flags & act_flag_first) != 0 && use_.announce_key != -1) {
        use_message();
    }
    choose_targets();
    if (!targets_.empty() || allow_empty_) {
        effect_phase();
    }
    return closing();
}

// ---- Set-up (1-9).

void act_runner_t::set_up() {
    system_ = unit_.system;
    std::shared_ptr<unit::player_unit_t> player;
    if (system_ != nullptr) {
        player = system_->get_player();
    }
    is_player_ = player != nullptr && player.get() == &unit_;
    is_pc_ = dynamic_cast<unit::player_unit_t*>(&unit_) != nullptr;
    // Taken before any step that could move the user.
    x0_ = unit_.footprint.x0;
    y0_ = unit_.footprint.y0;
    // 2. One serial for the act, taken as an action takes one.
    if (battle_globals_t* kept = globals(); kept != nullptr) {
        kept->kept.current_act_serial = static_cast<std::uint32_t>(next_action_serial(*kept));
    }
    // 3.
    flags_ = in_.use_flags != nullptr ? *in_.use_flags : roll_use_flags(unit_, use_);
    forced_ = in_.no_target == 1;
    // 4. A confused user faces a random other way: r in 0..6, and 7 takes
    // the place of its own facing, so each other facing is equally likely.
    if (flags_.confused) {
        game_link_t* game = system_ != nullptr ? system_->game() : nullptr;
        if (game != nullptr) {
            const std::int32_t r =
                data::facing_stream(game->dungeon_for_change()).uniform_int(0, 6);
            // With facing 3, a draw of 3 becomes 7 and the draws 0, 1, 2, 4, 5 and 6 stand. With
            // facing 7 no draw can match, so 0 to 6 all stand. The new facing must be set before
            // the outcome is computed, which reads it.
            unit_.dir = r == unit_.dir ? 7 : r;
        }
        // Dropping the aimed target keeps choose_act_area from steering the act back towards it,
        // and `forced_` lets the act go on if the new direction holds nobody. Both apply even when
        // no game is there to draw a facing from.
        in_.turned = true;
        forced_ = true;
        use_.target.reset();
    }
    // 5.
    act_ =
        make_act_order(unit_, in_.turned, in_.situation, use_, in_.warping, in_.act_flags, skill());
    in_.act_out = act_;
    // 6. The world position is the centre of the footprint (one world unit
    // per cell).
    if ((unit_.side.ally & unit::side_t::ally_bogey) != 0) {
        const horizontal_t<float> centre = centre_of(unit_.footprint);
        act_->world_x = centre.x;
        act_->world_z = centre.y;
    }
    // 7.
    const info::skillinf_t& shown =
        use_.governing_skill != nullptr ? *use_.governing_skill : skill();
    // The word at offset 8 supplies the id unless it holds the no-presentation value; then the
    // row's own id is used.
    act_->shown_skill_id = shown.i32_at(8) != no_presentation_id ? shown.i32_at(8) : shown.id();
    // The act's motion is the same id; the passive visitors below may
    // replace it, and the turn driver marks the halves of a double use on it.
    act_->motion_id = act_->shown_skill_id;
    // 8.
    if (unit_.has_passive(112)) {
        unit_.any_passive(112, make_motion_select(*act_, shown.id()));
    }
    // Runs after passive 112, so it works on an act whose motion that passive may already have
    // replaced.
    if (unit_.hug_state() == 1 && unit_.has_passive(169)) {
        unit_.any_passive(169, make_motion_follow(*act_));
    }
    // 9.
    target_t probe(in_.unit);
    // The user's place is tested now and the answer kept, because the act may move the user later.
    // Both the target choice and the target phase read it.
    on_sanctuary_ = probe.on_safe_trap();
}

// ---- Use message (10).

void act_runner_t::use_message() {
    const std::int32_t key = use_.announce_key;
    const info::skillinf_t& s = skill();
    const std::int32_t speaker = use_.partner_id;
    // An explicit key ends the method here, so neither the deferred line nor the base row's
    // landing line is armed for this use.
    if (key != 0) {
        bttext::message_t message = text_of(key);
        fill_name(message, unit_, speaker);
        fill_skill(message, s);
        act_->add_show_log0(log_text(message));
        return;
    }
    if (base_first()) {
        // Logged after the landing (step 40).
        base_key_ = first().i32_at(36);
        return;
    }
    // Stays unset when no case below fits, for example when the skill has no entry in text group
    // 1, and then nothing is logged. The cases are tried in order and the first match wins, so the
    // forced text comes before the row's own flags.
    std::optional<bttext::message_t> message;
    if (use_.force_121 == 1) {
        message = text_of(text_forced);
        fill_name(*message, unit_, speaker);
    } else if (bit(s, 84, 7)) {
        message = text_of(text_basic);
        fill_name(*message, unit_, speaker);
    } else if (bttext::find(1, s.id()) != nullptr) {
        const auto id = static_cast<std::uint32_t>(s.id());
        if (bit(s, 87, 7)) {
            deferred_161_ = true;
        } else if (id >= pair_skill_low && id <= pair_skill_high && speaker != 0) {
            // Needs both an id in the pair range and a partner: id 0x14000005 with a partner gets
            // this line, while without one it falls through to the flag tests below. The partner's
            // name is inserted as plain text from group 1, the user's through its unit tag.
            message = text_of(text_pair_use);
            replace_unit_tag(*message, unit_);
            message->replace_string(6, bttext::wide_text(bttext::find(1, speaker)));
            message->set_skill(s.id());
        } else if (bit(s, 84, 0)) {
            message = text_of(text_item_use);
            replace_unit_tag(*message, unit_);
            message->set_skill(s.id());
        } else if (bit(s, 81, 4)) {
            // A user without ally bits gets text 181, one with any ally bit text 180.
            message = text_of(unit_.side.ally == 0 ? text_own_use : text_ally_use);
            replace_unit_tag(*message, unit_);
            message->set_skill(s.id());
        } else if (bit(s, 85, 0)) {
            message = text_of(text_plain_use);
            replace_unit_tag(*message, unit_);
            message->set_skill(s.id());
        } else if (bit(s, 85, 2)) {
            message = text_of(text_named_use);
            replace_unit_tag(*message, unit_);
            message->set_by_id(s.id());
        }
    }
    if (message.has_value() && !message->text().empty()) {
        act_->add_show_log0(log_text(*message));
    }
}

// ---- Outcome and target choice (11-20).

void act_runner_t::choose_targets() {
    const info::skillinf_t& s = skill();
    // 11.
    range_request_t request;
    // The spread becomes the seed that steers the outcome and, through three special ids, decides
    // whether the act may be empty.
    std::int32_t spread = s.i32_at(16);
    bool in_line = bit(s, 84, 6);
    // A player unit with a fixed skill replaces the row's line flag and spread with its own and
    // fills in the range request. In other cases the request keeps its defaults.
    if (bit(s, 84, 7) && is_pc_ && unit_.has_fixed_skill()) {
        std::int32_t second = 0;
        unit_.basic_attack_request(request, second);
        in_line = request.flag != 0;
        spread = second;
    }
    // 12, 13.
    skill_seed_t seed;
    seed.assign(spread, unit_);
    allow_empty_ = forced_ || seed.id == seed_any || seed.id == seed_target ||
                   seed.id == seed_objects || in_.warping != nullptr;
    // 14.
    skill_outcome_t outcome;
    if (in_.given_target != nullptr) {
        // A given target skips the range computation. The one placement lies on the user's own
        // footprint, so the act's area is drawn there even if the target stands elsewhere.
        outcome_entry_t entry;
        entry.rect = unit_.footprint;
        entry.cells = rect_cells(unit_.footprint);
        entry.targets.push_back(in_.given_target);
        outcome.entries.push_back(std::move(entry));
        act_->given_target = 1;
    } else {
        outcome = compute_outcome(first(), request, in_line, unit_, unit_.dir, allow_empty_,
                                  flags_.view, false, seed);
    }
    // 15. A base row's placement that lands on a unit of its own list is
    // blocked by it.
    if (base_first()) {
        for (outcome_entry_t& entry : outcome.entries) {
            if (first_unit_overlapping(entry.targets.cbegin(), entry.targets.cend(), entry.rect) !=
                entry.targets.cend()) {
                // Only the targets go. The placement stays in the list, so its rectangle and cells
                // can still be chosen as the act's area.
                entry.targets.clear();
            }
        }
    }
    // 16.
    std::shared_ptr<unit::object_t> aimed_object = use_.target.lock();
    // An aimed object that is gone or is not a unit gives a null pointer here, and the choice
    // falls back to the placement nearest the user. The lock above keeps the object alive during
    // the call.
    act_area_t area =
        choose_act_area(unit_, outcome.entries, dynamic_cast<unit::unit_t*>(aimed_object.get()));
    act_->act_rect = area.rect;
    act_->act_cells = std::move(area.cells);
    targets_ = std::move(area.targets);
    // 17.
    if (base_first()) {
        // A base row prefers the targets inside the act's rectangle. If the user stands on a safe
        // trap, a target must also have a different footprint from the user's; if not, the target
        // itself must be on one.
        outcome_targets_t kept;
        for (const auto& target : targets_) {
            if (target == nullptr || !overlaps(target->footprint, act_->act_rect)) {
                continue;
            }
            if (on_sanctuary_) {
                if (target->footprint == unit_.footprint) {
                    continue;
                }
            } else {
                target_t probe(target);
                if (!probe.on_safe_trap()) {
                    continue;
                }
            }
            kept.push_back(target);
        }
        // When nobody passes the filter the earlier list stands, so this step can narrow the
        // targets but never empty them.
        if (!kept.empty()) {
            targets_ = std::move(kept);
        }
    }
    // 18.
    if (deferred_161_ && std::any_of(targets_.begin(), targets_.end(),
                                     [](const auto& t) { return is_real_unit(t); })) {
        bttext::message_t message = text_of(text_deferred);
        replace_unit_tag(message, unit_);
        if (!message.text().empty()) {
            act_->add_show_log0(log_text(message));
        }
    }
    // 19.
    if (is_pc_) {
        if (pc_t* pc = pc_of(unit_); pc != nullptr) {
            // Records the choice itself, so it is false for an act that goes ahead without
            // targets.
            pc->has_targets = !targets_.empty();
        }
    }
}

}  // namespace

void sort_act_targets(const unit::unit_t& user, std::vector<std::shared_ptr<unit::unit_t>>& targets,
                      bool reversed) {
    // Distances run from centre to centre. For a user at (5.5, 5.5), targets centred at (6.5, 5.5)
    // and (8.5, 5.5) compare as 1 and 9. The comparison follows each pointer, so the list must
    // hold no nulls.
    const horizontal_t<float> user_centre = centre_of(user.footprint);
    // Stable: equal distances keep the outcome's order, so replays match.
    std::stable_sort(targets.begin(), targets.end(),
                     [&](const outcome_target_t& a, const outcome_target_t& b) {
                         return squared_between(centre_of(a->footprint), user_centre) <
                                squared_between(centre_of(b->footprint), user_centre);
                     });
    // Reversing after the sort also flips ties: two equally distant targets A, B come out as B, A.
    if (reversed) {
        std::reverse(targets.begin(), targets.end());
    }
}

std::vector<horizontal_t<std::int32_t>> segment_cells(horizontal_t<float> from,
                                                      horizontal_t<std::int32_t> cell) {
    std::vector<horizontal_t<std::int32_t>> out;
    // The segment ends at the centre of the cell, so half a cell is added to its corner.
    const double tx = static_cast<double>(cell.x) + 0.5;
    const double ty = static_cast<double>(cell.y) + 0.5;
    const double dx = tx - from.x;
    const double dy = ty - from.y;
    const double length = std::hypot(dx, dy);
    // Samples at k x 0.25 from the start, each computed afresh: a running
    // float sum drifts and skips or repeats a cell on long segments.
    for (std::int32_t k = 1; k * 0.25 < length; ++k) {
        // From (0.5, 0.5) to cell (2, 0) the length is 2, so k runs from 1 to 7 and x from 0.75 to
        // 2.25, giving columns 0, 1, 1, 1, 1, 2, 2. Repeats are left for the caller to remove. A
        // segment of length 0 never enters the loop, so the division is never by zero.
        const double t = (k * 0.25) / length;
        // floor, unlike a plain cast, sends -0.25 to column -1 instead of 0, so points beyond the
        // edge are not counted as the first column.
        out.push_back({static_cast<std::int32_t>(std::floor(from.x + dx * t)),
                       static_cast<std::int32_t>(std::floor(from.y + dy * t))});
    }
    return out;
}

// Tries four cases in turn and returns from the first that fits: no placement, a single placement
// without targets, the placement for an aimed living unit, and the one nearest the user. The last
// case may erase groups from `entries`, so iterators into it must not be kept across the call.
act_area_t choose_act_area(const unit::unit_t& user, std::vector<outcome_entry_t>& entries,
                           const unit::unit_t* aimed) {
    act_area_t area;
    const auto take = [&area](const outcome_entry_t& entry, bool with_targets) {
        area.rect = entry.rect;
        area.cells = to_cells(entry.cells);
        if (with_targets) {
            area.targets = entry.targets;
        }
    };
    // 1.
    if (entries.empty()) {
        // Cells and targets stay empty here; only the rectangle is set.
        area.rect = user.footprint;
        return area;
    }
    // 2.
    if (entries.size() == 1 && entries.front().targets.empty()) {
        take(entries.front(), false);
        return area;
    }
    const horizontal_t<float> user_centre = centre_of(user.footprint);
    // 3.
    if (aimed != nullptr && aimed->is_alive()) {
        std::vector<outcome_entry_t*> candidates;
        for (outcome_entry_t& entry : entries) {
            // A placement must both reach the aimed unit and have targets. If none does, the loop
            // below accepts any placement lying in the same of the eight directions, even one
            // without targets.
            if (!entry.targets.empty() && overlaps(aimed->footprint, entry.rect)) {
                candidates.push_back(&entry);
            }
        }
        if (candidates.empty()) {
            const std::int32_t towards = dir8_of(minus(centre_of(aimed->footprint), user_centre));
            for (outcome_entry_t& entry : entries) {
                if (dir8_of(minus(centre_of(entry.rect), user_centre)) == towards) {
                    candidates.push_back(&entry);
                }
            }
        }
        if (!candidates.empty()) {
            // The candidates point into `entries`, which is safe to follow because nothing has
            // been erased yet. Among equally large groups the first is taken.
            take(**largest_group(candidates.cbegin(), candidates.cend()), true);
            return area;
        }
    }
    // 4.
    auto last = entries.end();
    if ((user.side.ally & unit::side_t::ally_valet) != 0 || user.side.foe != 0) {
        // Groups without a real unit are dropped only if a group with one exists too. If all are
        // of one sort nothing is removed, so the list cannot become empty before the nearest group
        // is read below.
        if (find_group_without_real_unit(entries.begin(), last) != last &&
            find_group_with_real_unit(entries.begin(), last) != last) {
            last = remove_groups_without_real_unit(entries.begin(), last);
            entries.erase(last, entries.end());
            last = entries.end();
        }
    }
    auto nearest = entries.begin();
    float best = squared_between(centre_of(nearest->rect), user_centre);
    for (auto it = std::next(entries.begin()); it != last; ++it) {
        const float d = squared_between(centre_of(it->rect), user_centre);
        // Strictly nearer only: the first of equal distances wins.
        if (d < best) {
            best = d;
            nearest = it;
        }
    }
    take(*nearest, true);
    return area;
}

namespace {

// ---- Effect phase (21-36).

void act_runner_t::effect_phase() {
    effect_ran_ = true;
    // 21.
    std::shared_ptr<void> object = system_ != nullptr ? system_->take_lingering_object() : nullptr;
    // Queued before the target phase runs, so the discard comes ahead of the suborders that phase
    // adds.
    if (object != nullptr) {
        if (bit(first(), 84, 7)) {
            act_->push_suborder(act::make_discard_object3(std::move(object)));
        } else {
            act_->push_suborder(act::make_discard_object2(std::move(object)));
        }
    }
    // 22. Sorted stably so that equal distances keep the outcome's order
    // (and replays match).
    sort_act_targets(unit_, targets_, bit(skill(), 83, 4));
    // 23. (24: the passive-160 collector is the per-target phase's.)
    const bool free = unit_.is_free_for_command();
    // Made after the sort, so context i starts out belonging to target i. The shuffle below
    // reorders the contexts alone, and from then on the two lists may no longer be read in
    // parallel.
    make_outcome_records(targets_.cbegin(), targets_.cend(), contexts_);
    // Must come before build_actions, which hands this context to each action by reference.
    user_context_ = make_outcome_record(in_.unit);
    // 25-27.
    build_actions();
    // 28. Only the first shuffling attack row counts.
    for (const auto& action : actions_) {
        const info::skillinf_t& row = *action->row;
        if (row.i32_at(28) == attack_kind && bit(row, 33, 4)) {
            if (game_link_t* game = system_ != nullptr ? system_->game() : nullptr;
                game != nullptr && contexts_.size() > 1) {
                data::dungeon_stream_t stream = data::placement_stream(game->dungeon_for_change());
                Xorshift::xorshift_t<32> generator = stream.copy();
                std::vector<std::int32_t> order(contexts_.size());
                // The indices are shuffled and the contexts moved once afterwards. An order of 2,
                // 0, 1 puts the old third context first, and since each index occurs once no
                // context is moved twice.
                std::iota(order.begin(), order.end(), 0);
                shuffle_values(generator, order);
                // The shuffle worked on a copy of the generator. Without storing it back, the
                // stream would not advance and its next reader would get the same numbers.
                stream.store(generator);
                target_list_t shuffled;
                for (const std::int32_t index : order) {
                    shuffled.push_back(std::move(contexts_[static_cast<std::size_t>(index)]));
                }
                contexts_ = std::move(shuffled);
            }
            // Leaves the loop even if nothing was shuffled, for instance with a single context, so
            // a later row cannot trigger the step.
            break;
        }
    }
    // 29.
    before_compute();
    // 30.
    defeat_context_t defeats;
    defeats.system = system_;
    // The handler finds the context by the unit's address and passes it to handle_act_death; a
    // unit that is not among the contexts is ignored. It refers to `defeats`, a local of this
    // method, and so must not be called after the method returns.
    recorder_.per_unit = [this, &defeats](act::unit_t&, unit::unit_t& enemy) {
        for (const auto& context : contexts_) {
            if (context->unit == &enemy) {
                handle_act_death(defeats, *act_, *context, use_);
                return;
            }
        }
    };
    group_list_t passive116;
    for (const info::passiveinf_t* row : collect_passive_rows(unit_, in_.p116, 116)) {
        passive116.push_back(row_value(*row));
    }
    group_list_t passive130;
    for (const info::passiveinf_t* row : collect_passive_rows(unit_, in_.p130, 130)) {
        passive130.push_back(row_value(*row));
    }
    // 31. The records are reached by index later: splits and summons may
    // grow the list past this reservation.
    act_->subjects.reserve(3 * contexts_.size() + 10);
    // 32-34.
    if (system_ != nullptr) {
        target_phase_t phase{*system_,
                             *act_,
                             actions_,
                             contexts_,
                             *user_context_,
                             use_,
                             recorder_,
                             on_sanctuary_,
                             free,
                             act_done,
                             1,
                             passive116,
                             passive130,
                             [this, &defeats](target_t& context) {
                                 return handle_act_death(defeats, *act_, context, use_);
                             }};
        run_target_phase(phase);
        // Closing needs both values: the result decides what the act returns, and the hit mode how
        // a thrown object is settled and whether the radar is touched.
        phase_result_ = phase.result;
        hit_mode_ = phase.hit_mode;
    }
    // 35.
    for (act::suborder_ptr& suborder : use_.pending_suborders) {
        act_->push_suborder(std::move(suborder));
    }
    // The use context belongs to the caller, so the emptied pointers are cleared out; otherwise a
    // later act with the same context would meet them again.
    use_.pending_suborders.clear();
    // The user's walk plan goes on to the battle screen, which walks it
    // step by step; without a screen it ends with the act.
    if (user_context_->walk_plan != nullptr && system_ != nullptr && system_->has_screen()) {
        system_->hand_walk_plan(std::shared_ptr<walk_plan_t>(std::move(user_context_->walk_plan)));
    }
    // 36.
    if (act_->follow_up != 0 && in_.result_out != nullptr) {
        *in_.result_out = follow_up_value(use_, *act_, *user_context_, contexts_);
    }
    // Runs only if defeats were recorded, and has to come before the handler is dropped below,
    // because it calls that handler.
    if (!recorder_.defeat_record.empty() && system_ != nullptr) {
        sweep_enemies_in_act(*system_, *act_, recorder_.defeat_record, recorder_.per_unit);
    }
    // The handler captured this frame's defeat context.
    recorder_.per_unit = nullptr;
}

void act_runner_t::build_actions() {
    const unit::unit_t& user = unit_;
    // Non-null only for a base row. It goes to each action maker and also switches off the
    // automatic capture at the end.
    const info::skillinf_t* base = base_first() ? &first() : nullptr;
    // 25.
    const bool alt_inflict = user.record != nullptr && (user.record->u8_at(72) & 0x40u) != 0 &&
                             bit(first(), 84, 7) && !base_first() && use_.marker == nullptr;
    // 26.
    bool has_attack = false;
    bool inflict = false;
    for (const info::skillinf_t& row : skill_rows_of(skill())) {
        action_ptr action = make_action(*act_, *user_context_, identified_, use_, row, base);
        // A row that makes no action is passed over before the attack test, so it cannot set
        // `has_attack` or `inflict`.
        if (action == nullptr) {
            continue;
        }
        if (row.i32_at(28) == attack_kind) {
            has_attack = true;
            // Bit 0 of byte 32 normally asks for the implicit inflict action, bit 1 in the
            // alternative case. A byte of 0x02 therefore counts only when `alt_inflict` holds.
            // However many rows ask, a single action is added after the loop.
            if ((row.u8_at(32) & (alt_inflict ? 0x02u : 0x01u)) != 0) {
                inflict = true;
            }
        }
        actions_.push_back(std::move(action));
    }
    // 27. Rows of the process-wide synthetic records, never changed.
    if (inflict) {
        actions_.push_back(make_inflict(*act_, *user_context_, identified_, use_,
                                        make_synthetic_row(implicit_inflict_kind), base));
    }
    // The user or any one target with passive 114 is enough, and the action is added once however
    // many have it.
    bool bad = user.has_passive(114);
    for (const auto& context : contexts_) {
        bad = bad || (context->unit != nullptr && context->unit->has_passive(114));
    }
    if (bad) {
        actions_.push_back(make_bad_condition(*act_, *user_context_, identified_, use_,
                                              make_synthetic_row(implicit_bad_condition_kind),
                                              base));
    }
    if (user.has_passive(120)) {
        actions_.push_back(make_hug_condition(*act_, *user_context_, identified_, use_,
                                              make_synthetic_row(implicit_hug_condition_kind),
                                              base));
    }
    // Added last, after the row actions and the other implicit ones. The final argument is true
    // only for a user with the player bit whose rows produced an attack.
    if (user.side.ally != 0 && base == nullptr) {
        actions_.push_back(
            make_auto_capture(*act_, *user_context_, identified_, use_,
                              make_synthetic_row(implicit_auto_capture_kind), base,
                              has_attack && (user.side.ally & unit::side_t::ally_player) != 0));
    }
}

void act_runner_t::before_compute() {
    // Ends as 0 if no action marks the outcome, 1 if at least one does, and 2 if one of those
    // answers true.
    act_->global_state = 0;
    for (const auto& action : actions_) {
        auto* global = dynamic_cast<has_global_before_compute_t*>(action.get());
        if (global == nullptr) {
            continue;
        }
        if (global->marks_outcome()) {
            // The maximum keeps a 2 already reached: a marking action that answers true followed
            // by one that answers false gives 2 and then 2, not 1.
            act_->global_state = std::max(act_->global_state, 1);
            if (global->global_before_compute(contexts_)) {
                act_->global_state = 2;
            }
        } else {
            global->global_before_compute(contexts_);
        }
    }
}

// ---- Closing (37-52).

std::int32_t act_runner_t::closing() {
    // 37.
    const bool happened = allow_empty_ || !act_->subjects.empty();
    // 38.
    if (happened) {
        radar_touch();
    }
    // 39.
    identification();
    // 40.
    const std::shared_ptr<unit::litem_t> object = related();
    // The pointer taken above keeps the item alive through this line and the settling below, since
    // the use itself holds it only weakly.
    if (object != nullptr && base_key_ != 0) {
        bttext::message_t message = text_of(base_key_);
        message.set_item(object->item);
        replace_unit_tag(message, unit_);
        if (!message.text().empty()) {
            act_->add_show_log0(log_text(message));
        }
    }
    // 41.
    if (base_first() && object != nullptr && system_ != nullptr) {
        // Placed before the early return, so a thrown object is settled even when the act then
        // counts as not done. The subject test tells the routine whether the throw reached
        // anybody.
        settle_thrown_object(*system_, *act_, unit_, use_, !act_->subjects.empty(), hit_mode_);
    }
    // 42. The act did not happen: nothing is paid and the order is not
    // appended (the caller still holds it through act_out).
    if (!happened) {
        return act_not_done;
    }
    // 43.
    if (system_ != nullptr) {
        settle_act_costs(*system_, *act_, unit_, use_, in_.act_flags);
    }
    // 44.
    if (bit(skill(), 76, 1)) {
        // The marks run parallel to the subjects, so this must wait until no more subjects are
        // added. Hit values 3, 1, 2 give marks 0, 1, 0.
        act_->spared_marks.assign(act_->subjects.size(), 0);
        for (std::size_t i = 0; i < act_->subjects.size(); ++i) {
            if (act_->subjects[i].hit() < 2) {
                act_->spared_marks[i] = 1;
            }
        }
    }
    // 45.
    if (in_.warping != nullptr) {
        const std::shared_ptr<unit::unit_t> partner = in_.warping->partner.lock();
        game_link_t* game = system_ != nullptr ? system_->game() : nullptr;
        if (partner != nullptr && game != nullptr &&
            dynamic_cast<unit::npc_unit_t*>(&unit_) != nullptr) {
            if (ai_t* ai = ai_of(unit_); ai != nullptr) {
                const data::dungeon2_state_t& dungeon2 = game->dungeon2();
                // The player bit is tested first, so a partner with both bits updates only
                // `turn_a`. A partner that has gone, or a user that is not an NPC, leaves both
                // values alone.
                if ((partner->side.ally & unit::side_t::ally_player) != 0) {
                    ai->turn_a = dungeon2.step_counter_a;
                } else if ((partner->side.ally & unit::side_t::ally_valet) != 0) {
                    ai->turn_b = dungeon2.step_counter_b;
                }
            }
        }
    }
    // 46.
    if (in_.on_done) {
        // Called with the finished subjects, after the costs are settled and before the order
        // joins the list. An act that did not happen never gets this far.
        in_.on_done(act_->subjects);
    }
    // 47.
    in_.orders.push_back(act_);
    // A unit the act captured alive leaves the board after it (the
    // battle's own rule; see captured_departure_orders).
    if (system_ != nullptr) {
        captured_departure_orders(*system_, in_.orders, *act_, &unit_);
    }
    // 48.
    if (in_.report != nullptr) {
        // Adds to the caller's totals, so one report can be carried through several acts.
        in_.report->acts += 1;
        in_.report->subjects += static_cast<std::int32_t>(act_->subjects.size());
    }
    // 49.
    watchers();
    // 50.
    if (dynamic_cast<unit::npc_unit_t*>(&unit_) != nullptr) {
        if (ai_t* ai = ai_of(unit_); ai != nullptr && ai->set_enabled) {
            // The set takes the id of the use's own row, not of the shown one.
            ai->seen_set.insert(first().id());
        }
    }
    // 51.
    if (system_ != nullptr) {
        // A player's use needs bit 5 of byte 84 set and bit 2 of byte 83 clear, a bogey's only the
        // latter. Any other finished act, and any use with a marker, resets the last actor so that
        // an older one does not stay on record.
        const bool by_player = is_pc_ && !bit(first(), 83, 2) && bit(first(), 84, 5);
        const bool by_bogey =
            (unit_.side.ally & unit::side_t::ally_bogey) != 0 && !bit(first(), 83, 2);
        if (use_.marker == nullptr && (by_player || by_bogey)) {
            system_->last_actor = in_.unit;
        } else {
            system_->last_actor.reset();
        }
    }
    // 52.
    return phase_result_ == act_done_again ? act_done_again : act_done;
}

void act_runner_t::watchers() {
    const bool moved = unit_.footprint.x0 != x0_ || unit_.footprint.y0 != y0_;
    // An ally that moved, or whose skill has bit 5 of byte 82, is announced to the units through
    // the hook. Otherwise an NPC updates its own visibility within the act. An ally that moved in
    // a battle without the hook gets neither.
    if (unit_.side.ally != 0 && (moved || bit(skill(), 82, 5))) {
        battle_hooks_t* hooks = system_ != nullptr ? system_->hooks() : nullptr;
        if (hooks != nullptr && hooks->broadcast_to_units) {
            hooks->broadcast_to_units(*system_, unit_, *act_);
        }
    } else if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit_); npc != nullptr) {
        npc->update_visibility_in_act(*act_);
    }
}

void act_runner_t::radar_touch() {
    if (!is_pc_ || !bit(skill(), 86, 4) || act_->act_cells.empty() || system_ == nullptr) {
        return;
    }
    // For a base row with a floor item, the radar is touched only if the throw had subjects and
    // the hit mode is something other than 1.
    if (base_first() && related() != nullptr && (act_->subjects.empty() || hit_mode_ == 1)) {
        return;
    }
    const std::vector<std::int32_t> cells = crossed_cells();
    std::vector<std::int32_t> touched;
    if (system_->lowers != nullptr) {
        for (const std::int32_t cell : cells) {
            // The test accepts whatever object it is offered, so the kind of object and its hidden
            // flag play no part here.
            if (system_->lowers->any_at_cell(cell, [](unit::lower_t&) { return true; })) {
                touched.push_back(cell);
            }
        }
    }
    act_->add_touch_ladar_so(std::move(touched));
}

std::vector<std::int32_t> act_runner_t::crossed_cells() const {
    // Needs a system; radar_touch, the only caller, has checked for one.
    const stratum::implement_t* floor = floor_grid(*system_);
    std::vector<std::int32_t> cells;
    const auto add = [&](std::int32_t x, std::int32_t y) {
        const std::int32_t index = cell_index_of(floor, x, y);
        // A negative index stands for a position without a cell and is dropped, so a line may run
        // past the edge of the floor.
        if (index >= 0) {
            cells.push_back(index);
        }
    };
    // The two sums serve only as an upper bound on the steps of the line below. With an act edge
    // at 8 and a user edge at 4, the width is 14.
    const std::int32_t width = act_->act_rect.x1 + unit_.footprint.x1 + 2;
    const std::int32_t height = act_->act_rect.y1 + unit_.footprint.y1 + 2;
    const cell_rect_t& foot = unit_.footprint;
    // The simple stepping is used only for an attack row with bit 6 of byte 34, a user of one
    // cell, a single target and a distance of at least 2. In all other cases segments are sampled
    // to each cell of the act.
    const bool straight = footprint_distance(act_->act_rect, foot) >= 2 &&
                          skill().i32_at(28) == attack_kind && bit(skill(), 34, 6) &&
                          foot.x1 - foot.x0 == 1 && foot.y1 - foot.y0 == 1 &&
                          contexts_.size() == 1 && contexts_.front()->unit != nullptr;
    if (straight) {
        // The line from the user towards the target, one step per cell.
        const cell_rect_t& goal = contexts_.front()->unit->footprint;
        std::int32_t x = foot.x0;
        std::int32_t y = foot.y0;
        for (std::int32_t guard = 0; guard < width + height; ++guard) {
            // Both axes close in at once, diagonally first and then straight. From (2, 2) to a
            // one-cell target at (5, 3) the steps are (3, 3), (4, 3) and (5, 3): the target's cell
            // is added, the user's own is not.
            const std::int32_t dx = x < goal.x0 ? 1 : (x >= goal.x1 ? -1 : 0);
            const std::int32_t dy = y < goal.y0 ? 1 : (y >= goal.y1 ? -1 : 0);
            if (dx == 0 && dy == 0) {
                break;
            }
            x += dx;
            y += dy;
            add(x, y);
        }
    } else {
        const horizontal_t<float> from = centre_of(foot);
        for (const horizontal_t<std::int32_t>& cell : act_->act_cells) {
            for (const horizontal_t<std::int32_t>& crossed : segment_cells(from, cell)) {
                add(crossed.x, crossed.y);
            }
        }
    }
    // Sorting has to come first, because unique removes only neighbouring duplicates. The result
    // is in index order, not in the order the line crosses the cells.
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    return cells;
}

void act_runner_t::identification() {
    const bool names_item = use_.item_id != 0;
    // A base row identifies its item only if the act has subjects, even when the act may be empty.
    // Other uses pass with either.
    if (names_item && ((allow_empty_ && !base_first()) || !act_->subjects.empty())) {
        game_link_t* game = system_ != nullptr ? system_->game() : nullptr;
        // Only a claim that answers 1 puts the id in the set to be reported; the item kind is
        // identified below in either case.
        if (game != nullptr && game->dungeon_for_change().claim(use_.item_id) == 1) {
            identified_.insert(use_.item_id);
        }
        identify_item_kind(use_.item_id);
    }
    // The set may hold ids even if this use names no item, because the actions were given it as
    // well.
    if (!identified_.empty()) {
        report_identified(*act_, identified_, in_.report);
    }
}

}  // namespace

std::int32_t execute_act(act_inputs_t& in) {
    // Returns before a runner exists, so `act_out` keeps whatever the caller had in it.
    if (in.unit == nullptr || in.use.skill == nullptr) {
        return act_not_done;
    }
    return act_runner_t(in).run();
}

std::shared_ptr<act::action_t> make_act_order(unit::unit_t& unit, bool turned,
                                              std::int32_t situation, const use_context_t& use,
                                              const std::shared_ptr<warping_t>& warping,
                                              std::uint8_t act_flags,
                                              const info::skillinf_t& skill) {
    const std::shared_ptr<void> warp_info = warping;
    // The act flags become the order's options (bit 0 the first act's, bit
    // 1 the last act's voices).
    std::shared_ptr<act::action_t> act = act::make_act_action(
        unit, use.partner_id, use.marker, warp_info, skill, &act_flags, &use.value);
    // The user snapshot of this use: the turned flag and the situation.
    act->user.creator_flag = turned;
    act->user.passive_flag = situation == 1;
    // A live use asks for a follow-up result: the effect phase fills `result_out` only while this
    // is non-zero.
    act->follow_up = use.live ? 1 : 0;
    return act;
}

std::int32_t follow_up_value(const use_context_t&, const act::action_t& act, const target_t& user,
                             const target_list_t&) {
    // A repeat outranks the hits, so it gives 2 even if nobody was hit. Without it, hit values 0
    // and 1 give 0, while 0 and 2 give 1.
    if (user.repeat != 0) {
        return 2;
    }
    const bool hit = std::any_of(act.subjects.begin(), act.subjects.end(),
                                 [](const act::subject_t& s) { return s.hit() >= 2; });
    return hit ? 1 : 0;
}

void report_identified(act::action_t& act, const identified_set_t& identified,
                       act_report_t* report) {
    if (act.system != nullptr) {
        identify_items_into_action(*act.system, act, make_id_in_set(identified));
    }
    if (report != nullptr) {
        for (const gameid::ITEM_ID id : identified) {
            // The report may already hold ids from earlier acts, so each is looked up before it is
            // added. Adding 3 and 5 to a report of 5 and 7 leaves 3, 5, 7 after the sort.
            if (std::find(report->identified.begin(), report->identified.end(), id) ==
                report->identified.end()) {
                report->identified.push_back(id);
            }
        }
        std::sort(report->identified.begin(), report->identified.end());
    }
}

}  // namespace tavrin::battle::logic
