#pragma once

// The current language's resource file ("lang_<tag>.bin" beside the program),
// loaded once as a whole and kept, unchanged, for the rest of the run. Its
// sections relabel menus and dialogs, name the product and hold the
// user-interface texts; a missing or broken file only means built-in texts.

#include <nlohmann/json_fwd.hpp>

// The document (its root is always a map), or null when it could not be
// loaded. The first call loads it; a failure is logged once and is final for
// the run. Concurrent first calls load it once. While the language settings
// are still being built on the calling thread the answer is null and nothing
// is decided yet.
const nlohmann::json* GetLanguageBin();

// `text` (UTF-8, null counts as empty) as UTF-16 in a work buffer of four
// times its byte length plus 10 characters (base/work_buffer.h: valid until
// the work buffers are recycled); "" when it does not convert. Never null.
const char16_t* U8StringToWide(const char* text);
