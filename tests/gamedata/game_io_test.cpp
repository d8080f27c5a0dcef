// The game-data interface in the camp: the base defaults, the refusals of
// the battle-only operations, the player's gauges, level and parameters,
// texts, skills, captions and the factory.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game_io_test_util.h"
#include "gamedata/sections/status_record.h"

namespace {

using namespace game_io_test;
using tavrin::basic_string_t;
using tavrin::camp::level_info_t;
using tavrin::camp::params_t;
using tavrin::camp::value_pair_t;

// Records the arguments player_params receives.
class recording_io_t : public camp_io_t {
public:
    // Notes the arguments and then calls the real body, so a caller still gets the true result and
    // a test can compare both.
    params_t player_params(const item_t* candidate, bool equip, std::int32_t colour) override {
        calls.push_back({candidate, equip, colour});
        return camp_io_t::player_params(candidate, equip, colour);
    }
    struct call_t {
        // Kept as the bare pointer, so that a test can tell whether the same item was passed on.
        // It may be dereferenced only while the caller's item lives.
        const item_t* candidate;
        bool equip;
        std::int32_t colour;
    };
    // Oldest call first.
    std::vector<call_t> calls;
};

TEST_F(GameIoTest, BaseDefaultsAnswerAsTheCampColumn) {
    // Goes through the base interface, so the calls below reach the camp's answers the way code
    // that knows only io_t does.
    tavrin::camp::io_t& io = io_;
    EXPECT_FALSE(io.in_dungeon());
    EXPECT_TRUE(io.menu_available());
    EXPECT_FALSE(io.player_has_passive37());
    EXPECT_FALSE(io.inf_flag());
    EXPECT_TRUE(io.menus_unlocked());
    EXPECT_EQ(io.floor_serial(), 0);
    EXPECT_EQ(io.interface_value(), nullptr);
    EXPECT_EQ(io.interface(), nullptr);
    EXPECT_EQ(io.empty_pair(), (value_pair_t<std::int32_t>{0, 0}));
    EXPECT_EQ(io.scale_one(), 1.0);
    EXPECT_TRUE(io_.player_has_passive107());
    EXPECT_TRUE(io_.unit_has_passive107(hero));
    // The answer is yes even for the id 0.
    EXPECT_TRUE(io_.unit_has_passive107(0));
}

// The short forms must end in player_params itself, so that an override of that one method is
// enough to change them too. The recorder shows the arguments that arrive, and the comparison with
// io_ shows that the result comes back unaltered.
TEST_F(GameIoTest, ParamsVariantsForwardToPlayerParams) {
    data::set_int_value(data::active_player_var, hero);
    recording_io_t io;
    const item_t candidate = entry(sword);
    const params_t forwarded = io.player_params4(&candidate, false, 0x123456);
    ASSERT_EQ(io.calls.size(), 1u);
    EXPECT_EQ(io.calls[0].candidate, &candidate);
    EXPECT_FALSE(io.calls[0].equip);
    EXPECT_EQ(io.calls[0].colour, 0x123456);
    EXPECT_EQ(forwarded, io_.player_params(&candidate, false, 0x123456));

    // Without arguments the call arrives as no candidate, equip set and colour 0.
    const params_t fallback = io.player_params_default();
    ASSERT_EQ(io.calls.size(), 2u);
    EXPECT_EQ(io.calls[1].candidate, nullptr);
    EXPECT_TRUE(io.calls[1].equip);
    EXPECT_EQ(io.calls[1].colour, 0);
    EXPECT_EQ(fallback, io_.player_params(nullptr, true, 0));
}

// Refusing is only half of the rule: the acts must also leave the saved sections untouched. The
// test fills the sections, builds their blobs, runs the acts and queries, and then looks whether a
// blob has lost its valid mark.
TEST_F(GameIoTest, BattleOnlyActsRefuseAndTouchNoData) {
    data::set_int_value(data::active_player_var, hero);
    set_bag({entry(oil, 3), entry(sword, 1, hero)});
    data::item_storage().get_mutable().entries = {entry(salve, 2)};
    data::player_record_for_change().level = 3;
    data::saved_state_t& s = data::saved_state();
    // Builds the blob of the five sections, which sets their valid marks. Opening a section for
    // change clears its mark, even if the same value is written back.
    const auto make_valid = [&] {
        (void)s.items.blob();
        (void)s.strage.blob();
        (void)s.delivery.blob();
        (void)s.ivalue.blob();
        (void)s.pc.blob();
    };
    // Has to come after the set-up above, since filling the bag, the storage and the player record
    // opens those sections for change.
    make_valid();
    const item_t floor_item = entry(mail);
    // Starts as true and is handed to several acts by address, so an act that writes to it is
    // noticed.
    bool keep = true;
    // A braced list runs its calls from left to right, so the position in the vector names the
    // act: a failure reported as act 6 is drop_item. A new call put in the middle shifts the
    // numbers after it.
    const std::vector<std::int32_t> answers{
        io_.use_deviltry(nullptr, nullptr),
        io_.use_skill_ex(nullptr, hero, nullptr),
        io_.use_bag_item(nullptr, 0, nullptr),
        io_.use_skill(nullptr, nullptr),
        io_.use_reserved_item(0, nullptr, 0),
        io_.use_item_on_unit(0, hero, nullptr),
        io_.drop_item(0, &keep),
        io_.use_skill_item(&floor_item, nullptr, &floor_item, &floor_item),
        io_.area_query(&floor_item, &keep, nullptr, 0),
        io_.use_skill_item_ex(&floor_item, hero, nullptr),
        io_.log_item_event(hero, &floor_item, nullptr),
        io_.item_action_test(&floor_item, &keep),
        io_.discard_item(&floor_item, &keep, 0),
        io_.support_effect(nullptr),
        io_.enqueue_action(nullptr, 0),
    };
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i], -1) << "act " << i;
    }
    EXPECT_TRUE(keep);
    // The queries and no-ops of the camp column.
    EXPECT_TRUE(io_.objects_at_player().items.empty());
    EXPECT_TRUE(io_.floor_valet_ids().empty());
    EXPECT_EQ(io_.floor_valet_count(), 0);
    EXPECT_TRUE(io_.present_valet_records().empty());
    EXPECT_FALSE(io_.is_unit_present(hero));
    EXPECT_TRUE(io_.deviltry_list().empty());
    EXPECT_EQ(io_.player_cell_marker(), nullptr);
    EXPECT_EQ(io_.skill_range_preview(nullptr).holder, nullptr);
    EXPECT_FALSE(io_.skill_range_preview(nullptr).extends_below);
    EXPECT_EQ(io_.item_range_preview(nullptr, nullptr).holder, nullptr);
    EXPECT_FALSE(io_.item_range_preview(nullptr, nullptr).extends_below);
    EXPECT_FALSE(io_.can_use_deviltry(nullptr));
    EXPECT_TRUE(io_.dungeon_description_text(great_sword).empty());
    EXPECT_FALSE(io_.can_use_skill(nullptr));
    EXPECT_FALSE(io_.has_player());
    EXPECT_FALSE(io_.unit_joinable(hero));
    EXPECT_EQ(io_.route_query(), nullptr);
    EXPECT_FALSE(io_.preview_throw(0, 0));
    EXPECT_FALSE(io_.preview_throw2(0, 0));
    EXPECT_FALSE(io_.can_use_item(0, true));
    EXPECT_FALSE(io_.can_put_item(0));
    EXPECT_FALSE(io_.can_afford_item(&floor_item));
    EXPECT_FALSE(io_.item_usable_by_player(&floor_item));
    EXPECT_FALSE(io_.can_take_floor_item(hero, &floor_item));
    EXPECT_FALSE(io_.can_store_floor_item(&floor_item));
    EXPECT_FALSE(io_.is_droppable(0));
    EXPECT_FALSE(io_.can_throw(&floor_item));
    EXPECT_FALSE(io_.item_target(nullptr));
    item_t unidentified = entry(sword);
    // The identified bit is cleared before the other is set, so the item does not carry both. The
    // camp's identify_item must then leave it as it is.
    unidentified.flags = (unidentified.flags & ~data::item_identified) | data::item_unidentified;
    io_.identify_item(&unidentified);
    EXPECT_FALSE(unidentified.is_identified());
    io_.auto_identify();
    io_.show_notice(u"notice", nullptr);
    io_.post_log(u"line");

    // Read after the queries too, so these marks also cover calls such as auto_identify that
    // return nothing to compare.
    EXPECT_EQ(s.items.parts().blob_valid, 1u);
    EXPECT_EQ(s.strage.parts().blob_valid, 1u);
    EXPECT_EQ(s.delivery.parts().blob_valid, 1u);
    EXPECT_EQ(s.ivalue.parts().blob_valid, 1u);
    EXPECT_EQ(s.pc.parts().blob_valid, 1u);
    // Looks at the contents directly as well: both entries are there and none of the 3 oils was
    // used.
    EXPECT_EQ(data::item_bag().get().entries.size(), 2u);
    EXPECT_EQ(data::item_bag().get().entries[0].stack, 3);
}

// The pairs carry the limited current value twice, not the value and its maximum: 12 MP with a
// maximum of 40 gives {12, 12}.
TEST_F(GameIoTest, GaugesComeFromTheStatusRecord) {
    set_cells({{3, 50}});
    data::set_int_value(data::max_mp_var, 40);
    data::status_state_t& status = data::status_state();
    // Comes before the fields are set, because without it there is no status record for them to
    // belong to.
    status.ensure_loaded();
    struct gauge_case_t {
        double hp;
        std::int32_t mp;
        std::int32_t fullness;
        value_pair_t<double> hp_pair;
        value_pair_t<std::int32_t> mp_pair;
        value_pair_t<std::int32_t> hunger_pair;
    };
    // The second row shows the lower bound, where negative values become 0. The third shows the
    // upper one: 90 MP is cut to the maximum of 40, and a fullness of 70 to the 50 from cell 3.
    // The HP values are held only to the lower bound here.
    const std::vector<gauge_case_t> cases{
        {35.5, 12, 20, {35.5, 35.5}, {12, 12}, {20, 20}},
        {-4.0, -3, -1, {0.0, 0.0}, {0, 0}, {0, 0}},
        {10.0, 90, 70, {10.0, 10.0}, {40, 40}, {50, 50}},
    };
    for (const gauge_case_t& c : cases) {
        status.hp = c.hp;
        status.mp = c.mp;
        status.fullness = c.fullness;
        EXPECT_EQ(io_.player_hp(), c.hp_pair) << c.hp;
        EXPECT_EQ(io_.player_mp(), c.mp_pair) << c.mp;
        EXPECT_EQ(io_.player_hunger(), c.hunger_pair) << c.fullness;
    }
    // A negative maximum MP counts as 0.
    data::set_int_value(data::max_mp_var, -5);
    // A positive value, so that the 0 below can come only from the maximum.
    status.mp = 12;
    EXPECT_EQ(io_.player_mp(), (value_pair_t<std::int32_t>{0, 0}));
}

// Below the cap the needed amount is what is missing to the next level, but at least 1. At the
// cap, above it or without a cap, both numbers are 0.
TEST_F(GameIoTest, LevelInfoNeedsAtLeastOneBelowTheCap) {
    data::set_int_value(data::active_player_var, hero);
    struct level_case_t {
        std::int32_t cap;  // 0: no cell 6
        std::int32_t level;
        std::int32_t experience;
        std::int32_t shown_experience;
        std::int32_t needed;
    };
    // Level 1 with 40 points lacks 60, so level 2 starts at 100; level 2 with 150 lacks 150, so
    // level 3 starts at 300. With 500 points at level 1 the difference would be -400, and 1 is
    // shown in its place.
    const std::vector<level_case_t> cases{
        {5, 1, 40, 40, 60}, {5, 2, 150, 150, 150}, {5, 1, 500, 500, 1},
        {5, 5, 1000, 0, 0}, {5, 7, 2000, 0, 0},    {0, 1, 40, 0, 0},
    };
    for (const level_case_t& c : cases) {
        // Replaces the cells for each row, so a cap from the row before does not carry over into
        // the one without cell 6.
        set_cells(c.cap != 0 ? cells_t{{6, c.cap}} : cells_t{});
        data::level_exp_t& record = data::player_record_for_change();
        record.level = c.level;
        // One above the level, so that a mix-up of the two fields in the answer would show.
        record.best_level = c.level + 1;
        record.experience = c.experience;
        const level_info_t expected{hero,     c.level, c.level + 1, c.shown_experience,
                                    c.needed, 0,       true};
        EXPECT_EQ(io_.player_level_info(), expected) << "level " << c.level << " cap " << c.cap;
    }
}

TEST_F(GameIoTest, UnitStatsGrowEveryUnitToThePlayersLevel) {
    data::player_record_for_change().level = 7;
    EXPECT_EQ(io_.unit_stats(hero), (tavrin::info::stat_block_t{100.0, 10.0, 20.0, 30.0}));
    // An id without data gives a default block and no error.
    EXPECT_EQ(io_.unit_stats(12345), (tavrin::info::stat_block_t{}));
    data::set_int_value(data::active_player_var, partner);
    // The player's form follows the active player variable, which has just been moved to the
    // partner.
    EXPECT_EQ(io_.player_base_stats(), io_.unit_stats(partner));
}

// The result is the bonus alone, not the base with the bonus added. On stat 1 it is half of the
// base 10 plus 2, so 7. The two rows on stat 3 add up to 2.
TEST_F(GameIoTest, PassiveBonusSkipsRowsOutsideTheBlock) {
    write_passives({
        passive(hero, 1, 1, {1}, 2.0f, 0.5f),    // +0.5 x 10 + 2 on stat 1
        passive(hero, 2, 1, {3}, 1.0f, 0.0f),    // +1 on stat 3
        passive(hero, 3, 1, {3}, 1.0f, 0.0f),    // twice
        passive(hero, 4, 1, {7}, 50.0f, 1.0f),   // no stat 7: skipped
        passive(hero, 5, 1, {-1}, 50.0f, 1.0f),  // skipped
        passive(partner, 1, 1, {0}, 5.0f, 0.0f),
    });
    data::set_int_value(data::active_player_var, hero);
    const tavrin::info::stat_block_t base{100.0, 10.0, 20.0, 30.0};
    // The rows with stat 7 and stat -1 carry large values, so using either as an index into the
    // four stats would not go unnoticed.
    EXPECT_EQ(io_.apply_passive_bonus(hero, base),
              (tavrin::info::stat_block_t{0.0, 7.0, 0.0, 2.0}));
    EXPECT_EQ(io_.player_passive_bonus(base), io_.apply_passive_bonus(hero, base));
    EXPECT_EQ(io_.apply_passive_bonus(partner, base),
              (tavrin::info::stat_block_t{5.0, 0.0, 0.0, 0.0}));
    // A unit without rows gets a block of zeros.
    EXPECT_EQ(io_.apply_passive_bonus(0x7777, base), (tavrin::info::stat_block_t{}));
}

// The condition's row is filed under the condition's own id and not under the hero's. It counts
// only while that condition is in the status record, and only for the active player.
TEST_F(GameIoTest, PlayersPassiveBonusCountsTheStatusConditions) {
    write_passives({
        passive(hero, 1, 1, {1}, 2.0f, 0.0f),
        passive(0x24000005, 0, 1, {2}, 4.0f, 0.0f),  // the condition's row
    });
    data::set_int_value(data::active_player_var, hero);
    const tavrin::info::stat_block_t base{100.0, 10.0, 20.0, 30.0};
    // No status record yet: the player's own rows only.
    EXPECT_EQ(io_.apply_passive_bonus(hero, base),
              (tavrin::info::stat_block_t{0.0, 2.0, 0.0, 0.0}));
    data::status_state_t& status = data::status_state();
    status.ensure_loaded();
    // From here the row of 0x24000005 applies and adds its 4 to stat 2, on top of the hero's own 2
    // on stat 1.
    status.conditions.insert(data::make_condition_entry(0x24000005, 0, 3.0));
    EXPECT_EQ(io_.apply_passive_bonus(hero, base),
              (tavrin::info::stat_block_t{0.0, 2.0, 4.0, 0.0}));
    // Another unit does not take the player's conditions.
    EXPECT_EQ(io_.apply_passive_bonus(partner, base), (tavrin::info::stat_block_t{}));
}

// Two results stand side by side: stats are the present values with worn items and passives,
// change is the difference the candidate would make. The candidate does not alter stats.
TEST_F(GameIoTest, UnitParamsPreviewTheCandidate) {
    write_passives({passive(hero, 1, 1, {1}, 2.0f, 0.0f)});
    data::set_int_value(data::active_player_var, hero);
    set_bag(
        {entry(sword, 1, hero), entry(great_sword, 1, 0, 3), entry(mail, 1, hero), entry(oil, 2)});
    // The candidates below are pointers into this list. The bag must not be changed while they are
    // in use, since that could move or remove the entries.
    const data::item_list_t& items = data::item_bag().get();

    // Base 10, sword 5, passive 2 on stat 1; mail 3 on stat 2.
    const params_t plain = io_.unit_params(hero, nullptr, true, 0xFF8040);
    EXPECT_EQ(plain.stats, (std::array<std::int32_t, 4>{100, 17, 23, 30}));
    EXPECT_EQ(plain.change, (std::array<std::int32_t, 4>{}));
    EXPECT_EQ(plain.names[0], u"Sword");
    EXPECT_EQ(plain.names[1], u"Mail");
    EXPECT_EQ(plain.names[2], u"");

    // The great sword (12 and its level 3) in place of the sword.
    const params_t stronger = io_.unit_params(hero, &items.entries[1], true, 0);
    EXPECT_EQ(stronger.stats, plain.stats);
    // The great sword gives 12 plus 3, so 15, and takes the place of the worn sword's 5: the
    // change is 10, not 15.
    EXPECT_EQ(stronger.change, (std::array<std::int32_t, 4>{0, 10, 0, 0}));

    // Taking the sword off.
    const params_t removed = io_.unit_params(hero, &items.entries[0], false, 0);
    EXPECT_EQ(removed.change, (std::array<std::int32_t, 4>{0, -5, 0, 0}));
    // A copy of the worn piece names it as well.
    const item_t copy = items.entries[2];
    // The copy has another address than the worn mail, so the piece has to be found by its
    // contents. Its 3 is then taken from stat 2.
    EXPECT_EQ(io_.unit_params(hero, &copy, false, 0).change,
              (std::array<std::int32_t, 4>{0, 0, -3, 0}));
    // For the active player the shorter call gives the same result as unit_params with that
    // player's id.
    EXPECT_EQ(io_.player_params(&items.entries[1], true, 0), stronger);
}

// The coloured level appears only if there is a candidate, it is to be put on, it has the id of
// the worn piece and it is not stackable. Each of the other cases breaks one of these conditions
// and shows the bare name.
TEST_F(GameIoTest, UnitParamsHighlightTheWornPieceOfTheCandidatesId) {
    data::set_int_value(data::active_player_var, hero);
    set_bag({entry(great_sword, 1, hero), entry(great_sword, 1, 0, 3), entry(sword)});
    const data::item_list_t& items = data::item_bag().get();
    struct highlight_case_t {
        const item_t* candidate;
        bool equip;
        std::u16string name;
    };
    const std::vector<highlight_case_t> cases{
        {&items.entries[1], true, u"Great Sword [ff8040]+3[]"},
        {&items.entries[1], false, u"Great Sword"},  // a removal shows no colour
        {nullptr, true, u"Great Sword"},             // no candidate drops it
        {&items.entries[2], true, u"Great Sword"},   // another id
    };
    for (const highlight_case_t& c : cases) {
        const params_t params = io_.unit_params(hero, c.candidate, c.equip, 0xFF8040);
        EXPECT_EQ(params.names[0], c.name) << c.equip;
    }
    // A stackable candidate drops the colour too.
    const item_t oil_entry = entry(oil);
    EXPECT_EQ(io_.unit_params(hero, &oil_entry, true, 0xFF8040).names[0], u"Great Sword");
}

TEST_F(GameIoTest, DescriptionIsTheSecondStringOrNull) {
    EXPECT_EQ(io_.description_text(great_sword, nullptr),
              basic_string_t<char16_t>(u"A heavy blade."));
    EXPECT_EQ(io_.description_text(mail, nullptr), basic_string_t<char16_t>(u"Rings of iron."));
    // An item with only one string and an id without texts both give an empty text, so a caller
    // cannot tell them apart by the answer.
    EXPECT_TRUE(io_.description_text(sword, nullptr).empty());  // a single string
    EXPECT_TRUE(io_.description_text(0x7777, nullptr).empty());
}

// The list depends on three things set here: the learned skills in the master row, the bonus rows
// of the passives, and who has entered the party. The rows stay the same through the test; only
// the party changes between the two halves.
TEST_F(GameIoTest, SkillListIsLearnedSkillsThenPartyBonuses) {
    tavrin::info::masterinf_t master{};
    master.set_i32_at(0, hero);
    const std::int32_t learned[][3] = {{0x22000001, 1, 10}, {0x22000002, 5, 10}};
    for (std::size_t i = 0; i < 2; ++i) {
        // The skill entries start at byte 8 and are 12 bytes long, with the skill id first and two
        // short values after it. For the second skill the id is at 20 and the shorts are at 24 and
        // 26.
        master.set_i32_at(8 + 12 * i, learned[i][0]);
        master.set_i16_at(12 + 12 * i, static_cast<std::int16_t>(learned[i][1]));
        master.set_i16_at(14 + 12 * i, static_cast<std::int16_t>(learned[i][2]));
    }
    gamedata_test::write_table(tree_, "btMaster", std::vector<tavrin::info::masterinf_t>{master});
    const auto bonus = [](std::int32_t word, std::int32_t kind, std::int32_t skill) {
        tavrin::info::passiveinf_t row = passive(0x2C000001, word, kind, {skill});
        row.set_i16_at(20, 1);
        row.set_i16_at(22, 50);
        row.set_i32_at(28, partner);
        return row;
    };
    // The kind decides where a bonus appears: the one of kind 146 joins the skill list, the one of
    // kind 145 the party bonus list.
    write_passives({bonus(1, 146, 0x22000010), bonus(2, 145, 0x22000020)});
    data::set_int_value(data::active_player_var, hero);
    // The second skill is learned at 5. With a best level of 6 and a present level of 2 it is
    // still listed, so the best level is the one that counts.
    data::player_record_for_change().best_level = 6;
    data::player_record_for_change().level = 2;

    // Cuts an entry down to skill id and flag. In the lists below the skills carry flag 1, and the
    // party bonus carries 0.
    const auto ids = [](const std::vector<tavrin::info::skill_entry_t>& entries) {
        std::vector<std::pair<std::int32_t, int>> out;
        for (const auto& e : entries) {
            out.emplace_back(e.entry.skill_id(), e.flag);
        }
        return out;
    };
    // One player entered: no party bonuses.
    data::enter_player(hero);
    EXPECT_EQ(ids(io_.skill_list()),
              (std::vector<std::pair<std::int32_t, int>>{{0x22000001, 1}, {0x22000002, 1}}));
    EXPECT_TRUE(io_.party_bonus_list().empty());
    EXPECT_TRUE(io_.party_bonus_table().empty());

    // The partner's entry alone brings both bonuses in. The skill of kind 146 comes after the two
    // learned ones, and the order is part of the comparison.
    data::enter_player(partner);
    EXPECT_EQ(ids(io_.skill_list()), (std::vector<std::pair<std::int32_t, int>>{
                                         {0x22000001, 1}, {0x22000002, 1}, {0x22000010, 1}}));
    EXPECT_EQ(ids(io_.party_bonus_list()),
              (std::vector<std::pair<std::int32_t, int>>{{0x22000020, 0}}));
    // The partner's id, which was written at byte 28 of the bonus row.
    EXPECT_EQ(io_.party_bonus_list()[0].value, partner);
    // The table is looked up by the skill id of the bonus.
    EXPECT_EQ(io_.party_bonus_table().count(0x22000020), 1u);
}

// The caption viewer of the camp, recording what it is handed.
class fake_captions_t : public tavrin::camp::captions_i {
public:
    // Fills the three vectors together, so the same index belongs to one caption in each of them.
    // The owner is locked on arrival, which keeps it alive in this object; an owner already gone
    // is stored as null.
    void add(basic_string_t<char16_t> text, std::weak_ptr<void> owner, bool replace) override {
        texts.push_back(text);
        owners.push_back(owner.lock());
        flags.push_back(replace);
    }
    std::vector<basic_string_t<char16_t>> texts;
    std::vector<std::shared_ptr<void>> owners;
    std::vector<bool> flags;
};

// The answer tells whether a viewer took the caption. It is false for an interface made without a
// viewer, and also for one whose viewer no longer exists.
TEST_F(GameIoTest, CaptionsGoToTheCampsViewer) {
    const auto viewer = std::make_shared<fake_captions_t>();
    camp_io_t io(viewer);
    const auto owner = std::make_shared<int>(5);
    EXPECT_TRUE(io.push_caption(basic_string_t<char16_t>(u"Money"), owner, true));
    ASSERT_EQ(viewer->texts.size(), 1u);
    EXPECT_EQ(viewer->texts[0], basic_string_t<char16_t>(u"Money"));
    // Compares addresses, so it must be the same owner object and not one that also holds 5.
    EXPECT_EQ(viewer->owners[0], owner);
    EXPECT_TRUE(viewer->flags[0]);

    EXPECT_FALSE(io_.push_caption(basic_string_t<char16_t>(u"x"), owner, false));
    std::weak_ptr<fake_captions_t> gone;
    {
        const auto temporary = std::make_shared<fake_captions_t>();
        gone = temporary;
        camp_io_t late(gone);
        // The viewer still exists inside this block, so even an empty caption is accepted.
        EXPECT_TRUE(late.push_caption({}, owner, false));
    }
    // The block held the last shared pointer, so the weak one has expired by now. An interface
    // built on it has to refuse the caption and not reach for the dead viewer.
    camp_io_t late(gone);
    EXPECT_FALSE(late.push_caption({}, owner, false));
}

// A battle's implementation stand-in: in the dungeon.
class dungeon_io_t : public camp_io_t {
public:
    // The one answer in which this class differs from the camp's, so it tells the two apart.
    bool in_dungeon() override { return true; }
};

class fake_battle_source_t : public tavrin::camp::battle_io_source_i {
public:
    // Left null, it stands for a battle that has no implementation to offer.
    std::shared_ptr<tavrin::camp::io_t> io;
    // Counts the requests, so a test can see whether the factory asked at all.
    int asked = 0;
    std::shared_ptr<tavrin::camp::io_t> battle_io() override {
        ++asked;
        return io;
    }
};

// The factory asks the battle first and falls back to a camp implementation when it gets null or
// has no battle to ask. What the battle hands out is returned as the same object, not as a copy.
TEST_F(GameIoTest, FactoryPrefersTheBattlesImplementation) {
    fake_battle_source_t battle;
    battle.io = std::make_shared<dungeon_io_t>();
    const std::shared_ptr<tavrin::camp::io_t> in_battle = tavrin::camp::make_io(&battle);
    EXPECT_EQ(in_battle, battle.io);
    EXPECT_TRUE(in_battle->in_dungeon());
    EXPECT_EQ(battle.asked, 1);

    battle.io = nullptr;
    const std::shared_ptr<tavrin::camp::io_t> in_camp = tavrin::camp::make_io(&battle);
    ASSERT_NE(in_camp, nullptr);
    EXPECT_FALSE(in_camp->in_dungeon());
    // The dungeon class is derived from camp_io_t too, so this cast alone would not tell them
    // apart. The answer of in_dungeon just before it does.
    EXPECT_NE(dynamic_cast<camp_io_t*>(in_camp.get()), nullptr);
    // Each make_io call asks once more, so an earlier answer is not reused after the battle's
    // pointer has changed.
    EXPECT_EQ(battle.asked, 2);

    const auto viewer = std::make_shared<fake_captions_t>();
    const std::shared_ptr<tavrin::camp::io_t> alone = tavrin::camp::make_io(nullptr, viewer);
    ASSERT_NE(alone, nullptr);
    EXPECT_FALSE(alone->in_dungeon());
    EXPECT_TRUE(alone->push_caption({}, {}, false));
    // The caption arrived, so the factory passed the viewer on to the camp implementation it made.
    EXPECT_EQ(viewer->texts.size(), 1u);
}

}  // namespace
