// Collision meshes: loading and the outline tables, placing bodies, walls
// that stop and slide them, the corner they round, the step split of a
// movement, falling and landing, and a walk through an L-shaped room.

#include "device/model/collision_mesh.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/collision_fixtures.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/model_fixture.h"

namespace {

using model_testing::ModelTest;

// Loads collision meshes from text written into a temporary tree, then places and moves a round
// body on them and compares its position with hand-worked distances. Loading also builds the
// outline: points linked by next indices, with a convexity that tells outer corners, straight
// points and inner corners apart. Movement tests place the body first, which puts it on a floor,
// and then move it from there. This radius is shared by the bodies and the expected results: a
// wall at x = 4 holds a body at 3.5.
constexpr float kRadius = 0.5f;

// Owns every mesh that Load hands out, so tests must not delete them.
class CollisionTest : public ModelTest {
protected:
    void TearDown() override {
        // The meshes go before the base fixture takes down what they were loaded with.
        for (CollisionMesh* m : meshes_)
            delete m;
        ModelTest::TearDown();
    }

    CollisionMesh* Load(const std::string& name, const std::string& text) {
        // The file is written with a forward slash and opened with a backslash, the separator the
        // loader is given throughout. The name is widened one char at a time, so it has to be
        // ASCII.
        tree_.Write("mesh/" + name, text);
        const std::u16string path = u"mesh\\" + std::u16string(name.begin(), name.end());
        CollisionMesh* mesh = nullptr;
        EXPECT_EQ(Collision_Load(&mesh, path.c_str()), S_OK);
        // A failed load records nothing and returns null, which the tests catch with their own
        // assertion.
        if (mesh)
            meshes_.push_back(mesh);
        return mesh;
    }

    // A body that has not been placed yet; tests call Collision_Place before the first move.
    static CollisionBody Body() {
        CollisionBody body;
        body.radius = kRadius;
        body.height = 1.5f;
        return body;
    }

    bool LogHas(const std::string& text) const {
        // A match anywhere in any line counts, so tests can give just the telling part of a
        // message.
        for (const std::string& line : Log()) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    std::vector<CollisionMesh*> meshes_;
};

std::vector<const CollisionOutlinePoint*> OutlinePoints(const CollisionMesh& mesh) {
    std::vector<const CollisionOutlinePoint*> out;
    for (const CollisionOutlinePoint& p : mesh.outline) {
        // The outline has an entry for each mesh vertex, and those off the outline have no
        // previous point. The pointers stay good as long as mesh.outline is not resized.
        if (p.has_previous)
            out.push_back(&p);
    }
    return out;
}

TEST_F(CollisionTest, AMeshWithoutFacesIsInvalidMeshData) {
    CollisionMesh mesh;
    EXPECT_EQ(mesh.SetCollisionFromMesh(nullptr, nullptr, 0), E_FAIL);
    EXPECT_TRUE(LogHas("Collision: SetCollisionFromMesh: : invalid mesh-data."));
}

TEST_F(CollisionTest, AMeshWithThirtyTwoBitIndicesIsRefused) {
    D3DXMesh* wide = nullptr;
    ASSERT_EQ(D3DXMesh::CreateFVF(1, 3, D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, D3DFVF_XYZ,
                                  g_D3DApplication->device, &wide),
              D3D_OK);
    CollisionMesh mesh;
    // Three vertices would fit 16-bit indices easily; it is the index format that is refused, and
    // nothing of the mesh is kept.
    EXPECT_EQ(mesh.SetCollisionFromMesh(wide, nullptr, 0), E_FAIL);
    EXPECT_TRUE(LogHas("invalid mesh-data."));
    EXPECT_EQ(mesh.FaceCount(), 0u);
    wide->Release();
}

TEST_F(CollisionTest, AMissingFileLeavesNoMeshBehind) {
    // A non-null start value, not dereferenced, shows that a failed load overwrites the pointer.
    CollisionMesh* mesh = reinterpret_cast<CollisionMesh*>(1);
    EXPECT_EQ(Collision_Load(&mesh, u"mesh\\none.x"), E_FAIL);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_TRUE(LogHas("Collision: Collision_Load: : loading error. mesh\\none.x"));
}

TEST_F(CollisionTest, ADamagedFileFailsTheLoad) {
    // Three vertices are announced, but the text breaks off after two.
    tree_.Write("mesh/bad.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;;");
    CollisionMesh* mesh = nullptr;
    EXPECT_TRUE(FAILED(Collision_Load(&mesh, u"mesh\\bad.x")));
    EXPECT_EQ(mesh, nullptr);
}

// Found by fuzzing: a material list naming about four billion materials (two
// given, one face entry) asked for them all as defaults.
TEST_F(CollisionTest, AMaterialListNamingMoreMaterialsThanItHoldsFailsTheLoad) {
    std::string text = collision_fixtures::Square();
    const std::string header = "  2; 1;\n";
    // Checked first, because replace() at npos would throw.
    ASSERT_NE(text.find(header), std::string::npos);
    // The count of materials becomes 2^32 - 7, while the entries that follow stay as they were.
    text.replace(text.find(header), header.size(), "  4294967289; 1;\n");
    tree_.Write("mesh/many.x", text);
    CollisionMesh* mesh = nullptr;
    EXPECT_TRUE(FAILED(Collision_Load(&mesh, u"mesh\\many.x")));
    EXPECT_EQ(mesh, nullptr);
    // A count within what the list holds still loads.
    CollisionMesh* square = Load("square.x", collision_fixtures::Square());
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->materials.size(), 2u);
}

TEST_F(CollisionTest, ASquareHasOneOutlineLoopOfFourCornersWhereWallsMeet) {
    CollisionMesh* mesh = Load("square.x", collision_fixtures::Square());
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->FaceCount(), 2u);
    // The mesh loaded last becomes the current one.
    EXPECT_EQ(mesh, Collision_Current());
    EXPECT_FALSE(LogHas("warning"));
    const auto points = OutlinePoints(*mesh);
    ASSERT_EQ(points.size(), 4u);
    for (const CollisionOutlinePoint* p : points)
        EXPECT_GT(p->convexity, 0.5f);
    // Following the next indices goes round all four and back.
    std::uint16_t at = points[0]->next;
    // Counts hops until the start comes round again: the first hop is already made, so four
    // corners give 4. The limit of 10 ends the walk if the links fail to close.
    int steps = 1;
    while (steps < 10 && &mesh->outline[at] != points[0]) {
        at = mesh->outline[at].next;
        ++steps;
    }
    EXPECT_EQ(steps, 4);
    // Both faces are floor; the inward normals point into the square.
    EXPECT_TRUE(mesh->IsFloor(0) && mesh->IsFloor(1));
    for (std::uint32_t f = 0; f < 2; ++f) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            // The diagonal shared by the two faces is not a wall and is left out.
            if (!mesh->IsOutlineEdge(f, k))
                continue;
            const D3DXVECTOR3 middle = (mesh->Corner(f, k) + mesh->Corner(f, (k + 1) % 3)) * 0.5f;
            // Edge k runs from corner k to corner k + 1. A step of 0.1 from the middle of the wall
            // at x = 4 must reach 3.9; a normal facing outwards would give 4.1 and fail.
            const D3DXVECTOR3 inside = middle + mesh->records[f].edge_normals[k] * 0.1f;
            EXPECT_TRUE(inside.x > 0.0f && inside.x < 4.0f && inside.z > 0.0f && inside.z < 4.0f);
        }
    }
}

TEST_F(CollisionTest, AnLRoomHasOneCornerToRoundAndTwoStraightPoints) {
    CollisionMesh* mesh = Load("lroom.x", collision_fixtures::LRoom());
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(LogHas("warning"));
    int rounded = 0;
    int straight = 0;
    for (std::size_t v = 0; v < mesh->outline.size(); ++v) {
        const CollisionOutlinePoint& p = mesh->outline[v];
        if (!p.has_previous)
            continue;
        // Negative convexity is a corner that juts into the room, and zero is a point where the
        // wall runs straight on. Outline entries and mesh points share the index v.
        if (p.convexity < 0.0f) {
            ++rounded;
            EXPECT_EQ(mesh->points[v], D3DXVECTOR3(4.0f, 0.0f, 4.0f));
        } else if (p.convexity == 0.0f) {
            ++straight;
        }
    }
    // The inner corner is held by the two cells it closes.
    EXPECT_EQ(rounded, 2);
    // Two places on straight walls, each held by two entries like the inner corner.
    EXPECT_EQ(straight, 4);
}

TEST_F(CollisionTest, PlacingPutsTheBodyOnTheFloorAtLeastARadiusInside) {
    CollisionMesh* mesh = Load("square.x", collision_fixtures::Square());
    ASSERT_TRUE(mesh);
    CollisionBody body = Body();
    // A result that is not negative means success. The body starts 1 above the floor and is set
    // down on it.
    EXPECT_GE(Collision_Place(mesh, &body, D3DXVECTOR3(2.0f, 1.0f, 1.0f)), 0);
    EXPECT_NEAR(body.position.x, 2.0f, 1e-4f);
    EXPECT_NEAR(body.position.y, 0.0f, 1e-4f);
    EXPECT_NEAR(body.position.z, 1.0f, 1e-4f);
    // Outside the square: onto the nearest edge, one radius in.
    EXPECT_GE(Collision_Place(mesh, &body, D3DXVECTOR3(5.0f, 0.0f, 2.0f)), 0);
    EXPECT_NEAR(body.position.x, 4.0f - kRadius, 1e-3f);
    EXPECT_NEAR(body.position.z, 2.0f, 1e-3f);
}

TEST_F(CollisionTest, ABodyMovedAtAWallStopsARadiusInsideAndSlidesAlongIt) {
    CollisionMesh* mesh = Load("square.x", collision_fixtures::Square());
    ASSERT_TRUE(mesh);
    CollisionBody body = Body();
    ASSERT_GE(Collision_Place(mesh, &body, D3DXVECTOR3(2.0f, 0.0f, 2.0f)), 0);
    // Aims at x = 7. The wall at 4 stops the body at 3.5, and z stays put because the push is
    // square to the wall.
    EXPECT_GE(Collision_Move(mesh, &body, D3DXVECTOR3(5.0f, 0.0f, 0.0f)), 0);
    EXPECT_NEAR(body.position.x, 4.0f - kRadius, 1e-3f);
    EXPECT_NEAR(body.position.z, 2.0f, 1e-3f);
    // Remembers the face whose wall was touched; a negative value would mean none.
    EXPECT_GE(body.wall_face, 0);
    // The wall takes the x part and the z part survives whole, from 2 to 3.
    EXPECT_GE(Collision_Move(mesh, &body, D3DXVECTOR3(1.0f, 0.0f, 1.0f)), 0);
    EXPECT_NEAR(body.position.x, 4.0f - kRadius, 1e-3f);
    EXPECT_NEAR(body.position.z, 3.0f, 1e-3f);
    // Into the corner: held a radius from both walls.
    EXPECT_GE(Collision_Move(mesh, &body, D3DXVECTOR3(3.0f, 0.0f, 3.0f)), 0);
    EXPECT_LE(body.position.x, 4.0f - kRadius + 1e-3f);
    EXPECT_LE(body.position.z, 4.0f - kRadius + 1e-3f);
}

TEST(CollisionSteps, AMovementOfTwoAndAHalfRadiiRunsAsPointNinePointNinePointSeven) {
    // A whole step is 0.9 of the radius, short enough that the body cannot skip over a wall in one
    // go. 2.5 gives 0.9 + 0.9 and a rest of 0.7.
    const std::vector<float> steps = Collision_StepLengths(2.5f, 1.0f);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_NEAR(steps[0], 0.9f, 1e-5f);
    EXPECT_NEAR(steps[1], 0.9f, 1e-5f);
    EXPECT_NEAR(steps[2], 0.7f, 1e-5f);
    // Shorter than one whole step, so it runs as it is.
    EXPECT_EQ(Collision_StepLengths(0.5f, 1.0f), std::vector<float>{0.5f});
    // The whole steps are counted in floats; none may be lost to rounding
    // (1.41421 over 0.45 leaves 0.0642 after three steps).
    const std::vector<float> diagonal = Collision_StepLengths(std::sqrt(2.0f), 0.5f);
    ASSERT_EQ(diagonal.size(), 4u);
    EXPECT_NEAR(diagonal[3], std::sqrt(2.0f) - 3 * 0.45f, 1e-5f);
    // A huge movement for a tiny body is cut off rather than stalling.
    EXPECT_LE(Collision_StepLengths(1e9f, 1e-3f).size(), 65537u);
}

TEST_F(CollisionTest, ABodyPassingTheInnerCornerRoundsIt) {
    CollisionMesh* mesh = Load("lroom.x", collision_fixtures::LRoom());
    ASSERT_TRUE(mesh);
    CollisionBody body = Body();
    // z = 3.8 is 0.2 below the corner's level, closer than the radius, so a straight run along x
    // would cut through the corner's circle.
    ASSERT_GE(Collision_Place(mesh, &body, D3DXVECTOR3(2.0f, 0.0f, 3.8f)), 0);
    const D3DXVECTOR3 corner(4.0f, 0.0f, 4.0f);
    for (int i = 0; i < 10; ++i) {
        ASSERT_GE(Collision_Move(mesh, &body, D3DXVECTOR3(0.4f, 0.0f, 0.0f)), 0);
        const float dx = body.position.x - corner.x;
        const float dz = body.position.z - corner.z;
        // Checked after each move, not just at the end, since the corner is passed midway: ten
        // moves of 0.4 lead from x = 2 towards 6.
        EXPECT_GE(std::sqrt(dx * dx + dz * dz), kRadius - 1e-3f) << "step " << i;
    }
    // Past the corner the body is held under the upper wall of the arm.
    EXPECT_GT(body.position.x, 5.0f);
    // The body has been pushed down from 3.8 to 3.5, a radius below the wall at z = 4.
    EXPECT_NEAR(body.position.z, 4.0f - kRadius, 1e-3f);
}

TEST_F(CollisionTest, SearchesOverAWholeLargeFloorNeedNoDeepRecursion) {
    // 120 x 120 tiles: 28,800 faces, all connected.
    std::vector<collision_fixtures::Tile> tiles;
    // Unit tiles side by side, two faces each: 120 x 120 x 2 = 28,800. A search that recursed once
    // per face could go that deep and exhaust the stack.
    for (int z = 0; z < 120; ++z) {
        for (int x = 0; x < 120; ++x) {
            tiles.push_back({static_cast<float>(x), static_cast<float>(z),
                             static_cast<float>(x + 1), static_cast<float>(z + 1)});
        }
    }
    CollisionMesh* mesh =
        Load("large.x", collision_fixtures::FloorText(tiles, collision_fixtures::WhiteAndRed()));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->FaceCount(), 28800u);
    // A body this wide reaches every face from anywhere.
    CollisionBody body = Body();
    body.radius = 30.0f;
    ASSERT_GE(Collision_Place(mesh, &body, D3DXVECTOR3(60.0f, 0.0f, 60.0f)), 0);
    EXPECT_GE(Collision_Move(mesh, &body, D3DXVECTOR3(100.0f, 0.0f, 0.0f)), 0);
    // Stopped a radius short of the far wall: 120 - 30 = 90, although the move asked for 160.
    EXPECT_NEAR(body.position.x, 90.0f, 1e-2f);
}

TEST_F(CollisionTest, AFallingBodyLandsOnTheFloorButNotOnRed) {
    CollisionMesh* mesh = Load("pit.x", collision_fixtures::RedPit());
    ASSERT_TRUE(mesh);
    CollisionBody body = Body();
    ASSERT_GE(Collision_Place(mesh, &body, D3DXVECTOR3(2.0f, 0.0f, 2.0f)), 0);
    body.position.y = 3.0f;
    // Lifting the body by hand is not enough; the flag is what marks it as falling.
    body.flags |= CollisionBody::kAirborne;
    EXPECT_GE(Collision_Move(mesh, &body, D3DXVECTOR3(0.0f, -5.0f, 0.0f)), 0);
    // The fall from 3 by 5 would end at -2. Landing holds the body at 0 and clears the flag.
    EXPECT_FALSE(body.flags & CollisionBody::kAirborne);
    EXPECT_NEAR(body.position.y, 0.0f, 1e-4f);

    CollisionBody over_red = Body();
    // The red floor lies at -3. Placing may still put a body on it; the falling move below does
    // not stop there.
    ASSERT_GE(Collision_Place(mesh, &over_red, D3DXVECTOR3(6.0f, -3.0f, 2.0f)), 0);
    EXPECT_NEAR(over_red.position.y, -3.0f, 1e-4f);
    over_red.position.y = 1.0f;
    over_red.flags |= CollisionBody::kAirborne;
    Collision_Move(mesh, &over_red, D3DXVECTOR3(0.0f, -6.0f, 0.0f));
    EXPECT_TRUE(over_red.flags & CollisionBody::kAirborne);
    // From 1 down by 6 the body ends at -5, having passed the red floor, and is still airborne.
    // The contact point records where that floor was met, at -3.
    EXPECT_NEAR(over_red.position.y, -5.0f, 1e-3f);
    EXPECT_NEAR(over_red.contact.y, -3.0f, 1e-3f);
}

// The distance in XZ from p to the segment a-b.
float SegmentDistance(const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float ex = b.x - a.x;
    const float ez = b.z - a.z;
    const float length_sq = ex * ex + ez * ez;
    // The share of the way from a to b nearest to p. A segment of no length uses t = 0, which
    // measures to a and avoids dividing by zero.
    float t = length_sq > 0.0f ? ((p.x - a.x) * ex + (p.z - a.z) * ez) / length_sq : 0.0f;
    // Past either end the end point is the nearest. For p = (7, 0, 4) and a segment from the
    // origin to (4, 0, 0), t = 28 / 16 = 1.75 becomes 1 and the distance is 5.
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = p.x - (a.x + t * ex);
    const float dz = p.z - (a.z + t * ez);
    return std::sqrt(dx * dx + dz * dz);
}

TEST_F(CollisionTest, AWalkThroughTheLRoomStaysOnTheFloorARadiusFromEveryWall) {
    CollisionMesh* mesh = Load("lroom.x", collision_fixtures::LRoom());
    ASSERT_TRUE(mesh);
    CollisionBody body = Body();
    ASSERT_GE(Collision_Place(mesh, &body, D3DXVECTOR3(1.0f, 0.0f, 7.0f)), 0);
    // Down the upper arm, across into the right arm, into its far corner,
    // back along its walls, and a loop of turns.
    const D3DXVECTOR3 legs[] = {{0.0f, 0.0f, -6.0f}, {9.0f, 0.0f, 0.0f},  {2.0f, 0.0f, -2.0f},
                                {-6.0f, 0.0f, 3.0f}, {-1.0f, 0.0f, 6.0f}, {4.0f, 0.0f, -1.0f},
                                {3.0f, 0.0f, -4.0f}, {-8.0f, 0.0f, 8.0f}};
    // Runs on across the legs, 0 to 79, to name the failing move in messages.
    int step = 0;
    for (const D3DXVECTOR3& leg : legs) {
        for (int i = 0; i < 10; ++i, ++step) {
            // A tenth of a leg can still be longer than the body is wide: (-0.8, 0, 0.8) measures
            // about 1.13 against a diameter of 1.
            ASSERT_GE(Collision_Move(mesh, &body, leg * 0.1f), 0) << "step " << step;
            // Starts far above any distance in the room, so the first wall replaces it.
            float nearest = 1e9f;
            for (std::uint32_t f = 0; f < mesh->FaceCount(); ++f) {
                for (std::uint32_t k = 0; k < 3; ++k) {
                    if (mesh->IsOutlineEdge(f, k))
                        nearest =
                            std::min(nearest, SegmentDistance(body.position, mesh->Corner(f, k),
                                                              mesh->Corner(f, (k + 1) % 3)));
                }
            }
            // Measured against every outline edge, not just the wall last touched, because a slide
            // along one wall can push the body into another.
            EXPECT_GE(nearest, kRadius - 2e-3f) << "step " << step;
            // The L is two overlapping rectangles, 4 x 8 and 8 x 4. The distance check alone would
            // also pass for a body that had escaped and stood a radius outside a wall.
            const bool inside = (body.position.x > 0.0f && body.position.x < 4.0f &&
                                 body.position.z > 0.0f && body.position.z < 8.0f) ||
                                (body.position.x > 0.0f && body.position.x < 8.0f &&
                                 body.position.z > 0.0f && body.position.z < 4.0f);
            EXPECT_TRUE(inside) << "step " << step;
        }
    }
}

}  // namespace
