#pragma once

// The game-data tables: the fixed rules data read from table files
// ("data\NAME.dat", tlib/fld_file.h), each a typed table (tlib/fld_table.h)
// that loads on first use, runs its post-load step, sorts its records once
// and hands out pointers into the file image.
//
// The unit, skill and race-number tables are the foundation's
// (tlib/info_tables.h), the field table the floor lookups'
// (tlib/floor_lookups.h) and the voice table the sound layer's
// (device/voice_lines.h); the others are declared here with their file name,
// record size, order and post-load step. The unit-side records are laid out
// in gamedata/unit_records.h, the small records in gamedata/small_records.h,
// the floor and difficulty records in gamedata/floor_records.h and the drop
// records in gamedata/drop_records.h.
//
// Order: by the first field read as a signed 32-bit id, ascending and
// stable, except the room table (the id compared unsigned) and the level and
// expansion tables (file order).

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "gamedata/drop_records.h"
#include "gamedata/floor_records.h"
#include "gamedata/small_records.h"
#include "gamedata/unit_records.h"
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

namespace stratum {
struct roominf_t : fld::unsigned_id_record_t<68> {};
}  // namespace stratum

struct imageinf_t : fld::signed_id_record_t<64> {};
struct charcodeinf_t : fld::signed_id_record_t<124> {};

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
// Positional lookup of the level table: the cumulative experience of a
// level; 0 below level 1 and 0x7FFFFFFF at or beyond the number of rows.
std::int32_t exp_for_level(std::int32_t level);
// The level an experience reaches: the highest row index whose threshold is
// at or below `exp` (an upper-bound binary search over the thresholds, minus
// one), and at least 1.
std::int32_t level_for_exp(std::int32_t exp);

}  // namespace info

}  // namespace tavrin
