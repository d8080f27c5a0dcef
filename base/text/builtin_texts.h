#pragma once

// The compiled-in English texts of the text tables (base/text/localized_text.h,
// base/text/named_text.h): the fallback of every id or name that the current
// language's resource file does not give.

#include "base/text/localized_text.h"

extern const BuiltinTextList kSystemBuiltinTexts;     // "system": 256, ids 0, 240, 255 null
extern const BuiltinTextList kConfigBuiltinTexts;     // "config": 51
extern const BuiltinTextList kSaveLoadBuiltinTexts;   // "saveload": 63, id 62 null
extern const BuiltinTextList kAppBuiltinTexts;        // "app": 26, ids no caller reads null
extern const BuiltinTextList kPadDInputBuiltinTexts;  // "pad_dinput": 21, "1" to "20"
extern const BuiltinTextList kPadXInputBuiltinTexts;  // "pad_xinput": 11, the button names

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
