#pragma once

// The field and the effect runtime as the 3D scene's tests see them: a
// field whose maps hold nothing, whose shaken view setting draws one number
// from the random state handed in and whose scene rendering calls a fixed list of
// stages; and an effect runtime that notes every call with its update mask
// and 3D-scene flag.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/math/random.h"
#include "core/field_port.h"
#include "device/effect_runtime_fake.h"
#include "device/gfx/d3d_scene.h"
#include "device/model/model_instance.h"
#include "device/texture/graphic_scene.h"

namespace scene_testing {

class fake_map_t : public CFieldMap {
public:
    explicit fake_map_t(int* alive) : alive_(alive) { ++*alive_; }
    ~fake_map_t() override { --*alive_; }
    ModelRenderContext* render_context() override { return &context_; }

private:
    int* alive_;
    ModelRenderContext context_;
};

class fake_field_t : public tavrin::core::field_port_t {
public:
    explicit fake_field_t(std::vector<std::string>* log) : log_(log) {}

    Ref<CFieldMap> make_map() override { return Ref<CFieldMap>::adopt(new fake_map_t(&maps)); }
    void detach_model(CModel&) override { ++detached; }
    void set_view(const SFieldEnvironment& environment, RandomState128& random) override {
        ++views;
        if (environment.shake != 0.0f)
            XorShift128Next(random);  // as a shaken view does
        const D3DXVECTOR3 eye = tavrin::graphic::camera_eye(environment.camera);
        const D3DXVECTOR3 at(environment.camera.target_x, environment.camera.target_y,
                             environment.camera.target_z);
        const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
        D3D_SetCamera(&eye, &at, &up);
    }
    void apply(const SFieldEnvironment&) override { ++applies; }
    void render_scene(const SFieldEnvironment&, const RECT& rectangle, CFieldMap&) override {
        last_rectangle = rectangle;
        for (const auto& [number, argument] : stages) {
            if (stage_log)
                log_->push_back("S" + std::to_string(number) + (argument ? "+" : ""));
            if (this->stage.function)
                this->stage.function(this->stage.user, number, argument);
        }
    }

    // The stages the scene rendering calls, in order, with their second
    // argument.
    std::vector<std::pair<std::int32_t, std::uintptr_t>> stages = {
        {1, 0}, {2, 0}, {5, 0}, {6, 0}, {9, 0}, {9, 7}, {13, 0}, {14, 0}, {15, 0}};
    bool stage_log = false;
    int maps = 0;
    int detached = 0;
    int views = 0;
    int applies = 0;
    RECT last_rectangle{};

private:
    std::vector<std::string>* log_;
};

class fake_effects_t : public effect_testing::quiet_effects_t {
public:
    explicit fake_effects_t(std::vector<std::string>* log) : log_(log) {}

    void update(double seconds) override {
        updates.push_back({seconds, mask_, in_scene_});
        if (log_updates)
            log_->push_back("update");
    }
    void draw_layer(std::int32_t layer, std::uint32_t draw_mask) override {
        log_->push_back("E" + std::to_string(layer));
        draw_masks.push_back(draw_mask);
        draw_flags.push_back(in_scene_);
    }
    void refresh_view() override { ++refreshes; }
    void end_view_frame() override { ++frame_ends; }
    void apply_lights() override { ++light_applies; }
    void clear_all() override { ++clears; }

    struct update_t {
        double seconds;
        std::int32_t mask;
        bool in_scene;
    };
    std::vector<update_t> updates;
    std::vector<bool> draw_flags;
    std::vector<std::uint32_t> draw_masks;
    bool log_updates = false;
    int refreshes = 0;
    int frame_ends = 0;
    int light_applies = 0;
    int clears = 0;

private:
    std::vector<std::string>* log_;
};

}  // namespace scene_testing
