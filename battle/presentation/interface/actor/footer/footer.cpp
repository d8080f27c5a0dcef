/*
 * Shows, animates and places the text and gauge below a battle actor. The setters only store
 * values and mark a drawer dirty; the widgets are built or changed later, when on_prepare runs
 * update. That takes up gauge holds, lets each switch decide whether its drawer is shown, and then
 * projects the actor's ground point to the screen. The gauge moves in separate advance steps,
 * which reach the widgets through the same dirty mark. One input node, shared by the footers of a
 * presentation, carries the show condition.
 */
#include "battle/presentation/interface/actor/footer/footer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/math/d3dx_math.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/implement.h"
#include "core/core.h"
#include "device/texture/view_snapshot.h"
#include "puppet/puppet.h"
#include "widget/font_text.h"
#include "widget/gauges.h"

namespace tavrin::Interface {

namespace {

// Whole part toward zero, saturated to 32 bits; NaN gives 0. The footer's
// doubles come from the battle's numbers unchecked: a plain conversion of
// an out-of-range or NaN value would be undefined.
std::int32_t saturating_int(double v) {
    if (std::isnan(v))
        return 0;
    // Both limits are exact as doubles, so whatever passes the two checks fits the cast:
    // 2147483646.9 gives 2147483646.
    if (v >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Nearest, halves to even, saturated; NaN gives 0.
std::int32_t rounded_int(float v) {
    return saturating_int(std::nearbyint(static_cast<double>(v)));
}

// The view is built from c_str() and so ends at the first zero: code units after an embedded zero
// count neither in the comparison nor in the shown text.
std::u16string_view up_to_zero(const basic_string_t<char16_t>& text) {
    return std::u16string_view(text.c_str());
}

// 0: other widgets, 1: image gauges, 2: font texts.
int child_rank(const draw::node_t* node) {
    // A null node fails both casts and ranks 0, which lets sort_children pass in children that
    // have expired.
    if (dynamic_cast<const widget::font_text_t*>(node) != nullptr)
        return 2;
    if (dynamic_cast<const widget::image_gauge_t*>(node) != nullptr)
        return 1;
    return 0;
}

}  // namespace

footer_images_t footer_gauge_images(std::int32_t kind, bool highlight) {
    // A highlighted image lies five ids above the normal one, and a bar ten above its frame: kind
    // 9 gives 1216 and 1226, highlighted 1221 and 1231.
    const int lit = highlight ? 1 : 0;
    switch (kind) {
        case 8:
            return {1215 + 5 * lit, 1225 + 5 * lit};
        case 9:
        case 10:
        case 11:
            return {1216 + 5 * lit, 1226 + 5 * lit};
        case 12:
            return {1213 + 5 * lit, 1223 + 5 * lit};
        case 13:
            return {1212 + 5 * lit, 1222 + 5 * lit};
        default:
            return {1214 + 5 * lit, 1224 + 5 * lit};
    }
}

std::int32_t footer_percentage(double maximum, double value) {
    // A NaN maximum counts as 1, a NaN value as 0.
    const double top = std::isnan(maximum) ? 1.0 : std::max(maximum, 1.0);
    // 299 of 300 gives 99, so 100 appears only at the full maximum; 1 of 300 gives 0, although
    // footer_number still gives 1 there.
    const double v = std::isnan(value) || value < 1.0 ? 0.0 : std::min(value, top);
    return saturating_int(v * 100.0 / top);
}

std::int32_t footer_number(double maximum, double value) {
    if (std::isnan(value) || value < 1.0)
        return 0;
    const double top = std::isnan(maximum) ? 1.0 : std::max(maximum, 1.0);
    const std::int32_t whole_top = std::max(saturating_int(top), 1);
    // The value is capped before it is cut to a whole number: 200 of 99.9 gives 99. A maximum of
    // 0.5 counts as 1, so a value of 7 gives 1.
    return std::clamp(saturating_int(std::min(value, top)), 1, whole_top);
}

bool footer_texts_differ(const basic_string_t<char16_t>& a, const basic_string_t<char16_t>& b) {
    return up_to_zero(a) != up_to_zero(b);
}

// ---- The input node.

void footer_input_t::refresh() {
    bool on = (env_.text_visible != nullptr && *env_.text_visible != 0) ||
              (env_.skip_held != nullptr && env_.skip_held());
    if (!on) {
        // The holders matter only when neither the option nor the key has already decided, and the
        // list is pruned before it is tested for being empty.
        if (const std::shared_ptr<implement_t> state = presentation_.lock()) {
            drop_expired_back(state->footer_holders.show);
            on = !state->footer_holders.show.empty();
        }
    }
    pressed = on;
}

void footer_input_t::input(tavrin::inputter::state_t&) {
    refresh();
}

std::shared_ptr<footer_input_t> footer_input_of(implement_t& presentation,
                                                const footer_env_t& env) {
    // A live node keeps the environment it was made with; `env` is used only when a new one is
    // made.
    if (std::shared_ptr<footer_input_t> live = presentation.footer_holders.input.lock())
        return live;
    auto made = std::make_shared<footer_input_t>(presentation.weak_from_this(), env);
    // Refreshed at once so that `pressed` is valid before the first input step.
    made->refresh();
    if (presentation.core() != nullptr)
        presentation.core()->inputters().push_back(made);
    presentation.footer_holders.input = made;
    return made;
}

// ---- The drawers.

bool footer_t::text_t::prepare(footer_t& footer, std::int32_t shown_kind) {
    if (shown_kind == 0) {
        hide();
        return false;
    }
    bool made = false;
    if (!widget) {
        // A small text lies at 3.75 at scale 1 and at 3.75 - 3.25 = 0.5 at scale 2.
        const double scale = footer.screen_scale();
        const float y =
            static_cast<float>((small ? 3.0 : 0.0) * 125.0 / 100.0 - (scale - 1.0) * 3.25);
        widget = std::make_shared<widget::font_text_t>(small ? 12u : 15u, D3DXVECTOR2(0.0f, y),
                                                       kFooterWhite, 1.0);
        widget->set_align(widget->horizontal, 2);
        footer.push_back(widget);
        made = true;
    }
    // Text and colour are written on each shown prepare, also to a widget that already exists; the
    // result stays false then, and the caller skips the sort.
    widget->set_text(std::u16string(up_to_zero(text)));
    widget->set_color(colour);
    return made;
}

footer_t::hp_t::hp_t(bool highlight, std::int32_t percentage)
    : target(percentage), current(percentage), highlight(highlight) {}

void footer_t::hp_t::hide() {
    frame.reset();
    bar.reset();
}

bool footer_t::hp_t::prepare(footer_t& footer, std::int32_t shown_kind) {
    if (shown_kind == 0) {
        hide();
        return false;
    }
    // The image ids are used only when a widget is made, so a change of highlight needs hide()
    // first, as set_hp does.
    const footer_images_t images = footer_gauge_images(shown_kind, highlight);
    const D3DXVECTOR2 at(0.0f, static_cast<float>((footer.screen_scale() - 1.0) * 3.25));
    bool made = false;
    if (!frame) {
        frame = std::make_shared<widget::image_box_t>(images.frame, at, 1.0, 1.0f);
        footer.push_back(frame);
        made = true;
    }
    if (!bar) {
        bar = std::make_shared<widget::image_gauge_t>(images.bar, widget::dir_right, at, 1.0f, 1.0);
        bar->set_range(0.0, 100.0);
        footer.push_back(bar);
        made = true;
    }
    bar->set_value(saturating_int(current));
    return made;
}

void footer_t::hp_t::set_target(std::int32_t percentage) {
    target = percentage;
    // No dirty mark is needed here: the widgets still show `current`, and step marks the drawer
    // once the whole part changes.
    running = static_cast<double>(target) != current;
}

void footer_t::hp_t::step(double dt) {
    if (!running)
        return;
    const double d = static_cast<double>(target) - current;
    const double distance = std::fabs(d);
    // The speed falls with the distance, so the last stretch below 1 is jumped to end the run.
    if (distance < 1.0) {
        current = target;
        running = false;
        dirty = true;
        return;
    }
    // The rate is 15 * distance^0.75 per second. From 100 toward 84 the distance is 16 and the
    // rate 15 * 8 = 120, so a step of 0.02 moves 2.4, to 97.6. The minimum keeps a long step from
    // passing the target.
    const double move = std::min(distance, 15.0 * dt * std::pow(distance, 0.75));
    const double before = std::trunc(current);
    current += d > 0.0 ? move : -move;
    // The bar shows whole percentages only, so a move within the same whole number leaves the
    // widgets alone.
    if (std::trunc(current) != before)
        dirty = true;
}

void footer_t::hp_t::advance(const tavrin::advancer::state_t& state) {
    if (!state.running)
        return;
    step(state.step_time);
}

// ---- The footer.

footer_t::footer_t(const std::shared_ptr<battle_actor_t>& owner, std::int32_t kind,
                   implement_t& state, const footer_env_t& env)
    : has_children_t(kFooterPriority, 0.0f),
      actor(owner),
      kind(kind),
      has_gauge(kind >= 6 && kind <= 13),
      has_number(kind >= 6 && kind <= 11),
      flag_kind(kind == 2),
      input(footer_input_of(state, env)),
      core(state.core()),
      state_(state.weak_from_this()),
      env_(env),
      holds_seen_(state.footer_holders.holds) {
    // The text switch has the input node for all kinds, so its starting value lasts only until the
    // first evaluate. The gauge switch of kinds 6 to 13 starts on without an input, and nothing in
    // evaluate turns it off.
    text_switch = {has_gauge, input, false};
    gauge_switch = {has_gauge, has_gauge ? nullptr : input, false};
}

std::int32_t footer_t::display_flags() const {
    const std::shared_ptr<implement_t> state = state_.lock();
    return state ? state->display_flags : 0;
}

void footer_t::set_text(const basic_string_t<char16_t>& new_text, bool small,
                        std::uint32_t colour) {
    if (!text) {
        // A new drawer starts dirty, so this path needs no mark of its own.
        text = std::make_shared<text_t>();
        text->text = new_text;
        text->small = small;
        text->colour = colour;
        return;
    }
    if (!footer_texts_differ(text->text, new_text) && text->small == small &&
        text->colour == colour)
        return;
    text->text = new_text;
    text->small = small;
    text->colour = colour;
    text->dirty = true;
}

void footer_t::set_hp(std::uint8_t row_flags, std::int32_t highlight, double maximum,
                      double value) {
    if ((row_flags & 0x10) != 0)
        return;
    const std::int32_t percentage = footer_percentage(maximum, value);
    const bool lit = highlight == 1;
    if (!hp) {
        hp = std::make_shared<hp_t>(lit, percentage);
        if (core != nullptr)
            core->advancers().push_back(hp);
    } else {
        // An existing gauge runs to the new percentage, while the number set below changes at
        // once.
        hp->set_target(percentage);
        if (hp->highlight != lit) {
            hp->highlight = lit;
            hp->hide();
            hp->dirty = true;
        }
    }
    if (has_number) {
        set_text(basic_string_t<char16_t>(
                     platform::format(u"%I32i%s", footer_number(maximum, value), u"").c_str()),
                 true, lit ? kFooterHighlight : kFooterWhite);
    }
}

void footer_t::drop_hp() {
    hp.reset();
}

void footer_t::sort_children() {
    entries().sort([](const auto& a, const auto& b) {
        const std::shared_ptr<draw::node_t> na = a.lock();
        const std::shared_ptr<draw::node_t> nb = b.lock();
        return child_rank(na.get()) < child_rank(nb.get());
    });
}

bool footer_t::evaluate(switch_t& sw, drawer_t* drawer) {
    const bool bit5 = (display_flags() & 0x20) != 0;
    // 1, 2.
    if (sw.input && sw.input->pressed != sw.on) {
        // The switch follows its sources even without a drawer, so one that is added later starts
        // from the current state. Taking bit5 here as well keeps the same change from being
        // handled again in the next update.
        sw.on = sw.input->pressed;
        sw.bit5 = bit5;
        if (drawer != nullptr)
            drawer->dirty = true;
    } else if (flag_kind && bit5 != sw.bit5) {
        sw.bit5 = bit5;
        if (drawer != nullptr)
            drawer->dirty = true;
    }
    if (drawer == nullptr)
        return false;
    // 3.
    if (drawer->dirty) {
        drawer->dirty = false;
        // Kind 2 needs both the switch and the bit. A footer whose own kind is 0 passes 0 either
        // way and stays hidden.
        const bool shown = sw.on && !(flag_kind && !sw.bit5);
        if (drawer->prepare(*this, shown ? kind : 0))
            sort_children();
    }
    // 4.
    return drawer->is_shown();
}

void footer_t::take_up_holds() {
    const std::shared_ptr<implement_t> state = state_.lock();
    if (!state)
        return;
    // A hold called since the last update hides the gauge of an actor of
    // category 12 or 13.
    if (state->footer_holders.holds != holds_seen_) {
        // The counter was copied when the footer was made, so holds called before that do not hide
        // its gauge. Comparing for inequality treats several calls between two updates as one.
        holds_seen_ = state->footer_holders.holds;
        const std::shared_ptr<battle_actor_t> owner = actor.lock();
        if (owner && !gauge_held &&
            (owner->marker.category == 12 || owner->marker.category == 13)) {
            gauge_held = true;
            if (hp)
                hp->hide();
        }
    }
    // 1.
    if (gauge_held) {
        drop_expired_back(state->footer_holders.hide);
        if (state->footer_holders.hide.empty()) {
            gauge_held = false;
            // hide() dropped the widgets, and evaluate prepares only dirty drawers; without this
            // mark the gauge would stay away after the hold ends.
            if (hp)
                hp->dirty = true;
        }
    }
}

void footer_t::update() {
    take_up_holds();
    // 2.
    const bool gauge_shown = evaluate(gauge_switch, gauge_held ? nullptr : hp.get());
    const bool text_shown = evaluate(text_switch, text.get());
    if (!gauge_shown && !text_shown)
        return;
    // 3.
    const std::shared_ptr<battle_actor_t> owner = actor.lock();
    // Without its actor the footer has no place, so the widgets go, while the drawers keep their
    // values.
    if (!owner) {
        if (hp)
            hp->hide();
        if (text)
            text->hide();
        return;
    }
    place_at(*owner);
}

void footer_t::place_at(battle_actor_t& owner) {
    // 4. The puppet's ground point through the scene's view.
    if (env_.view == nullptr || !owner.puppet) {
        // Only the opacity changes here; the widgets and the last place stay for when the point
        // can be projected again.
        alpha = 0.0;
        return;
    }
    const puppet::implement_t& figure = owner.puppet->implement();
    // The figure's own height, origin[1], is left out, so the footer stays at ground level when
    // the figure is raised.
    const D3DXVECTOR3 ground(figure.origin[0], 0.05f, figure.origin[2]);
    const graphic::view_t& view = *env_.view;
    D3DXVECTOR3 screen;
    // The null world matrix stands for identity, as the point is already in world space.
    D3DXVec3Project(&screen, &ground, &view.viewport, &view.projection, &view.view, nullptr);
    // Written negated so that a NaN depth is refused as well.
    if (!(screen.z > 0.0f && screen.z < 1.0f)) {
        alpha = 0.0;
        return;
    }
    // Set before the position check, because the depth can change while the pixel stays the same.
    set_order(owner.footer_option ? kFooterOptionPriority : kFooterPriority, screen.z);
    const std::int32_t x = rounded_int(screen.x);
    const std::int32_t y = rounded_int(screen.y);
    if (x != last_x || y != last_y) {
        last_x = x;
        last_y = y;
        const double scale = env_.scale();
        const double left = env_.content != nullptr ? env_.content->left : 0;
        const double top = env_.content != nullptr ? env_.content->top : 0;
        const double off = has_gauge ? 10.0 : -4.0;
        auto moved = std::make_shared<D3DXMATRIXA16>();
        // The offset is added before the division and so counts in unscaled pixels: with y 500,
        // top 0, off 10 and scale 2 the footer lies at 255.
        D3DXMatrixTranslation(moved.get(), static_cast<float>((x - left) / scale),
                              static_cast<float>((y + off - top) / scale), 0.0f);
        transform = std::move(moved);
    }
    // The footer takes on the figure's opacity and so fades along with it.
    alpha = figure.alpha;
}

void footer_t::on_prepare(const tavrin::draw::context_t&, const tavrin::draw::context_t& parent) {
    // update can change the transform and the opacity, so it must run before combine; the context
    // passed in for this node was made earlier and is ignored.
    update();
    // The children take the context of the footer's new place.
    has_children_t::on_prepare(combine(parent), parent);
}

}  // namespace tavrin::Interface
