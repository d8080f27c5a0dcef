// The disguises drawn by the OpenGL device in an offscreen window (Mesa's
// software renderer): the black frame read back from the back buffer, and
// the question and the notepad over it as the dialogs' overlay draws them.
// DISGUISE_SHOTS=folder keeps the pictures for review.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/dialog_box.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "base/ports.h"
#include "device/device_owner.h"
#include "device/dialog/dialog_backends.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "platform/dialog/dialog_system.h"
#include "platform/image.h"
#include "platform/input_events.h"
#include "platform/png_writer.h"
#include "platform/window.h"
#include "shell/dialog_shell.h"
#include "shell/disguise.h"
#include "support/dialog_script.h"
#include "support/pixel_compare.h"
#include "support/temp_dir.h"

// LeakSanitizer's thread tracer crashes at exit with the software GL
// driver's threads about (as in the other pixel test programs); no leak is
// involved.
extern "C" int __lsan_is_turned_off() {
    return 1;
}

namespace disguise_pixels_test {

namespace {

namespace dlg = platform::dialog;
using testing_support::NearRgb;

// Opaque and far from both black and white, so the game's frame can't be mistaken for the black
// disguise or for the notepad's page.
constexpr std::uint32_t kGameColour = 0xFF3060A0u;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Every test gets a real device, an overlay for the dialogs and a disguise host wired to them. The
// host's questions about sound, titles and icons get fixed or inert answers, because only pixels
// are judged here.
class DisguisePixels : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 leaves a driver already chosen in the environment alone. The
        // variable has to be in place before the window system starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ResetShellState();
        Shell.ScreenWidth = kWidth;
        Shell.ScreenHeight = kHeight;
        std::string error;
        // A fatal failure here skips the test body, but TearDown still runs, so TearDown has to
        // cope with members that were never built.
        ASSERT_TRUE(platform::window::start(&error)) << error;
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        // A reference into the application's own parameters: filling `p` fills them in place, and
        // SetDevice below gets that same object.
        D3DPRESENT_PARAMETERS& p = g_D3DApplication->present_parameters;
        p = D3DPRESENT_PARAMETERS{};
        p.BackBufferWidth = kWidth;
        p.BackBufferHeight = kHeight;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = 1;
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        Shell.MainWindow = CreateMainWindow();
        ASSERT_NE(Shell.MainWindow, nullptr);
        D3DApp::SetMainWindow(Shell.MainWindow);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        device_ = g_D3DApplication->device;
        ComputeContentRect(kWidth, kHeight);
        Shell.ContentRectSet = true;

        // The point mapping is the identity, so a position in the main window's client area is
        // also the position the dialogs see. PressYes relies on this.
        overlay_ = std::make_unique<gfx::DialogOverlayBackend>(
            device_, Shell.MainWindow, [](dlg::point client) { return client; });
        settings_ = DefaultShellSettings();
        // The clock stands at 0 and the scale is 1, so neither elapsed time nor the machine's
        // display setting changes the picture.
        shell::DialogShellConfig config;
        config.settings = &settings_;
        config.clock = [] { return 0.0; };
        config.refresh_work_buffers = [] {};
        config.dpi_scale = [] { return 1.0f; };
        config.main_window = [] { return Shell.MainWindow; };
        config.backend = overlay_.get();
        dialogs_ = std::make_unique<shell::DialogShell>(config);

        shell::DisguiseEnv env;
        env.dialogs = dialogs_.get();
        env.main_window = [] { return Shell.MainWindow; };
        // Read through `this` at each call, so a test can change `windowed_` or `type_` between
        // toggles without building a new host. The setting's name is ignored: both display modes
        // get `type_`.
        env.windowed = [this] { return windowed_; };
        env.setting = [this](const char*) { return type_; };
        env.attenuation_cap = [] { return 0; };
        env.set_attenuation_cap = [](std::int32_t) {};
        env.music_ceiling = [] { return 10000; };
        env.set_music_ceiling = [](std::int32_t) {};
        env.music_volume = [] { return 10000; };
        env.music_set_volume = [](std::int32_t) {};
        env.music_pause = [](std::int32_t) {};
        env.enable_dialog_box = [](bool on) {
            return static_cast<std::int32_t>(EnableDialogBox(on));
        };
        env.product_title = [] { return std::u16string(u"Orbelle"); };
        env.window_title = [](void*) { return std::u16string(u"Orbelle"); };
        env.set_window_title = [](void*, const std::u16string&) {};
        env.swap_main_icon = [](std::int32_t icon) { return icon; };
        env.system_yes_no = [](void*, const std::u16string&, const std::u16string&) {
            return IDNO;
        };
        // `driver_` is empty until Follow is called, and calling an empty std::function throws,
        // hence the test.
        env.idle = [this] {
            if (driver_)
                driver_();
        };
        env.memo_path = [this] { return (memo_dir_.path() / "memo.txt").u16string(); };
        host_ = std::make_unique<shell::DisguiseHost>(std::move(env));
        // Clears the colour only and leaves depth as it is. This is how the host's black reaches
        // the real back buffer.
        host_->clear_target() = [this](std::uint32_t argb) {
            device_->Clear(0, nullptr, D3DCLEAR_TARGET, argb, 1.0f, 0);
        };
        // The hook captures the fixture, so TearDown must replace the hooks before the fixture is
        // gone.
        ShellHooks().frame.disguise_up.Set([this] { return host_->current() != nullptr; });
    }
    // Undoes SetUp from the top down: the host holds a plain pointer to the dialogs, the dialogs
    // hold one to the overlay, and the overlay was built on the device. Releasing the device
    // earlier would leave the overlay with a dangling pointer.
    void TearDown() override {
        host_.reset();
        dialogs_.reset();
        overlay_.reset();
        ShellHooks() = ShellHookSet{};
        ResetPortsForTesting();
        delete g_D3DApplication;
        D3DApp::SetMainWindow(nullptr);
        DestroyMainWindow();
        platform::window::stop();
        platform::input::testing::reset();
        ResetShellState();
        // Removes messages still queued, so that the next test in the same process doesn't start
        // with them.
        platform::window::message m;
        while (platform::window::peek_message(&m, true)) {
        }
    }

    // One frame of the game (the back buffer cleared to its colour), then
    // the disguise's after-draw when one is up; whether it is presented.
    bool Frame() {
        EXPECT_EQ(device_->BeginScene(), D3D_OK);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGameColour, 1.0f, 0);
        // Runs inside the scene and after the game's clear, so a disguise paints over the game.
        // Nothing is presented here: the result only reports the host's answer, and the back
        // buffer can still be read afterwards.
        const bool present = host_->AfterDraw();
        EXPECT_EQ(device_->EndScene(), D3D_OK);
        return present;
    }
    gfx::Image BackBuffer() {
        gfx::Image image;
        // A fatal assertion needs a void function, so a failed read is recorded here and the test
        // goes on with the image as it stands.
        EXPECT_EQ(device_->ReadBackBuffer(&image), D3D_OK);
        return image;
    }
    platform::image Overlay() {
        platform::image image;
        EXPECT_TRUE(overlay_->ReadPixels(&image));
        return image;
    }
    // Does nothing unless the variable is set. The pictures are only an aid, so the result of the
    // write has no say in the test.
    void Keep(const platform::image& image, const char* name) {
        if (const char* folder = std::getenv("DISGUISE_SHOTS")) {
            std::string error;
            platform::write_png(std::filesystem::path(folder) / name, image.width, image.height,
                                image.argb, false, &error);
        }
    }
    // The lambda is the way out when the script gives up: open questions are ended with No and the
    // notepad is destroyed, so the blocking loops return. The same driver serves the dialogs' own
    // loops through SetDriver and the host's idle calls through `driver_`.
    void Follow(dialog_testing::Script& script) {
        driver_ = script.Driver([this] {
            if (dlg::dialog_system* s = dialogs_->system()) {
                for (dlg::handle h : s->modal_stack())
                    s->end_dialog(h, IDNO);
                if (dlg::handle notepad = s->find_dialog(139))
                    s->destroy_window(notepad);
            }
        });
        dialogs_->SetDriver(driver_);
    }
    // Needs a dialog system to exist; Find checks for that first and gives null both without a
    // system and without the dialog.
    dlg::dialog_system& System() { return *dialogs_->system(); }
    dlg::handle Find(std::int32_t number) {
        return dialogs_->system() ? System().find_dialog(number) : nullptr;
    }
    // Needs the question to be up. A motion, a press and a release at the middle of the Yes button
    // go into the input queue, so the answer takes effect only when the loop reads them.
    void PressYes() {
        const dlg::rect r = System().screen_rect(System().item(Find(138), IDYES));
        const int x = (r.left + r.right) / 2;
        const int y = (r.top + r.bottom) / 2;
        platform::input::testing::push_mouse_motion(Shell.MainWindow, x, y, 0, 0);
        platform::input::testing::push_mouse_button(Shell.MainWindow, 1, true, x, y);
        platform::input::testing::push_mouse_button(Shell.MainWindow, 1, false, x, y);
    }

    // Pixels of `image` inside `r` near `colour`, as a share of all.
    static double Share(const platform::image& image, dlg::rect r, std::uint32_t colour,
                        int tolerance) {
        // The rectangle is clipped to the image first, so the share is of the pixels really looked
        // at, not of the rectangle's nominal area.
        int near = 0;
        int all = 0;
        for (int y = std::max(0, r.top); y < std::min<int>(r.bottom, image.height); ++y) {
            for (int x = std::max(0, r.left); x < std::min<int>(r.right, image.width); ++x) {
                ++all;
                near += NearRgb(image.at(x, y), colour, tolerance) ? 1 : 0;
            }
        }
        // An empty area gives 0.0 instead of dividing by zero, so a check for a large share fails
        // on it.
        return all == 0 ? 0.0 : static_cast<double>(near) / all;
    }

    ShellSettings settings_;
    // Borrowed from g_D3DApplication, which TearDown deletes; never released through this pointer.
    gfx::Device* device_ = nullptr;
    std::unique_ptr<gfx::DialogOverlayBackend> overlay_;
    std::unique_ptr<shell::DialogShell> dialogs_;
    std::unique_ptr<shell::DisguiseHost> host_;
    std::function<void()> driver_;
    testing_support::temp_dir memo_dir_;
    bool windowed_ = true;
    // 1 gives the black disguise; the notepad test sets 2.
    std::int32_t type_ = 1;
};

}  // namespace

TEST_F(DisguisePixels, FramesAreBlackWhileTheDisguiseIsUp) {
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(NearRgb(BackBuffer().At(10, 10), kGameColour, 2));
    ASSERT_TRUE(host_->ToggleDisguise());
    EXPECT_TRUE(Frame()) << "the black frame is presented";
    const gfx::Image black = BackBuffer();
    int off = 0;
    // Every seventh pixel each way is enough: at 320 by 200 that is 46 columns by 29 rows, 1334
    // samples.
    for (std::uint32_t y = 0; y < black.height; y += 7) {
        for (std::uint32_t x = 0; x < black.width; x += 7)
            off += NearRgb(black.At(x, y), kBlack, 2) ? 0 : 1;
    }
    EXPECT_EQ(off, 0);
    // End drops the disguise without a question, where a second ToggleDisguise would ask.
    host_->End();
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(NearRgb(BackBuffer().At(10, 10), kGameColour, 2));
}

TEST_F(DisguisePixels, TheQuestionShowsOverTheBlackFrame) {
    ASSERT_TRUE(host_->ToggleDisguise());
    ASSERT_TRUE(Frame());
    platform::image shot;
    dlg::rect where{};
    dialog_testing::Script script;
    script.When(
        "question", [this] { return Find(138) != nullptr; },
        [&] {
            // Draws the question before the pixels are read. The click comes last, because the
            // dialog must still be there for its rectangle to be taken.
            System().present();
            shot = Overlay();
            where = System().window_rect(Find(138));
            PressYes();
        });
    Follow(script);
    // The second toggle blocks in the question's loop, and the script's step runs inside it. True
    // means that Yes ended the disguise.
    EXPECT_TRUE(host_->ToggleDisguise());
    ASSERT_EQ(script.failure, "");
    ASSERT_EQ(shot.width, static_cast<std::uint32_t>(kWidth));
    Keep(shot, "disguise_question.png");
    // Black around the dialog, the dialog itself lit, its text on white.
    EXPECT_GT(Share(shot, {0, 0, kWidth, std::max(1, where.top)}, kBlack, 4), 0.99);
    // Where the strip above the dialog must be over 99% black, the dialog's own rectangle must be
    // less than half black.
    EXPECT_LT(Share(shot, where, kBlack, 4), 0.5);
}

TEST_F(DisguisePixels, TheNotepadCoversTheScreenInBothLooks) {
    // With the notepad a single ToggleDisguise raises it, runs its loop and returns once it is put
    // away.
    type_ = 2;
    for (bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "windowed look" : "full-screen look");
        windowed_ = windowed;
        // Puts the game's colour in the back buffer first; otherwise its absence below would prove
        // nothing.
        Frame();
        platform::image shot;
        dialog_testing::Script script;
        script
            .When(
                "notepad", [this] { return Find(139) != nullptr; },
                [&] { platform::input::testing::push_text(Shell.MainWindow, "Groceries: milk"); })
            .Then("drawn",
                  [&] {
                      // The picture is taken in a later step than the typing, so the loop can take
                      // the text from the queue in between.
                      System().present();
                      shot = Overlay();
                      platform::input::testing::push_key("F1", true, false, false,
                                                         Shell.MainWindow);
                  })
            .When(
                "question", [this] { return Find(138) != nullptr; }, [this] { PressYes(); });
        Follow(script);
        EXPECT_TRUE(host_->ToggleDisguise());
        ASSERT_EQ(script.failure, "");
        ASSERT_EQ(shot.width, static_cast<std::uint32_t>(kWidth));
        Keep(shot, windowed ? "disguise_notepad_window.png" : "disguise_notepad_full.png");
        // The edit's white page fills most of the screen; the game's colour
        // is gone.
        EXPECT_GT(Share(shot, {0, 0, kWidth, kHeight}, 0xFFFFFFFFu, 8), 0.5);
        // Of 64000 pixels fewer than 1280 may be near the game's colour.
        EXPECT_LT(Share(shot, {0, 0, kWidth, kHeight}, kGameColour, 8), 0.02);
        // Whatever this look did to the main window, the next pass starts with it shown.
        platform::window::show_window(Shell.MainWindow, SW_SHOW);
    }
}

}  // namespace disguise_pixels_test
