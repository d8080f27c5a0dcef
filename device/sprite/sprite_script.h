#pragma once

// The compiler of sprite animation scripts (device/sprite.h): one script text
// into one block of compiled code. Internal to the sprite loader; the tests
// call it directly.

#include <cstdint>
#include <string_view>
#include <vector>

class DSSound;

// The compiled code of one file is at most 65,536 bytes.
inline constexpr std::size_t kSpriteCodeWords = 0x8000;

struct SpriteScriptTarget {
    std::vector<std::uint16_t>* code = nullptr;  // appended to, at most kSpriteCodeWords
    bool world = false;                          // moves are three floats
    DSSound** sounds = nullptr;                  // kSoundSlots slots
    std::int32_t* sound_count = nullptr;         // slots used so far (shared by the file)
};

struct SpriteScriptResult {
    // Null when the script compiled (an unknown character only discards the
    // animation's code); else why the file must be rejected.
    const char* error = nullptr;
    std::uint32_t duration = 0;     // milliseconds of all frames of a run
    std::uint32_t frame_count = 0;  // frames per run
    // A frame of positive duration survived in the code: a run takes time.
    bool timed = false;
};

// Appends the opcodes of `text` (not the end word) to the target's code.
// `block_start` is the word index of the animation's first opcode: an
// unknown character cuts the code back to it.
SpriteScriptResult CompileSpriteScript(std::string_view text, const SpriteScriptTarget& target,
                                       std::size_t block_start);
