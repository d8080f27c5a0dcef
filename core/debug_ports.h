#pragma once

// What the debug overlay of every core takes from the rest of the program:
// the typed-text buffer, the sound effects and the font. The overlay reads
// the port whenever it takes input, plays a sound or makes its font. The
// program installs its own (core/core_install.h); absent, the overlay has
// no typed text (logged once) and plays and writes with the program's own
// sounds and monospace font.

#include "base/ports.h"

class D3DFont;

namespace tavrin::core {
class typed_text_i;
}

namespace tavrin::debugdraw {

class debug_port_t {
public:
    static constexpr PortId kPortId = PortId::kDebugOverlay;
    static debug_port_t& Plain();

    virtual ~debug_port_t() = default;

    // The typed-text buffer of the main window; null: nothing is typed.
    virtual core::typed_text_i* typed_text() = 0;
    // Plays a sound effect by name at volume 1.
    virtual void play_sound(const char16_t* name) = 0;
    // Makes the overlay's font; the caller owns the one reference of the
    // result; null on failure.
    virtual D3DFont* make_font() = 0;
};

// The program's: the given typed text (null: none), tavrin::sound::play and
// the monospace font at the overlay's height.
class program_debug_port_t : public debug_port_t {
public:
    explicit program_debug_port_t(core::typed_text_i* typed) : typed_(typed) {}

    core::typed_text_i* typed_text() override { return typed_; }
    void play_sound(const char16_t* name) override;
    D3DFont* make_font() override;

private:
    core::typed_text_i* typed_;
};

}  // namespace tavrin::debugdraw
