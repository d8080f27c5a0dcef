// The save and load items of the main window's menu as a model: default
// marks on the newest saves, greyed items, texts of filled and empty slots
// in a fixed locale and time zone.

#include <gtest/gtest.h>
#include <unicode/ucal.h>
#include <unicode/uloc.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/window_menu.h"
#include "base/slot_commands.h"
#include "menu/save/save_flow.h"
#include "menu/save/save_menu.h"

namespace {

// 2024-03-05 14:07:00 UTC as FILETIME.
constexpr std::uint64_t kMarch5 = 116444736000000000ull + 1709647620ull * 10000000ull;

// The constructor switches ICU's process-wide locale and time zone, and the destructor puts both
// back, so other tests in the same program keep theirs. Fill changes just table_, and menu_ takes
// it over in Update. A test must therefore call Update after its last Fill before it looks at Save
// or Load.
class SaveMenuTest : public ::testing::Test {
protected:
    SaveMenuTest() {
        UErrorCode status = U_ZERO_ERROR;
        // The capacity is one less than the array's 65 units, so even an ID of 64 units leaves
        // room for the zero that the destructor writes behind it.
        old_zone_length_ = ucal_getDefaultTimeZone(old_zone_, 64, &status);
        // Kept as a string of its own, because the name must still be readable after the default
        // locale has changed.
        old_locale_ = uloc_getDefault();
        // ICU functions do nothing when the status passed in already holds a failure, so it is
        // reset before each call.
        status = U_ZERO_ERROR;
        uloc_setDefault("en_US", &status);
        status = U_ZERO_ERROR;
        ucal_setDefaultTimeZone(u"UTC", &status);
    }
    ~SaveMenuTest() override {
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(old_locale_.c_str(), &status);
        // A length of 0 means no zone ID was read, and the zone is then left as it is.
        if (old_zone_length_ > 0) {
            old_zone_[old_zone_length_] = 0;
            status = U_ZERO_ERROR;
            ucal_setDefaultTimeZone(old_zone_, &status);
        }
    }

    // `time` is a FILETIME, counted in steps of 100 ns.
    void Fill(std::int32_t slot, std::uint64_t time, const std::u16string& title) {
        SaveSlotInfo& entry = table_.slots[slot];
        entry.valid = true;
        entry.time = time;
        entry.header.marker = kSaveHeaderMarker;
        entry.header.SetTitle(title);
    }
    // The result of Find is dereferenced unchecked, so `slot` must have an item in the model. The
    // first test below shows this for 0 to kSaveSlotCount - 1.
    const SaveMenuItem& Save(std::int32_t slot) const {
        return *menu_.Find(kSaveSlotCommandFirst + slot);
    }
    const SaveMenuItem& Load(std::int32_t slot) const {
        return *menu_.Find(kLoadSlotCommandFirst + slot);
    }
    // Each call builds a new flow from a copy of table_, so nothing but menu_ carries over from
    // one Update to the next within the fixture.
    void Update() {
        SaveFlow flow(PlainSaveScenario());
        flow.Table() = table_;
        flow.Table().loaded = true;
        UpdateSaveMenu(flow, &menu_);
    }

    SaveSlotTable table_;
    SaveMenuModel menu_ = MakeSaveMenuModel();
    UChar old_zone_[65] = {};
    int32_t old_zone_length_ = 0;
    std::string old_locale_;
};

TEST_F(SaveMenuTest, TheModelHoldsBothItemsOfEverySlot) {
    std::size_t items = 0;
    for (const SaveMenuPopup& popup : menu_.popups)
        for (const auto& submenu : popup.submenus)
            items += submenu.size();
    // Two items for each of the 111 slots, 0 to 110.
    EXPECT_EQ(items, 222u);
    for (std::int32_t slot = 0; slot < kSaveSlotCount; ++slot) {
        EXPECT_NE(menu_.Find(kSaveSlotCommandFirst + slot), nullptr) << slot;
        EXPECT_NE(menu_.Find(kLoadSlotCommandFirst + slot), nullptr) << slot;
    }
    EXPECT_EQ(menu_.Find(41003), nullptr);
}

TEST_F(SaveMenuTest, OnlyTheNewestSaveOfEachKindIsTheDefault) {
    Fill(3, kMarch5, u"three");
    // Ten steps of 100 ns are one microsecond. Both saves show the same minute, so the mark must
    // come from the full time value and not from the text.
    Fill(7, kMarch5 + 10, u"seven");
    Update();
    for (std::int32_t slot = 0; slot < kSaveSlotCount; ++slot) {
        EXPECT_EQ(Save(slot).is_default, slot == 7) << slot;
        EXPECT_EQ(Load(slot).is_default, slot == 7) << slot;
    }
    // An autosave gets its own mark; the suspend save never does.
    Fill(104, kMarch5, u"auto");
    // The suspend save is now the newest of all. If it took part in the comparison, slot 7 or slot
    // 104 would lose its mark.
    Fill(110, kMarch5 + 99, u"suspend");
    Update();
    EXPECT_TRUE(Save(7).is_default);
    EXPECT_TRUE(Load(104).is_default);
    EXPECT_FALSE(Load(110).is_default);
}

TEST_F(SaveMenuTest, NewestTiesGoToTheLowerSlot) {
    Fill(5, kMarch5, u"a");
    Fill(2, kMarch5, u"b");
    Fill(9, kMarch5 - 1, u"c");
    // Slots 2 and 5 have the same time and slot 9 is one step older. A search from 0 gives 2, a
    // search from 3 no longer sees slot 2 and gives 5, and a range without a save gives -1.
    EXPECT_EQ(FindNewestSlot(table_, 0, 100), 2);
    EXPECT_EQ(FindNewestSlot(table_, 3, 100), 5);
    EXPECT_EQ(FindNewestSlot(table_, 100, 110), -1);
}

TEST_F(SaveMenuTest, ItemStatesFollowTheSlotKindAndContent) {
    Fill(3, kMarch5, u"three");
    Update();
    struct case_t {
        std::int32_t slot;
        bool save_greyed, load_greyed;
    };
    // An empty normal slot can be saved to but not loaded, and 99 is the last of these. From 100
    // on the player cannot save, and loading is greyed here because those slots are empty.
    for (const case_t c :
         {case_t{0, false, true}, case_t{3, false, false}, case_t{99, false, true},
          case_t{100, true, true}, case_t{109, true, true}, case_t{110, true, true}}) {
        EXPECT_EQ(Save(c.slot).greyed, c.save_greyed) << c.slot;
        EXPECT_EQ(Load(c.slot).greyed, c.load_greyed) << c.slot;
        // Fails just when a slot other than 3, the one filled slot, carries the mark.
        EXPECT_FALSE(Save(c.slot).is_default && c.slot != 3) << c.slot;
    }
    // Without any autosave no autosave item is marked.
    for (std::int32_t slot = 100; slot <= 110; ++slot)
        EXPECT_FALSE(Load(slot).is_default) << slot;
    EXPECT_EQ(Save(0).text, u"No data");
    EXPECT_EQ(Load(0).text, u"No data");
}

TEST_F(SaveMenuTest, AFilledSlotShowsLocalDateTimeAndTitle) {
    Fill(3, kMarch5, u"Chapter 2");
    Update();
    // ICU writes a narrow no-break space before the day period.
    EXPECT_EQ(Save(3).text, u"3/5/24 2:07\u202FPM Chapter 2");
    EXPECT_EQ(Load(3).text, Save(3).text);
    UErrorCode status = U_ZERO_ERROR;
    // Tokyo is nine hours ahead of UTC, so 14:07 becomes 23:07 on the same day. The zone is read
    // when the time is formatted, which is why no new flow or table is needed.
    ucal_setDefaultTimeZone(u"Asia/Tokyo", &status);
    EXPECT_EQ(FormatSaveTime(kMarch5), u"3/5/24 11:07\u202FPM");
}

TEST_F(SaveMenuTest, ClearingDefaultsEmptiesTheMarkedItems) {
    Fill(7, kMarch5, u"seven");
    Update();
    // The first popup holds the save items. The mark of the load item is in another popup and must
    // survive.
    ClearMenuDefaults(menu_.popups[0]);
    EXPECT_EQ(Save(7), (SaveMenuItem{kSaveSlotCommandFirst + 7, u"", false, false}));
    EXPECT_TRUE(Load(7).is_default);
}

TEST_F(SaveMenuTest, TheRememberedMenuIsUpdatedWithoutOne) {
    SaveFlow flow(PlainSaveScenario());
    flow.Table().loaded = true;
    UpdateSaveMenu(flow, nullptr);  // nothing remembered yet: no menu is touched
    UpdateSaveMenu(flow, &menu_);
    EXPECT_FALSE(Save(4).is_default);
    flow.Table().slots[4].valid = true;
    flow.Table().slots[4].time = kMarch5;
    // No menu is passed, yet menu_ changes, because the call before handed it over and it was
    // remembered.
    UpdateSaveMenu(flow, nullptr);
    EXPECT_TRUE(Save(4).is_default);
    EXPECT_FALSE(Load(4).greyed);
}

}  // namespace

TEST_F(SaveMenuTest, TheMenuBarTakesTheSlotTextsAndStates) {
    Fill(3, kMarch5, u"Rock & Roll");
    Fill(105, kMarch5, u"auto");
    Update();
    const std::unique_ptr<WindowMenu> bar = LoadMainMenu();
    ASSERT_NE(bar, nullptr);
    ApplySaveMenuModel(menu_, *bar);
    // The command constants are signed while the bar's Find takes an unsigned ID.
    const auto item = [&](std::int32_t id) { return bar->Find(static_cast<std::uint32_t>(id)); };
    ASSERT_NE(item(kSaveSlotCommandFirst + 3), nullptr);
    // The "&" of the title shows as itself, not as an access key.
    EXPECT_EQ(item(kSaveSlotCommandFirst + 3)->text, u"3/5/24 2:07\u202FPM Rock && Roll");
    // MenuDisplayText turns the doubled "&&" back into "&", which makes the bar's text comparable
    // with the model's.
    EXPECT_EQ(MenuDisplayText(item(kLoadSlotCommandFirst + 3)->text), Load(3).text);
    EXPECT_FALSE(item(kLoadSlotCommandFirst + 3)->grayed);
    EXPECT_EQ(item(kLoadSlotCommandFirst + 4)->text, u"No data");
    EXPECT_TRUE(item(kLoadSlotCommandFirst + 4)->grayed);
    EXPECT_FALSE(item(kSaveSlotCommandFirst + 4)->grayed);
    // The autosaves are only in the load popup.
    EXPECT_EQ(MenuDisplayText(item(kLoadSlotCommandFirst + 105)->text), Load(105).text);
    EXPECT_EQ(item(kSaveSlotCommandFirst + 105), nullptr);
    // Other items keep their own texts.
    EXPECT_EQ(MenuDisplayText(item(41001)->text), u"Quick Save");
}
