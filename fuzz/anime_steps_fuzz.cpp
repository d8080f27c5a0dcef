// The step text of `_setanime` (script/layers/scenario_layers.h), read as UTF-16LE:
// whatever the text, the animation stays within its cap, waits have finite
// non-negative times and every action step names at least one animation.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "script/layers/scenario_layers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    std::vector<LayerAnimeStep> steps;
    ParseAnimeSteps(text, steps);
    ParseAnimeSteps(text, steps);  // a second text extends the first
    if (steps.size() > kMaxAnimeSteps)
        std::abort();
    for (const LayerAnimeStep& step : steps) {
        if (!std::isfinite(step.duration) || step.duration < 0.0)
            std::abort();
        if (step.kind == LayerAnimeStep::kWait &&
            (step.minimum < 0.0 || step.maximum < 0.0 || !std::isfinite(step.maximum)))
            std::abort();
        if (step.kind == LayerAnimeStep::kAction && step.names.empty())
            std::abort();
        if (step.kind == LayerAnimeStep::kPage && step.page < 0)
            std::abort();
    }
    return 0;
}
