#pragma once

// What the debug overlay of every core takes from the rest of the program:
// the typed-text buffer, the sound effects and the font. Installed once
// into the core's values (core/core_globals.h); an empty entry uses the
// program's own (no typed text, tavrin::sound::play, the monospace font).

#include <functional>

class D3DFont;

namespace tavrin::core {
class typed_text_i;
}

namespace tavrin::debugdraw {

struct ports_t {
    // The typed-text buffer of the main window; null: nothing is typed (the
    // absence is logged once).
    core::typed_text_i* typed_text = nullptr;
    // Plays a sound effect by name at volume 1.
    std::function<void(const char16_t* name)> play_sound;
    // Makes the overlay's font; the caller owns the one reference of the
    // result; null on failure.
    std::function<D3DFont*()> make_font;
};

}  // namespace tavrin::debugdraw
