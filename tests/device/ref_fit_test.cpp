// Ref<T> holds every counted object of the device layer, and a sprite as
// its one owner.

#include "base/ref.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "device/gfx/gfx.h"
#include "device/gfx/gfx_buffers.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/model_instance.h"
#include "device/sound/ds_sound.h"
#include "device/sprite/sprite.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3d_plane.h"
#include "device/texture/d3d_surface.h"
#include "device/texture/d3d_texture.h"

namespace {

// Copies, assigns, hands out and resets an empty holder of `T`, so that the
// holder's uses of AddRef and Release compile for it.
template <class T>
void HolderCompiles() {
    // The holders stay null throughout, so no object is made and no reference is counted at run
    // time; instantiating the template for a type is the real check.
    Ref<T> a;
    Ref<T> b = a;
    b = a;
    b = std::move(a);
    // out() hands over the address of the holder's pointer, as calls that return an object through
    // a T** need. The move from the empty `a` left `b` null, so the slot reads null.
    T** slot = b.out();
    EXPECT_EQ(*slot, nullptr);
    b.reset();
    EXPECT_FALSE(b);
}

TEST(RefFit, EveryCountedDeviceObjectHasAHolder) {
    HolderCompiles<gfx::Device>();
    HolderCompiles<gfx::Direct3D>();
    HolderCompiles<gfx::Surface>();
    HolderCompiles<gfx::Texture>();
    HolderCompiles<gfx::BaseTexture>();
    HolderCompiles<gfx::VertexBuffer>();
    HolderCompiles<D3DTexture>();
    HolderCompiles<D3DPlane>();
    HolderCompiles<D3DSurface>();
    HolderCompiles<D3DEffect>();
    HolderCompiles<D3DFont>();
    HolderCompiles<DSSound>();
    HolderCompiles<D3DObject>();
    HolderCompiles<D3DMesh>();
    HolderCompiles<CModel>();
    // Checked while compiling: a holder of sprites that became copyable would stop the build,
    // since two copies would both own the same sprite.
    static_assert(!std::is_copy_constructible_v<Ref<ISprite>>, "a sprite has one owner");
    static_assert(std::is_move_constructible_v<Ref<ISprite>>);
}

TEST(RefFit, ATextureHolderAddsAndDropsItsReference) {
    // adopt takes over the reference the new texture starts with and adds none, so the count is
    // still 1.
    Ref<D3DTexture> first = Ref<D3DTexture>::adopt(new D3DTexture());
    EXPECT_EQ(first->reference_count, 1);
    {
        // Copying a holder and share() on a raw pointer each add a reference, from 1 to 2 to 3.
        // Leaving the block drops both, back to the 1 that `first` holds.
        const Ref<D3DTexture> second = first;
        EXPECT_EQ(first->reference_count, 2);
        const Ref<D3DTexture> third = Ref<D3DTexture>::share(first.get());
        EXPECT_EQ(first->reference_count, 3);
    }
    EXPECT_EQ(first->reference_count, 1);
}

TEST(RefFit, ASpriteHolderDeletesItsSprite) {
    // The list is shared by the whole program, so sizes are compared with the one at the start
    // instead of with zero.
    const std::size_t before = ISprite::List().size();
    {
        Ref<ISprite> sprite = Ref<ISprite>::adopt(new ISprite());
        EXPECT_EQ(ISprite::List().size(), before + 1);
        Ref<ISprite> moved = std::move(sprite);
        // The move must empty its source; otherwise both holders would delete the same sprite at
        // the end of the block.
        EXPECT_FALSE(sprite);
        EXPECT_EQ(ISprite::List().size(), before + 1);
    }
    EXPECT_EQ(ISprite::List().size(), before);
}

}  // namespace
