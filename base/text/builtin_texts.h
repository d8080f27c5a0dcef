#pragma once

// The compiled-in English texts of the text tables (base/localized_text.h,
// base/named_text.h): the fallback of every id or name that the current
// language's resource file does not give.

#include "base/text/localized_text.h"

extern const BuiltinTextList kSystemBuiltinTexts;    // "system": 256, ids 0, 240, 255 null
extern const BuiltinTextList kConfigBuiltinTexts;    // "config": 51
extern const BuiltinTextList kSaveLoadBuiltinTexts;  // "saveload": 63

// A name of the "keyboard" table with its built-in text.
struct BuiltinNamedText {
    const char* name;
    const char16_t* text;
};

// The "keyboard" pairs: key names that the system's own names do not give
// ("_Vk13" Pause, the number-pad keys, the yen key); the last pair is null.
struct BuiltinNamedTextList {
    const BuiltinNamedText* pairs = nullptr;
    std::uint32_t count = 0;
};

extern const BuiltinNamedTextList kKeyboardBuiltinTexts;  // 15
