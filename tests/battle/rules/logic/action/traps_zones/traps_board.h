#pragma once

// A floor battle for the trap and zone actions on the kit's two-room floor
// (room 0 at x 1..4, room 1 at x 9..12, y 1..3; 24 walkable room cells):
// trap records (a plain one that starts hidden, a second plain one, a kind-7
// trap, a kind-5 trap, a kind-12 object), a zone record, an item-kind
// object, battle texts, an act whose actions are built the way the program
// builds them, and a reference xorshift walk to work expected draws out by
// hand.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/board_units.h"
#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/action.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/traps_zones/trap_zone_actions.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/system.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/params.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/tdl_writer.h"
#include "tools/battle_kit/state/order_dump.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace traps_board {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;
using cell_t = tavrin::horizontal_t<std::int32_t>;
using xorshift64 = tavrin::Xorshift::xorshift_t<64>;

inline constexpr std::int32_t hero_id = 10;
inline constexpr std::int32_t monster_id = 500;
// Trap records: id kind 1 (top byte).
inline constexpr std::int32_t spike_id = 0x01000011;  // kind 4, trap 3, starts hidden
inline constexpr std::int32_t pit_id = 0x01000012;    // kind 4, trap 3, watched (71 bit 2)
inline constexpr std::int32_t gate_id = 0x01000013;   // kind 4, trap 7
inline constexpr std::int32_t safe_id = 0x01000014;   // kind 4, trap 5
inline constexpr std::int32_t mist_id = 0x01000015;   // kind 12
inline constexpr std::int32_t zone_id = 0x01000016;   // kind 4, trap 9 (the zone)
inline constexpr std::int32_t jar_id = 0x02000017;    // kind 13, an item-kind id
inline constexpr std::int32_t rock_id = 0x00000018;   // kind 13, id kind 0
inline constexpr std::int32_t skill_id = 0x22001E10;

// An effect row of `kind` with skill id `id`; the parameters set by the
// test through the setters.
inline info::skillinf_t trap_row(std::int32_t kind, std::int32_t id = skill_id) {
    info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(28, kind);
    return row;
}
inline void put_f32(info::skillinf_t& row, std::size_t at, float value) {
    std::memcpy(row.bytes + at, &value, sizeof value);
}
inline void put_i16(info::skillinf_t& row, std::size_t at, std::int16_t value) {
    std::memcpy(row.bytes + at, &value, sizeof value);
}

// A reference of the rules' random walk (64-bit xorshift, shifts 13, 7,
// 17), written out step by step to work expected draws out by hand.
struct reference_t {
    std::uint64_t s;
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<std::uint32_t>(s);
    }
    double real() {
        const double a = next();
        const double b = next();
        return (a + b * 4294967296.0) / 18446744073709551616.0;
    }
    // j uniform in [0, n) by the rules' rejection of biased outputs.
    std::uint32_t below(std::uint32_t n) {
        for (;;) {
            const std::uint32_t r = next();
            if (r / n < 0xFFFFFFFFu / n || 0xFFFFFFFFu % n == n - 1) {
                return r % n;
            }
        }
    }
    template <class T>
    void shuffle(std::vector<T>& v) {
        for (std::size_t i = 1; i < v.size(); ++i) {
            const std::size_t j = below(static_cast<std::uint32_t>(i + 1));
            if (j != i) {
                std::swap(v[i], v[j]);
            }
        }
    }
};

class Board : public testing::Test {
protected:
    void SetUp() override {
        battle_.units({{.id = hero_id, .bases = {50, 5, 5, 5}},
                       {.id = monster_id, .bases = {20, 1, 1, 1}},
                       {.id = spike_id, .kind = 4, .flags_71 = 0x01},
                       {.id = pit_id, .kind = 4, .flags_71 = 0x04},
                       {.id = gate_id, .kind = 4},
                       {.id = safe_id, .kind = 4},
                       {.id = mist_id, .kind = 12},
                       {.id = zone_id, .kind = 4},
                       {.id = jar_id, .kind = 13},
                       {.id = rock_id, .kind = 13}});
        trap_kind(spike_id, 3);
        trap_kind(pit_id, 3);
        trap_kind(gate_id, 7);
        trap_kind(safe_id, 5);
        trap_kind(zone_id, 9);
        data_.texts({{1,
                      {{hero_id, "Hero"},
                       {monster_id, "Imp"},
                       {spike_id, "Spike"},
                       {pit_id, "Pit"},
                       {gate_id, "Gate"},
                       {safe_id, "Haven"},
                       {mist_id, "Mist"},
                       {jar_id, "Jar"},
                       {rock_id, "Rock"}}},
                     {2,
                      {{99, "<str> is in the way<col>!"},
                       {100, "<unit> lays a zone<col>."},
                       {512, "<unit> sets traps."}}}});
        battle().state().trap_generator = xorshift64(0x1234567887654321ull);
        battle().state().rules_generator = &battle().state().trap_generator;
        tavrin::info::reset_para();
    }
    void TearDown() override {
        actions_.clear();
        user_target_.reset();
        act_.reset();
        use_.reset();
        tavrin::info::reset_para();
    }

    // Sets the trap kind (byte 20) of a record of the table in memory.
    static void trap_kind(std::int32_t id, std::int32_t kind) {
        auto* record = const_cast<info::unitinf_t*>(info::find_unitinf(id));
        ASSERT_NE(record, nullptr);
        record->set_i32_at(20, kind);
    }

    tavrin::battle::system_t& battle() { return battle_.system(); }

    std::shared_ptr<unit::enemy_unit_t> npc(std::int32_t x, std::int32_t y) {
        auto made = battle_.enemy(x, y, monster_id);
        logic::ai_of(*made)->stream[0] = xorshift64(0x0BADC0FFEE0DDF00ull);
        return made;
    }

    // A trap object of `record` at a cell (hidden as given).
    std::shared_ptr<unit::ltrap_t> trap_at(std::int32_t x, std::int32_t y, std::int32_t record,
                                           bool hidden = false) {
        own_.insert(++object_serial_);
        return battle_kit::lay_trap(battle(), object_serial_, record, x, y, hidden);
    }
    // A plain floor object of `record` at a cell.
    std::shared_ptr<unit::lower_t> object_at(std::int32_t x, std::int32_t y, std::int32_t record) {
        own_.insert(++object_serial_);
        return battle_kit::lay<unit::lower_t>(battle(), object_serial_, info::find_unitinf(record),
                                              x, y);
    }

    // The "btParam" entry of `id`: "deliverable" sets of one record each,
    // and "area-ratio" unless NaN.
    void para(std::int32_t id, const std::vector<std::int32_t>& sets, double ratio) {
        auto w = tavrin::tdl::writer_t::open_object();
        w.put_string(std::to_string(id).c_str());
        {
            auto entry = w.begin_object();
            if (ratio == ratio) {
                w.put_string("area-ratio");
                w.put_double(ratio);
            }
            w.put_string("deliverable");
            auto all = w.begin_array();
            for (const std::int32_t record : sets) {
                auto set = w.begin_object();
                w.put_string("1");
                w.put_int(record);
            }
        }
        gamedata_test::write_data(battle_.tree, "btParam", w.finish());
        tavrin::info::reset_para();
    }

    // A new act of `user` with `row`.
    void start(const std::shared_ptr<unit::unit_t>& user, const info::skillinf_t& row) {
        actions_.clear();
        row_ = row;
        act_ = std::make_unique<act::action_t>(*user, row_, act::action_t::creation_t{});
        user_target_ = std::make_unique<logic::target_t>(user);
        use_ =
            std::make_unique<logic::use_context_t>(row_, 0, std::weak_ptr<unit::object_t>{}, false);
        actions_.push_back(
            logic::make_action(*act_, *user_target_, identified_, *use_, row_, nullptr));
    }
    logic::action_t& action() { return *actions_.back(); }
    // Runs the action's global step.
    bool run_global() {
        auto* global = dynamic_cast<logic::has_global_before_compute_t*>(&action());
        EXPECT_NE(global, nullptr);
        logic::target_list_t targets;
        return global != nullptr && global->global_before_compute(targets);
    }
    bool use(const std::shared_ptr<unit::unit_t>& user, const info::skillinf_t& row) {
        start(user, row);
        return run_global();
    }

    // The act's suborders as the order dump writes them (without the act's
    // own line and the indent).
    std::vector<std::string> suborders() const {
        const battle_kit::order_dump_t dump = battle_kit::dump_act(*act_);
        EXPECT_TRUE(dump.missing.empty());
        std::vector<std::string> out;
        for (std::size_t i = 1; i < dump.lines.size(); ++i) {
            out.push_back(dump.lines[i].substr(dump.lines[i].find_first_not_of(' ')));
        }
        return out;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const std::string& line : suborders()) {
            out.push_back(line.substr(0, line.find(' ')));
        }
        return out;
    }
    // The text of each log line, in order.
    std::vector<std::string> logs() const {
        std::vector<std::string> out;
        for (const std::string& line : suborders()) {
            if (line.rfind("show_log_t<", 0) != 0) {
                continue;
            }
            const std::size_t from = line.find(" text=\"") + 7;
            const std::size_t to = line.rfind("\" suppress=");
            out.push_back(line.substr(0, line.find(' ')) + " " + line.substr(from, to - from));
        }
        return out;
    }

    // The floor objects the battle placed (not the test's own), by serial.
    std::vector<std::shared_ptr<unit::lower_t>> placed() {
        std::vector<std::shared_ptr<unit::lower_t>> out;
        for (const auto& entry : battle().lowers->entries()) {
            if (entry.object != nullptr && own_.count(entry.object->serial) == 0) {
                out.push_back(entry.object);
            }
        }
        std::sort(out.begin(), out.end(),
                  [](const auto& a, const auto& b) { return a->serial < b->serial; });
        return out;
    }
    std::vector<cell_t> placed_cells() {
        std::vector<cell_t> out;
        for (const auto& object : placed()) {
            out.push_back({object->x, object->y});
        }
        return out;
    }
    // Per placed trap: 'h' when placed with its trap flag set (hidden), 'r'
    // when revealed.
    std::string placed_flags() {
        std::string out;
        for (const auto& object : placed()) {
            const auto* trap = dynamic_cast<const unit::ltrap_t*>(object.get());
            out += trap != nullptr && trap->ext ? 'h' : 'r';
        }
        return out;
    }

    battle_kit::floor_battle_t battle_;
    battle_kit::floor_data_t data_{battle_.tree};
    info::skillinf_t row_{};
    std::unique_ptr<act::action_t> act_;
    std::unique_ptr<logic::target_t> user_target_;
    std::unique_ptr<logic::use_context_t> use_;
    logic::identified_set_t identified_;
    std::vector<std::unique_ptr<logic::action_t>> actions_;
    // The test's own objects take serials from 0x00100000 up.
    std::uint32_t object_serial_ = 0x00100000u;
    std::set<std::uint32_t> own_;
};

}  // namespace traps_board
