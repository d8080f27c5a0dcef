#pragma once

// The language's font descriptions: for each font class of the language
// settings (base/language_settings.h), the first installed family of the
// class's preference list, made into a font set of four descriptions with the
// language's character set.
//
// Every operation here builds its result on first use and keeps it for the
// run (it reflects the language settings and the installed fonts of that
// moment); the pointers stay valid until the program ends. Any thread may ask.

#include <cstdint>
#include <string>
#include <unordered_set>

#include "base/lang/language_settings.h"
#include "base/text/logfont.h"

// Monospace class, family 0x30, flags 0; its non-antialiased variants come
// from monospace_wo_anti when that class is not empty.
const FontSet* GetMonospaceFontSpec();
// Console class, family 0x31, flags 0.
const FontSet* GetConsoleFontSpec();
// Proportional class, family 0x22, flags 2.
const FontSet* GetProportionalFontSpec();
// Condensed class, family 0x22, flags 2.
const FontSet* GetCondensedFontSpec();
// The face "Arial", weight 400, scale 1.0, character set 0, family 0, flags 1.
const FontSet* GetFallbackFontSpec();

// The monospace set when the language sets monomessage, else the
// proportional one.
const FontSet* GetMessageFontSpec();
// The monospace set when the language sets monointerfacem, else the
// condensed one.
const FontSet* GetInterfaceFontSpec();
// The condensed set when the language sets condensedinterfacep, else the
// proportional one.
const FontSet* GetInterfacePFontSpec();

// One description from the dialogbox class: antialiased, family 0x22,
// flags 2, height 0 (callers set it; see MakeDialogFont).
const FontSpec* GetDialogFontSpec();

// The face names of the language's step-width ("monostep") class; the
// message-font option checks a stored font's face against it.
using FontFaceSet = std::unordered_set<std::u16string>;
const FontFaceSet& GetFontFaceSet();

// A set from a font class: the class's first installed family for all four
// descriptions (other parts use it for the traditional class with family
// 0x12 and flags 2).
FontSet MakeFontSetFromClass(std::uint8_t charset, std::uint8_t pitch_and_family,
                             std::uint32_t flags, const INTERNATIONAL::FontList& font_class);
