#pragma once

// The model holder: shows a puppet defined with kind 'M' through a .x model
// instance (CModel) and its mesh data (D3DObject). It plays the model's
// animation sets with cross-fades and a short history that lets an animation
// interrupted at once resume the one before it, counts passes, turns the
// model smoothly toward the puppet's facing and builds the model's world
// matrix from what the implement hands it every frame. The model's render
// path calls its hooks: the alpha hook (one alpha cell per mesh data, shared
// by every holder over it) and the unlit hook (the device's lights off while
// a requester asks for it).
//
// User-interface thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/ref.h"
#include "device/model/model_instance.h"
#include "puppet/holder.h"

class D3DObject;

namespace tavrin::puppet {

struct system_t;

class model_t final : public holder_t {
public:
    // A history record: an animation started, its period and end mode, and
    // how long it had run when the next one replaced it.
    struct history_record_t {
        std::int32_t index = -1;
        double period = 0.0;
        std::uint32_t end_mode = 0;
        double elapsed = 0.0;
    };
    static constexpr std::size_t kHistoryLength = 10;
    // An animation set found by name: its index (-1: none) and period.
    struct anime_t {
        std::int32_t index = -1;
        double period = 0.0;
    };

    // Over `model` (may be empty: every operation then does nothing or
    // reports false), turning at `turn_speed`.
    model_t(system_t& system, Ref<CModel> model, std::int32_t model_flag, float turn_speed);
    ~model_t() override;

    void collect_resources(std::vector<std::shared_ptr<void>>& keep) override;
    void snap_facing() override;
    float shown_facing() override { return shown_yaw_; }
    std::unique_ptr<locater_t> locater(const std::shared_ptr<const void>& owner,
                                       const basic_string_t<char>& name) override;
    void alpha_hook(CModel* model) override;
    void unlit_request(std::weak_ptr<void> request) override;
    void unlit_hook(bool second_object) override;
    double anime_length(const basic_string_t<char>& name) override;
    double exact_anime_length(const basic_string_t<char>& name) override;
    bool play(const basic_string_t<char>& name, double blend, bool random_start) override;
    bool play_from(const basic_string_t<char>& name, double blend, double offset) override;
    bool play_passes(const basic_string_t<char>& name, double blend, double start,
                     std::int32_t passes) override;
    void stop() override;
    std::int32_t frame_rate() override { return 60; }
    void advance(double dt) override;
    void set_transform(const graphic::view_t* view, const float (&position)[3],
                       const float (&scale)[2], float tilt, float tilt_height, float extra,
                       std::uint32_t colour) override;
    void render(const render::context_t& pass, std::uint32_t opacity,
                render_param_t& params) override;

    // The model of `name` (read kind 20, "mesh\%s" with ".x"), loaded with
    // its material extension file through the accelerator's field map or a
    // temporary one, with the copy flag (flag == 1) and `load_options`;
    // textures get 3 mip levels when the "MipMap" option is on, else 1.
    // Its draw and animate bits are cleared. Empty when it does not load.
    static Ref<CModel> load_model(system_t& system, const basic_string_t<char16_t>& name,
                                  std::int32_t flag, std::uint32_t load_options);

    anime_t find_anime(const basic_string_t<char>& name);
    // The cross-fade time of a switch to `record`, resuming the most recent
    // animation that had run 0.25 s when the current one ran under 0.1 s.
    double blend_time(const anime_t& record);
    using end_function_t = void (*)(D3DObject*, std::int32_t, void*);
    bool start_anime(const anime_t& record, std::uint32_t end_mode, end_function_t end,
                     double blend, double start);
    // The end callbacks of counted and held plays.
    void count_pass(std::int32_t kind);
    void stop_at_end(std::int32_t kind);

    CModel* model() const { return model_.get(); }
    std::int32_t model_flag() const { return model_flag_; }
    std::int32_t current_animation() const { return current_; }
    float yaw() const { return yaw_; }
    std::int32_t alpha() const { return alpha_; }
    const std::deque<history_record_t>& history() const { return history_; }
    const std::shared_ptr<std::int32_t>& alpha_cell() const { return alpha_cell_; }

private:
    system_t& system_;
    Ref<CModel> model_;
    std::int32_t model_flag_;
    std::int32_t current_ = -1;
    // The placement the matrix was last built from.
    struct cache_t {
        float position[3] = {0.0f, 0.0f, 0.0f};
        float scale[2] = {0.0f, 0.0f};
        float yaw = 0.0f;
        float tilt = 0.0f;
        float tilt_height = 0.0f;
    } cache_;
    float yaw_;
    float shown_yaw_ = 0.0f;
    float turn_speed_;
    std::int32_t alpha_ = 255;
    std::shared_ptr<std::int32_t> alpha_cell_;
    std::deque<history_record_t> history_;
    std::vector<std::weak_ptr<void>> unlit_requests_;
    std::int32_t remaining_passes_ = 0;
};

// The model holder the request asks for, with the implement's model render
// callback installed in its model when the model loaded.
std::unique_ptr<holder_t> make_model_holder(system_t& system,
                                            const model_holder_request_t& request);

}  // namespace tavrin::puppet
