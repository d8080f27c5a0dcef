/*
 * Tries a unit's candidate skills one after another until an act is done or no usable candidate is
 * left. run_skill_loop picks a candidate by tier, draws its use chance, applies a guard, a
 * fallback and an eligibility test, then hands it to a skill_trial_t. The trial previews the skill
 * per facing, narrows the previews into options, rates them and reduces them to one direction and
 * target before acting. Its steps depend on the order prepare, build_options, choose, execute,
 * which run keeps, leaving out choose when the setup is locked. Candidates that fail are erased
 * from the shared setup, which also supplies the random streams.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include "base/log.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/action.h"
#include "battle/rules/logic/action/eligibility.h"
#include "battle/rules/logic/action/execute/execute_act.h"
#include "battle/rules/logic/action/relocation.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/ai/rules/ai_candidate_filters.h"
#include "battle/rules/logic/ai/rules/ai_skill_rules.h"
#include "battle/rules/logic/ai/rules/ai_streak_draw.h"
#include "battle/rules/logic/ai/rules/ai_target_strategies.h"
#include "battle/rules/logic/ai/skill/ai_option_rating.h"
#include "battle/rules/logic/ai/skill/ai_score_setup.h"
#include "battle/rules/outcome/outcome.h"
#include "battle/rules/outcome/skill_seed.h"
#include "battle/rules/shared/dir8.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/pick_memory.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "field/floor/grid.h"
#include "field/floor/implement.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// Passive rows of this kind add value_1 times their count to the use chance of the skill named in
// parameter 0.
constexpr std::int32_t loop_spread_kind = 103;
// Passive rows of this kind scale the use chance of non-basic skills by a percentage.
constexpr std::int32_t loop_cooldown_kind = 93;
// Passive rows of this kind give, for the skill named in parameter 0, the chance that the preview
// is cut down to the unit itself.
constexpr std::int32_t loop_self_kind = 99;
constexpr std::int32_t loop_group_kind = 121;
// Compared both with the kind of a skill's rows, when the use chance is scaled, and with the
// skill's own kind, when a locked setup tests eligibility.
constexpr std::int32_t loop_attack_type = 2;
constexpr std::int32_t loop_repair_type = 3;
constexpr std::int32_t loop_base_all = static_cast<std::int32_t>(0x220000F0u);
// This base id and the next one change the tie-break in choose: options without targets are
// dropped instead of target counts being compared.
constexpr std::int32_t loop_base_per_target = static_cast<std::int32_t>(0x220000F1u);
constexpr std::int32_t loop_base_extreme = static_cast<std::int32_t>(0x220000F2u);

using loop_units_t = std::vector<std::shared_ptr<unit::unit_t>>;

bool loop_grade2(const unit::unit_t& unit) {
    return (unit.side.foe & unit::side_t::foe_grade2) != 0;
}

bool loop_companion(const unit::unit_t& unit) {
    return (unit.side.ally & unit::side_t::ally_valet) != 0;
}

// A unit with this bit skips the eligibility test and the later preview filters, and keeps its
// options when no strategy matches. A missing record counts as restricted.
bool loop_unrestricted(const unit::unit_t& unit) {
    return unit.record != nullptr && (unit.record->u8_at(69) & 0x40u) != 0;
}

bool loop_bit(const info::skillinf_t& skill, std::size_t offset, std::uint8_t bit) {
    return (skill.u8_at(offset) & bit) != 0;
}

// Half-open on both axes: a rect from x0 2 to x1 4 holds x 2 and 3 but not 4.
bool loop_inside(const h_rect_t<std::int32_t>& r, const offset_t& cell) {
    return r.x0 <= cell.x && cell.x < r.x1 && r.y0 <= cell.y && cell.y < r.y1;
}

// The base id with the spreads F6, F7 and FD folded into F0; F0 for 0.
std::int32_t loop_seed_base(const info::skillinf_t& skill) {
    const std::int32_t base = skill.i32_at(16);
    if (base == 0 || base == static_cast<std::int32_t>(0x220000F6u) ||
        base == static_cast<std::int32_t>(0x220000F7u) ||
        base == static_cast<std::int32_t>(0x220000FDu)) {
        return loop_base_all;
    }
    return base;
}

// The 8-way direction from the centre of the unit's footprint to the
// target's; -1 (the same centre) becomes the unit's facing.
std::int32_t loop_direction_to(const unit::unit_t& unit, const unit::unit_t& target) {
    const auto from = stratum::rect_center(unit.footprint);
    const auto to = stratum::rect_center(target.footprint);
    const std::int32_t d = dir8_of(horizontal_t<float>{to.x - from.x, to.y - from.y});
    return d == -1 ? unit.dir : d;
}

// Log text only, one direction:value:serials group per option. Serials are joined by a slash, as
// in 0x1f/0x20; an option without targets ends in a dash and a null unit prints as 0x0.
std::string loop_describe(const std::vector<skill_option_t>& options) {
    std::string out = "[";
    for (const skill_option_t& option : options) {
        if (out.size() > 1) {
            out += ", ";
        }
        out += std::to_string(option.direction) + ":" + std::to_string(option.value) + ":";
        std::string serials;
        for (const rated_target_t& t : option.targets) {
            char buffer[24];
            std::snprintf(buffer, sizeof buffer, "0x%x", t.unit != nullptr ? t.unit->serial : 0u);
            serials += (serials.empty() ? "" : "/") + std::string(buffer);
        }
        out += serials.empty() ? "-" : serials;
    }
    return out + "]";
}

// Removes the targets `gone` answers for from every placement, each with the
// cells of its footprint.
template <class Test>
void loop_remove_targets(skill_outcome_t& preview, Test gone) {
    // Footprints are collected while the targets are erased, because the pointer is gone by the
    // time the cells are filtered. Null targets stay. A cell shared with a surviving target's
    // footprint goes too, and a placement that loses all its targets stays in the list as an empty
    // one.
    for (outcome_entry_t& entry : preview.entries) {
        std::vector<h_rect_t<std::int32_t>> rects;
        std::erase_if(entry.targets, [&](const outcome_target_t& target) {
            if (target == nullptr || !gone(*target)) {
                return false;
            }
            rects.push_back(target->footprint);
            return true;
        });
        for (const auto& r : rects) {
            std::erase_if(entry.cells, [&r](const offset_t& cell) { return loop_inside(r, cell); });
        }
    }
}

// One pass of the loop over one selected skill.
class skill_trial_t {
public:
    // Holds references to the call, the setup and the skill, so all three must outlive the trial.
    // Options, ratings and aims belong to the trial and start empty for each candidate, while
    // changes to the unit and the random streams carry over to the next one.
    skill_trial_t(score_call_t& call, score_setup_t& setup, const info::skillinf_t& skill,
                  std::int32_t skill_id)
        : call_(call),
          setup_(setup),
          unit_(call.unit),
          skill_(skill),
          skill_id_(skill_id),
          rules_{call.unit, skill},
          strategy_(call.unit) {}

    // The act's result; 0 when the skill did nothing.
    std::int32_t run();

private:
    void prepare();
    bool build_options();
    skill_outcome_t dry_run(std::int32_t facing);
    void narrow_preview(skill_outcome_t& preview);
    void add_options(std::int32_t facing, const skill_outcome_t& preview);
    bool choose();
    void run_strategies();
    std::int32_t execute();
    void after_success();
    void note(std::string line) const { score_note(call_, std::move(line)); }

    score_call_t& call_;
    score_setup_t& setup_;
    unit::unit_t& unit_;
    const info::skillinf_t& skill_;
    std::int32_t skill_id_;
    skill_rule_context_t rules_;
    strategy_context_t strategy_;

    // When set, the preview made early for the current facing is not reused and the dry run is
    // repeated.
    bool fresh_preview_ = false;
    // This flag and the next need both the passive and matching exclusion rows. They switch on the
    // exclusion filter in narrow_preview and are passed to the first act as 1 or -1.
    bool p116_ = false;
    bool p130_ = false;
    // When set, it replaces the whole search over facings with one ready-made option.
    std::shared_ptr<unit::unit_t> held_;
    // Pointers to the skill's rows, not copies, so the rows must stay in place until the options
    // have been rated and the strategies have run.
    std::vector<const info::skillinf_t*> rows_;
    std::vector<skill_option_t> options_;
    // Handed to the rating, then to the strategies as a memo, then to the first act and the
    // chained ones. It is still empty when a locked setup skips choose.
    rating_map_t ratings_;
    // Set for a held target or a direction-free preview, where the unit may turn freely: choose
    // then replaces the option's direction with the one towards the recorded target.
    bool face_target_ = false;
    // Stays -1 until a direction is settled; run does not act on -1.
    std::int32_t act_direction_ = -1;
    std::shared_ptr<unit::unit_t> act_target_;
};

void skill_trial_t::prepare() {
    fresh_preview_ = loop_bit(skill_, 84, 0x10) && unit_.is_in_special_state();
    // The rule fields are filled before held_target is called, since that call receives rules_ and
    // must see them complete.
    rules_.has26 = setup_.has26;
    rules_.locked = setup_.locked;
    rules_.all_targets = loop_bit(skill_, 80, 0x01);
    rules_.spare_other = loop_bit(skill_, 81, 0x40);
    rules_.relocation_free = call_.relocation.free;
    p116_ = unit_.has_passive(116) && has_exclusion_rows(rules_, 116);
    p130_ = unit_.has_passive(130) && has_exclusion_rows(rules_, 130);
    // Needs a limited sight as well as the passive; it makes narrow_preview drop the targets that
    // spares answers for.
    rules_.group_pick =
        !setup_.has26 && !unit_.sight().unlimited && unit_.has_passive(loop_group_kind);
    held_ = held_target(rules_);
}

skill_outcome_t skill_trial_t::dry_run(std::int32_t facing) {
    // The seed is local and reset from the skill's base id on each call, so the previews for
    // different facings all start from the same seed.
    skill_seed_t seed;
    seed.reset(loop_seed_base(skill_));
    return compute_outcome_with_seed(skill_, seed, unit_, facing, loop_bit(skill_, 87, 0x40),
                                     setup_.has26);
}

// Steps 8.2 to 8.7 on one preview.
void skill_trial_t::narrow_preview(skill_outcome_t& preview) {
    // Nearest only.
    if (range_flag(rules_)) {
        // The nearest distance is worked out per placement, not over the whole preview. Targets at
        // distances 1, 3 and 1 leave the two at 1. Placements with fewer than two targets are
        // passed over, cells included.
        for (outcome_entry_t& entry : preview.entries) {
            if (entry.targets.size() < 2) {
                continue;
            }
            std::int32_t best = std::numeric_limits<std::int32_t>::max();
            for (const auto& t : entry.targets) {
                if (t != nullptr) {
                    best = std::min(best, footprint_distance(unit_.footprint, t->footprint));
                }
            }
            // Null entries go as well. If all were null, best is still the maximum and the list
            // ends up empty.
            std::erase_if(entry.targets, [&](const outcome_target_t& t) {
                return t == nullptr || footprint_distance(unit_.footprint, t->footprint) != best;
            });
            // Cells follow the targets: only those under a surviving footprint stay, because
            // add_options later checks targets against these cells.
            std::erase_if(entry.cells, [&](const offset_t& cell) {
                return std::none_of(
                    entry.targets.begin(), entry.targets.end(),
                    [&cell](const outcome_target_t& t) { return loop_inside(t->footprint, cell); });
            });
        }
    }
    // The other unit is spared.
    if (loop_bit(skill_, 81, 0x40) && loop_companion(unit_) && call_.other != nullptr) {
        remove_unit(preview, call_.other->serial, call_.other->footprint);
    }
    // Spared targets of kind 121.
    if (rules_.group_pick) {
        loop_remove_targets(preview, [this](const unit::unit_t& t) { return spares(rules_, t); });
    }
    // Self.
    const auto holds_self = [this](const outcome_entry_t& entry) {
        return std::any_of(entry.targets.begin(), entry.targets.end(),
                           [this](const outcome_target_t& t) { return t.get() == &unit_; });
    };
    // The unit is taken out only if some placement also holds another target, so a skill that
    // reaches nobody but its user keeps that target.
    if (loop_bit(skill_, 81, 0x80) &&
        std::any_of(preview.entries.begin(), preview.entries.end(), [this](const auto& entry) {
            return std::any_of(
                entry.targets.begin(), entry.targets.end(),
                [this](const outcome_target_t& t) { return t != nullptr && t.get() != &unit_; });
        })) {
        remove_unit(preview, unit_.serial, unit_.footprint);
    } else if (loop_bit(skill_, 82, 0x10)) {
        // NaN stands for no matching row. fmin ignores a NaN operand, so the first match replaces
        // it and later ones can only lower it: rows of 0.5 and 0.3 give 0.3.
        float q = std::numeric_limits<float>::quiet_NaN();
        unit_.any_passive(loop_self_kind, [&](const info::passiveinf_t& row) {
            if (row.parameter(0) == skill_id_) {
                q = std::fmin(q, row.value_1());
            }
            return false;
        });
        // The chance is asked before the test for the unit's presence, so it is drawn from s2 even
        // when no placement holds the unit. This method runs once per previewed facing, so the
        // draw repeats too; changing the order would shift later draws from the stream.
        if (!std::isnan(q) && chance(setup_.s2, static_cast<double>(q)) &&
            std::any_of(preview.entries.begin(), preview.entries.end(), holds_self)) {
            note("self-targeting drawn");
            for (outcome_entry_t& entry : preview.entries) {
                // Placements that do not hold the unit lose all their targets but stay in the list
                // as empty ones.
                std::erase_if(entry.targets,
                              [this](const outcome_target_t& t) { return t.get() != &unit_; });
                std::erase_if(entry.cells, [this](const offset_t& cell) {
                    return !loop_inside(unit_.footprint, cell);
                });
            }
        }
    }
    // Free targets only.
    if (loop_bit(skill_, 87, 0x04)) {
        for (outcome_entry_t& entry : preview.entries) {
            // One target outside a hug is enough to keep the whole placement, including its hugged
            // targets. A placement with none is emptied rather than erased.
            const bool any_free =
                std::any_of(entry.targets.begin(), entry.targets.end(),
                            [](const outcome_target_t& t) { return t != nullptr && !t->in_hug(); });
            if (!any_free) {
                entry.targets.clear();
                entry.cells.clear();
            }
        }
    }
    // From here on the filters are rules that an unrestricted unit ignores; those above apply to
    // it too.
    if (loop_unrestricted(unit_)) {
        return;
    }
    // Mending, resistance, exclusion rows.
    if (is_mending_skill(rules_)) {
        // Targets already at full HP give a mending skill nothing to do.
        loop_remove_targets(preview,
                            [](const unit::unit_t& t) { return t.raw_hp() >= t.max_hp(); });
    }
    const condition_list_t conditions = condition_list(rules_);
    if (conditions.table != nullptr) {
        remove_resisted_targets(conditions, preview);
    }
    if (p116_ || p130_) {
        remove_excluded_targets(rules_, preview);
    }
}

// Steps 8.8 and 8.9.
void skill_trial_t::add_options(std::int32_t facing, const skill_outcome_t& preview) {
    const auto accepted = [this](const unit::unit_t& t) {
        return target_predicate(rules_, t) && target_in_view(rules_, t);
    };
    std::vector<const outcome_entry_t*> kept;
    for (const outcome_entry_t& entry : preview.entries) {
        // An empty placement still counts as kept. This matters below, where the number of kept
        // placements picks the branch and a skill with the allow_empty bit may act without
        // targets.
        if (entry.targets.empty()) {
            kept.push_back(&entry);
            continue;
        }
        if (entry.targets.size() == 1) {
            if (entry.targets.front() != nullptr && accepted(*entry.targets.front())) {
                kept.push_back(&entry);
            }
            continue;
        }
        // Only targets with at least one placement cell inside their footprint have a vote. The
        // placement is dropped when there are rejections and no acceptance: one accepted and two
        // rejected keep it, and all three targets then go into the option. With no votes at all it
        // is kept.
        bool any_accepted = false;
        bool any_rejected = false;
        for (const outcome_target_t& t : entry.targets) {
            if (t == nullptr ||
                std::none_of(entry.cells.begin(), entry.cells.end(), [&t](const offset_t& cell) {
                    return loop_inside(t->footprint, cell);
                })) {
                continue;
            }
            (accepted(*t) ? any_accepted : any_rejected) = true;
        }
        if (!(any_rejected && !any_accepted)) {
            kept.push_back(&entry);
        }
    }
    // The same bit of byte 87 that makes execute set no_target, so an option without targets is
    // valid for such a skill.
    const bool allow_empty = loop_bit(skill_, 87, 0x40);
    // At most one option comes out of a facing: a single placement passes its targets on as they
    // are, several are merged, and none kept means no option.
    if (kept.size() == 1) {
        const outcome_entry_t& entry = *kept.front();
        if (!entry.targets.empty() || allow_empty) {
            skill_option_t option{facing, 0, {}};
            for (const auto& t : entry.targets) {
                option.targets.push_back({t, false});
            }
            options_.push_back(std::move(option));
        }
    } else if (kept.size() > 1) {
        // Mended: each unit once by serial (first occurrence kept), never
        // by address, which a removed unit's successor may reuse.
        skill_option_t option{facing, 0, {}};
        std::set<std::uint32_t> serials;
        for (const outcome_entry_t* entry : kept) {
            for (const auto& t : entry->targets) {
                if (t != nullptr && serials.insert(t->serial).second) {
                    option.targets.push_back({t, false});
                }
            }
        }
        if (!option.targets.empty() || allow_empty) {
            options_.push_back(std::move(option));
        }
    }
}

// Steps 7 and 8: false when locked (no option list; the act direction is
// set).
bool skill_trial_t::build_options() {
    // A locked setup does no search. With a held target the direction is -1, so run gives up;
    // otherwise the direction given by the shot is used, or the unit's own facing if none was
    // given.
    if (setup_.locked) {
        act_direction_ = held_ != nullptr         ? -1
                         : setup_.direction_given ? call_.shot.direction
                                                  : unit_.dir;
        note("locked: act direction " + std::to_string(act_direction_));
        return false;
    }
    if (held_ != nullptr) {
        // No dry run is made for a held target, so neither narrow_preview nor add_options looks at
        // it. Equal footprints have no direction between them, so the unit keeps its facing.
        const std::int32_t d =
            held_->footprint == unit_.footprint ? unit_.dir : loop_direction_to(unit_, *held_);
        options_.push_back({d, 0, {{held_, false}}});
        act_target_ = held_;
        face_target_ = true;
        note("held target " + score_hex(held_->serial) + " at " + std::to_string(d));
    }
    // Collected before the early return below, because choose rates the held target's option with
    // these rows as well.
    for (const info::skillinf_t& row : skill_rows_of(skill_)) {
        rows_.push_back(&row);
    }
    if (!options_.empty()) {
        return true;
    }
    // A copy, since the rotation below would otherwise reorder the setup's list for later
    // candidates.
    std::vector<std::int32_t> facings = setup_.facings;
    std::optional<skill_outcome_t> current;
    // The current facing is tried first when its preview is direction-free or one of its
    // placements overlaps the unit's own footprint. Earlier facings win ties later, so the order
    // matters.
    if (setup_.prefer_facing && loop_bit(skill_, 84, 0x10)) {
        current = dry_run(unit_.dir);
        const bool overlaps = std::any_of(
            current->entries.begin(), current->entries.end(),
            [this](const outcome_entry_t& e) { return rects_overlap(e.rect, unit_.footprint); });
        if (current->direction_free || overlaps) {
            const auto at = std::find(facings.begin(), facings.end(), unit_.dir);
            if (at != facings.end()) {
                // Moves only the current facing to the front and keeps the order of the rest: 0,
                // 2, 4, 6 with facing 4 becomes 4, 0, 2, 6.
                std::rotate(facings.begin(), at, at + 1);
            }
            note("current facing first");
        }
    }
    for (const std::int32_t d : facings) {
        // The copy leaves the cached preview intact, since narrow_preview changes what it is
        // given.
        skill_outcome_t preview =
            current.has_value() && d == unit_.dir && !fresh_preview_ ? *current : dry_run(d);
        const std::size_t before = options_.size();
        const bool direction_free = preview.direction_free;
        // Built before narrowing, so the log line shows the raw target and cell counts next to the
        // options that came out of them.
        std::string placements = std::to_string(preview.entries.size()) + " placements";
        for (const outcome_entry_t& entry : preview.entries) {
            placements += " [" + std::to_string(entry.rect.x0) + "," +
                          std::to_string(entry.rect.y0) + " " +
                          std::to_string(entry.targets.size()) + "t " +
                          std::to_string(entry.cells.size()) + "c]";
        }
        narrow_preview(preview);
        add_options(d, preview);
        note("facing " + std::to_string(d) + ": " + placements + ", options " +
             loop_describe(options_));
        (void)before;
        // A direction-free preview makes further facings needless once there is an option. The
        // last option takes the unit's current facing, and choose may turn it to the recorded
        // target later. While there is no option, the next facing is still tried.
        if (direction_free && !options_.empty()) {
            options_.back().direction = unit_.dir;
            face_target_ = true;
            break;
        }
    }
    return true;
}

void skill_trial_t::run_strategies() {
    using strategy_t =
        std::vector<skill_option_t> (*)(strategy_context_t&, const std::vector<skill_option_t>&);
    // An empty result leaves options_ untouched, so the next strategy sees the same list. The
    // first strategy with a result wins, which makes the order of the calls below their priority.
    // strategy_ is passed by reference and shared by all attempts.
    const auto attempt = [this](strategy_t strategy, const char* name) {
        std::vector<skill_option_t> narrowed = strategy(strategy_, options_);
        if (narrowed.empty()) {
            return false;
        }
        options_ = std::move(narrowed);
        note(std::string("strategy ") + name + " " + loop_describe(options_));
        return true;
    };
    const bool bit5 = loop_bit(skill_, 84, 0x20);
    const bool all_targets = loop_bit(skill_, 80, 0x01);
    if (loop_companion(unit_)) {
        // For a companion with a bit5 skill, foes come first and the player and companions only if
        // bit 0x10 of byte 84 is set. With no match the list is emptied, which makes choose report
        // no act.
        if (bit5) {
            const info::floorinf_t* floor =
                unit_.system != nullptr ? unit_.system->floor_record() : nullptr;
            if (floor != nullptr && floor->u8_at(14) == 3 &&
                attempt(&ranked_foe_hits, "ranked_foe_hits")) {
                return;
            }
            if (attempt(&foe_hits, "foe_hits")) {
                return;
            }
            // During a warp a basic skill keeps its options even though no foe is hit, instead of
            // having them emptied below.
            if (call_.relocation.warp_flag() && is_basic_skill(skill_) && !options_.empty()) {
                note("strategies: kept for the warp");
                return;
            }
            if (loop_bit(skill_, 84, 0x10)) {
                if (attempt(&player_hits, "player_hits")) {
                    return;
                }
                if (!all_targets && attempt(&companion_hits, "companion_hits")) {
                    return;
                }
            }
            options_.clear();
            note("strategies: nothing, emptied");
            return;
        }
        // Without bit5 the strategies only express a preference: if none matches, the options stay
        // as they were and the skill can still be used.
        if (attempt(&held_hits, "held_hits") ||
            (!loop_bit(skill_, 81, 0x40) && attempt(&player_hits, "player_hits")) ||
            (!all_targets && attempt(&companion_hits, "companion_hits")) ||
            attempt(&foe_hits, "foe_hits")) {
            return;
        }
        note("strategies: nothing, kept");
        return;
    }
    if (bit5) {
        if (attempt(&held_hits, "held_hits") || attempt(&player_hits, "player_hits") ||
            (!all_targets && attempt(&companion_hits, "companion_hits")) ||
            attempt(&foe_hits, "foe_hits")) {
            return;
        }
        // Only an unrestricted unit, or a grade2 unit using a skill with bit 0x01 of byte 78, may
        // go on with a bit5 skill that matched no strategy.
        if (loop_unrestricted(unit_) || (loop_grade2(unit_) && loop_bit(skill_, 78, 0x01))) {
            note("strategies: nothing, kept");
        } else {
            options_.clear();
            note("strategies: nothing, emptied");
        }
        return;
    }
    if (!attempt(&any_hits, "any_hits")) {
        note("strategies: nothing, kept");
    }
}

// Step 9; false: no act.
bool skill_trial_t::choose() {
    if (call_.relocation.warp_flag()) {
        // The warp destination fixes the facing, so options for other directions cannot be used.
        const std::int32_t warp_dir = call_.relocation.destination.dir;
        std::erase_if(options_,
                      [warp_dir](const skill_option_t& o) { return o.direction != warp_dir; });
        note("warp direction " + loop_describe(options_));
    }
    // Other facings are dropped if the current one has an option, or without that condition when
    // bit 0x40 of byte 87 is set, which may leave the list empty. Otherwise a skill with no option
    // at the current facing keeps the others.
    if (loop_bit(skill_, 78, 0x02) &&
        (loop_bit(skill_, 87, 0x40) ||
         std::any_of(options_.begin(), options_.end(),
                     [this](const skill_option_t& o) { return o.direction == unit_.dir; }))) {
        std::erase_if(options_,
                      [this](const skill_option_t& o) { return o.direction != unit_.dir; });
        note("current facing only " + loop_describe(options_));
    }
    if (options_.empty()) {
        return false;
    }
    const bool rated = rate_skill_options(unit_, options_, rows_, ratings_);
    // Options are created with value 0, so this filter must not run on an unrated skill or it
    // would drop them all. Skills that may act without targets keep their worthless options too.
    if (rated && !loop_bit(skill_, 87, 0x40)) {
        std::erase_if(options_, [](const skill_option_t& o) { return o.value <= 0; });
    }
    note(std::string("rating ") + (rated ? "rated " : "none ") + loop_describe(options_));
    if (options_.empty()) {
        return false;
    }
    // The strategies and pick_target take strategy_, so these fields have to be set after the
    // rating and before run_strategies.
    strategy_.effect_test.on = rated;
    strategy_.effect_test.rows = rows_;
    strategy_.effect_test.memo = &ratings_;
    strategy_.pick.has26 = setup_.has26;
    strategy_.pick.unlimited = unit_.sight().unlimited;
    strategy_.pick.skill = &skill_;
    run_strategies();
    if (options_.empty()) {
        return false;
    }
    // Tie-break.
    if (options_.size() > 1) {
        const std::int32_t base = skill_.i32_at(16);
        // For these bases the target count is not compared: the first option that has targets
        // wins, in the order the facings were tried.
        if (base == 0 || base == loop_base_per_target || base == loop_base_extreme) {
            std::erase_if(options_, [](const skill_option_t& o) { return o.targets.empty(); });
        } else {
            // The stable sort keeps facing order among equal counts, and the front option is the
            // one taken. Counts 1, 3, 3 leave the two options with 3, and the earlier facing wins.
            std::stable_sort(options_.begin(), options_.end(),
                             [](const skill_option_t& a, const skill_option_t& b) {
                                 return a.targets.size() > b.targets.size();
                             });
            const std::size_t most = options_.front().targets.size();
            std::erase_if(options_,
                          [most](const skill_option_t& o) { return o.targets.size() != most; });
        }
        note("tie-break " + loop_describe(options_));
        if (options_.empty()) {
            return false;
        }
    }
    skill_option_t& chosen = options_.front();
    // Facing the recorded target.
    if (face_target_) {
        // Aims are looked up by direction and held weakly, so a unit that no longer exists reads
        // as null here.
        const auto recorded = strategy_.aim_map.find(chosen.direction);
        const std::shared_ptr<unit::unit_t> target =
            recorded != strategy_.aim_map.end() ? recorded->second.lock() : nullptr;
        if (target != nullptr && target->is_alive()) {
            const std::int32_t d = loop_direction_to(unit_, *target);
            // The target is stored again under the new direction because the lookups below use
            // chosen.direction. If the choice was 2 and the target lies towards 4, the aim is
            // entered under 4 before the direction changes.
            strategy_.aim_map[d] = target;
            chosen.direction = d;
        }
    }
    // Single target.
    if (!setup_.has26 && !loop_bit(skill_, 80, 0x01) && chosen.targets.size() > 1) {
        const auto holds = [&chosen](const unit::unit_t* u) {
            return u != nullptr &&
                   std::any_of(chosen.targets.begin(), chosen.targets.end(),
                               [u](const rated_target_t& t) { return t.unit.get() == u; });
        };
        // Erasing the recorded aim makes the lookup below fail, so a foe-side unit with a
        // nearest-only skill picks its target anew when the other unit is among the targets.
        if (unit_.side.foe != 0 && holds(call_.other) && range_flag(rules_)) {
            strategy_.aim_map.erase(chosen.direction);
        }
        const auto recorded = strategy_.aim_map.find(chosen.direction);
        const std::shared_ptr<unit::unit_t> aim =
            recorded != strategy_.aim_map.end() ? recorded->second.lock() : nullptr;
        // Reached with a null, expired or foreign aim; holds answers false for null. The pick is
        // made among the non-null targets of the chosen option only.
        if (!holds(aim.get())) {
            loop_units_t units;
            for (const rated_target_t& t : chosen.targets) {
                if (t.unit != nullptr) {
                    units.push_back(t.unit);
                }
            }
            if (!units.empty()) {
                strategy_.aim_map[chosen.direction] = pick_target(strategy_, units);
            }
        }
    }
    act_direction_ = chosen.direction;
    const auto recorded = strategy_.aim_map.find(act_direction_);
    // Without a record a held target set in build_options stays in place. An expired record turns
    // the target into null, and the act then goes by direction alone.
    if (recorded != strategy_.aim_map.end()) {
        act_target_ = recorded->second.lock();
    }
    note("choice " + std::to_string(act_direction_) + " target " +
         (act_target_ != nullptr ? score_hex(act_target_->serial) : std::string("-")));
    return true;
}

// Step 10.
std::int32_t skill_trial_t::execute() {
    // Given back before the act and then cleared, so a later candidate's trial finds it empty and
    // does not release it twice.
    if (call_.token != nullptr && *call_.token != nullptr) {
        (*call_.token)->release();
        call_.token->reset();
    }
    // Compared before the facing is overwritten, since the act is told whether the unit turned.
    const bool turned = unit_.dir != act_direction_;
    if (turned) {
        unit_.dir = act_direction_;
    }
    use_context_t use(skill_, 0, std::weak_ptr<unit::object_t>(act_target_), false);
    // Looked up before the act, because the first act carries the last flag only if nothing
    // follows it.
    const info::skillinf_t* follow =
        loop_bit(skill_, 80, 0x02) ? follow_up_skill(skill_, unit_) : nullptr;
    std::uint8_t flags = act_flag_first;
    if (follow == nullptr) {
        flags |= act_flag_last;
    }
    ai_t* ai = ai_of(unit_);
    // The plan is checked after the act only if the shot gave the direction, is aware of the plan
    // and will not clear it anyway.
    const bool plan_mark = setup_.direction_given && call_.shot.plan_aware &&
                           !call_.shot.clear_plan && ai != nullptr && ai->plan_b.is_set();
    // Keeps the unit alive until the method ends: unit_ is a plain reference, and it is still read
    // after acts that may remove units.
    std::shared_ptr<unit::unit_t> user = unit_.shared_unit();
    if (user == nullptr) {
        return act_not_done;
    }
    act_inputs_t in(call_.orders, call_.action_out, user, use);
    in.turned = turned;
    // The locked part applies to this first act only; chained acts go by their own skill bit.
    in.no_target = loop_bit(skill_, 87, 0x40) || setup_.locked ? 1 : 0;
    in.situation = 2;
    in.act_flags = flags;
    in.rating = &ratings_;
    in.given_target = act_target_;
    in.warping = setup_.warping;
    in.p116 = p116_ ? 1 : -1;
    in.p130 = p130_ ? 1 : -1;
    if (plan_mark || call_.unlimited_sight) {
        // The act may remove units: the callback holds the unit weakly and
        // a unit gone by then changes nothing.
        std::weak_ptr<unit::unit_t> weak = user;
        const bool rest = call_.unlimited_sight;
        in.on_done = [weak, plan_mark, rest](std::vector<act::subject_t>& subjects) {
            const std::shared_ptr<unit::unit_t> owner = weak.lock();
            if (owner == nullptr) {
                return;
            }
            ai_t* state = ai_of(*owner);
            if (state == nullptr) {
                return;
            }
            if (plan_mark) {
                const stratum::implement_t* floor =
                    owner->system != nullptr ? floor_grid(*owner->system) : nullptr;
                // Without a usable floor, or with a cell index beyond it, this stays false and the
                // plan is reset.
                bool inside = false;
                if (floor != nullptr && floor->width() > 0) {
                    // Multiplied in 64 bits so that a large grid cannot overflow the product.
                    const std::uint64_t cells = static_cast<std::uint64_t>(floor->width()) *
                                                static_cast<std::uint64_t>(floor->height());
                    const std::uint32_t index = state->plan_b.cell;
                    if (index < cells) {
                        // The index counts row by row: with width 10, index 23 is x 3, y 2.
                        const offset_t cell{
                            static_cast<std::int32_t>(index %
                                                      static_cast<std::uint32_t>(floor->width())),
                            static_cast<std::int32_t>(index /
                                                      static_cast<std::uint32_t>(floor->width()))};
                        inside = std::any_of(
                            subjects.begin(), subjects.end(),
                            [&cell](const act::subject_t& s) { return loop_inside(s.cell, cell); });
                    }
                }
                // The plan survives only if one of the act's subjects covered its cell.
                if (!inside) {
                    state->plan_b.reset();
                }
            }
            if (rest) {
                // all_of is true for an empty list, so an act without subjects counts as one on
                // the unit alone and records the rest turn as well.
                const bool own = std::all_of(
                    subjects.begin(), subjects.end(), [&owner](const act::subject_t& s) {
                        return static_cast<std::uint32_t>(s.id) == owner->serial;
                    });
                if (own && owner->system != nullptr) {
                    state->rest_turn = owner->system->state().turn_pc;
                }
            }
        };
    }
    const std::int32_t result = execute_act(in);
    note("act " + score_hex(skill_id_) + " result " + std::to_string(result));
    // Leaves before the plan, the last skill and the streams are touched, so a failed act adds
    // nothing to the AI's memory here and the loop can go on to the next candidate.
    if (result == act_not_done) {
        return result;
    }
    // Step 11.
    if (ai != nullptr) {
        if (call_.shot.clear_plan) {
            ai->plan_b.reset();
        }
        // Basic skills, skills with bit 0x01 of byte 76 and, for units that are not grade2, bit5
        // skills are recorded as 0 rather than by id.
        const bool forget = is_basic_skill(skill_) || loop_bit(skill_, 76, 0x01) ||
                            (!loop_grade2(unit_) && loop_bit(skill_, 84, 0x20));
        ai->last_skill = forget ? 0u : static_cast<std::uint32_t>(skill_id_);
    }
    // The chain. Mended: skills naming each other (A -> B -> A) would chain
    // for ever; a repeated skill id ends the chain with one error line.
    std::set<std::int32_t> chained{skill_id_};
    const info::skillinf_t* current = follow;
    std::uint8_t chain_flags = flags;
    // The chain also stops once the user's HP has dropped below 1, for instance through the
    // previous act.
    while (current != nullptr && unit_.raw_hp() >= 1.0) {
        if (!chained.insert(current->id()).second) {
            LogPrintfW(u"error: score: the follow-up chain of skill %d repeats skill %d, stopped",
                       skill_id_, current->id());
            note("chain stopped at a repeat of " + score_hex(current->id()));
            break;
        }
        // Found before this act for the same reason as above. In a chain A, B, C the first flag
        // goes to A, neither flag to B and the last flag to C.
        const info::skillinf_t* next = follow_up_skill(*current, unit_);
        use_context_t chained_use(*current, 0, std::weak_ptr<unit::object_t>(act_target_), false);
        // Chained acts get their use flags rolled here and passed in, which the first act does
        // not.
        const use_flags_t rolled = roll_use_flags(unit_, chained_use);
        chain_flags = static_cast<std::uint8_t>((chain_flags & act_flag_defer_costs) |
                                                (next == nullptr ? act_flag_last : 0));
        act_inputs_t again(call_.orders, call_.action_out, user, chained_use);
        again.use_flags = &rolled;
        again.no_target = loop_bit(*current, 87, 0x40) ? 1 : 0;
        again.situation = 2;
        again.act_flags = chain_flags;
        again.rating = &ratings_;
        // The result is only logged: the loop's answer is that of the first act, even if a chained
        // one does nothing.
        const std::int32_t chained_result = execute_act(again);
        note("chained act " + score_hex(current->id()) + " result " +
             std::to_string(chained_result));
        current = next;
    }
    // Both streams advance once per done act, however long the chain was.
    if (ai != nullptr) {
        ai->stream[2].next();
        ai->stream[3].next();
    }
    return result;
}

// A false from build_options means locked, not failed: the direction is already set and choose is
// skipped. On the unlocked path choose must have settled a direction before the act runs.
std::int32_t skill_trial_t::run() {
    prepare();
    if (!build_options()) {
        if (act_direction_ == -1) {
            return act_not_done;
        }
        return execute();
    }
    if (!choose() || act_direction_ == -1) {
        note("no option");
        return act_not_done;
    }
    return execute();
}

// Step 2: the use chance of the selected candidate.
bool loop_use_chance(score_call_t& call, score_setup_t& setup, const skill_candidate_t& candidate,
                     const info::skillinf_t& skill) {
    unit::unit_t& unit = call.unit;
    const std::int32_t id = candidate.entry.skill_id();
    // The weight is a percentage: 40 becomes 0.4.
    double p = static_cast<double>(candidate.entry.weight()) / 100.0;
    // Adds up over rows: a value of 0.1 with count 2 raises the chance by 0.2.
    for (const auto& [row, count] : unit.passives_of(loop_spread_kind)) {
        if (row != nullptr && row->parameter(0) == id) {
            p += static_cast<double>(row->value_1() * static_cast<float>(count));
        }
    }
    ai_t* ai = ai_of(unit);
    if (loop_grade2(unit) && unit.system != nullptr && unit.system->state().turn_pc <= 2 &&
        unit.kind28_state() != 0 && ai != nullptr && ai->reason != 0) {
        // Adds 0.25 but does not lift the chance past 0.75, and never lowers it: 0.4 becomes 0.65,
        // 0.6 becomes 0.75 and 0.9 stays 0.9.
        p = std::min(p + 0.25, std::max(p, 0.75));
    }
    if (unit.hug_state() == 1 && loop_bit(skill, 87, 0x10)) {
        // The result may exceed 1; such a chance goes to the plain draw below, not to the streak
        // draw.
        p *= 2.0;
    }
    // 100 leaves the chance as it is, which is also the outcome when no passive row applies to the
    // unit.
    std::uint32_t pct = 100;
    if (unit.has_passive(loop_cooldown_kind) && !is_basic_skill(skill)) {
        // The skill's rows decide which parameter of the passive counts: a selects parameter 1, b
        // parameter 2, both allow either, and neither selects parameter 3. The scan can stop once
        // both are set.
        bool a = false;
        bool b = false;
        for (const info::skillinf_t& row : skill_rows_of(skill)) {
            if (a && b) {
                break;
            }
            if (row.kind() == loop_attack_type) {
                ((row.u8_at(32) & 0x02u) == 0 ? a : b) = true;
            } else if (row.kind() == loop_repair_type) {
                if (row.i32_at(40) == 2) {
                    a = true;
                } else if (row.i32_at(40) == 4) {
                    b = true;
                }
            }
        }
        bool first = true;
        unit.any_passive(loop_cooldown_kind, [&](const info::passiveinf_t& row) {
            const std::int32_t group = row.parameter(0);
            // Group 0 applies to any unit; otherwise the unit has to belong to the group.
            if (group != 0 && !unit.has_group(group)) {
                return false;
            }
            // The first applicable row lowers the percentage from 100 to 0, since the maximum
            // taken below could otherwise never fall under 100. Rows of 30 and 50 then give 50.
            if (first) {
                pct = 0;
                first = false;
            }
            if (a) {
                pct = std::max(pct, static_cast<std::uint32_t>(row.parameter(1)));
            }
            if (b) {
                pct = std::max(pct, static_cast<std::uint32_t>(row.parameter(2)));
            }
            if (!a && !b) {
                pct = std::max(pct, static_cast<std::uint32_t>(row.parameter(3)));
            }
            return false;
        });
    }
    // With 50 percent and a chance of 0.6 this gives 0.3.
    p = static_cast<double>(pct) * p / 100.0;
    bool used = false;
    // Certain outcomes need no streak control, so only a chance strictly between 0 and 1 uses the
    // memory. It is created on first use and kept in the unit's AI, so earlier draws influence
    // later ones.
    if (loop_grade2(unit) && p > 0.0 && p < 1.0 && ai != nullptr) {
        if (ai->pick_memory == nullptr) {
            make_streak_memory(ai->pick_memory);
        }
        // Outcome 1 means used and carries the chance; outcome 0 carries the rest, so the two
        // weights add up to 1.
        std::vector<streak_entry_t> entries{{p, 1}, {1.0 - p, 0}};
        used = draw_without_streaks(*ai->pick_memory, setup.s3, entries, 0) == 1;
    } else {
        used = chance(setup.s3, p);
    }
    char buffer[128];
    // Written after the draw, so the logged s3 state is the one left behind by it.
    std::snprintf(buffer, sizeof buffer, "chance 0x%x p %g: %s, s3 0x%016llx",
                  static_cast<std::uint32_t>(id), p, used ? "used" : "skipped",
                  static_cast<unsigned long long>(setup.s3.state()));
    score_note(call, buffer);
    return used;
}

}  // namespace

std::int32_t run_skill_loop(score_call_t& call, score_setup_t& setup) {
    unit::unit_t& unit = call.unit;
    auto& candidates = setup.candidates;
    const bool grade2 = loop_grade2(unit);
    // Each pass either returns or erases one candidate, so the loop ends. The list belongs to the
    // setup and is used up in place.
    while (!candidates.empty()) {
        // The end iterator means nothing selected, both between the tiers and for the fallback
        // below.
        auto selected = candidates.end();
        // 1. The tiers.
        if (grade2) {
            selected = first_flag78_candidate(candidates.begin(), candidates.end());
        }
        if (selected == candidates.end()) {
            if (setup.locked) {
                // A locked setup considers only this tier; the others are open to unlocked setups.
                selected = first_bit5_type2_candidate(candidates.begin(), candidates.end());
            } else {
                selected = first_bit4_candidate(candidates.begin(), candidates.end());
                if (selected == candidates.end()) {
                    selected = first_bit5_candidate(candidates.begin(), candidates.end());
                }
            }
        }
        if (selected != candidates.end()) {
            const info::skillinf_t* skill = candidate_skill(*selected);
            score_note(call, "select " + score_hex(selected->entry.skill_id()));
            // 2. The use chance.
            const bool exempt = selected->entry.skill_id() == setup.forced ||
                                (grade2 && loop_bit(*skill, 78, 0x01));
            if (!exempt && !loop_use_chance(call, setup, *selected, *skill)) {
                // Erasing invalidates iterators, so the next pass starts its selection from
                // scratch.
                candidates.erase(selected);
                continue;
            }
            // 3. The short-range guard.
            if (!setup.locked && loop_bit(*skill, 80, 0x10)) {
                const unit::sight_t sight = unit.sight();
                const distance_record_t distance{sight.radius, !sight.unlimited};
                if (first_basic_attack_target_within(unit, &distance) != nullptr) {
                    score_note(call, "short-range guard: abandoned");
                    selected = candidates.end();
                }
            }
        }
        // 4. The fallback.
        if (selected == candidates.end()) {
            // Fallback candidates skip the use chance. If there is no marked one, the remaining
            // candidates are given up as well.
            selected = first_bit5_marked_candidate(candidates.begin(), candidates.end());
            if (selected == candidates.end()) {
                score_note(call, "no candidate left");
                candidates.clear();
                return 0;
            }
            score_note(call, "fallback " + score_hex(selected->entry.skill_id()));
        }
        const info::skillinf_t& skill = *candidate_skill(*selected);
        const std::int32_t skill_id = selected->entry.skill_id();
        // 5. Eligibility.
        if (!loop_unrestricted(unit) && !(grade2 && loop_bit(skill, 78, 0x01))) {
            // All three tests have to pass; a locked setup accepts only skills of the attack kind.
            const bool allowed = call.relocation.skill_test(unit, skill) &&
                                 is_skill_allowed(unit, skill) &&
                                 (!setup.locked || skill.kind() == loop_attack_type);
            if (!allowed) {
                score_note(call, "not allowed " + score_hex(skill_id));
                candidates.erase(selected);
                continue;
            }
        }
        skill_trial_t trial(call, setup, skill, skill_id);
        const std::int32_t result = trial.run();
        // The first act that is done ends the loop, and the remaining candidates stay in the
        // setup.
        if (result != act_not_done) {
            return result;
        }
        candidates.erase(selected);
    }
    return 0;
}

}  // namespace tavrin::battle::logic
