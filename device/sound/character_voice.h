#pragma once

// The personal voice volume of each speaking character.
//
// A voice file is named after its speaker: the name begins with the
// character's short code ("Ml00040" is spoken by the character "Ml"). Each
// character row has a setting word, kept in the settings section "voice"
// under the row's key (REG_DWORD):
//   bits 0-15  the voice volume 0..100 (signed 16 bits)
//   bit 16     the character's voice is switched off
//   bit 17     the character's group ("male" or "female") is switched off
// The group switches are the values "male" and "female" of that section (on
// when absent). Names that match no row share one further setting word. The
// last voice heard from each character is kept as "S_" + key (REG_SZ).
//
// Used from the user-interface thread; the table is not locked.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// A row of the character table: the voice settings page's control id, the
// group (female or male), the short code that begins the character's voice
// names, the settings value name, and the page's marker ("*" for the group
// rows, null for single characters).
struct CharacterVoiceRow {
    std::int32_t id;
    bool female;
    const char16_t* code;
    const char16_t* key;
    const char16_t* marker;
};

// The rows, in table order.
std::span<const CharacterVoiceRow> CharacterVoiceRows();

// The row of the first short code that begins `name` (without regard to
// case); -1 when none does.
std::int32_t FindCharacterVoiceRow(std::u16string_view name);

// The settings page's change of the row with control id `id`: bits 0-15 the
// volume clamped to 0..100, bit 16 set when not `enabled`, bit 17 set when
// the row's group switch (read from the settings, on when absent) is off;
// other bits stay. Nothing for an unknown id. The word is kept in memory;
// the page writes it.
void SetCharacterVoiceSetting(std::int32_t id, std::int32_t volume, bool enabled);

// The settings page's group switch for row `row`: bit 17 of its word set
// when `off`, cleared otherwise; a row without a stored word stays without
// (its first use takes the group switch from the settings). Nothing for a
// row out of range.
void SetCharacterGroupOff(std::size_t row, bool off);

// The setting word of row `row` (the extra entry after the last row), as
// kept in memory. For the settings page and tests.
std::uint32_t GetCharacterVoiceSetting(std::size_t row);

// The speaker's voice volume in percent: 0 for a null or empty name; 100 for
// a name beginning with '_' (always heard, belongs to nobody); otherwise, for
// the first row whose short code begins the name (without regard to case):
// with `remember`, the name becomes the row's last voice; a row without a
// stored word gets volume 100 and its group's switch, written to the
// settings; then 0 when the mastered voice level (ApplyMasterVolume of
// VoiceVolumeLevel) is 0 or less, when the name begins with '*', or when the
// character or its group is switched off; else the volume bits.
std::int32_t GetCharacterVoiceVolume(const char16_t* name, bool remember);

// Reads the stored setting words and last voices (start-up). Rows without a
// stored word stay pending until their first use. Also done on first use.
void LoadCharacterVoiceSettings();

// Writes every character's last voice to the settings (exit).
void SaveCharacterLastVoices();

// The last voice remembered for the speaker of `name`; empty when none.
std::u16string GetCharacterLastVoice(const char16_t* name);

// Forgets what was loaded, so the next use reads the settings again. For
// tests.
void ResetCharacterVoicesForTesting();
