#pragma once

// The save and load window's tests: the system windows over the recording
// device, a program folder for the window's pictures, a temporary save
// folder filled by the project's own save code (slots and thumbnails), the
// flows with the real window factory, and the system flags set to allow
// everything.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/slot_commands.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_image_cache.h"
#include "menu/save/save_flow.h"
#include "menu/save/save_thumbnail.h"
#include "menu/system/save_load_window.h"
#include "menu/system/system_flows.h"
#include "menu/system/system_menu.h"
#include "platform/image_writers.h"
#include "script/state/scenario_state.h"
#include "support/documents_folder.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"
#include "system_flows_fixture.h"
#include "system_window_fixture.h"

namespace save_load_testing {

class SaveLoadWindowTest : public system_window_testing::SystemWindowTest {
protected:
    void SetUp() override {
        SystemWindowTest::SetUp();
        D3D_ClearImageCache();
        ASSERT_TRUE(GDIPLUS::Initialize());
        tree_ = std::make_unique<file_testing::FileTree>("en-US");
        documents_ = std::make_unique<testing_support::documents_folder>();
        for (const std::int32_t flag : {kFlagLoadEnable, kFlagSaveEnable, kFlagRestartEnable})
            SetSystemFlag(flag, true);
        saves_ = std::make_unique<SaveFlow>(scenario_);
        saves_->clock = [] { return 100.0; };
        saves_->now_file_time = [] { return 133'000'000'000'000'000ull; };
        flows_ = std::make_unique<menu2::SystemFlows>(*saves_, shell_);
        flows_->factory = menu2::MakeSystemWindowFactory(*flows_);
    }
    void TearDown() override {
        menu2::ResetSystemWindowsForTesting();
        Drain();
        flows_.reset();
        saves_.reset();
        for (const std::int32_t flag : {kFlagLoadEnable, kFlagSaveEnable, kFlagRestartEnable})
            ResetSystemFlag(flag);
        documents_.reset();
        tree_.reset();
        D3D_ClearImageCache();
        DestroyAllFonts();
        GDIPLUS::Shutdown();
        SystemWindowTest::TearDown();
    }

    // A save of `title` written to `slot`, its file time `step` seconds
    // into 2024.
    void Fill(std::int32_t slot, const std::u16string& title, int step) {
        step_ = step;
        ASSERT_EQ(saves_->TakeSaveSnapshot(title, std::string("top"), false, false,
                                           slot == menu2::kSaveLoadSuspendSlot ? 1 : 0),
                  0);
        ASSERT_EQ(saves_->SaveGameData(kSaveSlotCommandFirst + slot, true), 0);
        // The table reads file times: make them one second per step.
        char name[32];
        std::snprintf(name, sizeof name, "save%03d.dat", slot + 1);
        const auto when = std::chrono::file_clock::from_sys(
            std::chrono::sys_days{std::chrono::year{2024} / 1 / 1} + std::chrono::seconds{step});
        std::filesystem::last_write_time(documents_->save_folder() / name, when);
    }
    // A thumbnail file for `slot` whose record names `record_slot`.
    void Thumbnail(std::int32_t slot, std::int32_t record_slot, const char16_t* text,
                   bool flag = false) {
        std::vector<std::uint32_t> argb(32 * 18, 0xFF20A040u);
        std::vector<std::uint8_t> bmp;
        ASSERT_TRUE(platform::encode_bmp(32, 18, argb, true, &bmp));
        ASSERT_TRUE(WriteThumb(slot, record_slot, text, bmp, flag));
    }
    static bool WriteThumb(std::int32_t slot, std::int32_t record_slot, const char16_t* text,
                           const std::vector<std::uint8_t>& bmp, bool flag) {
        return WriteThumbnailFile(SlotThumbnailPath(slot), static_cast<std::uint32_t>(record_slot),
                                  text, bmp.data(), bmp.size(), flag);
    }
    // The window's pictures, "bmp\<name>.png".
    void Picture(const std::string& name, std::uint32_t width, std::uint32_t height,
                 std::uint32_t argb = 0xFFFFFFFFu) {
        const image_testing::Bytes bytes =
            image_testing::PngBytes(image_testing::Solid(width, height, argb), true);
        tree_->Write("bmp/" + name + ".png", std::string(bytes.begin(), bytes.end()));
    }
    // Slots 0, 3, 7, 100-104 and 110, the suspend save the newest of the
    // normal and suspend saves and 104 the newest autosave. Every slot has a
    // thumbnail but 3, whose file is missing, and 7, whose record names slot
    // 8.
    void StandardFolder() {
        Fill(0, u"quick one", 1);
        Fill(3, u"third", 2);
        Fill(7, u"seventh", 3);
        for (int i = 0; i < 5; ++i)
            Fill(100 + i, u"auto", 4 + i);
        Fill(menu2::kSaveLoadSuspendSlot, u"suspended", 20);
        Thumbnail(0, 0, u"at the gate");
        Thumbnail(7, 8, u"wrong slot");
        for (int i = 0; i < 5; ++i)
            Thumbnail(100 + i, 100 + i, u"auto text");
        Thumbnail(110, 110, u"suspend text", true);
        saves_->RefreshSaveSlots(true);
    }

    std::shared_ptr<menu2::save_load_menu_t> OpenSave(bool from_script = false) {
        EXPECT_TRUE(flows_->OpenSaveMenu(from_script, false));
        return Front();
    }
    std::shared_ptr<menu2::save_load_menu_t> OpenLoad(bool from_script = false) {
        EXPECT_TRUE(flows_->OpenLoadMenu(from_script));
        return Front();
    }
    static std::shared_ptr<menu2::save_load_menu_t> Front() {
        if (menu2::system_window_stack().empty())
            return nullptr;
        return std::dynamic_pointer_cast<menu2::save_load_menu_t>(
            menu2::system_window_stack().front());
    }
    // The record of a page grid's cell.
    static menu2::save_load_cell_ptr Record(menu2::CMenu2& grid, int column, int row) {
        menu2::CMenu2Item* item = grid.GetItem(menu2::Cell{column, row});
        if (!item)
            return nullptr;
        const auto* held = item->userData.object<menu2::save_load_cell_ptr>();
        return held ? *held : nullptr;
    }

    std::unique_ptr<file_testing::FileTree> tree_;
    std::unique_ptr<testing_support::documents_folder> documents_;
    system_window_testing::QuietScenario scenario_;
    system_window_testing::RecordingShell shell_;
    std::unique_ptr<SaveFlow> saves_;
    std::unique_ptr<menu2::SystemFlows> flows_;
    int step_ = 0;
};

}  // namespace save_load_testing
