// The status clouds: a cloud with its smoke ring and sparkles, in the
// colours the factory's numbers ask for.

#include <array>
#include <utility>

#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/status/status.h"
#include "effect/runtime/call_record.h"

namespace tavrin::effect {

namespace {

// The quick smoke ring above a cloud of height h > 0.
efEffect::CSmoke* cloud_smoke(runtime_t& runtime, const float position[3], std::uint32_t colour,
                              float height, float size) {
    // `height` serves twice: it lifts the ring above the position and is also passed on as the
    // ring's spread.
    const float raised[3] = {position[0], position[1] + height, position[2]};
    auto* const smoke =
        new efEffect::CSmoke(runtime, raised, height, 0.0f, size, colour, nullptr, 0.012);
    // Starts the smoke 0.2 s into its own timeline instead of at its beginning. It is set before
    // the first update, as the constructor is given no time.
    smoke->time = 0.2;
    return smoke;
}

}  // namespace

// A size of 0 stands for 3, so it gives 1.8, while a size of 2 gives 1.2. Other values, negative
// ones included, are scaled as they are.
float StatusSparkleSize(float size) {
    return 0.6f * (size != 0.0f ? size : 3.0f);
}

// `size` reaches the smoke ring and not the cloud, so it has no effect when height is 0 or below.
// The ring is not returned, and the returned cloud belongs to the registry, which deletes it when
// it ends, so callers must not keep the pointer beyond that.
efEffect::CBatStatus* SpawnStatusCloud(runtime_t& runtime, const float position[3],
                                       std::uint32_t smokeColour, float height, float size,
                                       std::uint32_t bubbleColour, std::int32_t bubbleCategory) {
    const call_scope_t reported(runtime, "SpawnStatusCloud", position, smokeColour, height, size,
                                bubbleColour, bubbleCategory);
    if (height > 0.0f)
        cloud_smoke(runtime, position, smokeColour, height, size);
    return new efEffect::CBatStatus(runtime, position, smokeColour, bubbleColour, bubbleCategory);
}

efEffect::CBatStatus* SpawnStatusCloudSparkle(runtime_t& runtime, const float position[3],
                                              std::uint32_t smokeColour, float height, float size,
                                              std::uint32_t bubbleColour,
                                              std::int32_t bubbleCategory) {
    const call_scope_t reported(runtime, "SpawnStatusCloudSparkle", position, smokeColour, height,
                                size, bubbleColour, bubbleCategory);
    // The sparkles start at 0, 0.3 and 0.6 s. The default for a size of 0 applies to them alone,
    // as the raw size is passed on below.
    for (int i = 0; i < 3; ++i)
        SpawnBallSparkle(runtime, position, StatusSparkleSize(size), bubbleColour, 5, 0.3 * i);
    return SpawnStatusCloud(runtime, position, smokeColour, height, size, bubbleColour,
                            bubbleCategory);
}

efEffect::CBatStatus* SpawnStatusCloudDark(runtime_t& runtime, const float position[3],
                                           float size) {
    const call_scope_t reported(runtime, "SpawnStatusCloudDark", position, size);
    // The height follows from the size: 3 gives a ring 1 unit up. A size of 0 gives height 0, so
    // there is no smoke ring, but the sparkles and the cloud still appear.
    return SpawnStatusCloudSparkle(runtime, position, 0x78000000u, size / 3.0f, size, 0xF0000000u,
                                   2);
}

efEffect::CBatStatus* SpawnStatusCloudYellow(runtime_t& runtime, const float position[3],
                                             float size) {
    const call_scope_t reported(runtime, "SpawnStatusCloudYellow", position, size);
    return SpawnStatusCloudSparkle(runtime, position, 0xA0969632u, size / 3.0f, size, 0x78969632u,
                                   5);
}

CEffect* SpawnStatusCloudRainbow(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnStatusCloudRainbow", position, size);
    const float sparkle = StatusSparkleSize(size);
    for (int i = 0; i < 3; ++i) {
        // Black and white share their delays, so they appear in pairs, the black in category 2 and
        // the white in category 5.
        SpawnBallSparkle(runtime, position, sparkle, 0xF0000000u, 2, 0.3 * i);
        SpawnBallSparkle(runtime, position, sparkle, 0x5AFFFFFFu, 5, 0.3 * i);
    }
    // Each pair is the smoke colour, then the bubble colour. Both have the same RGB, and the
    // bubbles have the lower alpha: 0x78 against 0xA0, or 0x5A against 0x78 for white.
    constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 5> kClouds{{
        {0xA032C832u, 0x7832C832u},
        {0xA0C86496u, 0x78C86496u},
        {0xA0C86432u, 0x78C86432u},
        {0x78FFFFFFu, 0x5AFFFFFFu},
        {0xA0C83232u, 0x78C83232u},
    }};
    const float h = size / 3.0f;
    CEffect* last = nullptr;
    // The five clouds start together at one point. Each constructor plays its own two sounds, so
    // this loop asks for ten.
    for (const auto& [smoke, bubble] : kClouds) {
        if (h > 0.0f)
            cloud_smoke(runtime, position, smoke, h, size);
        // Overwriting `last` loses no cloud, since the registry owns the earlier ones.
        last = new efEffect::CBatStatus(runtime, position, smoke, bubble, 5);
    }
    // For a size above 0 the result is therefore a CSmoke and otherwise a CBatStatus, so a caller
    // must not cast it to either without knowing the size.
    if (h > 0.0f)
        last = cloud_smoke(runtime, position, 0x78000000u, h, size);
    return last;
}

}  // namespace tavrin::effect
