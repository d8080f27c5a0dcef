/*
 * Builds and animates two HP portrait panels on one shared base, which owns the widgets while the
 * deriving drawer is their parent. A new HP value enters through set_hp(), which only stores the
 * target and the maximum; each running step then moves the eased value and writes the rounded-down
 * result to the number, the bar and the bar's colour. Refreshing is a separate path: it applies
 * the maximum, the colour and the loss factor, and makes widgets that are missing. A caller of
 * set_hp() therefore has to refresh when it returns true, or the old maximum stays on screen.
 */
#include "battle/screen/hud/hp_panels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/math/math_helpers.h"
#include "battle/presentation/interface/actor/actor_row.h"
#include "battle/screen/hud/hud_priorities.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/tables.h"
#include "widget/boxes.h"
#include "widget/gauges.h"
#include "widget/image_text.h"

namespace tavrin::Interface {

const panel_record_t kPlayerPanelRecord{1100};
const panel_record_t kValetPanelRecord{1109};

// The values are positional and follow the field order of hp_record_t: level font and label, their
// two positions, HP font and maximum font, the point where the two numbers meet, the bar's
// rectangle, then the normal and the low colour. Coordinates are relative to the panel, so the bar
// here is 116 units wide.
const hp_record_t kPlayerHpRecord{2,
                                  1000,
                                  {40.0f, 27.0f},
                                  {40.0f, 27.0f},
                                  3,
                                  4,
                                  {193.0f, 22.0f},
                                  {136.0f, 23.0f, 252.0f, 27.0f},
                                  kHpBarColour,
                                  kHpLowColour};
const hp_record_t kValetHpRecord{2,
                                 1000,
                                 {38.0f, 22.0f},
                                 {38.0f, 23.0f},
                                 4,
                                 7,
                                 {114.0f, 17.0f},
                                 {76.0f, 19.0f, 148.0f, 21.0f},
                                 kHpBarColour,
                                 kHpLowColour};

namespace {

constexpr std::int32_t kLowHpCell = 26;

}  // namespace

// Rounding 1 / scale to float can land on or below the exact value, so the result is then pushed
// to the next float up. Scale 1 gives the float just above 1.0, and scale 2 the one just above
// 0.5.
float bar_frame_margin(double scale) {
    // The negated comparison also catches NaN, which a plain scale <= 0.0 would let through.
    if (!(scale > 0.0) || !std::isfinite(scale))
        scale = 1.0;
    const double exact = 1.0 / scale;
    float margin = static_cast<float>(exact);
    if (!(static_cast<double>(margin) > exact))
        margin = std::nextafter(margin, std::numeric_limits<float>::infinity());
    return margin;
}

float low_hp_threshold() {
    return static_cast<float>(tavrin::config::get_double(kLowHpCell, 0.0));
}

// The comparison is strict: with a threshold of 0.25, 25 of 100 keeps the normal colour and 24 of
// 100 gets the low one. A maximum below 1 counts as 1, which avoids a division by zero.
std::uint32_t hp_bar_colour(const hp_record_t& record, float threshold, std::int32_t shown,
                            std::int32_t maximum) {
    const float share = static_cast<float>(shown) / static_cast<float>(std::max(maximum, 1));
    return threshold > share ? record.low_colour : record.bar_colour;
}

// --- base_hp_drawer_t ----------------------------------------------------------------------

base_hp_drawer_t::base_hp_drawer_t(widgets_drawer_t& panel, const panel_record_t& panel_record,
                                   const hp_record_t& hp_record, std::int32_t actor_id,
                                   std::int32_t level, const double* screen_scale)
    : level(level),
      panel_(panel),
      screen_scale_(screen_scale),
      panel_record_(&panel_record),
      hp_record_(&hp_record),
      actor_id_(actor_id) {
    // The frame is added first and the empty portrait node right after it. A portrait made later
    // goes into that node, so it keeps this early place among the panel's children instead of
    // landing after the numbers and the bar.
    frame_ = add_widget(panel_, std::make_shared<tavrin::widget::image_box_t>(
                                    panel_record.frame, D3DXVECTOR2(0.0f, 0.0f), 1.0, 1.0f));
    portrait_node_ = add_widget(panel_, std::make_shared<tavrin::draw::has_children_t>(0, 0.0f));
}

base_hp_drawer_t::~base_hp_drawer_t() = default;

std::int32_t base_hp_drawer_t::shown_hp() const {
    return tavrin::SaturatingTruncate(hp_.shown());
}

// Changes no widget. For example, a value of 150.7 with a maximum of 120.9 is clamped to 120.9,
// and both truncate to 120.
bool base_hp_drawer_t::set_hp(double value, double maximum, bool jump) {
    // Saturated and NaN-safe: the values come from the battle unchecked.
    const double m = std::isnan(maximum) ? 1.0 : std::max(1.0, maximum);
    const double v = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, m);
    // The limit is applied again after truncation, so the integer HP stays within 0 to top and top
    // is at least 1, as the bar's range and the share need.
    const std::int32_t top = std::max(tavrin::SaturatingTruncate(m), 1);
    const std::int32_t h = std::clamp(tavrin::SaturatingTruncate(v), 0, top);
    // Compared before hp_.set() and maximum_ overwrite the old values. The target is compared, not
    // the shown number, so repeating the same HP during a run reports no change.
    const bool changed = h != hp_.target() || top != maximum_;
    hp_.set(h, jump);
    maximum_ = top;
    return changed;
}

// Looks up the row by the current actor_id_, so a changed id takes effect only at the next call.
// The image record is filled by hand because the picture is named by number and not taken from an
// image table row.
void base_hp_drawer_t::set_actor() {
    if (frame_)
        frame_->set_alpha(1.0);
    const actorinf_t* row = find_actorinf(actor_id_);
    const std::int32_t number = row != nullptr ? actor_row::number(*row) : 0;
    if (number == 0) {
        portrait_.reset();
        return;
    }
    // The portrait picture is the whole file, its top-left corner at the
    // panel's origin.
    imageinf_t picture{};
    picture.set_i32_at(0, 0);
    picture.set_f32_at(8, 0.0f);
    picture.set_f32_at(12, 0.0f);
    picture.set_f32_at(16, 0.0f);
    picture.set_f32_at(20, 0.0f);
    picture.set_f32_at(24, std::numeric_limits<float>::quiet_NaN());
    picture.set_f32_at(28, std::numeric_limits<float>::quiet_NaN());
    char name[imageinf_t::file_name_capacity] = {};
    // The number is padded to three digits, so 7 gives "battle\ch007". snprintf cuts a name that
    // is too long and still ends it with a zero, which the copy loop below stops at.
    std::snprintf(name, sizeof name, "battle\\ch%03d", number);
    for (std::size_t i = 0; i < sizeof name && name[i] != '\0'; ++i)
        picture.bytes[32 + i] = static_cast<std::uint8_t>(name[i]);
    auto portrait =
        std::make_shared<tavrin::widget::image_box_t>(&picture, D3DXVECTOR2(0.0f, 0.0f), 1.0, 1.0f);
    portrait_node_->push_back(portrait);
    portrait_ = std::move(portrait);
}

// The label is made only when missing or on a rebuild, but the number is written on each call, so
// changing the public level field needs a call here to become visible.
void base_hp_drawer_t::show_level(bool rebuild) {
    const hp_record_t& r = *hp_record_;
    if (rebuild || !label_)
        label_ = add_widget(panel_, std::make_shared<tavrin::widget::image_box_t>(
                                        r.level_label, r.level_label_position, 1.0, 1.0f));
    if (rebuild || !level_number_) {
        level_number_ = add_widget(panel_, std::make_shared<tavrin::widget::image_text_t>(
                                               r.level_font, r.level_number, 1.0, 1.0f));
        level_number_->set_align(-1, 1);
    }
    level_number_->set_number(level);
}

// Uses the running HP, not the target, so the bar turns when the visible number crosses the
// threshold. Both show_hp() and step_hp() end up here, since a new maximum changes the share just
// as new HP does.
void base_hp_drawer_t::select_colour() {
    if (bar_)
        bar_->set_color(hp_bar_colour(*hp_record_, low_hp_threshold(), shown_hp(), maximum_));
}

void base_hp_drawer_t::show_hp(bool rebuild) {
    const hp_record_t& r = *hp_record_;
    // One missing widget makes all four anew, because remaking a single one would add it after the
    // others and break their order.
    const bool fresh = rebuild || !bar_frame_ || !maximum_number_ || !bar_ || !hp_number_;
    if (fresh) {
        // The frame is a filled box behind the bar, larger by this margin on each side. The scale
        // is read only here, so a later change of scale shows after the next rebuild.
        const float margin = bar_frame_margin(screen_scale_ != nullptr ? *screen_scale_ : 1.0);
        bar_frame_ = add_widget(
            panel_, std::make_shared<tavrin::widget::solid_box_t>(
                        tavrin::widget::readable_rect_t{r.bar[0] - margin, r.bar[1] - margin,
                                                        r.bar[2] + margin, r.bar[3] + margin},
                        kBarFrameColour, loss));
        maximum_number_ = add_widget(panel_, std::make_shared<tavrin::widget::image_text_t>(
                                                 r.maximum_font, r.number, loss, 1.0f));
        maximum_number_->set_align(-1, 1);
        // The prefix puts the separator in front of the maximum, between the two numbers that meet
        // at r.number.
        maximum_number_->set_prefix(kNumberSeparatorGlyph);
        bar_ = add_widget(
            panel_, std::make_shared<tavrin::widget::solid_gauge_t>(
                        tavrin::widget::readable_rect_t{r.bar[0], r.bar[1], r.bar[2], r.bar[3]},
                        tavrin::widget::dir_right, r.bar_colour, loss));
        hp_number_ = add_widget(panel_, std::make_shared<tavrin::widget::image_text_t>(
                                            r.hp_font, r.number, loss, 1.0f));
        hp_number_->set_align(1, 1);
    }
    // New widgets start with the running HP. Existing ones are left alone here, as step_hp() has
    // already given them the current number.
    if (fresh) {
        hp_number_->set_number(shown_hp());
        bar_->set_value(shown_hp());
    }
    hp_number_->set_alpha(loss);
    maximum_number_->set_number(maximum_);
    maximum_number_->set_alpha(loss);
    bar_->set_range(0.0, static_cast<double>(maximum_));
    select_colour();
    bar_->set_alpha(loss);
    bar_frame_->set_alpha(loss);
}

// Does nothing while the eased value reports no change. The widgets are checked for null because a
// panel made without its first refresh has no bar or number yet.
void base_hp_drawer_t::step_hp(double dt) {
    if (!hp_.step(dt))
        return;
    const std::int32_t shown = shown_hp();
    if (hp_number_)
        hp_number_->set_number(shown);
    if (bar_)
        bar_->set_value(shown);
    select_colour();
}

// --- pc_drawer_t ---------------------------------------------------------------------------

pc_drawer_t::pc_drawer_t(const std::shared_ptr<pc_drawer_t>& self, tavrin::core::core_t& core,
                         std::int32_t actor_id, std::int32_t level, bool build, double hp,
                         double maximum, const double* screen_scale)
    : movable_widgets_drawer_t(self, core, D3DXVECTOR2(0.0f, 10.0f)),
      base_hp_drawer_t(*this, kPlayerPanelRecord, kPlayerHpRecord, actor_id, level, screen_scale) {
    // The panel itself is passed to the shared base as the widgets' parent; this works because the
    // movable drawer is the first base class and is already constructed. The widgets are made
    // before set_hp(), so they begin with the initial HP and not with the given value.
    show_level(false);
    show_hp(false);
    set_hp(hp, maximum, true);
    if (build) {
        set_actor();
        refresh_level();
        // Written explicitly because refresh() does not touch the number or the bar's value of
        // existing widgets, and a jump may leave step_hp() with no change to report.
        hp_number()->set_number(shown_hp());
        bar()->set_value(shown_hp());
        refresh();
    }
}

pc_drawer_t::~pc_drawer_t() = default;

void pc_drawer_t::refresh() {
    show_hp(false);
}

void pc_drawer_t::refresh_level() {
    show_level(false);
}

// With the widgets in place, a refresh amounts to reapplying the loss factor as alpha, along with
// the maximum and the colour.
void pc_drawer_t::update_loss() {
    refresh();
}

void pc_drawer_t::advance(const tavrin::advancer::state_t& step) {
    if (step.running)
        step_hp(step.step_time);
    movable_widgets_drawer_t::advance(step);
}

// --- vl_drawer_t ---------------------------------------------------------------------------

vl_drawer_t::vl_drawer_t(const std::shared_ptr<vl_drawer_t>& self, tavrin::core::core_t& core,
                         std::int32_t valet_key, std::int32_t level, bool build, double hp,
                         double maximum, const double* screen_scale)
    : movable_widgets_drawer_t(self, core, D3DXVECTOR2(-300.0f, -100.0f)),
      base_hp_drawer_t(*this, kValetPanelRecord, kValetHpRecord, valet_key, level, screen_scale),
      valet_key(valet_key) {
    // Here the HP is set before any HP widget exists, so the first refresh makes them with the
    // right number. Without build they stay unmade until a refresh, a loss update or a relocation.
    set_hp(hp, maximum, true);
    if (build) {
        set_actor();
        refresh_level(false);
        refresh(false);
    }
}

vl_drawer_t::~vl_drawer_t() = default;

void vl_drawer_t::refresh(bool rebuild) {
    show_hp(rebuild);
}

void vl_drawer_t::refresh_level(bool rebuild) {
    show_level(rebuild);
}

void vl_drawer_t::update_loss() {
    refresh(false);
}

void vl_drawer_t::advance(const tavrin::advancer::state_t& step) {
    if (step.running)
        step_hp(step.step_time);
    movable_widgets_drawer_t::advance(step);
}

void vl_drawer_t::relocate(std::int32_t row, bool jump) {
    if (!active || owner() == nullptr)
        return;
    const float y = 52.0f + 26.0f * static_cast<float>(row);
    // Only the height is changed at once while the panel is off screen, so the following move runs
    // along x alone. Row 1 lies at y = 78 and row 2 at y = 104.
    if (position().x < 0.0f && !jump)
        move_to(D3DXVECTOR2(-300.0f, y), true, false);
    move_to(D3DXVECTOR2(0.0f, y), jump, false);
    // Rebuilds after the move, in the order portrait, level, then HP, and picks up an actor id or
    // level changed since the last call.
    set_actor();
    refresh_level(true);
    refresh(true);
}

}  // namespace tavrin::Interface
