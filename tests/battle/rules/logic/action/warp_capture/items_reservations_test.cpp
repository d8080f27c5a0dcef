// Firing the second dungeon record's reservations: the filtered walks
// leave what they skip, empty entries and unknown kinds are erased without
// effect, and a removal takes its floor objects off the floor with one
// erase suborder.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "battle/kit/floor_battle.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/warp_capture/reservations.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/system.h"
#include "gamedata/sections/reserve.h"
#include "gamedata/state/dungeon_record.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"

namespace battle_items_reservations {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;
namespace data = tavrin::data;

constexpr std::int32_t hero_id = 10;
constexpr std::int32_t marker_id = 0x01000007;

// Each test fills the reservation map and the floor's lower list through the helpers, fires, then
// looks at what is left in both and at the suborders gathered in act_. Since act_ lives for the
// whole test, its suborders add up over successive fire calls.
class Reservations : public testing::Test {
protected:
    // The hero and the row must be filled before the action, which is constructed from both.
    void SetUp() override {
        battle_.units(
            {{.id = hero_id, .kind = 1, .bases = {50, 5, 5, 5}}, {.id = marker_id, .kind = 3}});
        hero_ = battle_.player(2, 2, hero_id);
        row_.set_i32_at(0, 0x22001402);
        row_.set_i32_at(28, 2);
        act_ = std::make_unique<act::action_t>(*hero_, row_, act::action_t::creation_t{});
    }

    // Returns a reference to the game's own map, so entries added here are the ones the fire calls
    // walk, and their erasures show up in it.
    data::reservations_t& map() { return battle_.rig.game.dungeon2_record.reservations; }
    // Makes a kind 2 entry: id is what the filters match, record names the floor objects to take
    // off.
    void removal(std::int32_t id, std::int32_t record) {
        auto r = std::make_unique<data::reserve_t<2>>();
        r->a = id;
        r->d = record;
        data::add_reservation(map(), std::move(r));
    }
    void other(std::int32_t id) {
        auto r = std::make_unique<data::reserve_t<1>>();
        r->a = id;
        data::add_reservation(map(), std::move(r));
    }
    // Every marker takes a new serial, so two of the same record remain separate objects.
    std::uint32_t marker(std::int32_t x, std::int32_t y) {
        unit::lower_init_record_t init;
        init.system = &battle_.system();
        init.serial = battle_.system().take_serial();
        init.record = info::find_unitinf(marker_id);
        init.x = x;
        init.y = y;
        battle_.system().lowers->add(tavrin::battle::make_lower(init));
        return init.serial;
    }
    // Counts by dynamic type, so suborders of other types in the action do not disturb the result.
    std::size_t erase_suborders() const {
        std::size_t n = 0;
        for (const auto& s : act_->suborders) {
            n += dynamic_cast<const act::erase_actors_t*>(s.get()) != nullptr ? 1 : 0;
        }
        return n;
    }

    // Members are destroyed in reverse order, so the action goes before the row, hero and battle
    // it was built from.
    battle_kit::floor_battle_t battle_;
    std::shared_ptr<unit::player_unit_t> hero_;
    info::skillinf_t row_{};
    std::unique_ptr<act::action_t> act_;
};

TEST_F(Reservations, AnEmptyIdSetFiresNothingAndErasesOnlyEmptyEntries) {
    removal(7, marker_id);
    // Put in directly, because the helpers always add a real entry.
    map().emplace(2, nullptr);
    marker(3, 3);
    logic::fire_reservations_of(battle_.system(), {}, *act_);
    // Has to be an ASSERT: the next line dereferences begin(), which is invalid on an empty map.
    ASSERT_EQ(map().size(), 1u);
    EXPECT_NE(map().begin()->second, nullptr);
    EXPECT_EQ(erase_suborders(), 0u);
    EXPECT_EQ(battle_.system().lowers->entries().size(), 1u);
}

TEST_F(Reservations, ARemovalTakesItsObjectsOffWithOneEraseSuborder) {
    removal(7, marker_id);
    removal(8, marker_id + 1);  // no object of that record: nothing shown
    other(7);                   // kind 1: erased without effect
    marker(3, 3);
    marker(4, 3);
    // Id 7 matches the removal and the kind 1 entry. The removal takes off both markers, yet adds
    // one suborder, not one per object.
    logic::fire_reservations_of(battle_.system(), {7}, *act_);
    // The kind-1 entry of id 7 goes too; id 8 stays.
    ASSERT_EQ(map().size(), 1u);
    EXPECT_EQ(map().begin()->second->a, 8);
    EXPECT_EQ(erase_suborders(), 1u);
    EXPECT_TRUE(battle_.system().lowers->entries().empty());
    // The unfiltered form now fires id 8. No object has its record, so the entry is erased and the
    // count stays at 1.
    logic::fire_reservations(battle_.system(), *act_);
    EXPECT_TRUE(map().empty());
    EXPECT_EQ(erase_suborders(), 1u);
}

TEST_F(Reservations, TheOrderFormsFilterByTheRecordsId) {
    removal(7, marker_id);
    removal(8, marker_id);
    marker(3, 3);
    act::order_list_t orders;
    data::reserve_t<2> probe;
    probe.a = 8;
    // Both removals name the same record, so only the id left in the map, 7, shows that the
    // probe's 8 chose the entry.
    logic::emit_reservations_for(probe, orders, {}, battle_.system());
    ASSERT_EQ(map().size(), 1u);
    EXPECT_EQ(map().begin()->second->a, 7);
    EXPECT_EQ(orders.size(), 1u) << "one removed object, one order";
    // The single marker went with the first call, so this one is checked only for emptying the
    // map.
    logic::emit_reservations(orders, {}, battle_.system());
    EXPECT_TRUE(map().empty());
}

}  // namespace battle_items_reservations
