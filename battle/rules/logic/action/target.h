#pragma once

// The act routine's record of one unit taking part in an act (the user, or
// one target), built from a shared handle to the unit at the start of the
// act and owned by the act routine; the records are rebuilt for every act.
// Every field starts at zero or empty unless its comment says otherwise.
// The skill execution calls the same record the unit context.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/noncopyable.h"
#include "base/string.h"

namespace tavrin::info {
struct skillinf_t;
struct passiveinf_t;
}  // namespace tavrin::info

namespace tavrin::battle::unit {
class unit_t;
class lower_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

struct walk_plan_t;

// The endure decision of one act: the endure value (NaN when none), the
// grant (0 none) and the decision word (0 not decided yet, `nothing` decided
// without a grant, otherwise the skill id that decided it).
struct endure_state_t {
    static constexpr std::int32_t nothing = 0xFFFFFF;
    double value = __builtin_nan("");
    std::int32_t grant = 0;
    std::int32_t decision = 0;
};

// A split the act asks of a unit: the unit record ids to split into, the
// ratio and the passive row that asked.
struct split_request_t {
    std::vector<std::int32_t> records;
    double ratio = 0.0;
    const info::passiveinf_t* row = nullptr;
};

// A call for help the act asks of a unit: the unit records to call, a
// ratio starting at 1.0 and a count.
struct call_request_t {
    std::vector<std::int32_t> records;
    double ratio = 1.0;
    std::int32_t count = 0;
};

// The entry the act notes for kinds 209 and 210.
struct noted_entry_t {
    std::int32_t skill_id = 0;
    std::int32_t value = 0;
    std::int32_t unit_id = 0;
};

// A reaction the act leaves pending for the unit: the skill row (or null)
// and the partner id.
struct pending_reaction_t {
    const info::skillinf_t* skill = nullptr;
    std::int32_t partner_id = 0;
};

// Whether the floor object is a trap whose trap record has kind 5 (word 20).
bool is_safe_trap(const unit::lower_t& object);
// Whether a trap of kind 5 lies on the cell of `unit`'s footprint origin:
// the floor-object search behind target_t::on_safe_trap.
bool safe_trap_at(const unit::unit_t& unit);

// The cached kind-5 trap test (on_safe_trap).
struct trap_cache_t {
    std::uint8_t result = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t valid = 0;
};

class target_t : private tavrin::noncopyable {
public:
    // Reads the maximum HP, the side classes and the three stat blocks of
    // `unit` now. A null handle makes an empty record (every query answers
    // as for a gone unit).
    explicit target_t(std::shared_ptr<unit::unit_t> unit);
    ~target_t();

    // The unit's raw HP limited to max_hp, 0 below 1.
    double hp() const;
    // Raw HP below 1.0.
    bool is_down() const;
    // When the unit accepts the stored raw HP again, max_hp is read anew
    // from the unit; answers whether it did.
    bool refresh();
    // Whether guarded, reflected or evaded is set.
    bool any_flag() const { return guarded != 0 || reflected != 0 || evaded != 0; }
    // A one-cell unit on a trap of kind 5; cached for the footprint origin it
    // was computed at.
    bool on_safe_trap();
    // Credits the unit's fall to `by`'s unit: once per act, when an HP
    // change has just left the unit below 1 HP (the first killing change
    // names the killer). The act's defeat registration reads `killer`.
    void note_killer(const target_t& by);

    // ---- Fields, in order.

    std::shared_ptr<unit::unit_t> unit_handle;
    double max_hp = 0.0;
    trap_cache_t on_trap;
    unit::unit_t* unit = nullptr;
    // 1 when the hostile byte is non-zero.
    std::int32_t hostile = 0;
    // 0, 1, or 2 when bit 1 of the hostile byte is set: the index of the
    // per-side parameter triples.
    std::int32_t hostile_class = 0;
    // The unit's base stats for its level (the first is the maximum HP),
    // those plus its passive stat bonus, and its second bonus block (zero
    // but for player units).
    double base_stats[4] = {};
    double stats[4] = {};
    double extra_stats[4] = {};
    // What this act has dealt to the unit so far.
    double damage_taken = 0.0;
    // Not to be touched by this act.
    std::uint8_t skip = 0;
    // The hit tests' per-target flags.
    std::uint8_t guarded = 0;
    std::uint8_t reflected = 0;
    std::uint8_t evaded = 0;
    std::int32_t sleeper = 0;
    std::int32_t partner = 0;
    std::int32_t evasion = 0;
    // The act refreshes the unit's condition display when set.
    std::uint8_t conditions_changed = 0;
    std::vector<basic_string_t<char16_t>> pending_lines;
    // The shared flag of the unit's last damage line.
    std::shared_ptr<bool> line_flag;
    std::uint8_t hit_reacted = 0;
    std::unique_ptr<split_request_t> split_request;
    // The unit ids a split made.
    std::vector<std::int32_t> split_list;
    std::unique_ptr<call_request_t> call_request;
    endure_state_t endure_state;
    std::uint8_t condition_added = 0;
    std::uint8_t hug_started = 0;
    std::uint8_t flagged_condition = 0;
    // The smallest marked condition id granted in this act (0 none) and how
    // many were granted.
    std::int32_t first_marked = 0;
    std::int32_t marked_count = 0;
    std::uint8_t item_taken = 0;
    std::uint8_t money_taken = 0;
    std::unique_ptr<walk_plan_t> walk_plan;

    // ---- What the skill execution's act reads and writes.

    std::uint8_t protected_byte = 0;
    std::uint8_t refresh_byte = 0;
    std::uint8_t decay_byte = 0;
    std::uint8_t noted_209 = 0;
    std::uint8_t noted_210 = 0;
    noted_entry_t noted_entry;
    std::uint8_t repeat = 0;
    std::vector<std::int32_t> result_list;
    pending_reaction_t pending_reaction;
    std::uint8_t no_pinch = 0;
    std::uint8_t bad_condition = 0;
    std::uint8_t keep_unspared = 0;
    // The serial of the unit credited with this unit's fall (0 none,
    // 0x80000000 a fall without a killer) and the cause the defeat took.
    std::uint32_t killer = 0;
    std::int32_t defeat_cause = 0;
    // Which of the dungeon record's hit generators the own hit tests draw
    // from: 0 the first hit selection, any other value the other one.
    std::int32_t hit_selector = 0;
};

// The skill execution's name for the record.
using unit_context_t = target_t;
// The targets of an act, in the order the act routine chose.
using target_list_t = std::vector<std::unique_ptr<target_t>>;

}  // namespace tavrin::battle::logic
