/*
 * Turns each sound, voice and result request into a line of text and a node without playing
 * anything. No method gives its node an effect, so running one changes nothing in the arguments.
 */
#include "tools/battle_kit/recording/recording_sound.h"

#include "tools/battle_kit/recording/call_text.h"

namespace battle_kit {

node_ptr recording_sound_t::se(tavrin::basic_string_t<char16_t> name, float volume) {
    return moment(call_text("se", name, volume));
}

node_ptr recording_sound_t::voice(std::int32_t speaker, std::int32_t number) {
    return moment(call_text("voice", speaker, number));
}

node_ptr recording_sound_t::speak(std::shared_ptr<const std::vector<result_entry_t>> voices,
                                  voice_units_t units) {
    return moment(call_text("speak", voices, units));
}

node_ptr recording_sound_t::show_result(std::int32_t speaker, std::int32_t kind,
                                        answers_t answers) {
    return moment(call_text("show_result", speaker, kind, answers));
}

// The entries are shared and could be changed through the pointer, but here they only go into the
// text, formed when the node is built.
node_ptr recording_sound_t::show_results(std::shared_ptr<std::vector<result_entry_t>> entries,
                                         answers_t answers) {
    return moment(call_text("show_results", entries, answers));
}

}  // namespace battle_kit
