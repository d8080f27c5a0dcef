#pragma once

// The auras and marks under test: the program's actors port over the actor
// world's rows and puppets, with an aura environment of the test's own: a
// recording effect runtime (named spawns with the group-2 flag at the time,
// effects by number that write down what is asked of them), the
// single-effect rows written by the table builder, an identity view over a
// 1280 x 720 viewport, and steps of 1/60 s on the kit's step harness.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../actor_world.h"
#include "battle/presentation/interface/actor/aura/auras.h"
#include "battle/presentation/interface/actor/aura/marks.h"
#include "battle/presentation/interface/actor/port/actor_port.h"
#include "device/effect_runtime_fake.h"
#include "device/texture/view_snapshot.h"
#include "tools/battle_kit/recording/kit.h"

namespace aura_testing {

using namespace actor_testing;

inline constexpr double kStep = 1.0 / 60.0;

// What a handed-back effect was asked, and whether the registry lists it.
struct effect_state_t {
    bool registered = true;
    std::vector<std::string> log;
};

class RecordedEffect final : public tavrin::effect::port_effect_t {
public:
    explicit RecordedEffect(std::shared_ptr<effect_state_t> state) : state_(std::move(state)) {}
    ~RecordedEffect() override { state_->log.push_back(kept_ ? "deleted" : "dropped"); }

    void activate(std::int32_t) override { state_->log.push_back("activate"); }
    void set_keep(bool keep) override { kept_ = keep; }
    bool registered() const override { return state_->registered; }
    void set_position(const float p[3]) override {
        state_->log.push_back("position " + std::to_string(p[0]) + " " + std::to_string(p[1]) +
                              " " + std::to_string(p[2]));
    }
    void set_scale(float scale) override {
        state_->log.push_back("scale " + std::to_string(scale));
    }
    void set_colour(std::uint32_t) override {}
    void set_alpha(std::int32_t alpha) override {
        state_->log.push_back("alpha " + std::to_string(alpha));
    }
    bool step(double dt) override {
        state_->log.push_back("step " + std::to_string(dt));
        return steps_left_-- > 0;
    }

    int steps_left_ = 1000;

private:
    std::shared_ptr<effect_state_t> state_;
    bool kept_ = false;
};

// One named spawn: its name, arguments and the group-2 flag at the time.
struct spawn_t {
    std::string name;
    tavrin::effect::named_spawn_t args;
    std::uint8_t group2;
};

class AuraRuntime final : public effect_testing::quiet_effects_t {
public:
    bool spawn_named(std::string_view name, const tavrin::effect::named_spawn_t& args) override {
        spawns.push_back({std::string(name), args, group2_});
        return true;
    }
    tavrin::effect::spawned_effect_t spawn(const tavrin::effect::EffectRequest& request) override {
        requests.push_back(request);
        request_group2.push_back(group2_);
        if (!hand_back)
            return nullptr;
        auto made = std::make_unique<RecordedEffect>(effect);
        effect->registered = registry_takes;
        return made;
    }

    std::vector<spawn_t> spawns;
    std::vector<tavrin::effect::EffectRequest> requests;
    std::vector<std::uint8_t> request_group2;
    bool hand_back = true;
    bool registry_takes = true;
    std::shared_ptr<effect_state_t> effect = std::make_shared<effect_state_t>();
};

class AuraWorld {
public:
    // Row 1 a sprite whose half width is 1 cell (radius 5 at scale 1),
    // row 2 one with a half width of 2 cells.
    explicit AuraWorld(const std::vector<screen_kit::actor_row_t>& rows = {
                           {.id = 1, .kind = 'S', .number = 1, .width = 1.0f, .height = 2.0f},
                           {.id = 2, .kind = 'S', .number = 2, .width = 2.0f}}) {
        view.viewport = {0, 0, 1280, 720, 0.0f, 1.0f};
        D3DXMatrixIdentity(&view.view);
        D3DXMatrixIdentity(&view.projection);
        world.Rows(rows);
        world.harness.drop_facade();
        tavrin::Interface::port_makers_t makers = world.harness.kit().makers();
        makers.actors = &maker_;
        world.harness.build_facade(makers);
        state().actor_yaw = world.yaw;
    }

    void SinglyRows(const std::vector<screen_kit::singly_row_t>& rows) {
        const std::vector<std::uint8_t> bytes = screen_kit::singly_table(rows);
        world.tree.Write("data/btSingly.dat", std::string(bytes.begin(), bytes.end()));
        world.tables->singly.invalidate();
    }

    implement_t& state() { return world.harness.state(); }
    actors_port_t& port() { return *state().actors(); }

    // A unit's actor at cell (3, 4); `prewarm` as its init record says.
    std::shared_ptr<battle_actor_t> Add(unit_t unit, std::int32_t actor_id, bool prewarm = true) {
        auto init =
            std::make_shared<unit_actor_init_t>(unit, actor_id, 6, 50.0, true, grid_cell_t{3, 4});
        init->prewarm = prewarm;
        return std::dynamic_pointer_cast<battle_actor_t>(state().add_actor(init));
    }
    void Steps(int count) {
        for (int i = 0; i < count; ++i)
            world.harness.step(kStep, true);
    }
    // The steps (1-based) on which a named spawn happened over `count`
    // steps.
    std::vector<int> SpawnSteps(int count) {
        std::vector<int> at;
        for (int i = 1; i <= count; ++i) {
            const std::size_t before = runtime.spawns.size();
            Steps(1);
            if (runtime.spawns.size() != before)
                at.push_back(i);
        }
        return at;
    }

    AuraRuntime runtime;
    tavrin::graphic::view_t view;
    double screen_scale = 1.0;
    RECT content{0, 0, 1280, 720};
    // The pull toward the camera: none unless a test sets it.
    std::function<bool(D3DXVECTOR3&, float&, float)> pull;
    ActorWorld world;

    aura_env_t Env() {
        aura_env_t env;
        env.effects = &runtime;
        env.singly = &world.tables->singly;
        env.pull = [this](D3DXVECTOR3& p, float& f, float d) {
            return pull ? pull(p, f, d) : false;
        };
        env.view = &view;
        env.screen_scale = &screen_scale;
        env.content = &content;
        return env;
    }

private:
    class maker_t : public port_maker_t<actors_port_t> {
    public:
        explicit maker_t(AuraWorld& owner) : owner_(owner) {}
        std::unique_ptr<actors_port_t> make(implement_t& state) override {
            return std::make_unique<battle_actors_t>(
                state, owner_.world.system, owner_.world.tables->actor, actor_cb::screen_view_t{},
                footer_env_t{}, owner_.Env());
        }

    private:
        AuraWorld& owner_;
    };
    maker_t maker_{*this};
};

}  // namespace aura_testing
