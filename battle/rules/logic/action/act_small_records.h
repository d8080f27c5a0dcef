#pragma once

// The small records of the act's bookkeeping.
//
// User-interface thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <variant>

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle {
struct battle_globals_t;
struct reaction_t;
}  // namespace tavrin::battle

namespace tavrin::battle::unit {
class object_t;
class unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

struct treatment_record_t;

// {weak handle, footprint x0 and y0, direction}; all zero for an empty
// handle.
struct position_memo_t {
    std::weak_ptr<unit::object_t> object;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t direction = 0;
};
position_memo_t make_position_memo(const std::shared_ptr<unit::object_t>& object,
                                   std::int32_t direction);

// {a, b, c} as given.
struct three_words_t {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
};

// Result records: the given doubles in the caller's order, then a zero
// word.
struct result5_t {
    double values[5] = {};
    std::int32_t zero = 0;
};
struct result6_t {
    double values[6] = {};
    std::int32_t zero = 0;
};
result5_t make_result5(double a, double b, double c, double d, double e);
result6_t make_result6(double a, double b, double c, double d, double e, double f);

// A scoped result: zeroed header words, an empty ordered set, the word
// given, four zero words.
struct scoped_result_t {
    std::int32_t header[2] = {};
    std::set<std::int32_t> entries;
    std::int32_t word = 0;
    std::int32_t tail[4] = {};
};
scoped_result_t make_scoped_result(std::int32_t word);

// A tagged value of the act's effect bookkeeping: empty (tag 255), a plain
// word (tag 0) or a shared handle (tag 1); copies keep the tag.
class effect_value_t {
public:
    static constexpr std::uint8_t tag_empty = 255;
    static constexpr std::uint8_t tag_word = 0;
    static constexpr std::uint8_t tag_handle = 1;

    effect_value_t() = default;
    explicit effect_value_t(std::int32_t word) : value_(word) {}
    explicit effect_value_t(std::shared_ptr<void> handle) : value_(std::move(handle)) {}

    std::uint8_t tag() const;
    // 0 unless a word; null unless a handle.
    std::int32_t word() const;
    const std::shared_ptr<void>& handle() const;

private:
    std::variant<std::monostate, std::int32_t, std::shared_ptr<void>> value_;
};

// One entry of the act's effect bookkeeping: the tagged value, a weak
// handle, a handle taken over, two words and an optional shared counter.
struct effect_entry_t {
    effect_value_t value;
    std::weak_ptr<void> watched;
    std::shared_ptr<void> held;
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::optional<std::shared_ptr<std::int32_t>> counter;
};

// Every cell field unset (0x80000000), every count 0.
struct cell_pair_t {
    std::int32_t first_x = static_cast<std::int32_t>(0x80000000u);
    std::int32_t first_y = static_cast<std::int32_t>(0x80000000u);
    std::int32_t second_x = static_cast<std::int32_t>(0x80000000u);
    std::int32_t second_y = static_cast<std::int32_t>(0x80000000u);
    std::int32_t first_count = 0;
    std::int32_t second_count = 0;
};

// Bit 0 always set, bit 1 = `first`, bit 2 = `second`, the other bits of
// `flags` kept.
std::uint8_t use_flag_byte(std::uint8_t flags, bool first, bool second);

// The configuration cell the signed tally answers, and its default.
inline constexpr std::int32_t tally_config_cell = 115;
inline constexpr std::int32_t tally_config_default = 10000;
// Adds `delta` to `total` (saturating at the 32-bit ends), first resetting
// the total to 0 when the two have opposite signs; answers configuration
// cell 115 (default 10000).
std::int32_t signed_tally(std::int32_t& total, std::int32_t delta);

// A reaction the act queues (the battle's reaction record): both unit
// references from the one unit, then the partner id, the skill record and
// the announce key.
std::unique_ptr<reaction_t> make_reaction_record(const std::shared_ptr<unit::unit_t>& unit,
                                                 std::int32_t partner_id,
                                                 const info::skillinf_t* skill,
                                                 std::int32_t announce_key);

// The shared route of a route: the route search's shared result, a cell
// treatment (1) over a copy of the route, entered on the battle's stack.
std::shared_ptr<treatment_record_t> shared_route(battle_globals_t& globals,
                                                 const std::deque<std::int32_t>& route);

}  // namespace tavrin::battle::logic
