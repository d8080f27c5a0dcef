/*
 * Keeps one image of a list beside a battle actor, flipping through the list on a timer. advance
 * counts remaining down and calls next, which picks an id and resets the timer, while on_prepare
 * calls place, which projects the actor to the screen and sets alpha, draw order and transform.
 * place asks the concrete mark for scale_of before offset_of, and that order matters: manpu_t
 * stores unit in the first and divides by it in the second. The transform is rebuilt only when the
 * cached placement changes.
 */
#include "battle/presentation/interface/actor/aura/marks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "battle/presentation/interface/actor/battle_actor.h"
#include "core/core.h"
#include "device/texture/view_snapshot.h"
#include "puppet/implement.h"
#include "puppet/puppet.h"
#include "widget/gauges.h"

namespace tavrin::Interface {

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

// Nearest, halves to even, saturated to 32 bits; NaN gives 0.
std::int32_t rounded_int(float v) {
    // Both limits are tested in double before the cast, since casting an out-of-range value is
    // undefined. 2.5 gives 2 and 3.5 gives 4 in the default rounding mode.
    const double r = std::nearbyint(static_cast<double>(v));
    if (std::isnan(r))
        return 0;
    if (r >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

void sort_unique(std::vector<std::int32_t>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace

patapata_images_t::patapata_images_t(const std::shared_ptr<patapata_images_t>& self,
                                     tavrin::core::core_t* core, battle_actor_t& owner,
                                     std::shared_ptr<const aura_env_t> env)
    : tavrin::draw::has_children_t(kMarkPriority, 0.0f),
      enable_pre_shared_from_this<patapata_images_t>(self),
      actor(owner.weak_from_this()),
      remaining(kNever),
      core(core),
      env_(std::move(env)) {
    if (core == nullptr)
        return;
    core->draw_container().push_back(std::shared_ptr<tavrin::draw::node_t>(self));
    core->advancers().push_back(std::shared_ptr<tavrin::advancer::node_t>(self));
}

patapata_images_t::~patapata_images_t() = default;

void patapata_images_t::advance(const tavrin::advancer::state_t& state) {
    if (!state.running)
        return;
    // An infinite remaining stays infinite here, so next is not reached. next sets the timer
    // afresh and overshoot is dropped: 0.1 left minus a step of 0.25 still gives the new image its
    // full 0.5 seconds.
    remaining -= state.step_time;
    if (remaining <= 0.0)
        next();
}

void patapata_images_t::show_image(std::int32_t id) {
    if (image)
        remove(image.get());
    image = std::make_shared<tavrin::widget::image_box_t>(id, D3DXVECTOR2(0.0f, 0.0f), 1.0, 1.0f);
    push_back(image);
}

void patapata_images_t::on_prepare(const tavrin::draw::context_t&,
                                   const tavrin::draw::context_t& parent) {
    // 1. Without an actor the image keeps its last placement and opacity.
    if (const std::shared_ptr<battle_actor_t> owner = actor.lock())
        place(*owner);
    // place has run by now, so combine works with this frame's alpha and transform, not the
    // previous ones.
    has_children_t::on_prepare(combine(parent), parent);
}

void patapata_images_t::place(const battle_actor_t& owner) {
    if (env_->view == nullptr || !owner.puppet) {
        alpha = 0.0;
        return;
    }
    // 2.
    const puppet::implement_t& figure = owner.puppet->implement();
    const D3DXVECTOR3 p(figure.origin[0], figure.origin[1], figure.origin[2]);
    const float h = owner.height();
    const float raised = static_cast<float>(owner.cells - 1) * 5.0f;
    // 3. The ground point, the head, and five world units across at the
    // footprint's height.
    const D3DXVECTOR3 points[4] = {p, p + D3DXVECTOR3(0.0f, h, 0.0f),
                                   p + D3DXVECTOR3(0.0f, raised, 0.0f),
                                   p + D3DXVECTOR3(5.0f, raised, 0.0f)};
    D3DXVECTOR3 screen[4];
    const graphic::view_t& view = *env_->view;
    for (int i = 0; i < 4; ++i)
        D3DXVec3Project(&screen[i], &points[i], &view.viewport, &view.projection, &view.view,
                        nullptr);
    // 4. A head behind the camera or beyond the far plane.
    const float depth = screen[1].z;
    // Written as a negated range so that a NaN depth also hides the mark.
    if (!(depth > 0.0f && depth < 1.0f)) {
        alpha = 0.0;
        return;
    }
    // 5.
    set_order(kMarkPriority, depth);
    // 6.
    const float scale = scale_of(std::fabs(screen[3].x - screen[2].x));
    const std::int32_t x = rounded_int(screen[0].x);
    const std::int32_t y = rounded_int(screen[0].y);
    // 7.
    if (!placed_ || scale != last_scale || h != last_height || x != last_x || y != last_y) {
        placed_ = true;
        last_scale = scale;
        last_height = h;
        last_x = x;
        last_y = y;
        const D3DXVECTOR2 offset = offset_of(scale, h);
        // Mended: a mark of size 0 divides 0 by 0; a placement that is not
        // a number draws nothing instead of a NaN transform.
        drawable_ = std::isfinite(scale) && std::isfinite(offset.x) && std::isfinite(offset.y);
        if (drawable_) {
            const double s = env_->scale();
            const double left = env_->content != nullptr ? env_->content->left : 0;
            const double top = env_->content != nullptr ? env_->content->top : 0;
            D3DXMATRIXA16 scaling;
            D3DXMATRIXA16 moving;
            D3DXMatrixScaling(&scaling, scale, scale, 1.0f);
            // Window pixels become virtual ones relative to the content's corner: x 640, left 100
            // and s 2 with an offset of 50 give (640 - 100) / 2 + 50 = 320. Scaling comes first in
            // the product, so the offset is not scaled again.
            D3DXMatrixTranslation(&moving, static_cast<float>((x - left) / s + offset.x),
                                  static_cast<float>((y - top) / s + offset.y), 0.0f);
            auto placed = std::make_shared<D3DXMATRIXA16>();
            D3DXMatrixMultiply(placed.get(), &scaling, &moving);
            transform = std::move(placed);
        }
    }
    // Tested outside the cache check because drawable_ holds over from the last rebuild, while
    // alpha has to be decided on each call.
    if (!drawable_) {
        alpha = 0.0;
        return;
    }
    // 8.
    alpha = figure.alpha;
}

// ---- The lists.

image_list_mark_t::image_list_mark_t(const std::shared_ptr<image_list_mark_t>& self,
                                     tavrin::core::core_t* core, battle_actor_t& actor,
                                     std::shared_ptr<const aura_env_t> env,
                                     std::vector<std::int32_t> ids)
    : patapata_images_t(self, core, actor, std::move(env)), images(std::move(ids)) {
    // next uses a binary search, so the list must be sorted before it runs. Starting from current
    // 0, a list of several positive ids opens with its smallest.
    sort_unique(images);
    current = 0;
    next();
}

void image_list_mark_t::next() {
    if (images.empty()) {
        remaining = kNever;
        return;
    }
    // 1.
    std::int32_t id = images.front();
    // For {3, 7, 9}, current 7 moves on to 9; from 9 upper_bound finds the end and id stays at the
    // front, 3. Searching by value still works when replace has removed current.
    if (images.size() > 1) {
        const auto after = std::upper_bound(images.begin(), images.end(), current);
        if (after != images.end())
            id = *after;
    }
    // 2.
    current = id;
    show_image(id);
    // 3.
    remaining = images.size() == 1 ? kNever : kMarkFlip;
}

void image_list_mark_t::replace(std::vector<std::int32_t> ids) {
    images = std::move(ids);
    sort_unique(images);
    // The flip time is 0.5, so a value over 1 means infinity: the old list had at most one image.
    // Otherwise, if current is still listed, the image and its running time are kept.
    const bool single = remaining > 1.0;
    const bool gone = !std::binary_search(images.begin(), images.end(), current);
    if (single || gone)
        next();
}

float conditions_t::scale_of(float width) {
    return static_cast<float>(width * 0.0078125f / (screen_scale() * 125.0 / 100.0));
}

D3DXVECTOR2 conditions_t::offset_of(float scale, float height) {
    return {scale * 5.0f * 10.0f, -height * scale * 22.5f};
}

float manpu_t::scale_of(float width) {
    unit = size / 80.0f;
    return static_cast<float>(unit * width / (screen_scale() * 125.0 / 100.0));
}

D3DXVECTOR2 manpu_t::offset_of(float scale, float height) {
    // size cancels out of f, which comes to width / (screen scale x 120), so it changes the mark's
    // size but not its offset. Width 120 at screen scale 1 gives f = 1 and -35 across. A size of 0
    // makes f 0 / 0, a NaN, and place then hides the mark.
    const float f = scale / (unit * 96.0f);
    return {f * -5.0f * 7.0f, -height * f * 22.5f};
}

std::shared_ptr<conditions_t> make_conditions(tavrin::core::core_t* core, battle_actor_t& actor,
                                              std::vector<std::int32_t> ids,
                                              std::shared_ptr<const aura_env_t> env) {
    if (core == nullptr || ids.empty())
        return nullptr;
    return pre_shared::create<conditions_t>(core, actor, std::move(env), std::move(ids));
}

std::shared_ptr<manpu_t> make_manpu(tavrin::core::core_t* core, battle_actor_t& actor,
                                    std::vector<std::int32_t> ids, float size,
                                    std::shared_ptr<const aura_env_t> env) {
    if (core == nullptr || ids.empty())
        return nullptr;
    return pre_shared::create<manpu_t>(core, actor, std::move(env), std::move(ids), size);
}

}  // namespace tavrin::Interface
