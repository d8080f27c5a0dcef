#pragma once

// The motion commands under test: the actor world of the actor tests (real
// actors and puppets over a recording holder) on a 10 x 10 floor, with a
// registry that finds those actors, puppets advanced by the battle's core,
// holders that can be copied, and an effect runtime that writes down the
// smoke it is asked for. Steps run as the mode core runs them: one step,
// then near-zero steps while a node asked for one.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../actor_world.h"
#include "base/driver/driver.h"
#include "battle/presentation/interface/actor/motion_cmd/makers.h"
#include "core/core.h"
#include "device/effect_runtime_fake.h"
#include "puppet/common/locater.h"
#include "tlib/floor_cells.h"
#include "tools/battle_kit/recording/recording_actors.h"

namespace motion_testing {

using namespace actor_testing;
namespace mc = tavrin::Interface::motion_cmd;

// Named points of the figures, by frame name: where each is now.
using points_t = std::map<std::string, std::function<D3DXVECTOR3()>>;

// A named point that reports where its function says.
class PointLocater : public tavrin::puppet::locater_t {
public:
    explicit PointLocater(std::function<D3DXVECTOR3()> where) : where_(std::move(where)) {}
    const D3DXMATRIX* world_matrix() override {
        const D3DXVECTOR3 p = where_();
        D3DXMatrixTranslation(&matrix_, p.x, p.y, p.z);
        return &matrix_;
    }
    const D3DXVECTOR3* position() override {
        position_ = where_();
        return &position_;
    }
    const D3DXVECTOR3* direction() override { return &direction_; }
    const D3DXVECTOR3* scale() override { return &scale_; }
    const D3DXQUATERNION* rotation() override { return &rotation_; }
    const D3DXVECTOR3* translation() override { return position(); }
    bool decompose(D3DXVECTOR3& scale, D3DXQUATERNION& rotation,
                   D3DXVECTOR3& translation) override {
        scale = scale_;
        rotation = rotation_;
        translation = where_();
        return true;
    }
    std::unique_ptr<locater_t> copy() override { return std::make_unique<PointLocater>(where_); }

private:
    std::function<D3DXVECTOR3()> where_;
    D3DXMATRIX matrix_;
    D3DXVECTOR3 position_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 direction_{0.0f, 0.0f, -1.0f};
    D3DXVECTOR3 scale_{1.0f, 1.0f, 1.0f};
    D3DXQUATERNION rotation_{0.0f, 0.0f, 0.0f, 1.0f};
};

// A holder that can be copied (for after-images) and knows the world's
// named points.
class CopyableHolder : public TestHolder {
public:
    CopyableHolder(const std::map<std::string, double>& lengths, const points_t& points)
        : TestHolder(lengths), lengths_(lengths), points_(points) {}
    std::unique_ptr<tavrin::puppet::holder_t> clone() override {
        return std::make_unique<CopyableHolder>(lengths_, points_);
    }
    std::unique_ptr<tavrin::puppet::locater_t> locater(const std::shared_ptr<const void>&,
                                                       const basic_string_t<char>& name) override {
        const auto found = points_.find(std::string(name.view()));
        if (found == points_.end())
            return {};
        return std::make_unique<PointLocater>(found->second);
    }

private:
    const std::map<std::string, double>& lengths_;
    const points_t& points_;
};

// One grey smoke puff asked for.
struct puff_t {
    std::string name;
    float size = 0.0f;
    float position[3] = {0.0f, 0.0f, 0.0f};
    std::uint8_t group2 = 0;
};

class SmokeEffects : public effect_testing::quiet_effects_t {
public:
    bool spawn_named(std::string_view name, const tavrin::effect::named_spawn_t& args) override {
        puff_t puff;
        puff.name = std::string(name);
        puff.size = args.size;
        for (int i = 0; i < 3; ++i)
            puff.position[i] = args.position[i];
        puff.group2 = group2_;
        puffs.push_back(puff);
        return true;
    }
    std::vector<puff_t> puffs;
};

// The kit's actors port, whose registry holds the world's real actors.
class RealActors : public battle_kit::recording_actors_t {
public:
    RealActors(tavrin::Interface::implement_t& state, battle_kit::recorder_t& recorder,
               std::map<unit_t, std::shared_ptr<battle_actor_t>>& actors)
        : recording_actors_t(state, recorder), actors_(actors) {}
    std::shared_ptr<actor_t> find_actor(unit_t unit) override {
        const auto it = actors_.find(unit);
        return it == actors_.end() ? nullptr : it->second;
    }

private:
    std::map<unit_t, std::shared_ptr<battle_actor_t>>& actors_;
};

class MotionWorld : public ActorWorld {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    MotionWorld() : saved_size_(tavrin::stratum::floor_size) {
        tavrin::stratum::floor_size = {10, 10, 100};
        system.holder_makers.model = [this](const tavrin::puppet::model_holder_request_t&) {
            return Copyable();
        };
        system.holder_makers.sprite = [this](const tavrin::puppet::sprite_holder_request_t&) {
            return Copyable();
        };
        system.effects = [this]() -> tavrin::effect::runtime_port_t& { return smoke; };
        lengths["RUN"] = 0.8;
        harness.drop_facade();
        tavrin::Interface::port_makers_t makers = harness.kit().makers();
        makers.actors = &maker_;
        harness.build_facade(makers);
        scene.nodes = &harness.core().advancers();
        // 'S' rows: sprites that can be copied. Row 2 fits its runs; row 3's
        // figure has named points.
        Rows({{.id = 1, .kind = 'S', .number = 1, .shadow = 3.0f, .depth = 0.5f},
              {.id = 2, .kind = 'S', .number = 2, .flags = kActorFittedRuns},
              {.id = 3, .kind = 'S', .number = 3}});
    }
    ~MotionWorld() {
        actors.clear();
        tavrin::stratum::floor_size = saved_size_;
    }

    // The actor of `unit` for `row` at `cell`, in the registry.
    battle_actor_t& Add(unit_t unit, grid_cell_t cell, std::int32_t row = 1) {
        unit_actor_init_t init(unit, row, 6, 50.0, true, cell);
        auto actor = Make(init);
        actors[unit] = actor;
        return *actor;
    }

    // Starts `node` in the facade's sub container; the returned node runs
    // after it.
    node_ptr Push(const node_ptr& node) { return harness.state().sub_container()->push(node); }

    // One frame of `dt` as the core runs it: the step, then near-zero steps
    // while a node asks for one. Returns the near-zero steps run.
    int Frame(double dt = kFrame) {
        harness.step(dt);
        int again = 0;
        while (harness.core().again && again < 16) {
            harness.core().again = false;
            harness.step(tavrin::core::kTinyStep);
            ++again;
        }
        return again;
    }

    tavrin::core::core_t& Core() { return harness.core(); }
    tavrin::Interface::implement_t* State() { return &harness.state(); }

    std::map<unit_t, std::shared_ptr<battle_actor_t>> actors;
    SmokeEffects smoke;
    points_t points;

private:
    class Maker : public tavrin::Interface::port_maker_t<tavrin::Interface::actors_port_t> {
    public:
        explicit Maker(MotionWorld& world) : world_(world) {}
        std::unique_ptr<tavrin::Interface::actors_port_t> make(
            tavrin::Interface::implement_t& state) override {
            return std::make_unique<RealActors>(state, world_.harness.recorder(), world_.actors);
        }

    private:
        MotionWorld& world_;
    };

    std::unique_ptr<tavrin::puppet::holder_t> Copyable() {
        return std::make_unique<CopyableHolder>(lengths, points);
    }

    tavrin::stratum::floor_size_t saved_size_;
    Maker maker_{*this};
};

}  // namespace motion_testing
