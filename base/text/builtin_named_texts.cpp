/*
 * Supplies built-in names for fourteen keys, keyed by name rather than by number, as one constant
 * array published by pointer and count.
 */
#include <iterator>

#include "base/text/builtin_texts.h"

namespace {

// Key names that the system's own key names lack.
const BuiltinNamedText kPairs[] = {
    {"_Vk13", u"Pause"}, {"Yen", u"\u00A5"},  {"_Vk60", u"Num 0"}, {"_Vk61", u"Num 1"},
    {"_Vk62", u"Num 2"}, {"_Vk63", u"Num 3"}, {"_Vk64", u"Num 4"}, {"_Vk65", u"Num 5"},
    {"_Vk66", u"Num 6"}, {"_Vk67", u"Num 7"}, {"_Vk68", u"Num 8"}, {"_Vk69", u"Num 9"},
    {"_Vk6C", u"Num ,"}, {"_Vk6E", u"Num ."}, {nullptr, nullptr},
};
// Counts the closing null pair too, so a loop over count meets a null name.
static_assert(std::size(kPairs) == 15);

}  // namespace

const BuiltinNamedTextList kKeyboardBuiltinTexts = {kPairs,
                                                    static_cast<std::uint32_t>(std::size(kPairs))};
