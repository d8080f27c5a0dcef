/*
 * Puts a menu test in full control of time, input, pointer and drawing, so that the widget system
 * runs frame by frame without a real shell. MenuTest's SetUp first builds the device, then swaps
 * in a tick counter, a shell port and an input object that all live in the fixture; TearDown takes
 * them out again before the fixture goes. A test changes the snapshot, pointer or ticks, calls
 * Frame, and reads what the widgets and the shell fake recorded. Widgets created through Make
 * write to one shared journal, which makes the order of draws, inputs and focus changes between
 * widgets comparable.
 */
#pragma once

// The menu framework's tests: the device owner on the recording back end,
// an input object of the test's own with a hand-set snapshot, a clock the
// test moves, the pointer, pointer shape and balloon maker as fakes, and a
// widget that records what reaches it.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings.h"
#include "base/clock.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/input/input_devices.h"
#include "device/owner_fixture.h"
#include "menu/menu2/menu_globals.h"
#include "menu/menu2/menu_ports.h"
#include "menu/menu2/widgets.h"
#include "support/port_swap.h"

namespace menu_testing {

// A balloon that counts its draws.
class FakeBalloon : public menu2::CBalloonBase {
public:
    FakeBalloon(std::u16string text, std::int32_t x, std::int32_t y, int* draws)
        : text(std::move(text)), x(x), y(y), draws_(draws) {}
    void Draw() override { ++*draws_; }

    std::u16string text;
    std::int32_t x;
    std::int32_t y;

private:
    // Points at a counter owned by the maker of the balloon, so the count survives the balloon;
    // the counter must outlive it.
    int* draws_;
};

// Holds the event by value, so a test can look at it long after the HandleInput call has returned.
struct Received {
    menu2::EventRecord event;
    std::uint32_t inFlags;
};

class TestWidget : public menu2::CWidget, public menu2::CHasChangeMouseCursor {
public:
    // A null journal is allowed: the text entries are then skipped, while received and warps still
    // fill.
    TestWidget(std::string name, std::vector<std::string>* journal, std::uint32_t kind = 0)
        : CWidget(0.0f, 0.0f), name(std::move(name)), journal_(journal), kind_(kind) {}

    // The entry is written before the callback runs, so whatever onDraw adds to the journal comes
    // after it. A widget named "a" adds "a mask" for the stencil pass and "a draw" otherwise.
    void Draw(bool stencilPass) override {
        if (journal_)
            journal_->push_back(name + (stencilPass ? " mask" : " draw"));
        if (onDraw)
            onDraw(stencilPass);
    }
    // The event is recorded before onInput is called, so the handler finds it as the last element
    // of received. A set onInput decides the answer alone; result counts only without one.
    std::uint32_t HandleInput(const menu2::EventRecord& event, std::uint32_t inFlags) override {
        received.push_back(Received{event, inFlags});
        if (journal_)
            journal_->push_back(name + " input");
        if (onInput)
            return onInput(event, inFlags);
        return result;
    }
    bool WarpPointer(bool immediate, bool force) override {
        warps.push_back({immediate, force});
        return warpResult;
    }
    void OnFocusChanged(bool hasFocus) override {
        if (journal_)
            journal_->push_back(name + (hasFocus ? " focus" : " blur"));
    }
    bool WantsLongCancel() const override { return wantsLongCancel; }
    std::uint32_t KindTag() const override { return kind_; }

    // Ids of the events received, in order.
    std::vector<std::int32_t> Ids() const {
        std::vector<std::int32_t> ids;
        for (const Received& r : received)
            ids.push_back(r.event.id);
        return ids;
    }

    std::string name;
    std::vector<Received> received;
    std::vector<std::pair<bool, bool>> warps;
    std::function<void(bool)> onDraw;
    std::function<std::uint32_t(const menu2::EventRecord&, std::uint32_t)> onInput;
    std::uint32_t result = 0;
    bool warpResult = false;
    bool wantsLongCancel = false;

private:
    std::vector<std::string>* journal_;
    std::uint32_t kind_;
};

// The shell's menu port with the test's pointer, pointer shapes and
// balloons; the trailing substitution is the shell's unless a test sets it.
class FakeMenuShell final : public menu2::ShellMenuPort {
public:
    // The coordinates are written even when active is false, so a caller has to go by the return
    // value.
    bool Pointer(std::int32_t* x, std::int32_t* y) override {
        *x = pointer_x;
        *y = pointer_y;
        return active;
    }
    void SetCursorShape(std::int32_t shape) override { shapes.push_back(shape); }
    // Answers the last shape set, or 1 while none has been: after shapes 3 and 5 it gives 5.
    std::int32_t CursorShape() override { return shapes.empty() ? 1 : shapes.back(); }
    menu2::BalloonPtr MakeBalloon(const std::u16string& text, std::int32_t x, std::int32_t y,
                                  const menu2::SBalloonStyle&) override {
        ++balloons_made;
        // Each balloon adds to the same balloon_draws, which ties its life to this object: it must
        // not be drawn after the shell fake is gone.
        return std::make_unique<FakeBalloon>(text, x, y, &balloon_draws);
    }
    bool TrailingSubstitution() override {
        return trailing ? trailing() : ShellMenuPort::TrailingSubstitution();
    }

    bool active = true;
    std::int32_t pointer_x = 10;
    std::int32_t pointer_y = 20;
    std::vector<std::int32_t> shapes;
    int balloons_made = 0;
    int balloon_draws = 0;
    std::function<bool()> trailing;
};

class MenuTest : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // that getenv gave. An unset variable leaves old_config_ empty, and TearDown then unsets
        // it instead of setting an empty text.
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            old_config_ = old;
        setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
        saved_settings_ = Settings;
        menu2::ResetMenuGlobalsForTesting();
        HighResolutionClockSource clock;
        // The callback captures the fixture, so TearDown has to reset the clock before the fixture
        // is destroyed.
        clock.counter = [this](std::int64_t& ticks) {
            ticks = ticks_;
            return true;
        };
        // One tick is a microsecond, which is the scale SetTime converts to.
        clock.frequency = 1000000;
        SetHighResolutionClockSourceForTesting(clock);
        GetHighResolutionTime();  // the clock's origin: 0 s

        port_testing::ReplacePort<menu2::MenuShellPort>(&shell_);

        input_ = std::make_unique<DIApplication>();
        input_->repeat_delay = 0.5;
        input_->repeat_interval = 0.1;
        input_->wheel_delta = 120;
        input_->wheel_half_step = 60;
        input_->wheel_restart = 59;
        // The global is a plain pointer; input_ keeps ownership, and TearDown clears the global
        // before it frees the object.
        g_DIApplication = input_.get();
    }
    void TearDown() override {
        // The fixture's references go first, while the port, the input object and the menu globals
        // are still in place for any widget destroyed here.
        widgets_.clear();
        // The installed port is the member shell_, so it must be taken out before the fixture
        // ends.
        InstallPort<menu2::MenuShellPort>(nullptr);
        g_DIApplication = nullptr;
        input_.reset();
        menu2::ResetMenuGlobalsForTesting();
        ResetHighResolutionClockForTesting();
        Settings = saved_settings_;
        if (old_config_)
            setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        OwnerTest::TearDown();
    }

    gfx::Device* Device() { return g_D3DApplication->device; }
    // The starting value makes a read that wrote nothing easy to recognise; a failed call is
    // reported by EXPECT_EQ and the function still returns.
    std::uint32_t RenderState(D3DRENDERSTATETYPE state) {
        std::uint32_t value = 0xDEADBEEFu;
        EXPECT_EQ(Device()->GetRenderState(state, &value), D3D_OK);
        return value;
    }
    std::uint32_t SamplerState(D3DSAMPLERSTATETYPE type) {
        std::uint32_t value = 0xDEADBEEFu;
        EXPECT_EQ(Device()->GetSamplerState(0, type, &value), D3D_OK);
        return value;
    }

    menu2::CWidgets& Widgets() { return menu2::CWidgets::GetInstance(); }

    // The fixture keeps a reference of its own until TearDown, so a widget stays alive even if the
    // test drops the returned pointer.
    std::shared_ptr<TestWidget> Make(const std::string& name, std::uint32_t kind = 0) {
        auto w = std::make_shared<TestWidget>(name, &journal_, kind);
        widgets_.push_back(w);
        return w;
    }

    // One frame as the shell runs it: update, draw, frame serial.
    void Frame(double dt = 1.0 / 60) {
        Widgets().Update(dt);
        Widgets().Draw();
        Widgets().AdvanceFrameSerial();
    }

    // Adding 0.5 rounds to the nearest tick, since the cast cuts off the fraction: 1.0000007 s
    // gives 1000001.2 and so 1000001 ticks. This works for times from zero up.
    void SetTime(double seconds) { ticks_ = static_cast<std::int64_t>(seconds * 1000000.0 + 0.5); }

    // These three write straight into the input snapshot, with 0x80 as the pressed bit. The state
    // holds over later frames until a test releases it.
    void Key(std::uint32_t vk, bool down) { input_->keys[vk] = down ? 0x80 : 0; }
    void PadButton(int index, bool down) { input_->pad.joy.rgbButtons[index] = down ? 0x80 : 0; }
    void MouseButton(int index, bool down) { input_->mouse_state.buttons[index] = down ? 0x80 : 0; }

    std::vector<std::string> journal_;
    std::vector<std::shared_ptr<TestWidget>> widgets_;
    std::unique_ptr<DIApplication> input_;
    std::int64_t ticks_ = 0;
    FakeMenuShell shell_;
    // These names are references into shell_, which is declared above them because members are
    // initialised in the order of declaration.
    bool& active_ = shell_.active;
    std::int32_t& pointer_x_ = shell_.pointer_x;
    std::int32_t& pointer_y_ = shell_.pointer_y;
    std::vector<std::int32_t>& shapes_ = shell_.shapes;
    int& balloons_made_ = shell_.balloons_made;
    int& balloon_draws_ = shell_.balloon_draws;
    ShellSettings saved_settings_;
    std::optional<std::string> old_config_;
};

}  // namespace menu_testing
