// The radar's frames on the recording back end over an open-room floor of
// 25 x 20 cells with its radar map: the markers and ping rings as quads,
// the pulses and ping limits, pings that follow their actors and outlive
// them, the kinds without a record, the hiders, freezing, and the one
// indexed draw with its states restored.

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/interface/actor.h"
#include "battle/screen/hud/radar/radar.h"
#include "device/device_owner.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/recording.h"
#include "device/owner_fixture.h"
#include "field/floor/layout_tables.h"
#include "field/floor/rogue_map.h"
#include "field/render/radar_map.h"

namespace hud_radar_draw {

using namespace tavrin::Interface;

// An actor whose radar fields a test sets.
class radar_test_actor_t final : public actor_t {
public:
    explicit radar_test_actor_t(unit_t unit) : actor_t(unit) {}
    radar_body_t fields;
    std::vector<std::weak_ptr<const void>> hiders;
};

class test_source_t final : public radar_source_t {
public:
    std::int32_t generation() override { return changes; }
    const std::map<unit_t, std::shared_ptr<actor_t>>* registry() override { return &actors; }
    bool body(actor_t& actor, radar_body_t& out) override {
        auto* found = dynamic_cast<radar_test_actor_t*>(&actor);
        if (found == nullptr)
            return false;
        out = found->fields;
        out.hiders = &found->hiders;
        return true;
    }
    tavrin::field::radar_map_t* radar_map() override { return map; }
    std::int32_t floor_width() override { return 25; }
    std::int32_t floor_height() override { return 20; }
    void repaint() override {}

    std::int32_t changes = 0;
    std::map<unit_t, std::shared_ptr<actor_t>> actors;
    tavrin::field::radar_map_t* map = nullptr;
};

class HudRadarDraw : public ::testing::Test {
protected:
    void SetUp() override {
        gfx::UseEntryPoints(&recorder_);
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        const D3DPRESENT_PARAMETERS p = device_testing::OwnerParameters();
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        tavrin::stratum::make_open_room(floor_map_, 21, 15);
        floor_map_.radar = &radar_map_;
        ASSERT_TRUE(floor_map_.CreateRadar(0, true));
        auto source = std::make_unique<test_source_t>();
        source_ = source.get();
        source_->map = &radar_map_;
        radar_ = std::make_shared<radar_t>(std::move(source), 0x7FFF8009, radar_settings_t{},
                                           radar_screen_source_t{}, nullptr);
    }
    void TearDown() override {
        radar_.reset();
        radar_map_.OnDeviceReset(0);
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
    }

    // An actor of `kind` at world point (x, 0, z), shown on the radar.
    std::shared_ptr<radar_test_actor_t> Add(unit_t unit, std::int32_t kind, float x, float z) {
        auto actor = std::make_shared<radar_test_actor_t>(unit);
        actor->fields.kind = kind;
        actor->fields.shown = true;
        actor->fields.position = D3DXVECTOR3(x, 0.0f, z);
        source_->actors[unit] = actor;
        ++source_->changes;
        return actor;
    }
    void Remove(unit_t unit) {
        source_->actors.erase(unit);
        ++source_->changes;
    }
    void Show(std::int32_t mode, float size) {
        radar_->mode = mode;
        radar_->size = size;
    }
    void Advance(double dt) {
        tavrin::advancer::state_t step;
        step.running = true;
        step.step_time = dt;
        radar_->advance(step);
    }
    void Draw() { radar_->draw(tavrin::draw::context_t{}); }
    std::size_t Quads() const { return radar_->vertices.size() / 4; }

    gfx::RecordingBackend recorder_;
    ROGUE::CRogueMap floor_map_;
    tavrin::field::radar_map_t radar_map_;
    test_source_t* source_ = nullptr;
    std::shared_ptr<radar_t> radar_;
};

using vertex_t = radar_t::vertex_t;

std::ostream& operator<<(std::ostream& out, const vertex_t& v) {
    return out << "{" << v.x << ", " << v.y << ", " << v.z << ", " << v.rhw << ", 0x" << std::hex
               << v.colour << std::dec << ", " << v.u << ", " << v.v << "}";
}

TEST_F(HudRadarDraw, ASmallFrameGivesTheQuadsWorkedOutByHand) {
    // Small mode at 5 pixels a cell: the 200 x 160 map is drawn 125 x 100
    // against the bottom-right corner, at (1155, 620); a cell is 5 pixels.
    Show(2, 5.0f);
    // Kind 4 at the world origin: cell (12.5, 9), centre (1220, 667.5),
    // half side round(0.75 x 0.725 x 5 = 2.72) = 3, shape C.
    Add(1, 4, 0.0f, 0.0f);
    // Kind 1 at (10, 0, -5): cell (14.5, 10), centre (1230, 672.5), half
    // side round(1.25 x 0.725 x 5 = 4.53) = 5, shape A; it pings on this
    // first frame: age 0, alpha 192, side 1.1 x 1.25 = 1.375 cells, half
    // 3.4375 pixels, edges floored (1226, 669, 1233, 675) less 0.5.
    Add(2, 1, 10.0f, -5.0f);
    Draw();
    const std::vector<vertex_t> expected = {
        {1225.0f, 667.5f, 0.0f, 1.0f, 0xFF00FF00u, 0.5f, 0.0f},
        {1235.0f, 667.5f, 0.0f, 1.0f, 0xFF00FF00u, 1.0f, 0.0f},
        {1225.0f, 677.5f, 0.0f, 1.0f, 0xFF00FF00u, 0.5f, 0.5f},
        {1235.0f, 677.5f, 0.0f, 1.0f, 0xFF00FF00u, 1.0f, 0.5f},
        {1217.0f, 664.5f, 0.0f, 1.0f, 0xFF00FF00u, 0.5f, 0.5f},
        {1223.0f, 664.5f, 0.0f, 1.0f, 0xFF00FF00u, 1.0f, 0.5f},
        {1217.0f, 670.5f, 0.0f, 1.0f, 0xFF00FF00u, 0.5f, 1.0f},
        {1223.0f, 670.5f, 0.0f, 1.0f, 0xFF00FF00u, 1.0f, 1.0f},
        {1225.5f, 668.5f, 0.0f, 1.0f, 0xC000FF00u, 0.0f, 0.0f},
        {1232.5f, 668.5f, 0.0f, 1.0f, 0xC000FF00u, 0.5f, 0.0f},
        {1225.5f, 674.5f, 0.0f, 1.0f, 0xC000FF00u, 0.0f, 0.5f},
        {1232.5f, 674.5f, 0.0f, 1.0f, 0xC000FF00u, 0.5f, 0.5f},
    };
    EXPECT_EQ(radar_->vertices, expected);
    const std::vector<std::uint16_t> indices = {0, 1, 3, 0, 2, 3,  4, 5,  7,
                                                4, 6, 7, 8, 9, 11, 8, 10, 11};
    EXPECT_EQ(radar_->indices, indices);
    // One indexed draw of the whole list.
    const std::vector<gfx::RecordedCall> draws = recorder_.Calls("DrawIndexedPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].fvf,
              static_cast<std::uint32_t>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    EXPECT_EQ(draws[0].stride, 28u);
}

TEST_F(HudRadarDraw, ALargeFrameRaisesTheRingsFarEdgesAndBlinks) {
    // Large mode at 8 pixels a cell: the map drawn 200 x 160 in the
    // centre, at (540, 280).
    Show(3, 8.0f);
    Add(1, 13, 0.0f, 0.0f);
    Draw();  // the pulse: a ping of age 0
    Advance(0.25);
    Draw();
    ASSERT_EQ(Quads(), 2u);
    // The marker: centre (644, 356), half side round(1.25 x 0.725 x 8 =
    // 7.25) = 7, alpha trunc(255 x |cos 0.75|) = 186.
    EXPECT_EQ(radar_->vertices[0], (vertex_t{637.0f, 349.0f, 0.0f, 1.0f, 0xBAFFFFFFu, 0.5f, 0.0f}));
    EXPECT_EQ(radar_->vertices[3], (vertex_t{651.0f, 363.0f, 0.0f, 1.0f, 0xBAFFFFFFu, 1.0f, 0.5f}));
    // The ring at age 0.25: alpha trunc(192 - 160 / 16) = 182, side
    // (1.1 + 0.85) x 1.25 = 2.4375 cells, half 9.75 pixels: left and top
    // floored (634, 346), right and bottom raised (654, 366), less 0.5.
    EXPECT_EQ(radar_->vertices[4], (vertex_t{633.5f, 345.5f, 0.0f, 1.0f, 0xB6FFFFFFu, 0.0f, 0.0f}));
    EXPECT_EQ(radar_->vertices[7], (vertex_t{653.5f, 365.5f, 0.0f, 1.0f, 0xB6FFFFFFu, 0.5f, 0.5f}));
}

TEST_F(HudRadarDraw, TheFirstFramePulsesAndSoDoesTheFirstAfterShowingAgain) {
    Show(2, 5.0f);
    Add(1, 8, 0.0f, 0.0f);
    Draw();
    EXPECT_EQ(radar_->pings.size(), 1u);
    EXPECT_EQ(radar_->pulse_phase, 0.0);
    Advance(0.5);
    Draw();
    EXPECT_EQ(radar_->pings.size(), 1u) << "no pulse within the second";
    // Hidden: nothing is drawn, but the phase keeps growing.
    radar_->mode = 1;
    Advance(0.75);
    Draw();
    EXPECT_EQ(radar_->pulse_phase, 1.25);
    EXPECT_EQ(radar_->pings.size(), 1u);
    radar_->mode = 2;
    Draw();
    EXPECT_EQ(radar_->pulse_phase, 0.0);
    // The first ring (age 1.25) is gone; the new one is there.
    ASSERT_EQ(radar_->pings.size(), 1u);
    EXPECT_EQ(radar_->pings.front().age, 0.0);
}

TEST_F(HudRadarDraw, LimitedKindsPingFourTimesInAllUntilTheirCountIsReset) {
    Show(2, 5.0f);
    Add(1, 1, 0.0f, 0.0f);
    Add(2, 1, 5.0f, 0.0f);
    Add(3, 13, 10.0f, 0.0f);
    Add(4, 8, 15.0f, 0.0f);
    // The rings of a pulse are the ones of age 0 after it (the older ones
    // are a second old and go).
    std::int32_t pinged[14] = {};
    for (int pulse = 0; pulse < 4; ++pulse) {
        Draw();
        for (const radar_t::ping_t& ping : radar_->pings)
            if (ping.age == 0.0)
                ++pinged[ping.mark - radar_t::kMarks.data()];
        Advance(1.0);
    }
    EXPECT_EQ(pinged[1], 4) << "two actors, two pulses";
    EXPECT_EQ(pinged[13], 4);
    EXPECT_EQ(pinged[8], 4) << "every pulse";
    EXPECT_EQ(radar_->ping_counts[1], 4);
    EXPECT_EQ(radar_->ping_counts[8], 0) << "never counted";
    radar_->ping_counts[1] = 0;
    Draw();
    std::int32_t again = 0;
    for (const radar_t::ping_t& ping : radar_->pings)
        again += ping.mark == &radar_t::kMarks[1] ? 1 : 0;
    EXPECT_EQ(again, 2);
}

TEST_F(HudRadarDraw, APingFollowsItsActorAndOutlivesItForItsSecond) {
    Show(2, 5.0f);
    std::shared_ptr<radar_test_actor_t> actor = Add(1, 8, 0.0f, 0.0f);
    Draw();
    ASSERT_EQ(radar_->pings.size(), 1u);
    actor->fields.position = D3DXVECTOR3(20.0f, 0.0f, 10.0f);
    Advance(0.25);
    Draw();
    EXPECT_EQ(radar_->pings.front().position, D3DXVECTOR3(20.0f, 0.0f, 10.0f));
    // The actor goes: its ring stays where it was until its second is over.
    Remove(1);
    actor.reset();
    Advance(0.5);
    Draw();
    ASSERT_EQ(radar_->pings.size(), 1u);
    EXPECT_EQ(radar_->pings.front().position, D3DXVECTOR3(20.0f, 0.0f, 10.0f));
    EXPECT_EQ(Quads(), 1u) << "the ring alone";
    Advance(0.25);
    Draw();
    EXPECT_TRUE(radar_->pings.empty());
    EXPECT_EQ(Quads(), 0u);
}

TEST_F(HudRadarDraw, KindsWithoutARecordAreLeftOff) {
    Show(2, 5.0f);
    Add(1, 0, 0.0f, 0.0f);
    Add(2, 14, 5.0f, 0.0f);
    Add(3, -1, 10.0f, 0.0f);
    Add(4, 3, 15.0f, 0.0f);
    Draw();
    EXPECT_EQ(Quads(), 1u);
    EXPECT_EQ(radar_->vertices[0].colour, 0xFF00FF00u);
    EXPECT_TRUE(radar_->pings.empty());
    // The list is sorted by kind as read.
    ASSERT_EQ(radar_->actors.size(), 4u);
    EXPECT_EQ(radar_->actors.back().lock()->unit, 2);
}

TEST_F(HudRadarDraw, HiddenActorsAndLiveHidersKeepMarkersOff) {
    Show(2, 5.0f);
    std::shared_ptr<radar_test_actor_t> hidden = Add(1, 3, 0.0f, 0.0f);
    hidden->fields.shown = false;
    std::shared_ptr<radar_test_actor_t> hider_held = Add(2, 3, 5.0f, 0.0f);
    auto hider = std::make_shared<int>(1);
    hider_held->hiders.push_back(hider);
    {
        auto gone = std::make_shared<int>(2);
        hider_held->hiders.push_back(gone);
    }
    Draw();
    EXPECT_EQ(Quads(), 0u);
    EXPECT_EQ(hider_held->hiders.size(), 1u) << "the expired hider at the back is dropped";
    hider.reset();
    Draw();
    EXPECT_EQ(Quads(), 1u);
    EXPECT_TRUE(hider_held->hiders.empty());
}

TEST_F(HudRadarDraw, TheActorListFollowsTheRegistryOnlyWhenItChanged) {
    Show(2, 5.0f);
    Add(1, 3, 0.0f, 0.0f);
    Draw();
    EXPECT_EQ(Quads(), 1u);
    // An actor entered without a change of the count is not seen.
    auto quiet = std::make_shared<radar_test_actor_t>(2);
    quiet->fields = {3, true, nullptr, D3DXVECTOR3(5.0f, 0.0f, 0.0f)};
    source_->actors[2] = quiet;
    Draw();
    EXPECT_EQ(Quads(), 1u);
    ++source_->changes;
    Draw();
    EXPECT_EQ(Quads(), 2u);
    EXPECT_EQ(radar_->registry_stamp, source_->changes);
}

TEST_F(HudRadarDraw, AFrozenRadarNeitherAdvancesNorDraws) {
    Show(2, 5.0f);
    Add(1, 8, 0.0f, 0.0f);
    radar_->frozen = true;
    recorder_.ClearCalls();
    Advance(0.5);
    Draw();
    EXPECT_EQ(radar_->clock, 0.0);
    EXPECT_EQ(radar_->pulse_phase, 10.0);
    EXPECT_TRUE(recorder_.Calls().empty());
    EXPECT_TRUE(radar_->pings.empty());
}

TEST_F(HudRadarDraw, AStepThatDoesNotRunLeavesTheClocksAlone) {
    tavrin::advancer::state_t step;
    step.step_time = 0.5;
    radar_->advance(step);
    EXPECT_EQ(radar_->clock, 0.0);
    Advance(0.5);
    EXPECT_EQ(radar_->clock, 0.5);
    EXPECT_EQ(radar_->pulse_phase, 10.5);
}

TEST_F(HudRadarDraw, TheDrawSetsItsStatesAndRestoresThemInReverse) {
    Show(2, 5.0f);
    Add(1, 3, 0.0f, 0.0f);
    gfx::Device* device = D3D_CurrentDevice();
    ASSERT_NE(device, nullptr);
    std::uint32_t before[4] = {};
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &before[0]);
    device->GetRenderState(D3DRS_CULLMODE, &before[1]);
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &before[2]);
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &before[3]);
    recorder_.ClearCalls();
    Draw();
    std::vector<std::string> sets;
    for (const gfx::RecordedCall& call : recorder_.Calls()) {
        if (call.name == "DrawIndexedPrimitiveUP")
            sets.push_back("draw");
        else if (call.name == "SetRenderState" && call.args.at(0) == D3DRS_ALPHABLENDENABLE)
            sets.push_back("blend " + std::to_string(call.args.at(1)));
        else if (call.name == "SetSamplerState" && call.args.at(1) == D3DSAMP_MIPFILTER)
            sets.push_back("mip " + std::to_string(call.args.at(2)));
    }
    // Blending on before the mip filter, both undone after the draw in
    // reverse order.
    ASSERT_EQ(sets.size(), 5u);
    EXPECT_EQ(sets[0], "blend 1");
    EXPECT_EQ(sets[1], "mip " + std::to_string(D3DTEXF_NONE));
    EXPECT_EQ(sets[2], "draw");
    EXPECT_EQ(sets[3].rfind("mip ", 0), 0u);
    EXPECT_EQ(sets[4], "blend " + std::to_string(before[0]));
    std::uint32_t after[4] = {};
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &after[0]);
    device->GetRenderState(D3DRS_CULLMODE, &after[1]);
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &after[2]);
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &after[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
}

TEST_F(HudRadarDraw, NothingToMarkMakesNoMarkerDraw) {
    Show(2, 5.0f);
    recorder_.ClearCalls();
    Draw();
    EXPECT_EQ(recorder_.Calls("DrawPrimitiveUP").size(), 1u) << "the map";
    EXPECT_TRUE(recorder_.Calls("DrawIndexedPrimitiveUP").empty());
}

}  // namespace hud_radar_draw
