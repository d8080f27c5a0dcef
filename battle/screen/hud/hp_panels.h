#pragma once

// The portrait panels of the HUD's left column: the player's panel and one
// panel per companion (valet). Each shows a frame, the character's
// portrait ("battle\chNNN"), its level, its HP as a running number over its
// maximum, and an HP bar that turns to the low colour when the share of HP
// left falls under the configured threshold. The HP number runs toward each
// new value (eased_value_t); the bar follows the running number.
//
// Made through pre-shared creation, registered in the core's draw and
// advancer containers and owned by its suicider list. Frame thread only.

#include <cstdint>
#include <memory>

#include "base/math/d3dx_math.h"
#include "battle/screen/hud/drawers.h"
#include "battle/screen/hud/eased_value.h"

namespace tavrin::widget {
class image_box_t;
class image_text_t;
class solid_box_t;
class solid_gauge_t;
}  // namespace tavrin::widget

namespace tavrin::Interface {

// The frame image of a portrait panel.
struct panel_record_t {
    std::int32_t frame = 0;
};

// Where a portrait panel puts its level, numbers and bar, and with which
// image fonts and colours. The HP number ends at `number` (right-aligned),
// the maximum number begins there.
struct hp_record_t {
    std::int32_t level_font = 0;
    std::int32_t level_label = 0;
    D3DXVECTOR2 level_number{0.0f, 0.0f};
    D3DXVECTOR2 level_label_position{0.0f, 0.0f};
    std::int32_t hp_font = 0;
    std::int32_t maximum_font = 0;
    D3DXVECTOR2 number{0.0f, 0.0f};
    // left, top, right, bottom
    float bar[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t bar_colour = 0;
    std::uint32_t low_colour = 0;
};

inline constexpr std::uint32_t kHpBarColour = 0xFF36C100u;
inline constexpr std::uint32_t kHpLowColour = 0xFFF2BE17u;
inline constexpr std::uint32_t kBarFrameColour = 0xFF000000u;

extern const panel_record_t kPlayerPanelRecord;
extern const panel_record_t kValetPanelRecord;
extern const hp_record_t kPlayerHpRecord;
extern const hp_record_t kValetHpRecord;

// The bar frame's margin at display scale `scale`: the smallest float above
// 1 / scale, one back-buffer pixel at any scale. A scale that is not a
// positive number counts as 1.
float bar_frame_margin(double scale);

// The btConfig threshold of the low HP colour (cell 26 as a float; 0 when
// the table does not reach it, so the bar never turns).
float low_hp_threshold();

// The low colour when `threshold` > shown / maximum (single precision).
std::uint32_t hp_bar_colour(const hp_record_t& record, float threshold, std::int32_t shown,
                            std::int32_t maximum);

// The part both portrait panels share: its widgets are children of
// `panel`, which the deriving drawer is.
class base_hp_drawer_t : public has_update_loss_t {
public:
    // Clamps and sets the HP: m = max(1, maximum) (NaN counts as 1), the
    // value clamped to [0, m] (NaN as 0), both truncated and saturated; the
    // eased HP takes the whole value with `jump`. True when the HP target
    // or the maximum changed: the caller then refreshes.
    bool set_hp(double value, double maximum, bool jump);
    // Rebuilds the portrait from the "btActor" row of the actor id: the
    // row's character number gives "battle\chNNN"; no row or number 0
    // leaves the portrait empty.
    void set_actor();

    std::int32_t actor_id() const { return actor_id_; }
    void set_actor_id(std::int32_t id) { actor_id_ = id; }
    std::int32_t level = 0;
    std::int32_t maximum() const { return maximum_; }
    const eased_value_t& hp() const { return hp_; }

    // The widgets, for drawing checks; the portrait may be null.
    const std::shared_ptr<tavrin::widget::image_box_t>& frame() const { return frame_; }
    const std::shared_ptr<tavrin::widget::image_box_t>& portrait() const { return portrait_; }
    const std::shared_ptr<tavrin::widget::image_box_t>& level_label() const { return label_; }
    const std::shared_ptr<tavrin::widget::image_text_t>& level_number() const {
        return level_number_;
    }
    const std::shared_ptr<tavrin::widget::solid_box_t>& bar_frame() const { return bar_frame_; }
    const std::shared_ptr<tavrin::widget::image_text_t>& maximum_number() const {
        return maximum_number_;
    }
    const std::shared_ptr<tavrin::widget::solid_gauge_t>& bar() const { return bar_; }
    const std::shared_ptr<tavrin::widget::image_text_t>& hp_number() const { return hp_number_; }

protected:
    // `screen_scale` is read whenever the bar frame is made; null reads 1.
    base_hp_drawer_t(widgets_drawer_t& panel, const panel_record_t& panel_record,
                     const hp_record_t& hp_record, std::int32_t actor_id, std::int32_t level,
                     const double* screen_scale);
    ~base_hp_drawer_t() override;

    // Shows the stored level; `rebuild` (or a missing widget) makes the
    // label and the number anew.
    void show_level(bool rebuild);
    // The maximum, the bar colour and the loss factor; `rebuild` (or a
    // missing widget) makes the bar frame, the maximum number, the bar and
    // the HP number anew, in that order (the frame under the bar).
    void show_hp(bool rebuild);
    // On a running step: when the eased HP changed, the HP number, the bar's
    // value and its colour follow it.
    void step_hp(double dt);
    std::int32_t shown_hp() const;

private:
    void select_colour();

    widgets_drawer_t& panel_;
    const double* screen_scale_;
    const panel_record_t* panel_record_;
    const hp_record_t* hp_record_;
    std::shared_ptr<tavrin::widget::image_box_t> frame_;
    std::shared_ptr<tavrin::widget::image_box_t> portrait_;
    std::shared_ptr<tavrin::draw::has_children_t> portrait_node_;
    std::int32_t actor_id_;
    std::shared_ptr<tavrin::widget::image_box_t> label_;
    std::shared_ptr<tavrin::widget::image_text_t> level_number_;
    std::shared_ptr<tavrin::widget::solid_box_t> bar_frame_;
    std::shared_ptr<tavrin::widget::image_text_t> maximum_number_;
    std::shared_ptr<tavrin::widget::solid_gauge_t> bar_;
    std::shared_ptr<tavrin::widget::image_text_t> hp_number_;
    std::int32_t maximum_ = 1;
    eased_value_t hp_;
};

// The player's panel, resting at (0, 10).
class pc_drawer_t : public movable_widgets_drawer_t, public base_hp_drawer_t {
public:
    // Builds the widgets and sets the HP with a jump; with `build` also the
    // portrait, the level, the numbers and the bar colour.
    // `screen_scale` (the display's scale, read when the bar frame is made;
    // null reads 1) sizes the bar frame's margin.
    pc_drawer_t(const std::shared_ptr<pc_drawer_t>& self, tavrin::core::core_t& core,
                std::int32_t actor_id, std::int32_t level, bool build, double hp, double maximum,
                const double* screen_scale = nullptr);
    ~pc_drawer_t() override;

    // The maximum, the bar colour and the loss factor (numbers and bar
    // alpha = loss factor; frame, portrait and level stay opaque).
    void refresh();
    void refresh_level();
    void update_loss() override;
    void advance(const tavrin::advancer::state_t& step) override;
};

// A companion's panel: made off screen at (-300, -100) and placed in its
// row by the cockpit's relocation.
class vl_drawer_t : public movable_widgets_drawer_t, public base_hp_drawer_t {
public:
    static constexpr std::uint32_t kUnboundOrder = 0xFFFFFFFFu;

    // `valet_key` is also the panel's "btActor" key; `build` as for the
    // player's panel. Active from here on.
    vl_drawer_t(const std::shared_ptr<vl_drawer_t>& self, tavrin::core::core_t& core,
                std::int32_t valet_key, std::int32_t level, bool build, double hp, double maximum,
                const double* screen_scale = nullptr);
    ~vl_drawer_t() override;

    // As for the player's panel; `rebuild` makes the touched widgets anew.
    void refresh(bool rebuild);
    void refresh_level(bool rebuild);
    void update_loss() override;
    void advance(const tavrin::advancer::state_t& step) override;
    // Row `row` (1 for the first companion) at y = 52 + 26 x row, for an
    // active, registered panel only: an off-screen panel that does not jump
    // first jumps to x = -300 on its row, so that it slides in sideways;
    // then the portrait, level and numbers are made anew.
    void relocate(std::int32_t row, bool jump);

    bool active = true;
    std::int32_t valet_key;
    std::uint32_t order_key = kUnboundOrder;
    bool order_flag = false;
};

}  // namespace tavrin::Interface
