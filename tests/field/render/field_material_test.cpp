// The field materials' draw callbacks on the recording back end: the passes
// a material skips, the field shader's technique and values, animation
// frames and scrolling, the camera-facing rotation, the depth bias, the
// cull orders of the subset draw, and the see-through fade and draw.

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3dx_mesh.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/d3dx_effect.h"
#include "field/map/material_extend.h"
#include "field/render/field_material_draw.h"
#include "field/render/field_render_fixture.h"
#include "field/render/material_scene.h"

namespace field_material {

using field_map_testing::extend_of;
using field_map_testing::meshes_of;
using field_map_testing::png_bytes;
using field_map_testing::quad_model;
using field_map_testing::record_of;
using tavrin::field::kPassCasting;
using tavrin::field::kPassReceiving;
using tavrin::field::kPassReflection;
using tavrin::field::kPassUnderWater;

// One recorded draw with the render states it was made under.
struct draw_t {
    // The zeros hold until note_start() copies the device's states in. A test that skips
    // note_start() reads 0 for each state the material itself doesn't set, so checks of inherited
    // states need that call first.
    std::uint32_t cull = 0;
    std::uint32_t source = 0;
    std::uint32_t destination = 0;
    std::uint32_t depth_write = 0;
    std::uint32_t alpha_test = 0;
    std::uint32_t alpha_func = 0;
    std::uint32_t depth_bias = 0;
};

// Calls a record's draw callback directly instead of drawing a whole field, then turns the calls
// the recorder kept into draws_. The order matters: quad() loads the model that mesh() and draw()
// use, and note_start(), where a test needs it, comes after the test's own state changes and
// before draw().
class FieldMaterial : public field_render_testing::field_render_test {
protected:
    void SetUp() override {
        field_render_test::SetUp();
        map();  // the first map resets the state: made before the state is filled
        state_.device_owner = g_D3DApplication;
        tree_.Write("mesh/map/base.png", png_bytes(0xFF808080u));
        // Every texel is red 0x80, green 0x80 and blue 0xFF, the usual encoding of a normal
        // pointing straight out of the surface: 0x80 / 255 x 2 - 1 is about 0, and 0xFF gives 1.
        tree_.Write("mesh/map/nm.png", png_bytes(0xFF8080FFu));
    }

    // This class's own model and textures are let go first, and the base class's close() runs
    // last.
    void close() override {
        model_.reset();
        for (D3DTexture*& t : targets_) {
            // targets_ owns one reference per filled slot, the one make_target() kept beside the
            // field state's. Slots no test filled are null. The loop variable is a reference to
            // the pointer, so setting it to null empties the slot itself and a second close()
            // releases nothing twice.
            if (t)
                t->Release();
            t = nullptr;
        }
        field_render_test::close();
    }

    static gfx::Device* device() { return g_D3DApplication->device; }

    // A quad in material "m" with the texture "base.png" and `items` as the
    // material's settings; its record.
    D3DSubsetRecord* quad(const std::string& items, float y = 0.0f) {
        // The static counter gives each quad a file name of its own, q1, q2 and so on, across the
        // tests of one process as well. The loops below load many materials into one map, and none
        // of them may meet the file of an earlier one.
        static int count = 0;
        model_ = load("q" + std::to_string(++count), quad_model("m", y, "base.png"),
                      "@material m\n" + items + "\n");
        // Null when the load gave no model, which is why the tests assert the record before they
        // use it.
        return model_ ? record_of(*model_) : nullptr;
    }

    // Needs a model from quad() or load(): the reference is followed without a check.
    D3DMesh* mesh() { return meshes_of(*model_)[0]; }

    // The record's draw callback in pass `passes`, its answer; the draws it
    // made are in draws_.
    int draw(D3DSubsetRecord* record, std::uint32_t passes = 0) {
        // The pass bits are up only for the callback and are 0 again afterwards, so a draw in a
        // special pass leaves the next one in the normal pass. Clearing the recorder just before
        // the callback keeps the calls of loading and set-up out of draws_ and out of the lists
        // the tests read from recorder_ afterwards.
        state_.passes = passes;
        recorder_.ClearCalls();
        const int answer =
            record->draw(model_.get(), nullptr, mesh(), record, map().render_context());
        state_.passes = 0;
        collect_draws();
        return answer;
    }

    // The draws recorded since the last ClearCalls, each with the states
    // in force then (states not set since then read as the device had them
    // at the start).
    void collect_draws() {
        draws_.clear();
        // `now` is the running state: a SetRenderState changes it and a draw stores a copy. Cull
        // CW, draw, cull CCW, draw therefore gives two entries, CW and then CCW. States set after
        // the last draw, such as those being put back, appear in no entry.
        draw_t now = start_;
        for (const gfx::RecordedCall& call : recorder_.Calls()) {
            if (call.name == "SetRenderState" && call.args.size() >= 2) {
                const std::uint32_t value = call.args[1];
                switch (call.args[0]) {
                    case D3DRS_CULLMODE:
                        now.cull = value;
                        break;
                    case D3DRS_SRCBLEND:
                        now.source = value;
                        break;
                    case D3DRS_DESTBLEND:
                        now.destination = value;
                        break;
                    case D3DRS_ZWRITEENABLE:
                        now.depth_write = value;
                        break;
                    case D3DRS_ALPHATESTENABLE:
                        now.alpha_test = value;
                        break;
                    case D3DRS_ALPHAFUNC:
                        now.alpha_func = value;
                        break;
                    case D3DRS_DEPTHBIAS:
                        now.depth_bias = value;
                        break;
                    default:
                        break;
                }
            } else if (call.name.rfind("Draw", 0) == 0 && SUCCEEDED(call.result)) {
                // The name only has to begin with "Draw", so each kind of draw call counts, but a
                // call the device refused does not.
                draws_.push_back(now);
            }
        }
    }

    // The device's states before a draw, as collect_draws() starts them.
    void note_start() {
        // draw() doesn't call this. States read too early, before the test sets its own, would
        // give the draws stale starting values.
        gfx::Device* d = device();
        d->GetRenderState(D3DRS_CULLMODE, &start_.cull);
        d->GetRenderState(D3DRS_SRCBLEND, &start_.source);
        d->GetRenderState(D3DRS_DESTBLEND, &start_.destination);
        d->GetRenderState(D3DRS_ZWRITEENABLE, &start_.depth_write);
        d->GetRenderState(D3DRS_ALPHATESTENABLE, &start_.alpha_test);
        d->GetRenderState(D3DRS_ALPHAFUNC, &start_.alpha_func);
        d->GetRenderState(D3DRS_DEPTHBIAS, &start_.depth_bias);
    }

    std::vector<std::uint32_t> culls() const {
        std::vector<std::uint32_t> out;
        for (const draw_t& d : draws_)
            out.push_back(d.cull);
        return out;
    }

    // The samplers that got a texture (or none: false) in the last draw.
    std::vector<std::pair<std::uint32_t, bool>> bound_samplers() const {
        // The pairs are in call order and repeats stay in, so a texture that is bound and later
        // taken off shows twice: {1, true} and then {1, false}.
        std::vector<std::pair<std::uint32_t, bool>> out;
        for (const gfx::RecordedCall& call : recorder_.Calls("SetTexture"))
            out.emplace_back(call.args[0], call.args[1] != 0);
        return out;
    }

    // A blank render target in texture slot `slot` of the field state.
    void make_target(std::size_t slot) {
        D3DTexture*& t = targets_[slot];
        ASSERT_EQ(
            D3D_CreateTexture(8, &t, 8, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT),
            D3D_OK);
        // Creating the texture gives one reference and this adds a second. adopt() takes one over
        // for the field state, and targets_ keeps the other until close(). Without it the
        // Release() in close() would drop a reference that isn't this class's.
        t->AddRef();
        state_.textures[slot] = Ref<D3DTexture>::adopt(t);
    }

    // The vertex colours' alpha bytes of the quad's mesh.
    std::vector<std::uint32_t> vertex_alphas() {
        D3DXMesh* m = mesh()->MeshData.pMesh;
        const int offset = D3D_GetVertexElementOffset(m, D3DDECLUSAGE_COLOR, 0);
        std::vector<std::uint32_t> out;
        void* data = nullptr;
        // A mesh without vertex colours, or a buffer that won't lock, gives an empty list. The
        // tests compare with four alphas, so that case fails instead of passing unnoticed.
        if (offset < 0 || FAILED(m->LockVertexBuffer(D3DLOCK_READONLY, &data)))
            return out;
        for (std::uint32_t v = 0; v < m->GetNumVertices(); ++v) {
            D3DCOLOR c;
            // The colour lies at a byte offset inside each vertex, so it is copied out and not
            // read through a cast pointer. Vertex v starts at v times the vertex size. D3DCOLOR
            // keeps alpha in its top byte, hence the shift by 24 below.
            std::memcpy(&c,
                        static_cast<const std::uint8_t*>(data) +
                            std::size_t{v} * m->GetNumBytesPerVertex() + offset,
                        sizeof c);
            out.push_back(c >> 24);
        }
        m->UnlockVertexBuffer();
        return out;
    }

    float effect_value(const char* name) {
        // A number no test expects: if the effect leaves it untouched, the comparison fails, where
        // a start of 0 could pass for a value of 0.
        float value = -999.0f;
        state_.field_shader->effect->effect->GetFloatArray(name, &value, 1);
        return value;
    }

    // The tests work with raw record and mesh pointers into this model. The next quad() replaces
    // it, so pointers taken from the quad before shouldn't be used after that.
    Ref<CModel> model_;
    std::vector<draw_t> draws_;
    draw_t start_;
    // One entry for each texture slot of the field state, with the same index, and null where no
    // target was made.
    D3DTexture* targets_[tavrin::field::field_state_t::kTextureSlots] = {};
};

// --- Passes a material skips ----------------------------------------------------

TEST_F(FieldMaterial, MaterialsSkipThePassesTheyTakeNoPartIn) {
    // Each row runs one material in one pass. The pairs show both sides of a setting:
    // "@reflect_caster 0" draws in the normal pass and not in the reflection, "@reflect_caster 1"
    // the other way round. The second number of "@water" matters too: with 0.5 the under-water
    // pass skips the material, with 0 it draws it.
    const struct {
        const char* items;
        std::uint32_t flag;  // the flag the items must leave set (0: none)
        std::uint32_t passes;
        std::size_t draws;
    } cases[] = {
        {"@reflect", 0x20, kPassReflection, 0},
        {"@reflect", 0x20, kPassUnderWater, 0},
        {"@reflect", 0x20, 0, 1},
        {"@water 0.06 0.5", 0x4000000, kPassReflection, 0},
        {"@water 0.06 0.5", 0x4000000, kPassUnderWater, 0},
        {"@water 0.06 0", 0x10, kPassUnderWater, 1},
        {"@reflect_caster 0", 0x400, kPassReflection, 0},
        {"@reflect_caster 0", 0x400, 0, 1},
        {"@reflect_caster 1", 0x200, 0, 0},
        {"@reflect_caster 1", 0x200, kPassReflection, 1},
        {"@caster 0", 0, kPassCasting, 0},
        {"@caster 1", 0x1000, kPassCasting, 1},
        {"@receiver 0", 0, kPassReceiving, 0},
        {"@receiver 1", 0x2000, kPassReceiving, 1},
    };
    for (const auto& c : cases) {
        D3DSubsetRecord* record = quad(c.items);
        ASSERT_TRUE(record) << c.items;
        // Checked before the draw, so that a setting the loader didn't take is not mistaken for a
        // skipped pass. In the rows with flag 0 this holds whatever the mask is, and only the draw
        // count tells.
        ASSERT_EQ(record->pass_mask & c.flag, c.flag) << c.items;
        // A skipped pass must answer non-zero as well: 0 hands the subset to the default draw,
        // which would then draw what the material meant to leave out.
        EXPECT_NE(draw(record, c.passes), 0) << c.items << " answers drawn";
        EXPECT_EQ(draws_.size(), c.draws) << c.items << " in pass " << std::hex << c.passes;
    }
}

TEST_F(FieldMaterial, AContextOfNoFieldLeavesTheSubsetToTheDefaultDraw) {
    D3DSubsetRecord* record = quad("@blend copy");
    ASSERT_TRUE(record);
    // A context made here and not by the map. The callbacks must notice that before they use any
    // field state, and answer 0 without drawing.
    ModelRenderContext own;
    EXPECT_EQ(record->draw(model_.get(), nullptr, mesh(), record, &own), 0);
    EXPECT_EQ(tavrin::field::DrawSeeThroughMaterial(model_.get(), nullptr, mesh(), record, &own),
              0);
}

// --- The field shader's technique ----------------------------------------------

TEST_F(FieldMaterial, NormalMappedMaterialsPickTheirTechniqueAndValues) {
    make_field_shader();
    make_target(tavrin::field::field_state_t::kReflectTarget);
    make_target(tavrin::field::field_state_t::kUnderTarget);
    // "@water" with a second number of 0 gives "WaterMap", with 0.25 "UnderMap", and with 0.5 and
    // "@reflect" together "WaterUnderMap". A second number on "@normalmap" turns "NormalMap" into
    // "ParallaxMap" and arrives in the effect as "HeightScale".
    const struct {
        const char* items;
        const char* technique;
        bool reflect_target;
        bool under_target;
        float under_wave;  // "UnderWave" when the under-water target goes
        float height;
    } cases[] = {
        {"@normalmap nm.png\n@reflect", "ReflectMap", true, false, 0.0f, 0.0f},
        {"@normalmap nm.png", "NormalMap", true, false, 0.0f, 0.0f},
        {"@normalmap nm.png 0.5", "ParallaxMap", true, false, 0.0f, 0.5f},
        {"@normalmap nm.png\n@water 0.06 0.5\n@reflect", "WaterUnderMap", true, true, 0.5f, 0.0f},
        {"@normalmap nm.png\n@water 0.07 0.25", "UnderMap", true, true, 0.25f, 0.0f},
        {"@normalmap nm.png\n@water 0.06 0", "WaterMap", true, false, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        D3DSubsetRecord* record = quad(c.items);
        ASSERT_TRUE(record) << c.items;
        EXPECT_EQ(draw(record), 1) << c.items;
        EXPECT_EQ(draws_.size(), 1u) << c.items;
        EXPECT_STREQ(state_.field_shader->effect->effect->GetCurrentTechnique(), c.technique)
            << c.items;
        EXPECT_EQ(D3D_CurrentEffect, nullptr) << "the shader was ended";
        ASSERT_TRUE(extend_of(record)->normal_map) << "loaded on first use";
        // The decal and the normal map on their samplers; the reflection
        // target always (it exists), no cube map; the under-water target
        // with its wave only when the wave is set.
        const std::vector<std::pair<std::uint32_t, bool>> bound = bound_samplers();
        for (std::uint32_t sampler = 0; sampler < 2; ++sampler) {
            bool seen = false;
            for (const auto& got : bound)
                seen = seen || got == std::pair(sampler, true);
            EXPECT_TRUE(seen) << c.items << ": sampler " << sampler;
        }
        EXPECT_EQ(effect_value("ReflectEnable"), c.reflect_target ? 1.0f : 0.0f) << c.items;
        EXPECT_EQ(effect_value("CubeEnable"), 0.0f) << c.items;
        if (c.under_target) {
            // Compared only where the under-water target is sent. One effect serves all the rows,
            // so elsewhere it may still hold what an earlier row left.
            EXPECT_EQ(effect_value("UnderWave"), c.under_wave) << c.items;
        }
        // The parallax row leaves 0.5 in the shared effect and the row after it expects 0, so the
        // draw has to send the height even when the material has none.
        EXPECT_EQ(effect_value("HeightScale"), c.height) << c.items;
    }
}

TEST_F(FieldMaterial, WithoutANormalMapTheShaderDrawsThePlainTechniques) {
    make_field_shader();
    // The first number of "@scroll" is the count of stages: 1 stays with "DefaultMap", 2 needs
    // "DefaultMap2". "missing.png" is never written to the tree, so its row takes the path of a
    // normal map that cannot be loaded.
    const struct {
        const char* items;
        const char* technique;
    } cases[] = {
        {"@blend copy", "DefaultMap"},
        {"@scroll 1 0.5 0.5", "DefaultMap"},
        {"@scroll 2 0.5 0.5", "DefaultMap2"},
        {"@normalmap missing.png", "DefaultMap"},
    };
    for (const auto& c : cases) {
        D3DSubsetRecord* record = quad(c.items);
        ASSERT_TRUE(record) << c.items;
        EXPECT_EQ(draw(record), 1);
        EXPECT_EQ(draws_.size(), 1u) << c.items;
        EXPECT_STREQ(state_.field_shader->effect->effect->GetCurrentTechnique(), c.technique)
            << c.items;
        EXPECT_EQ(D3D_CurrentEffect, nullptr);
    }
    // model_ is still the quad of the last row, the one with the missing file, so that row has to
    // stay last for this check to mean anything. The first draw found no map, and the record must
    // not claim one.
    EXPECT_EQ(record_of(*model_)->pass_mask & 0x100u, 0u) << "a normal map that fails to load";
}

TEST_F(FieldMaterial, TheReflectionPassDrawsWithoutTheShaderAndReleasesNoMap) {
    // The shader is there on purpose: that the reflection draws without it must come from the pass
    // and not from a missing effect.
    make_field_shader();
    D3DSubsetRecord* record = quad("@normalmap nm.png");
    ASSERT_TRUE(record);
    EXPECT_EQ(draw(record, kPassReflection), 1);
    EXPECT_EQ(draws_.size(), 1u);
    EXPECT_EQ(state_.field_shader->technique, FIELD_TECHNIQUE_NORMAL)
        << "no technique begun (the holder's first)";
    state_.bump_enable = false;
    draw(record);
    EXPECT_FALSE(extend_of(record)->normal_map) << "released with \"BumpEnable\" off";
}

// --- Shadow passes ---------------------------------------------------------------

TEST_F(FieldMaterial, ShadowPassesSendTheBaseTextureAndTheReceiversLevel) {
    CShadowMap& shadow = make_shadow_map();
    shadow.density = 0.7f;
    D3DSubsetRecord* record = quad("@blend copy");
    ASSERT_TRUE(record);
    extend_of(record)->fade_level = 0.5f;
    EXPECT_EQ(draw(record, kPassReceiving), 1);
    EXPECT_EQ(draws_.size(), 1u);
    float ambient = 0.0f;
    ASSERT_EQ(shadow.effect->effect->GetFloatArray("LightAmbient", &ambient, 1), D3D_OK);
    // The level is 1 less the fade times the shadow's density: 1 - 0.5 x 0.7 = 0.65. A half-faded
    // receiver thus takes half the darkening, and one faded to 0 would take none.
    EXPECT_FLOAT_EQ(ambient, 1.0f - 0.5f * 0.7f);
    EXPECT_EQ(draw(record, kPassCasting), 1);
    EXPECT_EQ(draws_.size(), 1u);
}

// --- Frames and scrolling -------------------------------------------------------

TEST(FieldMaterialFrames, FourFramesOverTwoSecondsChangeEveryHalfSecond) {
    // Four frames in a cycle of 2 s last 0.5 s each, and time wraps at the cycle: 9.6 s is 1.6 s
    // into its cycle, and 1.6 / 0.5 = 3.2 gives frame 3. A negative time wraps upward, so -0.5
    // counts as 1.5 and gives frame 3 too. A cycle of zero, below zero or not a number, and a time
    // without end, give frame 0.
    const struct {
        double time;
        float cycle;
        std::size_t frame;
    } cases[] = {
        {0.0, 2.0f, 0},
        {0.49, 2.0f, 0},
        {0.5, 2.0f, 1},
        {1.0, 2.0f, 2},
        {1.5, 2.0f, 3},
        {2.0, 2.0f, 0},
        {9.6, 2.0f, 3},
        {1.0, 0.0f, 0},
        {1.0, std::nanf(""), 0},
        {1.0, -2.0f, 0},
        {std::numeric_limits<double>::infinity(), 2.0f, 0},
        {-0.5, 2.0f, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavrin::field::AnimationFrame(4, c.time, c.cycle), c.frame)
            << c.time << " s, cycle " << c.cycle;
    // With no frames the answer is 0 as well, which is no valid index then, so a caller has to
    // check for an empty list itself.
    EXPECT_EQ(tavrin::field::AnimationFrame(0, 1.0, 2.0f), 0u);
}

TEST_F(FieldMaterial, TheAnimationFrameOfTheModelsTimeIsDrawn) {
    for (int i = 0; i < 4; ++i)
        tree_.Write("mesh/map/wave0" + std::to_string(i) + ".png", png_bytes(0xFF000000u + i));
    // The model names only "wave00.png"; "@anime 4 2" makes the loader gather all four files and
    // spread them over 2 s. Each file has a colour of its own, so no two hold the same picture.
    model_ = load("anim", quad_model("m", 0.0f, "wave00.png"), "@material m\n@anime 4 2\n");
    ASSERT_TRUE(model_);
    const SFieldMaterialExtend* extend = extend_of(record_of(*model_));
    ASSERT_EQ(extend->anime_frames.size(), 4u);
    const std::pair<double, std::size_t> shown[] = {
        {0.2, 0}, {0.7, 1}, {1.2, 2}, {1.7, 3}, {2.1, 0}};
    for (const auto& [time, frame] : shown) {
        model_->time = time;
        // The textures are compared as pointers: the base texture has to be the very frame the
        // extension holds. At 2.1 s the cycle has started again, so frame 0 is back.
        EXPECT_EQ(tavrin::field::BaseTexture(*extend, model_.get(), *mesh(), 0),
                  extend->anime_frames[frame].get())
            << time;
    }
}

TEST(FieldMaterialScroll, OffsetsAreTheSignedFractionsOfSpeedTimesTime) {
    const struct {
        float u, v;
        double t;
        float du, dv;
    } cases[] = {
        {0.5f, 0.0f, 3.0, 0.5f, 0.0f},
        {-0.7f, 0.25f, 1.0, -0.7f, 0.25f},
        {0.3f, -1.5f, 2.0, 0.6f, 0.0f},
        {-0.4f, 0.0f, 3.0, -0.2f, 0.0f},
    };
    for (const auto& c : cases) {
        const float speeds[2] = {c.u, c.v};
        // The offset is speed times time without its whole part, keeping the sign: 0.5 x 3 = 1.5
        // gives 0.5, -0.4 x 3 = -1.2 gives -0.2 and -1.5 x 2 = -3 gives 0. On a wrapping texture a
        // whole repeat changes nothing on screen, and small offsets keep their precision however
        // long the field runs. The offsets sit in the third row, where a two-coordinate texture
        // transform takes its translation.
        const D3DXMATRIX m = tavrin::field::MakeScrollMatrix(speeds, false, c.t, 0);
        EXPECT_NEAR(m._31, c.du, 1e-6f) << c.u << " x " << c.t;
        EXPECT_NEAR(m._32, c.dv, 1e-6f) << c.v << " x " << c.t;
        EXPECT_EQ(m._11, 1.0f);
        EXPECT_EQ(m._22, 1.0f);
        EXPECT_EQ(m._12, 0.0f);
    }
}

TEST(FieldMaterialScroll, TheSecondStageIsScaledAndTurned) {
    const float speeds[2] = {0.5f, 0.25f};
    // The turn is 2 pi / 100 radians, 3.6 degrees.
    const float c = std::cos(0.0628319f);
    const float s = std::sin(0.0628319f);
    for (const bool animated : {false, true}) {
        const D3DXMATRIX m = tavrin::field::MakeScrollMatrix(speeds, animated, 3.0, 1);
        // The first row carries the scale of u and the second that of v, each multiplied into the
        // turn. An animated texture is kept near its own size with 0.98, others shrink to 0.6 and
        // 0.5. The offsets below are neither scaled nor turned: 0.5 x 3 leaves 0.5 and 0.25 x 3 is
        // 0.75, as on the first stage.
        const float sx = animated ? 0.98f : 0.6f;
        const float sy = animated ? 0.98f : 0.5f;
        EXPECT_NEAR(m._11, sx * c, 1e-6f);
        EXPECT_NEAR(m._12, sx * s, 1e-6f);
        EXPECT_NEAR(m._21, -sy * s, 1e-6f);
        EXPECT_NEAR(m._22, sy * c, 1e-6f);
        EXPECT_NEAR(m._31, 0.5f, 1e-6f);
        EXPECT_NEAR(m._32, 0.75f, 1e-6f);
        EXPECT_EQ(m._33, 1.0f);
    }
}

TEST(FieldMaterialScroll, APeriodSwingsTheOffsetWithinTheSpeed) {
    // Eighty steps of 0.05 s cover 4 s, two whole periods, so the wrap at 2 s is crossed as well.
    for (int step = 0; step <= 80; ++step) {
        const double time = step * 0.05;
        // Made anew for each step because ScrollTime() changes the signs in place: an array
        // carried over would keep the flip of the step before.
        float speeds[2] = {0.3f, -0.2f};
        const double t = tavrin::field::ScrollTime(time, 2.0f, speeds);
        // The time that comes back is the size of a cosine over the period, and its sign moves
        // into the speeds. With a period of 2 s and a speed of 0.3, time 0 gives an offset of 0.3,
        // 0.5 s gives 0, and 1 s gives time 1 with speed -0.3, so -0.3. The time never passes 1,
        // which keeps the offset within the speed.
        const double cosine = std::cos(2.0 * 3.141592653589793 * std::fmod(time, 2.0) / 2.0);
        EXPECT_NEAR(t, std::fabs(cosine), 1e-9) << time;
        EXPECT_EQ(speeds[0], cosine < 0.0 ? -0.3f : 0.3f) << time;
        const D3DXMATRIX m = tavrin::field::MakeScrollMatrix(speeds, false, t, 0);
        EXPECT_LE(std::fabs(m._31), 0.3f + 1e-6f) << time;
        EXPECT_LE(std::fabs(m._32), 0.2f + 1e-6f) << time;
    }
    float speeds[2] = {0.5f, 0.5f};
    EXPECT_EQ(tavrin::field::ScrollTime(3.25, 0.0f, speeds), 3.25) << "no period";
}

TEST_F(FieldMaterial, TwoScrollingStagesShareOneTextureAndArePutBack) {
    D3DSubsetRecord* record = quad("@scroll 2 0.5 0.25");
    ASSERT_TRUE(record);
    model_->time = 3.0;
    EXPECT_EQ(draw(record), 1);
    ASSERT_EQ(draws_.size(), 1u);
    std::vector<std::string> texts;
    for (const gfx::RecordedCall& call : recorder_.Calls()) {
        if (call.name == "SetTextureStageState" || call.name == "SetTexture" ||
            call.name.rfind("Draw", 0) == 0)
            texts.push_back(call.Text());
    }
    // The numbers are stage, state and value. The same texture number on stages 0 and 1 shows that
    // both sample one texture.
    const std::vector<std::string> expected = {
        "SetTextureStageState(0, 24, 2)",  // both stages transform two coordinates
        "SetTextureStageState(1, 24, 2)",
        "SetTextureStageState(1, 11, 0)",  // stage 1 reads coordinate set 0
        "SetTextureStageState(0, 4, 5)",   // alpha MODULATE2X on both
        "SetTextureStageState(1, 4, 5)",
        "SetTextureStageState(1, 1, 4)",  // colour MODULATE
        "SetTexture(0, 1)",
        "SetTexture(1, 1)",
    };
    // The slices below take eight texts from the front and seven from the back, so the test must
    // stop here if there are too few to take.
    ASSERT_GE(texts.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 8), expected);
    // Left as they were, these settings would make stage 1 go on modulating whatever is drawn next
    // and double its alpha. Stage 0 goes back to plain MODULATE, stage 1 to DISABLE, and stage 1
    // reads coordinate set 1 again.
    const std::vector<std::string> after = {"SetTextureStageState(1, 11, 1)",
                                            "SetTextureStageState(1, 1, 1)",
                                            "SetTextureStageState(1, 4, 1)",
                                            "SetTextureStageState(0, 4, 4)",
                                            "SetTexture(1, 0)",
                                            "SetTextureStageState(0, 24, 0)",
                                            "SetTextureStageState(1, 24, 0)"};
    EXPECT_EQ(std::vector<std::string>(texts.end() - 7, texts.end()), after);
    const std::vector<gfx::RecordedCall> transforms = recorder_.Calls("SetTransform");
    // One matrix for each stage and none afterwards: the matrices stay on the device, and it is
    // the transform flags, back at 0, that stop them from acting.
    ASSERT_EQ(transforms.size(), 2u);
    EXPECT_EQ(transforms[0].args[0], static_cast<std::uint32_t>(D3DTS_TEXTURE0));
    EXPECT_FLOAT_EQ(transforms[0].matrix._31, 0.5f);   // 1.5 less its integer part
    EXPECT_FLOAT_EQ(transforms[0].matrix._32, 0.75f);  // 0.75
    EXPECT_EQ(transforms[1].args[0], static_cast<std::uint32_t>(D3DTS_TEXTURE0) + 1);
    EXPECT_NEAR(transforms[1].matrix._11, 0.6f * std::cos(0.0628319f), 1e-6f);
}

TEST_F(FieldMaterial, ASecondLayerModulatesTheBaseOnStageOne) {
    tree_.Write("mesh/map/layer.png", png_bytes(0xFF40C040u));
    D3DSubsetRecord* record = quad("@multi layer.png 2 3");
    ASSERT_TRUE(record);
    ASSERT_TRUE(mesh()->aux_textures[0]);
    EXPECT_EQ(draw(record), 1);
    ASSERT_EQ(draws_.size(), 1u);
    // Base on sampler 0, layer on sampler 1, then sampler 1 emptied. The last pair matters to the
    // next material, which would otherwise find the layer still bound.
    const std::vector<std::pair<std::uint32_t, bool>> expected = {{0, true}, {1, true}, {1, false}};
    EXPECT_EQ(bound_samplers(), expected);
    std::uint32_t op = 0;
    device()->GetTextureStageState(1, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, static_cast<std::uint32_t>(D3DTOP_DISABLE)) << "stage 1 off again";
}

// --- Trace, depth bias, fog and lighting ----------------------------------------

TEST_F(FieldMaterial, TraceTurnsTowardTheCameraAndPutsTheWorldBack) {
    const D3DXMATRIX world = [] {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, 1.0f, 2.0f, 3.0f);
        return m;
    }();
    // With d = at - eye, the yaw is d's heading seen from above: atan2(10, 0) is pi / 2 along +x,
    // and atan2(0, -4) is pi along -z. In the tilted row d is (10, -10, 0), its cross product with
    // up is (0, 0, 10), and the quad turns by pi / 4 - pi / 2 = -pi / 4 about that axis. The last
    // row has its eye at its target, so there is no direction to turn to.
    const struct {
        const char* items;
        D3DXVECTOR3 eye;
        D3DXVECTOR3 at;
        bool turned;
        float yaw;
        float tilt;  // about d x up
    } cases[] = {
        {"@trace 0 1 0", {0, 0, 0}, {10, 0, 0}, true, 1.5707964f, 0.0f},
        {"@trace 0 1 0", {0, 0, 0}, {0, 0, -4}, true, 3.1415927f, 0.0f},
        {"@trace 1 0 0", {0, 10, 0}, {10, 0, 0}, true, 0.0f, 0.7853982f - 1.5707964f},
        {"@trace 0 0 1", {0, 0, 0}, {10, 0, 0}, false, 0.0f, 0.0f},
        {"@trace 1 1 0", {3, 3, 3}, {3, 3, 3}, false, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        look_at(c.eye, c.at);
        D3DSubsetRecord* record = quad(c.items);
        ASSERT_TRUE(record);
        device()->SetTransform(D3DTS_WORLD, &world);
        // The world is kept twice, on the device and in the application, and the checks at the end
        // want both back. Setting only one would leave the two unequal before the draw.
        g_D3DApplication->world = world;
        EXPECT_EQ(draw(record), 1);
        const std::vector<gfx::RecordedCall> sets = recorder_.Calls("SetTransform");
        std::vector<D3DXMATRIX> worlds;
        for (const gfx::RecordedCall& call : sets) {
            if (call.args[0] == static_cast<std::uint32_t>(D3DTS_WORLD))
                worlds.push_back(D3DXMATRIX(call.matrix));
        }
        if (!c.turned) {
            EXPECT_TRUE(worlds.empty()) << c.items << ": the world stays as it was";
            continue;
        }
        ASSERT_EQ(worlds.size(), 2u) << c.items;
        const D3DXVECTOR3 d = c.at - c.eye;
        D3DXMATRIX rotation;
        D3DXMatrixRotationY(&rotation, c.yaw);
        if (c.tilt != 0.0f) {
            D3DXVECTOR3 axis;
            const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
            D3DXVec3Cross(&axis, &d, &up);
            // This replaces the yaw matrix made above: a row is either a yaw or a tilt, never
            // both.
            D3DXMatrixRotationAxis(&rotation, &axis, c.tilt);
        }
        // Vectors are rows here, so the left factor acts first: the quad turns about its own
        // origin and is then moved by (1, 2, 3). The other order would swing it around the origin
        // of the world.
        const D3DXMATRIX turned = rotation * world;
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR((&worlds[0]._11)[i], (&turned._11)[i], 1e-5f) << c.items << " " << i;
        EXPECT_EQ(worlds[1], world) << "put back";
        EXPECT_EQ(D3DXMATRIX(g_D3DApplication->world), world) << "and recorded";
    }
}

TEST_F(FieldMaterial, TheDepthBiasIsSetAsAWholeNumberAndClearedAfter) {
    D3DSubsetRecord* record = quad("@zbias 3.7");
    ASSERT_TRUE(record);
    note_start();
    EXPECT_EQ(draw(record), 1);
    ASSERT_EQ(draws_.size(), 1u);
    EXPECT_EQ(draws_[0].depth_bias, 3u);
    // Starts at a value other than 0, so a read that fails can't pass for a cleared bias.
    std::uint32_t after = 99;
    device()->GetRenderState(D3DRS_DEPTHBIAS, &after);
    EXPECT_EQ(after, 0u);
}

TEST_F(FieldMaterial, FogAndLightingAreOffWhileTheMaterialDraws) {
    D3DSubsetRecord* record = quad("@fog_disable\n@light_disable");
    ASSERT_TRUE(record);
    // Both are on beforehand, so the draw has something to switch off and to put back. These two
    // calls are not in the list below, because draw() clears the recorder first.
    device()->SetRenderState(D3DRS_FOGENABLE, 1);
    device()->SetRenderState(D3DRS_LIGHTING, 1);
    EXPECT_EQ(draw(record), 1);
    std::vector<std::string> texts;
    for (const gfx::RecordedCall& call : recorder_.Calls("SetRenderState")) {
        if (call.args[0] == D3DRS_FOGENABLE || call.args[0] == D3DRS_LIGHTING)
            texts.push_back(call.Text());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"SetRenderState(28, 0)", "SetRenderState(137, 0)",
                                               "SetRenderState(28, 1)", "SetRenderState(137, 1)"}));
}

TEST_F(FieldMaterial, LightFacingNormalsFollowLightZero) {
    D3DSubsetRecord* record = quad("@normal_light");
    ASSERT_TRUE(record);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    // A light's direction points away from the light, so normals that face it are the negation,
    // (0, 0.6, -0.8). Negating is exact, which allows the comparisons below to be exact too.
    light.Direction = {0.0f, -0.6f, 0.8f};
    device()->SetLight(0, &light);
    device()->LightEnable(0, 1);
    draw(record);
    EXPECT_EQ(extend_of(record)->light_direction, D3DXVECTOR3(0.0f, 0.6f, -0.8f));
    D3DXMesh* m = mesh()->MeshData.pMesh;
    const int offset = D3D_GetVertexElementOffset(m, D3DDECLUSAGE_NORMAL, 0);
    ASSERT_GE(offset, 0);
    void* data = nullptr;
    ASSERT_EQ(m->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    for (std::uint32_t v = 0; v < m->GetNumVertices(); ++v) {
        float n[3];
        std::memcpy(n,
                    static_cast<const std::uint8_t*>(data) +
                        std::size_t{v} * m->GetNumBytesPerVertex() + offset,
                    sizeof n);
        EXPECT_EQ(D3DXVECTOR3(n[0], n[1], n[2]), D3DXVECTOR3(0.0f, 0.6f, -0.8f)) << v;
    }
    // The lock has to end before SetSubsetNormals() works on the same vertices. The quad has four
    // of them, so of the indices given there 0 is valid, 4 is the first one past the end, and
    // 70000 doesn't even fit in 16 bits.
    m->UnlockVertexBuffer();
    // An index past the vertices is skipped.
    tavrin::field::SetSubsetNormals(mesh(), {0, 4, 70000}, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
}

// --- The subset draw's culling and depth ----------------------------------------

TEST_F(FieldMaterial, CullModesAndTheirOrderFollowMirroringAndTheReflection) {
    // Mirroring reverses the winding of the triangles, and so does the reflection, so either one
    // swaps CW and CCW. Unmirrored, "cw_ccw" culls CW first: Direct3D's front faces are clockwise,
    // so the back faces are drawn first and the front ones blend over them. The alpha blends take
    // this order without a "@cull". A mode of "none" has nothing to swap.
    const struct {
        const char* items;
        bool mirrored;
        std::uint32_t passes;
        std::vector<std::uint32_t> culls;
    } cases[] = {
        {"@cull cw_ccw", true, 0, {D3DCULL_CCW, D3DCULL_CW}},
        {"@cull cw_ccw", false, 0, {D3DCULL_CW, D3DCULL_CCW}},
        {"@cull ccw_cw", false, 0, {D3DCULL_CCW, D3DCULL_CW}},
        {"@cull ccw_cw", true, 0, {D3DCULL_CW, D3DCULL_CCW}},
        {"@cull cw_ccw", false, kPassReflection, {D3DCULL_CCW, D3DCULL_CW}},
        {"@cull ccw", true, 0, {D3DCULL_CW}},
        {"@cull ccw", false, 0, {D3DCULL_CCW}},
        {"@cull cw", true, 0, {D3DCULL_CCW}},
        {"@cull none", true, 0, {D3DCULL_NONE}},
        {"@blend alpha", false, 0, {D3DCULL_CW, D3DCULL_CCW}},
        {"@blend alpha0", true, 0, {D3DCULL_CCW, D3DCULL_CW}},
        {"@blend alpha3", false, kPassReflection, {D3DCULL_CCW, D3DCULL_CW}},
        {"@blend add", false, 0, {99}},
    };
    const D3DRENDERSTATETYPE watched[] = {D3DRS_CULLMODE,  D3DRS_SRCBLEND,
                                          D3DRS_DESTBLEND, D3DRS_ZWRITEENABLE,
                                          D3DRS_ZENABLE,   D3DRS_ALPHABLENDENABLE};
    for (const auto& c : cases) {
        D3DSubsetRecord* record = quad(c.items);
        ASSERT_TRUE(record) << c.items;
        if (c.mirrored)
            model_->flags |= CModel::kMirrored;
        device()->SetRenderState(D3DRS_CULLMODE, 99);  // a mark for "left as it was"
        std::vector<std::uint32_t> before;
        for (const D3DRENDERSTATETYPE s : watched) {
            std::uint32_t v = 0;
            device()->GetRenderState(s, &v);
            before.push_back(v);
        }
        // Read after the mark is set, so a draw that sets no cull mode shows 99, which is what the
        // "@blend add" row expects.
        note_start();
        draw(record, c.passes);
        EXPECT_EQ(culls(), c.culls) << c.items << (c.mirrored ? ", mirrored" : "");
        std::vector<std::uint32_t> after;
        for (const D3DRENDERSTATETYPE s : watched) {
            std::uint32_t v = 0;
            device()->GetRenderState(s, &v);
            after.push_back(v);
        }
        EXPECT_EQ(after, before) << c.items << ": the states are put back";
    }
}

TEST_F(FieldMaterial, CopyaDrawsItsDepthFirstAndOnlyWritesDepthAlone) {
    // Blend factors act only while blending is on, so the depth-only draw relies on this. The two
    // factors below are the known values that the colour draws inherit and that must be back after
    // each row.
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Factors ZERO and ONE multiply the new colour by 0 and keep the old one whole, so such a draw
    // changes depth alone. "copya" makes one of these and then its colour draw; "@zwrite only"
    // leaves just the depth draw, for "copy" as for "copya".
    const struct {
        const char* items;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> blends;  // per draw
        std::vector<std::uint32_t> depth_writes;
    } cases[] = {
        {"@blend copya",
         {{D3DBLEND_ZERO, D3DBLEND_ONE}, {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}},
         {1, 1}},
        {"@blend copya\n@zwrite only", {{D3DBLEND_ZERO, D3DBLEND_ONE}}, {1}},
        {"@blend copy\n@zwrite false", {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}}, {0}},
        {"@blend copy\n@zwrite only", {{D3DBLEND_ZERO, D3DBLEND_ONE}}, {1}},
    };
    for (const auto& c : cases) {
        D3DSubsetRecord* record = quad(c.items);
        ASSERT_TRUE(record) << c.items;
        device()->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        note_start();
        draw(record);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> blends;
        std::vector<std::uint32_t> depth_writes;
        for (const draw_t& d : draws_) {
            blends.emplace_back(d.source, d.destination);
            depth_writes.push_back(d.depth_write);
        }
        EXPECT_EQ(blends, c.blends) << c.items;
        EXPECT_EQ(depth_writes, c.depth_writes) << c.items;
        std::uint32_t source = 0;
        device()->GetRenderState(D3DRS_SRCBLEND, &source);
        EXPECT_EQ(source, static_cast<std::uint32_t>(D3DBLEND_SRCALPHA)) << c.items;
    }
}

TEST_F(FieldMaterial, TheClipDrawDrawsTheSubsetAlone) {
    D3DSubsetRecord* record = quad("@clip");
    ASSERT_TRUE(record);
    ASSERT_EQ(record->draw, &tavrin::field::DrawClipMaterial);
    EXPECT_EQ(draw(record), 1);
    EXPECT_EQ(draws_.size(), 1u);
    // The clip draw takes states and textures as it finds them, so what it needs has to be set
    // before the callback runs.
    EXPECT_TRUE(recorder_.Calls("SetRenderState").empty());
    EXPECT_TRUE(recorder_.Calls("SetTexture").empty());
}

// --- See-through ----------------------------------------------------------------

class FieldSeeThrough : public FieldMaterial {
protected:
    // A see-through quad at height 5 under a camera at (0, 20, -1) looking
    // at the origin: the line of sight crosses it near its middle.
    D3DSubsetRecord* wall(const std::string& items = {}) {
        // The sight falls from y = 20 to 0 while z goes from -1 to 0. Three quarters of the way
        // along it is at height 5, at the point (0, 5, -0.25).
        look_at(D3DXVECTOR3(0.0f, 20.0f, -1.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        D3DSubsetRecord* record = quad("@trans\n" + items, 5.0f);
        // The fade uses the application's world to place the wall, so one left by something else
        // would move the wall out of the sight.
        D3DXMatrixIdentity(&g_D3DApplication->world);
        return record;
    }

    void step(D3DSubsetRecord* record, double seconds) {
        // Calls the record's advance alone, with an exact time step. Nothing is drawn, so draws_
        // still holds what the last draw() left there.
        record->advance(model_.get(), nullptr, mesh(), record, map().render_context(), seconds);
    }
};

TEST_F(FieldSeeThrough, ABlockedSightFadesToTheFloorAndBackByTwoPerSecond) {
    D3DSubsetRecord* record = wall();
    ASSERT_TRUE(record);
    ASSERT_EQ(record->advance, &tavrin::field::UpdateSeeThroughFade);
    SFieldMaterialExtend* extend = extend_of(record);
    // Two per second over 0.1 s is 0.2 a step: 1, 0.8, 0.6, 0.4. The fourth step would reach 0.2
    // and is held at the floor. From the first step on the record sits in the alpha layer, since
    // it is no longer opaque.
    const float expected_down[] = {0.8f, 0.6f, 0.4f, 0.4f};
    for (const float fade : expected_down) {
        step(record, 0.1);
        EXPECT_NEAR(extend->fade_level, fade, 1e-5f);
        EXPECT_EQ(record->layer, static_cast<std::uint32_t>(BLEND_ALPHA));
    }
    // integer part of 0.4 x 1 x 255
    EXPECT_EQ(vertex_alphas(), (std::vector<std::uint32_t>(4, 102)));

    // The camera moves off the wall: back up to opaque, and its blend.
    look_at(D3DXVECTOR3(30.0f, 20.0f, -1.0f), D3DXVECTOR3(30.0f, 0.0f, 0.0f));
    // 0.2 s is worth 0.4, so the level goes from 0.4 to 0.8, still see-through and still in the
    // alpha layer. The next step would reach 1.2 and is held at exactly 1, and only then does the
    // material's own layer return.
    step(record, 0.2);
    EXPECT_NEAR(extend->fade_level, 0.8f, 1e-5f);
    EXPECT_EQ(record->layer, static_cast<std::uint32_t>(BLEND_ALPHA));
    step(record, 0.2);
    EXPECT_EQ(extend->fade_level, 1.0f);
    EXPECT_EQ(record->layer, static_cast<std::uint32_t>(BLEND_COPY));
    EXPECT_EQ(vertex_alphas(), (std::vector<std::uint32_t>(4, 255)));
}

TEST_F(FieldSeeThrough, TheFloorAndTheMaterialsAlphaScaleTheVertexAlpha) {
    screen_kit::x_mesh_t m;
    m.name = "Half";
    m.materials = {{"m", 0x80FFFFFFu, {}}};
    m.add_quad({-2.5f, 5.0f, -2.5f}, {-2.5f, 5.0f, 2.5f}, {2.5f, 5.0f, 2.5f}, {2.5f, 5.0f, -2.5f},
               {0.0f, 1.0f, 0.0f}, 0);
    screen_kit::x_frame_t frame;
    frame.name = "Half";
    frame.meshes.push_back(std::move(m));
    look_at(D3DXVECTOR3(0.0f, 20.0f, -1.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // The second number of "@trans" is the floor in 255ths: 153 / 255 = 0.6.
    model_ = load("half", screen_kit::write_x_text({frame}), "@material m\n@trans 4 153\n");
    ASSERT_TRUE(model_);
    D3DSubsetRecord* record = record_of(*model_);
    D3DXMatrixIdentity(&g_D3DApplication->world);
    EXPECT_FLOAT_EQ(extend_of(record)->material_alpha, 128.0f / 255.0f);
    for (int i = 0; i < 5; ++i)
        step(record, 0.1);
    EXPECT_NEAR(extend_of(record)->fade_level, 0.6f, 1e-5f) << "153 / 255";
    // The product 0.6 x 128 is 76.8, and the fraction is cut off and not rounded, which gives 76.
    EXPECT_EQ(vertex_alphas(), (std::vector<std::uint32_t>(4, 76))) << "0.6 x 128";
}

TEST_F(FieldSeeThrough, NoHitCountsForASightBesideTheWallOrASingularWorld) {
    D3DSubsetRecord* record = wall();
    ASSERT_TRUE(record);
    // A level between the floor and 1 can move either way, so a wrong hit would show: it would
    // take the level down to the floor of 0.4 instead of up to 0.7.
    extend_of(record)->fade_level = 0.5f;
    // The line of sight beside the wall.
    look_at(D3DXVECTOR3(4.0f, 20.0f, -1.0f), D3DXVECTOR3(4.0f, 0.0f, 0.0f));
    step(record, 0.1);
    EXPECT_NEAR(extend_of(record)->fade_level, 0.7f, 1e-5f);
    look_at(D3DXVECTOR3(0.0f, 20.0f, -1.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // A matrix of zeros has no inverse. The sight runs at the wall again, yet the level must go on
    // rising, 0.7 + 0.2 = 0.9, where a hit would bring it to 0.5.
    g_D3DApplication->world = D3DXMATRIX(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                         0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    step(record, 0.1);
    EXPECT_NEAR(extend_of(record)->fade_level, 0.9f, 1e-5f);
}

TEST_F(FieldSeeThrough, AFadedCopyMaterialWritesItsDepthThenBlends) {
    D3DSubsetRecord* record = wall();
    ASSERT_TRUE(record);
    // Set by hand and not through step(), so the record's layer is still the material's own.
    extend_of(record)->fade_level = 0.4f;
    device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    note_start();
    EXPECT_EQ(draw(record), 1);
    ASSERT_EQ(draws_.size(), 2u);
    // The first draw writes depth and no colour. The second blends the colour and leaves depth
    // alone, so with the depth test on, the farther faces of the same wall don't show through the
    // nearer ones.
    EXPECT_EQ(draws_[0].source, static_cast<std::uint32_t>(D3DBLEND_ZERO));
    EXPECT_EQ(draws_[0].destination, static_cast<std::uint32_t>(D3DBLEND_ONE));
    EXPECT_EQ(draws_[0].depth_write, 1u);
    EXPECT_EQ(draws_[0].alpha_test, 0u);
    EXPECT_EQ(draws_[1].source, static_cast<std::uint32_t>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(draws_[1].destination, static_cast<std::uint32_t>(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(draws_[1].depth_write, 0u);
    std::uint32_t cull = 0;
    device()->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, static_cast<std::uint32_t>(D3DCULL_CCW));
}

TEST_F(FieldSeeThrough, OtherBlendsDrawOpaqueTexelsThenTranslucentOnes) {
    D3DSubsetRecord* record = wall("@blend mask");
    ASSERT_TRUE(record);
    extend_of(record)->fade_level = 0.4f;
    // The advance would do this while the wall is faded; set by hand here, because no step() runs.
    // It is also what doubles the draws, since the alpha layer draws back and front faces apart.
    record->layer = BLEND_ALPHA;
    device()->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    note_start();
    EXPECT_EQ(draw(record), 1);
    // Blend "alpha" while faded, so each half is drawn from both sides.
    ASSERT_EQ(draws_.size(), 4u);
    // Draws 0 and 1 are the two sides of the texels that pass the alpha reference, and they write
    // depth. Draws 2 and 3 are the two sides of the remaining texels, which must not write depth,
    // or they would hide what is drawn behind them later.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(draws_[i].alpha_test, 1u) << i;
        EXPECT_EQ(draws_[i].depth_write, i < 2 ? 1u : 0u) << i;
        EXPECT_EQ(draws_[i].alpha_func,
                  static_cast<std::uint32_t>(i < 2 ? D3DCMP_GREATEREQUAL : D3DCMP_LESS))
            << i;
    }
    std::uint32_t func = 0;
    std::uint32_t cull = 0;
    device()->GetRenderState(D3DRS_ALPHAFUNC, &func);
    device()->GetRenderState(D3DRS_CULLMODE, &cull);
    // The second half reverses the test to LESS. If that stayed, the next alpha-tested material
    // would show just the texels it means to drop.
    EXPECT_EQ(func, static_cast<std::uint32_t>(D3DCMP_GREATEREQUAL));
    EXPECT_EQ(cull, static_cast<std::uint32_t>(D3DCULL_CCW));
}

TEST_F(FieldSeeThrough, OpaqueOrInAShadowPassItIsTheStandardDraw) {
    D3DSubsetRecord* record = wall();
    ASSERT_TRUE(record);
    EXPECT_EQ(draw(record), 1);
    EXPECT_EQ(draws_.size(), 1u) << "fade 1";
    extend_of(record)->fade_level = 0.4f;
    // At 0.4 a copy material makes two draws in the normal pass, as tested above. In the casting
    // pass the same level has to give a single one.
    EXPECT_EQ(draw(record, kPassCasting), 1);
    EXPECT_EQ(draws_.size(), 1u);
}

}  // namespace field_material
