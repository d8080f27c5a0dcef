#include "platform/display.h"

#include <SDL.h>

#include <cstdint>

namespace platform {

namespace {

bool video_running() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

}  // namespace

std::optional<display_dpi_t> display_dpi(int display_index) {
    if (display_index < 0 || !video_running())
        return std::nullopt;
    if (display_index >= SDL_GetNumVideoDisplays())
        return std::nullopt;
    float diagonal = 0.0f, horizontal = 0.0f, vertical = 0.0f;
    if (SDL_GetDisplayDPI(display_index, &diagonal, &horizontal, &vertical) != 0) {
        return std::nullopt;
    }
    if (!(horizontal > 0.0f) || !(vertical > 0.0f))
        return std::nullopt;
    return display_dpi_t{horizontal, vertical};
}

std::optional<int> window_display_index(void* native_window) {
    if (!native_window || !video_running())
        return std::nullopt;
    const int index = SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(native_window));
    if (index < 0)
        return std::nullopt;
    return index;
}

void* monitor_handle(int display_index) {
    if (display_index < 0)
        return nullptr;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(display_index) + 1u);
}

std::optional<int> monitor_display_index(void* monitor) {
    const auto value = reinterpret_cast<std::uintptr_t>(monitor);
    if (value == 0 || value > static_cast<std::uintptr_t>(INT32_MAX))
        return std::nullopt;
    return static_cast<int>(value - 1u);
}

}  // namespace platform
