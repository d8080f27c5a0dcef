// The reserve actions (kinds 87, 88, 89): the records they create in the
// second dungeon record, what a cancel removes and undoes, and the plain
// kinds (30, 38, 91) beside them.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/act/actor_suborders.h"
#include "battle/rules/logic/action/forget_reserve/reserve_actions.h"
#include "battle/rules/logic/action/relocate/parking.h"
#include "forget_reserve_board.h"
#include "gamedata/sections/reserve.h"
#include "gamedata/state/dungeon_record.h"

namespace battle_reserve_actions {

using namespace forget_reserve_board;

// A record as {kind, a, b, c, d, e} (d and e 0 where the kind has none).
struct record_t {
    std::int32_t kind = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    std::int32_t d = 0;
    std::int32_t e = 0;
    // Compares the six fields, so a wrong d or e fails a test as surely as a wrong id.
    friend bool operator==(const record_t&, const record_t&) = default;
    // GoogleTest prints a record through this operator when a comparison fails; otherwise it would
    // show raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const record_t& r) {
        return out << "{" << r.kind << ", " << r.a << ", " << r.b << ", " << r.c << ", " << r.d
                   << ", " << r.e << "}";
    }
};

// Fixture for the reserve kinds. Records get into the dungeon record either through a real use of
// a row or directly through add, and records() flattens them into plain values that can be
// compared as a list.
class Reserve : public Board {
protected:
    void SetUp() override {
        Board::SetUp();
        hero_ = unit_at(0x20000001, sides(0x01, 0), 2, 2, hero_id);
    }
    tavrin::data::reservations_t& reservations() { return game().dungeon2_record.reservations; }
    std::vector<record_t> records() {
        std::vector<record_t> out;
        for (const auto& [kind, record] : reservations()) {
            if (record == nullptr) {
                // An entry without a record has just its map key to report, so the other fields
                // are filled with -1 to set it apart from a real one.
                out.push_back({kind, -1, -1, -1, -1, -1});
                continue;
            }
            // The four initialisers leave d and e at 0, and the casts below fill them for the
            // kinds that have them.
            record_t r{record->kind, record->a, record->b, record->c};
            if (const auto* two = dynamic_cast<const tavrin::data::reserve_t<2>*>(record.get())) {
                r.d = two->d;
            }
            if (const auto* three = dynamic_cast<const tavrin::data::reserve_t<3>*>(record.get())) {
                r.d = three->d;
                r.e = three->e;
            }
            out.push_back(r);
        }
        return out;
    }
    // K is the record's kind. For kind 1 the arguments d and e are ignored.
    template <int K>
    void add(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d = 0,
             std::int32_t e = 0) {
        auto record = std::make_unique<tavrin::data::reserve_t<K>>();
        record->a = a;
        record->b = b;
        record->c = c;
        // Has to be resolved at compile time: a kind without d or e would not compile if these
        // assignments were instantiated for it.
        if constexpr (K == 2) {
            record->d = d;
        } else if constexpr (K == 3) {
            record->d = d;
            record->e = e;
        }
        tavrin::data::add_reservation(reservations(), std::move(record));
    }
    bool use(const std::shared_ptr<unit::unit_t>& user, const info::skillinf_t& row) {
        start(user, row);
        return run_global();
    }

    std::shared_ptr<battle_kit::test_unit_t> hero_;
};

TEST_F(Reserve, CreatingStoresTheUserTheIdAndTwiceTheTurnsPlusOne) {
    // Int 32 is the id and int 36 the turns: 3 turns are stored as 2 * 3 + 1 = 7. Effect kinds 87,
    // 88 and 89 create records of kind 1, 2 and 3.
    EXPECT_TRUE(use(hero_, effect_row(87, 0x1234, 3)));
    // An id of 0 stands for the skill id without bit 23.
    EXPECT_TRUE(use(hero_, effect_row(87, 0, 0, 0, 0.0f, 0.0f, 0x22800D01)));
    // For kind 88, int 40 names the floor object's record and ends up in d; 2 turns give 5.
    EXPECT_TRUE(use(hero_, effect_row(88, 0x55, 2, plain_trap_id)));
    EXPECT_EQ(records(), (std::vector<record_t>{{1, 0x20000001, 0x1234, 7},
                                                {1, 0x20000001, 0x22000D01, 1},
                                                {2, 0x20000001, 0x55, 5, plain_trap_id}}));
}

TEST_F(Reserve, TheCountdownSaturatesAtTheSavedFieldsEnd) {
    EXPECT_EQ(logic::reservation_countdown(3), 7);
    EXPECT_EQ(logic::reservation_countdown(0), 1);
    // The largest count that still fits: 2 * 0x3FFFFFFF + 1 is exactly 0x7FFFFFFF. One turn more
    // would overflow a signed 32-bit value, so the result stays at the maximum from there on.
    EXPECT_EQ(logic::reservation_countdown(0x3FFFFFFF), 0x7FFFFFFF);
    EXPECT_EQ(logic::reservation_countdown(0x40000000), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(logic::reservation_countdown(std::numeric_limits<std::int32_t>::max()),
              std::numeric_limits<std::int32_t>::max());
}

// Turns of -1 make the row a cancel. Unlike creation, a cancel does not replace an id of 0 by the
// skill id: it removes the kind 1 record with id 0 and keeps the one with 0x22000D01. The kind 2
// record with id 0 stays because its kind differs.
TEST_F(Reserve, ACancelTakesTheIdAsItStandsAndDropsEmptyEntries) {
    add<1>(0x20000001, 0, 9);
    add<1>(0x20000001, 0x22000D01, 9);
    add<2>(0x20000001, 0, 9, 700);
    // An entry with no record behind it, which the cancel clears away along with its match.
    reservations().emplace(1, nullptr);
    EXPECT_TRUE(use(hero_, effect_row(87, 0, -1, 0, 0.0f, 0.0f, 0x22000D01)));
    EXPECT_EQ(records(),
              (std::vector<record_t>{{1, 0x20000001, 0x22000D01, 9}, {2, 0x20000001, 0, 9, 700}}));
    EXPECT_TRUE(act_->suborders.empty());
}

TEST_F(Reserve, CancellingKind88RemovesItsFloorObjectsAndErasesTheirActors) {
    trap_at(0x20000010, 4, 1, false, plain_trap_id);
    trap_at(0x20000011, 9, 1, false, hiding_trap_id);
    trap_at(0x20000012, 10, 3, false, plain_trap_id);
    // The record names plain_trap_id, so the two traps of that record go and the hiding trap
    // between them stays.
    add<2>(0x20000001, 0x77, 9, plain_trap_id);
    EXPECT_TRUE(use(hero_, effect_row(88, 0x77, -1)));
    EXPECT_TRUE(records().empty());
    EXPECT_FALSE(battle().lowers->holds_serial(0x20000010));
    EXPECT_TRUE(battle().lowers->holds_serial(0x20000011));
    const auto erases = suborders_of<act::erase_actors_t>();
    ASSERT_EQ(erases.size(), 1u);
    // One suborder carries both serials, in the order the traps were laid.
    EXPECT_EQ(erases[0]->units, (std::vector<gameid::UNIT_ID>{0x20000010, 0x20000012}));
    // No object of the record left: nothing to erase.
    add<2>(0x20000001, 0x77, 9, plain_trap_id);
    // This use starts a new act, so the erasure of the first cancel is not counted again. The
    // pointers in erases belonged to the old act and must not be read after this.
    EXPECT_TRUE(use(hero_, effect_row(88, 0x77, -1)));
    EXPECT_TRUE(suborders_of<act::erase_actors_t>().empty());
    EXPECT_TRUE(records().empty());
}

TEST_F(Reserve, Kind89ParksTheUserAndItsCancelBringsItBack) {
    EXPECT_TRUE(use(hero_, effect_row(89, 0x99, 1)));
    // One turn gives a countdown of 3, and d and e keep the cell (2, 2) the hero stood on before
    // it was parked.
    EXPECT_EQ(records(), (std::vector<record_t>{{3, 0x20000001, 0x99, 3, 2, 2}}));
    EXPECT_EQ(hero_->footprint.x0, logic::parked_origin);
    // The act's destination cell has to follow the move as well as the unit's own footprint.
    EXPECT_EQ(act_->user.to_cell.x0, logic::parked_origin);
    start(hero_, effect_row(89, 0x99, -1));
    // The aim belongs to the act that start creates, so this test calls start and run_global
    // itself instead of use.
    act_->aim = {2, 2, 3, 3};
    EXPECT_TRUE(run_global());
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(hero_->footprint.x0, 2);
    EXPECT_EQ(hero_->footprint.y0, 2);
}

TEST_F(Reserve, CancellingKind89ForAUnitNoLongerInTheBattleMovesNothing) {
    auto other = unit_at(0x20000002, sides(0, 1), 10, 2);
    // The owner's serial belongs to no unit on the board, and the acting unit is a different one.
    // The record is still removed, so a cancel matches by kind and id, not by who uses it.
    add<3>(0x20000007, 0x99, 5, 4, 1);
    start(other, effect_row(89, 0x99, -1));
    // A copy, not a reference, so it keeps the cell from before the run.
    const act::cell_rect before = act_->user.to_cell;
    EXPECT_TRUE(run_global());
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(hero_->footprint.x0, 2);
    EXPECT_EQ(other->footprint.x0, 10);
    EXPECT_EQ(act_->user.to_cell.x0, before.x0);
    EXPECT_EQ(act_->user.to_cell.y0, before.y0);
}

// Both records carry the id being cancelled, but they are of kinds 1 and 3 while the row cancels
// kind 2, so both remain.
TEST_F(Reserve, AKindCancelsOnlyItsOwnKind) {
    add<1>(0x20000001, 0x99, 9);
    add<3>(0x20000001, 0x99, 9, 2, 2);
    EXPECT_TRUE(use(hero_, effect_row(88, 0x99, -1)));
    EXPECT_EQ(records().size(), 2u);
}

class PlainKinds : public Board {};

TEST_F(PlainKinds, MarkEveryTargetAffectedAndChangeNothing) {
    auto hero = unit_at(0x20000001, sides(0x01, 0), 2, 2, hero_id);
    auto monster = unit_at(0x20000002, sides(0, 1), 10, 2);
    for (const std::int32_t kind : {30, 38, 91}) {
        SCOPED_TRACE(kind);
        start(hero, effect_row(kind));
        // The reference lasts until the next round, where start clears the built actions.
        logic::action_t& action = build();
        act::subject_t subject(*monster);
        logic::target_t target(monster);
        EXPECT_TRUE(action.compute(subject, target));
        // Not each of these kinds offers a hit test; one that does has to be kind 30, and it
        // answers that the target is hit.
        if (auto* hit = dynamic_cast<logic::has_is_hit_t*>(&action)) {
            EXPECT_EQ(kind, 30);
            EXPECT_TRUE(hit->is_hit(target));
        }
        // Answering true does not write a hit level: the subject keeps its 0.
        EXPECT_EQ(subject.hit(), 0);
        EXPECT_TRUE(act_->suborders.empty());
        // The monster still has the 100 HP it entered with.
        EXPECT_EQ(monster->raw_hp_value, 100.0);
    }
}

}  // namespace battle_reserve_actions
