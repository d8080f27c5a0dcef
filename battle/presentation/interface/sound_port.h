#pragma once

// The port through which the sound layer fills the facade: sound effects by
// name, voices, and the voicing of battle results. Installed by the folder
// that plays them; each battle's presentation state makes one
// (port_makers.h).

#include <cstdint>
#include <memory>
#include <vector>

#include "base/string.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

class sound_port_t {
public:
    virtual ~sound_port_t() = default;

    // The sound effect `name` at `volume` (0 to 1); an empty name plays the
    // empty name.
    virtual node_ptr se(basic_string_t<char16_t> name, float volume) = 0;
    // A voice of `speaker`; the voice player may hold back a voice that
    // comes too soon after the speaker's last.
    virtual node_ptr voice(std::int32_t speaker, std::int32_t number) = 0;
    // Plays the voice lines of `voices` (null: nothing) for the unit set.
    virtual node_ptr speak(std::shared_ptr<const std::vector<result_entry_t>> voices,
                           voice_units_t units) = 0;
    virtual node_ptr show_result(std::int32_t speaker, std::int32_t kind, answers_t answers) = 0;
    virtual node_ptr show_results(std::shared_ptr<std::vector<result_entry_t>> entries,
                                  answers_t answers) = 0;
};

}  // namespace tavrin::Interface
