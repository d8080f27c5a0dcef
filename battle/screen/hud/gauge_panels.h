#pragma once

// The gauge panels of the HUD's top band: MP as a number and a zigzag row
// of pips, TP as a number drawn leftwards from the right edge, and DP as a
// number over a fanned stack of up to three segmented bars. Each number
// runs toward its new value (eased_value_t).
//
// Made through pre-shared creation; the MP and TP panels live while the
// cockpit holds them, the DP panel is owned by the core's suicider list and
// removes itself when its slide-out ends. Frame thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/driver/advancer.h"
#include "base/math/d3dx_math.h"
#include "battle/screen/hud/drawers.h"
#include "battle/screen/hud/eased_value.h"

namespace tavrin::widget {
class image_box_t;
class image_gauge_t;
class image_text_t;
}  // namespace tavrin::widget

namespace tavrin::Interface {

// Where pip `index` of the MP panel sits: even pips on the upper line, odd
// ones 12 pixels lower.
D3DXVECTOR2 mp_pip_point(std::int32_t index);

class mp_drawer_t : public widgets_drawer_t,
                    public has_update_loss_t,
                    public tavrin::advancer::node_t {
public:
    static constexpr std::int32_t kLitPip = 1004;
    static constexpr std::int32_t kEmptyPip = 1003;
    // More pips than this are not made (they would lie far off screen); a
    // larger maximum is logged once per panel.
    static constexpr std::int32_t kMaxPips = 1024;

    // At (280, 10), registered in the core's advancer container; the value
    // set at once, and with `build` the pips made.
    mp_drawer_t(const std::shared_ptr<mp_drawer_t>& self, tavrin::core::core_t& core,
                std::int32_t value, std::int32_t maximum, bool build);
    ~mp_drawer_t() override;

    // maximum = max(maximum, 0), value clamped to [0, maximum]; the eased MP
    // takes it with `jump`; the pips are made again when either changed
    // (answered true).
    bool set(std::int32_t value, std::int32_t maximum, bool jump);
    // Frame opaque; the old pips handed to the core's keep-alive list; pip i
    // lit while i < value; pips and number at the loss factor.
    void refresh();
    void update_loss() override;
    // The pip's flash: a lit pip over pip `index` that swells to four times
    // its size while fading out over 0.75 s, then goes.
    void mp_flash(std::int32_t index, tavrin::core::core_t& core);
    void advance(const tavrin::advancer::state_t& step) override;

    std::int32_t value() const { return value_; }
    std::int32_t maximum() const { return maximum_; }
    const eased_value_t& mp() const { return mp_; }
    const std::vector<std::shared_ptr<tavrin::widget::image_box_t>>& pips() const { return pips_; }
    // The image id of each pip, in pip order.
    const std::vector<std::int32_t>& pip_images() const { return pip_images_; }
    const std::shared_ptr<tavrin::widget::image_text_t>& number() const { return number_; }

private:
    tavrin::core::core_t* core_;
    std::shared_ptr<tavrin::widget::image_box_t> frame_;
    std::vector<std::shared_ptr<tavrin::widget::image_box_t>> pips_;
    std::vector<std::int32_t> pip_images_;
    std::int32_t value_ = 0;
    std::int32_t maximum_ = 0;
    std::shared_ptr<tavrin::widget::image_text_t> number_;
    eased_value_t mp_;
    bool cap_logged_ = false;
};

// The flash of one MP pip: owns its picture, a child of the MP panel, and
// removes itself (and the picture) when its time is up.
class flasher_t : public tavrin::advancer::node_t, public tavrin::suicider::node_t {
public:
    static constexpr double kDuration = 0.75;

    flasher_t(const std::shared_ptr<flasher_t>& self, tavrin::core::core_t& core,
              mp_drawer_t& panel, std::int32_t index);
    ~flasher_t() override;

    // On running steps: elapsed += dt; at the duration the flasher goes;
    // else with c = sqrt(elapsed / duration) the picture's scale is 1 + 3c
    // and its alpha 1 - c.
    void advance(const tavrin::advancer::state_t& step) override;

    double elapsed() const { return elapsed_; }
    const std::shared_ptr<tavrin::widget::image_box_t>& image() const { return image_; }

private:
    std::shared_ptr<tavrin::widget::image_box_t> image_;
    double elapsed_ = 0.0;
};

// The TP at or below which a unit counts as hungry: btConfig cell 27, a
// share of 100 TP read as a float (0 when the table does not reach it).
float tp_low_level();
// Whether `value` TP is at or below `level`: trunc(value / 100 x 100) <=
// trunc(level x 100), both in double precision; so 29 compares as 28.
bool tp_is_low(std::int32_t value, float level);

class tp_drawer_t : public widgets_drawer_t,
                    public tavrin::advancer::node_t,
                    public has_update_loss_t {
public:
    // At (1280, 10), registered in the core's advancer container; the value
    // shown at once, and with `build` refreshed.
    tp_drawer_t(const std::shared_ptr<tp_drawer_t>& self, tavrin::core::core_t& core,
                std::int32_t value, std::int32_t maximum, bool build);
    ~tp_drawer_t() override;

    // The maximum raised to 0, the value clamped to [0, maximum] and eased
    // toward without a jump; true (and refreshed) when the target changed.
    bool set(std::int32_t value, std::int32_t maximum);
    // Frame opaque, number at the loss factor.
    void refresh();
    void update_loss() override;
    void advance(const tavrin::advancer::state_t& step) override;

    const eased_value_t& tp() const { return tp_; }
    double maximum() const { return maximum_; }
    const std::shared_ptr<tavrin::widget::image_text_t>& number() const { return number_; }

private:
    std::shared_ptr<tavrin::widget::image_box_t> frame_;
    std::shared_ptr<tavrin::widget::image_text_t> number_;
    eased_value_t tp_;
    double maximum_ = 0.0;
};

// The DP panel's numbers, read by its maker from the game data.
struct dp_limits_t {
    // The largest DP cost of the level-99 deviltry index.
    std::int32_t maximum = 0;
    // btConfig cell 42: the DP that shows as 100.
    std::int32_t scale = 100;
};

// The limits the game data gives now: the deviltry maximum at level 99 and
// btConfig cell 42 (100 when the table does not reach it).
std::int32_t read_dp_maximum();
std::int32_t read_dp_scale();

class dp_drawer_t : public movable_widgets_drawer_t, public has_update_loss_t {
public:
    static constexpr D3DXVECTOR2 kShown{0.0f, 50.0f};
    static constexpr D3DXVECTOR2 kHidden{-300.0f, 50.0f};

    // At (-300, 50) with the loss factor `loss`; the eased DP unset, so the
    // first set shows its value at once.
    dp_drawer_t(const std::shared_ptr<dp_drawer_t>& self, tavrin::core::core_t& core, double loss,
                dp_limits_t limits);
    ~dp_drawer_t() override;

    // Clamped to [0, maximum]; refreshed when the eased DP answers true.
    void set(std::int32_t value, bool jump);
    // c = clamp((v - 1) / capacity, 0, 2) rows shown fanned from (65, 16);
    // segment k fills over [k cap / 3, (k + 1) cap / 3]; the number shows
    // v x 100 / scale.
    void refresh();
    void update_loss() override;
    // Only while owned by the core's suicider list: slide to (0, 50) (the
    // hide timer off), or to (-300, 50) and go on arrival (timer 0).
    void slide_in(bool jump);
    void slide_out(bool jump);
    // The hide timer counts down on running steps and slides the panel out
    // when it runs out; the number and bars follow the eased DP.
    void advance(const tavrin::advancer::state_t& step) override;

    // Seconds until the panel slides out; -1 while shown without time-out.
    double hide_timer = -1.0;

    std::int32_t maximum() const { return maximum_; }
    std::int32_t capacity() const { return capacity_; }
    std::int32_t scale() const { return scale_; }
    const eased_value_t& dp() const { return dp_; }
    // The rows shown above the first, 0..2.
    std::int32_t stack() const { return stack_; }
    const std::shared_ptr<tavrin::widget::image_box_t>& row(std::size_t i) const {
        return rows_[i];
    }
    const std::shared_ptr<tavrin::widget::image_gauge_t>& segment(std::size_t k) const {
        return segments_[k];
    }
    const std::shared_ptr<tavrin::widget::image_text_t>& number() const { return number_; }

private:
    std::int32_t maximum_;
    std::int32_t capacity_;
    std::int32_t scale_;
    std::shared_ptr<tavrin::widget::image_box_t> frame_;
    std::array<std::shared_ptr<tavrin::widget::image_box_t>, 3> rows_;
    std::array<std::shared_ptr<tavrin::widget::image_gauge_t>, 9> segments_;
    std::shared_ptr<tavrin::widget::image_text_t> number_;
    eased_value_t dp_;
    std::int32_t stack_ = 0;
};

}  // namespace tavrin::Interface
