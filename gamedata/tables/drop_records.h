#pragma once

// The 36-byte record of the nine drop tables ("btDropped" and the others of
// gamedata/tables/drops.h), ordered by id.

#include <cstddef>
#include <cstdint>

#include "tlib/fld_record.h"

namespace tavrin::info {

// A level window with a rate in percent at each end, both ends inclusive.
struct rate_window_t {
    std::int16_t from = 0;
    std::int16_t to = 0;
    std::int16_t rate_from = 0;
    std::int16_t rate_to = 0;
};

struct droppedinf_t : fld::signed_id_record_t<36> {
    // Mode flags (byte 32, rank tables only).
    enum mode_flag_t : std::uint8_t {
        modes_0_and_2 = 0x01,    // modes 0 and 2
        mode_1_rank_1 = 0x10,    // mode 1 at maze rank 1
        mode_1_rank_2_3 = 0x20,  // mode 1 at maze rank 2 or 3
        mode_3_rank_1_3 = 0x80,  // mode 3 at maze rank 1 to 3
    };
    static constexpr std::size_t rate_window_count = 2;

    // The step window: listed at from, from + step, ... up to to.
    std::int16_t from() const noexcept { return i16_at(4); }
    std::int16_t to() const noexcept { return i16_at(6); }
    std::int32_t step() const noexcept { return i32_at(8); }
    // Rate window i (0 or 1) at byte 16 + 8 i.
    rate_window_t rate_window(std::size_t i) const noexcept {
        const std::size_t at = 16 + 8 * i;
        return {i16_at(at), i16_at(at + 2), i16_at(at + 4), i16_at(at + 6)};
    }
    std::uint8_t mode_flags() const noexcept { return u8_at(32); }

    // The post-load check of a drop table: a record whose step is 0 cannot
    // step through its window and is listed at its first level only; one
    // warning line per load names the table, how many such records it holds
    // and the first of them. The records are not changed.
    struct step_check_t {
        void operator()(const droppedinf_t* first, const droppedinf_t* last,
                        const char16_t* table) const;
    };
};
static_assert(sizeof(droppedinf_t) == 36);

using droppedinf_nml_dungeon_t = droppedinf_t;
using droppedinf_kaeraz1_t = droppedinf_t;
using droppedinf_kaeraz2_t = droppedinf_t;
using droppedinf_kodoku1_t = droppedinf_t;
using droppedinf_veryeasy_t = droppedinf_t;
using droppedinf_easy_t = droppedinf_t;
using droppedinf_normal_t = droppedinf_t;
using droppedinf_hard_t = droppedinf_t;
using droppedinf_nightmare_t = droppedinf_t;

}  // namespace tavrin::info
