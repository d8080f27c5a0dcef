#pragma once

// Motions of several phases or bound to another object: the step out and
// back, the move with a hop or a trail of dust, the go-hold-return, the
// attachment to another actor and the growth with height.

#include <cstdint>
#include <memory>

#include "battle/presentation/interface/actor/motion_cmd/motion_command.h"

namespace tavrin::puppet {
class locater_t;
}

namespace tavrin::Interface {

// The shape of a step: how high and how long out and back, when the return
// begins, how far, and where it ends.
struct step_shape_t {
    // Where and how the step ends (null: back home, facing unchanged).
    const step_final_t* final_record = nullptr;
    float out_height = 0.0f;  // h1
    double out_time = 0.0;    // t1
    // Seconds from the start until the return begins (t3).
    double return_start = 0.0;
    double back_time = 0.0;  // t2
    // The warp executor whose scale node the step holds while it runs.
    std::shared_ptr<void> warp;
    float distance = 1.0f;
    float back_height = 0.0f;  // h2
};

class step_t : public motion_command_t {
public:
    // `home` and `target` are floor points in cell units; `target` null:
    // home + (cos a, sin a) x distance with a = angle - pi / 2.
    step_t(implement_t* state, unit_t unit, floor_point_t home, float angle,
           const floor_point_t* target, const step_shape_t& shape);

    const D3DXVECTOR3& home() const { return home_; }
    const D3DXVECTOR3& target() const { return target_; }
    double out_time() const { return t1_; }
    double back_time() const { return t2_; }
    double return_start() const { return t3_; }
    float out_height() const { return h1_; }
    float back_height() const { return h2_; }

protected:
    void step(battle_actor_t& actor, double dt) override;
    void on_actor_finish(battle_actor_t* actor) override;

private:
    void end(battle_actor_t& actor);

    D3DXVECTOR3 home_;
    D3DXVECTOR3 target_;
    D3DXVECTOR3 start_;
    bool has_final_ = false;
    step_final_t final_;
    float h1_;
    float h2_;
    double t1_;
    double t2_;
    double t3_;
    double e1_ = 0.0;
    double e2_ = 0.0;
    arc_t out_arc_;
    arc_t back_arc_;
    std::shared_ptr<void> warp_;
    // The warp's scale node for this actor (made by the warp presentation).
    std::shared_ptr<void> scale_node_;
    std::shared_ptr<int> token_;
    bool begun_ = false;
};

class move2_t : public motion_command_t {
public:
    static constexpr double kDustInterval = 0.025;

    move2_t(implement_t* state, unit_t unit, grid_cell_t to, std::int32_t direction,
            double duration, bool dust, float apex);

protected:
    void step(battle_actor_t& actor, double dt) override;

private:
    D3DXVECTOR3 start_;
    D3DXVECTOR3 destination_;
    double elapsed_ = 0.0;
    double duration_;
    arc_t arc_;
    bool hop_;
    bool dust_;
    double dust_timer_ = kDustInterval;
    std::int32_t direction_;
    bool begun_ = false;
};

class recipro_t : public motion_command_t {
public:
    recipro_t(implement_t* state, unit_t unit, grid_cell_t home, floor_point_t target, double go,
              double hold, double back);

    // 1 go, 2 hold, 3 return, 4 done.
    std::int32_t phase() const { return phase_; }

protected:
    void step(battle_actor_t& actor, double dt) override;

private:
    D3DXVECTOR3 start_;
    double go_;
    D3DXVECTOR3 target_;
    double hold_end_;
    D3DXVECTOR3 home_;
    double end_;
    std::int32_t phase_ = 1;
    double elapsed_ = 0.0;
    bool begun_ = false;
};

class dynamic_t : public motion_command_t {
public:
    dynamic_t(implement_t* state, unit_t unit, unit_t other, std::int32_t point, double duration,
              float arc_height);
    ~dynamic_t() override;

protected:
    void on_actor_start(battle_actor_t& actor) override;
    void step(battle_actor_t& actor, double dt) override;

private:
    void build_arc();

    unit_t other_unit_;
    std::int32_t point_;
    std::weak_ptr<battle_actor_t> other_;
    std::unique_ptr<puppet::locater_t> point_a_;
    std::unique_ptr<puppet::locater_t> point_b_;
    double elapsed_ = 0.0;
    double duration_;
    float arc_height_;
    D3DXVECTOR3 start_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 target_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 offset_{0.0f, 0.0f, 0.0f};
    arc_t arc_;
};

class hiscale_t : public motion_command_t {
public:
    hiscale_t(implement_t* state, unit_t unit, std::weak_ptr<const void> watched, float height,
              float maximum);

protected:
    void step(battle_actor_t& actor, double dt) override;

private:
    std::weak_ptr<const void> watched_;
    float root_height_;
    float maximum_;
};

}  // namespace tavrin::Interface
