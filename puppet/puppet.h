#pragma once

// The front object of a puppet: what the battle actors, the HUD's portraits
// and the battle acting hold (through a shared pointer). It owns the engine
// object (puppet/implement.h) and works only through it.
//
// User-interface thread only.

#include <cstdint>
#include <memory>

#include "base/noncopyable.h"
#include "base/string.h"
#include "puppet/implement.h"

namespace tavrin::puppet {

class puppet_t : private noncopyable {
public:
    // What play reports: whether the first part played, and the sequence's
    // timing marks (its lead, hold, end times, length and window flag).
    struct play_result_t {
        bool started = false;
        const implement_t::anime_inf_t* marks = nullptr;
    };

    // A model or sprite puppet of the definition (kind, name) in `scene`,
    // appended to the scene's advancer container and, when the scene has
    // one, its render container, unless `no_register`. `fast_turn` goes to
    // the holder (a model then turns at 10.0 instead of 5.0).
    puppet_t(system_t& system, scene_t* scene, std::int32_t kind,
             const basic_string_t<char16_t>& name, float scale, bool fast_turn, bool no_register);
    // The front of an implement already made (clone).
    explicit puppet_t(std::shared_ptr<implement_t> implement);

    // A registered copy in the same scene that starts its top passive from
    // its beginning, or empty when the holder cannot be copied (models and
    // effects).
    std::shared_ptr<puppet_t> clone();

    // Plays sequence `name` once with `face`; it ends no earlier than
    // `min_time` seconds. `flag` is accepted and changes nothing. On
    // failure the puppet returns to its passives.
    play_result_t play(const basic_string_t<char>& name, const face_ex& face, bool flag,
                       double min_time);
    // A passive request without an extra (implement_t::push_passive).
    std::shared_ptr<void> passive(const basic_string_t<char>& name, std::int32_t key, bool loop,
                                  bool force_new, const face_ex& face);
    // The request being played: the running player's (empty for an active
    // play), else the implement's current one; empty once expired.
    std::shared_ptr<implement_t::passive_t> current_passive() const;
    // Seconds of sequence `name` (0 when its timeline is empty).
    double anime_length(const basic_string_t<char>& name);
    // Mirrors the puppet horizontally (sprites draw it); returns itself.
    puppet_t& set_mirror_request(bool mirror);
    // Re-poses the holder by `dt` outside the steps, so that a change of
    // place shows before the next step.
    void refresh(double dt);

    implement_t& implement() const { return *raw; }

    std::shared_ptr<implement_t> impl;
    implement_t* raw;
};

}  // namespace tavrin::puppet
