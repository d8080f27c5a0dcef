#pragma once

// The footer under a battle actor: a line of text and, for the categories
// that have one, a small hit-point gauge (for some with the hit points as a
// number). The footer sits at the actor's feet on the screen and follows
// the actor and the camera; its text follows the battle's show condition
// (the "BtlTextVisible" option, the fast-forward key or a live show
// holder), its gauge is shown whenever hit points were set, except the
// gauges of categories 12 and 13 while a hide holder lives. The gauge runs
// toward a new value instead of jumping.
//
// The actor holds its footer; the mode core's draw container holds it
// weakly and prepares it every frame (its update runs then), the core's
// advancer container runs the gauge and its inputter container the
// battle's one input node. Frame thread only.

#include <cstdint>
#include <memory>

#include "base/driver/advancer.h"
#include "base/string.h"
#include "core/draw_bone.h"
#include "core/inputter.h"
#include "platform/win32_types.h"

namespace tavrin::core {
class core_t;
}
namespace tavrin::graphic {
struct view_t;
}
namespace tavrin::widget {
class font_text_t;
class image_box_t;
class image_gauge_t;
}  // namespace tavrin::widget

namespace tavrin::Interface {

class battle_actor_t;
class implement_t;

// The colours of the footer's text.
inline constexpr std::uint32_t kFooterWhite = 0xFFFFFFFFu;
inline constexpr std::uint32_t kFooterHighlight = 0xFFFF952Bu;
// The draw-sort keys of a footer, and of the footer of an actor with its
// footer option.
inline constexpr std::int32_t kFooterPriority = 0x7fff8001;
inline constexpr std::int32_t kFooterOptionPriority = 0x7fff8002;

// What the footers read of the screen and the player's settings, handed in
// by the actors port's installation: the view the scene is drawn with, the
// screen scale, the letterboxed content rectangle (window pixels), the
// "BtlTextVisible" option and the fast-forward key. A null pointer reads
// as no view (nothing is projected: footers stay transparent), scale 1, no
// letterbox, the option off and the key up.
struct footer_env_t {
    const tavrin::graphic::view_t* view = nullptr;
    const double* screen_scale = nullptr;
    const RECT* content = nullptr;
    const std::int32_t* text_visible = nullptr;
    bool (*skip_held)() = nullptr;

    double scale() const { return screen_scale != nullptr ? *screen_scale : 1.0; }
};

// The battle's show condition, taken at every input step: the option is
// on, the fast-forward key is held or a show holder lives.
class footer_input_t final : public tavrin::inputter::node_t {
public:
    footer_input_t(std::weak_ptr<implement_t> presentation, const footer_env_t& env)
        : presentation_(std::move(presentation)), env_(env) {}

    void input(tavrin::inputter::state_t& state) override;
    // The same, outside an input step.
    void refresh();

    bool pressed = false;

private:
    std::weak_ptr<implement_t> presentation_;
    footer_env_t env_;
};

// The battle's input node: the live one, else a new one that joins the
// core's inputter container.
std::shared_ptr<footer_input_t> footer_input_of(implement_t& presentation, const footer_env_t& env);

// The image ids (image table) of a gauge's frame and bar by kind: 8; 9..11;
// 12; 13; any other; normal or highlighted.
struct footer_images_t {
    std::int32_t frame;
    std::int32_t bar;
};
footer_images_t footer_gauge_images(std::int32_t kind, bool highlight);

// The percentage of `value` of `maximum` as set_hp takes it: the maximum at
// least 1 (NaN: 1), the value 0 below 1 (NaN: 0) and at most the maximum,
// value x 100 / maximum toward zero, saturated to 32 bits.
std::int32_t footer_percentage(double maximum, double value);
// The number shown beside the gauge: 0 when the value is below 1 (NaN: 0),
// else its whole part between 1 and the whole part of the maximum (at
// least 1), saturated.
std::int32_t footer_number(double maximum, double value);
// True when the two texts differ in a code unit up to their terminating
// zero; a null or empty text is the empty text.
bool footer_texts_differ(const basic_string_t<char16_t>& a, const basic_string_t<char16_t>& b);

class footer_t final : public tavrin::draw::has_children_t,
                       public std::enable_shared_from_this<footer_t> {
public:
    // A drawer of the footer: the text or the gauge.
    class drawer_t {
    public:
        virtual ~drawer_t() = default;
        virtual bool is_shown() const = 0;
        // Drops the widgets.
        virtual void hide() = 0;
        // `shown_kind` 0 hides; otherwise the widgets are made when missing
        // and brought up to date. True when widgets were made.
        virtual bool prepare(footer_t& footer, std::int32_t shown_kind) = 0;
        bool dirty = true;
    };

    class text_t final : public drawer_t {
    public:
        bool is_shown() const override { return widget != nullptr; }
        void hide() override { widget.reset(); }
        bool prepare(footer_t& footer, std::int32_t shown_kind) override;

        std::shared_ptr<tavrin::widget::font_text_t> widget;
        basic_string_t<char16_t> text;
        std::uint32_t colour = kFooterWhite;
        bool small = false;
    };

    class hp_t final : public drawer_t, public tavrin::advancer::node_t {
    public:
        // A gauge that starts on `percentage`.
        hp_t(bool highlight, std::int32_t percentage);

        bool is_shown() const override { return frame != nullptr || bar != nullptr; }
        void hide() override;
        bool prepare(footer_t& footer, std::int32_t shown_kind) override;
        // The gauge runs toward `percentage` from where it is.
        void set_target(std::int32_t percentage);
        // One running step of `dt` seconds.
        void step(double dt);
        void advance(const tavrin::advancer::state_t& state) override;

        std::int32_t target = INT32_MIN;
        double current;
        bool running = false;
        bool highlight = false;
        std::shared_ptr<tavrin::widget::image_box_t> frame;
        std::shared_ptr<tavrin::widget::image_gauge_t> bar;
    };

    // Whether a switch shows its drawer: it follows the input node (when it
    // has one) and, for kind 2, bit 5 of the display flags.
    struct switch_t {
        bool on = false;
        std::shared_ptr<footer_input_t> input;
        bool bit5 = false;
    };

    // The footer of `actor` in `kind` (the marker's category), on the
    // presentation's core and input node; it joins the core's draw
    // container.
    footer_t(const std::shared_ptr<battle_actor_t>& actor, std::int32_t kind, implement_t& state,
             const footer_env_t& env);

    // Makes the text drawer, or changes it when the text, `small` or the
    // colour differ (it is then dirty).
    void set_text(const basic_string_t<char16_t>& text, bool small, std::uint32_t colour);
    // The hit points: nothing when `row_flags` has 0x10; else the gauge
    // runs toward the new percentage (a new gauge starts on it) and, with a
    // number, the text shows it.
    void set_hp(std::uint8_t row_flags, std::int32_t highlight, double maximum, double value);
    // Drops the gauge drawer.
    void drop_hp();

    // The per-frame update: the hold of the gauge, both switches, and the
    // placing at the actor's feet (draw-sort key, translation, opacity).
    void update();
    void on_prepare(const tavrin::draw::context_t& own,
                    const tavrin::draw::context_t& parent) override;

    double screen_scale() const { return env_.scale(); }

    // Stably: other widgets first, then image gauges, then font texts.
    void sort_children();

    std::weak_ptr<battle_actor_t> actor;
    std::int32_t kind;
    bool has_gauge;
    bool has_number;
    bool flag_kind;
    std::int32_t last_x = 0;
    std::int32_t last_y = 0;
    std::shared_ptr<footer_input_t> input;
    switch_t text_switch;
    switch_t gauge_switch;
    std::shared_ptr<text_t> text;
    std::shared_ptr<hp_t> hp;
    bool gauge_held = false;
    tavrin::core::core_t* core;

private:
    bool evaluate(switch_t& sw, drawer_t* drawer);
    void take_up_holds();
    void place_at(battle_actor_t& owner);

    // The presentation's display flags (0 once it is gone).
    std::int32_t display_flags() const;

    std::weak_ptr<implement_t> state_;
    footer_env_t env_;
    // The hide-holder calls this footer has seen.
    std::uint32_t holds_seen_;
};

}  // namespace tavrin::Interface
