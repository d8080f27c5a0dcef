// The battle's document: the members a battle writes by its state, the
// float form, and what a hand-written document restores.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/state/data/floor_settings.h"
#include "battle/state/system.h"
#include "gamedata/sections/section_values.h"
#include "save_fixture.h"
#include "tlib/tdl_format.h"

namespace {

using save_testing::document_t;
using save_testing::write_object;
using tavrin::tdl::writer_t;
namespace data = tavrin::data;

// The tests turn a battle into document bytes with serialize, look at the bytes through
// document_t, and feed the parsed root to the restore of a second battle. One battle lives in the
// fixture's rig at a time: save() writes the one that is there, and fresh() drops it and puts an
// empty one in its place on the same floor. A test that compares the two therefore takes its
// document before it calls fresh(). Other tests pass a hand-written or unusable root, to pin what
// absent, short or malformed data does to the battle.
class RestoreDocument : public testing::Test {
protected:
    void SetUp() override { battle.units(save_testing::save_rows); }

    std::vector<std::uint8_t> save() {
        return write_object([&](writer_t& w) { battle.system().serialize(w); });
    }
    // A battle made for the restore on the same kit.
    tavrin::battle::system_t& fresh() {
        // The floor is reached through the old battle, so it is taken before the reset. The shared
        // pointer then keeps it alive until the new battle has it.
        floor_ = battle.rig.system().floor;
        battle.rig.shared().reset();
        tavrin::battle::system_t& made = battle.rig.make(false);
        made.floor = floor_;
        return made;
    }

    battle_kit::floor_battle_t battle;

private:
    std::shared_ptr<tavrin::stratum::floor_t> floor_;
};

TEST_F(RestoreDocument, ABattleWithoutStatesWritesOnlyTheFixedMembers) {
    const document_t doc(save());
    // The comparison covers order and number as well as names, so a member that is moved, added or
    // lost fails here.
    const std::vector<std::string> expected = {"turn",  "general", "radar", "result", "seeds",
                                               "reloc", "rlocate", "ritem", "rtrap",  "rbomb",
                                               "racqs", "marker",  "units", "lowers"};
    EXPECT_EQ(doc.keys(), expected);
    // Empty lists are still written: both members are present with size 0 rather than left out.
    // The assertion guards the dereference on the next line.
    ASSERT_NE(doc.find("units"), nullptr);
    EXPECT_EQ(doc.find("units")->array()->size(), 0u);
    EXPECT_EQ(doc.find("lowers")->array()->size(), 0u);
    // No bytes at all parse to a root that is not an object, the same answer as for bytes that
    // make no sense.
    EXPECT_EQ(tavrin::battle::parse_battle_document({}).is_object(), false);
}

TEST_F(RestoreDocument, EveryStateAddsItsMemberInOrder) {
    auto& system = battle.system();
    // Ten states are set up here and ten members join the fourteen fixed ones, 24 in all. Most
    // states are default-made and the serial queue is empty, so what counts for those is that the
    // pointer is set, not what it points to.
    system.floor_settings.modifiers.push_back({3, 0x10});
    system.floor_settings.alert = std::make_unique<tavrin::battle::alert_state_t>();
    system.floor_settings.anacoustic = std::make_unique<tavrin::battle::alert_state_t>();
    system.floor_settings.loss = std::make_unique<tavrin::battle::loss_state_t>();
    system.pending_serials = std::make_unique<std::deque<std::int32_t>>();
    system.lyki.insert(5);
    system.lyriki.insert(6);
    system.floor_settings.darkness = std::make_unique<tavrin::battle::darkness_state_t>();
    system.floor_settings.world_stop = std::make_unique<tavrin::battle::world_stop_state_t>();
    system.ensure_race_distributer();
    const document_t doc(save());
    const std::vector<std::string> expected = {
        "turn",   "general", "gacnd",  "alert",  "anacoustic", "loss",   "hi",    "radar",
        "result", "lyki",    "lyriki", "dkfh",   "stw",        "seeds",  "reloc", "rlocate",
        "ritem",  "rtrap",   "rbomb",  "renemy", "racqs",      "marker", "units", "lowers"};
    EXPECT_EQ(doc.keys(), expected);
}

TEST_F(RestoreDocument, IntegralFloatsAreWrittenAsIntsAndReadBackAsFloats) {
    auto& system = battle.system();
    // The factor is the second of the three values, hence element 1 below. 2.0 has an exact
    // integer form and is written as the int 2.
    system.floor_settings.alert =
        std::make_unique<tavrin::battle::alert_state_t>(tavrin::battle::alert_state_t{3, 2.0f, 1});
    system.floor_settings.anacoustic = std::make_unique<tavrin::battle::alert_state_t>(
        tavrin::battle::alert_state_t{1, std::numeric_limits<float>::infinity(), 0});
    system.floor_settings.darkness = std::make_unique<tavrin::battle::darkness_state_t>(
        tavrin::battle::darkness_state_t{0.6f, 0.25f});
    const document_t doc(save());
    const tavrin::tdl::node_t& factor = data::element(*doc.find("alert"), 1);
    EXPECT_TRUE(data::read_int(factor).ok);
    ASSERT_NE(factor.value(), nullptr);
    // The stored type is checked besides the readable value, since the short form is part of the
    // document's bytes.
    EXPECT_EQ(tavrin::tdl::type_of(*factor.value()), tavrin::tdl::type_t::signed_int);
    // Infinity has no integer form, so this factor has to stay a floating value.
    const tavrin::tdl::node_t& endless = data::element(*doc.find("anacoustic"), 1);
    ASSERT_NE(endless.value(), nullptr);
    EXPECT_EQ(tavrin::tdl::type_of(*endless.value()), tavrin::tdl::type_t::floating);

    auto& restored = fresh();
    ASSERT_TRUE(restored.restore(doc.root, 0.0));
    ASSERT_NE(restored.floor_settings.alert, nullptr);
    // The document holds an int here, so the reader has to accept an int for a float member; one
    // that took only floating values would lose the factor.
    EXPECT_EQ(restored.floor_settings.alert->factor, 2.0f);
    EXPECT_EQ(restored.floor_settings.alert->level, 3);
    EXPECT_TRUE(std::isinf(restored.floor_settings.anacoustic->factor));
    ASSERT_NE(restored.floor_settings.darkness, nullptr);
    EXPECT_FLOAT_EQ(restored.floor_settings.darkness->friendly_side, 0.6f);
    EXPECT_FLOAT_EQ(restored.floor_settings.darkness->hostile_side, 0.25f);
}

TEST_F(RestoreDocument, AnEmptyDocumentRestoresTheDefaults) {
    auto& restored = fresh();
    // Each value set here differs from the default expected below, so a restore that merely left
    // absent members alone would be caught.
    restored.state().turn_pc = 9;
    restored.state().turn_en = 9;
    restored.state().valets_round_pending = false;
    restored.state().enemies_round_pending = false;
    restored.state().turn_ex = 4;
    restored.state().seeds = {1, 2, 3, 4};
    const document_t doc(write_object([](writer_t& w) {
        w.put_string("seeds");
        // The seeds are four 32-bit words, 16 bytes. A block one byte short is ignored as a whole:
        // the seeds {1, 2, 3, 4} set above stay, neither partly overwritten nor reset to a
        // default.
        const std::uint8_t short_block[15] = {};
        w.put_binary(short_block, short_block + 15);
    }));
    ASSERT_TRUE(restored.restore(doc.root, 0.0));
    EXPECT_EQ(restored.state().turn_pc, 1u);
    EXPECT_EQ(restored.state().turn_en, 1u);
    EXPECT_TRUE(restored.state().valets_round_pending);
    EXPECT_TRUE(restored.state().enemies_round_pending);
    EXPECT_EQ(restored.state().turn_ex, 0u);
    EXPECT_EQ(restored.state().seen_turn_pc, 0u);
    EXPECT_EQ(restored.state().turn_tw, 0u);
    EXPECT_TRUE(restored.state().first_enemy_turn);
    EXPECT_EQ(restored.player_cell, -1);
    EXPECT_EQ(restored.state().seeds, (RandomState128{1, 2, 3, 4})) << "15 bytes are no seed block";
    // A null pointer stands for a state that is not active, so a missing member must not create an
    // empty state object.
    EXPECT_EQ(restored.floor_settings.alert, nullptr);
    EXPECT_EQ(restored.pending_serials, nullptr);
    EXPECT_TRUE(restored.units.empty());
}

TEST_F(RestoreDocument, CountersAndGeneratorsComeBack) {
    auto& system = battle.system();
    system.state().turn_pc = 7;
    system.state().turn_en = 6;
    system.state().turn_ex = 12;
    system.state().turn_tw = 2;
    system.general_b = 55;
    system.floor_settings.counter = 3;
    system.floor_settings.modifiers = {{4, 0x2}, {9, 0x40}};
    // Every word and generator gets a value of its own, so that a swap of two words or two
    // generators cannot pass unnoticed.
    system.state().seeds = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};
    system.state().relocation_generator.set_state(0x123456789ABCDEF0ull);
    system.state().bomb_generator.set_state(0xFEDCBA9876543210ull);
    system.state().acquisition_generators[3].set_state(0x0102030405060708ull);
    const document_t doc(save());

    auto& restored = fresh();
    ASSERT_TRUE(restored.restore(doc.root, 0.0));
    EXPECT_EQ(restored.state().turn_pc, 7u);
    EXPECT_EQ(restored.state().turn_en, 6u);
    // The test sets this flag on neither side. It comes back false with an enemy turn count of 6,
    // while the empty document, with a count of 1, gives true.
    EXPECT_FALSE(restored.state().first_enemy_turn);
    EXPECT_EQ(restored.state().turn_ex, 12u);
    EXPECT_EQ(restored.state().turn_tw, 2u);
    EXPECT_EQ(restored.general_b, 55);
    EXPECT_EQ(restored.floor_settings.counter, 3);
    EXPECT_EQ(battle.rig.game.int_value(25), 1);
    EXPECT_EQ(restored.floor_settings.modifiers,
              (std::vector<tavrin::battle::floor_modifier_t>{{4, 0x2}, {9, 0x40}}));
    // The two modifiers carry 0x2 and 0x40, together 0x42. The mask limits the check to these
    // bits, so others in the combined value do not matter.
    EXPECT_EQ(restored.floor_settings.combined() & 0x42u, 0x42u);
    EXPECT_EQ(restored.state().seeds,
              (RandomState128{0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u}));
    EXPECT_EQ(restored.state().relocation_generator.state(), 0x123456789ABCDEF0ull);
    EXPECT_EQ(restored.state().bomb_generator.state(), 0xFEDCBA9876543210ull);
    EXPECT_EQ(restored.state().acquisition_generators[3].state(), 0x0102030405060708ull);
}

TEST_F(RestoreDocument, ARootThatIsNoObjectIsRefused) {
    auto& restored = fresh();
    // A default-made node holds no object, and the restore answers false instead of treating it as
    // an empty document, which would restore the defaults.
    const tavrin::tdl::node_t empty;
    EXPECT_FALSE(restored.restore(empty, 0.0));
    const std::vector<std::uint8_t> junk = {0xFF, 0x00, 0x13};
    EXPECT_FALSE(tavrin::battle::parse_battle_document(junk).is_object());
}

}  // namespace
