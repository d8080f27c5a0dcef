#pragma once

// The message font record: the font the message window draws with, from
// the "MessageFont" setting (a LOGFONTW of 92 bytes) or, without one, the
// language's message font. The record is a FontSpec: the LOGFONTW, the font
// mode in its flags word, and a word nothing here touches.

#include <cstddef>
#include <cstdint>

#include "base/text/font_descriptions.h"
#include "base/text/logfont.h"

// The record for stored "MessageFont" bytes: the default record unless
// exactly 92 bytes are given; otherwise the stored LOGFONTW with height and
// width 0 and its face name ended within its 32 units, and the font mode 2
// when its weight differs from the default's, else 0 for a face outside
// `monostep` and 4 for one inside it (2 when the default mode has bit 2).
FontSpec MessageFontRecordOf(const std::byte* stored, std::size_t size, const FontSpec& defaults,
                             const FontFaceSet& monostep);

// The process's record: the language's message font until LoadMessageFont
// has run.
const FontSpec& MessageFontRecord();
// The language's message font (the default record).
const FontSpec& DefaultMessageFont();

// Fills the record from "MessageFont" (an error while looking the face up
// leaves the default record) and has the message window make its font
// again when it has one.
void LoadMessageFont();
// Back to the default record without reading the store (tests).
void ResetMessageFontForTesting();
