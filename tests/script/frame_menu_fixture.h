#pragma once

// Frame menu and balloon tests: the device owner on the recording back end,
// a temporary program folder for the frame pictures, "balloon" and
// "mainFrame", an input object with a hand-set snapshot, a pointer the test
// moves, and menus whose callbacks record their events.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cursor.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "base/files/file_kinds.h"
#include "base/text/font_descriptions.h"
#include "device/input/input_devices.h"
#include "device/owner_fixture.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_image_cache.h"
#include "platform/win32_input.h"
#include "platform/window.h"
#include "script/menus/balloon.h"
#include "script/menus/frame_menu.h"
#include "script/menus/main_frame.h"
#include "script/menus/select_menu.h"
#include "script/scenario_choices.h"
#include "script/state/scenario_state.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"

namespace frame_menu_testing {

struct Event {
    std::int32_t event;
    std::intptr_t argument;
    friend bool operator==(const Event&, const Event&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "{" << e.event << ", " << e.argument << "}";
}

class TestPointer : public PointerPort {
public:
    bool Position(POINT* at) override {
        *at = where;
        return inside;
    }
    void MoveTo(POINT at) override {
        where = at;
        moves.push_back(at);
    }
    POINT where{-1000, -1000};
    bool inside = true;
    std::vector<POINT> moves;
};

// A menu's events, and what its callback answers. The record is shared with
// the callbacks, so menus that outlive the test's recorder (the fixture
// deletes them) still have somewhere to report.
struct Recorder {
    using Answer = std::function<std::int32_t(CMenu&, std::int32_t, std::intptr_t)>;
    struct Data {
        std::vector<Event> events;
        Answer answer;  // absent: 0
    };
    std::shared_ptr<Data> data = std::make_shared<Data>();
    std::vector<Event>& events = data->events;
    Answer& answer = data->answer;

    Recorder() = default;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    // The answer is dropped with the test's recorder: what it captured is
    // gone too.
    ~Recorder() { data->answer = nullptr; }

    MenuCallback Callback() {
        return [data = data](CMenu& menu, std::int32_t event, std::intptr_t argument, void*) {
            data->events.push_back(Event{event, argument});
            return data->answer ? data->answer(menu, event, argument) : 0;
        };
    }
    std::vector<std::int32_t> Numbers() const {
        std::vector<std::int32_t> out;
        for (const Event& e : events)
            out.push_back(e.event);
        return out;
    }
    // The events other than the per-frame and drawing ones.
    std::vector<Event> Significant() const {
        std::vector<Event> out;
        for (const Event& e : events) {
            if (e.event != kMenuFrame && e.event != kMenuBeforeDraw && e.event != kMenuDrawRow &&
                e.event != kMenuAfterDraw && e.event != kMenuOverlay)
                out.push_back(e);
        }
        return out;
    }
};

// A choice replay the test turns on and off.
class ScriptedReplay : public ChoiceReplay {
public:
    bool Replaying() override { return replaying; }
    bool replaying = false;
};

class FrameMenuTest : public device_testing::OwnerTest {
public:
    // The interface font as the program has it before the device exists
    // (the tests run no start-up).
    static FontSpec TestFont() {
        FontSpec font = (*GetMonospaceFontSpec())[0];
        font.logfont.lfHeight = 25;
        return font;
    }

protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
        saved_settings_ = Settings;
        Settings = DefaultShellSettings();
        Shell.ScreenWidth = 1280;
        Shell.ScreenHeight = 720;
        Shell.ScreenScale = 1.0;
        Shell.ContentRect = RECT{0, 0, 1280, 720};
        Shell.InterfaceFontHeight = 25;
        D3D_ClearImageCache();
        ASSERT_TRUE(GDIPLUS::Initialize());
        ResetFrameMenusForTesting();
        ResetChoiceMenuForTesting();
        FrameMenuGlobals().metrics_read = true;  // no file unless a test asks
        Cursor().pointer = &pointer_;
        input_ = std::make_unique<DIApplication>();
        input_->repeat_delay = 0.5;
        input_->repeat_interval = 0.1;
        input_->wheel_delta = 120;
        input_->wheel_half_step = 60;
        input_->wheel_restart = 59;
        g_DIApplication = input_.get();
    }
    void TearDown() override {
        ResetChoiceMenuForTesting();
        ChoiceMenuGlobals() = ChoiceMenuState{};
        ResetFrameMenusForTesting();
        FrameMenuGlobals().neighbours = FrameMenuNeighbours{};
        Cursor().pointer = nullptr;
        CancelCursorGlide();
        g_DIApplication = nullptr;
        input_.reset();
        D3D_ClearImageCache();
        DestroyAllFonts();
        Settings = saved_settings_;
        OwnerTest::TearDown();
    }

    // A menu at the top-left corner (x 100, y 100) with `rows` rows of
    // height `row_height`, showing `shown` rows, opened with `flags`.
    CMenu* MakeMenu(Recorder& recorder, int rows, std::int32_t row_height = 30,
                    std::int32_t shown = kMenuAuto, std::uint32_t flags = kMenuNoInputLock) {
        CMenu* menu = OpenMenu(recorder, row_height, flags);
        for (int i = 0; i < rows; ++i) {
            MenuItem item;
            item.text = u"Row " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
            item.value = i;
            menu->AddItem(item);
        }
        menu->x = 100;
        menu->requested_height = shown == kMenuAuto ? kMenuAuto : shown * row_height;
        menu->UpdateLayout();
        recorder.events.clear();
        return menu;
    }

    // A new menu opened at y 100 with the test font.
    CMenu* OpenMenu(Recorder& recorder, std::int32_t row_height = 30,
                    std::uint32_t flags = kMenuNoInputLock) {
        auto* menu = new CMenu();
        EXPECT_EQ(menu->Open(100, row_height, recorder.Callback(), nullptr, flags), menu);
        EXPECT_EQ(menu->SetFont(TestFont()), S_OK);
        return menu;
    }

    // Writes a PNG of `width` x `height` in one colour into the program
    // folder ('/' separated).
    void WritePicture(const std::string& relative, std::uint32_t width, std::uint32_t height,
                      std::uint32_t argb) {
        const image_testing::Bytes bytes =
            image_testing::PngBytes(image_testing::Solid(width, height, argb), true);
        tree_.Write(relative, std::string(bytes.begin(), bytes.end()));
    }
    void WriteFile(const std::string& relative, const std::vector<std::uint8_t>& bytes) {
        tree_.Write(relative, std::string(bytes.begin(), bytes.end()));
    }
    std::u16string ProgramPath(const std::u16string& relative) const {
        return tree_.Program() + relative;
    }

    // One update with the current input; the snapshot then becomes the
    // previous one.
    void Update(double dt = 1.0 / 60) {
        UpdateMenus(dt);
        std::copy(std::begin(input_->keys), std::end(input_->keys), input_->previous_keys);
        input_->previous_mouse_state = input_->mouse_state;
        input_->previous_pad = input_->pad;
        input_->mouse_state.wheel = 0;
    }
    void Key(std::uint32_t vk, bool down) { input_->keys[vk] = down ? 0x80 : 0; }
    void Button(int index, bool down) { input_->mouse_state.buttons[index] = down ? 0x80 : 0; }

    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const std::u16string& line : LogLines()) {
            std::string narrow;
            for (char16_t c : line)
                narrow += c < 0x80 ? static_cast<char>(c) : '?';
            out.push_back(narrow);
        }
        return out;
    }

    file_testing::FileTree tree_{"en-US"};
    TestPointer pointer_;
    std::unique_ptr<DIApplication> input_;
    ShellSettings saved_settings_;
};

}  // namespace frame_menu_testing
