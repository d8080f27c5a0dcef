#pragma once

// What the scenario text bindings need of the scenario engine: the current
// message window's text, font, frame, speaker, face and page end, and the
// background colour. The scenario engine installs its port (base/ports.h)
// when it starts; while none is installed the bindings change nothing.

#include <cstdint>
#include <string_view>

#include "base/ports.h"
#include "base/text/logfont.h"

namespace tavrin::api {

// A message window's font as `_font` computes it.
struct message_font_t {
    FontSpec font{};                    // the window's 100-byte font description
    std::int32_t render_mode = 4;       // text rendering mode: 2 or 4
    std::uint32_t colour = 0xFF000000;  // ARGB
    bool font_setting = false;          // the description is the user's message font setting
};

class ScenarioMessages {
public:
    static constexpr PortId kPortId = PortId::kScenarioMessages;
    // No message window: nothing changes.
    static ScenarioMessages& Plain();

    virtual ~ScenarioMessages() = default;

    // The user's message font setting (the description the options keep).
    virtual FontSpec MessageFontSetting() const = 0;
    // The base text size of the message windows (message_font_size_base
    // makes the base message font size of it).
    virtual std::int32_t BaseTextSize() const = 0;

    // Appends one line to the current window's text lines.
    virtual void AppendMessageText(std::u16string_view text) = 0;
    virtual void SetMessageFont(const message_font_t& font) = 0;
    // Stores the frame sprite and message back names of the current window and
    // releases the frame objects of both windows and the shared frame parts,
    // unless `force` is false and both names equal the current ones.
    virtual void SetMessageFrame(std::u16string_view frame, std::u16string_view back,
                                 bool force) = 0;
    // `name` is the text to show (global words already resolved, "" for
    // none); resets the cached name width, blanks the name texture and
    // releases the current window's face.
    virtual void SetMessageSpeaker(std::u16string_view name) = 0;
    // Releases the current face, then loads "face\<name>" unless `name` is "".
    virtual void SetMessageFace(std::u16string_view name) = 0;
    // Marks the page read when `record`, clears the speaker and ends the page;
    // `wait` > 0 ends it by itself after that many seconds (wait x 1000
    // milliseconds converted as an unsigned integer: tavrin::api::to_uint32).
    virtual void EndMessagePage(std::int32_t page, double wait, bool record) = 0;
    // The ARGB colour the scenario clears the screen with.
    virtual void SetBackgroundColor(std::uint32_t argb) = 0;
};

}  // namespace tavrin::api
