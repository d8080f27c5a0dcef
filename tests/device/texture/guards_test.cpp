// The fixed-function drawers' state guards on the recording back end: the
// order in which a drawer's guards put the device back, booleans, nesting,
// reads that fail, and a texture guard that binds no texture for its scope.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gfx_buffers.h"
#include "device/owner_fixture.h"
#include "device/texture/graphic_guards.h"

namespace {

using namespace tavrin::graphic;
using device_testing::OwnerTest;

// Checks that scope guards put device state back when they are destroyed. The tests build guards
// in an inner block, so its closing brace runs the destructors, and then look at the device's
// state or at the recorded calls. Locals are destroyed in reverse order of construction, so the
// order of declaration decides the order of restoring.
class Guards : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
        device_ = g_D3DApplication->device;
    }

    // The names of the device's "Set" calls since the last ClearCalls.
    std::vector<std::string> Sets() {
        std::vector<std::string> names;
        for (const gfx::RecordedCall& c : recorder_.Calls()) {
            // A prefix test, which leaves out the Get calls that the guards make to read the old
            // state.
            if (c.name.rfind("Set", 0) == 0)
                names.push_back(c.name);
        }
        return names;
    }
    std::uint32_t Render(D3DRENDERSTATETYPE state) {
        std::uint32_t value = 0;
        EXPECT_EQ(device_->GetRenderState(state, &value), D3D_OK);
        return value;
    }
    gfx::BaseTexture* Bound(std::uint32_t stage) {
        gfx::BaseTexture* t = nullptr;
        device_->GetTexture(stage, &t);
        // GetTexture adds a reference. It is given back at once, so the result serves only for
        // comparing and the tests' reference counts stay exact.
        if (t != nullptr)
            t->Release();
        return t;
    }

    gfx::Device* device_ = nullptr;
};

TEST_F(Guards, AGuideArrowsGuardsRestoreTheStreamFirstAndTheVertexFormatLast) {
    device_->SetFVF(D3DFVF_XYZ);
    recorder_.ClearCalls();
    {
        fvf_guard_t fvf(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        texture_guard_t texture(0);
        index_guard_t index;
        stream_guard_t stream;
        EXPECT_TRUE(fvf.ok() && texture.ok() && index.ok() && stream.ok());
        // All four guards send a Set call just by being built, even those given no value to set.
        EXPECT_EQ(Sets(), (std::vector<std::string>{"SetFVF", "SetTexture", "SetIndices",
                                                    "SetStreamSource"}));
        // Leaves only the destructors' calls for the next check.
        recorder_.ClearCalls();
    }
    EXPECT_EQ(Sets(),
              (std::vector<std::string>{"SetStreamSource", "SetIndices", "SetTexture", "SetFVF"}));
    std::uint32_t fvf = 0;
    device_->GetFVF(&fvf);
    EXPECT_EQ(fvf, static_cast<std::uint32_t>(D3DFVF_XYZ));
}

TEST_F(Guards, ABooleanTrueSetsTheStateToOne) {
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    {
        render_state_guard_t guard(D3DRS_ALPHABLENDENABLE, true);
        EXPECT_EQ(Render(D3DRS_ALPHABLENDENABLE), 1u);
    }
    EXPECT_EQ(Render(D3DRS_ALPHABLENDENABLE), 0u);
}

TEST_F(Guards, NestedGuardsOfOneStatePutBackEachOthersValues) {
    // 7 differs from both guards' values, so each read shows whose value is in force: 7, 1, 2,
    // then 1 and 7 again.
    device_->SetRenderState(D3DRS_ZENABLE, 7);
    {
        render_state_guard_t outer(D3DRS_ZENABLE, 1);
        {
            render_state_guard_t inner(D3DRS_ZENABLE, 2);
            EXPECT_EQ(Render(D3DRS_ZENABLE), 2u);
        }
        EXPECT_EQ(Render(D3DRS_ZENABLE), 1u);
    }
    EXPECT_EQ(Render(D3DRS_ZENABLE), 7u);
}

TEST_F(Guards, AGuardWhoseReadFailsDoesNothingAndTheOthersRestoreInReverse) {
    // Without the old index buffer the guard has nothing to restore, so it sends no SetIndices,
    // neither when built nor when destroyed.
    recorder_.FailCall("GetIndices", D3DERR_INVALIDCALL);
    recorder_.ClearCalls();
    {
        fvf_guard_t fvf(D3DFVF_XYZ);
        index_guard_t index;
        stream_guard_t stream;
        EXPECT_TRUE(fvf.ok());
        EXPECT_FALSE(index.ok());
        EXPECT_TRUE(stream.ok());
        EXPECT_EQ(Sets(), (std::vector<std::string>{"SetFVF", "SetStreamSource"}));
        recorder_.ClearCalls();
    }
    EXPECT_EQ(Sets(), (std::vector<std::string>{"SetStreamSource", "SetFVF"}));
}

TEST_F(Guards, AnEmptyTextureUnbindsStageZeroForItsScopeAndTheOldOneComesBack) {
    gfx::Texture* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    device_->SetTexture(0, texture);
    {
        texture_guard_t guard(0);
        EXPECT_EQ(guard.set(nullptr), D3D_OK);
        EXPECT_EQ(Bound(0), nullptr);
    }
    EXPECT_EQ(Bound(0), texture);
    // The device holds a reference to a bound texture, so it must be unbound before the last
    // Release can return 0. A reference kept by the guard would show here too.
    device_->SetTexture(0, nullptr);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(Guards, AnEmptyStateReadRestoresNone) {
    device_->SetIndices(nullptr);
    device_->SetStreamSource(0, nullptr, 0, 0);
    gfx::IndexBuffer* indices = nullptr;
    ASSERT_EQ(device_->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &indices),
              D3D_OK);
    {
        index_guard_t guard;
        EXPECT_TRUE(guard.ok());
        // Bound directly, not through the guard, which must still go back to the empty state it
        // read.
        device_->SetIndices(indices);
    }
    // Starts as non-null, so the null checked below can only have been written by GetIndices.
    gfx::IndexBuffer* bound = indices;
    device_->GetIndices(&bound);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(indices->Release(), 0u);
}

}  // namespace
