#pragma once

// What the menu framework asks of its neighbours, through one port
// (base/ports.h): the pointer and the active-window test of the main
// window, the pointer shape of the shell's cursor, the tooltip balloon
// maker and the language's trailing-character substitution. Read whenever
// the menus take input, draw or measure.

#include <cstdint>
#include <memory>
#include <string>

#include "base/ports.h"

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

class MenuShellPort {
public:
    static constexpr PortId kPortId = PortId::kMenuShell;
    // The shell's own (ShellMenuPort): the menus' neighbours here lie below
    // them, and the port is where a test stands in for them.
    static MenuShellPort& Plain();

    virtual ~MenuShellPort() = default;

    // True when the main window is the active window, with the pointer in
    // the back buffer's pixels (where the menus lie), whatever the scale at
    // which the window shows the back buffer.
    virtual bool Pointer(std::int32_t* x, std::int32_t* y) = 0;
    // The shell's pointer shape (1 normal, 2 over something that reacts).
    virtual void SetCursorShape(std::int32_t shape) = 0;
    virtual std::int32_t CursorShape() = 0;
    // Makes a balloon for `text` at integer screen coordinates; null when it
    // cannot.
    virtual BalloonPtr MakeBalloon(const std::u16string& text, std::int32_t x, std::int32_t y,
                                   const SBalloonStyle& style) = 0;
    // Whether the language asks for the trailing-character substitution
    // when item labels are measured.
    virtual bool TrailingSubstitution() = 0;
};

// The shell's window, pointer and cursor (the shell's cursor hook, the
// last shape kept in the menu values), the speech balloons as the balloon
// maker (menu/menu2/balloon_maker.h) and the language's setting.
class ShellMenuPort : public MenuShellPort {
public:
    bool Pointer(std::int32_t* x, std::int32_t* y) override;
    void SetCursorShape(std::int32_t shape) override;
    std::int32_t CursorShape() override;
    BalloonPtr MakeBalloon(const std::u16string& text, std::int32_t x, std::int32_t y,
                           const SBalloonStyle& style) override;
    bool TrailingSubstitution() override;
};

// The installed port or the shell's.
inline MenuShellPort& MenuShell() {
    return GetPort<MenuShellPort>();
}

// Installs the shell's port (once, before start-up).
void InstallMenuShellPort();

}  // namespace menu2
