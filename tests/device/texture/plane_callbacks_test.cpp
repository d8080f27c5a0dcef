// Planes in the frame: the plane list, the per-frame callback walk and the
// overlay draws.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "device/plane_fixture.h"
#include "device/texture/d3d_plane.h"

namespace {

using plane_testing::PlaneTest;

// What the callbacks of one test saw and do.
struct Script {
    // One entry for each call, in order: the plane's label, a space and the elapsed time.
    std::vector<std::string> calls;
    std::vector<D3DPlane*> made;            // planes a callback made
    D3DPlane* release_on_call = nullptr;    // a plane a callback lets go
    bool make_plane_with_callback = false;  // on the first call only
    // Returned by each callback; 0 makes the walk log E_FAIL for the plane.
    std::int32_t result = 1;
};

// The callback is a plain function, so it reaches the running test's script through this pointer.
// Record uses it unchecked: only PlaneFrame tests, whose SetUp points it at their own script, may
// install Record.
Script* script = nullptr;

std::int32_t Record(D3DPlane*, double elapsed, void* data) {
    // The plane's user data must be a C string. to_string writes six decimals, so 0.5 with label a
    // gives "a 0.500000".
    script->calls.push_back(static_cast<const char*>(data) + std::string(" ") +
                            std::to_string(elapsed));
    if (script->make_plane_with_callback) {
        // Cleared first, so that later calls, including those for the new plane, make no more
        // planes.
        script->make_plane_with_callback = false;
        D3DPlane* made = new D3DPlane();
        made->callback = Record;
        made->user_data = const_cast<char*>("made");
        script->made.push_back(made);
    }
    if (D3DPlane* gone = script->release_on_call) {
        // Cleared before the release, so that the next callback does not release the same plane
        // again.
        script->release_on_call = nullptr;
        gone->Release();
    }
    return script->result;
}

class PlaneFrame : public PlaneTest {
protected:
    void SetUp() override {
        PlaneTest::SetUp();
        script = &script_;
    }
    void TearDown() override {
        // These planes came from plain new, and the script holds their one reference until here.
        for (D3DPlane* plane : script_.made)
            plane->Release();
        script = nullptr;
        PlaneTest::TearDown();
    }

    D3DPlane* WithCallback(const char* label) {
        D3DPlane* plane = NewPlane();
        plane->callback = Record;
        // Only the pointer is stored, so the label must outlive the plane; the tests pass string
        // literals.
        plane->user_data = const_cast<char*>(label);
        return plane;
    }

    Script script_;
};

TEST_F(PlaneTest, PlanesListThemselvesInOrderOfConstructionUntilReleased) {
    // Sizes are compared with this count, so planes already listed do not matter.
    const std::size_t before = D3D_PlaneList().size();
    D3DPlane* a = new D3DPlane();
    D3DPlane* b = NewPlane();
    ASSERT_EQ(D3D_PlaneList().size(), before + 2);
    EXPECT_EQ(D3D_PlaneList().back(), b);
    EXPECT_EQ(a->reference_count, 1);
    a->AddRef();
    // The count goes 1, 2, 1, 0, and the plane leaves the list only at 0.
    EXPECT_EQ(a->Release(), 1);
    EXPECT_EQ(a->Release(), 0);
    EXPECT_EQ(D3D_PlaneList().size(), before + 1);
    EXPECT_EQ(D3D_PlaneList().back(), b);
}

TEST_F(PlaneFrame, EveryCallbackRunsOnceWithTheFramesTime) {
    WithCallback("a");
    NewPlane();  // no callback
    WithCallback("b");
    D3D_RunPlaneCallbacks(0.5);
    EXPECT_EQ(script_.calls, (std::vector<std::string>{"a 0.500000", "b 0.500000"}));
    for (const D3DPlane* plane : D3D_PlaneList())
        EXPECT_EQ(plane->flags & D3DPlane::kCallbackPending, 0u);
}

TEST_F(PlaneFrame, APlaneMadeDuringTheWalkIsFirstCalledNextFrame) {
    WithCallback("a");
    WithCallback("b");
    // The plane is made during a's call. It joins the list at once but has to wait for the second
    // walk, where it comes last.
    script_.make_plane_with_callback = true;
    D3D_RunPlaneCallbacks(1.0);
    EXPECT_EQ(script_.calls, (std::vector<std::string>{"a 1.000000", "b 1.000000"}));
    script_.calls.clear();
    D3D_RunPlaneCallbacks(2.0);
    EXPECT_EQ(script_.calls,
              (std::vector<std::string>{"a 2.000000", "b 2.000000", "made 2.000000"}));
}

TEST_F(PlaneFrame, APlaneReleasedDuringTheWalkIsNotCalled) {
    WithCallback("a");
    D3DPlane* b = new D3DPlane();
    b->callback = Record;
    b->user_data = const_cast<char*>("b");
    WithCallback("c");
    // Released during a's call, b loses its only reference before its turn. The walk must skip it
    // and still reach c.
    script_.release_on_call = b;
    D3D_RunPlaneCallbacks(1.0);
    EXPECT_EQ(script_.calls, (std::vector<std::string>{"a 1.000000", "c 1.000000"}));
}

TEST_F(PlaneFrame, ACallbackMayReleaseItsOwnPlane) {
    D3DPlane* a = new D3DPlane();
    a->callback = Record;
    a->user_data = const_cast<char*>("a");
    a->name = u"self";
    script_.release_on_call = a;
    script_.result = 0;
    D3D_RunPlaneCallbacks(1.0);
    EXPECT_EQ(script_.calls, std::vector<std::string>{"a 1.000000"});
    // The failure line still has the plane's name: it was held for the call.
    EXPECT_EQ(LogLines(), std::vector<std::u16string>{u": E_FAIL \"self\""});
    // Only the address is compared, since the plane itself is gone by now.
    EXPECT_EQ(std::count(D3D_PlaneList().begin(), D3D_PlaneList().end(), a), 0);
}

TEST_F(PlaneFrame, AFailingCallbackIsLoggedAndTheWalkGoesOn) {
    WithCallback("a");
    WithCallback("b");
    script_.result = 0;
    D3D_RunPlaneCallbacks(1.0);
    EXPECT_EQ(script_.calls.size(), 2u);
    EXPECT_EQ(LogLines(),
              (std::vector<std::u16string>{u": E_FAIL \"no name\"", u": E_FAIL \"no name\""}));
}

TEST_F(PlaneTest, OnlyOverlayPlanesAreDrawnByTheFrameAndWithTheirBlend) {
    D3DPlane* shown = QuadPlane();
    QuadPlane();  // not an overlay
    shown->flags |= D3DPlane::kOverlay;
    shown->source_blend = D3DBLEND_ONE;
    D3D_DrawOverlayPlanes();
    EXPECT_EQ(recorder_.Calls("DrawPrimitive").size(), 1u);
    // State 19 is D3DRS_SRCBLEND and 2 is D3DBLEND_ONE, the blend set on the plane above.
    EXPECT_EQ(recorder_.Calls("SetRenderState")[0].Text(), "SetRenderState(19, 2)");
}

}  // namespace
