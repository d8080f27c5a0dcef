// The battle actor made from its "btActor" row: the figure's path and
// kind, the row flags, placement, height fade, scale and opacity factors,
// the change of appearance and the keyed motions.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actor_world.h"
#include "base/files/backslash_path.h"
#include "battle/presentation/interface/actor/figure.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/recording.h"
#include "device/recording_device.h"
#include "support/log_capture.h"
#include "tools/battle_kit/state/ascii_floor.h"

namespace actor_make_test {

using namespace actor_testing;
using screen_kit::actor_row_t;

// Cuts each UTF-16 unit down to one char, which is enough for the plain ASCII paths compared here.
std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ActorRow, TextFieldsStopAtTheirOwnEnd) {
    tavrin::Interface::actorinf_t row = screen_kit::actor_row({.id = 1, .model = "a", .idle = "b"});
    // The model field is bytes 12 to 43 and the idle field follows directly at 44. With both
    // filled to the brim, a reader that looked only for a NUL would run from the 'm's into the
    // 'i's, so each has to stop at its own width of 32 or 12.
    std::memset(row.bytes + 12, 'm', 32);  // no NUL in the model field
    std::memset(row.bytes + 44, 'i', 12);  // nor in the idle field
    EXPECT_EQ(actor_row::model(row), std::string(32, 'm'));
    EXPECT_EQ(actor_row::idle(row), std::string(12, 'i'));
    const auto figure = figure_path(row);
    EXPECT_EQ(Narrow(figure.path.view()), "ENEMY\\" + std::string(32, 'M'));
}

TEST(ActorRow, FindsRowsByIdAndNothingElse) {
    ActorWorld world;
    // The rows are given out of id order, and 20 lies between the two ids. The lookup must
    // therefore match exactly: a missing id gives null and not a neighbouring row.
    world.Rows({{.id = 30, .kind = 'S'}, {.id = 10, .kind = 'M', .model = "slime"}});
    ASSERT_NE(find_actorinf(world.tables->actor, 10), nullptr);
    EXPECT_EQ(actor_row::model(*find_actorinf(world.tables->actor, 10)), "slime");
    EXPECT_EQ(find_actorinf(world.tables->actor, 20), nullptr);
}

TEST(FigurePath, EachKindGivesItsPath) {
    struct case_t {
        actor_row_t row;
        std::int32_t kind;
        std::string path;
    };
    // For kind 'M' only a negative param1 selects OBJ; zero and NaN stay with ENEMY. Leading "..\"
    // steps remove the folder prefix and surplus ones are dropped, while a ".." further inside is
    // left as it stands. Sprite numbers are padded to three places, so 7 gives CH007 and 1234
    // stays whole. An unknown kind such as 'Q' is treated as 'S', except that its -1 is formatted
    // as CH-01 and does not become the item path.
    const std::vector<case_t> cases = {
        {{.kind = 'E', .number = 7}, 'E', ".EFFECT_7"},
        {{.kind = 'M', .model = "slime", .param1 = 1.0f}, 'M', "ENEMY\\SLIME"},
        {{.kind = 'M', .model = "slime", .param1 = 0.0f}, 'M', "ENEMY\\SLIME"},
        {{.kind = 'M', .model = "slime", .param1 = kNaN}, 'M', "ENEMY\\SLIME"},
        {{.kind = 'M', .model = "Chest", .param1 = -1.0f}, 'M', "OBJ\\CHEST"},
        {{.kind = 'M', .model = "..\\mesh\\enemy\\x"}, 'M', "MESH\\ENEMY\\X"},
        {{.kind = 'M', .model = "..\\..\\..\\x"}, 'M', "X"},
        {{.kind = 'M', .model = "sub\\..\\x"}, 'M', "ENEMY\\SUB\\..\\X"},
        {{.kind = 'S', .number = -1}, 'S', "BATTLE\\ITEM"},
        {{.kind = 'S', .number = 7}, 'S', "UNIT\\CH007"},
        {{.kind = 'S', .number = 1234}, 'S', "UNIT\\CH1234"},
        {{.kind = 'Q', .number = 7}, 'S', "UNIT\\CH007"},
        {{.kind = 'Q', .number = -1}, 'S', "UNIT\\CH-01"},
    };
    for (const case_t& c : cases) {
        const figure_path_t figure = figure_path(screen_kit::actor_row(c.row));
        EXPECT_EQ(figure.kind, c.kind) << c.path;
        EXPECT_EQ(Narrow(figure.path.view()), c.path);
    }
}

TEST(FigurePath, ModelPathsStopAt259Characters) {
    tavrin::Interface::actorinf_t row = screen_kit::actor_row({.kind = 'M'});
    std::memset(row.bytes + 12, 'a', 32);
    // Six characters are the "ENEMY\" prefix and 32 are the completely filled model field.
    EXPECT_EQ(figure_path(row).path.view().size(), 6u + 32u);
    // A count of -1 reads up to the terminator, and a smaller count cuts the text, so 2 keeps
    // "ab". A null text gives an empty string even when the count is 5.
    EXPECT_EQ(std::u16string(to_wide_work("abc", -1)), u"abc");
    EXPECT_EQ(std::u16string(to_wide_work(nullptr, 5)), u"");
    EXPECT_EQ(std::u16string(to_wide_work("abcdef", 2)), u"ab");
}

// Every test gets a fresh world. The fixtures derived from this one further down add nothing and
// only sort the tests into groups.
class ActorMake : public ::testing::Test {
protected:
    ActorWorld world;
};

TEST_F(ActorMake, PuppetsAreMadeFromThePathOrAsEffectFigures) {
    world.Rows({{.id = 1, .kind = 'E', .number = 7, .param1 = 2.5f, .param2 = -3.0f, .scale = 2.0f},
                {.id = 2, .kind = 'M', .model = "slime", .scale = 1.5f},
                {.id = 3, .kind = 'S', .number = -1},
                {.id = 4, .kind = 'S', .number = 7, .flags = 0x80}});
    unit_actor_init_t init = ActorWorld::Init(1);
    // The figure's scale is the size times the row's scale: 0.5 * 2.0 gives the 1.0 checked below.
    // The second model row, with a scale of 1.5, comes out at 1.5.
    init.size = 0.5f;
    const auto effect = world.Make(init);
    ASSERT_TRUE(effect->puppet);
    EXPECT_EQ(Narrow(world.NameOf(*effect->puppet)), ".EFFECT_7");
    ASSERT_EQ(world.effects.size(), 1u);
    EXPECT_EQ(world.effects[0].number, 7);
    EXPECT_TRUE(world.effects[0].own_group);  // prewarm
    EXPECT_EQ(world.effects[0].parameter, 0);
    // The row's two float parameters are passed on to the effect figure, param1 as variant and
    // param2 as second.
    EXPECT_EQ(world.effects[0].variant, 2.5f);
    EXPECT_EQ(world.effects[0].second, -3.0f);
    EXPECT_EQ(effect->puppet->implement().scale, 1.0f);
    EXPECT_EQ(effect->puppet->implement().owner, effect->puppet.get());

    const auto model = world.Make(ActorWorld::Init(2));
    const auto item = world.Make(ActorWorld::Init(3));
    const auto sprite = world.Make(ActorWorld::Init(4));
    // Puppets made from a path are noted here with their kind letter. The effect actor made first
    // is missing because it went through the effect list instead, yet it still counts among the
    // four nodes.
    EXPECT_EQ(world.made, (std::vector<std::u16string>{u"M ENEMY\\SLIME", u"S BATTLE\\ITEM",
                                                       u"S UNIT\\CH007"}));
    EXPECT_EQ(model->puppet->implement().scale, 1.5f);
    EXPECT_TRUE(model->prewarm);
    EXPECT_FALSE(sprite->prewarm);  // flag 0x80
    // Every actor's figure is registered for advancing and drawing.
    EXPECT_EQ(world.nodes.size(), 4u);
}

TEST_F(ActorMake, RowFlag0x80NeverPrewarmsTheEffectFigure) {
    world.Rows({{.id = 1, .kind = 'E', .number = 9, .flags = 0x80}});
    const auto actor = world.Make(ActorWorld::Init(1));
    EXPECT_FALSE(actor->prewarm);
    ASSERT_EQ(world.effects.size(), 1u);
    // The effect's own_group goes with the actor's prewarm, so the row flag turns off both. The
    // first effect above, without the flag, had it on.
    EXPECT_FALSE(world.effects[0].own_group);
}

TEST_F(ActorMake, RandomYawFaces270DegreesPlusOrMinusSixtyInTens) {
    world.Rows(
        {{.id = 1, .kind = 'S', .number = 1, .flags = 0x08}, {.id = 2, .kind = 'S', .number = 1}});
    std::set<int> seen;
    // The centre 4.712389 is 270 degrees in radians and the divisor 0.17453292 is ten degrees, so
    // k counts steps of ten degrees. Steps from -6 to 6 make 13 possible yaws, and 200 actors are
    // plenty to meet each of them at least once.
    for (int i = 0; i < 200; ++i) {
        const auto actor = world.Make(ActorWorld::Init(1));
        const float k = (actor->yaw_offset - 4.712389f) / 0.17453292f;
        const float rounded = std::round(k);
        ASSERT_NEAR(k, rounded, 1e-3f);
        ASSERT_GE(rounded, -6.0f);
        ASSERT_LE(rounded, 6.0f);
        seen.insert(static_cast<int>(rounded));
        // Direction 4 faces pi; the random yaw adds to it.
        EXPECT_FLOAT_EQ(actor->facing, actor->yaw_offset + std::numbers::pi_v<float>);
    }
    EXPECT_EQ(seen.size(), 13u);
    const auto plain = world.Make(ActorWorld::Init(2));
    EXPECT_EQ(plain->yaw_offset, 0.0f);
}

TEST_F(ActorMake, NoFacingKeepsTheRandomYawOrTheHoldersOwn) {
    world.Rows(
        {{.id = 1, .kind = 'S', .number = 1, .flags = 0x08}, {.id = 2, .kind = 'S', .number = 1}});
    unit_actor_init_t init = ActorWorld::Init(1);
    // Direction 8 adds no angle of its own. The facing is then just the yaw offset, which is
    // random for row 1 with flag 0x08 and zero for row 2 without it.
    init.direction = 8;
    const auto random = world.Make(init);
    EXPECT_EQ(random->facing, random->yaw_offset);
    init.actor_id = 2;
    const auto plain = world.Make(init);
    EXPECT_EQ(plain->facing, 0.0f);
}

TEST_F(ActorMake, TwoRunsOfOneSeedBlockDrawTheSameYaws) {
    world.Rows({{.id = 1, .kind = 'S', .number = 1, .flags = 0x08}});
    std::vector<float> first, second;
    for (auto* run : {&first, &second}) {
        // Deriving the generator anew from the same four seed numbers and the same recipe rewinds
        // it, so the second run must repeat the first eight yaws exactly. Without this line the
        // second run would carry on where the first one ended.
        world.yaw =
            tavrin::battle::derive_generator({1, 2, 3, 4}, tavrin::battle::actor_yaw_recipe);
        for (int i = 0; i < 8; ++i)
            run->push_back(world.Make(ActorWorld::Init(1))->yaw_offset);
    }
    EXPECT_EQ(first, second);
    // One seed block must not give two purposes the same sequence: another recipe leads to a
    // different generator.
    EXPECT_NE(tavrin::battle::derive_generator({1, 2, 3, 4}, tavrin::battle::actor_yaw_recipe),
              tavrin::battle::derive_generator({1, 2, 3, 4}, tavrin::battle::puppet_recipe));
}

TEST_F(ActorMake, CategoryMarkerAndPlainFields) {
    world.Rows(
        {{.id = 1, .kind = 'S', .number = 1, .flags = 0x10}, {.id = 2, .kind = 'S', .number = 1}});
    // Flag 0x10 replaces the category given, 8, with 3, but the given one is kept as
    // base_category. Row 2 lacks the flag, so its 13 stays, and that category also sets the mark.
    const auto forced = world.Make(ActorWorld::Init(1, 8));
    EXPECT_EQ(forced->marker.base_category, 8);
    EXPECT_EQ(forced->marker.category, 3);
    EXPECT_FALSE(forced->marker.marked);
    const auto marked = world.Make(ActorWorld::Init(2, 13));
    EXPECT_EQ(marked->marker.category, 13);
    EXPECT_TRUE(marked->marker.marked);
    EXPECT_EQ(marked->marker.unit, 1);
    EXPECT_EQ(marked->marker.cell, (grid_cell_t{3, 4}));
    EXPECT_EQ(marked->marker.room_index, -1);  // no floor
    EXPECT_EQ(marked->shadow_param, 50.0);
    EXPECT_TRUE(marked->flag_a);
    EXPECT_EQ(marked->base_scale, 1.0f);
    EXPECT_EQ(marked->size_ratio, 1.0f);
    EXPECT_EQ(marked->saved_render.light, -1);
    // This only works because the actor is owned by a shared pointer from the start; it must be
    // the same owner that the maker returned.
    EXPECT_EQ(marked->shared_from_this(), marked);
}

TEST_F(ActorMake, TheAnchorCellsRoomIsRemembered) {
    battle_kit::ascii_floor_holder_t floor;
    ASSERT_TRUE(floor.build({
        "##########",
        "#11....22#",
        "#11####22#",
        "##########",
    }));
    world.Rows({{.id = 1, .kind = 'S', .number = 1}});
    const struct {
        grid_cell_t cell;
        std::int32_t room;
    } cases[] = {
        {{7, 1}, 1},
        {{1, 2}, 0},
        {{4, 1}, -1},
        {{-1, 1}, -1},
        {{10, 1}, -1},
        // An unset anchor is the marker's own unset cell: its room stays
        // not yet computed.
        {{}, -2},
    };
    // The room is worked out while the actor is made, so the floor has to be in the build data
    // before make_actor runs. A cell that is set but lies in no room gives -1, which is different
    // from the -2 of a cell never set.
    for (const auto& c : cases) {
        unit_actor_init_t init = ActorWorld::Init(1);
        init.cell = c.cell;
        actor_build_t build = world.Build(init);
        build.floor = &floor.floor;
        const auto actor = make_actor(init, build);
        EXPECT_EQ(actor->marker.cell, c.cell);
        EXPECT_EQ(actor->marker.room_index, c.room) << c.cell.x << "," << c.cell.y;
    }
}

TEST_F(ActorMake, AurasComeOnInTheRecordsThenTheRowsOrder) {
    world.Rows({{.id = 1, .kind = 'S', .number = 1, .flags = 0x01 | 0x20 | 0x40 | 0x04}});
    unit_actor_init_t init = ActorWorld::Init(1);
    // The record's own aura, kind 9, comes on first. Flag 0x01 then brings kind 1, and 0x20 and
    // 0x40 bring kinds 3 and 4 between them, all with the record's parameters 2 and 3. Flag 0x04
    // makes no aura and sets floating instead.
    init.aura = {9, 2.0f, 3.0f};
    const auto actor = world.Make(init);
    std::vector<std::int32_t> kinds;
    for (const aura_t& made : world.marks.auras) {
        kinds.push_back(made.kind);
        // The row's auras take the record's parameters.
        EXPECT_EQ(made.a, 2.0f);
        EXPECT_EQ(made.b, 3.0f);
    }
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{9, 1, 3, 4}));
    for (int kind : {1, 3, 4, 9})
        EXPECT_TRUE(actor->auras[kind]) << kind;
    EXPECT_FALSE(actor->auras[2]);
    EXPECT_TRUE(actor->floating);
    EXPECT_EQ(actor->aura_params.a, 2.0f);
}

TEST_F(ActorMake, CentreShadowValueAndIdleFollowTheRow) {
    world.Rows({{.id = 1,
                 .kind = 'M',
                 .model = "slime",
                 .idle = "IDLE",
                 .shadow = 4.0f,
                 .lift = 2.0f,
                 .depth = 0.5f,
                 .puppet_value = 3.0f}});
    unit_actor_init_t init = ActorWorld::Init(1);
    init.size = 1.5f;
    const auto actor = world.Make(init);
    const tavrin::puppet::implement_t& impl = actor->puppet->implement();
    EXPECT_EQ(impl.position[0], 0.0f);
    // The row's lift is multiplied by the size, 2.0 * 1.5 = 3.0, whereas the depth of 0.5 and the
    // puppet value of 3.0 are taken over unscaled.
    EXPECT_EQ(impl.position[1], 3.0f);
    EXPECT_EQ(impl.position[2], 0.5f);
    EXPECT_EQ(impl.holder_extra, 0.01f);
    EXPECT_EQ(impl.base_pull, 3.0f);
    ASSERT_NE(impl.shadow, nullptr);
    EXPECT_TRUE(impl.render_callback);  // the model draw hook
    // The puppet's passive list holds weak handles that have to be locked before use. The actor
    // keeps a handle of its own for the idle motion.
    ASSERT_EQ(actor->kept_handles.size(), 1u);
    EXPECT_EQ(std::string(impl.passives.front().lock()->name.view()), "IDLE");
    EXPECT_EQ(impl.passives.front().lock()->key, kIdleKey);
}

TEST_F(ActorMake, Flags2AsksForTheUnlitDrawWithThePuppetsWeakHandle) {
    world.Rows({{.id = 1, .kind = 'M', .model = "ghost", .flags2 = 0x08 | 0x01},
                {.id = 2, .kind = 'M', .model = "slime"}});
    const auto actor = world.Make(ActorWorld::Init(1));
    TestHolder& holder = ActorWorld::HolderOf(*actor);
    ASSERT_EQ(holder.unlit.size(), 1u);
    // The holder gets a weak handle, so it does not prolong the puppet's life. The cast to void
    // only makes the two pointers comparable.
    EXPECT_EQ(holder.unlit[0].lock(), std::static_pointer_cast<void>(actor->puppet));
    // A holder without a loaded model gets no faces.
    EXPECT_EQ(actor->puppet->implement().face, nullptr);
    const auto plain = world.Make(ActorWorld::Init(2));
    EXPECT_TRUE(ActorWorld::HolderOf(*plain).unlit.empty());
}

TEST_F(ActorMake, TheModelDrawHookAppliesTheCockpitsLightingOverride) {
    gfx::RecordingBackend backend;
    gfx::Direct3D* d3d = nullptr;
    gfx::Device* device = nullptr;
    ASSERT_NO_FATAL_FAILURE(device_testing::MakeRecordingDevice(backend, 64, 64, &d3d, &device));
    world.system.device = [&] { return device; };
    ASSERT_EQ(device->LightEnable(2, 1), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_AMBIENT, 0xFF101010u), D3D_OK);
    // Reads light 2 and the ambient colour back from the device, so the checks see what the hook
    // really set there and not what the actor believes.
    const auto state = [&] {
        std::int32_t enabled = -1;
        std::uint32_t ambient = 0;
        device->GetLightEnable(2, &enabled);
        device->GetRenderState(D3DRS_AMBIENT, &ambient);
        return std::pair{enabled != 0, ambient};
    };
    world.Rows({{.id = 1, .kind = 'M', .model = "slime"}});
    auto actor = world.Make(ActorWorld::Init(1));
    // The hook is copied out and called directly, which stands for the drawing of one model part
    // without rendering anything.
    const tavrin::puppet::render_callback_t hook = actor->puppet->implement().render_callback;
    ASSERT_TRUE(hook);
    tavrin::puppet::model_render_callback_param_t param;
    param.owner = actor->puppet.get();
    // Without an active override the hook changes nothing.
    EXPECT_FALSE(hook(param));
    EXPECT_EQ(state(), std::pair(true, 0xFF101010u));
    // The override is active, names light 2 and brings the ambient colour 0xFF000000. The hook
    // must switch that light off and set the colour, and it still returns false as it does without
    // an override.
    world.harness.kit().recorder.dark_state = {true, 2, 0xFF000000u};
    EXPECT_FALSE(hook(param));
    EXPECT_EQ(state(), std::pair(false, 0xFF000000u));
    // The device is already darkened when the next part is drawn. If this call noted the state
    // again as the original, the actor's end would put the dark values back and the last check
    // would fail.
    EXPECT_FALSE(hook(param));  // the next part of the same model
    EXPECT_EQ(state(), std::pair(false, 0xFF000000u));
    // The actor's end puts the device back as it found it.
    actor.reset();
    EXPECT_EQ(state(), std::pair(true, 0xFF101010u));
    // The device may go only after the actor, because the actor's end still writes the old light
    // and ambient colour to it.
    device_testing::ReleaseRecordingDevice(d3d, device);
}

TEST_F(ActorMake, TheModelDrawHookChangesNothingWhoseReadFailed) {
    gfx::RecordingBackend backend;
    gfx::Direct3D* d3d = nullptr;
    gfx::Device* device = nullptr;
    ASSERT_NO_FATAL_FAILURE(device_testing::MakeRecordingDevice(backend, 64, 64, &d3d, &device));
    world.system.device = [&] { return device; };
    ASSERT_EQ(device->LightEnable(2, 1), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_AMBIENT, 0xFF101010u), D3D_OK);
    // The failures are set up after the starting state has been written. The ambient read has to
    // fail for the hook only, since the test reads the same state itself afterwards and needs that
    // to succeed.
    backend.FailCall("GetLightEnable", D3DERR_INVALIDCALL);
    backend.FailCallWith("GetRenderState", D3DRS_AMBIENT, D3DERR_INVALIDCALL, 0, 1);
    world.Rows({{.id = 1, .kind = 'M', .model = "slime"}});
    auto actor = world.Make(ActorWorld::Init(1));
    const tavrin::puppet::render_callback_t hook = actor->puppet->implement().render_callback;
    ASSERT_TRUE(hook);
    tavrin::puppet::model_render_callback_param_t param;
    param.owner = actor->puppet.get();
    // The override is the same as in the test before, so the unchanged ambient colour below is due
    // to the failed read: a value that could not be noted could not be put back, and so it is left
    // alone.
    world.harness.kit().recorder.dark_state = {true, 2, 0xFF000000u};
    EXPECT_FALSE(hook(param));
    std::uint32_t ambient = 0;
    ASSERT_EQ(device->GetRenderState(D3DRS_AMBIENT, &ambient), D3D_OK);
    EXPECT_EQ(ambient, 0xFF101010u);
    // Neither the light nor the ambient colour was noted, so the actor's
    // end puts nothing back either.
    actor.reset();
    ASSERT_EQ(device->GetRenderState(D3DRS_AMBIENT, &ambient), D3D_OK);
    EXPECT_EQ(ambient, 0xFF101010u);
    device_testing::ReleaseRecordingDevice(d3d, device);
}

TEST_F(ActorMake, OpacityOtherThanOneHoldsAFactor) {
    world.Rows({{.id = 1, .kind = 'S', .number = 1}});
    unit_actor_init_t init = ActorWorld::Init(1);
    // An opacity of 1 makes no factor at all, so the handle is null. The value 0.25 is exact in
    // both float and double, which allows the plain comparison below.
    EXPECT_FALSE(world.Make(init)->opacity_factor);
    init.opacity = 0.25f;
    const auto actor = world.Make(init);
    ASSERT_TRUE(actor->opacity_factor);
    EXPECT_EQ(*actor->opacity_factor, 0.25);
}

class ActorPosition : public ActorMake {};

TEST_F(ActorPosition, ATwoByTwoUnitIsDrawnAtTheMiddleOfItsCells) {
    world.Rows({{.id = 1, .kind = 'S', .number = 1}});
    const auto one = world.Make(ActorWorld::Init(1));
    unit_actor_init_t init = ActorWorld::Init(1);
    init.cells = 2;
    const auto two = world.Make(init);
    // Both actors stand on the same anchor cell, so the base position does not depend on the
    // number of cells. Only the drawn position moves by half a cell of 5 units, towards higher x
    // and lower z because z falls as the rows go down. The puppet's origin follows the drawn
    // position.
    EXPECT_EQ(two->base_position.x, one->base_position.x);
    EXPECT_EQ(two->drawn_position.x, one->drawn_position.x + 2.5f);
    EXPECT_EQ(two->drawn_position.z, one->drawn_position.z - 2.5f);
    const float* origin = two->puppet->implement().origin;
    EXPECT_EQ(origin[0], two->drawn_position.x);
    EXPECT_EQ(origin[2], two->drawn_position.z);
}

TEST_F(ActorPosition, HeightFadesBetweenTenAndThirty) {
    world.Rows({{.id = 1, .kind = 'S', .number = 1}});
    const auto actor = world.Make(ActorWorld::Init(1));
    const D3DXVECTOR3 base = actor->base_position;
    struct step_t {
        float y;
        bool held;
        double value;
    };
    // Between the limits the value is (30 - y) / 20, so 20 gives 0.5 and 30 gives 0, and above
    // that it stays at 0. At 10 or lower no factor is held. One actor goes through the steps in
    // order, so the final 5 shows that a factor held at 40 is given up again.
    for (const step_t& s : {step_t{10, false, 0}, step_t{20, true, 0.5}, step_t{30, true, 0.0},
                            step_t{40, true, 0.0}, step_t{5, false, 0}}) {
        actor->set_position({base.x, s.y, base.z});
        ASSERT_EQ(actor->height_fade != nullptr, s.held) << s.y;
        if (s.held) {
            EXPECT_EQ(*actor->height_fade, s.value) << s.y;
        }
        EXPECT_EQ(actor->puppet->implement().origin[1], s.y);
    }
}

TEST_F(ActorPosition, TheSamePositionChangesNothingNotEvenTheListener) {
    world.Rows({{.id = 1, .kind = 'S', .number = 1}});
    const auto actor = world.Make(ActorWorld::Init(1));
    // The listener is attached after the actor is made, so its first placement is not counted.
    actor->position_listener = std::make_shared<position_listener_t>();
    actor->set_position(actor->base_position);
    EXPECT_EQ(actor->position_listener->moved, 0);
    actor->set_position({1.0f, 0.0f, 2.0f});
    EXPECT_EQ(actor->position_listener->moved, 1);
    actor->position_listener->moved = 0;
    // NaN compares unequal to everything, itself included, so a position containing it can never
    // pass for the same one.
    actor->set_position({kNaN, 0.0f, 2.0f});
    EXPECT_EQ(actor->position_listener->moved, 1);  // NaN always moves
}

TEST_F(ActorPosition, AHeldFigureStaysWhereItsHolderPutsIt) {
    world.Rows({{.id = 1, .kind = 'S', .number = 1}});
    const auto actor = world.Make(ActorWorld::Init(1));
    auto override_point = std::make_shared<D3DXVECTOR3>(0.0f, 0.0f, 0.0f);
    // The list does not own the point: once the local pointer is reset, the override is gone.
    // While it lives, set_position still takes the new position but leaves the puppet's origin
    // where it is.
    actor->drawn_overrides.push_back(override_point);
    const float before = actor->puppet->implement().origin[0];
    actor->set_position({before + 5.0f, 0.0f, 0.0f});
    EXPECT_EQ(actor->puppet->implement().origin[0], before);
    override_point.reset();
    // Releasing the override does not move the figure by itself. The refresh applies the position
    // that was set in the meantime, 5 further along x.
    actor->refresh_position();
    EXPECT_EQ(actor->puppet->implement().origin[0], before + 5.0f);
}

TEST_F(ActorPosition, ScaleFactorsMultiplyWhileTheyLive) {
    world.Rows({{.id = 1, .kind = 'S', .number = 1}});
    const auto actor = world.Make(ActorWorld::Init(1));
    const auto twice = actor->add_scale_factor(2.0f);
    auto half = actor->add_scale_factor(0.5f);
    // Two living factors multiply to 2.0 * 0.5 = 1.0, the same as having none.
    EXPECT_EQ(actor->puppet->implement().hscale, 1.0f);
    EXPECT_EQ(actor->puppet->implement().vscale, 1.0f);
    half.reset();
    // The actor does not own its factors, so releasing the handle ends one. The recomputation
    // drops the dead entry from the list and writes the product of the rest, 2.0, to the puppet.
    actor->recompute_scale();
    EXPECT_EQ(actor->puppet->implement().hscale, 2.0f);
    EXPECT_EQ(actor->puppet->implement().vscale, 2.0f);
    EXPECT_EQ(actor->scale_factors.size(), 1u);
    const auto factor = actor->add_opacity_factor(0.3);
    ASSERT_TRUE(factor);
    EXPECT_EQ(*factor, 0.3);
}

class ActorModify : public ActorMake {};

TEST_F(ActorModify, TheSameRowAndSizeOnlySwapsTheOpacityFactor) {
    world.Rows({{.id = 1, .kind = 'S', .number = 1}});
    const auto actor = world.Make(ActorWorld::Init(1));
    const auto puppet = actor->puppet;
    // The arguments are row id, size, opacity and category. Row and size are unchanged, so the
    // puppet has to stay the same object and nothing more is made; an opacity of 1 then releases
    // the factor again.
    actor->modify(1, 1.0f, 0.5f, 0);
    EXPECT_EQ(actor->puppet, puppet);
    ASSERT_TRUE(actor->opacity_factor);
    EXPECT_EQ(*actor->opacity_factor, 0.5);
    actor->modify(1, 1.0f, 1.0f, 0);
    EXPECT_FALSE(actor->opacity_factor);
    EXPECT_EQ(world.made.size(), 1u);
}

TEST_F(ActorModify, ANewSizeRebuildsThePuppetItsAurasAndCarriesItsPlace) {
    world.Rows({{.id = 1, .kind = 'M', .model = "slime", .scale = 2.0f, .flags = 0x01},
                {.id = 2, .kind = 'M', .model = "golem"}});
    const auto actor = world.Make(ActorWorld::Init(1));
    actor->set_aura({5, 1.0f, 1.0f}, true);
    actor->set_position({7.0f, 0.0f, -3.0f});
    // A weak pointer is used so that the test does not hold the old puppet itself. It can then
    // show that the actor has let go of it after the change.
    std::weak_ptr<tavrin::puppet::puppet_t> old = actor->puppet;
    testing_support::log_capture log;
    actor->modify(1, 2.0f, 1.0f, 0);
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(actor->current_size, 2.0f);
    // The ratio is the current size over the size at creation, 2.0 / 1.0. The figure's scale is
    // the new size times the row's scale, 2.0 * 2.0 = 4.0.
    EXPECT_EQ(actor->size_ratio, 2.0f);
    EXPECT_EQ(actor->base_size, 1.0f);
    EXPECT_EQ(actor->puppet->implement().scale, 4.0f);
    EXPECT_EQ(actor->puppet->implement().origin[0], 7.0f + 0.0f);
    EXPECT_EQ(actor->puppet->implement().origin[2], -3.0f);
    EXPECT_TRUE(actor->auras[1]);
    EXPECT_TRUE(actor->auras[5]);
    EXPECT_FALSE(actor->auras[2]);
    // Both auras made again on the new figure, in kind order.
    ASSERT_EQ(world.marks.auras.size(), 4u);
    EXPECT_EQ(world.marks.auras[2].kind, 1);
    EXPECT_EQ(world.marks.auras[3].kind, 5);
    const std::string text = log.text();
    EXPECT_NE(text.find("actor 1: footer reattached"), std::string::npos) << text;
    // The size stays at 2.0 this time, so the change of row alone is enough to build a new figure.
    actor->modify(2, 2.0f, 1.0f, 0);
    EXPECT_EQ(actor->actor_id, 2);
    EXPECT_EQ(world.made.back(), u"M ENEMY\\GOLEM");
}

TEST_F(ActorModify, AnUnknownRowChangesNothing) {
    world.Rows({{.id = 1, .kind = 'S', .number = 1, .flags = 0x04}});
    const auto actor = world.Make(ActorWorld::Init(1, 13));
    const auto puppet = actor->puppet;
    // Row 99 does not exist. The new size of 2.0 and the category 7 that come with it must be
    // dropped too, so that the actor is not left half changed.
    actor->modify(99, 2.0f, 0.5f, 7);
    EXPECT_EQ(actor->puppet, puppet);
    EXPECT_EQ(actor->actor_id, 1);
    EXPECT_EQ(actor->current_size, 1.0f);
    EXPECT_EQ(actor->marker.category, 13);
    EXPECT_TRUE(actor->marker.marked);
    EXPECT_TRUE(actor->floating);
}

TEST_F(ActorModify, CategoriesRestoreTheBaseOrClearTheMark) {
    world.Rows({{.id = 1, .kind = 'S', .number = 1}});
    auto& marked_units = world.harness.state().marked_units;
    const auto actor = world.Make(ActorWorld::Init(1, 13));
    marked_units.get_for_change().insert(1);
    // A category of 4 replaces the current one but leaves the mark and the unit's entry in
    // marked_units alone. A category of 0 then brings back the base, 13.
    actor->modify(1, 1.0f, 1.0f, 4);
    EXPECT_EQ(actor->marker.category, 4);
    EXPECT_TRUE(actor->marker.marked);
    EXPECT_EQ(marked_units.get().count(1), 1u);
    actor->modify(1, 1.0f, 1.0f, 0);
    EXPECT_EQ(actor->marker.category, 13);

    const auto other = world.Make(ActorWorld::Init(1, 13));
    marked_units.get_for_change().insert(1);
    ASSERT_TRUE(other->marker.marked);
    // Category 7, unlike 4, takes away the mark and also removes the unit from marked_units, so
    // the actor and the battle state stay in step. The base category survives this and returns
    // with 0.
    other->modify(1, 1.0f, 1.0f, 7);
    EXPECT_EQ(other->marker.category, 7);
    EXPECT_FALSE(other->marker.marked);
    EXPECT_EQ(marked_units.get().count(1), 0u);
    other->modify(1, 1.0f, 1.0f, 0);
    EXPECT_EQ(other->marker.category, 13);
    EXPECT_EQ(other->marker.base_category, 13);
}

class ActorKeyedState : public ActorMake {};

TEST_F(ActorKeyedState, OnTwicePlaysOnceRestartPlaysAgainOffErases) {
    world.Rows({{.id = 1, .kind = 'S', .number = 1}});
    const auto actor = world.Make(ActorWorld::Init(1));
    // Counts the living requests with that name. The list holds weak handles, so one that was
    // released may still have an entry and has to be skipped.
    const auto count_hungry = [&] {
        int n = 0;
        for (const auto& request : actor->puppet->implement().passives) {
            if (const auto live = request.lock(); live && live->name.view() == "HUNGRY")
                ++n;
        }
        return n;
    };
    // The dummy holding shows that switching a keyed state on first clears whatever the actor was
    // holding.
    actor->current_holdings.push_back(std::make_shared<int>(1));
    actor->set_keyed_state(2, true, false);
    EXPECT_TRUE(actor->current_holdings.empty());
    ASSERT_TRUE(actor->keyed_state);
    // A strong pointer here would keep the request alive and spoil the check after the restart
    // that the old one has been released.
    const std::weak_ptr<void> first = actor->keyed_state->at(2);
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(count_hungry(), 1);
    actor->set_keyed_state(2, true, false);
    // Switching on a state that is already on keeps the very same request, so the motion neither
    // starts over nor plays twice.
    EXPECT_EQ(actor->keyed_state->at(2), first.lock());
    EXPECT_EQ(count_hungry(), 1);
    // A restart releases the running request and plays a new one.
    actor->set_keyed_state(2, true, true);
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(actor->keyed_state->at(2));
    EXPECT_EQ(count_hungry(), 1);
    actor->set_keyed_state(2, false, false);
    // Switching off removes the key, and with it the handle that kept the request alive, so the
    // count of living ones falls to 0.
    EXPECT_EQ(actor->keyed_state->count(2), 0u);
    EXPECT_EQ(count_hungry(), 0);
}

TEST_F(ActorKeyedState, OffBeforeAnyOnMakesNoTable) {
    world.Rows({{.id = 1, .kind = 'S', .number = 1}});
    const auto actor = world.Make(ActorWorld::Init(1));
    // The table is made when a state is first switched on. Switching off before that has to cope
    // with the missing table and must not create one.
    actor->set_keyed_state(3, false, false);
    EXPECT_FALSE(actor->keyed_state);
}

TEST(ActorHash, KeysHashByFnv1aOverTheirBytes) {
    // The four bytes of the key go in low byte first. For key 0 each step only multiplies, giving
    // the FNV offset basis times the fourth power of the prime, modulo 2 to the 32. For key 1 just
    // the first byte differs, and the remaining steps spread that over the whole value.
    EXPECT_EQ(fnv1a_hash_t{}(0), 0x4B95F515u);
    EXPECT_EQ(fnv1a_hash_t{}(1), 0xFB69B604u);
}

}  // namespace actor_make_test
