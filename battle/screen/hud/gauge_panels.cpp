/*
 * Builds and drives the MP, TP and DP panels and the flash of a single MP pip. A setter clamps the
 * incoming value and hands it to an eased value; advance steps that value while the game runs and
 * rewrites the number when its whole part changes. Refresh applies the loss factor to the widgets,
 * and it also remakes the pips for MP and lays out the bars for DP. The MP and TP constructors
 * must create the frame and number before they call set, because set writes to both.
 */
#include "battle/screen/hud/gauge_panels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/driver/pre_shared.h"
#include "base/log.h"
#include "base/math/math_helpers.h"
#include "battle/screen/hud/hud_priorities.h"
#include "core/core.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/small_records.h"
#include "widget/gauges.h"
#include "widget/image_text.h"

namespace tavrin::Interface {

namespace {

constexpr std::int32_t kDeviltryLevel = 99;
constexpr std::int32_t kDpScaleCell = 42;
constexpr std::int32_t kTpLowCell = 27;
constexpr std::int32_t kDefaultDpScale = 100;

constexpr std::int32_t kMpFrame = 1101;
constexpr std::int32_t kTpFrame = 1103;
constexpr std::int32_t kDpFrame = 1107;
constexpr std::int32_t kDpRow = 1202;
constexpr std::int32_t kDpFirstSegment = 1203;
constexpr D3DXVECTOR2 kDpBase{65.0f, 16.0f};
// The fanned rows for c = 0, 1, 2: row i's offset from the base point.
constexpr float kDpFan[3][3][2] = {
    {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}},
    {{13.0f, 4.0f}, {-1.0f, -2.0f}, {0.0f, 0.0f}},
    {{26.0f, 6.0f}, {12.0f, 1.0f}, {-2.0f, -5.0f}},
};

std::shared_ptr<tavrin::widget::image_box_t> make_frame(widgets_drawer_t& panel, std::int32_t id) {
    return add_widget(panel, std::make_shared<tavrin::widget::image_box_t>(
                                 id, D3DXVECTOR2(0.0f, 0.0f), 1.0, 1.0f));
}

void place_at(widgets_drawer_t& panel, float x, float y) {
    panel.transform = make_translation_bone(x, y);
}

}  // namespace

// Each pip steps 11 pixels right: index 0 sits at (109, 9), 1 at (120, 21) and 2 at (131, 9).
D3DXVECTOR2 mp_pip_point(std::int32_t index) {
    return D3DXVECTOR2(109.0f + 11.0f * static_cast<float>(index),
                       9.0f + 12.0f * static_cast<float>(index % 2));
}

// --- mp_drawer_t ---------------------------------------------------------------------------

mp_drawer_t::mp_drawer_t(const std::shared_ptr<mp_drawer_t>& self, tavrin::core::core_t& core,
                         std::int32_t value, std::int32_t maximum, bool build)
    : widgets_drawer_t(self, core, hud_priority::kMpPanel), core_(&core) {
    place_at(*this, 280.0f, 10.0f);
    frame_ = make_frame(*this, kMpFrame);
    number_ = add_widget(*this, std::make_shared<tavrin::widget::image_text_t>(
                                    11, D3DXVECTOR2(82.0f, 23.0f), loss, 1.0f));
    number_->set_align(0, 1);
    core.advancers().push_back(self);
    // A pair that clamps to 0 of 0 equals the fields' initial zeros, so set reports no change and
    // skips refresh; `build` covers that case. Other pairs refresh inside set, whatever `build`
    // says.
    const bool changed = set(value, maximum, true);
    if (build && !changed)
        refresh();
}

mp_drawer_t::~mp_drawer_t() = default;

bool mp_drawer_t::set(std::int32_t value, std::int32_t maximum, bool jump) {
    // The maximum is raised first because std::clamp is undefined when its upper bound lies below
    // its lower one, as [0, -3] would.
    maximum = std::max(maximum, 0);
    value = std::clamp(value, 0, maximum);
    const bool changed = value != value_ || maximum != maximum_;
    value_ = value;
    maximum_ = maximum;
    // The first value shows at once: no step reports it.
    if (mp_.set(value, jump))
        number_->set_number(tavrin::SaturatingTruncate(mp_.shown()));
    // The test compares the integers, not the eased value, so the pips take the new count at once
    // while the number is still running toward it.
    if (changed)
        refresh();
    return changed;
}

void mp_drawer_t::refresh() {
    frame_->set_alpha(1.0);
    // Pips may still be in this frame's draw list: the core releases them at
    // the end of the frame.
    for (std::shared_ptr<tavrin::widget::image_box_t>& pip : pips_)
        core_->kept_alive.push_back(std::move(pip));
    pips_.clear();
    pip_images_.clear();
    std::int32_t count = maximum_;
    if (count > kMaxPips) {
        // Refresh also runs on each loss change, so without this flag a fading panel would log the
        // same line again and again.
        if (!cap_logged_)
            LogPrintf("hud: MP maximum %d draws only %d pips", maximum_, kMaxPips);
        cap_logged_ = true;
        // Only the count of pips is cut; maximum_ and value_ keep their figures. With 1500 of
        // 2000, 1024 pips are made and all are lit.
        count = kMaxPips;
    }
    pips_.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t image = i < value_ ? kLitPip : kEmptyPip;
        pips_.push_back(add_widget(*this, std::make_shared<tavrin::widget::image_box_t>(
                                              image, mp_pip_point(i), loss, 1.0f)));
        pip_images_.push_back(image);
    }
    number_->set_alpha(loss);
}

// Existing pips are not adjusted: they get the new loss factor by being made again, so a pointer
// taken from pips() earlier no longer belongs to the row afterwards.
void mp_drawer_t::update_loss() {
    refresh();
}

void mp_drawer_t::mp_flash(std::int32_t index, tavrin::core::core_t& core) {
    // The result can be dropped because the flasher's constructor attaches it to the core's owned
    // nodes, which hold it until it removes itself.
    tavrin::pre_shared::create<flasher_t>(core, *this, index);
}

void mp_drawer_t::advance(const tavrin::advancer::state_t& step) {
    if (!step.running)
        return;
    if (mp_.step(step.step_time))
        number_->set_number(tavrin::SaturatingTruncate(mp_.shown()));
}

// --- flasher_t -----------------------------------------------------------------------------

flasher_t::flasher_t(const std::shared_ptr<flasher_t>& self, tavrin::core::core_t& core,
                     mp_drawer_t& panel, std::int32_t index)
    : image_(add_widget(panel, std::make_shared<tavrin::widget::image_box_t>(
                                   mp_drawer_t::kLitPip, mp_pip_point(index), 1.0, 1.0f))) {
    // The advancer registration brings the steps, while the owned list below holds the lifetime.
    // Both need `self`, which pre-shared creation supplies while the constructor is still running.
    core.advancers().push_back(self);
    tavrin::suicider::attach(core.owned_nodes, self);
}

flasher_t::~flasher_t() = default;

void flasher_t::advance(const tavrin::advancer::state_t& step) {
    if (!step.running)
        return;
    elapsed_ += step.step_time;
    // Testing the time before drawing keeps c below 1, so the alpha set below stays above 0.
    if (elapsed_ >= kDuration) {
        // The flasher and its picture may go inside this call.
        suicide();
        return;
    }
    // The square root makes the flash burst early: after 0.1875 s, a quarter of the duration, c is
    // already 0.5, giving scale 2.5 and alpha 0.5.
    const double c = std::sqrt(elapsed_ / kDuration);
    image_->set_scale(static_cast<float>(1.0 + 3.0 * c));
    image_->set_alpha(1.0 - c);
}

// --- tp_drawer_t ---------------------------------------------------------------------------

float tp_low_level() {
    return static_cast<float>(tavrin::config::get_double(kTpLowCell, 0.0));
}

bool tp_is_low(std::int32_t value, float level) {
    // The division and product stay in double as the configured comparison
    // always made them: 29 TP gives 28.999..., which truncates to 28.
    const double share = static_cast<double>(value) / 100.0 * 100.0;
    // A level of 0.3 held as a float becomes about 30.000001 here and truncates to 30, so 30 TP
    // counts as low and 31 does not.
    const double limit = static_cast<double>(level) * 100.0;
    return std::trunc(share) <= std::trunc(limit);
}

tp_drawer_t::tp_drawer_t(const std::shared_ptr<tp_drawer_t>& self, tavrin::core::core_t& core,
                         std::int32_t value, std::int32_t maximum, bool build)
    : widgets_drawer_t(self, core, hud_priority::kPanels) {
    // The panel's origin is at x 1280, so the number's offset of -38 places it at x 1242.
    place_at(*this, 1280.0f, 10.0f);
    frame_ = make_frame(*this, kTpFrame);
    number_ = add_widget(*this, std::make_shared<tavrin::widget::image_text_t>(
                                    5, D3DXVECTOR2(-38.0f, 24.0f), loss, 1.0f));
    number_->set_align(1, 1);
    core.advancers().push_back(self);
    const bool changed = set(value, maximum);
    if (build && !changed)
        refresh();
}

tp_drawer_t::~tp_drawer_t() = default;

bool tp_drawer_t::set(std::int32_t value, std::int32_t maximum) {
    // A negative maximum would show a negative TP: raised to 0, as MP's is.
    maximum_ = std::max(maximum, 0);
    value = std::clamp(value, 0, std::max(maximum, 0));
    // This must be worked out before tp_.set overwrites the target. The NaN test makes the first
    // value count as a change even when it is 0, which is also the eased value's initial target.
    const bool changed = std::isnan(tp_.shown()) || value != tp_.target();
    // The first value shows at once: no step reports it.
    if (tp_.set(value, false))
        number_->set_number(tavrin::SaturatingTruncate(tp_.shown()));
    if (changed)
        refresh();
    return changed;
}

void tp_drawer_t::refresh() {
    frame_->set_alpha(1.0);
    number_->set_alpha(loss);
}

void tp_drawer_t::update_loss() {
    refresh();
}

void tp_drawer_t::advance(const tavrin::advancer::state_t& step) {
    if (!step.running)
        return;
    if (tp_.step(step.step_time))
        number_->set_number(tavrin::SaturatingTruncate(tp_.shown()));
}

// --- dp_drawer_t ---------------------------------------------------------------------------

std::int32_t read_dp_maximum() {
    return tavrin::info::deviltry_index_t(kDeviltryLevel).maximum();
}

std::int32_t read_dp_scale() {
    return tavrin::config::get_int(kDpScaleCell, kDefaultDpScale);
}

// Members initialise in declaration order, so maximum_ must stay declared ahead of capacity_,
// which is computed from it. A maximum of 300 gives each row a capacity of 100. The rows and bars
// all start at the base point and are spread out by refresh.
dp_drawer_t::dp_drawer_t(const std::shared_ptr<dp_drawer_t>& self, tavrin::core::core_t& core,
                         double loss, dp_limits_t limits)
    : movable_widgets_drawer_t(self, core, kHidden),
      has_update_loss_t(loss),
      maximum_(std::max(limits.maximum, 0)),
      // A maximum under 3 would give no capacity, and a scale of 0 would
      // divide by zero: both keep the panel drawable.
      capacity_(std::max(maximum_ / 3, 1)),
      scale_(limits.scale != 0 ? limits.scale : kDefaultDpScale) {
    frame_ = make_frame(*this, kDpFrame);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i] = add_widget(
            *this, std::make_shared<tavrin::widget::image_box_t>(kDpRow, kDpBase, loss, 1.0f));
        for (std::size_t j = 0; j < 3; ++j) {
            // Segments are numbered through all rows: row 1 owns segments 3 to 5, with images 1206
            // to 1208. Refresh relies on the same numbering.
            const std::size_t k = i * 3 + j;
            segments_[k] = add_widget(*this, std::make_shared<tavrin::widget::image_gauge_t>(
                                                 kDpFirstSegment + static_cast<std::int32_t>(k),
                                                 tavrin::widget::dir_right, kDpBase, 1.0f, loss));
        }
    }
    number_ =
        add_widget(*this, std::make_shared<tavrin::widget::image_text_t>(
                              2, D3DXVECTOR2(kDpBase.x + 35.0f, kDpBase.y - 6.0f), loss, 0.8f));
    number_->set_align(1, 1);
    number_->set_suffix(kNumberSeparatorGlyph);
}

dp_drawer_t::~dp_drawer_t() = default;

void dp_drawer_t::set(std::int32_t value, bool jump) {
    // Without a jump, a later value redraws nothing here; advance refreshes the panel as the eased
    // value moves.
    if (dp_.set(std::clamp(value, 0, maximum_), jump))
        refresh();
}

void dp_drawer_t::refresh() {
    const std::int32_t v = tavrin::SaturatingTruncate(dp_.shown());
    // Subtracting 1 keeps an exactly full row from opening the next one. With a capacity of 100, v
    // = 100 gives 0, 101 gives 1 and 201 gives 2; v = 0 divides to 0, and anything past the third
    // row stays at 2.
    stack_ = std::clamp((v - 1) / capacity_, 0, 2);
    for (std::int32_t i = 0; i < 3; ++i) {
        // The table is picked by the stack, so the rows already shown shift when another appears:
        // row 0 sits at (65, 16) alone, at (78, 20) with two rows and at (91, 22) with three.
        const float* offset = kDpFan[stack_][i];
        const D3DXVECTOR2 point(kDpBase.x + offset[0], kDpBase.y + offset[1]);
        // Rows beyond the stack stay in place as children and are hidden by alpha 0, so the same
        // twelve widgets serve any value.
        const double alpha = i <= stack_ ? loss : 0.0;
        rows_[static_cast<std::size_t>(i)]->set_position(point).set_alpha(alpha);
        for (std::int32_t j = 0; j < 3; ++j) {
            const std::int32_t k = i * 3 + j;
            // Multiplying before dividing makes each segment start where the previous one ends and
            // leaves no remainder uncovered: a capacity of 100 gives 0 to 33, 33 to 66 and 66 to
            // 100. The 64-bit product cannot overflow.
            const auto low = static_cast<std::int64_t>(k) * capacity_ / 3;
            const auto high = static_cast<std::int64_t>(k + 1) * capacity_ / 3;
            segments_[static_cast<std::size_t>(k)]
                ->set_position(point)
                .set_alpha(alpha)
                .set_value(v)
                .set_range(static_cast<double>(low), static_cast<double>(high));
        }
    }
    number_->set_alpha(loss);
    // The product is taken in 64 bits because v x 100 can exceed 32. With a scale of 150, v = 225
    // shows 150; the division drops the fraction.
    const std::int64_t shown = static_cast<std::int64_t>(v) * 100 / scale_;
    number_->set_number(static_cast<std::int32_t>(
        std::clamp<std::int64_t>(shown, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max())));
}

void dp_drawer_t::update_loss() {
    refresh();
}

void dp_drawer_t::slide_in(bool jump) {
    if (owner() == nullptr)
        return;
    // Switching the timer off cancels a pending countdown, and passing remove as false calls off a
    // slide-out that is still under way.
    hide_timer = -1.0;
    move_to(kShown, jump, false);
}

void dp_drawer_t::slide_out(bool jump) {
    if (owner() == nullptr)
        return;
    // Zero reads as expired in advance, which counts down only above 0, so the timer cannot start
    // this slide a second time.
    hide_timer = 0.0;
    move_to(kHidden, jump, true);
}

void dp_drawer_t::advance(const tavrin::advancer::state_t& step) {
    if (step.running) {
        if (hide_timer > 0.0) {
            hide_timer -= step.step_time;
            if (hide_timer <= 0.0)
                slide_out(false);
        }
        if (dp_.step(step.step_time))
            refresh();
    }
    // The base step comes last so that a slide started by the timer above already moves in this
    // step. It may also remove the panel on arrival, so no member should be touched after it.
    movable_widgets_drawer_t::advance(step);
}

}  // namespace tavrin::Interface
