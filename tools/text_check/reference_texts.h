#pragma once

// The texts that the program's dialogs, menus, message boxes, option pages,
// save screens and key names show word for word, by table and id: the
// captions, answers, prompts, formats and markup that their callers and the
// players rely on. The built-in lists must hold each of them exactly; a null
// text marks an id that has no text on purpose.

#include <cstdint>
#include <span>

#include "base/text/localized_text.h"

struct ReferenceText {
    TextTable table;
    std::uint32_t id;
    const char16_t* text;  // null: no text
};

// Every reference text, table by table, ids ascending.
std::span<const ReferenceText> ReferenceTexts();
