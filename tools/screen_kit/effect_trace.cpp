#include "tools/screen_kit/effect_trace.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "effect/runtime/effect.h"
#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/trace_text.h"

namespace screen_kit {

std::string effect_class_name(const tavrin::effect::CEffect& effect) {
    const char* const mangled = typeid(effect).name();
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    const std::size_t last = name.rfind("::");
    if (last != std::string::npos)
        name.erase(0, last + 2);
    return name;
}

std::int32_t effect_trace_t::step() const {
    return driver_ != nullptr ? driver_->step() : 0;
}

void effect_trace_t::registry(const tavrin::effect::runtime_t& runtime) {
    for (std::int32_t slot = 0; slot < runtime.effect_count; ++slot) {
        const tavrin::effect::CEffect* const effect = runtime.effects[slot];
        if (effect == nullptr)
            continue;
        out_.add(trace_line_t("effect")
                     .integer("step", step())
                     .integer("slot", slot)
                     .text("class", effect_class_name(*effect))
                     .integer("category", effect->category)
                     .integer("update_mask", effect->updateMask)
                     .integer("draw_mask", effect->drawMask)
                     .integer("flags", effect->flags)
                     .number("time", effect->time));
    }
}

std::function<void(const tavrin::effect::se_start_t&)> effect_trace_t::se_listener() {
    return [this](const tavrin::effect::se_start_t& start) {
        out_.add(trace_line_t("se")
                     .integer("step", step())
                     .text("key", start.key)
                     .integer("percent", start.percent)
                     .number("delay", start.delay)
                     .integer("level", start.level));
    };
}

}  // namespace screen_kit
