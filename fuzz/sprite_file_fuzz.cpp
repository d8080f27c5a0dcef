// Sprite files of every version loaded as the game loads them (device/sprite.h):
// the input is "sprite\fuzz.spr", bound through ISprite::Create on the
// recording back end's device, with the images "a.tga" and "b.tga" beside it;
// every animation a loaded file holds is then started, played and drawn, so
// the code its scripts compiled to runs too.

#include <cstdint>
#include <vector>

#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/recording.h"
#include "device/sprite/sprite.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/recording_device.h"
#include "platform/path.h"

namespace {

// An opaque white 16 x 16 picture as an uncompressed 32-bit TGA file.
std::vector<std::uint8_t> WhiteTga() {
    std::vector<std::uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 16, 0, 32, 8};
    b.resize(b.size() + 16 * 16 * 4, 0xFF);
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!fuzz_support::OpenRecordingDevice(true))
        return 1;
    const std::vector<std::uint8_t> image = WhiteTga();
    fuzz_support::WriteWorkFile("sprite/a.tga", image);
    fuzz_support::WriteWorkFile("sprite/b.tga", image);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::WriteWorkFile("sprite/fuzz.spr", {data, size});
    if (ISprite* sprite = ISprite::Create(u"fuzz", 1)) {
        for (const ISprite::SSharedData::SAnimation& entry : sprite->shared->animations) {
            sprite->StartAnimation(&entry, ISprite::kShown | ISprite::kPlaying | ISprite::kLooping,
                                   0.0);
            for (int step = 0; step < 4; ++step) {
                sprite->Advance(0.05);
                if (sprite->shared->world)
                    sprite->DrawInWorld(0);
                else
                    sprite->Draw(true);
            }
        }
        delete sprite;
    }
    fuzz_support::Recorder().ClearCalls();
    // Drops the folder listings this run read, so a run leaves the heap as
    // it found it and the leak check stays quiet (and quick).
    platform::invalidate_path_cache();
    return 0;
}
