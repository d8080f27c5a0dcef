/*
 * Queues a text substitution, stamped with the time of the call, on the battle's globals.
 */
#include "battle/state/data/text_substitutions.h"

#include <string>

#include "base/clock.h"
#include "battle/state/data/globals.h"

namespace tavrin::battle {

void register_text_substitution(battle_globals_t& globals, std::int32_t owner, std::int32_t key,
                                std::int32_t placeholder, std::u16string_view colour,
                                std::u16string_view text) {
    // Both views are copied into owned strings, so the caller's buffers may go once this returns.
    globals.kept.text_substitutions.push_back({GetHighResolutionTime(), owner, key, placeholder,
                                               std::u16string(colour), std::u16string(text)});
}

}  // namespace tavrin::battle
