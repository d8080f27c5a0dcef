#pragma once

// The fixture of the status, player and valet rows: the data API fixture
// with a level table (T(L) = 10 L^2 for levels 2 to 150), the players 10
// (base HP 31), 20 and 30, the valets' unit records (the spoofers 50 and
// 53, 100, 110, 120 and 130), a unit 200 of kind 0 that is no valet, the potion and
// the sword of the data API fixture, a stand-in for
// the battle's port, and a probe of the party's saved sections whose blob a
// call dropped.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data_api_fixture.h"
#include "gamedata/common/battle_port.h"
#include "gamedata/party/valets.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/process_data.h"

namespace data_api_test {

enum : std::int32_t {
    player_20 = 20,
    player_30 = 30,
    spoofer_50 = 50,   // kind 1, base level 5, spoofer flag (byte 74 bit 0x08)
    spoofer_53 = 53,   // the same family
    valet_a = 100,     // kind 1, base level 5
    valet_b = 110,     // kind 1, base level 2
    low_valet = 120,   // kind 1, base level byte 0xFE (-2)
    stranger = 200,    // kind 0: no valet record is made of it
    no_youriki = 130,  // kind 1, base level 5, the no-youriki mark (byte 73 bit 0x04)
};

// T(L) of the fixture's level table: 0 for levels 0 and 1.
constexpr std::int32_t T(std::int32_t level) {
    return level <= 1 ? 0 : 10 * level * level;
}

// The battle as the party rows see it: a running flag, a boss answer, a
// player switch that stores the id in integer variable 0 (refusing 0 and
// `refused`), and the notices it received.
class FakePartyBattle final : public data::battle_port_t {
public:
    bool running = false;
    bool boss = false;
    std::int32_t refused = -1;
    std::vector<std::string> calls;

    bool battle_running() override { return running; }
    bool set_active_player(std::int32_t id) override {
        calls.push_back("switch " + std::to_string(id));
        if (id == 0 || id == refused) {
            return false;
        }
        data::set_int_value(data::active_player_var, id);
        return true;
    }
    bool boss_alive() override {
        calls.push_back("boss_alive");
        return running && boss;
    }
    void on_change_mp() override { calls.push_back("on_change_mp"); }
    void floor_initialized() override { calls.push_back("floor_initialized"); }
};

// The frame's argument error as eval reports it.
inline std::string frame_error(const std::string& function, int position, const std::string& found,
                               const std::string& expected) {
    return "error: error in function '" + function + "'.\n     argument #" +
           std::to_string(position) + " is '" + found + "'; '" + expected + "' expected.\n";
}

class DataApiPartyTest : public DataApiTest {
protected:
    void SetUp() override {
        DataApiTest::SetUp();
        gamedata_test::write_table(
            tree_, "btUnit",
            std::vector<info::unitinf_t>{
                unit(hero, 0, 31.0f), unit(player_20, 0, 40.0f), unit(player_30, 0, 50.0f),
                unit(spoofer_50, 1, 5.0f, 5, 0x08), unit(spoofer_53, 1, 5.0f, 5, 0x08),
                unit(valet_a, 1, 60.0f, 5), unit(valet_b, 1, 20.0f, 2),
                unit(low_valet, 1, 5.0f, 0xFE), with_byte(unit(no_youriki, 1, 5.0f, 5), 73, 0x04),
                unit(stranger, 0, 10.0f), make_record({potion, 10}),
                make_record({sword, 7, 0x08, 0, 0, 0.0f, 0x1, 0, {}, 1, 0x04})});
        write_levels(151);
        info::invalidate_tables();
        data::process_data().valet_caches.max_level_read = false;
        freshen_party();
    }
    void TearDown() override {
        data::process_data().valet_caches.max_level_read = false;
        DataApiTest::TearDown();
    }

    static info::unitinf_t unit(std::int32_t id, std::int32_t kind, float hp,
                                std::uint8_t base_level = 0, std::uint8_t flags_g = 0) {
        info::unitinf_t u{};
        u.set_i32_at(0, id);
        u.set_i32_at(12, kind);
        u.bytes[33] = base_level;
        u.bytes[74] = flags_g;
        u.set_f32_at(44, hp);
        return u;
    }
    static info::unitinf_t with_byte(info::unitinf_t u, std::size_t at, std::uint8_t value) {
        u.bytes[at] = value;
        return u;
    }
    // The level table with `rows` rows of T(L).
    void write_levels(std::int32_t rows) {
        std::vector<info::levelinf_t> levels(static_cast<std::size_t>(rows));
        for (std::int32_t l = 0; l < rows; ++l) {
            levels[static_cast<std::size_t>(l)].set_i32_at(8, T(l));
        }
        gamedata_test::write_table(tree_, "btLevel", levels);
        info::invalidate_tables();
    }

    // A valet record of `id` at `level` with `exp` experience.
    static void add_valet(std::int32_t id, std::int32_t level, std::int32_t exp) {
        data::valet_record_t* valet = data::get_or_add_valet(id, 1).record;
        ASSERT_NE(valet, nullptr);
        valet->level = {level, level, exp};
    }
    // The status record, made when missing, loaded.
    static data::status_state_t& status() {
        data::status_state_t& record = data::status_state();
        record.ensure_loaded();
        return record;
    }
    static void set_ints(const std::vector<std::int32_t>& values) {
        data::saved_state().ivalue.get_for_change() = values;
    }

    // Every probed party section written, so that none is stale.
    static void freshen_party() {
        data::saved_state_t& s = data::saved_state();
        (void)s.pc.blob();
        (void)s.exist.blob();
        (void)s.dvalet.blob();
        (void)s.avalet.blob();
        (void)s.bexp.blob();
        (void)s.ivalue.blob();
        if (s.status != nullptr) {
            (void)s.status->blob();
        }
        if (s.dungeon != nullptr) {
            (void)s.dungeon->blob();
        }
    }
    // The save keys of the probed party sections whose blob was dropped, in
    // a fixed order, separated by spaces.
    static std::string stale_party() {
        data::saved_state_t& s = data::saved_state();
        const std::pair<const char*, bool> sections[] = {
            {"ivalue", s.ivalue.parts().blob_valid == 0},
            {"pc", s.pc.parts().blob_valid == 0},
            {"exist", s.exist.parts().blob_valid == 0},
            {"dvalet", s.dvalet.parts().blob_valid == 0},
            {"avalet", s.avalet.parts().blob_valid == 0},
            {"bexp", s.bexp.parts().blob_valid == 0},
            {"status", s.status != nullptr && s.status->parts.blob_valid == 0},
            {"dungeon", s.dungeon != nullptr && s.dungeon->parts.blob_valid == 0},
        };
        std::string out;
        for (const auto& [key, dropped] : sections) {
            if (dropped) {
                out += out.empty() ? key : " " + std::string(key);
            }
        }
        return out;
    }
};

}  // namespace data_api_test
