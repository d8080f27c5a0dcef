#include <iterator>

#include "base/text/builtin_texts.h"

namespace {

// The pad button tables: numbers for DirectInput pads, button names for
// XInput pads, by button index. The XInput names carry the text colour
// markup: a colour of six hexadecimal digits in brackets, "[]" ending it.
const char16_t* const kPadDInputTexts[] = {u"1",  u"2",  u"3",  u"4",  u"5",  u"6",  u"7",
                                           u"8",  u"9",  u"10", u"11", u"12", u"13", u"14",
                                           u"15", u"16", u"17", u"18", u"19", u"20", nullptr};
static_assert(std::size(kPadDInputTexts) == 21);

const char16_t* const kPadXInputTexts[] = {
    u"[67ff00]A[]", u"[ff4200]B[]", u"[00bdff]X[]",   u"[ffff00]Y[]",   u"LB",  u"RB",
    u"Back",        u"Start",       u"L.Stick press", u"R.Stick press", nullptr};
static_assert(std::size(kPadXInputTexts) == 11);

}  // namespace

const BuiltinTextList kPadDInputBuiltinTexts = {
    kPadDInputTexts, static_cast<std::uint32_t>(std::size(kPadDInputTexts))};
const BuiltinTextList kPadXInputBuiltinTexts = {
    kPadXInputTexts, static_cast<std::uint32_t>(std::size(kPadXInputTexts))};
