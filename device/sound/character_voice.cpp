/*
 * Turns a voice file's name into the volume its speaker is to be heard at. The name is matched
 * against the short codes of a fixed table, and the row found indexes both the in-memory setting
 * words and the last-heard names, with one extra slot for names that match nobody. The state is
 * loaded from the settings on first use, and the first volume query for a row without a stored
 * word creates and writes one. Changes from the settings page and new last voices stay in memory
 * here until they are saved separately.
 */
#include "device/sound/character_voice.h"

#include <array>
#include <cstddef>
#include <map>
#include <string_view>

#include "base/store/registry.h"
#include "device/sound/sound_levels.h"

namespace {

constexpr char16_t kSection[] = u"voice";

// A row's position is its index into the states and the last voices, and FindRow takes the first
// matching code, so order matters when one code begins another.
constexpr std::array<CharacterVoiceRow, 4> kCharacters{{
    {1191, false, u"Me", u"MENS", u"*"},
    {1030, true, u"Ml", u"MIRELLE", nullptr},
    {1014, true, u"Tv", u"TAVISHA", nullptr},
    {1192, true, u"La", u"LADIES", u"*"},
}};
// The entry after the rows: names of nobody in the table.
constexpr std::size_t kNobody = kCharacters.size();

constexpr std::uint32_t kVolumeMask = 0xFFFFu;
constexpr std::uint32_t kCharacterOff = 1u << 16;
constexpr std::uint32_t kGroupOff = 1u << 17;

struct voice_state {
    bool pending = true;  // until a word was read or stored
    std::uint32_t value = 100;
};

// The states have one slot more than the table, so kNobody is a valid index there; last_voices can
// hold that key too.
struct character_voices {
    bool loaded = false;
    std::array<voice_state, kCharacters.size() + 1> states{};
    std::map<std::size_t, std::u16string> last_voices;
};

character_voices& Voices() {
    static character_voices voices;
    return voices;
}

char16_t FoldAscii(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// The first row whose short code begins `name`, else kNobody.
std::size_t FindRow(std::u16string_view name) {
    for (std::size_t row = 0; row < kCharacters.size(); ++row) {
        const std::u16string_view code = kCharacters[row].code;
        // A name shorter than the code cannot match, and skipping it keeps name[i] in range below.
        if (name.size() < code.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < code.size() && same; ++i) {
            same = FoldAscii(name[i]) == FoldAscii(code[i]);
        }
        if (same) {
            return row;
        }
    }
    return kNobody;
}

bool GroupSwitchOn(bool female) {
    std::uint32_t on = 1;
    if (!RegReadValue(kSection, female ? u"female" : u"male", &on, 4)) {
        // A failed read counts as on, whatever the call left in the variable.
        on = 1;
    }
    return on != 0;
}

std::u16string LastVoiceValueName(std::size_t row) {
    return std::u16string(u"S_") + kCharacters[row].key;
}

void EnsureLoaded() {
    if (!Voices().loaded) {
        LoadCharacterVoiceSettings();
    }
}

}  // namespace

std::span<const CharacterVoiceRow> CharacterVoiceRows() {
    return kCharacters;
}

std::int32_t FindCharacterVoiceRow(std::u16string_view name) {
    const std::size_t row = FindRow(name);
    return row == kNobody ? -1 : static_cast<std::int32_t>(row);
}

void SetCharacterVoiceSetting(std::int32_t id, std::int32_t volume, bool enabled) {
    EnsureLoaded();
    for (std::size_t row = 0; row < kCharacters.size(); ++row) {
        if (kCharacters[row].id != id) {
            continue;
        }
        voice_state& state = Voices().states[row];
        const std::int32_t clamped = volume < 0 ? 0 : (volume > 100 ? 100 : volume);
        // Bits 18 and up survive. Volume 130 with enabled false and the group on gives 100 |
        // 0x10000 = 0x10064 when those bits are clear.
        std::uint32_t value = state.value & ~(kVolumeMask | kCharacterOff | kGroupOff);
        value |= static_cast<std::uint32_t>(clamped);
        if (!enabled) {
            value |= kCharacterOff;
        }
        if (!GroupSwitchOn(kCharacters[row].female)) {
            value |= kGroupOff;
        }
        // Clearing pending makes the next volume query keep this word instead of starting the row
        // at 100.
        state = {false, value};
        return;
    }
}

void SetCharacterGroupOff(std::size_t row, bool off) {
    EnsureLoaded();
    if (row >= kCharacters.size()) {
        return;
    }
    voice_state& state = Voices().states[row];
    state.value = off ? (state.value | kGroupOff) : (state.value & ~kGroupOff);
}

std::uint32_t GetCharacterVoiceSetting(std::size_t row) {
    EnsureLoaded();
    return row < Voices().states.size() ? Voices().states[row].value : 0;
}

void LoadCharacterVoiceSettings() {
    character_voices& voices = Voices();
    voices.loaded = true;
    for (std::size_t row = 0; row < kCharacters.size(); ++row) {
        if (const std::optional<std::uint32_t> value =
                RegReadDword(kSection, kCharacters[row].key)) {
            voices.states[row] = {false, *value};
        }
        // The stored name, read into at most 2048 bytes; absent or empty
        // values are skipped.
        std::array<char16_t, 1024> text{};
        std::uint32_t size = 0;
        if (RegReadValue(kSection, LastVoiceValueName(row).c_str(), text.data(),
                         static_cast<std::uint32_t>(sizeof(text)), &size) &&
            size >= 2) {
            // Guarantees a terminator even when the value fills the whole buffer, since the string
            // below is read up to the first null.
            text.back() = u'\0';
            const std::u16string name(text.data());
            if (!name.empty()) {
                voices.last_voices[row] = name;
            }
        }
    }
}

std::int32_t GetCharacterVoiceVolume(const char16_t* name, bool remember) {
    if (name == nullptr || name[0] == u'\0') {
        return 0;
    }
    if (name[0] == u'_') {
        return 100;
    }
    EnsureLoaded();
    character_voices& voices = Voices();
    const std::size_t row = FindRow(name);
    // Done before the checks that return 0, so a silenced speaker's voice is remembered too.
    if (remember) {
        voices.last_voices[row] = name;
    }
    voice_state& state = voices.states[row];
    // With the female switch stored as 0, the first "Ml00040" writes 100 | 0x20000 = 0x20064 under
    // MIRELLE and the call returns 0. The shared slot for unmatched names starts at 100 in memory
    // only.
    if (state.pending) {
        state.pending = false;
        state.value = 100;
        if (row < kCharacters.size()) {
            if (!GroupSwitchOn(kCharacters[row].female)) {
                state.value |= kGroupOff;
            }
            RegWriteDword(state.value, kSection, kCharacters[row].key);
        }
    }
    if (ApplyMasterVolume(VoiceVolumeLevel) <= 0 || name[0] == u'*') {
        return 0;
    }
    if ((state.value & (kCharacterOff | kGroupOff)) != 0) {
        return 0;
    }
    return static_cast<std::int16_t>(state.value & kVolumeMask);
}

void SaveCharacterLastVoices() {
    for (const auto& [row, name] : Voices().last_voices) {
        // The slot for unmatched names has no key, and LastVoiceValueName would read past the
        // table.
        if (row >= kCharacters.size()) {
            continue;
        }
        // The byte count includes the terminator: "Ml00040" has 7 characters and takes 16 bytes.
        RegWriteValue(kSection, LastVoiceValueName(row).c_str(), REG_SZ, name.c_str(),
                      static_cast<std::uint32_t>((name.size() + 1) * sizeof(char16_t)));
    }
}

std::u16string GetCharacterLastVoice(const char16_t* name) {
    if (name == nullptr) {
        return {};
    }
    EnsureLoaded();
    // Unmatched names share the kNobody entry, so each of them gets the last one remembered. Using
    // find adds no entry for a speaker not heard yet.
    const auto it = Voices().last_voices.find(FindRow(name));
    return it == Voices().last_voices.end() ? std::u16string() : it->second;
}

void ResetCharacterVoicesForTesting() {
    Voices() = character_voices{};
}
