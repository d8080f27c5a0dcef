#pragma once

// The bases of the HUD's panels. A widgets drawer is a draw node with
// children in the battle core's draw container: its widgets draw with its
// transform and opacity, so the panel moves and fades as one. A movable
// drawer slides to new positions, slowing as it nears them, and may remove
// itself on arrival. Panels that the HUD's dimming overlay fades implement
// has_update_loss_t.
//
// Made through pre-shared creation (base/driver/pre_shared.h). Frame thread only.

#include <cstdint>
#include <memory>

#include "base/driver/advancer.h"
#include "base/driver/pre_shared.h"
#include "base/driver/suicider.h"
#include "base/math/d3dx_math.h"
#include "core/draw_bone.h"

namespace tavrin::core {
class core_t;
}

namespace tavrin::Interface {

// The bone of a panel part at (x, y): the shared identity at (0, 0),
// otherwise a matrix of its own.
std::shared_ptr<const D3DXMATRIXA16> make_translation_bone(float x, float y);

class widgets_drawer_t : public tavrin::draw::has_children_t,
                         public tavrin::pre_shared::enable_pre_shared_from_this<widgets_drawer_t> {
public:
    // Depth 0; pushed into `core`'s draw container.
    widgets_drawer_t(const std::shared_ptr<widgets_drawer_t>& self, tavrin::core::core_t& core,
                     std::int32_t priority);
};

class movable_widgets_drawer_t : public widgets_drawer_t,
                                 public tavrin::advancer::node_t,
                                 public tavrin::suicider::node_t {
public:
    static constexpr std::int32_t kPriority = 0x7FFF800E;

    // The slide in progress: where the drawer is and where it goes.
    struct motion_t {
        double x = 0.0;
        double y = 0.0;
        double target_x = 0.0;
        double target_y = 0.0;
        bool remove = false;
    };

    // Placed at `start` (its transform the translation to it); registered
    // in `core`'s advancer container and owned by its suicider list.
    movable_widgets_drawer_t(const std::shared_ptr<movable_widgets_drawer_t>& self,
                             tavrin::core::core_t& core, D3DXVECTOR2 start);
    ~movable_widgets_drawer_t() override;

    // Starts, redirects or ends a slide to `target`. A jump puts the drawer
    // there at once (with `remove`, it leaves on its next running step). A
    // slide to where the drawer is already going, without `remove`, changes
    // nothing; otherwise a slide in progress keeps its point and takes the
    // new target and remove flag.
    void move_to(D3DXVECTOR2 target, bool jump, bool remove);
    // On running steps: within 1 pixel the drawer snaps onto the target,
    // ends the slide and, when the slide said so, removes itself; farther
    // away each axis moves by sign x min(|delta|, sqrt(|delta|) x dt x 50),
    // the transform following when a whole-number part changed.
    void advance(const tavrin::advancer::state_t& step) override;

    const D3DXVECTOR2& position() const { return position_; }
    const motion_t* motion() const { return motion_.get(); }

private:
    void place(double x, double y);

    std::unique_ptr<motion_t> motion_;
    D3DXVECTOR2 position_;
};

// Makes `widget` a child of `panel` (held weakly there) and hands it back.
template <class W>
std::shared_ptr<W> add_widget(widgets_drawer_t& panel, std::shared_ptr<W> widget) {
    panel.push_back(widget);
    return widget;
}

// The glyph after the ten digits of an image font, which the panels draw
// beside a number.
inline constexpr std::int32_t kNumberSeparatorGlyph = 10;

// A panel that the HUD's dimming overlay fades: the overlay writes the
// loss factor and calls update_loss when it changed; the panel multiplies
// its widgets' alphas by it.
class has_update_loss_t {
public:
    explicit has_update_loss_t(double loss = 1.0) : loss(loss) {}
    virtual ~has_update_loss_t() = default;

    virtual void update_loss() = 0;

    double loss;
};

}  // namespace tavrin::Interface
