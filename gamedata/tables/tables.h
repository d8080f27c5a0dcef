#pragma once

// The game-data tables: the fixed rules data read from table files
// ("data\NAME.dat", tlib/fld_file.h), each a typed table (tlib/fld_table.h)
// that loads on first use, runs its post-load step, sorts its records once
// and hands out pointers into the file image.
//
// The unit, skill and race-number tables are the foundation's
// (tlib/info_tables.h), the field table the floor lookups'
// (tlib/floor_lookups.h) and the voice table
// gamedata/tables/voice_lines.h's; the others are declared here with their file name,
// record size, order and post-load step. The unit-side records are laid out
// in gamedata/tables/unit_records.h, the small records in gamedata/tables/small_records.h,
// the floor and difficulty records in gamedata/tables/floor_records.h, the room
// record in gamedata/tables/room_record.h and the drop records in
// gamedata/tables/drop_records.h.
//
// Order: by the first field read as a signed 32-bit id, ascending and
// stable, except the room table (the id compared unsigned) and the level and
// expansion tables (file order).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "gamedata/tables/drop_records.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/room_record.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/unit_records.h"
#include "tlib/fld_record.h"
#include "tlib/fld_table.h"
#include "tlib/info_tables.h"

namespace tavrin {

using table_base_t = fld_t<void, fld_detail::no_operate, fld_detail::no_operate>;

namespace Interface {
struct actorinf_t : fld::signed_id_record_t<132> {};
struct singlyinf_t : fld::signed_id_record_t<32> {};
struct effectinf_t : fld::signed_id_record_t<92> {};
}  // namespace Interface

// An image record (gamedata/tables/image_tables.h): which file holds a picture,
// its rectangle there, its origin and its inline-icon code.
struct imageinf_t : fld::signed_id_record_t<64> {
    static constexpr std::size_t file_name_capacity = 32;

    // Written in text as "{%02x}" to show the picture inline.
    std::int32_t icon_code() const noexcept { return i32_at(4); }
    // Offsets of the picture's left and top edges from the drawing position;
    // NaN centres the picture on that axis.
    float offset_x() const noexcept { return f32_at(8); }
    float offset_y() const noexcept { return f32_at(12); }
    // The rectangle in texture pixels; a NaN right or bottom edge is the
    // texture's width or height.
    float left() const noexcept { return f32_at(16); }
    float top() const noexcept { return f32_at(20); }
    float right() const noexcept { return f32_at(24); }
    float bottom() const noexcept { return f32_at(28); }
    // The narrow (ANSI) file name, at most 32 bytes: a name that fills its
    // field has no NUL and nothing past the field is read.
    std::string_view file_name() const noexcept { return text_at(32, file_name_capacity); }
};

// One 20-byte entry of an image-font record: a glyph {glyph index >= 0,
// image id, x offset, advance, width} or a kerning pair {-1, left glyph
// (u16), right glyph (u16), adjustment, 8 reserved bytes}.
struct charcode_entry_t : fld::record_bytes_t<20> {
    bool is_kerning() const noexcept { return i32_at(0) == -1; }
    // A kerning pair with both glyph numbers 0 holds nothing.
    bool is_empty_kerning() const noexcept {
        return is_kerning() && left_glyph() == 0 && right_glyph() == 0;
    }
    // Glyphs.
    std::int32_t glyph_index() const noexcept { return i32_at(0); }
    std::int32_t image_id() const noexcept { return i32_at(4); }
    float x_offset() const noexcept { return f32_at(8); }
    float advance() const noexcept { return f32_at(12); }
    float width() const noexcept { return f32_at(16); }
    // Kerning pairs.
    std::uint16_t left_glyph() const noexcept { return u16_at(4); }
    std::uint16_t right_glyph() const noexcept { return u16_at(6); }
    float adjustment() const noexcept { return f32_at(8); }
};

// An image-font record: the font id and six entries. A font may span
// several records of one id.
struct charcodeinf_t : fld::signed_id_record_t<124> {
    static constexpr std::size_t entry_count = 6;

    std::int32_t font_id() const noexcept { return id(); }
    // A copy of entry `i` (0 to 5).
    charcode_entry_t entry(std::size_t i) const noexcept {
        charcode_entry_t out;
        std::memcpy(out.bytes, bytes + 4 + 20 * i, sizeof out.bytes);
        return out;
    }
};
static_assert(sizeof(imageinf_t) == 64 && sizeof(charcode_entry_t) == 20 &&
              sizeof(charcodeinf_t) == 124);

// A table ordered by its records' id.
template <class Record, class Operate = fld_detail::no_operate>
using id_table_t = fld_t<Record, typename Record::fld_less, Operate>;
// A table that keeps file order.
template <class Record>
using file_order_table_t = fld_t<Record>;

namespace info {

using grow_table_t = id_table_t<growinf_t>;
using level_table_t = file_order_table_t<levelinf_t>;
using master_table_t = id_table_t<masterinf_t>;
using shop_table_t = id_table_t<shopinf_t>;
using passive_table_t = id_table_t<passiveinf_t>;
using condition_table_t = id_table_t<conditioninf_t>;
using difficulty_table_t = id_table_t<difficultyinf_t>;
using capture_table_t = id_table_t<captureinf_t>;
using deviltry_table_t = id_table_t<deviltryinf_t>;
using remover_table_t = id_table_t<removerinf_t>;
using expansion_table_t = file_order_table_t<expansioninf_t>;
using floor_table_t = id_table_t<floorinf_t, floorinf_t::modify_t>;
using dropped_table_t = id_table_t<droppedinf_t, droppedinf_t::step_check_t>;

// The tables of this folder, one object each for the life of the process.
struct game_tables_t {
    grow_table_t grow{u"btGrow"};
    level_table_t level{u"btLevel"};
    master_table_t master{u"btMaster"};
    shop_table_t shop{u"btShop"};
    shop_table_t exchange{u"btExchange"};
    passive_table_t passive{u"btPassive"};
    condition_table_t condition{u"btCondition"};
    difficulty_table_t difficulty{u"btDifficulty"};
    capture_table_t capture{u"btCapture"};
    deviltry_table_t deviltry{u"btDeviltry"};
    remover_table_t remover{u"btRemover"};
    expansion_table_t expansion{u"btExpansion"};
    floor_table_t floor{u"btFloorOrbelle"};
    dropped_table_t dropped{u"btDropped"};
    dropped_table_t dropped_kaeraz1{u"btDroppedkaeraz1"};
    dropped_table_t dropped_kaeraz2{u"btDroppedkaeraz2"};
    dropped_table_t dropped_kodoku1{u"btDroppedkodoku1"};
    dropped_table_t dropped_veryeasy{u"btDroppedveryeasy"};
    dropped_table_t dropped_easy{u"btDroppedeasy"};
    dropped_table_t dropped_normal{u"btDroppednormal"};
    dropped_table_t dropped_hard{u"btDroppedhard"};
    dropped_table_t dropped_nightmare{u"btDroppednightmare"};
    id_table_t<Interface::actorinf_t> actor{u"btActor"};
    id_table_t<Interface::singlyinf_t> singly{u"btSingly"};
    id_table_t<Interface::effectinf_t> effect{u"btEffect"};
    id_table_t<stratum::roominf_t> room{u"btRoom"};
    id_table_t<imageinf_t> image{u"btImage"};
    id_table_t<charcodeinf_t> charcode{u"btChCode"};

    // The capture copies of spoofer families (max_grade_variant), keyed by
    // the second unit's id. Kept for the process: a reset does not drop them.
    std::map<std::int32_t, captureinf_t> capture_variants;
};

// The process-wide tables of this folder.
game_tables_t& tables();

// Every game-data table that the reset of all game data invalidates, in the
// reset's order: all of them but the race-number table "btRaceNo", which
// keeps its records for the life of the process once loaded.
std::vector<table_base_t*> tables_invalidated_by_reset();
// Invalidates those tables; each loads again on its next use.
void invalidate_tables();

// Exact lookups: the record with the id (the first of several in file
// order), or null.
const growinf_t* find_growinf(std::int32_t id);
const masterinf_t* find_masterinf(std::int32_t unit_id);
const conditioninf_t* find_conditioninf(std::int32_t id);
const captureinf_t* find_captureinf(std::int32_t unit_id);
const floorinf_t* find_floorinf(std::int32_t serial);
// Equal ranges: all rows of an id in file order; empty when there is none.
std::span<const skillinf_t> skillinf_range(std::int32_t id);
std::span<const passiveinf_t> equal_range_passiveinf(std::int32_t id);
// The remover pairs {skill id, remover id} of a skill.
std::span<const removerinf_t> equal_range_removerinf(std::int32_t skill_id);
// Positional lookup of the level table: the cumulative experience of a
// level; 0 below level 1 and 0x7FFFFFFF at or beyond the number of rows.
std::int32_t exp_for_level(std::int32_t level);
// The level an experience reaches: the highest row index whose threshold is
// at or below `exp` (an upper-bound binary search over the thresholds, minus
// one), and at least 1.
std::int32_t level_for_exp(std::int32_t exp);

}  // namespace info

}  // namespace tavrin
