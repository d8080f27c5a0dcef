// Names and voices of battle objects: the group-1 battle text of the
// current record, the "R(%d)" stand-in of a unit without one, and which
// voice events a unit may play.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/state/printers.h"
#include "battle/rules/unit/lower.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/tables.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/state/settable_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace unit = tavrin::battle::unit;
using battle_kit::unit_row;
using file_testing::Utf8;

// Each test makes battle objects from table rows or hand-made rows, then reads back their names or
// collects their voice events. The fixture writes both data files, clears the loaded texts and
// tables, and only then looks its three rows up. Calling set_record changes a unit's current
// record and leaves its origin record alone, and that difference shows which of the two a name or
// a voice follows. Loaded texts and tables live outside the fixture, so they are cleared again
// after each test.
constexpr std::uint8_t voices_flag = 0x20;
constexpr std::int32_t silence_group = 0x24000005;

// The units' records come from the "btUnit" file of the program folder,
// their names from its "btText".
class UnitNames : public testing::Test {
protected:
    void SetUp() override {
        // Id 123 gets a row below but no text here, which makes it the nameless unit.
        const std::vector<std::uint8_t> texts =
            battle_kit::name_texts({{10, "Hero"}, {20, "Wolf 狼"}, {0x01000005, "Spike"}});
        tree_.Write("data/btText.dat", std::string(texts.begin(), texts.end()));
        const std::vector<std::uint8_t> table =
            battle_kit::unit_table({{.id = 10, .flags_70 = voices_flag},
                                    {.id = 20},
                                    {.id = 123, .flags_70 = voices_flag}});
        tree_.Write("data/btUnit.dat", std::string(table.begin(), table.end()));
        // Comes after both files are written and before the first lookup, so the rows are read
        // from this tree and not kept from an earlier test.
        reset();
        hero_ = tavrin::info::find_unitinf(10);
        wolf_ = tavrin::info::find_unitinf(20);
        nameless_ = tavrin::info::find_unitinf(123);
        // A fatal failure in SetUp keeps the test body from running, so the bodies may dereference
        // the three rows without a check.
        ASSERT_NE(hero_, nullptr);
        ASSERT_NE(wolf_, nullptr);
        ASSERT_NE(nameless_, nullptr);
    }
    void TearDown() override { reset(); }
    static void reset() {
        tavrin::bttext::reset();
        tavrin::info::invalidate_tables();
    }

    static std::shared_ptr<battle_kit::test_unit_t> make(const tavrin::info::unitinf_t& row) {
        return battle_kit::make_test_unit(&row);
    }

    file_testing::FileTree tree_;
    const tavrin::info::unitinf_t* hero_ = nullptr;
    const tavrin::info::unitinf_t* wolf_ = nullptr;
    const tavrin::info::unitinf_t* nameless_ = nullptr;
};

TEST_F(UnitNames, TheNameIsTheGroupOneTextOfTheCurrentRecord) {
    const auto u = make(*hero_);
    EXPECT_EQ(Utf8(u->name().view()), "Hero");
    EXPECT_EQ(Utf8(u->detail_name().view()), "Hero");
    EXPECT_EQ(Utf8(u->display_name().view()), "Hero");
    // The origin record is still the hero's, so a name read from it would stay "Hero".
    u->set_record(wolf_, 0, false, 0);
    EXPECT_EQ(Utf8(u->name().view()), "Wolf 狼");
    EXPECT_EQ(Utf8(u->display_name().view()), "Wolf 狼");
}

TEST_F(UnitNames, WithoutATextTheDisplayNameIsROfTheOriginRecord) {
    const auto u = make(*nameless_);
    EXPECT_TRUE(u->name().empty());
    EXPECT_EQ(Utf8(u->display_name().view()), "R(123)");
    // Transformed into another nameless record: still the origin's id.
    const auto other = unit_row({.id = 77});
    u->set_record(&other, 0, false, 0);
    EXPECT_EQ(Utf8(u->display_name().view()), "R(123)");
}

TEST_F(UnitNames, AFloorObjectIsNamedLikeAUnit) {
    const auto spike = unit_row({.id = 0x01000005, .kind = 12});
    unit::lower_init_record_t record;
    record.record = &spike;
    const unit::lower_t trap(record);
    EXPECT_EQ(Utf8(trap.name().view()), "Spike");
    EXPECT_EQ(Utf8(trap.display_name().view()), "Spike");
    const auto missing = unit_row({.id = 0x01000006, .kind = 12});
    record.record = &missing;
    EXPECT_EQ(Utf8(unit::lower_t(record).display_name().view()), "R(16777222)");
}

// The events of a unit's collected voices among 0..30.
std::vector<std::int32_t> voiced_events(const unit::unit_t& u) {
    std::vector<std::int32_t> events;
    for (std::int32_t event = 0; event <= 30; ++event) {
        for (const unit::voice_entry_t& entry : u.collect_voices(event, 0)) {
            // Record id and middle value are checked here, so callers need to compare event
            // numbers only. An event voiced twice would be listed twice and fail that comparison.
            EXPECT_EQ(entry, (unit::voice_entry_t{u.record_id(), 0, event}));
            events.push_back(entry.event);
        }
    }
    return events;
}

std::vector<std::int32_t> every_event() {
    std::vector<std::int32_t> events;
    // The range must match the one in voiced_events, or the "alive" case fails.
    for (std::int32_t event = 0; event <= 30; ++event) {
        events.push_back(event);
    }
    return events;
}

TEST_F(UnitNames, WhichEventsAUnitVoices) {
    struct case_t {
        const char* what;
        double raw_hp;
        bool silenced;
        std::vector<std::int32_t> events;
    };
    // HP 0.5 counts as down and 1.0 as alive. Being down leaves events 16 and 17, silence leaves
    // 22; the two sets share nothing, so a unit both down and silenced voices nothing.
    const case_t cases[] = {
        {"alive", 1.0, false, every_event()},
        {"down at 0.5", 0.5, false, {16, 17}},
        {"down and silenced", 0.5, true, {}},
        {"alive and silenced", 5.0, true, {22}},
    };
    for (const case_t& c : cases) {
        // A new unit for each case keeps a granted silence from reaching the next one.
        const auto u = make(*hero_);
        u->raw_hp_value = c.raw_hp;
        if (c.silenced) {
            u->grant_group(silence_group);
        }
        EXPECT_EQ(voiced_events(*u), c.events) << c.what;
    }
}

TEST_F(UnitNames, ARecordWithoutTheVoiceFlagVoicesNothing) {
    const auto u = make(*wolf_);
    EXPECT_TRUE(voiced_events(*u).empty());
    // can_voice does not ask for the record's voice flag: it is true for the wolf, yet
    // append_voices adds nothing for the same event.
    EXPECT_TRUE(u->can_voice(22));
    unit::voice_list_t list{{1, 0, 2}};
    u->append_voices(list, 22, 0);
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(UnitNames, VoicesAreAppendedAndNamedByTheCurrentRecord) {
    const auto u = make(*nameless_);
    u->set_record(hero_, 0, false, 0);
    // The entry already in the list shows that append_voices adds behind what is there and does
    // not clear it. The last argument, 7, leaves no trace in the new entry.
    unit::voice_list_t list{{1, 0, 2}};
    u->append_voices(list, 22, 7);
    EXPECT_EQ(list, (unit::voice_list_t{{1, 0, 2}, {10, 0, 22}}));
    // A floor object whose record allows voices voices every event.
    unit::lower_init_record_t record;
    record.record = hero_;
    EXPECT_EQ(unit::lower_t(record).collect_voices(16, 0), (unit::voice_list_t{{10, 0, 16}}));
}

}  // namespace
