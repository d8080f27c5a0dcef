/*
 * Turns the player's and the computer-controlled units' logic states into versioned arrays and
 * back. Elements have no names, only positions, so each serialize and its reader must list the
 * same fields in the same order. Reading walks a cursor that uses up an element even when its
 * value is unreadable, which keeps later fields in step; a record that ends early leaves the
 * remaining fields at their defaults. After a computer-controlled state is read, its main streams
 * are moved on by an amount taken from the clock.
 */
#include "battle/rules/unit/state/saved_logic.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/clock.h"
#include "battle/rules/unit/state/logic_state.h"
#include "gamedata/sections/section_values.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_writer.h"

namespace tavrin::battle::logic {

namespace {

// A record whose first element is not exactly this number is refused as a whole. Raise it when the
// order or meaning of existing elements changes, as the reader could not notice that itself.
constexpr std::int32_t saved_version = 1;

// ---- writing

void put_stream(tdl::writer_t& w, const stream_t& stream) {
    w.put_uint64(stream.state());
}

template <class Pointer>
void put_optional_stream(tdl::writer_t& w, const Pointer& stream) {
    // Absence is written as a null, not left out, so that the elements after it keep their
    // positions.
    if (stream != nullptr) {
        put_stream(w, *stream);
    } else {
        w.put_null();
    }
}

void put_cells(tdl::writer_t& w, const cell_list_t& cells) {
    auto list = w.begin_array();
    for (const std::int32_t cell : cells) {
        w.put_int(cell);
    }
}

// ---- reading: one cursor over the record's elements

class cursor_t {
public:
    // A record that is not an array leaves both pointers null, so next returns null at once and
    // version_ok fails.
    explicit cursor_t(const tdl::node_t& record) {
        if (const tdl::array_t* array = record.array()) {
            at_ = array->data();
            end_ = array->data() + array->size();
        }
    }

    // The next element; null past the end.
    const tdl::node_t* next() { return at_ != end_ ? at_++ : nullptr; }

    // Uses up the first element, so it must run once, before any field is read.
    bool version_ok() {
        const tdl::node_t* first = next();
        if (first == nullptr) {
            return false;
        }
        const data::read_t<std::int32_t> version = data::read_int(*first);
        return version.ok && version.value == saved_version;
    }

    void read(bool& field) {
        if (const tdl::node_t* node = next()) {
            data::assign_if(field, data::read_bool(*node));
        }
    }
    // Passes at_ by reference, so the shared reader moves this cursor on.
    void read(std::int32_t& field) { field = next_saved_int(at_, end_, field); }
    void read(std::uint32_t& field) {
        if (const tdl::node_t* node = next()) {
            data::assign_if(field, data::read_uint(*node));
        }
    }
    // An unsigned element into a signed field.
    void read_bits(std::int32_t& field) {
        // Undoes the unsigned cast made when writing: a stamp of -32768 is saved as 4294934528 and
        // becomes -32768 again here.
        std::uint32_t bits = static_cast<std::uint32_t>(field);
        read(bits);
        field = static_cast<std::int32_t>(bits);
    }
    // An inline stream: unread_stream_state without a readable state.
    void read(stream_t& stream) {
        const tdl::node_t* node = next();
        const data::read_t<std::uint64_t> bits =
            node != nullptr ? data::read_uint64(*node) : data::read_t<std::uint64_t>{};
        // The stream is set in every case, even when the element is missing, unlike the plain
        // fields, which then keep their value.
        stream.set_state(bits.ok ? bits.value : unread_stream_state);
    }
    // An optional stream: present only with a readable state. A missing
    // element keeps what the field holds.
    template <class Pointer>
    void read_optional(Pointer& stream) {
        const tdl::node_t* node = next();
        if (node == nullptr) {
            return;
        }
        const data::read_t<std::uint64_t> bits = data::read_uint64(*node);
        if (bits.ok) {
            // Resetting with a raw pointer suits both kinds of owner this is used with: the shared
            // skill_stream and the unique extra_stream.
            stream.reset(new stream_t(bits.value));
        } else {
            stream.reset();
        }
    }
    // An array of ints; entries that are not ints are skipped. Anything
    // but an array keeps the default.
    template <class Add>
    void read_ints(Add&& add) {
        const tdl::node_t* node = next();
        if (node == nullptr || node->array() == nullptr) {
            return;
        }
        // Values are handed over in saved order, so a newest-first list stays so. Nothing is
        // cleared first and no limit applies; the readers here pass fields of a fresh state.
        for (const tdl::node_t& entry : *node->array()) {
            const data::read_t<std::int32_t> value = data::read_int(entry);
            if (value.ok) {
                add(value.value);
            }
        }
    }
    void read(cell_list_t& cells) {
        read_ints([&cells](std::int32_t v) { cells.push_back(v); });
    }
    // A sub-array, or null when the element is missing or not an array.
    const tdl::node_t* next_array() {
        const tdl::node_t* node = next();
        return node != nullptr && node->array() != nullptr ? node : nullptr;
    }

private:
    const tdl::node_t* at_ = nullptr;
    const tdl::node_t* end_ = nullptr;
};

// Six flat elements: direction, turn and cell of plan a, then the same of plan b. This order
// differs from plan_t's own {cell, direction, turn} and must match write_plans.
void read_plans(const tdl::node_t& array, plan_t& a, plan_t& b) {
    cursor_t in(array);
    for (plan_t* plan : {&a, &b}) {
        *plan = plan_t{};
        in.read(plan->direction);
        in.read(plan->turn);
        in.read(plan->cell);
        // Values from -1 to 7 pass; 8 or -2 becomes -1. That alone makes the plan unset, since
        // is_set looks only at the direction; turn and cell stay as read.
        if (plan->direction < -1 || plan->direction > 7) {
            // A direction outside the eight would index past the direction
            // table of the decisions that follow the plan.
            plan->direction = -1;
        }
    }
}

void write_plans(tdl::writer_t& w, const plan_t& a, const plan_t& b) {
    // One set plan is enough to write both, because the reader tells them apart by position alone.
    if (!a.is_set() && !b.is_set()) {
        w.put_null();
        return;
    }
    auto list = w.begin_array();
    for (const plan_t* plan : {&a, &b}) {
        w.put_int(plan->direction);
        w.put_uint(plan->turn);
        w.put_uint(plan->cell);
    }
}

}  // namespace

// The cursor moves past an element even when def is returned for it, and stays put only at the
// end. With def 5, the elements 7, an unreadable one and 9 give 7, 5, 9, and each further call
// gives 5.
std::int32_t next_saved_int(const tdl::node_t*& cursor, const tdl::node_t* end, std::int32_t def) {
    if (cursor == nullptr || cursor == end) {
        return def;
    }
    const tdl::node_t& entry = *cursor++;
    if (entry.is_empty()) {
        return def;
    }
    const data::read_t<std::int32_t> value = data::read_int(entry);
    return value.ok ? value.value : def;
}

// The ten elements after the version are mirrored one by one in read_pc.
void pc_t::serialize(tdl::writer_t& w) const {
    auto record = w.begin_array();
    w.put_int(saved_version);
    w.put_bool(moved);
    w.put_int(reason);
    w.put_bool(mode_flag);
    put_cells(w, recent_cells);
    w.put_bool(flag_b);
    w.put_uint(static_cast<std::uint32_t>(last_cell));
    put_optional_stream(w, skill_stream);
    w.put_int(mark_id);
    w.put_uint(static_cast<std::uint32_t>(stamp));
    w.put_int(standing);
}

// The order here is not that of the class: stream 2 follows the cell lists and stream 3 comes
// after skill_stream. Any change must be made in read_ai too.
void ai_t::serialize(tdl::writer_t& w) const {
    auto record = w.begin_array();
    w.put_int(saved_version);
    w.put_bool(moved);
    w.put_int(reason);
    w.put_bool(acted);
    w.put_bool(moved_a);
    w.put_uint(entry_target);
    put_stream(w, stream[0]);
    put_stream(w, stream[1]);
    put_cells(w, recent_entries);
    put_cells(w, recent_cells);
    put_stream(w, stream[2]);
    put_optional_stream(w, extra_stream);
    w.put_bool(flag_d);
    w.put_bool(moved_b);
    w.put_bool(flag_b);
    w.put_uint(last_skill);
    w.put_int(entrance_steps);
    w.put_int(wait_count);
    w.put_int(chase_count);
    w.put_int(wander_count);
    w.put_bool(alerted);
    w.put_int(summon_count);
    w.put_int(search_count);
    w.put_bool(flag_f);
    w.put_bool(flag_g);
    w.put_int(standing);
    if (step_memory != nullptr) {
        auto pair = w.begin_array();
        put_stream(w, step_memory->state);
        w.put_int(step_memory->value);
    } else {
        w.put_null();
    }
    w.put_int(word_p);
    w.put_bool(flag_h);
    w.put_int(word_r);
    w.put_uint(word_s);
    put_optional_stream(w, skill_stream);
    put_stream(w, stream[3]);
    w.put_int(turn_a);
    w.put_bool(hiding);
    w.put_uint(word_v);
    // The null reads back as an empty list, since the reader adds nothing for an element that is
    // not an array.
    if (special_cells.empty()) {
        w.put_null();
    } else {
        put_cells(w, special_cells);
    }
    w.put_int(turn_b);
    w.put_int(mark_id);
    w.put_uint(static_cast<std::uint32_t>(stamp));
    w.put_uint(remembered_cell);
    w.put_uint(word_t);
    w.put_uint(word_u);
    w.put_bool(set_enabled);
    // While set_enabled is off, ids still in the set are not saved; the null only holds their
    // place.
    if (!set_enabled || seen_set.empty()) {
        w.put_null();
    } else {
        std::vector<std::uint32_t> ids(seen_set.begin(), seen_set.end());
        // The set runs in signed order, which puts negative ids first, while as unsigned numbers
        // they are the largest: -1 and 5 are written as 5, 4294967295.
        std::sort(ids.begin(), ids.end());
        auto list = w.begin_array();
        for (const std::uint32_t id : ids) {
            w.put_uint(id);
        }
    }
    w.put_uint(step_word);
    w.put_uint(last_back_step);
    write_plans(w, plan_a, plan_b);
    w.put_uint(rest_turn);
}

std::unique_ptr<pc_t> read_pc(const tdl::node_t& record) {
    cursor_t in(record);
    if (!in.version_ok()) {
        return nullptr;
    }
    auto pc = std::make_unique<pc_t>();
    // The constructor has already cleared the flag, so it is raised by hand for the time of the
    // reading.
    pc->restoring = true;
    in.read(pc->moved);
    in.read(pc->reason);
    in.read(pc->mode_flag);
    in.read(pc->recent_cells);
    in.read(pc->flag_b);
    in.read_bits(pc->last_cell);
    in.read_optional(pc->skill_stream);
    in.read(pc->mark_id);
    in.read_bits(pc->stamp);
    in.read(pc->standing);
    pc->restoring = false;
    return pc;
}

std::unique_ptr<ai_t> read_ai(const tdl::node_t& record, double clock_seconds) {
    cursor_t in(record);
    if (!in.version_ok()) {
        return nullptr;
    }
    // The default constructor leaves restoring set and needs no unit; the flag is cleared only at
    // the end.
    auto ai = std::make_unique<ai_t>();
    in.read(ai->moved);
    in.read(ai->reason);
    in.read(ai->acted);
    in.read(ai->moved_a);
    in.read(ai->entry_target);
    in.read(ai->stream[0]);
    in.read(ai->stream[1]);
    in.read(ai->recent_entries);
    in.read(ai->recent_cells);
    in.read(ai->stream[2]);
    in.read_optional(ai->extra_stream);
    in.read(ai->flag_d);
    in.read(ai->moved_b);
    in.read(ai->flag_b);
    in.read(ai->last_skill);
    in.read(ai->entrance_steps);
    in.read(ai->wait_count);
    in.read(ai->chase_count);
    in.read(ai->wander_count);
    in.read(ai->alerted);
    in.read(ai->summon_count);
    in.read(ai->search_count);
    in.read(ai->flag_f);
    in.read(ai->flag_g);
    in.read(ai->standing);
    // The nested pair has its own cursor and no version. An array without a readable state still
    // creates the memory, with default_step_state in place of the value used for other streams; a
    // null leaves the pointer empty.
    if (const tdl::node_t* pair = in.next_array()) {
        cursor_t memory(*pair);
        ai->step_memory = std::make_unique<ai_t::step_memory_t>();
        const tdl::node_t* state = memory.next();
        const data::read_t<std::uint64_t> bits =
            state != nullptr ? data::read_uint64(*state) : data::read_t<std::uint64_t>{};
        ai->step_memory->state.set_state(bits.ok ? bits.value : ai_t::default_step_state);
        memory.read(ai->step_memory->value);
    }
    in.read(ai->word_p);
    in.read(ai->flag_h);
    in.read(ai->word_r);
    in.read(ai->word_s);
    in.read_optional(ai->skill_stream);
    in.read(ai->stream[3]);
    in.read(ai->turn_a);
    in.read(ai->hiding);
    in.read(ai->word_v);
    in.read(ai->special_cells);
    in.read(ai->turn_b);
    in.read(ai->mark_id);
    in.read_bits(ai->stamp);
    in.read(ai->remembered_cell);
    in.read(ai->word_t);
    in.read(ai->word_u);
    in.read(ai->set_enabled);
    in.read_ints([&ai](std::int32_t id) { ai->seen_set.insert(id); });
    in.read(ai->step_word);
    in.read(ai->last_back_step);
    if (const tdl::node_t* plans = in.next_array()) {
        read_plans(*plans, ai->plan_a, ai->plan_b);
    }
    in.read(ai->rest_turn);
    // Must follow the reading of all four streams and extra_stream, since a later read would
    // overwrite the advanced state.
    scramble_streams(*ai, clock_seconds);
    ai->restoring = false;
    return ai;
}

void scramble_streams(ai_t& ai, double clock_seconds) {
    // Counts tenths of a second: 123.45 gives 1234. A clock that is not a number fails both
    // comparisons below and counts as 0.
    const double tenths = std::trunc(clock_seconds * 10.0);
    // A clock outside the counter's range (never for a running program)
    // scrambles nothing rather than overflowing.
    const std::uint64_t t =
        tenths >= 0.0 && tenths < 9.0e18 ? static_cast<std::uint64_t>(tenths) : 0u;
    // Different primes spread the streams apart and keep the cost to at most 28 draws each. For
    // 1234 the four advance by 12, 18, 15 and 16 draws, and extra_stream by 2. The skill_stream
    // and step_memory stay as saved.
    static constexpr std::uint64_t moduli[4] = {13, 19, 23, 29};
    for (std::size_t k = 0; k < 4; ++k) {
        ai.stream[k].discard(t % moduli[k]);
    }
    if (ai.extra_stream != nullptr) {
        ai.extra_stream->discard(t % 11);
    }
}

// Takes the current clock, so loading the same record at different times can give different draws;
// the overload with a given clock is repeatable.
controllers_t restore_controllers(const tdl::node_t& saved) {
    return restore_controllers(saved, GetHighResolutionTime());
}

controllers_t restore_controllers(const tdl::node_t& saved, double clock_seconds) {
    // The two records are restored independently: a missing or refused one leaves its pointer
    // empty and does not stop the other.
    controllers_t out;
    if (const tdl::node_t* pc = data::member(saved, "pc")) {
        if (std::unique_ptr<pc_t> read = read_pc(*pc); read != nullptr && !read->restoring) {
            out.pc = std::move(read);
        }
    }
    if (const tdl::node_t* ai = data::member(saved, "ai")) {
        if (std::unique_ptr<ai_t> read = read_ai(*ai, clock_seconds);
            read != nullptr && !read->restoring) {
            out.ai = std::move(read);
        }
    }
    return out;
}

// Writes each name directly followed by its record, the pairs restore_controllers looks up by
// name. No container is opened here, so the caller must have one open. A null state leaves out its
// name as well.
void write_controllers(tdl::writer_t& writer, const pc_t* pc, const ai_t* ai) {
    if (pc != nullptr) {
        writer.put_string("pc");
        pc->serialize(writer);
    }
    if (ai != nullptr) {
        writer.put_string("ai");
        ai->serialize(writer);
    }
}

}  // namespace tavrin::battle::logic
