/*
 * Builds the tables and live objects that condition tests run against, and turns handler calls
 * into text a test can compare whole. Constructing the fixture writes the unit rows, configuration
 * and texts. A test then adds its condition rows through Conditions and places objects with Unit
 * or TerrainObject, which look their records up by id in the seeded rows. recording_bundle_t
 * stands apart from the fixture: its handlers go to the code under test, and its lines keep the
 * calls in the order they came.
 */
#pragma once

// A battle on the kit's two-room floor, for the condition rules: unit
// records of the two player characters, a plain unit, the transformation
// forms and the terrain object; condition records and their passive rows;
// group-2 texts "K<key> <unit>" and group-1 names; and a recording bundle
// that writes one line per handler call.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/state/floor_rows.h"
#include "battle/kit/state/state_floor_board.h"
#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/state/test_unit.h"

namespace conditions_testing {

namespace battle = tavrin::battle;
namespace bu = tavrin::battle::unit;
namespace logic = tavrin::battle::logic;

// Every group-2 key the rules of these tests read.
inline const std::vector<std::int32_t> text_keys = {
    21, 23, 25, 26, 27, 50,  28,  29,  30,  33,  36,  37,  38,  39,  40,  41, 42, 43,
    44, 45, 79, 84, 85, 157, 158, 159, 160, 161, 271, 272, 273, 279, 282, 77, 78};

// A unit whose maximum HP is its current record's first base stat.
class record_hp_unit_t : public battle_kit::test_unit_t {
public:
    using test_unit_t::test_unit_t;
    double max_hp() const override {
        // Reads whatever record the unit has now, so changing the record changes the maximum at
        // once: from record 100 to 290 it goes from 99.6 to 100.2. The value is a float widened to
        // double, so an exact comparison needs static_cast<double>(99.6f), not 99.6.
        return record != nullptr ? static_cast<double>(record->f32_at(44)) : 0.0;
    }
};

// A condition record: id, the duration pair of strength 0 for every class
// (and strength 1 the same), side turns and the flag bytes 50 to 52.
struct condition_spec_t {
    std::int32_t id = 0;
    std::int16_t lo = 1;
    std::int16_t hi = 1;
    std::int8_t same_side = 0;
    std::int8_t other_side = 0;
    std::uint8_t flags_50 = 0;
    std::uint8_t flags_51 = 0;
    std::uint8_t flags_52 = 0;
    std::int32_t cured = 0;
    // Overlaps the three flag bytes above; condition_row merges them, so a spec may use either
    // form or both.
    std::uint32_t word_flags = 0;
};

inline tavrin::info::conditioninf_t condition_row(const condition_spec_t& spec) {
    tavrin::info::conditioninf_t c{};
    c.set_i32_at(0, spec.id);
    c.set_i32_at(4, spec.cured);
    // Strength s takes 12 bytes from offset 24 and class k takes 4 of them, lo first and hi two
    // bytes later. For s = 1, k = 2 that is 24 + 12 + 8 = 44 for lo and 46 for hi, so the block
    // ends right before the side turns at 48.
    for (int s = 0; s < 2; ++s) {
        for (int k = 0; k < 3; ++k) {
            c.set_i16_at(static_cast<std::size_t>(24 + 12 * s + 4 * k), spec.lo);
            c.set_i16_at(static_cast<std::size_t>(26 + 12 * s + 4 * k), spec.hi);
        }
    }
    c.set_u8_at(48, static_cast<std::uint8_t>(spec.same_side));
    c.set_u8_at(49, static_cast<std::uint8_t>(spec.other_side));
    // The word has to go in before the bytes: it covers offsets 50 to 53 and would wipe flags_50
    // to flags_52 if written after them. The byte writes then OR into what it left.
    c.set_u32_at(50, spec.word_flags);
    c.set_u8_at(50, static_cast<std::uint8_t>(c.u8_at(50) | spec.flags_50));
    c.set_u8_at(51, static_cast<std::uint8_t>(c.u8_at(51) | spec.flags_51));
    c.set_u8_at(52, static_cast<std::uint8_t>(c.u8_at(52) | spec.flags_52));
    return c;
}

// A passive row of `carrier` of `kind` with value word and two floats.
inline tavrin::info::passiveinf_t passive_row(std::int32_t carrier, std::int32_t kind,
                                              std::int32_t value = 0, float real0 = 0.0f,
                                              float real1 = 0.0f) {
    tavrin::info::passiveinf_t p{};
    p.set_i32_at(0, carrier);
    p.set_i32_at(12, kind);
    p.set_i32_at(16, value);
    p.set_f32_at(32, real0);
    p.set_f32_at(36, real1);
    return p;
}

// "K<key> <unit>" for every key of text_keys; names for the records.
inline battle_kit::texts_t condition_texts() {
    battle_kit::texts_t texts;
    for (const std::int32_t key : text_keys) {
        // The text carries its own key, so an expected line shows which one was picked: key 23 for
        // an enemy of record 100 reads "K23 [ff8000]Slime[]".
        texts[2][key] = "K" + std::to_string(key) + " <unit>";
    }
    texts[1][10] = "Hero";
    texts[1][20] = "Ally";
    texts[1][30] = "Third";
    texts[1][100] = "Slime";
    texts[1][101] = "Mimic";
    texts[1][104] = "Wisp";
    texts[1][290] = "Form";
    texts[1][0x03000010] = "Blade";
    texts[1][0x03000020] = "Herb";
    return texts;
}

// Keeps the low byte of each UTF-16 unit, which is exact only for ASCII, as the seeded texts and
// names are.
inline std::string narrow(const logic::text_t& text) {
    std::string out;
    for (const char16_t c : text.view()) {
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// `Battle` is the kit's board: a made battle (battle_kit::floor_battle_t)
// for the tests that read what the mode answers, the state alone with the
// kit's recorded hooks (battle_kit::recorded_floor_board_t) for the rules.
template <class Battle>
class conditions_fixture_t : public ::testing::Test {
protected:
    conditions_fixture_t() {
        // Several values serve edge cases. 99.6 and 100.2 differ by less than one, yet their whole
        // parts differ by a point; 0.5 leaves the range from 1 to the maximum empty; sizes 2 and 3
        // on records 302 and 303 lead to different transformation forms.
        battle_.units(
            {{.id = 10, .appearance = 11, .size = 1, .bases = {50.0f}},
             {.id = 20, .appearance = 21, .size = 1, .bases = {50.0f}},
             {.id = 30, .appearance = 31, .size = 1, .bases = {50.0f}},
             {.id = 100, .appearance = 101, .size = 1, .bases = {99.6f}},
             {.id = 101, .appearance = 0x21ffffff, .size = 1, .bases = {100.2f}},
             {.id = 102, .appearance = 103, .size = 1, .bases = {0.5f}},
             {.id = 104, .appearance = 105, .size = 1, .bases = {60.0f}, .flags_70 = 0x20},
             {.id = 106, .appearance = 107, .size = 1, .bases = {60.0f}, .flags_75 = 0x01},
             {.id = 290, .appearance = 291, .size = 1, .bases = {100.2f}},
             {.id = 291, .appearance = 2910, .size = 1, .bases = {50.0f}},
             {.id = 292, .appearance = 2920, .size = 1, .bases = {50.0f}},
             {.id = 293, .appearance = 2930, .size = 1, .bases = {50.0f}},
             {.id = 302, .appearance = 303, .size = 2, .bases = {50.0f}},
             {.id = 303, .appearance = 304, .size = 3, .bases = {50.0f}},
             {.id = 1014, .kind = 6, .size = 1},
             {.id = 0x03000010, .kind = 7, .size = 1},
             {.id = 0x03000020, .kind = 2, .size = 1}});
        battle_.game().status_record.fullness = 40;
        battle_.config({});
        texts_.texts(condition_texts());
        system().globals->kept.act_serial = 41;
    }
    // Runs while battle_ and texts_ still exist. Record lookups such as find_unitinf name no
    // battle, so the tables are dropped here to keep one test's rows out of the next.
    ~conditions_fixture_t() override { tavrin::info::invalidate_tables(); }

    battle::state_t& system() { return battle_.state(); }
    battle_kit::game_seeder_t& game() { return battle_.game(); }

    void Conditions(const std::vector<condition_spec_t>& specs,
                    std::vector<tavrin::info::passiveinf_t> extra_rows = {}) {
        std::vector<tavrin::info::conditioninf_t> rows;
        for (const condition_spec_t& spec : specs) {
            rows.push_back(condition_row(spec));
            // Every condition also gets a kind-200 passive row carried by its own id, beside the
            // rows the caller passed.
            extra_rows.push_back(passive_row(spec.id, 200));
        }
        gamedata_test::write_table(battle_.tree, "btCondition", rows);
        // Brings the rows of one carrier together in ascending id order. std::sort is not stable,
        // so rows with the same carrier may change places and no test should rely on their order.
        std::sort(extra_rows.begin(), extra_rows.end(),
                  [](const auto& a, const auto& b) { return a.i32_at(0) < b.i32_at(0); });
        battle_.passives(extra_rows);
    }

    // A unit on the floor with the side bytes, of `record_id`, at (x, y).
    std::shared_ptr<record_hp_unit_t> Unit(std::uint8_t ally, std::uint8_t foe,
                                           std::int32_t record_id = 100, std::int32_t x = 2,
                                           std::int32_t y = 2) {
        bu::init_record_t init;
        init.system = &system();
        init.serial = system().take_serial();
        init.record = tavrin::info::find_unitinf(record_id);
        init.side.ally = ally;
        init.side.foe = foe;
        init.x = x;
        init.y = y;
        auto made = std::make_shared<record_hp_unit_t>(init);
        // The same for every record, whatever its maximum: a unit of record 102 starts at 50 with
        // a maximum of 0.5.
        made->raw_hp_value = 50.0;
        system().add_unit(made);
        return made;
    }

    // A floor object of record 1014 on (x, y).
    void TerrainObject(std::int32_t x, std::int32_t y) {
        bu::lower_init_record_t init;
        init.system = &system();
        init.serial = system().take_serial();
        // Relies on the row for 1014 that the constructor seeds.
        init.record = tavrin::info::find_unitinf(1014);
        init.x = x;
        init.y = y;
        system().lowers->add(std::make_shared<bu::lower_t>(init));
    }

    // Must stay declared before texts_, which is built from battle_.tree; members are initialised
    // in declaration order and destroyed in reverse.
    Battle battle_;
    battle_kit::floor_data_t texts_{battle_.tree};
};

// Handlers that write one line per call into `lines`; on_release answers
// `release_answer`.
struct recording_bundle_t {
    std::vector<std::string> lines;
    // Read when on_release runs, not when handlers() is called, so it can be set up to the
    // dispatch itself.
    bool release_answer = false;

    // The lambdas capture this, so the bundle must outlive the handlers and stay where it is; a
    // copy or move would leave them writing to the old object.
    logic::effect_handlers_t handlers() {
        logic::effect_handlers_t h;
        h.on_ended_text = [this](const logic::text_t& text, logic::CL_TIMING timing, bool flag) {
            lines.push_back("ended " + narrow(text) + " t=" + std::to_string(timing) +
                            " f=" + std::to_string(flag));
        };
        h.on_shape = [this](std::int32_t shape, float scale_b, float scale_a, bool form,
                            bool guarded, std::int32_t marker,
                            const tavrin::battle::act::footer_value_t& footer) {
            char buffer[200];
            // %g prints six significant digits, so 99.6f reads 99.6 and 50.0 reads 50. An empty
            // footer text leaves a space after the brace, as in "footer={ 50 99.6 0}". Output
            // beyond 199 characters is cut off.
            std::snprintf(buffer, sizeof buffer,
                          "shape %d b=%g a=%g form=%d guarded=%d marker=%d footer={%s %g %g %d}",
                          shape, scale_b, scale_a, form, guarded, marker,
                          narrow(footer.text).c_str(), footer.value, footer.max_value, footer.arg);
            lines.push_back(buffer);
        };
        h.on_sight_group = [this](bool now) { lines.push_back("sight " + std::to_string(now)); };
        h.on_hug = [this](bu::unit_t& partner, bool ended) {
            lines.push_back("hug " + std::to_string(partner.serial) +
                            " ended=" + std::to_string(ended));
        };
        h.on_aura = [this](bool present) { lines.push_back("aura " + std::to_string(present)); };
        h.on_release = [this]() {
            lines.push_back("release");
            return release_answer;
        };
        h.on_double = [this](std::shared_ptr<bu::bogey_unit_t>&& new_double,
                             std::shared_ptr<void>&& token,
                             std::shared_ptr<bu::bogey_unit_t>&& old_double) {
            // The arguments come as rvalue references but are only read, so this handler takes no
            // ownership. A missing double prints as serial 0, and the token shows only whether it
            // is present.
            lines.push_back("double new=" + std::to_string(new_double ? new_double->serial : 0) +
                            " token=" + std::to_string(token != nullptr) +
                            " old=" + std::to_string(old_double ? old_double->serial : 0));
        };
        h.on_message = [this](const logic::text_t& text) {
            lines.push_back("message " + narrow(text));
        };
        h.on_passive = [this](std::int32_t kind, bool on) {
            // The kind comes first, then the new state: "passive 2 0" is kind 2 going off.
            lines.push_back("passive " + std::to_string(kind) + " " + std::to_string(on));
        };
        h.on_condition_display = [this](bool now) {
            lines.push_back("display " + std::to_string(now));
        };
        return h;
    }
};

}  // namespace conditions_testing
