/*
 * Keeps one process-wide message font record, built from a stored LOGFONTW. LoadMessageFont reads
 * the setting into a stack buffer, lets MessageFontRecordOf turn the bytes into a record and
 * stores it; until then MessageFontRecord answers with the language default. The record has to be
 * stored before the window's font is remade, because RecreateSlotFont reads it back through
 * MessageFontDescription.
 */
#include "script/state/message_font.h"

#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "base/log.h"
#include "base/store/registry.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"

namespace {

std::optional<FontSpec>& LoadedRecord() {
    static std::optional<FontSpec> record;
    return record;
}

}  // namespace

FontSpec MessageFontRecordOf(const std::byte* stored, std::size_t size, const FontSpec& defaults,
                             const FontFaceSet& monostep) {
    if (!stored || size != sizeof(LOGFONTW))
        return defaults;
    // Starting from the defaults keeps the word after the flags, which the stored bytes do not
    // carry.
    FontSpec record = defaults;
    std::memcpy(&record.logfont, stored, sizeof(LOGFONTW));
    // Mend: a stored face name may lack its NUL; it ends within its field.
    record.logfont.lfFaceName[LF_FACESIZE - 1] = u'\0';
    record.logfont.lfHeight = 0;
    record.logfont.lfWidth = 0;
    // Weight is tested before the face: with a default of 400, a stored 700 gives mode 2 even for
    // a face inside the set.
    if (record.logfont.lfWeight != defaults.logfont.lfWeight) {
        record.flags = 2;
    } else if (monostep.find(std::u16string(record.logfont.lfFaceName)) == monostep.end()) {
        record.flags = 0;
    } else {
        record.flags = (defaults.flags & 2) ? 2 : 4;
    }
    return record;
}

const FontSpec& DefaultMessageFont() {
    return (*GetMessageFontSpec())[0];
}

const FontSpec& MessageFontRecord() {
    const std::optional<FontSpec>& loaded = LoadedRecord();
    return loaded ? *loaded : DefaultMessageFont();
}

void LoadMessageFont() {
    const FontSpec& defaults = DefaultMessageFont();
    std::byte stored[sizeof(LOGFONTW)];
    std::uint32_t size = 0;
    // A larger value is not read at all; a smaller one reads short.
    if (!RegReadValue(u"main", u"MessageFont", stored, sizeof stored, &size))
        size = 0;
    try {
        LoadedRecord() = MessageFontRecordOf(stored, size, defaults, GetFontFaceSet());
    } catch (const std::exception& e) {
        LogPrintfW(u"%s: %s", u"LoadMessageFont", e.what());
        LoadedRecord() = defaults;
    }
    // Without a font there is nothing to replace; EnsureSlotFont later makes one from the new
    // record.
    if (Scenario().Current().font)
        RecreateSlotFont();
}

void ResetMessageFontForTesting() {
    LoadedRecord().reset();
}
