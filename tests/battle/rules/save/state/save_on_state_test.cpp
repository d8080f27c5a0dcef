// The saved battle on the battle's state alone: no battle system, no
// facade and no saved battle port. A state's document is written and read
// back onto another state; the marked units are an empty set, and no floor
// is loaded and nothing is shown.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/state/state_board.h"
#include "battle/rules/save/battle_save.h"
#include "battle/rules/save/saved_battle_port.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/lazy_ids.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_writer.h"

namespace {

namespace battle = tavrin::battle;
namespace tdl = tavrin::tdl;

std::vector<std::uint8_t> document_of(battle::state_t& state) {
    tdl::writer_t writer = tdl::writer_t::open_object();
    EXPECT_TRUE(state.serialize(writer));
    return writer.finish();
}

TEST(SaveOnState, TheRulesLinkNoSavedBattlePort) {
    EXPECT_EQ(battle::saved_battle_port(), nullptr);
}

TEST(SaveOnState, AStatesDocumentRestoresOntoAnotherState) {
    battle_kit::state_board_t saved;
    saved.state.turn_pc = 7;
    saved.state.turn_ex = 3;
    saved.state.seeds = {11, 22, 33, 44};
    saved.state.item_generator.step();
    const std::vector<std::uint8_t> bytes = document_of(saved.state);
    const tdl::node_t root = battle::parse_battle_document(bytes);
    ASSERT_TRUE(root.is_object());

    battle_kit::state_board_t restored;
    ASSERT_TRUE(restored.state.restore(root, 0.0));
    EXPECT_EQ(restored.state.turn_pc, 7u);
    EXPECT_EQ(restored.state.turn_ex, 3u);
    EXPECT_EQ(restored.state.seeds, saved.state.seeds);
    EXPECT_EQ(restored.state.item_generator.state(), saved.state.item_generator.state());
    EXPECT_TRUE(restored.state.units.empty());
    // No presentation held markers: none come back.
    ASSERT_NE(restored.state.marked_units, nullptr);
    EXPECT_TRUE(restored.state.marked_units->empty());
    // A second restore onto the same state is refused.
    EXPECT_FALSE(restored.state.restore(root, 0.0));
}

TEST(SaveOnState, TheMarkersAreAnEmptySetWithoutAPresentation) {
    battle_kit::state_board_t board;
    const std::vector<std::uint8_t> bytes = document_of(board.state);
    const tdl::node_t root = battle::parse_battle_document(bytes);
    const tdl::node_t* marker = nullptr;
    if (const auto* object = root.object()) {
        for (const auto& [key, value] : *object) {
            if (std::string_view(key.c_str()) == "marker") {
                marker = &value;
            }
        }
    }
    ASSERT_NE(marker, nullptr);
    tavrin::data::id_set_t none;
    tdl::writer_t empty = tdl::writer_t::open_array();
    tavrin::data::write_id_set(none, empty);
    const std::vector<std::uint8_t> expected = empty.finish();
    const tdl::byte_range_t binary = marker->get_binary();
    ASSERT_NE(binary.first, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(binary.first, binary.second), expected);
}

}  // namespace
