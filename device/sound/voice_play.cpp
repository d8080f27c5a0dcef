// Battle voice lines: the choice among a row's names and among several
// requests.

#include "device/sound/voice_play.h"

#include <string>
#include <utility>

#include "base/math/random.h"
#include "device/sound/character_voice.h"
#include "device/sound/sound_levels.h"

namespace tavrin::sound {

namespace {

bool VoiceAudible() {
    // Voices share the sound-effect factor, so a request that lowers sound to 0 silences them too.
    return ApplyMasterVolume(VoiceVolumeLevel) > 0;
}

// A row name's folder and the name to look up there.
std::pair<std::int32_t, std::u16string> Split(std::u16string name) {
    // The marker is stripped from the name: "*hit" is looked up as "hit" in the sound folder, and
    // a lone "*" yields an empty name.
    if (!name.empty() && name[0] == u'*') {
        return {kind_sound, name.substr(1)};
    }
    return {kind_voice, std::move(name)};
}

buffer_ptr SpeakRowName(const voiceinf_t& row, int variant, float volume, float pan) {
    const auto [kind, name] = Split(row.name(variant));
    return speak_name(kind, name.c_str(), static_cast<std::uint8_t>(row.flags() & 1u), volume, pan);
}

}  // namespace

bool is_audible(const voiceinf_t& row, float volume) {
    // Only the base name is examined, so a row without one stays silent even when its variants are
    // filled.
    const auto [kind, name] = Split(row.name(0));
    if (name.empty() || !(volume > 0.0f) || !VoiceAudible()) {
        return false;
    }
    if (kind == kind_sound) {
        return true;
    }
    const std::int32_t speaker = GetCharacterVoiceVolume(name.c_str(), (row.flags() & 1u) != 0);
    // The speaker's volume is only a gate here; play_voiceinf does not multiply it into the volume
    // it passes on.
    return speaker > 0 && volume * static_cast<float>(speaker) / 100.0f > 0.0f;
}

buffer_ptr play_voiceinf(const voiceinf_t& row, float volume, float pan) {
    if (!is_audible(row, volume)) {
        return {};
    }
    const float scaled = volume * static_cast<float>(row.volume_percent()) / 100.0f;
    int highest = 0;
    // Variant 2 sets the range even when variant 1 is empty.
    for (int variant = 2; variant >= 1 && highest == 0; --variant) {
        if (!row.name(variant).empty()) {
            highest = variant;
        }
    }
    const std::uint32_t count = static_cast<std::uint32_t>(highest) + 1;
    for (int variant = highest; variant >= 1; --variant) {
        if (row.name(variant).empty()) {
            continue;
        }
        // With both variants filled and playable, even draws from 0..2 give variant 2 a chance of
        // 2/3, variant 1 2/9 and the base name 1/9. An empty variant uses up no draw.
        const std::uint32_t draw = voice_random().uniform_below(count);
        if (draw == 0) {
            continue;
        }
        // A name that yields no buffer falls through to the next variant and finally to the base
        // name.
        if (buffer_ptr played = SpeakRowName(row, variant, scaled, pan)) {
            return played;
        }
    }
    return SpeakRowName(row, 0, scaled, pan);
}

buffer_ptr play_voice(const voice_t& voice, float volume, float pan) {
    // The cheap tests come before the table lookup; the negated comparison also rejects a NaN
    // volume.
    if (voice.unit_id == 0 || voice.event == 0 || !(volume > 0.0f) || !VoiceAudible()) {
        return {};
    }
    const voiceinf_t* row = find_voiceinf(voice.key());
    return row != nullptr ? play_voiceinf(*row, volume, pan) : buffer_ptr();
}

spoken_t speak(const std::vector<voice_t>& voices, float volume, float pan) {
    if (voices.empty()) {
        return {};
    }
    if (voices.size() == 1) {
        buffer_ptr played = play_voice(voices.front(), volume, pan);
        return played ? spoken_t{played, voices.front()} : spoken_t{};
    }
    if (!(volume > 0.0f) || !VoiceAudible()) {
        return {};
    }
    std::vector<const voiceinf_t*> rows;
    for (const voice_t& voice : voices) {
        // Requests without a row drop out here, so several requests may still leave one row or
        // none.
        if (const voiceinf_t* row = find_voiceinf(voice.key())) {
            rows.push_back(row);
        }
    }
    if (rows.empty()) {
        return {};
    }
    if (rows.size() == 1) {
        buffer_ptr played = play_voiceinf(*rows.front(), volume, pan);
        return played ? spoken_t{played, voice_t::from_key(rows.front()->key())} : spoken_t{};
    }
    // Sorting loses the link to the caller's requests, which is why the result's request is
    // rebuilt from the row's key.
    order_by_priority(rows);
    for (const voiceinf_t* row : rows) {
        // An inaudible or failed row gives an empty buffer and the next in priority gets its turn,
        // so at most one line plays.
        if (buffer_ptr played = play_voiceinf(*row, volume, pan)) {
            return {played, voice_t::from_key(row->key())};
        }
    }
    return {};
}

}  // namespace tavrin::sound
