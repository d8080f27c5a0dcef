// Building the actions of an act: the class every effect kind makes (with
// its bases and what its construction sets), the serials they take, the
// synthetic rows and the implicit actions.

#include <cxxabi.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "action_board.h"
#include "battle/rules/logic/action/action_classes.h"
#include "battle/rules/logic/action/arrivals/arrival_actions.h"
#include "battle/rules/logic/action/calls/call_actions.h"
#include "battle/rules/logic/action/calls/scatter.h"
#include "battle/rules/logic/action/conditions/condition_action.h"
#include "battle/rules/logic/action/field_states/field_state_actions.h"
#include "battle/rules/logic/action/forget_reserve/plain_actions.h"
#include "battle/rules/logic/action/item_loss/item_loss_actions.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/rules/logic/action/traps_zones/trap_zone_actions.h"
#include "battle/rules/logic/action/vitals/vital_actions.h"
#include "battle/rules/logic/action/warp_capture/capture.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/skill_records.h"

namespace battle_action_protocol_build {

using namespace action_board;

// The class name of an action without its namespace.
std::string class_name(const logic::action_t& action) {
    // The demangler returns a buffer from malloc, or null with a nonzero status on failure, so it
    // is released with free after the text has been copied into the string. On failure the mangled
    // name is used instead, and free accepts the null pointer.
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(action).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : typeid(action).name();
    std::free(demangled);
    const std::string prefix = "tavrin::battle::logic::";
    // Searching backwards from position 0 can only match at the very start, so this is a
    // starts-with check. Only the leading namespace is cut: a class declared elsewhere, such as
    // this namespace's family_repair_t, keeps its full qualified name.
    if (name.rfind(prefix, 0) == 0) {
        name.erase(0, prefix.size());
    }
    return name;
}

// The bases an action has, one letter each: H has_is_hit_t, B
// has_global_before_compute_t, A has_global_after_compute_t, C
// base_add_condition_t, K base_call_t, S scatter_any_t, G global_bad_t, L
// alert_like_t, D dealert_like_t, T add_trap_b_t, U drop_or_unequip_t.
std::string bases_of(logic::action_t& action) {
    // The letters are appended in one fixed order, H B A C K S G L D T U, and the result is
    // compared as a plain string with expected_bases. A base added here needs its letter at the
    // same place in that table. The casts work across bases because the action is polymorphic.
    std::string out;
    if (dynamic_cast<logic::has_is_hit_t*>(&action) != nullptr)
        out += 'H';
    if (dynamic_cast<logic::has_global_before_compute_t*>(&action) != nullptr)
        out += 'B';
    if (dynamic_cast<logic::has_global_after_compute_t*>(&action) != nullptr)
        out += 'A';
    if (dynamic_cast<logic::base_add_condition_t*>(&action) != nullptr)
        out += 'C';
    if (dynamic_cast<logic::base_call_t*>(&action) != nullptr)
        out += 'K';
    if (dynamic_cast<logic::scatter_any_t*>(&action) != nullptr)
        out += 'S';
    if (dynamic_cast<logic::global_bad_t*>(&action) != nullptr)
        out += 'G';
    if (dynamic_cast<logic::alert_like_t*>(&action) != nullptr)
        out += 'L';
    if (dynamic_cast<logic::dealert_like_t*>(&action) != nullptr)
        out += 'D';
    if (dynamic_cast<logic::add_trap_b_t*>(&action) != nullptr)
        out += 'T';
    if (dynamic_cast<logic::drop_or_unequip_t*>(&action) != nullptr)
        out += 'U';
    return out;
}

// The bases of each kind that builds an action, from the kind table of
// the action building (a chain's bases count: alert_t is alert_like_t,
// global_bad_t and has_global_before_compute_t).
std::string expected_bases(std::int32_t kind) {
    // The letters must stand in the order in which bases_of appends them: kind 68 is "HBU", and
    // "BHU" would fail although it names the same bases. The empty default also serves kinds that
    // do build an action but have none of the listed bases, such as kind 3.
    switch (kind) {
        case 2:
            return "HB";
        case 4:
            return "HC";
        case 5:
        case 21:
        case 42:
        case 58:
        case 84:
        case 86:
            return "A";
        case 7:
            return "HB";
        case 8:
        case 9:
        case 11:
        case 23:
        case 30:
        case 35:
        case 36:
        case 37:
        case 62:
        case 80:
            return "H";
        case 12:
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 27:
        case 51:
        case 59:
        case 67:
        case 69:
        case 71:
        case 72:
        case 75:
        case 76:
        case 78:
        case 79:
        case 83:
        case 87:
        case 88:
        case 89:
            return "B";
        case 13:
        case 41:
        case 73:
        case 77:
            return "K";
        case 28:
            return "BC";
        case 31:
        case 81:
            return "BGL";
        case 45:
        case 93:
            return "BKS";
        case 47:
            return "C";
        case 52:
        case 82:
            return "BD";
        case 55:
            return "BA";
        case 56:
            return "BG";
        case 63:
        case 66:
        case 90:
            return "BT";
        case 68:
            return "HBU";
        case 70:
            return "HU";
        default:
            return "";
    }
}

// Tells which kinds make an action that points at its row's parameter bytes, those from byte 32
// on. The sweep over the kinds expects row.bytes + 32 for these and null for the rest, so a kind
// missing here fails as soon as its class is known to kept_parameters.
bool keeps_parameters(std::int32_t kind) {
    switch (kind) {
        case 2:
        case 3:
        case 4:
        case 26:
        case 41:
        case 45:
        case 73:
        case 77:
        case 93:
            return true;
        default:
            return false;
    }
}

// The params members have no common base here, so each class that has one is tried in turn. Kinds
// 45 and 93 are both reached through scatter_any_t. Null means that no listed class matched, which
// is the expected answer for a kind that keeps_parameters refuses.
const std::uint8_t* kept_parameters(logic::action_t& action) {
    if (auto* a = dynamic_cast<logic::attack_t*>(&action))
        return a->params;
    if (auto* a = dynamic_cast<logic::repair_t*>(&action))
        return a->params;
    if (auto* a = dynamic_cast<logic::condition_t*>(&action))
        return a->params;
    if (auto* a = dynamic_cast<logic::down_mtg_t*>(&action))
        return a->params;
    if (auto* a = dynamic_cast<logic::e_summon_t*>(&action))
        return a->params;
    if (auto* a = dynamic_cast<logic::y_summon_t*>(&action))
        return a->params;
    if (auto* a = dynamic_cast<logic::z_summon_t*>(&action))
        return a->params;
    if (auto* a = dynamic_cast<logic::scatter_any_t*>(&action))
        return a->params;
    return nullptr;
}

// Supplies one user at cell (2, 2) and the records of an act whose own skill row is of kind 1. The
// row under test is handed to make separately, so its kind can differ from that of the act's
// skill.
class ActionBuilding : public Board {
protected:
    void SetUp() override {
        Board::SetUp();
        user_ = unit_at(0x20000001, side_of(0x01, 0), 2, 2);
        start_act(user_, effect_row(1));
    }
    // The action keeps the address of the row, not a copy. A test that compares the row or its
    // parameter pointer therefore holds the row in a local variable, while a temporary row serves
    // only where the result is null or just the class or serial is looked at. The last argument is
    // the base row, absent here.
    logic::action_ptr make(const info::skillinf_t& row) {
        return logic::make_action(*act_, *user_target_, identified_, *use_, row, nullptr);
    }
    std::shared_ptr<battle_kit::test_unit_t> user_;
};

// Runs from below the first kind to past the last one that builds something, so the ends of the
// table are covered too. The serial is tracked by hand next to the battle's counter: it moves by
// one for a built action and stays put for a kind without one.
TEST_F(ActionBuilding, EveryKindBuildsTheClassOfItsTableWithItsBasesAndOneSerial) {
    globals().kept.action_serial = 1000u;
    std::uint32_t expected_serial = 1000u;
    for (std::int32_t kind = -1; kind <= 95; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        // Declared before the action, so it is destroyed after it in each round, and the stored
        // row and parameter pointers stay valid for the comparisons below.
        const info::skillinf_t row = effect_row(kind);
        logic::action_ptr action = make(row);
        // The class name table decides what is expected: an empty name means that the kind builds
        // nothing. For such a kind the counter is compared as well, because a serial spent on a
        // null result would shift the serials of the actions built after it.
        const std::string_view name = info::action_class_of(kind);
        if (name.empty()) {
            EXPECT_EQ(action, nullptr);
            EXPECT_EQ(globals().kept.action_serial, expected_serial) << "no serial taken";
            continue;
        }
        ASSERT_NE(action, nullptr);
        // The counter is raised first and its new value becomes the serial, so with a start of
        // 1000 the first built action gets 1001.
        ++expected_serial;
        EXPECT_EQ(class_name(*action), name);
        EXPECT_EQ(bases_of(*action), expected_bases(kind));
        EXPECT_EQ(action->serial, static_cast<std::int32_t>(expected_serial));
        // From here on addresses are compared, not contents: the action has to refer to the very
        // objects that the fixture passed in, because the actions of one act share these records.
        EXPECT_EQ(action->row, &row);
        EXPECT_EQ(action->base_row, nullptr);
        EXPECT_EQ(action->act, act_.get());
        EXPECT_EQ(action->user, user_target_.get());
        EXPECT_EQ(action->use, use_.get());
        EXPECT_EQ(action->identified, &identified_);
        EXPECT_EQ(action->system, system_);
        EXPECT_TRUE(action->reflect_memo.empty());
        // Checks both directions at once: a kind that keeps its parameters must point into this
        // row at byte 32, and any other must give null from kept_parameters.
        EXPECT_EQ(kept_parameters(*action), keeps_parameters(kind) ? row.bytes + 32 : nullptr);
        if (auto* hit = dynamic_cast<logic::has_is_hit_t*>(action.get())) {
            EXPECT_TRUE(hit->hit_memo.empty());
        }
    }
}

// The kinds are written out here, where the sweep takes them from the name table, so an entry that
// wrongly gains a class shows up even if builder and table agree. The counter is not set first, so
// the closing check also relies on a new battle starting at 0.
TEST_F(ActionBuilding, TheKindsWithoutAnActionAreNamedAsTheTableSays) {
    for (const std::int32_t kind : {1, 10, 60, 94, 0, -1, 33, 64, 74, 92}) {
        EXPECT_EQ(make(effect_row(kind)), nullptr) << kind;
    }
    EXPECT_EQ(globals().kept.action_serial, 0u);
}

// A family's class as its library's builder makes it.
class family_repair_t : public logic::action_t {
public:
    using action_t::action_t;
};

// A builder registered on the battle's root is asked before the library's own choice. It receives
// the request and fills it only for its kind; a request it leaves alone goes on to the library.
TEST_F(ActionBuilding, TheRootsBuildersAnswerBeforeTheLibraryAndOnlyForTheirKinds) {
    // Only this test's builder: the families' builders that the harness
    // installs (kind 3 among them) are taken out first.
    auto& builders = battle().root->action_builders;
    builders.Clear();
    builders.Add(
        [](logic::action_build_t& request) { logic::build_kind_as<family_repair_t>(request, 3); });
    // From 7 the repair takes 8 and the kind 2 action takes 9. Kind 10 builds nothing, so the
    // counter ends at 9. Registered builders and the library thus draw on the same counter.
    globals().kept.action_serial = 7u;
    const info::skillinf_t repair_row = effect_row(3);
    const logic::action_ptr repair = make(repair_row);
    ASSERT_NE(repair, nullptr);
    // The library has a class of its own for kind 3, so a non-null result would not show who
    // answered. The cast to the class declared in this test does.
    EXPECT_NE(dynamic_cast<family_repair_t*>(repair.get()), nullptr);
    EXPECT_EQ(repair->serial, 8);
    EXPECT_EQ(repair->row, &repair_row);
    EXPECT_EQ(repair->user, user_target_.get());
    // Another kind is still the library's; a kind without an action is
    // still none, with no serial taken.
    EXPECT_EQ(class_name(*make(effect_row(2))), info::action_class_of(2));
    EXPECT_EQ(make(effect_row(10)), nullptr);
    EXPECT_EQ(globals().kept.action_serial, 9u);
}

// A serial belongs to the action and not to its row: building twice from the same row gives two
// objects, and the counter goes from 41 to 42 and then 43.
TEST_F(ActionBuilding, TwoRowsOfOneKindTakeConsecutiveSerials) {
    globals().kept.action_serial = 41u;
    const info::skillinf_t row = effect_row(2);
    const logic::action_ptr first = make(row);
    const logic::action_ptr second = make(row);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->serial, 42);
    EXPECT_EQ(second->serial, 43);
}

// Raising 0xFFFFFFFF wraps to 0, which is passed over, so the next serial is 1 and zero is not
// handed out. Crossing 0x7FFFFFFF is no wrap for the unsigned counter: the serial becomes
// 0x80000000, which reads as a negative number in the signed field.
TEST_F(ActionBuilding, TheCounterAtItsLastValueGivesSerialOne) {
    globals().kept.action_serial = 0xFFFFFFFFu;
    EXPECT_EQ(make(effect_row(2))->serial, 1);
    globals().kept.action_serial = 0x7FFFFFFFu;
    EXPECT_EQ(make(effect_row(2))->serial, static_cast<std::int32_t>(0x80000000u));
}

TEST_F(ActionBuilding, TheClassesHoldWhatTheirConstructionSets) {
    const info::skillinf_t zone = effect_row(35);
    // The pointer is released because the cast yields a raw pointer to the derived class.
    // Ownership then moves into actions_, which the fixture empties in TearDown.
    auto* add_zone = dynamic_cast<logic::add_zone_t*>(make(zone).release());
    ASSERT_NE(add_zone, nullptr);
    actions_.emplace_back(add_zone);
    EXPECT_EQ(std::u16string(add_zone->colour), u"[40ff40]");
    EXPECT_EQ(add_zone->colour, add_zone->zone_colour);
    EXPECT_EQ(add_zone->colour, tavrin::bttext::trap_colour);

    const info::skillinf_t absorb_row = effect_row(42);
    logic::action_ptr absorb = make(absorb_row);
    EXPECT_EQ(dynamic_cast<logic::absorb_t&>(*absorb).absorbed, 0.0);

    const info::skillinf_t bomb_row = effect_row(45);
    logic::action_ptr bomb = make(bomb_row);
    // Casting to a reference throws std::bad_cast when the class is wrong, so the test fails there
    // and does not go on to read members of another class.
    auto& take_bomb = dynamic_cast<logic::take_bomb_t&>(*bomb);
    EXPECT_EQ(take_bomb.second_params, nullptr);
    EXPECT_TRUE(take_bomb.bombs.empty());
    EXPECT_EQ(take_bomb.handle, nullptr);

    const info::skillinf_t valet_row = effect_row(55);
    logic::action_ptr repos = make(valet_row);
    EXPECT_TRUE(dynamic_cast<logic::repos_valet_t&>(*repos).places.empty());

    // One traits object per family, shared by its actions.
    const info::skillinf_t a31 = effect_row(31), a52 = effect_row(52);
    const info::skillinf_t a81 = effect_row(81), a82 = effect_row(82);
    logic::action_ptr alert = make(a31), dealert = make(a52);
    logic::action_ptr anacoustic = make(a81), deanacoustic = make(a82);
    // The traits are compared by address. The action that starts a state and the one that ends it
    // have to share a single object, so kinds 31 and 52 form one pair and kinds 81 and 82 the
    // other.
    const auto* alert_traits = dynamic_cast<logic::alert_like_t&>(*alert).traits;
    EXPECT_EQ(alert_traits, &logic::alert_traits());
    EXPECT_EQ(dynamic_cast<logic::dealert_like_t&>(*dealert).traits, alert_traits);
    const auto* silence = dynamic_cast<logic::alert_like_t&>(*anacoustic).traits;
    EXPECT_EQ(silence, &logic::anacoustic_traits());
    EXPECT_EQ(dynamic_cast<logic::dealert_like_t&>(*deanacoustic).traits, silence);
    // The start key is not the lowest of the three: extending has 147, starting 148 and ending
    // 149. The second family follows the same order with 261, 262 and 263, so the keys cannot be
    // numbered by the order of the calls.
    EXPECT_EQ(alert_traits->kind(), 31);
    EXPECT_EQ(alert_traits->undo_kind(), 52);
    EXPECT_EQ(alert_traits->start_key(), 148);
    EXPECT_EQ(alert_traits->extend_key(), 147);
    EXPECT_EQ(alert_traits->end_key(), 149);
    EXPECT_EQ(silence->kind(), 81);
    EXPECT_EQ(silence->undo_kind(), 82);
    EXPECT_EQ(silence->start_key(), 262);
    EXPECT_EQ(silence->extend_key(), 261);
    EXPECT_EQ(silence->end_key(), 263);

    // The two global steps that never raise the outcome level.
    const info::skillinf_t attack_row = effect_row(2), inflict_row = effect_row(28),
                           warp_row = effect_row(7);
    // The warp of kind 7 is the counterexample: it has the same global step base, but its step
    // does mark the outcome. Without it, a base that answered false for all classes would pass.
    logic::action_ptr attack = make(attack_row), inflict = make(inflict_row), warp = make(warp_row);
    EXPECT_FALSE(dynamic_cast<logic::has_global_before_compute_t&>(*attack).marks_outcome());
    EXPECT_FALSE(dynamic_cast<logic::has_global_before_compute_t&>(*inflict).marks_outcome());
    EXPECT_TRUE(dynamic_cast<logic::has_global_before_compute_t&>(*warp).marks_outcome());
}

// Calls the builder functions directly, without make_action. They share one signature, so they fit
// in a single table of function pointers, and here a base row is passed to show that it reaches
// the action.
TEST_F(ActionBuilding, TheBuildersMakeTheirClassesWithTheSameArguments) {
    const info::skillinf_t row = effect_row(28);
    // The families' builders answer their own kinds: the scatter's row is
    // of kind 93.
    const info::skillinf_t foot_row = effect_row(93);
    const info::skillinf_t base = effect_row(1);
    using builder_t = logic::action_ptr (*)(act::action_t&, logic::target_t&,
                                            logic::identified_set_t&, logic::use_context_t&,
                                            const info::skillinf_t&, const info::skillinf_t*);
    // The families' builders answer for their row's kind.
    const info::skillinf_t row88 = effect_row(88), row89 = effect_row(89), row90 = effect_row(90),
                           row91 = effect_row(91);
    // The row is part of each entry because the families' builders look at the row's kind: handing
    // the kind 88 builder a row of kind 28 would not ask for its class. The pointers refer to the
    // locals above, which outlive the loop.
    struct built_t {
        builder_t builder;
        const char* name;
        const info::skillinf_t* row;
    };
    const built_t builders[] = {
        {logic::make_inflict, "inflict_t", &row},
        {logic::make_reserve2, "reserve_t<2>", &row88},
        {logic::make_reserve3, "reserve_t<3>", &row89},
        {logic::make_add_trap_eff, "add_trap_eff_t", &row90},
        {logic::make_nothing, "nothing_t", &row91},
        {logic::make_scatter_foot, "scatter_foot_t", &foot_row},
    };
    for (const built_t& b : builders) {
        SCOPED_TRACE(b.name);
        const logic::action_ptr action =
            b.builder(*act_, *user_target_, identified_, *use_, *b.row, &base);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(class_name(*action), b.name);
        // The base row and the effect row are stored apart, both by address. Through the fixture's
        // make the base row is null, so this is where a non-null one is checked.
        EXPECT_EQ(action->base_row, &base);
        EXPECT_EQ(action->row, b.row);
    }
    // Built once more without a base row to look at the starting state: layer and merge at zero,
    // both cell lists empty and no effect handle, before any step of the action has run.
    const logic::action_ptr foot =
        logic::make_scatter_foot(*act_, *user_target_, identified_, *use_, foot_row, nullptr);
    const auto& scatter = dynamic_cast<const logic::scatter_foot_t&>(*foot);
    EXPECT_EQ(scatter.effect_layer, 0);
    EXPECT_EQ(scatter.merge, 0);
    EXPECT_TRUE(scatter.placed.empty());
    EXPECT_TRUE(scatter.merge_cells.empty());
    EXPECT_EQ(scatter.effect, nullptr);
}

// Goes through the whole row byte by byte, so a stray value anywhere is caught. Apart from the
// kind, the content is four integer parameters at 36 to 51, four real parameters at 52 to 67 and
// one flag at 84; the remaining bytes, the id among them, are zero.
TEST(SyntheticRow, HoldsOnlyTheKindTheUnsetParametersAndTheReflectBit) {
    for (const std::int32_t kind : {28, 60, 64, 74}) {
        const info::skillinf_t& row = logic::make_synthetic_row(kind);
        // A second call for the same kind has to return the same object. Actions store the address
        // of their row, and the implicit action tests recognise a synthetic row by that address.
        EXPECT_EQ(&row, &logic::make_synthetic_row(kind)) << "kept";
        for (std::size_t offset = 0; offset < info::skillinf_t::size; ++offset) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " byte " + std::to_string(offset));
            // The four bytes of the kind are skipped here and compared as one number after the
            // loop.
            if (offset >= 28 && offset < 32) {
                continue;
            }
            if (offset >= 36 && offset < 52) {
                // Only the last byte of each group of four is 0x80, for example byte 39 of 36 to
                // 39. Read as a little-endian integer this is 0x80000000, the lowest 32-bit value,
                // which marks a parameter as unset; a zero would look like a real value.
                EXPECT_EQ(row.u8_at(offset), offset % 4 == 3 ? 0x80 : 0x00);
            } else if (offset >= 52 && offset < 68) {
                // An unset real parameter is a NaN. Many bit patterns are NaN, so the bytes are
                // not compared here; the loop at the end tests offsets 52, 56, 60 and 64 with
                // isnan.
                continue;
            } else if (offset == 84) {
                EXPECT_EQ(row.u8_at(offset), 0x20);
            } else {
                EXPECT_EQ(row.u8_at(offset), 0);
            }
        }
        EXPECT_EQ(row.kind(), kind);
        for (std::size_t offset = 52; offset < 68; offset += 4) {
            EXPECT_TRUE(std::isnan(row.f32_at(offset))) << offset;
        }
    }
}

// ---- The implicit actions.

class ImplicitActions : public Board {
protected:
    // The carriers are the ids under which the two passive rows are written, one of kind 114 and
    // one of kind 120. The helper gives the first to the target and the second to the user.
    static constexpr std::int32_t carrier_114 = 0x7114;
    static constexpr std::int32_t carrier_120 = 0x7120;

    void SetUp() override {
        // The passives are written after the board is set up and before any unit is given one,
        // because give looks the carrier up in the passive table as written.
        Board::SetUp();
        write_passives(
            {unit_data::passive(carrier_114, 114, 0), unit_data::passive(carrier_120, 120, 0)});
    }
    // The classes appended, in order, for a user with side `ally` of record
    // `index` using `rows`.
    std::string implicit(std::uint8_t ally, std::size_t index,
                         const std::vector<info::skillinf_t>& rows,
                         const info::skillinf_t* base_row = nullptr, bool source = false,
                         bool user_120 = false, bool target_114 = false) {
        // With no ally bits the user gets the same side value as the target, side_of(0, 1), so it
        // still has a side. This is how a test leaves out the action that depends on the friendly
        // side.
        auto user = unit_at(0x20000001, side_of(ally, ally == 0 ? 1 : 0), 2, 2, index);
        if (user_120) {
            give(*user, carrier_120);
        }
        start_act(user, rows.front());
        auto target = unit_at(0x20000002, side_of(0, 1), 3, 2);
        if (target_114) {
            give(*target, carrier_114);
        }
        // Targets and actions are emptied on each call because a single test calls this helper
        // several times; leftovers would show up in the next list of names.
        targets_.clear();
        add_target(target);
        if (source) {
            // Set after start_act, since that call replaces the use context and a source record
            // set earlier would be lost. The act's skill is the first of the rows.
            use_->source_record = &records_[1];
        }
        actions_.clear();
        logic::append_implicit_actions(actions_, *act_, *user_target_, targets_, identified_, *use_,
                                       rows, base_row);
        std::string out;
        for (const auto& action : actions_) {
            // Names are joined by single spaces with none in front, so an empty result means that
            // nothing was appended. The actions stay in actions_ afterwards, where a test can read
            // their serials and fields.
            out += (out.empty() ? "" : " ") + class_name(*action);
            EXPECT_EQ(action->row, &logic::make_synthetic_row(action->row->kind()));
            EXPECT_EQ(action->base_row, base_row);
        }
        return out;
    }
};

// The inflicting action needs kind 2 and bit 0 of byte 32 in the same row: bit 1 alone or another
// kind gives nothing. The row need not be the first, and two matching rows still add just one
// action.
TEST_F(ImplicitActions, AnAttackRowWithBitZeroAddsTheInflictingAction) {
    EXPECT_EQ(implicit(0, 1, {effect_row(2, 0x01)}), "inflict_t");
    EXPECT_EQ(implicit(0, 1, {effect_row(2, 0x02)}), "");
    EXPECT_EQ(implicit(0, 1, {effect_row(3, 0x01)}), "");
    EXPECT_EQ(implicit(0, 1, {effect_row(3), effect_row(2, 0x01), effect_row(2, 0x01)}),
              "inflict_t");
}

TEST_F(ImplicitActions, BitOneCountsInsteadUnderTheFourConditions) {
    // Record 501 has bit 6 of byte 72; the first row bit 7 of byte 84.
    EXPECT_EQ(implicit(0, 2, {effect_row(2, 0x02, 0x80)}), "inflict_t");
    // The choice between the bits is exclusive: when bit 1 counts, bit 0 alone no longer adds the
    // action.
    EXPECT_EQ(implicit(0, 2, {effect_row(2, 0x01, 0x80)}), "");
    // Any condition missing: bit 0 again.
    EXPECT_EQ(implicit(0, 1, {effect_row(2, 0x02, 0x80)}), "");
    // Each case drops one condition: the record without its bit above, here the first row without
    // bit 7 of byte 84, then a base row that is present, then a source record that is set. In the
    // last case bit 0 works again although record and row still qualify.
    EXPECT_EQ(implicit(0, 2, {effect_row(2, 0x02, 0x00)}), "");
    const info::skillinf_t base = effect_row(1);
    EXPECT_EQ(implicit(0, 2, {effect_row(2, 0x02, 0x80)}, &base), "");
    EXPECT_EQ(implicit(0, 2, {effect_row(2, 0x02, 0x80)}, nullptr, true), "");
    EXPECT_EQ(implicit(0, 2, {effect_row(2, 0x01, 0x80)}, nullptr, true), "inflict_t");
}

// The target's passive of kind 114 adds the bad condition, the user's passive of kind 120 the hug
// condition, and an ally bit on the user's side the capture. With all of them met the order is
// fixed, with the inflicting action first and the capture last.
TEST_F(ImplicitActions, PassivesAndTheFriendlySideAddTheOthersInOrder) {
    EXPECT_EQ(implicit(0, 1, {effect_row(3)}, nullptr, false, false, true), "bad_condition_t");
    EXPECT_EQ(implicit(0, 1, {effect_row(3)}, nullptr, false, true, false), "hug_condition_t");
    EXPECT_EQ(implicit(0x02, 0, {effect_row(3)}), "auto_capture_t");
    EXPECT_EQ(implicit(0x01, 0, {effect_row(2, 0x01)}, nullptr, false, true, true),
              "inflict_t bad_condition_t hug_condition_t auto_capture_t");
    const info::skillinf_t base = effect_row(1);
    // The user still has an ally bit, but a base row is passed, and that alone keeps the capture
    // out.
    EXPECT_EQ(implicit(0x01, 0, {effect_row(3)}, &base), "");
}

TEST_F(ImplicitActions, TheCaptureIsForcedByAnAttackRowAndThePlayerBit) {
    struct case_t {
        std::uint8_t ally;
        std::int32_t kind;
        std::uint8_t forced;
    };
    // Forcing needs both an effect row of kind 2 and bit 0 of the ally side. Side 0x02 still gets
    // the action but not the force, and 0x03 is forced because it contains bit 0.
    const case_t cases[] = {{0x01, 2, 1}, {0x01, 3, 0}, {0x02, 2, 0}, {0x03, 2, 1}};
    for (const case_t& c : cases) {
        // Stops the test if the list differs, because back() on an empty list is undefined. The
        // rows leave byte 32 at zero, so no inflicting action joins and the capture is the single
        // entry.
        ASSERT_EQ(implicit(c.ally, 0, {effect_row(c.kind)}), "auto_capture_t");
        EXPECT_EQ(dynamic_cast<logic::auto_capture_t&>(*actions_.back()).forced, c.forced)
            << int(c.ally) << " kind " << c.kind;
    }
}

TEST_F(ImplicitActions, EachImplicitActionTakesOneSerial) {
    globals().kept.action_serial = 9u;
    EXPECT_EQ(implicit(0x01, 0, {effect_row(2, 0x01)}, nullptr, false, true, true),
              "inflict_t bad_condition_t hug_condition_t auto_capture_t");
    // The serials follow the order of appending: from 9 the four actions get 10, 11, 12 and 13, so
    // the capture, added last, has the highest.
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        EXPECT_EQ(actions_[i]->serial, static_cast<std::int32_t>(10 + i));
    }
}

TEST_F(ImplicitActions, ASkillOfOnlyItsBaseRowBuildsNoTableAction) {
    auto user = unit_at(0x20000001, side_of(0, 1), 2, 2, 1);
    const info::skillinf_t base = effect_row(1);
    start_act(user, base);
    // The list holds a copy of the base row, so the row passed as the base is equal in content but
    // is no element of the list. Kind 1 makes no action, and with an empty target list and a user
    // without ally bits or passives no implicit action is added, so no serial is taken either.
    const std::vector<info::skillinf_t> rows{base};
    const auto actions =
        logic::build_actions(*act_, *user_target_, targets_, identified_, *use_, rows, &base);
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(globals().kept.action_serial, 0u);
}

}  // namespace battle_action_protocol_build
