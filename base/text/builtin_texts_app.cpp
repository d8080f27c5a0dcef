#include <iterator>

#include "base/text/builtin_texts.h"

namespace {

// The "app" section: the game's own option texts. The battle switches'
// explanations serve the tooltips of the settings sheet and the camp's
// settings menu; the organising modes' names and their outline serve both
// as well. Ids that nothing reads have no text.
const char16_t* const kAppTexts[] = {
    /*   0 */ nullptr,
    /*   1 */ nullptr,
    /*   2 */ nullptr,
    /*   3 */ nullptr,
    /*   4 */ nullptr,
    /*   5 */ nullptr,
    /*   6 */ nullptr,
    /*   7 */ nullptr,
    /*   8 */ nullptr,
    /*   9 */ nullptr,
    /*  10 */ u"Do not cancel skip mode even when approaching enemies or standing on something.",
    /*  11 */ u"Always displays the remaining HP of enemies and the names of traps.",
    /*  12 */ nullptr,
    /*  13 */ nullptr,
    /*  14 */
    u"Decide if you want to organize your items.\n\nDo Not Organize\t\t\tThe organize command is "
    u"not displayed.\nNo Organizing in the Dungeon\tThe organize command is not displayed inside "
    u"dungeons.\nShow Organize Command\t\tThe organize command is "
    u"displayed.\nAuto-Organize\t\t\tThe "
    u"list of items is automatically organized each time it is opened.\n\nHold Shift to ignore "
    u"this setting and show the organize command.",
    /*  15 */ u"",
    /*  16 */
    u"When you encounter an enemy in a passageway,\na ! mark will appear and you will pause for a "
    u"moment.",
    /*  17 */ u"Do Not Organize",
    /*  18 */ u"No Organizing in the Dungeon",
    /*  19 */ u"Show Organize Command",
    /*  20 */ u"Auto-Organize",
    /*  21 */ nullptr,
    /*  22 */ nullptr,
    /*  23 */ nullptr,
    /*  24 */ nullptr,
    /*  25 */ nullptr,
};
static_assert(std::size(kAppTexts) == 26);

}  // namespace

const BuiltinTextList kAppBuiltinTexts = {kAppTexts,
                                          static_cast<std::uint32_t>(std::size(kAppTexts))};
