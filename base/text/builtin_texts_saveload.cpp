/*
 * Gives the save and load prompts and labels their fallback texts from one constant array indexed
 * by text id, handed out as pointer and count. Several entries are printf-style formats whose
 * arguments differ: id 1 takes a text, a number and a text, id 31 a number and a text, ids 43 and
 * 44 number, text, number, text. An edited text must keep that order and those types. With %03d
 * the number 7 is written as 007. Ids 10 to 19 hold the numbers 1 to 10, so the number is the id
 * less 9: id 14 reads 5.
 */
#include <iterator>

#include "base/text/builtin_texts.h"

namespace {

// The "saveload" section: save, load, copy, move, delete and transfer prompts
// and labels. In the questions each line starts with "+".
const char16_t* const kSaveLoadTexts[] = {
    /*   0 */ u"Save Data",
    /*   1 */
    u"+\"%s\"\r\n+Save the data by overwriting it here.\r\n+%03d \"%s\"\r\n+Is that okay?",
    /*   2 */ u"Game data has been saved.",
    /*   3 */
    u"Failed to save game data.\r\n \r\nSecurity software may be preventing you from saving.\r\nWe "
    u"apologize for the inconvenience, but please try temporarily disabling the function or "
    u"excluding it.\r\nFor details, please refer to the manual for your security software.",
    /*   4 */ u"Saving data...",
    /*   5 */ u"Loading data...",
    /*   6 */ u"No data",
    /*   7 */ u"Select the data you want to save.",
    /*   8 */ u"Select the data you want to load.",
    /*   9 */ u"Page %d",
    /*  10 */ u"1",
    /*  11 */ u"2",
    /*  12 */ u"3",
    /*  13 */ u"4",
    /*  14 */ u"5",
    /*  15 */ u"6",
    /*  16 */ u"7",
    /*  17 */ u"8",
    /*  18 */ u"9",
    /*  19 */ u"10",
    /*  20 */ u"%03d",
    /*  21 */ u"",
    /*  22 */ u"No data",
    /*  23 */ u"%s",
    /*  24 */ u"Play Time",
    /*  25 */ u"Autosave",
    /*  26 */ u"Quick",
    /*  27 */ u"New",
    /*  28 */ u"Page",
    /*  29 */ u"Auto",
    /*  30 */ u"Suspend",
    /*  31 */ u"+%03d \"%s\"\r\n+Loading data.\r\n+Is that okay?",
    /*  32 */ u"Game data loaded.",
    /*  33 */ u"Failed to load game data.",
    /*  34 */ u"Copy",
    /*  35 */ u"Move",
    /*  36 */ u"Delete",
    /*  37 */ u"Select the data you want to copy.",
    /*  38 */ u"Select the data you want to move.",
    /*  39 */ u"Select the data you want to delete.",
    /*  40 */ u"Please select a destination for copying.",
    /*  41 */ u"Please select a destination.",
    /*  42 */ u"+%03d \"%s\"\r\n+Delete data.\r\n+Is that okay?",
    /*  43 */
    u"+%03d \"%s\"\r\n+Overwrite and copy the data here.\r\n+%03d \"%s\"\r\n+Is that okay?",
    /*  44 */
    u"+%03d \"%s\"\r\n+Overwrite and move the data here.\r\n+%03d \"%s\"\r\n+Is that okay?",
    /*  45 */ u"The data has been copied.",
    /*  46 */ u"The data has been moved.",
    /*  47 */ u"The data has been deleted.",
    /*  48 */ u"Failed to copy the data.",
    /*  49 */ u"Failed to delete the data.",
    /*  50 */ u"No saving allowed.",
    /*  51 */ u"No loading allowed.",
    /*  52 */ u"Export",
    /*  53 */ u"Import",
    /*  54 */ u"Select the data you want to export.",
    /*  55 */ u"Select the data you want to import.",
    /*  56 */ u"The data has been exported.",
    /*  57 */ u"The data has been imported.",
    /*  58 */ u"Failed to export the data.",
    /*  59 */ u"Failed to import the data.",
    /*  60 */ u"This data cannot be used with this version.",
    /*  61 */ u"Transfer",
    /*  62 */ nullptr,
};
// Ids 0 to 61 carry texts and id 62 is null, which gives 63. Id 21 is an empty text, not null, so
// a test for null does not find it.
static_assert(std::size(kSaveLoadTexts) == 63);

}  // namespace

// The extern declaration in the header gives this const object external linkage; without that
// include it would be private to this file.
const BuiltinTextList kSaveLoadBuiltinTexts = {
    kSaveLoadTexts, static_cast<std::uint32_t>(std::size(kSaveLoadTexts))};
