#pragma once

// What the menu framework asks of its neighbours, as replaceable functions:
// the pointer and the active-window test of the main window, the pointer
// shape of the shell's cursor, and the tooltip balloon maker. The defaults
// (DefaultMenuPorts) use the platform window of the shell and the shell's
// cursor hook; tests install their own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace menu2 {

// A tooltip balloon as the container owns it: drawn by the container at the
// end of its draw pass; bit 0x4 of `flags` hides it from the general
// balloon drawing.
class CBalloonBase {
public:
    virtual ~CBalloonBase() = default;
    virtual void Draw() = 0;

    std::uint32_t flags = 0;
};

inline constexpr std::uint32_t kBalloonHidden = 0x4;

using BalloonPtr = std::unique_ptr<CBalloonBase>;

// How a tooltip looks: the font kind, the alignment (0 free, 1 and 2 the
// balloon's alignment options) and whether a slash breaks lines.
struct SBalloonStyle {
    std::int32_t fontKind = 0;
    std::int32_t alignment = 0;
    bool slashBreaksLines = false;
};

struct MenuPorts {
    // True when the main window is the active window, with the pointer in
    // its client coordinates.
    std::function<bool(std::int32_t* x, std::int32_t* y)> pointer;
    // The shell's pointer shape (1 normal, 2 over something that reacts).
    std::function<void(std::int32_t shape)> set_cursor_shape;
    std::function<std::int32_t()> cursor_shape;
    // Makes a balloon for `text` at integer screen coordinates; null when it
    // cannot.
    std::function<BalloonPtr(const std::u16string& text, std::int32_t x, std::int32_t y,
                             const SBalloonStyle& style)>
        make_balloon;
    // Whether the language asks for the trailing-character substitution
    // when item labels are measured.
    std::function<bool()> trailing_substitution;
};

// The shell's window, pointer and cursor, and the speech balloons as the
// balloon maker (menu/menu2/balloon_maker.h).
MenuPorts DefaultMenuPorts();

}  // namespace menu2
