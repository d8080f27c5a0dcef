#pragma once

// The dialog layer's drawing back ends (platform/dialog/dialog_backend.h),
// both drawn by Dear ImGui (device/dialog/dialog_painter.h):
//
//  - DialogOverlayBackend draws the dialogs over the device's picture: the
//    back buffer's last frame is kept when the back end first draws, and
//    every later drawing puts that frame back before the dialogs go over it
//    and presents. The game's time stands still meanwhile (the dialogs are
//    shown inside EnableDialogBox), so the frame stays what it was. Input
//    comes from the main window, whose client points map onto the back
//    buffer as the device shows it.
//
//  - DialogWindowBackend draws into an SDL window of its own with an OpenGL
//    context of its own, for dialogs shown before the device exists; input
//    comes from that window.
//
// Both must be destroyed on the thread that drew with them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/dialog/dialog_backend.h"
#include "platform/image.h"

namespace gfx {

class Device;
class DialogPainter;

class DialogOverlayBackend final : public platform::dialog::backend {
public:
    // `window`: the main window; `to_back_buffer`: its client points in
    // back-buffer pixels. The device must outlive the back end.
    DialogOverlayBackend(
        Device* device, void* window,
        std::function<platform::dialog::point(platform::dialog::point)> to_back_buffer);
    ~DialogOverlayBackend() override;

    void* input_window() override { return window_; }
    platform::dialog::point to_screen(platform::dialog::point client) override;
    platform::dialog::size screen_size() override;
    void present(platform::dialog::dialog_system& system) override;

    // The back buffer as last presented (0xAARRGGBB, top row first); false
    // when it cannot be read.
    bool ReadPixels(platform::image* out);
    // The count of the game's drawn frames: when it moved since the last
    // drawing, the game drew a new frame into the back buffer, which is kept
    // under the dialogs from then on (a change shows behind them). Without
    // it the first frame stays.
    void FollowFrames(std::function<std::uint32_t()> frame_serial) {
        frame_serial_ = std::move(frame_serial);
    }

private:
    Device* device_;
    void* window_;
    std::function<platform::dialog::point(platform::dialog::point)> to_back_buffer_;
    std::unique_ptr<DialogPainter> painter_;
    // The kept frame and the picture the dialogs are drawn into.
    unsigned saved_texture_ = 0;
    unsigned saved_framebuffer_ = 0;
    unsigned work_texture_ = 0;
    unsigned work_framebuffer_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool kept_ = false;
    std::function<std::uint32_t()> frame_serial_;
    std::uint32_t kept_serial_ = 0;
};

// Where a window of its own opens and who sees its messages.
struct DialogWindowOptions {
    // The client area's top-left corner on the screen; -1: centred.
    int x = -1;
    int y = -1;
    bool resizable = false;
    // Stays above the other windows (a window that belongs to the game's
    // window and must not go behind it).
    bool on_top = false;
    // Sees every message the loops dispatch to the window (a modeless
    // dialog's loop hands its input to the dialogs here); empty: none.
    std::function<std::intptr_t(void*, std::uint32_t, std::uintptr_t, std::intptr_t)> procedure;
};

class DialogWindowBackend final : public platform::dialog::backend {
public:
    // Opens the window (`size` client pixels, titled `title`); check
    // ok() before use.
    DialogWindowBackend(const std::u16string& title, platform::dialog::size size,
                        DialogWindowOptions options = {});
    ~DialogWindowBackend() override;

    // The window and its OpenGL context were made; otherwise error() says
    // why.
    bool ok() const { return window_ && context_; }
    const std::string& error() const { return error_; }

    void* input_window() override { return window_; }
    platform::dialog::point to_screen(platform::dialog::point client) override { return client; }
    // The window's client size (it may have been resized).
    platform::dialog::size screen_size() override;
    void present(platform::dialog::dialog_system& system) override;

    // The window's icon (the window class icon of the dialog shown in it).
    void SetIcon(const platform::image& icon);
    // Shows the window above the others and hands the keyboard to `window`
    // (a window of platform::window) without raising it.
    void ShowWithoutFocus(void* window);

    // Keeps the pixels of each presented frame for ReadPixels.
    void KeepPixels(bool keep) { keep_pixels_ = keep; }
    // The last presented frame (0xAARRGGBB, top row first), when kept.
    bool ReadPixels(platform::image* out) const;

private:
    void* window_ = nullptr;
    void* context_ = nullptr;
    platform::dialog::size size_;
    std::string error_;
    std::unique_ptr<DialogPainter> painter_;
    bool keep_pixels_ = false;
    platform::image pixels_;
};

}  // namespace gfx
