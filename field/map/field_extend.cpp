/*
 * Reads a field's environment text and writes each item straight into the caller's
 * SFieldEnvironment. Load fetches the file and passes its text to the base class's ParseText; from
 * the first token on, Parse hands one directive at a time to ParseItem, which picks the parser for
 * its group. That parser takes its own arguments through the Require and Optional readers, which
 * share one token stream, and a token read too far is returned by setting push_back_. A false
 * result from any of them ends the parse. Since items are stored as they come, a later item can
 * overwrite what an earlier one set.
 */
#include "field/map/field_extend.h"

#include <cmath>
#include <cstdint>

#include "base/files/file_access.h"
#include "base/math/d3dx_math.h"
#include "field/map/text_numbers.h"

namespace {

using tavrin::field::argument_t;

// Single-precision pi / 180 and 2 pi, as the angles are stored with.
constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;
constexpr float kFullTurn = 6.28318531f;
// The most turns "@camera_axis" adds to its upper limit: far more than any
// two angles written in degrees need.
constexpr int kMostAxisTurns = 1 << 16;

// These messages are handed to the argument readers or to Fail, so the log tells which kind of
// item was wrong. This first one is for a token that starts no known item.
constexpr char16_t kBadEnvironment[] = u"拡張データの記述が間違ってます。%s";
constexpr char16_t kBadTitle[] = u"タイトルの指定が間違ってます。%s";
constexpr char16_t kBadBgImage[] = u"バックグラウンド画像の指定が間違ってます。%s";
constexpr char16_t kBadBgColor[] = u"バックグラウンド色の指定が間違ってます。%s";
constexpr char16_t kBadBgForm[] = u"バックグラウンド形状の指定が間違ってます。%s";
constexpr char16_t kBadSky[] = u"空の指定が間違ってます。%s";
constexpr char16_t kBadCamera[] = u"カメラの指定が間違ってます。%s";
constexpr char16_t kBadCameraPos[] = u"カメラ位置範囲の指定が間違ってます。%s";
constexpr char16_t kBadCameraAxis[] = u"カメラ方角範囲の指定が間違ってます。%s";
constexpr char16_t kBadCameraAngle[] = u"カメラ仰角範囲の指定が間違ってます。%s";
constexpr char16_t kBadCameraZoom[] = u"カメラズーム範囲の指定が間違ってます。%s";
constexpr char16_t kBadCameraSpeed[] = u"カメラ速度の指定が間違ってます。%s";
constexpr char16_t kBadCameraOffset[] = u"カメラオフセットの指定が間違ってます。%s";
constexpr char16_t kBadPerspective[] = u"パースの指定が間違ってます。%s";
constexpr char16_t kBadLight[] = u"ライトの指定が間違ってます。%s";
constexpr char16_t kBadLightDiffuse[] = u"ライトのディフューズの指定が間違ってます。%s";
constexpr char16_t kBadLightSpecular[] = u"ライトのスペキュラの指定が間違ってます。%s";
constexpr char16_t kBadLightAmbient[] = u"ライトのアンビエントの指定が間違ってます。%s";
constexpr char16_t kBadLightDir[] = u"ライトの方向の指定が間違ってます。%s";
constexpr char16_t kBadAmbient[] = u"アンビエントの指定が間違ってます。%s";
constexpr char16_t kBadFog[] = u"フォグの指定が間違ってます。%s";
constexpr char16_t kBadShadow[] = u"影の指定が間違ってます。%s";
constexpr char16_t kBadGlare[] = u"グレアの指定が間違ってます。%s";

// A word's position here is the value stored in bg_form, so the order must stay and kLandscapeForm
// must match the place of "landscape". ParseBackground passes the number of words separately.
constexpr const char* kBgFormWords[] = {"flat", "pipe", "sphere", "landscape"};
constexpr int kLandscapeForm = 3;

}  // namespace

CFieldExtend::CFieldExtend(SFieldEnvironment& record, float screen_aspect)
    : record_(record), screen_aspect_(screen_aspect) {
    name_ = "CFieldExtend";
}

CFieldExtend::~CFieldExtend() = default;

bool CFieldExtend::Load(const char16_t* path) {
    const platform::local_buffer block = LoadLocalizedFileOwned(path);
    if (block.empty())
        return false;
    // The name is set before parsing starts because error lines quote it.
    file_name_ = path;
    return ParseText(block.data(), block.size());
}

bool CFieldExtend::Parse(char* first) {
    // Each item parser consumes its arguments, so the token fetched here should be the next
    // directive. A null first token skips the loop and counts as success.
    for (const char* token = first; token; token = GetToken()) {
        if (!ParseItem(token))
            return false;
    }
    return true;
}

bool CFieldExtend::ParseItem(const char* token) {
    if (IsWord(token, "@title"))
        return ParseTitle();
    if (IsWord(token, "@bg_image") || IsWord(token, "@bg_color") || IsWord(token, "@bg_form") ||
        IsWord(token, "@sky"))
        return ParseBackground(token);
    if (IsWord(token, "@camera") || IsWord(token, "@camera_pos") || IsWord(token, "@camera_axis") ||
        IsWord(token, "@camera_angle") || IsWord(token, "@camera_zoom") ||
        IsWord(token, "@camera_speed") || IsWord(token, "@camera_offset"))
        return ParseCamera(token);
    if (IsWord(token, "@perspective"))
        return ParsePerspective();
    if (IsWord(token, "@light") || IsWord(token, "@light_diffuse") ||
        IsWord(token, "@light_specular") || IsWord(token, "@light_ambient") ||
        IsWord(token, "@light_dir") || IsWord(token, "@ambient") || IsWord(token, "@specular"))
        return ParseLight(token);
    if (IsWord(token, "@fog"))
        return ParseFog();
    if (IsWord(token, "@shadow") || IsWord(token, "@shadowmap"))
        return ParseShadow(token);
    if (IsWord(token, "@glare"))
        return ParseGlare();
    // Surplus arguments end up here as well: in "@fog 100 900 64 64 80 5" the fog parser stops
    // after 80, and the 5 is then taken as an item and rejected.
    return Fail(kBadEnvironment, token);
}

bool CFieldExtend::RequireColor(std::uint32_t& color, const char16_t* message) {
    std::int32_t channels[3] = {};
    for (std::int32_t& channel : channels) {
        if (!RequireInt(channel, message))
            return false;
    }
    // The colour is written only once all three channels are read, so an error leaves the old one.
    // Masking wraps instead of clamping: 256 becomes 0 and -1 becomes 255. The channels 64 64 80
    // give 0xFF404050.
    color = 0xFF000000u + (static_cast<std::uint32_t>(channels[0]) & 255u) * 65536u +
            (static_cast<std::uint32_t>(channels[1]) & 255u) * 256u +
            (static_cast<std::uint32_t>(channels[2]) & 255u);
    return true;
}

bool CFieldExtend::RequireLightColor(D3DCOLORVALUE& color, const char16_t* message) {
    // Not clamped: stored files may give channels above 255 for a light
    // brighter than white.
    float* const channels[3] = {&color.r, &color.g, &color.b};
    // Each channel is stored as soon as it is read, so an error in the second leaves the first
    // already changed. A value of 510 gives 2.0.
    for (float* channel : channels) {
        std::int32_t value = 0;
        if (!RequireInt(value, message))
            return false;
        *channel = static_cast<float>(value) / 255.0f;
    }
    return true;
}

bool CFieldExtend::RequireAngle(float& radians, const char16_t* message) {
    float degrees = 0.0f;
    if (!RequireReal(degrees, message))
        return false;
    // 90 degrees is stored as about 1.5708; on an error the target keeps its old value.
    radians = degrees * kRadiansPerDegree;
    return true;
}

bool CFieldExtend::RequireLightDirection(const char16_t* message) {
    float azimuth = 0.0f;
    float elevation = 0.0f;
    if (!RequireAngle(azimuth, message) || !RequireAngle(elevation, message))
        return false;
    // The y axis points up: azimuth turns from +x towards +z, and elevation tilts out of that
    // plane. Azimuth 0 with elevation -90 gives a light shining straight down, about (0, -1, 0).
    const D3DXVECTOR3 direction(std::cos(azimuth) * std::cos(elevation), std::sin(elevation),
                                std::sin(azimuth) * std::cos(elevation));
    D3DXVECTOR3 unit;
    // The vector has length 1 by construction apart from rounding, which this removes.
    D3DXVec3Normalize(&unit, &direction);
    record_.lights[0].Direction = D3DVECTOR{unit.x, unit.y, unit.z};
    return true;
}

bool CFieldExtend::ParseTitle() {
    // The title's text and numbers are read and dropped.
    const char* text = nullptr;
    if (!RequireName(text, kBadTitle))
        return false;
    std::int32_t number = 0;
    for (int i = 0; i < 6; ++i) {
        if (!RequireInt(number, kBadTitle))
            return false;
    }
    for (int i = 0; i < 6; ++i) {
        const argument_t read = OptionalInt(number, kBadTitle);
        // A missing number ends the title successfully; only a malformed one makes the item fail.
        if (read != argument_t::present)
            return read != argument_t::failed;
    }
    // After the twelfth number one more token goes: a directive comes back
    // as the next item, anything else is dropped.
    const char* after = GetToken();
    if (after && IsDirective(after))
        push_back_ = 1;
    return true;
}

bool CFieldExtend::ParseBackground(const char* keyword) {
    SFieldEnvironment& e = record_;
    // RequireColor sets the top byte to 0xFF, so even black is stored as 0xFF000000. It thus
    // differs from the 0 that "@bg_image" below takes to mean that no colour was given.
    if (IsWord(keyword, "@bg_color"))
        return RequireColor(e.bg_color, kBadBgColor);
    if (IsWord(keyword, "@bg_form")) {
        int form = 0;
        if (!RequireWord(form, kBgFormWords, 4, kBadBgForm))
            return false;
        e.bg_form = form;
        if (form != kLandscapeForm)
            return true;
        // Only "landscape" takes a further number, and it may be left out. After the other forms a
        // number would be read as the next item and rejected.
        return OptionalReal(e.landscape, kBadBgForm) != argument_t::failed;
    }
    const bool image = IsWord(keyword, "@bg_image");
    const char16_t* message = image ? kBadBgImage : kBadSky;
    const char* name = nullptr;
    if (!RequireName(name, message))
        return false;
    (image ? e.bg_image : e.sky) = Widen(name);
    // "@bg_image" and "@sky" have the same layout, a name and two reals, and differ only in where
    // these are stored and which message is logged.
    float* const values = image ? e.bg_image_values : e.sky_scroll;
    if (!RequireReal(values[0], message) || !RequireReal(values[1], message))
        return false;
    // A picture with no colour given is drawn in white.
    if (image && e.bg_color == 0)
        e.bg_color = 0xFFFFFFFFu;
    return true;
}

bool CFieldExtend::ParseCamera(const char* keyword) {
    SFieldEnvironment& e = record_;
    if (IsWord(keyword, "@camera")) {
        SFieldCamera& c = e.camera;
        // The && chains in this method read the arguments strictly in file order and stop at the
        // first error. "@camera 0 0 0 30 40 120" gives the target 0 0 0, yaw 0.524, pitch 0.698
        // and distance 120.
        return RequireReal(c.target_x, kBadCamera) && RequireReal(c.target_y, kBadCamera) &&
               RequireReal(c.target_z, kBadCamera) && RequireAngle(c.yaw, kBadCamera) &&
               RequireAngle(c.pitch, kBadCamera) && RequireReal(c.distance, kBadCamera);
    }
    if (IsWord(keyword, "@camera_pos")) {
        const char16_t* m = kBadCameraPos;
        // All three lower limits come first in the file, then the three upper ones, not pairs for
        // each axis.
        return RequireReal(e.camera_low.target_x, m) && RequireReal(e.camera_low.target_y, m) &&
               RequireReal(e.camera_low.target_z, m) && RequireReal(e.camera_high.target_x, m) &&
               RequireReal(e.camera_high.target_y, m) && RequireReal(e.camera_high.target_z, m);
    }
    if (IsWord(keyword, "@camera_axis")) {
        if (!RequireAngle(e.camera_low.yaw, kBadCameraAxis) ||
            !RequireAngle(e.camera_high.yaw, kBadCameraAxis))
            return false;
        // Whole turns bring the upper limit above the lower one. The turns
        // are bounded and stop when a turn no longer changes the value, where
        // an unbounded loop would never end (infinite or huge limits).
        float& high = e.camera_high.yaw;
        // Limits of 300 and 60 degrees mean a range across zero: 60 is raised once to 420, which
        // leaves 120 degrees between them. Limits already in order are not touched.
        for (int turns = 0; e.camera_low.yaw > high && turns < kMostAxisTurns; ++turns) {
            const float raised = high + kFullTurn;
            // Around 1e9, neighbouring floats are 64 apart, so adding 6.28 gives the same value
            // again and the loop would make no progress.
            if (raised == high)
                break;
            high = raised;
        }
        return true;
    }
    if (IsWord(keyword, "@camera_angle")) {
        // Unlike the yaw limits, the pitch limits are stored as written, with no turns added.
        return RequireAngle(e.camera_low.pitch, kBadCameraAngle) &&
               RequireAngle(e.camera_high.pitch, kBadCameraAngle);
    }
    if (IsWord(keyword, "@camera_zoom")) {
        return RequireReal(e.camera_low.distance, kBadCameraZoom) &&
               RequireReal(e.camera_high.distance, kBadCameraZoom);
    }
    if (IsWord(keyword, "@camera_speed")) {
        SFieldCamera& d = e.camera_damping;
        const char16_t* m = kBadCameraSpeed;
        // Yaw and pitch are read as plain reals here, without the conversion from degrees, because
        // these are damping values and not angles.
        return RequireReal(d.target_x, m) && RequireReal(d.target_y, m) &&
               RequireReal(d.target_z, m) && RequireReal(d.yaw, m) && RequireReal(d.pitch, m) &&
               RequireReal(d.distance, m);
    }
    // "@camera_offset"
    return RequireReal(e.camera_offset[0], kBadCameraOffset) &&
           RequireReal(e.camera_offset[1], kBadCameraOffset) &&
           RequireReal(e.camera_offset[2], kBadCameraOffset);
}

bool CFieldExtend::ParsePerspective() {
    SFieldPerspective& p = record_.projection;
    if (!RequireAngle(p.fov, kBadPerspective) || !RequireReal(p.near_z, kBadPerspective) ||
        !RequireReal(p.far_z, kBadPerspective))
        return false;
    // The local starts with the screen's aspect, so a missing fourth number leaves that in place.
    // The record's aspect is written only after this read succeeds, while the other three values
    // are stored by then.
    float aspect = screen_aspect_;
    const argument_t read = OptionalReal(aspect, kBadPerspective);
    if (read == argument_t::failed)
        return false;
    p.aspect = aspect;
    return true;
}

bool CFieldExtend::ParseLight(const char* keyword) {
    SFieldEnvironment& e = record_;
    // Every "@light" directive works on light 0; no other light is set from the file.
    D3DLIGHT9& light = e.lights[0];
    if (IsWord(keyword, "@light")) {
        if (!RequireLightColor(light.Diffuse, kBadLight) || !RequireLightDirection(kBadLight))
            return false;
        const D3DCOLORVALUE& d = light.Diffuse;
        // "@light" overwrites the specular and ambient colours too, so "@light_specular" and
        // "@light_ambient" must follow it in the file to have an effect.
        light.Specular = d;
        // The ambient part is a tenth of the diffuse colour: a red of 255 gives 1.0 diffuse and
        // 0.1 ambient.
        light.Ambient = D3DCOLORVALUE{d.r * 0.1f, d.g * 0.1f, d.b * 0.1f, 0.1f};
        // RequireLightColor does not write alpha, so the switch depends on the diffuse alpha that
        // the record held before this item.
        e.light_switches[0] = d.a != 0.0f ? 1 : 0;
        return true;
    }
    if (IsWord(keyword, "@light_diffuse")) {
        if (!RequireLightColor(light.Diffuse, kBadLightDiffuse))
            return false;
        // Unlike "@light", this item sets alpha itself and switches the light on in any case.
        light.Diffuse.a = 1.0f;
        e.light_switches[0] = 1;
        return true;
    }
    if (IsWord(keyword, "@light_specular") || IsWord(keyword, "@light_ambient")) {
        const bool specular = IsWord(keyword, "@light_specular");
        D3DCOLORVALUE& color = specular ? light.Specular : light.Ambient;
        if (!RequireLightColor(color, specular ? kBadLightSpecular : kBadLightAmbient))
            return false;
        // Neither of these two items touches the light's switch.
        color.a = 1.0f;
        return true;
    }
    if (IsWord(keyword, "@light_dir"))
        return RequireLightDirection(kBadLightDir);
    if (IsWord(keyword, "@ambient"))
        return RequireColor(e.ambient, kBadAmbient);
    // "@specular"
    e.specular = 1;
    return true;
}

bool CFieldExtend::ParseFog() {
    SFieldEnvironment& e = record_;
    if (!RequireReal(e.fog_start, kBadFog) || !RequireReal(e.fog_end, kBadFog) ||
        !RequireColor(e.fog_color, kBadFog))
        return false;
    // RequireColor puts 0xFF in the top byte, so each "@fog" that parses passes this test and
    // turns the fog on.
    e.fog = e.fog_color >= 0x01000000u ? 1 : 0;
    return true;
}

bool CFieldExtend::ParseShadow(const char* keyword) {
    SFieldEnvironment& e = record_;
    if (IsWord(keyword, "@shadow")) {
        // The third value is optional; when it is left out, the item still succeeds.
        return RequireReal(e.shadow_values[0], kBadShadow) &&
               RequireReal(e.shadow_values[1], kBadShadow) &&
               OptionalReal(e.shadow_values[2], kBadShadow) != argument_t::failed;
    }
    // "@shadowmap": two optional reals; any token that is no real comes back
    // as the next item, without a message of its own.
    float values[2] = {0.7f, 0.01f};
    // "@shadowmap 0.5 @fog ..." sets the density to 0.5, keeps 0.01 for the bias and hands "@fog"
    // back to Parse.
    for (float& value : values) {
        const char* token = GetToken();
        if (!token)
            break;
        if (!IsNumberChar(token)) {
            push_back_ = 1;
            break;
        }
        value = tavrin::field::TextToFloat(token);
    }
    // Both values are stored each time, so a bare "@shadowmap" replaces earlier ones with the
    // defaults.
    e.shadow_density = values[0];
    e.shadow_depth_bias = values[1];
    return true;
}

bool CFieldExtend::ParseGlare() {
    float value2 = 0.3f;
    float value3 = 0.0f;
    float value1 = 0.06f;
    std::int32_t count1 = 4;
    std::int32_t count2 = 2;
    // Written in this order: intensity, scene alpha, spread, directions,
    // steps. Nothing is stored after an error.
    argument_t read = OptionalReal(value2, kBadGlare);
    // Each number is read only if the one before it was there, so values can be left out only from
    // the end.
    if (read == argument_t::present)
        read = OptionalReal(value3, kBadGlare);
    if (read == argument_t::present)
        read = OptionalReal(value1, kBadGlare);
    if (read == argument_t::present)
        read = OptionalInt(count1, kBadGlare);
    if (read == argument_t::present)
        read = OptionalInt(count2, kBadGlare);
    if (read == argument_t::failed)
        return false;
    SFieldEnvironment& e = record_;
    // The order in the record differs from that in the file. "@glare 0.5 0.2" stores 0.06, 0.5,
    // 0.2 in glare_values and 4, 2 in glare_counts.
    e.glare_counts[0] = count1;
    e.glare_counts[1] = count2;
    e.glare_values[0] = value1;
    e.glare_values[1] = value2;
    e.glare_values[2] = value3;
    return true;
}
