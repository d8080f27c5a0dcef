// The environment file of a 3D field: the record's defaults, each item with
// its arguments and message, and loading a file over a record.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "field/map/field_extend.h"
#include "field_text_fixture.h"
#include "support/file_tree.h"

namespace field_text_environment_test {
namespace {

using field_text_testing::environment_t;
using field_text_testing::EnvironmentLine;
using field_text_testing::kDegree;
using field_text_testing::kScreenAspect;
using field_text_testing::kTwoPi;

// The record a text makes from the defaults, read without errors.
SFieldEnvironment Read(const std::string& text) {
    // The loader keeps working on this record, so the record has to be made first and is returned
    // only after the reading.
    SFieldEnvironment record(kScreenAspect);
    environment_t loader(record);
    EXPECT_TRUE(loader.Read(text)) << text;
    // The message is built only if the check fails, that is when there is a line to show. front()
    // is thus not called on an empty list.
    EXPECT_TRUE(loader.lines.empty()) << text << ": " << loader.lines.front();
    return record;
}

void ExpectCamera(const SFieldCamera& c, const SFieldCamera& expected, const char* what) {
    // The comparison is exact, so expected angles must be worked out in the same float steps as
    // the loader's, as in 20.0f * kDegree, and not typed in as rounded decimals.
    EXPECT_EQ(c.target_x, expected.target_x) << what;
    EXPECT_EQ(c.target_y, expected.target_y) << what;
    EXPECT_EQ(c.target_z, expected.target_z) << what;
    EXPECT_EQ(c.yaw, expected.yaw) << what;
    EXPECT_EQ(c.pitch, expected.pitch) << what;
    EXPECT_EQ(c.distance, expected.distance) << what;
}

void ExpectColor(const D3DCOLORVALUE& c, float r, float g, float b, float a, const char* what) {
    // Channels usually come from a division by 255, so a few units in the last place are allowed
    // here, unlike for the camera.
    EXPECT_FLOAT_EQ(c.r, r) << what;
    EXPECT_FLOAT_EQ(c.g, g) << what;
    EXPECT_FLOAT_EQ(c.b, b) << what;
    EXPECT_FLOAT_EQ(c.a, a) << what;
}

TEST(FieldEnvironment, AnEmptyFileLeavesEveryDefault) {
    const SFieldEnvironment e = Read("// nothing but a comment\r\n");
    EXPECT_TRUE(e.bg_image.empty());
    EXPECT_EQ(e.bg_image_values[0], 1.0f);
    EXPECT_EQ(e.bg_image_values[1], 1.0f);
    EXPECT_EQ(e.bg_color, 0u);
    EXPECT_EQ(e.bg_form, 0);
    EXPECT_EQ(e.landscape, 0.0f);
    EXPECT_TRUE(e.sky.empty());
    const float sky[] = {1000.0f, 100.0f, 1000.0f, 9.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(e.sky_plane[i], sky[i]);
    EXPECT_EQ(e.sky_scroll[0], 0.0f);
    EXPECT_EQ(e.glare_counts[0], 0);
    EXPECT_EQ(e.glare_counts[1], 0);
    for (float v : e.glare_values)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(e.shake, 0.0f);
    // By default the position has no real limit and the yaw may take a full turn, while the pitch
    // is held between 20 and 40 degrees and the distance between 80 and 240.
    ExpectCamera(e.camera_low, {-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f, 20.0f * kDegree, 80.0f},
                 "lower limits");
    ExpectCamera(e.camera_high, {FLT_MAX, FLT_MAX, FLT_MAX, kTwoPi, 40.0f * kDegree, 240.0f},
                 "upper limits");
    ExpectCamera(e.camera_damping, {1, 1, 1, 1, 1, 1}, "damping");
    for (float v : e.camera_offset)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(e.projection_damping.fov, 1.0f);
    EXPECT_EQ(e.projection_damping.far_z, 1.0f);
    // The default camera stands at its own lower limits for pitch and distance. A change to those
    // limits has to keep this start inside them.
    ExpectCamera(e.camera, {0, 0, 0, 0, 20.0f * kDegree, 80.0f}, "camera");
    EXPECT_NEAR(e.camera.pitch, 0.3490658f, 1e-7f);
    // This is pi / 16, or 11.25 degrees.
    EXPECT_NEAR(e.projection.fov, 0.1963495f, 1e-7f);
    EXPECT_EQ(e.projection.aspect, kScreenAspect);
    EXPECT_EQ(e.projection.near_z, 1.0f);
    EXPECT_EQ(e.projection.far_z, 2000.0f);
    for (std::int32_t on : e.light_switches)
        EXPECT_EQ(on, 0);
    // Light 0 has a colour and a direction from the start, yet its switch is off like the others.
    // Its direction (1, 1, 1) is not of unit length.
    EXPECT_EQ(e.lights[0].Type, D3DLIGHT_DIRECTIONAL);
    ExpectColor(e.lights[0].Diffuse, 0.7f, 0.7f, 0.7f, 1.0f, "light 0 diffuse");
    ExpectColor(e.lights[0].Specular, 0, 0, 0, 0, "light 0 specular");
    EXPECT_EQ(e.lights[0].Direction.x, 1.0f);
    EXPECT_EQ(e.lights[0].Direction.y, 1.0f);
    EXPECT_EQ(e.lights[0].Direction.z, 1.0f);
    for (int i = 1; i < SFieldEnvironment::kLights; ++i) {
        // Type 0 is not one of Direct3D's light types, which start at 1, so a light from 1 on
        // needs a type before it can be used.
        EXPECT_EQ(static_cast<std::uint32_t>(e.lights[i].Type), 0u) << i;
        ExpectColor(e.lights[i].Diffuse, 0, 0, 0, 0, "other lights");
    }
    EXPECT_EQ(e.ambient, 0xFF000000u);
    EXPECT_EQ(e.specular, 0);
    EXPECT_EQ(e.fog, 0);
    EXPECT_EQ(e.fog_color, 0u);
    EXPECT_EQ(e.fog_start, 0.0f);
    EXPECT_EQ(e.fog_end, 0.0f);
    EXPECT_EQ(e.fog_reference, 0.0f);
    EXPECT_EQ(e.shadow_values[0], 0.0f);
    EXPECT_EQ(e.shadow_values[1], 0.0f);
    EXPECT_EQ(e.shadow_values[2], 0.1f);
    EXPECT_EQ(e.shadow_density, 0.0f);
    EXPECT_EQ(e.shadow_depth_bias, 0.0f);
    EXPECT_EQ(e.light_scale, 1.0f);
}

TEST(FieldEnvironment, CameraItemsStoreDegreesAsRadians) {
    const SFieldEnvironment e = Read(
        "@camera 1 2 3 90 45 100\n@camera_pos -5 0 -6 5 10 6\n@camera_angle 10 80\n"
        "@camera_zoom 50 300\n@camera_speed 2 3 4 5 6 7\n@camera_offset 0.5 -1 2");
    ExpectCamera(e.camera, {1, 2, 3, 90 * kDegree, 45 * kDegree, 100}, "camera");
    // @camera_pos takes the three lower bounds first and then the three upper ones. The yaw limits
    // keep their defaults, 0 and a full turn, because the text has no @camera_axis.
    ExpectCamera(e.camera_low, {-5, 0, -6, 0, 10 * kDegree, 50}, "lower limits");
    ExpectCamera(e.camera_high, {5, 10, 6, kTwoPi, 80 * kDegree, 300}, "upper limits");
    ExpectCamera(e.camera_damping, {2, 3, 4, 5, 6, 7}, "damping");
    EXPECT_EQ(e.camera_offset[0], 0.5f);
    EXPECT_EQ(e.camera_offset[1], -1.0f);
    EXPECT_EQ(e.camera_offset[2], 2.0f);
}

TEST(FieldEnvironment, TheAzimuthLimitsWrapTheUpperOneAboveTheLowerOne) {
    const SFieldEnvironment e = Read("@camera_axis 300 30");
    EXPECT_EQ(e.camera_low.yaw, 300.0f * kDegree);
    // 30 degrees lies below 300, so one turn is added and the range runs from 300 to 390 degrees,
    // across north. The code can then test a yaw against an ordered pair.
    EXPECT_EQ(e.camera_high.yaw, 30.0f * kDegree + kTwoPi);
    const SFieldEnvironment twice = Read("@camera_axis 700 -10");
    // -10 + 360 = 350 is still below 700, and a second turn gives 710. The expected value adds the
    // turns one by one, since adding 720 degrees at once could round differently.
    EXPECT_EQ(twice.camera_high.yaw, -10.0f * kDegree + kTwoPi + kTwoPi);
    EXPECT_GE(twice.camera_high.yaw, twice.camera_low.yaw);
    const SFieldEnvironment kept = Read("@camera_axis 10 20");
    EXPECT_EQ(kept.camera_high.yaw, 20.0f * kDegree);
}

TEST(FieldEnvironment, AzimuthLimitsNoTurnCanOrderEndTheItem) {
    // Limits so far apart or so large that whole turns never order them
    // once led to an endless loop; the item now ends with what it could do.
    for (const char* text : {"@camera_axis 1e30 -1e30", "@camera_axis +inf 0",
                             "@camera_axis 1e12 0", "@camera_axis 0 -inf"}) {
        // Adding a turn to a float as large as 1e30 does not change it, and an infinity stays what
        // it is, so the number of turns has to be bounded. Read also checks that no error is
        // reported; beyond that only NaN is ruled out, not a certain value.
        const SFieldEnvironment e = Read(text);
        EXPECT_FALSE(std::isnan(e.camera_high.yaw)) << text;
    }
}

TEST(FieldEnvironment, ThePerspectiveTakesTheScreenAspectWithoutItsOwn) {
    const SFieldEnvironment e = Read("@perspective 30 2 900");
    EXPECT_EQ(e.projection.fov, 30.0f * kDegree);
    EXPECT_EQ(e.projection.near_z, 2.0f);
    EXPECT_EQ(e.projection.far_z, 900.0f);
    EXPECT_EQ(e.projection.aspect, 1280.0f / 720.0f);
    EXPECT_EQ(Read("@perspective 30 2 900 1.25").projection.aspect, 1.25f);

    // The aspect is the screen's when the file is read, not the record's.
    SFieldEnvironment record(1.0f);
    // The loader is given 4 / 3 while the record was made with 1.0. The item has no fourth number,
    // so the loader's aspect must win, and the @specular behind it has to be read as an item of
    // its own.
    environment_t loader(record, 4.0f / 3.0f);
    ASSERT_TRUE(loader.Read("@perspective 25 1 100 @specular"));
    EXPECT_EQ(record.projection.aspect, 4.0f / 3.0f);
    EXPECT_EQ(record.specular, 1);
}

TEST(FieldEnvironment, BackgroundItems) {
    const SFieldEnvironment colour_first = Read("@bg_color 1 2 3 @bg_image sky.png 2 3");
    // The image keeps a colour that was set before it. Without one it sets opaque white, as the
    // next check shows, where the default would be 0.
    EXPECT_EQ(colour_first.bg_color, 0xFF010203u);
    EXPECT_EQ(colour_first.bg_image, u"sky.png");
    EXPECT_EQ(colour_first.bg_image_values[0], 2.0f);
    EXPECT_EQ(colour_first.bg_image_values[1], 3.0f);
    EXPECT_EQ(Read("@bg_image sky.png 1 1").bg_color, 0xFFFFFFFFu);
    // The colour rule keeps the low byte of each channel.
    EXPECT_EQ(Read("@bg_color 256 -1 300").bg_color, 0xFF00FF2Cu);

    // The form's name matches in any case, and the quotes allow a file name with a space in it.
    const SFieldEnvironment land = Read("@bg_form LANDSCAPE -2.5 @sky \"clouds 1.dds\" 0.1 -0.2");
    EXPECT_EQ(land.bg_form, 3);
    EXPECT_EQ(land.landscape, -2.5f);
    EXPECT_EQ(land.sky, u"clouds 1.dds");
    EXPECT_EQ(land.sky_scroll[0], 0.1f);
    EXPECT_EQ(land.sky_scroll[1], -0.2f);
    EXPECT_EQ(Read("@bg_form pipe").bg_form, 1);
    EXPECT_EQ(Read("@bg_form sphere @bg_color 0 0 0").bg_form, 2);
    // The height after landscape may be left out. The item must then leave @specular for the next
    // one and keep 0.
    EXPECT_EQ(Read("@bg_form landscape @specular").landscape, 0.0f);
}

TEST(FieldEnvironment, TheLightItemSetsLightZeroWholly) {
    const SFieldEnvironment e = Read("@light 255 255 255 0 45");
    const D3DLIGHT9& light = e.lights[0];
    ExpectColor(light.Diffuse, 1, 1, 1, 1, "diffuse");
    ExpectColor(light.Specular, 1, 1, 1, 1, "specular");
    // The ambient is a tenth of the diffuse colour, and its alpha is 0.1 as well.
    ExpectColor(light.Ambient, 0.1f, 0.1f, 0.1f, 0.1f, "ambient");
    EXPECT_EQ(e.light_switches[0], 1);
    // The two angles are the yaw and the pitch in degrees: x is cos(yaw) * cos(pitch), y is
    // sin(pitch) and z is sin(yaw) * cos(pitch). Yaw 0 with pitch 45 leaves z at 0, and yaw 90
    // with pitch 0 further down gives z = 1.
    EXPECT_NEAR(light.Direction.x, std::cos(45.0 * 3.14159265358979 / 180.0), 1e-6);
    EXPECT_NEAR(light.Direction.y, std::sin(45.0 * 3.14159265358979 / 180.0), 1e-6);
    EXPECT_NEAR(light.Direction.z, 0.0, 1e-7);

    // The diffuse alpha is kept, and a zero alpha leaves the light off.
    SFieldEnvironment dark(kScreenAspect);
    dark.lights[0].Diffuse.a = 0.0f;
    environment_t loader(dark);
    ASSERT_TRUE(loader.Read("@light 51 102 153 90 0"));
    // 51 / 255 is 0.2, and its tenth is 0.02. The ambient alpha is 0.1 even though the diffuse
    // alpha is 0, so it is not derived from it.
    ExpectColor(dark.lights[0].Diffuse, 0.2f, 0.4f, 0.6f, 0.0f, "dark diffuse");
    ExpectColor(dark.lights[0].Ambient, 0.02f, 0.04f, 0.06f, 0.1f, "dark ambient");
    EXPECT_EQ(dark.light_switches[0], 0);
    EXPECT_NEAR(dark.lights[0].Direction.z, 1.0f, 1e-6f);
}

TEST(FieldEnvironment, LightColourItemsAreNotClamped) {
    const SFieldEnvironment e = Read(
        "@light_diffuse 510 0 -255 @light_specular 255 128 0 @light_ambient 1 2 3 "
        "@light_dir 180 -90 @ambient 16 32 48 @specular");
    // 510 / 255 is 2 and -255 / 255 is -1. These colours are stored as floats, so nothing wraps or
    // is cut off, unlike with @bg_color.
    ExpectColor(e.lights[0].Diffuse, 2.0f, 0.0f, -1.0f, 1.0f, "diffuse");
    EXPECT_EQ(e.light_switches[0], 1);
    ExpectColor(e.lights[0].Specular, 1.0f, 128.0f / 255.0f, 0.0f, 1.0f, "specular");
    ExpectColor(e.lights[0].Ambient, 1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 1.0f, "ambient");
    EXPECT_NEAR(e.lights[0].Direction.y, -1.0f, 1e-6f);
    // The scene's ambient is a packed colour with full alpha: 16, 32 and 48 are 0x10, 0x20 and
    // 0x30.
    EXPECT_EQ(e.ambient, 0xFF102030u);
    EXPECT_EQ(e.specular, 1);
}

TEST(FieldEnvironment, FogAndShadowItems) {
    const SFieldEnvironment e = Read("@fog 100 900.5 64 96 128 @shadow 0.5 0.25");
    EXPECT_EQ(e.fog, 1);
    EXPECT_EQ(e.fog_start, 100.0f);
    EXPECT_EQ(e.fog_end, 900.5f);
    EXPECT_EQ(e.fog_color, 0xFF406080u);
    EXPECT_EQ(e.shadow_values[0], 0.5f);
    EXPECT_EQ(e.shadow_values[1], 0.25f);
    // The third number of @shadow may be left out, and the record then keeps its default of 0.1.
    EXPECT_EQ(e.shadow_values[2], 0.1f);
    EXPECT_EQ(Read("@shadow 1 2 3").shadow_values[2], 3.0f);

    // Both numbers of @shadowmap may be left out. The item must then stop before @fog without
    // using it up, so the fog is checked as well.
    const SFieldEnvironment map = Read("@shadowmap @fog 10 20 1 2 3");
    EXPECT_EQ(map.shadow_density, 0.7f);
    EXPECT_EQ(map.shadow_depth_bias, 0.01f);
    EXPECT_EQ(map.fog, 1);
    EXPECT_EQ(map.fog_end, 20.0f);
    const SFieldEnvironment given = Read("@shadowmap 0.5 0.002");
    EXPECT_EQ(given.shadow_density, 0.5f);
    EXPECT_EQ(given.shadow_depth_bias, 0.002f);
    EXPECT_EQ(Read("@shadowmap 0.4").shadow_depth_bias, 0.01f);
}

TEST(FieldEnvironment, ShadowMapHandsBackATokenThatIsNoReal) {
    SFieldEnvironment record(kScreenAspect);
    environment_t loader(record);
    // 0.3 is taken as the density. "dense" is no number, so the item ends without an error and the
    // word is read as the next item. That is why the message below is the general one and not one
    // about shadows.
    EXPECT_FALSE(loader.Read("@shadowmap 0.3 dense"));
    EXPECT_EQ(record.shadow_density, 0.3f);
    EXPECT_EQ(record.shadow_depth_bias, 0.01f);
    ASSERT_EQ(loader.lines.size(), 1u);
    EXPECT_EQ(loader.lines[0], EnvironmentLine(1, "拡張データの記述が間違ってます。dense"));
}

TEST(FieldEnvironment, GlareTakesItsValuesInItsOwnOrder) {
    struct Case {
        const char* text;
        std::int32_t count1, count2;
        float value1, value2, value3;
    };
    // The first three numbers go to glare_values[1], [2] and [0], and the last two are the counts.
    // In the third row 0.5 lands in value2, 0.25 in value3, 0.125 in value1, and 6 and 3 are the
    // counts. Numbers left out keep the defaults in the first row, and @specular in the last row
    // ends the list early.
    const Case cases[] = {
        {"@glare", 4, 2, 0.06f, 0.3f, 0.0f},
        {"@glare 0.5", 4, 2, 0.06f, 0.5f, 0.0f},
        {"@glare 0.5 0.25 0.125 6 3", 6, 3, 0.125f, 0.5f, 0.25f},
        {"@glare 0.5 0.25 @specular", 4, 2, 0.06f, 0.5f, 0.25f},
    };
    for (const Case& k : cases) {
        const SFieldEnvironment e = Read(k.text);
        EXPECT_EQ(e.glare_counts[0], k.count1) << k.text;
        EXPECT_EQ(e.glare_counts[1], k.count2) << k.text;
        EXPECT_EQ(e.glare_values[0], k.value1) << k.text;
        EXPECT_EQ(e.glare_values[1], k.value2) << k.text;
        EXPECT_EQ(e.glare_values[2], k.value3) << k.text;
    }
}

TEST(FieldEnvironment, TheTitleIsReadAndDropped) {
    const std::string numbers = " 1 2 3 4 5 6";
    // Either six or twelve numbers may follow the title. None of it shows in the record, so
    // @specular at the end proves that the reading went on at the right place.
    const SFieldEnvironment six = Read("@title \"The Title\"" + numbers + " @specular");
    EXPECT_EQ(six.specular, 1);
    // After twelve numbers the next token goes, unless it is a directive.
    const SFieldEnvironment twelve = Read("@title t" + numbers + numbers + " extra @specular");
    EXPECT_EQ(twelve.specular, 1);
    EXPECT_EQ(Read("@title t" + numbers + numbers + " @specular").specular, 1);
}

TEST(FieldEnvironment, EachErrorStopsWithItsMessageAndTheOffendingToken) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The message ends with the token that was wrong, or with "null" when the text ran out. A
    // directive never serves as an argument, not even as a title or a file name. A seventh number
    // after @title demands all twelve. A number needs a digit before its point, so .5 is refused,
    // while 4.5 passes in the place of a count.
    const Case cases[] = {
        {"@title t 1 2 3 4 5 @fog", "タイトルの指定が間違ってます。@fog"},
        {"@title t 1 2 3 4 5", "タイトルの指定が間違ってます。null"},
        {"@title @fog", "タイトルの指定が間違ってます。@fog"},
        {"@title t 1 2 3 4 5 6 7 x", "タイトルの指定が間違ってます。x"},
        {"@bg_image a.png 1", "バックグラウンド画像の指定が間違ってます。null"},
        {"@bg_color 1 2 blue", "バックグラウンド色の指定が間違ってます。blue"},
        {"@bg_form round", "バックグラウンド形状の指定が間違ってます。round"},
        {"@bg_form landscape high", "バックグラウンド形状の指定が間違ってます。high"},
        {"@sky @fog", "空の指定が間違ってます。@fog"},
        {"@camera 0 0 0 0 0", "カメラの指定が間違ってます。null"},
        {"@camera_pos 0 0 0 1 1 x", "カメラ位置範囲の指定が間違ってます。x"},
        {"@camera_axis 10", "カメラ方角範囲の指定が間違ってます。null"},
        {"@camera_angle a 1", "カメラ仰角範囲の指定が間違ってます。a"},
        {"@camera_zoom 1 @fog", "カメラズーム範囲の指定が間違ってます。@fog"},
        {"@camera_speed 1 1 1 1 1", "カメラ速度の指定が間違ってます。null"},
        {"@camera_offset 1 2", "カメラオフセットの指定が間違ってます。null"},
        {"@perspective 30 1", "パースの指定が間違ってます。null"},
        {"@perspective 30 1 2 wide", "パースの指定が間違ってます。wide"},
        {"@light 255 255 255 0", "ライトの指定が間違ってます。null"},
        {"@light_diffuse 1 2", "ライトのディフューズの指定が間違ってます。null"},
        {"@light_specular .5 1 1", "ライトのスペキュラの指定が間違ってます。.5"},
        {"@light_ambient x", "ライトのアンビエントの指定が間違ってます。x"},
        {"@light_dir 1 y", "ライトの方向の指定が間違ってます。y"},
        {"@ambient 1 2", "アンビエントの指定が間違ってます。null"},
        {"@fog 1 2 3 4 z", "フォグの指定が間違ってます。z"},
        {"@shadow 1", "影の指定が間違ってます。null"},
        {"@shadow 1 2 z", "影の指定が間違ってます。z"},
        {"@glare 1 2 3 4.5 x", "グレアの指定が間違ってます。x"},
        {"@glare 1 2 3 .5", "グレアの指定が間違ってます。.5"},
        {"@cloud 1", "拡張データの記述が間違ってます。@cloud"},
        {"1 @fog", "拡張データの記述が間違ってます。1"},
        {"@specular on", "拡張データの記述が間違ってます。on"},
    };
    for (const Case& k : cases) {
        SFieldEnvironment record(kScreenAspect);
        environment_t loader(record);
        EXPECT_FALSE(loader.Read(k.text)) << k.text;
        // Reading stops at the first error, so there is one line and not one for each token that
        // follows.
        ASSERT_EQ(loader.lines.size(), 1u) << k.text;
        EXPECT_EQ(loader.lines[0], EnvironmentLine(1, k.message)) << k.text;
    }
}

TEST(FieldEnvironment, ValuesStoredBeforeAnErrorStay) {
    SFieldEnvironment record(kScreenAspect);
    environment_t loader(record);
    EXPECT_FALSE(loader.Read("@ambient 1 2 3\r\n@camera 4 5 6 x\r\n@specular"));
    EXPECT_EQ(record.ambient, 0xFF010203u);
    // @camera stores each number as it is read: the target is already 4, 5, 6 when x stops the
    // item at the yaw, which keeps its default. The @specular on the third line is not reached.
    EXPECT_EQ(record.camera.target_x, 4.0f);
    EXPECT_EQ(record.camera.target_z, 6.0f);
    EXPECT_EQ(record.camera.yaw, 0.0f);
    EXPECT_EQ(record.specular, 0);
    EXPECT_EQ(loader.lines.at(0), EnvironmentLine(2, "カメラの指定が間違ってます。x"));
    // "@glare" stores its five values only once all were read.
    SFieldEnvironment glare(kScreenAspect);
    environment_t glare_loader(glare);
    EXPECT_FALSE(glare_loader.Read("@glare 0.5 0.2 bad"));
    EXPECT_EQ(glare.glare_values[1], 0.0f);
    EXPECT_EQ(glare.glare_counts[0], 0);
}

TEST(FieldEnvironment, LoadLeavesTheRecordAloneWithoutAFile) {
    file_testing::FileTree tree;
    file_testing::LogLines log;
    SFieldEnvironment record(kScreenAspect);
    record.ambient = 0xFF123456u;
    // A file that is not there is no error: Load says false, writes no log line and leaves the
    // record alone. A null path behaves the same way.
    EXPECT_FALSE(record.Load(u"stage\\none_env.txt", kScreenAspect));
    EXPECT_FALSE(record.Load(nullptr, kScreenAspect));
    EXPECT_EQ(record.ambient, 0xFF123456u);
    EXPECT_TRUE(log.Lines().empty());

    tree.Write("stage/empty_env.txt", "");
    // An empty file does count as loaded. The record keeps the ambient it had, so Load adds to a
    // record and does not first reset it to the defaults.
    EXPECT_TRUE(record.Load(u"stage\\empty_env.txt", kScreenAspect));
    EXPECT_EQ(record.ambient, 0xFF123456u);

    tree.Write("stage/a_env.txt", "@ambient 1 1 1\n@perspective 20 1 500\n");
    EXPECT_TRUE(record.Load(u"stage\\a_env.txt", 2.0f));
    EXPECT_EQ(record.ambient, 0xFF010101u);
    // The text has no fourth number, so the aspect is the one given to Load.
    EXPECT_EQ(record.projection.aspect, 2.0f);
}

TEST(FieldEnvironment, LoadReportsTheFileAndLineOfAnError) {
    file_testing::FileTree tree;
    file_testing::LogLines log;
    tree.Write("stage/b_env.txt", "@specular\n// a comment\n@fog 1 2 3 4\n");
    SFieldEnvironment record(kScreenAspect);
    EXPECT_FALSE(record.Load(u"stage\\b_env.txt", kScreenAspect));
    EXPECT_EQ(record.specular, 1);
    EXPECT_EQ(record.fog_start, 1.0f);
    // The start was stored, but the switch is still off: fog is turned on only after its last
    // argument, so a broken line cannot leave half-set fog running.
    EXPECT_EQ(record.fog, 0);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "CFieldExtend: error: file(stage\\b_env.txt): line(4): "
              "フォグの指定が間違ってます。null");
}

}  // namespace
}  // namespace field_text_environment_test
