// The scenario engine's side of the scenario text bindings.

#include <utility>

#include "device/text/d3d_font.h"
#include "script/api/scenario_messages.h"
#include "script/api/script_api.h"
#include "script/host/host_extensions.h"
#include "script/scenario_page.h"
#include "script/scenario_process.h"
#include "script/stage/scenario_stands.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"

namespace tavrin::api {
namespace {

// Forwards the port's calls to the engine's message functions and the scenario state. It holds no
// data of its own, so one shared instance is enough.
class EngineMessages final : public ScenarioMessages {
public:
    FontSpec MessageFontSetting() const override { return MessageFontDescription(); }
    std::int32_t BaseTextSize() const override { return MessageFontSize(); }

    void AppendMessageText(std::u16string_view text) override { QueueMessageText(text); }

    void SetMessageFont(const message_font_t& font) override {
        MessageSlot& slot = Scenario().Current();
        slot.font_desc = font.font;
        slot.text_colour = font.colour;
        slot.use_own_font = font.font_setting;
        Ref<D3DFont> made;
        // The new font replaces the slot's font only when creation succeeded; otherwise the slot
        // keeps the font object it had, although its description and colour are already the new
        // ones.
        if (SUCCEEDED(D3D_CreateFont(font.font, made.out(), 0)) && made)
            slot.font = std::move(made);
    }

    void SetMessageFrame(std::u16string_view frame, std::u16string_view back, bool force) override {
        ::SetMessageFrame(frame, back, force);
    }

    void SetMessageSpeaker(std::u16string_view name) override { SetSpeakerName(name); }

    void SetMessageFace(std::u16string_view name) override {
        // A string view need not end in a zero, so a terminated copy is made; it lives until the
        // call returns.
        SetFace(std::u16string(name).c_str());
    }

    void EndMessagePage(std::int32_t page, double wait, bool record) override {
        // EndPage takes record before wait, the reverse of this method. Bool and double convert
        // silently, so a swap would still compile.
        EndPage(page, record, wait);
    }

    void SetBackgroundColor(std::uint32_t argb) override { Scenario().background = argb; }
};

}  // namespace

void InstallScenarioEngine() {
    // Static because the port registry is given its address and uses it after this function
    // returns.
    static EngineMessages messages;
    InstallScenario();
    InstallHostExtensions();
    InstallPort<ScenarioMessages>(&messages);
}

}  // namespace tavrin::api
