/*
 * Tests the scope objects that borrow Direct3D state for the length of a block. A scope reads the
 * old value when it opens, in many cases sets a new one, and writes the old value back when it
 * closes. The tests give the device known values, open a scope in an inner block and look at the
 * state again behind its closing brace. The recording back end shows the order of the calls and
 * can make a chosen one fail, as a scope must restore only what it could read. The last part
 * covers clipping, by scissor rectangle or by viewport.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_color_fill.h"
#include "device/gfx/gfx_buffers.h"
#include "device/texture/d3d_texture.h"
#include "menu/menu2/state_scopes.h"
#include "menu/menu_fixture.h"

namespace {

using menu_testing::MenuTest;
using namespace menu2;

struct HolderCase {
    const char* name;
    D3DRENDERSTATETYPE state;
    // The holders are different types, so the table keeps them as shared_ptr<void>. The right
    // destructor still runs, because the control block remembers the type that make_shared built.
    std::function<std::shared_ptr<void>()> make;
    std::uint32_t inside;  // the value while the holder is open
};

template <class Holder, class... Args>
std::function<std::shared_ptr<void>()> Maker(Args... args) {
    // The arguments are copied into the lambda and the holder is built only when it is called, so
    // filling the table changes no device state.
    return [=] { return std::make_shared<Holder>(args...); };
}

using StateScopes = MenuTest;

TEST_F(StateScopes, EveryRenderStateHolderSetsItsValueAndRestoresTheOld) {
    // Holders made without an argument bring their own value, such as 5 (D3DBLEND_SRCALPHA) for
    // SRCBLEND; the others set the value handed to the maker.
    const HolderCase cases[] = {
        {"CULLMODE", D3DRS_CULLMODE, Maker<CCullModeHolder>(2u), 2},
        {"LIGHTING", D3DRS_LIGHTING, Maker<CLightingHolder>(), 0},
        {"ZENABLE", D3DRS_ZENABLE, Maker<CZEnableHolder>(0u), 0},
        {"ZWRITEENABLE", D3DRS_ZWRITEENABLE, Maker<CZWriteEnableHolder>(), 0},
        {"ZFUNC", D3DRS_ZFUNC, Maker<CZFuncHolder>(3u), 3},
        {"SRCBLEND", D3DRS_SRCBLEND, Maker<CSrcBlendHolder>(), 5},
        {"DESTBLEND", D3DRS_DESTBLEND, Maker<CDestBlendHolder>(2u), 2},
        {"BLENDOP", D3DRS_BLENDOP, Maker<CBlendOpHolder>(), 1},
        {"ALPHABLENDENABLE", D3DRS_ALPHABLENDENABLE, Maker<CAlphaBlendEnableHolder>(), 1},
        {"ALPHATESTENABLE", D3DRS_ALPHATESTENABLE, Maker<CAlphaTestEnableHolder>(1u), 1},
        {"ALPHAFUNC", D3DRS_ALPHAFUNC, Maker<CAlphaFuncHolder>(5u), 5},
        {"ALPHAREF", D3DRS_ALPHAREF, Maker<CAlphaRefHolder>(77u), 77},
        {"SCISSORTESTENABLE", D3DRS_SCISSORTESTENABLE, Maker<CScissorTestEnableHolder>(1u), 1},
        {"STENCILENABLE", D3DRS_STENCILENABLE, Maker<CStencilEnableHolder>(1u), 1},
        {"STENCILMASK", D3DRS_STENCILMASK, Maker<CStencilMaskHolder>(), 0xFFFFFFFFu},
        {"STENCILWRITEMASK", D3DRS_STENCILWRITEMASK, Maker<CStencilWriteMaskHolder>(), 0xFFFFFFFFu},
        {"STENCILFUNC", D3DRS_STENCILFUNC, Maker<CStencilFuncHolder>(), 8},
        {"STENCILFAIL", D3DRS_STENCILFAIL, Maker<CStencilFailHolder>(), 1},
        {"STENCILZFAIL", D3DRS_STENCILZFAIL, Maker<CStencilZFailHolder>(3u), 3},
        {"STENCILPASS", D3DRS_STENCILPASS, Maker<CStencilPassHolder>(), 1},
    };
    for (const HolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An old value that differs from every value a holder sets.
        ASSERT_EQ(Device()->SetRenderState(c.state, 6), D3D_OK);
        {
            // This is the only share, so the closing brace destroys the holder and triggers the
            // restore checked behind it.
            const std::shared_ptr<void> holder = c.make();
            EXPECT_EQ(RenderState(c.state), c.inside);
        }
        EXPECT_EQ(RenderState(c.state), 6u);
    }
}

TEST_F(StateScopes, RestoreOnlyHoldersKeepWhatWasSetInside) {
    ASSERT_EQ(Device()->SetRenderState(D3DRS_STENCILREF, 9), D3D_OK);
    ASSERT_EQ(Device()->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(Device()->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
    const RECT scissor{1, 2, 30, 40};
    ASSERT_EQ(Device()->SetScissorRect(&scissor), D3D_OK);
    // A plain global, not device state, yet its holder follows the same rule. 0.25 is exact in
    // binary, so it can be compared for equality later.
    D3D_Depth2D = 0.25f;
    {
        const CStencilRefHolder ref;
        const CMagFilterHolder mag;
        const CMinFilterHolder min;
        const CScissorRectHolder rect;
        const CDepth2DHolder depth;
        EXPECT_EQ(RenderState(D3DRS_STENCILREF), 9u);  // nothing set by the holder
        // From here on the test changes everything by hand; the holders have only noted the old
        // values.
        Device()->SetRenderState(D3DRS_STENCILREF, 200);
        Device()->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        Device()->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        const RECT other{0, 0, 5, 5};
        Device()->SetScissorRect(&other);
        D3D_Depth2D = 0.0f;
    }
    EXPECT_EQ(RenderState(D3DRS_STENCILREF), 9u);
    EXPECT_EQ(SamplerState(D3DSAMP_MAGFILTER), static_cast<std::uint32_t>(D3DTEXF_LINEAR));
    EXPECT_EQ(SamplerState(D3DSAMP_MINFILTER), static_cast<std::uint32_t>(D3DTEXF_LINEAR));
    RECT now{};
    ASSERT_EQ(Device()->GetScissorRect(&now), D3D_OK);
    EXPECT_EQ(now.left, 1);
    EXPECT_EQ(now.bottom, 40);
    EXPECT_EQ(D3D_Depth2D, 0.25f);
    // The global outlives the test, so it goes back to 0 for the next one.
    D3D_Depth2D = 0.0f;
}

TEST_F(StateScopes, AddressHoldersSetSamplerZero) {
    ASSERT_EQ(Device()->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP), D3D_OK);
    ASSERT_EQ(Device()->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP), D3D_OK);
    {
        // The two axes get different modes, so a holder that wrote to the other axis would be
        // noticed.
        const CAddressUHolder u(D3DTADDRESS_CLAMP);
        const CAddressVHolder v(D3DTADDRESS_MIRROR);
        EXPECT_EQ(SamplerState(D3DSAMP_ADDRESSU), static_cast<std::uint32_t>(D3DTADDRESS_CLAMP));
        EXPECT_EQ(SamplerState(D3DSAMP_ADDRESSV), static_cast<std::uint32_t>(D3DTADDRESS_MIRROR));
    }
    EXPECT_EQ(SamplerState(D3DSAMP_ADDRESSU), static_cast<std::uint32_t>(D3DTADDRESS_WRAP));
    EXPECT_EQ(SamplerState(D3DSAMP_ADDRESSV), static_cast<std::uint32_t>(D3DTADDRESS_WRAP));
}

TEST_F(StateScopes, AFailedReadRestoresNothing) {
    ASSERT_EQ(Device()->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS), D3D_OK);
    recorder_.FailCall("GetRenderState", D3DERR_INVALIDCALL);
    { const CZFuncHolder holder(D3DCMP_NEVER); }
    // Reads have to work again before the state can be checked.
    recorder_.ClearFailures();
    EXPECT_EQ(RenderState(D3DRS_ZFUNC), static_cast<std::uint32_t>(D3DCMP_NEVER));
    // Only the one set of the constructor reached the device.
    EXPECT_EQ(recorder_.Calls("SetRenderState").size(), 2u);  // the test's and the holder's
}

TEST_F(StateScopes, NestedHoldersRestoreInReverseSoTheOutermostValueWins) {
    ASSERT_EQ(Device()->SetRenderState(D3DRS_ALPHAREF, 1), D3D_OK);
    {
        const CAlphaRefHolder outer(2);
        {
            // The inner holder reads 2, the outer one's value, as its old value. The states
            // therefore go 1, 2, 3 and back through 2 to 1.
            const CAlphaRefHolder inner(3);
            EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 3u);
        }
        EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 2u);
    }
    EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 1u);
}

TEST_F(StateScopes, TextureAndStreamHoldersPutTheBindingsBackAndReleaseTheirShares) {
    gfx::Texture* first = nullptr;
    gfx::Texture* second = nullptr;
    // Each create call hands the test one reference of its own; binding the object below adds the
    // device's.
    ASSERT_EQ(Device()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &first),
              D3D_OK);
    ASSERT_EQ(Device()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &second),
              D3D_OK);
    gfx::VertexBuffer* buffer = nullptr;
    ASSERT_EQ(Device()->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer), D3D_OK);
    ASSERT_EQ(Device()->SetTexture(0, first), D3D_OK);
    // An offset and a stride other than 0 show that the holder restores them along with the
    // buffer.
    ASSERT_EQ(Device()->SetStreamSource(0, buffer, 16, 8), D3D_OK);
    {
        const CTextureHolder texture;
        const CStreamSourceHolder stream;
        Device()->SetTexture(0, second);
        Device()->SetStreamSource(0, nullptr, 0, 0);
    }
    gfx::BaseTexture* bound = nullptr;
    ASSERT_EQ(Device()->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, first);
    // GetTexture added a reference for the caller. It has to go before the counts are checked, or
    // the texture's would be one too high.
    bound->Release();
    gfx::VertexBuffer* stream = nullptr;
    std::uint32_t offset = 0;
    std::uint32_t stride = 0;
    ASSERT_EQ(Device()->GetStreamSource(0, &stream, &offset, &stride), D3D_OK);
    EXPECT_EQ(stream, buffer);
    EXPECT_EQ(offset, 16u);
    EXPECT_EQ(stride, 8u);
    stream->Release();
    // Ours and the device's: the holders kept no share.
    EXPECT_EQ(first->AddRef(), 3u);
    first->Release();
    EXPECT_EQ(buffer->AddRef(), 3u);
    buffer->Release();
    // Unbinding makes the device drop its shares, so the releases below give up the last ones.
    Device()->SetTexture(0, nullptr);
    Device()->SetStreamSource(0, nullptr, 0, 0);
    first->Release();
    second->Release();
    buffer->Release();
}

TEST_F(StateScopes, FilterScopeSetsBothAndRestoresMagFirst) {
    ASSERT_EQ(Device()->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT), D3D_OK);
    ASSERT_EQ(Device()->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT), D3D_OK);
    recorder_.ClearCalls();
    {
        const CFilterScope filters(D3DTEXF_LINEAR);
        EXPECT_EQ(SamplerState(D3DSAMP_MINFILTER), static_cast<std::uint32_t>(D3DTEXF_LINEAR));
        EXPECT_EQ(SamplerState(D3DSAMP_MAGFILTER), static_cast<std::uint32_t>(D3DTEXF_LINEAR));
        // Forgets the calls made so far, so that only those of the destructor are counted.
        recorder_.ClearCalls();
    }
    const auto sets = recorder_.Calls("SetSamplerState");
    ASSERT_EQ(sets.size(), 2u);
    // The recorded arguments are sampler, state and value, so index 1 tells which filter was
    // written.
    EXPECT_EQ(sets[0].args[1], static_cast<std::uint32_t>(D3DSAMP_MAGFILTER));
    EXPECT_EQ(sets[1].args[1], static_cast<std::uint32_t>(D3DSAMP_MINFILTER));
    EXPECT_EQ(sets[0].args[2], static_cast<std::uint32_t>(D3DTEXF_POINT));
}

TEST_F(StateScopes, TheTwoDimensionalBlockSetsItsStatesAndUndoesThemInReverse) {
    // The order matters: the block is expected to set its states in this order and to restore them
    // from the last to the first.
    const D3DRENDERSTATETYPE states[] = {D3DRS_CULLMODE,
                                         D3DRS_LIGHTING,
                                         D3DRS_ZENABLE,
                                         D3DRS_ZWRITEENABLE,
                                         D3DRS_ZFUNC,
                                         D3DRS_SRCBLEND,
                                         D3DRS_DESTBLEND,
                                         D3DRS_BLENDOP,
                                         D3DRS_ALPHABLENDENABLE,
                                         D3DRS_ALPHATESTENABLE,
                                         D3DRS_ALPHAFUNC,
                                         D3DRS_ALPHAREF,
                                         D3DRS_SCISSORTESTENABLE,
                                         D3DRS_STENCILENABLE,
                                         D3DRS_STENCILREF,
                                         D3DRS_STENCILMASK,
                                         D3DRS_STENCILWRITEMASK,
                                         D3DRS_STENCILFUNC,
                                         D3DRS_STENCILFAIL,
                                         D3DRS_STENCILZFAIL,
                                         D3DRS_STENCILPASS};
    // Runs parallel to the list above, entry by entry: CULLMODE is 3, LIGHTING 0, ZENABLE 1 and so
    // on. A state added to one list needs its value at the same place in the other.
    const std::uint32_t inside[] = {3, 0, 1, 0, 8,           5,           6, 1, 1, 0, 7,
                                    0, 0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 8, 1, 1, 1};
    // Old values unlike any the block sets.
    for (std::size_t i = 0; i < std::size(states); ++i)
        ASSERT_EQ(Device()->SetRenderState(states[i], 2), D3D_OK);
    Device()->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    Device()->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // The vertex format and the divisor also get values of their own, so that their restoring can
    // be seen.
    Device()->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    D3D_TextureSizeDivisor = 4;
    recorder_.ClearCalls();
    std::vector<std::uint32_t> undo_order;
    {
        const CStateScope2D block(true);
        for (std::size_t i = 0; i < std::size(states); ++i)
            EXPECT_EQ(RenderState(states[i]), inside[i]) << "state " << states[i];
        EXPECT_EQ(SamplerState(D3DSAMP_ADDRESSU), static_cast<std::uint32_t>(D3DTADDRESS_WRAP));
        EXPECT_EQ(SamplerState(D3DSAMP_MINFILTER), static_cast<std::uint32_t>(D3DTEXF_LINEAR));
        EXPECT_EQ(D3D_TextureSizeDivisor, 1);
        const auto sets = recorder_.Calls("SetRenderState");
        // Equal sizes mean that each state is set exactly once; the loop below also relies on it
        // for its indices.
        ASSERT_EQ(sets.size(), std::size(states));
        for (std::size_t i = 0; i < sets.size(); ++i)
            EXPECT_EQ(sets[i].args[0], static_cast<std::uint32_t>(states[i]));
        // From here only the restoring calls are recorded.
        recorder_.ClearCalls();
    }
    const auto sets = recorder_.Calls("SetRenderState");
    ASSERT_EQ(sets.size(), std::size(states));
    for (std::size_t i = 0; i < sets.size(); ++i) {
        // With 21 states, call 0 must restore entry 20, STENCILPASS, and call 20 must restore
        // entry 0, CULLMODE.
        EXPECT_EQ(sets[i].args[0], static_cast<std::uint32_t>(states[std::size(states) - 1 - i]));
        EXPECT_EQ(sets[i].args[1], 2u);
    }
    // The divisor first, then the vertex format, the texture, indices, stream.
    const auto calls = recorder_.CallTexts();
    // The divisor is a plain variable and leaves no trace in the recording, so the first recorded
    // call is the one for the vertex format.
    ASSERT_GE(calls.size(), 4u);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with this name.
    EXPECT_EQ(calls[0].rfind("SetFVF", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1].rfind("SetTexture", 0), 0u) << calls[1];
    EXPECT_EQ(calls[2].rfind("SetIndices", 0), 0u) << calls[2];
    EXPECT_EQ(calls[3].rfind("SetStreamSource", 0), 0u) << calls[3];
    EXPECT_EQ(SamplerState(D3DSAMP_ADDRESSU), static_cast<std::uint32_t>(D3DTADDRESS_CLAMP));
    EXPECT_EQ(D3D_TextureSizeDivisor, 4);
    D3D_TextureSizeDivisor = 1;
}

TEST_F(StateScopes, TheDivisorComesBackAtLeastOne) {
    D3D_TextureSizeDivisor = 0;
    {
        const CStateScope2D block(false);
        EXPECT_EQ(D3D_TextureSizeDivisor, 1);
        // A change made inside the block is lost: the value from before, 0, comes back raised to
        // 1.
        D3D_TextureSizeDivisor = 7;
    }
    EXPECT_EQ(D3D_TextureSizeDivisor, 1);
    // The divisor's own holder has the same lower limit, so -3 also comes back as 1.
    D3D_TextureSizeDivisor = -3;
    { const CTextureDivisorHolder holder; }
    EXPECT_EQ(D3D_TextureSizeDivisor, 1);
}

TEST_F(StateScopes, AFailedReadInTheBlockLeavesThatStateAsSet) {
    Device()->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    // The counterpart to ZFUNC: this read succeeds, so the cull mode has to return to NONE while
    // ZFUNC does not return to LESS.
    Device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The fifth read is ZFUNC's.
    recorder_.FailCall("GetRenderState", D3DERR_INVALIDCALL, 4, 1);
    { const CStateScope2D block(false); }
    recorder_.ClearFailures();
    // ALWAYS is the value the block set. One failed read costs only its own state; the rest are
    // restored as usual.
    EXPECT_EQ(RenderState(D3DRS_ZFUNC), static_cast<std::uint32_t>(D3DCMP_ALWAYS));
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<std::uint32_t>(D3DCULL_NONE));
}

// --- Clip scope -------------------------------------------------------------------

using ClipScope = MenuTest;

TEST_F(ClipScope, ClipsWithTheScissorTestWhenTheDeviceOffersIt) {
    // The test means nothing without this capability, because the scope would then clip by
    // viewport.
    ASSERT_NE(g_D3DApplication->caps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST, 0u);
    const RECT r{10, 20, 110, 70};
    {
        const CClipScope clip(&r);
        EXPECT_TRUE(clip.scissor_in_use());
        EXPECT_FALSE(clip.viewport_in_use());
        EXPECT_EQ(RenderState(D3DRS_SCISSORTESTENABLE), 1u);
        RECT now{};
        ASSERT_EQ(Device()->GetScissorRect(&now), D3D_OK);
        EXPECT_EQ(now.left, 10);
        EXPECT_EQ(now.top, 20);
        EXPECT_EQ(now.right, 110);
        EXPECT_EQ(now.bottom, 70);
    }
    EXPECT_EQ(RenderState(D3DRS_SCISSORTESTENABLE), 0u);
    RECT now{};
    ASSERT_EQ(Device()->GetScissorRect(&now), D3D_OK);
    // The default scissor rectangle spans the whole 1280 x 720 target.
    EXPECT_EQ(now.right, 1280);
    EXPECT_EQ(now.bottom, 720);
}

TEST_F(ClipScope, WithoutTheScissorCapabilityClipsWithTheViewport) {
    // Only the application's copy of the capabilities changes; the scope chooses its way of
    // clipping by this bit.
    g_D3DApplication->caps.RasterCaps &= ~D3DPRASTERCAPS_SCISSORTEST;
    const RECT r{10, 20, 110, 70};
    {
        const CClipScope clip(&r);
        EXPECT_TRUE(clip.viewport_in_use());
        D3DVIEWPORT9 vp{};
        ASSERT_EQ(Device()->GetViewport(&vp), D3D_OK);
        EXPECT_EQ(vp.X, 10u);
        EXPECT_EQ(vp.Y, 20u);
        // A viewport holds a size, not a far edge: 110 - 10 = 100 wide and 70 - 20 = 50 high.
        EXPECT_EQ(vp.Width, 100u);
        EXPECT_EQ(vp.Height, 50u);
        EXPECT_EQ(vp.MinZ, 0.0f);
        // While it clips, the scope widens the depth range to 0 to 1000; afterwards the old limit
        // of 1 has to be back.
        EXPECT_EQ(vp.MaxZ, 1000.0f);
    }
    D3DVIEWPORT9 vp{};
    ASSERT_EQ(Device()->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.Width, 1280u);
    EXPECT_EQ(vp.MaxZ, 1.0f);
    // The viewport way does not even read the scissor rectangle.
    EXPECT_TRUE(recorder_.Calls("GetScissorRect").empty());
}

TEST_F(ClipScope, ARefusedViewportLeavesDrawingUnclippedAndRestoresOnlyWhatWasRead) {
    g_D3DApplication->caps.RasterCaps &= ~D3DPRASTERCAPS_SCISSORTEST;
    // Stays in force until the scope has closed, so its destructor meets the refusal too.
    recorder_.FailCall("SetViewport", D3DERR_INVALIDCALL);
    const RECT r{10, 20, 110, 70};
    {
        const CClipScope clip(&r);
        EXPECT_FALSE(clip.viewport_in_use());
        EXPECT_FALSE(clip.scissor_in_use());
    }
    recorder_.ClearFailures();
    // There is no second attempt by scissor: after the refusal the scope sets neither the
    // rectangle nor the render state.
    EXPECT_TRUE(recorder_.Calls("SetScissorRect").empty());
    EXPECT_TRUE(recorder_.Calls("SetRenderState").empty());
    D3DVIEWPORT9 vp{};
    ASSERT_EQ(Device()->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.Width, 1280u);
}

TEST_F(ClipScope, NoViewportReadMeansNoViewportSetAtAll) {
    g_D3DApplication->caps.RasterCaps &= ~D3DPRASTERCAPS_SCISSORTEST;
    recorder_.FailCall("GetViewport", D3DERR_INVALIDCALL);
    const RECT r{0, 0, 8, 8};
    { const CClipScope clip(&r); }
    // Without the old viewport a clip could not be undone, so none is set, neither on opening nor
    // on closing.
    EXPECT_TRUE(recorder_.Calls("SetViewport").empty());
}

TEST_F(ClipScope, ChangingTheRectangleTwiceLeavesTheDeviceAsBefore) {
    // Differs from the full-screen default, so the check at the end can tell a true restore from a
    // reset.
    const RECT before_scissor{3, 4, 50, 60};
    Device()->SetScissorRect(&before_scissor);
    Device()->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
    for (bool scissor : {true, false}) {
        SCOPED_TRACE(scissor ? "scissor" : "viewport");
        // The capability is not given back within the loop, so the scissor round has to come
        // first.
        if (!scissor)
            g_D3DApplication->caps.RasterCaps &= ~D3DPRASTERCAPS_SCISSORTEST;
        const RECT a{10, 10, 20, 20};
        const RECT b{30, 30, 60, 50};
        const RECT c{5, 6, 7, 8};
        {
            CClipScope clip(&a);
            // The scope must keep the state from before a. If it saved again at each change, it
            // would restore a or b at the end.
            clip.ChangeRect(&b);
            if (scissor) {
                RECT now{};
                Device()->GetScissorRect(&now);
                EXPECT_EQ(now.left, 30);
            } else {
                D3DVIEWPORT9 vp{};
                Device()->GetViewport(&vp);
                // The width of b, 60 - 30.
                EXPECT_EQ(vp.Width, 30u);
            }
            clip.ChangeRect(&c);
            clip.Reapply();  // applied already: nothing more
        }
        // Both rounds check scissor and viewport alike, so neither way of clipping may leave a
        // trace in the other's state.
        RECT now{};
        Device()->GetScissorRect(&now);
        EXPECT_EQ(now.left, 3);
        EXPECT_EQ(now.bottom, 60);
        EXPECT_EQ(RenderState(D3DRS_SCISSORTESTENABLE), 0u);
        D3DVIEWPORT9 vp{};
        Device()->GetViewport(&vp);
        EXPECT_EQ(vp.X, 0u);
        EXPECT_EQ(vp.Width, 1280u);
        EXPECT_EQ(vp.MaxZ, 1.0f);
    }
}

}  // namespace
