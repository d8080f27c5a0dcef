#pragma once

// What LocalizeInfoEx::LoadSettings found in one language resource file.

#include <string>

#include "base/lang/binary_json.h"

namespace INTERNATIONAL {

struct LoadRecord {
    std::u16string name;  // file name without the folder; "lang_*.bin" when none was found
    JsonOrError result;   // the file's "settings" object, or why it has none
};

}  // namespace INTERNATIONAL
