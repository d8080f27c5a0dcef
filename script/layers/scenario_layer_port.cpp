// The layers as the scenario's layer port, the device-reset callback of the
// layers' system copies, and the transition effect's program.

#include "device/gfx/d3d_application.h"
#include "device/texture/shader_effects.h"
#include "script/layers/scenario_layers.h"
#include "script/state/layer_port.h"

namespace {

class ScenarioLayerPort final : public LayerPort {
public:
    void DrawScenarioLayers() override { ::DrawScenarioLayers(1.0); }
    void RunPeriodicLayerStep() override { ::RunPeriodicLayerStep(); }
    void RunLayerPrograms(double dt) override { ::RunLayerPrograms(dt); }
    // The catch-up after a script step runs the programs as a frame does.
    void UpdateLayerAnimations(double seconds) override { ::RunLayerPrograms(seconds); }
    void StartLayerAnimation(std::u16string_view name, std::int32_t number) override {
        ::StartLayerAnimation(name, number);
    }
};

void AfterReset(int phase, int, void*) {
    if (phase == 1)
        RestoreLayerTextures();
}

// "transition", technique "universal": the layer's picture (sampler 0, first
// texture set) shown where the rule picture (sampler 1, second set) is at
// least the layer's alpha, with a soft edge `Smooth` wide (0 or below: a
// hard edge), as the fixed-function alpha test draws it.
constexpr const char* kTransitionVertex = R"(
out vec4 v_diffuse;
out vec2 v_uv;
out vec2 v_rule;
void main() {
    gl_Position = d3d_screen(a_position);
    v_diffuse = a_diffuse;
    v_uv = a_tex0.xy;
    v_rule = a_tex1.xy;
}
)";

constexpr const char* kTransitionPixel = R"(
in vec4 v_diffuse;
in vec2 v_uv;
in vec2 v_rule;
uniform sampler2D g_picture;
uniform sampler2D g_rule;
uniform float Smooth;
out vec4 o_color;
void main() {
    vec4 c = texture(g_picture, v_uv) * vec4(v_diffuse.rgb, 1.0);
    float rule = texture(g_rule, v_rule).r;
    float level = v_diffuse.a;
    float shown = Smooth > 0.0 ? clamp((rule - level + Smooth) / Smooth, 0.0, 1.0)
                               : step(level, rule);
    o_color = vec4(c.rgb, c.a * shown);
}
)";

gfx::ShaderEffect TransitionEffect() {
    using gfx::EffectValueType;
    gfx::ShaderEffect shader;
    shader.parameters = {
        {"Smooth", EffectValueType::kFloat, 1, {0.0f}},
        {"g_picture", EffectValueType::kInt, 1, {0.0f}},
        {"g_rule", EffectValueType::kInt, 1, {1.0f}},
    };
    shader.techniques = {{"universal", {{"p0", kTransitionVertex, kTransitionPixel, {}}}}};
    return shader;
}

}  // namespace

void RegisterTransitionEffect() {
    gfx::RegisterShaderEffect(u"transition", TransitionEffect());
}

void InstallScenarioLayers() {
    static ScenarioLayerPort port;
    InstallPort<LayerPort>(&port);
    RegisterTransitionEffect();
    D3D_AddDeviceCallback(AfterReset, nullptr);
}
