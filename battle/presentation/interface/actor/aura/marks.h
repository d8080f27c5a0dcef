#pragma once

// The flipping marks above a battle actor: the condition mark shows one
// icon per status condition of the unit, the emotion mark an expression
// symbol. Both show one image of a sorted list at a time, the next every
// half second when there are several, placed on the screen by projecting
// the actor and scaled with the actor's size on the screen.
//
// The owner (the actor's condition pointer, the angry aura) holds the mark;
// the mode core's draw and advancer containers hold it weakly. Made by
// pre-shared creation. Frame thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/driver/advancer.h"
#include "base/driver/pre_shared.h"
#include "base/math/d3dx_math.h"
#include "battle/presentation/interface/actor/aura/aura_env.h"
#include "core/draw_bone.h"

namespace tavrin::core {
class core_t;
}
namespace tavrin::widget {
class image_box_t;
}

namespace tavrin::Interface {

class battle_actor_t;

// The draw-sort key of every mark (with the head's depth).
inline constexpr std::int32_t kMarkPriority = 0x7fff8000;
// Seconds each image of a list of several is shown.
inline constexpr double kMarkFlip = 0.5;

class patapata_images_t
    : public tavrin::advancer::node_t,
      public tavrin::draw::has_children_t,
      public tavrin::pre_shared::enable_pre_shared_from_this<patapata_images_t> {
public:
    // Joins the core's draw and advancer containers.
    patapata_images_t(const std::shared_ptr<patapata_images_t>& self, tavrin::core::core_t* core,
                      battle_actor_t& actor, std::shared_ptr<const aura_env_t> env);
    ~patapata_images_t() override;

    // remaining -= dt while the step runs; at or below 0, next.
    void advance(const tavrin::advancer::state_t& state) override;
    // The mark's scale from the projected width of five world units.
    virtual float scale_of(float width) = 0;
    // The offset from the actor's ground point, virtual pixels.
    virtual D3DXVECTOR2 offset_of(float scale, float height) = 0;
    // Shows the next image.
    virtual void next() = 0;

    // Places the mark over the actor (see the comment in marks.cpp), then
    // prepares the image.
    void on_prepare(const tavrin::draw::context_t& own,
                    const tavrin::draw::context_t& parent) override;

    std::weak_ptr<battle_actor_t> actor;
    // Seconds to the next image; +infinity: never.
    double remaining;
    std::shared_ptr<tavrin::widget::image_box_t> image;
    // The last placement: window pixels, scale and the actor's height; a
    // change of any rebuilds the transform.
    std::int32_t last_x = 0;
    std::int32_t last_y = 0;
    float last_scale = 0.0f;
    float last_height = 0.0f;
    tavrin::core::core_t* core;

protected:
    // A new image box of `id` at (0, 0), opacity 1, scale 1, in place of
    // the shown one.
    void show_image(std::int32_t id);
    double screen_scale() const { return env_->scale(); }

private:
    void place(const battle_actor_t& owner);

    std::shared_ptr<const aura_env_t> env_;
    bool placed_ = false;
    // False while the placement gave no number (the transform is left).
    bool drawable_ = true;
};

// A mark over a sorted list of image ids without duplicates.
class image_list_mark_t : public patapata_images_t {
public:
    image_list_mark_t(const std::shared_ptr<image_list_mark_t>& self, tavrin::core::core_t* core,
                      battle_actor_t& actor, std::shared_ptr<const aura_env_t> env,
                      std::vector<std::int32_t> ids);

    // One id: itself again, never to change; else the next greater id than
    // `current`, wrapping to the first, for half a second. Nothing on an
    // empty list.
    void next() override;
    // The list becomes `ids` (sorted, without duplicates); next at once
    // when the mark showed a single image or its image left the list.
    void replace(std::vector<std::int32_t> ids);

    std::vector<std::int32_t> images;
    std::int32_t current = 0;
};

class conditions_t final : public image_list_mark_t {
public:
    conditions_t(const std::shared_ptr<conditions_t>& self, tavrin::core::core_t* core,
                 battle_actor_t& actor, std::shared_ptr<const aura_env_t> env,
                 std::vector<std::int32_t> ids)
        : image_list_mark_t(self, core, actor, std::move(env), std::move(ids)) {}

    // width x 0.0078125 / (S x 1.25).
    float scale_of(float width) override;
    // (scale x 50, -height x scale x 22.5): right of the ground point.
    D3DXVECTOR2 offset_of(float scale, float height) override;
};

class manpu_t final : public image_list_mark_t {
public:
    manpu_t(const std::shared_ptr<manpu_t>& self, tavrin::core::core_t* core, battle_actor_t& actor,
            std::shared_ptr<const aura_env_t> env, std::vector<std::int32_t> ids, float size)
        : image_list_mark_t(self, core, actor, std::move(env), std::move(ids)), size(size) {}

    // unit = size / 80; unit x width / (S x 1.25).
    float scale_of(float width) override;
    // With f = scale / (unit x 96): (f x -35, -height x f x 22.5): left of
    // the ground point.
    D3DXVECTOR2 offset_of(float scale, float height) override;

    float size;
    float unit = 0.0f;
};

// The marks (pre-shared creation); null without a core or with an empty
// list.
std::shared_ptr<conditions_t> make_conditions(tavrin::core::core_t* core, battle_actor_t& actor,
                                              std::vector<std::int32_t> ids,
                                              std::shared_ptr<const aura_env_t> env);
std::shared_ptr<manpu_t> make_manpu(tavrin::core::core_t* core, battle_actor_t& actor,
                                    std::vector<std::int32_t> ids, float size,
                                    std::shared_ptr<const aura_env_t> env);

}  // namespace tavrin::Interface
