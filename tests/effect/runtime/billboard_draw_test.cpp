/*
 * Registers billboards with an effect runtime, lets a category's vertex manager draw them and
 * compares the calls a recording device received with the expected batches, states and restores.
 * Billboards are queued in registration order, and a change of texture, depth test or vertex
 * format, or a full buffer, sends the pending vertices out as one indexed draw. The camera comes
 * from a fake device, while the draw calls go to the application's device. Tests update first and
 * clear the recording afterwards, so that it holds only what the draw did. The last test goes
 * around the managers and draws single objects directly.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ref.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/recording.h"
#include "device/owner_fixture.h"
#include "device/texture/d3d_texture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/vertex_mgr.h"

using namespace tavrin::effect;

namespace billboard_draw_test {

// Billboards drawn on the device owner's recording device.
class BillboardDraw : public device_testing::OwnerTest {
protected:
    // The application's device has to exist before anything is drawn, and the view has to be
    // refreshed after the camera is aimed, because Refresh reads the camera from the fake device.
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
        effect_testing::aim_camera(device);
        runtime.view.Refresh(device);
    }
    void TearDown() override {
        // Frees the billboards, and the texture references they hold, while the device still
        // exists; the runtime member itself is destroyed only after TearDown.
        ClearAllEffects(runtime);
        OwnerTest::TearDown();
    }

    CBillboard* add(std::int32_t category = 5, D3DTexture* texture = nullptr) {
        auto* const b = new CBillboard(runtime, effect_testing::billboard_param(), category, 1.0);
        // Shared rather than adopted, since the caller's Ref keeps its own reference. The default
        // null leaves the billboard untextured.
        b->texture = Ref<D3DTexture>::share(texture);
        // The registry takes over the raw pointer. Tests go on changing fields through the
        // returned one, before the first update sees them.
        return CBillboard::Register(b);
    }

    // A 4 x 4 texture on the device.
    Ref<D3DTexture> texture() {
        D3DTexture* made = nullptr;
        EXPECT_EQ(D3D_CreateTexture(4, &made, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED), D3D_OK);
        // Creation hands out one reference, which adopt takes over without adding another.
        return Ref<D3DTexture>::adopt(made);
    }

    // The first update, then a draw of category 5's manager.
    void update_and_draw(std::int32_t category = 5) {
        // A step of zero gives new billboards their first update without ageing them.
        UpdateAllEffects(runtime, 0.0);
        recorder_.ClearCalls();
        runtime.vertex_managers[static_cast<std::size_t>(category)]->Draw();
    }

    std::vector<gfx::RecordedCall> draws() const {
        // Batches only: DrawNow goes through DrawPrimitiveUP and is not listed here.
        return recorder_.Calls("DrawIndexedPrimitiveUP");
    }

    std::uint32_t state(D3DRENDERSTATETYPE which) const {
        std::uint32_t value = 0;
        g_D3DApplication->device->GetRenderState(which, &value);
        return value;
    }

    // Declared before the runtime, which keeps its address, and so destroyed after it.
    effect_testing::fake_device_t device;
    runtime_t runtime{&device, sound_env_t{}, effect_testing::kTestSeed};
};

}  // namespace billboard_draw_test

using namespace billboard_draw_test;

TEST_F(BillboardDraw, ThreeHundredUntexturedBillboardsDrawInTwoBatches) {
    for (int i = 0; i < 300; ++i)
        add();
    update_and_draw();
    const std::vector<gfx::RecordedCall> calls = draws();
    // 300 quads make 1200 vertices. The buffer takes 1024, which is 256 quads or 512 triangles;
    // the other 44 quads give 176 vertices and 88 triangles.
    ASSERT_EQ(calls.size(), 2u);
    // (type, min index, vertices, primitives, index format, stride)
    EXPECT_EQ(calls[0].args,
              (std::vector<std::uint32_t>{D3DPT_TRIANGLELIST, 0, 1024, 512, D3DFMT_INDEX16, 32}));
    EXPECT_EQ(calls[1].args,
              (std::vector<std::uint32_t>{D3DPT_TRIANGLELIST, 0, 176, 88, D3DFMT_INDEX16, 32}));
    EXPECT_EQ(calls[0].result, D3D_OK);
    // Pre-transformed position, diffuse, specular and one texture coordinate pair: 16 + 4 + 4 + 8
    // = 32 bytes, the stride above.
    EXPECT_EQ(calls[0].fvf, 0x1C4u);
    // The quad indices: 4i, 4i+1, 4i+2, 4i+2, 4i+1, 4i+3.
    EXPECT_EQ(runtime.quad_indices[6 * 7 + 0], 28);
    EXPECT_EQ(runtime.quad_indices[6 * 7 + 3], 30);
    EXPECT_EQ(runtime.quad_indices[6 * 7 + 5], 31);
    // The last flush leaves the shared buffer empty, so nothing carries over into the next
    // manager's draw.
    EXPECT_EQ(runtime.vertex_count, 0u);
}

TEST_F(BillboardDraw, AlternatingTexturesFlushAtEveryBillboard) {
    const Ref<D3DTexture> a = texture();
    const Ref<D3DTexture> b = texture();
    // Neighbours never share a texture, and billboards are not sorted by texture, so no two can
    // share a batch.
    for (int i = 0; i < 6; ++i)
        add(5, i % 2 == 0 ? a.get() : b.get());
    update_and_draw();
    ASSERT_EQ(draws().size(), 6u);
    for (const gfx::RecordedCall& call : draws())
        EXPECT_EQ(call.args[2], 4u);
    const std::vector<gfx::RecordedCall> bound = recorder_.Calls("SetTexture");
    ASSERT_FALSE(bound.empty());
    // Each batch binds its texture.
    int textured = 0;
    for (const gfx::RecordedCall& call : bound)
        textured += call.args[1] == 1u ? 1 : 0;
    EXPECT_EQ(textured, 6);
}

TEST_F(BillboardDraw, ADepthTestOrFormatChangeFlushes) {
    add();
    // Differs from both neighbours, so it forces a flush before and after itself.
    add()->depth_test = 0;
    add();
    const float up[3] = {0.0f, 1.0f, 0.0f};
    CBillboard::Register(new CPrimitive(runtime, effect_testing::billboard_param(), 5, 0, up, 1.0));
    CBillboard::Register(new CPrimitive(runtime, effect_testing::billboard_param(), 5, 0, up, 1.0));
    update_and_draw();
    const std::vector<gfx::RecordedCall> calls = draws();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].args[2], 4u);
    EXPECT_EQ(calls[1].args[2], 4u);
    EXPECT_EQ(calls[2].args[2], 4u);
    EXPECT_EQ(calls[3].args[2], 8u) << "the two world quads share a batch";
    // World-space position in place of the pre-transformed one: 12 + 4 + 4 + 8 = 28 bytes. The
    // format change is what separates these quads from the third billboard, whose depth test is
    // the same.
    EXPECT_EQ(calls[3].fvf, 0x1C2u);
    EXPECT_EQ(calls[3].args[5], 28u);
    // The depth test of each batch.
    std::vector<std::uint32_t> depth;
    for (const gfx::RecordedCall& call : recorder_.Calls("SetRenderState")) {
        if (call.args[0] == D3DRS_ZENABLE)
            depth.push_back(call.args[1]);
    }
    EXPECT_EQ(depth, (std::vector<std::uint32_t>{0, 1, 0, 1, 1, 1})) << "guard, batches, restore";
}

TEST_F(BillboardDraw, TheStatesAreRestoredAndTheWorldIsTheIdentity) {
    gfx::Device* const d = g_D3DApplication->device;
    d->SetRenderState(D3DRS_ZENABLE, 1);
    d->SetRenderState(D3DRS_LIGHTING, 1);
    // U and V get different modes, neither of them the one used while drawing, so a skipped or
    // swapped restore shows up.
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
    add()->depth_test = 0;
    UpdateAllEffects(runtime, 0.0);
    // Both start at values the checks below reject, so a draw that never sets the state fails the
    // test.
    std::uint32_t lighting_while_drawing = 1;
    std::uint32_t address_while_drawing = 0;
    recorder_.ClearCalls();
    runtime.vertex_managers[5]->Draw();
    for (const gfx::RecordedCall& call : recorder_.Calls("SetRenderState")) {
        if (call.args[0] == D3DRS_LIGHTING) {
            lighting_while_drawing = call.args[1];
            // The first call is the one made for drawing; a later one is the restore.
            break;
        }
    }
    for (const gfx::RecordedCall& call : recorder_.Calls("SetSamplerState")) {
        if (call.args[1] == D3DSAMP_ADDRESSU) {
            address_while_drawing = call.args[2];
            break;
        }
    }
    EXPECT_EQ(lighting_while_drawing, 0u);
    EXPECT_EQ(address_while_drawing, static_cast<std::uint32_t>(D3DTADDRESS_WRAP));
    EXPECT_EQ(state(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(state(D3DRS_LIGHTING), 1u);
    std::uint32_t u = 0;
    std::uint32_t v = 0;
    d->GetSamplerState(0, D3DSAMP_ADDRESSU, &u);
    d->GetSamplerState(0, D3DSAMP_ADDRESSV, &v);
    EXPECT_EQ(u, static_cast<std::uint32_t>(D3DTADDRESS_CLAMP));
    EXPECT_EQ(v, static_cast<std::uint32_t>(D3DTADDRESS_MIRROR));
    EXPECT_EQ(device.set_world_calls, 1);
    const D3DXMATRIX& world = g_D3DApplication->world;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(world.m[row][column], row == column ? 1.0f : 0.0f) << row << column;
    }
}

TEST_F(BillboardDraw, AFailingSetTextureIsLoggedAndDrawingGoesOn) {
    const Ref<D3DTexture> a = texture();
    add(5, a.get());
    add(5, a.get());
    UpdateAllEffects(runtime, 0.0);
    recorder_.FailCall("SetTexture", D3DERR_INVALIDCALL);
    // Clears the recorded calls but leaves the failure just arranged in force.
    recorder_.ClearCalls();
    runtime.vertex_managers[5]->Draw();
    ASSERT_EQ(draws().size(), 1u);
    // Both billboards have the same texture and stay in one batch, drawn in spite of the failed
    // bind.
    EXPECT_EQ(draws()[0].args[2], 8u);
    const std::vector<std::u16string> lines = LogLines();
    int logged = 0;
    for (const std::u16string& line : lines)
        logged += line == u"D3D_SetTexture: D3DERR_INVALIDCALL" ? 1 : 0;
    // At least one, since the number of binds in a draw is not what is tested here.
    EXPECT_GE(logged, 1);
}

TEST_F(BillboardDraw, ThePassMaskStartedAndNeverUpdatedBillboardsDecideWhatDraws) {
    add();                 // drawn
    add()->draw_mask = 2;  // outside the pass mask
    add()->time = -0.5;    // still waiting
    UpdateAllEffects(runtime, 0.0);
    add();                  // never updated: the draw updates it first
    add()->lifetime = 0.0;  // its first update finds it dead: removed, not drawn
    recorder_.ClearCalls();
    runtime.draw_mask = 1;
    EXPECT_TRUE(runtime.vertex_managers[5]->Draw());
    ASSERT_EQ(draws().size(), 1u);
    // Two quads: the first billboard and the one the draw updated itself.
    EXPECT_EQ(draws()[0].args[2], 8u);
    // Five were added and only the dead one left; being masked out or still waiting does not
    // unregister a billboard.
    EXPECT_EQ(runtime.vertex_managers[5]->live(), 4);
}

TEST_F(BillboardDraw, DrawingOneAtOnceUsesAStripOrATriangleList) {
    CBillboard quad(runtime, effect_testing::billboard_param(), 5, 1.0);
    quad.DrawNow();
    CTriangle triangle(runtime, effect_testing::billboard_param(), 5, 1.0);
    // Moves two corners apart so that the triangle has an area.
    triangle.vertices[0][1] = 1.0f;
    triangle.vertices[1][0] = 1.0f;
    triangle.DrawNow();
    // The eye is at z = -10 looking towards +z, so z = -30 lies 20 units behind it.
    CBillboard behind(runtime, effect_testing::billboard_param(0xFFFFFFFFu, 0.0f, 0.0f, -30.0f), 5,
                      1.0);
    behind.DrawNow();
    const std::vector<gfx::RecordedCall> calls = recorder_.Calls("DrawPrimitiveUP");
    ASSERT_EQ(calls.size(), 2u) << "nothing behind the camera";
    // A lone quad needs no indices: four strip vertices give its two triangles. Arguments are
    // type, primitives and stride.
    EXPECT_EQ(calls[0].args, (std::vector<std::uint32_t>{D3DPT_TRIANGLESTRIP, 2, 32}));
    EXPECT_EQ(calls[1].args, (std::vector<std::uint32_t>{D3DPT_TRIANGLELIST, 1, 32}));
    EXPECT_EQ(calls[0].fvf, 0x1C4u);
}
