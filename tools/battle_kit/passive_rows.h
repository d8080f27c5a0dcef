#pragma once

// Passive rows for battle tests, by named fields, and a holder that puts
// them into a unit's own passive table in order (each row once, count 1),
// keeping the rows alive for the unit's queries.
//
//   battle_kit::passive_rows_t rows;
//   rows.give(*unit, {.kind = 25, .value = 0x0002});

#include <cstdint>
#include <deque>
#include <initializer_list>

#include "gamedata/tables/small_records.h"

namespace tavrin::battle::unit {
class unit_t;
}

namespace battle_kit {

inline constexpr std::int32_t unset_int = static_cast<std::int32_t>(0x80000000u);

struct passive_row_t {
    std::int32_t carrier = 0x24000100;
    std::int32_t word_1 = 0;
    // Byte 8: the chance reference.
    std::int32_t link = 0;
    std::int32_t kind = 0;
    std::int32_t value = 0;
    std::int32_t p1 = 0;
    std::int32_t p2 = 0;
    std::int32_t p3 = 0;
    float r1 = 0.0f;
    float r2 = 0.0f;
    float r3 = 0.0f;
    std::uint8_t flags = 0;
};

tavrin::info::passiveinf_t passive_row(const passive_row_t& row);

class passive_rows_t {
public:
    // A row kept here, for tests that call a visitor on it directly.
    const tavrin::info::passiveinf_t& make(const passive_row_t& row);
    // The rows appended to `unit`'s own passive table, in order; the unit's
    // caches are dropped.
    void give(tavrin::battle::unit::unit_t& unit, std::initializer_list<passive_row_t> rows);

private:
    std::deque<tavrin::info::passiveinf_t> rows_;
};

}  // namespace battle_kit
