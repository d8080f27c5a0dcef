// The dialogs drawn with Dear ImGui, headless (SDL's offscreen driver and
// Mesa's software renderer): over the device's last frame and in a window
// of their own, read back and compared with tolerance; and one scripted
// run giving the same messages on the drawing and the headless back end.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/dialog/dialog_backends.h"
#include "device/gfx/backend.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gl_backend.h"
#include "device/gfx/present_rules.h"
#include "platform/dialog/dialog_backend.h"
#include "platform/dialog/dialog_system.h"
#include "platform/input_events.h"
#include "platform/window.h"
#include "support/dialog_script.h"
#include "support/pixel_compare.h"

namespace dialog_drawing_test {

namespace dlg = platform::dialog;
using dlg::control_kind;
using dlg::control_template;
using dlg::units;
namespace style = dlg::style;

// Renders one small dialog and checks the picture by sampling pixels at places worked out from the
// dialog system's own rectangles, so no test holds a fixed control position. Panel supplies the
// template and ExpectPanel the checks that the drawing tests share. Such a test creates the
// dialog, changes its controls, calls present and then reads the pixels back, in that order.
// ScriptedRun instead feeds input events to a modal dialog and returns the recorded messages, so
// that two back ends can be compared entry by entry.
constexpr std::uint32_t kStop = style::visible | style::tab_stop;
// The fixed style's colours (Dear ImGui's light colours).
constexpr std::uint32_t kWindowBackground = 0xFFF0F0F0;
constexpr std::uint32_t kCaption = 0xFFD1D1D1;
constexpr std::uint32_t kCheckMark = 0xFF4296FA;
// The window back end's own background.
constexpr std::uint32_t kDesk = 0xFF595E66;

// The numbers here are used again further down: 10, 11 and 12 pick the check box, the field and
// the label in the tests, and 920 is searched for in the recorded trace.
dlg::dialog_template Panel() {
    dlg::dialog_template t;
    t.number = 920;
    t.caption = u"Panel";
    t.units = units(0, 0, 160, 90);
    // The label is the one control without a tab stop. The lower right corner stays free, since
    // Cancel ends at 106 + 46 = 152 of 160 across and 70 + 14 = 84 of 90 down; ExpectPanel samples
    // the background there.
    t.controls = {
        control_template{10, control_kind::check_box, units(8, 8, 80, 12), kStop, u"Check"},
        control_template{11, control_kind::edit, units(8, 26, 100, 14), kStop, u""},
        control_template{12, control_kind::label, units(8, 46, 140, 12), style::visible,
                         u"A label with some text"},
        control_template{IDOK, control_kind::button, units(56, 70, 46, 14),
                         kStop | style::default_button, u"OK"},
        control_template{IDCANCEL, control_kind::button, units(106, 70, 46, 14), kStop, u"Cancel"},
    };
    return t;
}

std::uint32_t At(const platform::image& image, int x, int y) {
    return image.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
}

// Pixels in `r` darker than half grey: text.
int DarkPixels(const platform::image& image, const dlg::rect& r) {
    // The green byte stands in for brightness, and the right and bottom edges are left out. The
    // window background has green 0xF0 = 240 and the check mark 0x96 = 150, so neither counts as
    // dark.
    int dark = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const std::uint32_t p = At(image, x, y);
            if (((p >> 8) & 0xFF) < 128)
                ++dark;
        }
    }
    return dark;
}

// Works like DarkPixels but matches a colour, with a tolerance of 24 where the flat areas are
// compared with 8 or 2.
int PixelsNear(const platform::image& image, const dlg::rect& r, std::uint32_t colour) {
    int near = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x)
            near += testing_support::NearRgb(At(image, x, y), colour, 24) ? 1 : 0;
    }
    return near;
}

// Starts the window layer before a test and stops it afterwards. Derived tests make their own back
// end and must let go of it before TearDown runs, which the scopes of their locals see to.
class DialogDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already chosen in the environment. The variable has
        // to be set before the window layer starts, because SDL looks at it when its video part is
        // initialised.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        ASSERT_TRUE(platform::window::start(&error)) << error;
    }
    void TearDown() override {
        // Messages still waiting are taken off and the test input state is reset before the layer
        // stops, so that nothing queued by one test reaches the next.
        platform::window::message m;
        while (platform::window::peek_message(&m, true)) {
        }
        platform::input::testing::reset();
        platform::window::stop();
    }

    // What every drawing shows: the dialog's client area, caption, label
    // text and checked box.
    void ExpectPanel(const dlg::dialog_system& system, dlg::handle d,
                     const platform::image& image) {
        // Three pixels in from the exclusive right and bottom edges is still inside the client
        // area and clear of the controls.
        const dlg::rect client = system.screen_rect(d);
        EXPECT_TRUE(testing_support::NearRgb(At(image, client.right - 3, client.bottom - 3),
                                             kWindowBackground, 8))
            << std::hex << At(image, client.right - 3, client.bottom - 3);
        const dlg::rect caption = system.caption_rect(d);
        EXPECT_TRUE(testing_support::NearRgb(
            At(image, caption.left + caption.width() / 2, caption.top + 2), kCaption, 8));
        EXPECT_GT(DarkPixels(image, system.screen_rect(system.item(d, 12))), 30) << "its text";
        // The caller must have checked item 10 before present(), or there is no mark to find.
        EXPECT_GT(PixelsNear(image, system.screen_rect(system.item(d, 10)), kCheckMark), 3)
            << "the check mark";
    }
};

TEST_F(DialogDrawing, OverTheDeviceTheDialogLiesOnTheLastFrame) {
    gfx::Direct3D* d3d = nullptr;
    ASSERT_EQ(gfx::OpenGlEntryPoints().Create9Ex(D3D_SDK_VERSION, &d3d), D3D_OK);
    D3DPRESENT_PARAMETERS params = gfx::WindowedPresentParameters(640, 400);
    gfx::Device* device = nullptr;
    ASSERT_EQ(d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                  &params, nullptr, &device),
              D3D_OK);
    // The game's last frame: red, with a blue band at the top.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    // Rows 0 to 19 are blue, which also settles the row order. In an upside-down picture the band
    // would fill rows 380 to 399, and both samples below, at rows 380 and 5, would show the wrong
    // colour.
    const D3DRECT band{0, 0, 640, 20};
    ASSERT_EQ(device->Clear(1, &band, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->PresentEx(0), D3D_OK);
    {
        // The inner block ends the overlay's life before the device is released. Within it the
        // system is declared after the back end it refers to, and so is destroyed first.
        auto backend = std::make_unique<gfx::DialogOverlayBackend>(device, nullptr, nullptr);
        EXPECT_EQ(backend->screen_size(), (dlg::size{640, 400}));
        dlg::dialog_system system(*backend, {});
        const dlg::handle d = system.create_dialog(Panel(), nullptr, {}, 0);
        system.check_button(d, 10, BST_CHECKED);
        system.present();
        // Drawn again: the kept frame comes back under it, nothing piles up.
        system.move_window(d, {20, 40});
        system.present();
        platform::image image;
        ASSERT_TRUE(backend->ReadPixels(&image));
        ASSERT_EQ(image.width, 640u);
        EXPECT_TRUE(testing_support::NearRgb(At(image, 600, 380), 0xFFFF0000, 2)) << "the frame";
        EXPECT_TRUE(testing_support::NearRgb(At(image, 600, 5), 0xFF0000FF, 2))
            << "the frame, its top row first";
        ExpectPanel(system, d, image);
        // The sample lies 20 pixels beyond the lower right corner of the moved dialog, on ground
        // the first drawing covered. Red there means the kept frame was put back before the second
        // drawing.
        const dlg::rect outer = system.window_rect(d);
        EXPECT_TRUE(
            testing_support::NearRgb(At(image, outer.right + 20, outer.bottom + 20), 0xFFFF0000, 2))
            << "where the dialog was first";
        system.destroy_window(d);
    }
    device->Release();
    d3d->Release();
}

TEST_F(DialogDrawing, AFrameTheGameDrewUnderTheDialogIsKeptInsteadOfTheFirst) {
    gfx::Direct3D* d3d = nullptr;
    ASSERT_EQ(gfx::OpenGlEntryPoints().Create9Ex(D3D_SDK_VERSION, &d3d), D3D_OK);
    D3DPRESENT_PARAMETERS params = gfx::WindowedPresentParameters(640, 400);
    gfx::Device* device = nullptr;
    ASSERT_EQ(d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                  &params, nullptr, &device),
              D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->PresentEx(0), D3D_OK);
    {
        // Declared before the back end because the function given to FollowFrames holds a
        // reference to it.
        std::uint32_t frames = 1;
        auto backend = std::make_unique<gfx::DialogOverlayBackend>(device, nullptr, nullptr);
        backend->FollowFrames([&frames] { return frames; });
        dlg::dialog_system system(*backend, {});
        const dlg::handle d = system.create_dialog(Panel(), nullptr, {}, 0);
        system.check_button(d, 10, BST_CHECKED);
        system.present();
        // Reads the picture anew at a point the dialog does not cover. EXPECT is used because the
        // lambda returns a value, and a failing ASSERT would need a plain return.
        const auto corner = [&] {
            platform::image image;
            EXPECT_TRUE(backend->ReadPixels(&image));
            return At(image, 600, 380);
        };
        EXPECT_TRUE(testing_support::NearRgb(corner(), 0xFFFF0000, 2));
        // The game draws a green frame and presents it.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->PresentEx(0), D3D_OK);
        // The count goes up after the present, so by the next system.present() the back end can
        // tell that the device holds a newer frame than the one it kept.
        ++frames;
        system.move_window(d, {30, 30});
        system.present();
        EXPECT_TRUE(testing_support::NearRgb(corner(), 0xFF00FF00, 2)) << "the new frame";
        // Drawn again without a frame of the game: the kept frame stays, and
        // the dialog is not drawn over its old place.
        const dlg::rect before = system.window_rect(d);
        system.move_window(d, {200, 200});
        system.present();
        platform::image image;
        ASSERT_TRUE(backend->ReadPixels(&image));
        EXPECT_TRUE(
            testing_support::NearRgb(At(image, before.left + 5, before.top + 5), 0xFF00FF00, 2))
            << "where the dialog was";
        ExpectPanel(system, d, image);
        system.destroy_window(d);
    }
    device->Release();
    d3d->Release();
}

TEST_F(DialogDrawing, InAWindowOfItsOwnTheDialogIsDrawnOnTheDesk) {
    gfx::DialogWindowBackend backend(u"Dialogs", {480, 320});
    ASSERT_TRUE(backend.ok()) << backend.error();
    // Asked for ahead of the drawing, since the pixels are read after present() has finished.
    backend.KeepPixels(true);
    dlg::dialog_system system(backend, {});
    const dlg::handle d = system.create_dialog(Panel(), nullptr, {}, 0);
    system.check_button(d, 10, BST_CHECKED);
    // The template leaves this field empty, so the dark pixels counted in it at the end stand for
    // this text.
    system.set_item_text(d, 11, u"Typed");
    system.present();
    platform::image image;
    ASSERT_TRUE(backend.ReadPixels(&image));
    ASSERT_EQ(image.width, 480u);
    EXPECT_TRUE(testing_support::NearRgb(At(image, 2, 2), kDesk, 2)) << std::hex << At(image, 2, 2);
    ExpectPanel(system, d, image);
    EXPECT_GT(DarkPixels(image, system.screen_rect(system.item(d, 11))), 10) << "the field's text";
    system.destroy_window(d);
}

// One run: check the box, type into the field, press OK.
std::vector<dlg::trace_entry> ScriptedRun(dlg::backend& backend) {
    // Declared before the system, whose trace callback appends to it by reference, and returned
    // once the modal run is over.
    std::vector<dlg::trace_entry> trace;
    dlg::dialog_system system(backend, {});
    system.set_trace([&](const dlg::trace_entry& e) { trace.push_back(e); });
    void* window = backend.input_window();
    // Stays null until WM_INITDIALOG delivers the handle. The lambdas capture it by reference, so
    // they see the real dialog when the script runs them inside run_modal.
    dlg::handle form = nullptr;
    auto centre = [&](std::int32_t id) {
        const dlg::rect r = system.screen_rect(system.item(form, id));
        return dlg::point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    auto click = [&](std::int32_t id) {
        const dlg::point p = centre(id);
        // The pointer is moved to the control first, then the button goes down and up at the same
        // point, as with a real click.
        platform::input::testing::push_mouse_motion(window, p.x, p.y, 0, 0);
        platform::input::testing::push_mouse_button(window, 1, true, p.x, p.y);
        platform::input::testing::push_mouse_button(window, 1, false, p.x, p.y);
    };
    dialog_testing::Script script;
    // Each later step waits for the visible effect of the one before, because pushed input takes
    // effect only when the modal loop handles it. Typing, for example, waits until field 11 has
    // the focus.
    script.Then("check", [&] { click(10); })
        .When(
            "checked", [&] { return system.is_checked(form, 10) == BST_CHECKED; },
            [&] { click(11); })
        .When(
            "focused", [&] { return system.id_of(system.focus()) == 11; },
            [&] { platform::input::testing::push_text(window, "abc"); })
        .When(
            "typed", [&] { return system.item_text(form, 11) == u"abc"; }, [&] { click(IDOK); });
    // The function passed to Driver ends the open modal dialogs with -2, so that run_modal can
    // return; the check for IDOK then fails instead of the test hanging.
    system.set_driver(script.Driver([&] {
        for (dlg::handle h : system.modal_stack())
            system.end_dialog(h, -2);
    }));
    const std::intptr_t result = system.run_modal(
        Panel(), nullptr,
        [&](dlg::handle h, std::uint32_t m, std::uintptr_t wp, std::intptr_t) -> std::intptr_t {
            if (m == WM_INITDIALOG)
                form = h;
            // The low word of WM_COMMAND's wParam is the control's number. Returning 1 marks the
            // message as handled, and 0 leaves it to the default handling.
            if (m == WM_COMMAND && (wp & 0xFFFF) == IDOK) {
                system.end_dialog(h, IDOK);
                return 1;
            }
            return 0;
        },
        0);
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(script.finished()) << script.failure;
    return trace;
}

TEST_F(DialogDrawing, OneScriptedRunGivesTheSameMessagesOnBothBackEnds) {
    // Both back ends get a 640 by 480 screen, so that the dialog and the clicks worked out from it
    // land in the same places.
    gfx::DialogWindowBackend drawn(u"Dialogs", {640, 480});
    ASSERT_TRUE(drawn.ok()) << drawn.error();
    const std::vector<dlg::trace_entry> on_drawn = ScriptedRun(drawn);

    platform::window::create_params params;
    // This window is neither shown nor drawn on; it serves as the target of the pushed input. It
    // must outlive the headless run and is destroyed right after it.
    params.visible = false;
    params.drawable = false;
    std::string error;
    void* input = platform::window::create_window(
        params, [](void*, std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }, &error);
    ASSERT_NE(input, nullptr) << error;
    dlg::headless_backend headless(input, {640, 480});
    const std::vector<dlg::trace_entry> on_headless = ScriptedRun(headless);
    platform::window::destroy_window(input);

    // Two empty traces would compare equal, so an empty one is ruled out first.
    ASSERT_FALSE(on_drawn.empty());
    EXPECT_EQ(on_drawn, on_headless);
    std::string drawn_text;
    for (const dlg::trace_entry& e : on_drawn)
        drawn_text += dlg::to_string(e) + "\n";
    // Dialog 920 received WM_COMMAND, 0x0111, with wParam 1, which is IDOK. This shows that the
    // equal traces really contain the closing click.
    EXPECT_NE(drawn_text.find("920 0x0111 1 1"), std::string::npos) << drawn_text;  // OK
}

}  // namespace dialog_drawing_test
