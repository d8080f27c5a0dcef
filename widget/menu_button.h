#pragma once

// The auxiliary buttons of the menu widget (close, page left, page right):
// a picture per state drawn on the list's frame, a hit rectangle, and a
// pointer rule through exchangeable traits. Page buttons repeat while held:
// first after the input device's key-repeat delay, then every repeat
// interval. User-interface thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "base/math/d3dx_math.h"
#include "menu/menu2/grid_menu.h"
#include "widget/widget_base.h"

namespace tavrin {
struct imageinf_t;
}
namespace tavrin::graphic {
class file_texture_t;
}

namespace tavrin::widget::menu {

class aux_button_t {
public:
    enum state_t : std::int32_t { normal = 0, hover = 1, pressed = 2, pressed_outside = 3 };

    struct hold_result_t {
        bool fire = false;
        bool repeating = false;
    };

    // The button's behaviour and anchor; the button mirrors its state into
    // the stored value.
    class traits_t {
    public:
        virtual ~traits_t() = default;
        // The point of the frame rectangle the offsets start from.
        virtual D3DXVECTOR2 anchor(menu2::CMenu2& list, const menu2::SRectF& frame) const = 0;
        virtual void press(double now) = 0;
        virtual hold_result_t hold(bool still_pressed, double now) = 0;
        virtual bool release(bool inside) = 0;
        virtual void reset() = 0;
        virtual void set_stored(std::int32_t value) = 0;
        virtual std::int32_t stored() const = 0;
    };

    // Fires once on a release inside; holding never fires.
    class single_traits_t : public traits_t {
    public:
        void press(double) override {}
        hold_result_t hold(bool, double) override { return {}; }
        bool release(bool inside) override { return inside; }
        void reset() override {}
        void set_stored(std::int32_t) override {}
        std::int32_t stored() const override { return -1; }
    };
    // The frame's top-right corner, raised to the heading row's top when
    // the list shows a heading.
    class close_traits_t : public single_traits_t {
    public:
        D3DXVECTOR2 anchor(menu2::CMenu2& list, const menu2::SRectF& frame) const override;
    };

    // Fires after the key-repeat delay, then every repeat interval; a
    // release inside fires only when no repeat has fired.
    class repeatable_traits_t : public traits_t {
    public:
        struct storage_t {
            virtual ~storage_t() = default;
            std::int32_t stored = -1;
            double next = std::numeric_limits<double>::infinity();
            bool repeating = false;
        };
        repeatable_traits_t() : storage(std::make_shared<storage_t>()) {}
        void press(double now) override;
        hold_result_t hold(bool still_pressed, double now) override;
        bool release(bool inside) override;
        void reset() override;
        void set_stored(std::int32_t value) override { storage->stored = value; }
        std::int32_t stored() const override { return storage->stored; }
        std::shared_ptr<storage_t> storage;
    };
    // The frame's left edge at its rounded vertical middle.
    class left_traits_t : public repeatable_traits_t {
    public:
        D3DXVECTOR2 anchor(menu2::CMenu2& list, const menu2::SRectF& frame) const override;
    };
    // The frame's right edge at its rounded vertical middle.
    class right_traits_t : public repeatable_traits_t {
    public:
        D3DXVECTOR2 anchor(menu2::CMenu2& list, const menu2::SRectF& frame) const override;
    };

    struct image_t {
        std::int32_t id = -1;
        const imageinf_t* record = nullptr;
        std::shared_ptr<graphic::file_texture_t> texture;
        bool complete() const { return record && texture; }
    };

    // `images`: normal, hover, pressed (disabled uses normal). Offsets in
    // virtual units from the anchor: left, top, right, bottom.
    aux_button_t(std::unique_ptr<traits_t> traits, const std::array<image_t, 3>& images,
                 const std::array<float, 4>& offsets);

    // The quad: the anchor plus the offsets times the display scale,
    // shifted by -0.5; it is also the hit rectangle.
    void place(menu2::CMenu2& list);
    // One step of pointer handling at `point` with the button `down`; true
    // when the button fires.
    bool handle_pointer(D3DXVECTOR2 point, bool down, double now);
    void set_state(std::int32_t s);
    std::int32_t state() const { return state_; }
    // The image for the current state: a state without a complete image
    // falls back (pressed to hover, then normal; others to normal).
    const image_t* current_image() const;
    // Draws the current image; while hovered or pressed inside, holds a
    // request for pointer shape 2.
    void draw();
    bool shape_requested() const { return static_cast<bool>(shape_request_); }

    std::unique_ptr<traits_t> traits;
    std::array<image_t, 4> images;  // normal, hover, pressed, disabled
    std::array<float, 4> offsets;
    menu2::SRectF quad{};
    D3DXVECTOR2 anchor{0.0f, 0.0f};
    std::int32_t last_drawn_state = -1;

private:
    std::int32_t state_ = normal;
    bool held_ = false;
    std::shared_ptr<std::int32_t> shape_request_;
};

}  // namespace tavrin::widget::menu
