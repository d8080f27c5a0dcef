/*
 * Holds the fallback texts of the settings screens in one constant array, where a text's position
 * is its id, and publishes it as pointer and count. The numbers in the comments are only a reading
 * aid: inserting or removing a line shifts the id of each text after it. Some entries are
 * printf-style formats, so the arguments must fit them: id 14 turns 50 into "50%", and id 30 turns
 * 1 and 5 into "1.5 Seconds".
 */
#include <iterator>

#include "base/text/builtin_texts.h"

namespace {

// The "config" section: headings and values of the settings screens.
const char16_t* const kConfigTexts[] = {
    /*   0 */ u"Sound Settings",
    /*   1 */ u"Message Settings",
    /*   2 */ u"Display Settings",
    /*   3 */ u"Operation Settings",
    /*   4 */ u"Game Settings",
    /*   5 */ u"Overall Volume",
    /*   6 */ u"Music Volume",
    /*   7 */ u"Sound Effect Volume",
    /*   8 */ u"Voice Volume",
    /*   9 */ u"Text Speed",
    /*  10 */ u"Auto Mode Speed",
    /*  11 */ u"Message Window Density",
    /*  12 */ u"ON",
    /*  13 */ u"OFF",
    /*  14 */ u"%d%%",
    /*  15 */ u"Window Mode",
    /*  16 */ u"Full Screen",
    /*  17 */ u"Skip Unread Messages",
    /*  18 */ u"Battle Animations",
    /*  19 */ u"Battle Speed",
    /*  20 */ u"Camera Rotation",
    /*  21 */ u"Normal",
    /*  22 */ u"Reverse",
    /*  23 */ u"Remember Cursor Position",
    /*  24 */ u"Vibration",
    /*  25 */ u"Key Settings",
    /*  26 */ u"Keyboard",
    /*  27 */ u"Game Pad",
    /*  28 */ u"Restore Defaults",
    /*  29 */ u"Explanation Delay",
    /*  30 */ u"%d.%d Seconds",
    /*  31 */ u"%lu Speed",
    /*  32 */ u"Instant",
    /*  33 */ u"Fast",
    /*  34 */ u"Medium",
    /*  35 */ u"Slow",
    /*  36 */ u"1st Gear",
    /*  37 */ u"2nd Gear",
    /*  38 */ u"3rd Gear",
    /*  39 */ u"4th Gear",
    /*  40 */ u"5th Gear",
    /*  41 */ u"6th Gear",
    /*  42 */ u"7th Gear",
    /*  43 */ u"8th Gear",
    /*  44 */ u"9th Gear",
    /*  45 */ u"10th Gear",
    /*  46 */ u"11th Gear",
    /*  47 */ u"12th Gear",
    /*  48 */ u"13th Gear",
    /*  49 */ u"14th Gear",
    /*  50 */ nullptr,
};
// Catches an added or lost entry, but not two swapped ones; the null at id 50 is counted.
static_assert(std::size(kConfigTexts) == 51);

}  // namespace

const BuiltinTextList kConfigBuiltinTexts = {kConfigTexts,
                                             static_cast<std::uint32_t>(std::size(kConfigTexts))};
