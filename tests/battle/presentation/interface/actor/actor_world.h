#pragma once

// The battle actors under test: actor-table rows written by the table
// builder into a program folder of their own and read by a table of the
// test, real puppets over a holder that writes down what it is asked (the
// paths and effect requests its makers get, its plays and unlit requests),
// a presentation state from the battle kit, and the battle's yaw generator
// from a seed block.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/driver/advancer.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/marks_maker.h"
#include "battle/presentation/interface/aura.h"
#include "battle/presentation/interface/implement.h"
#include "battle/state/data/seed_block.h"
#include "device/render_container.h"
#include "gamedata/tables/tables.h"
#include "puppet/definitions.h"
#include "puppet/holder.h"
#include "puppet/puppet.h"
#include "puppet/system.h"
#include "support/file_tree.h"
#include "tools/battle_kit/step_harness.h"
#include "tools/screen_kit/table_rows.h"

namespace actor_testing {

using tavrin::basic_string_t;
using namespace tavrin::Interface;

// A holder whose animations and their lengths come from a table.
class TestHolder : public tavrin::puppet::holder_t {
public:
    explicit TestHolder(const std::map<std::string, double>& lengths) : lengths_(lengths) {}

    void collect_resources(std::vector<std::shared_ptr<void>>&) override {}
    void unlit_request(std::weak_ptr<void> request) override { unlit.push_back(request); }
    double anime_length(const basic_string_t<char>& name) override {
        const auto found = lengths_.find(std::string(name.view()));
        return found == lengths_.end() ? 0.0 : found->second;
    }
    double exact_anime_length(const basic_string_t<char>& name) override {
        return anime_length(name);
    }
    bool play(const basic_string_t<char>& name, double, bool) override { return Start(name); }
    bool play_from(const basic_string_t<char>& name, double, double) override {
        return Start(name);
    }
    bool play_passes(const basic_string_t<char>& name, double, double, std::int32_t) override {
        return Start(name);
    }
    void stop() override { playing = false; }
    void advance(double) override {}
    void set_transform(const tavrin::graphic::view_t*, const float (&)[3], const float (&)[2],
                       float, float, float, std::uint32_t) override {}
    void render(const tavrin::render::context_t&, std::uint32_t,
                tavrin::puppet::render_param_t&) override {}

    // Every animation started, in order.
    std::vector<std::string> plays;
    std::vector<std::weak_ptr<void>> unlit;

private:
    bool Start(const basic_string_t<char>& name) {
        plays.emplace_back(name.view());
        if (lengths_.count(std::string(name.view())) == 0)
            return false;
        playing = true;
        return true;
    }
    const std::map<std::string, double>& lengths_;
};

// A maker of auras and condition marks that writes down what it is asked
// and hands out auras that do nothing.
class RecordingMarks final : public marks_maker_t {
public:
    class QuietAura final : public aura_i {
    public:
        void update(double) override {}
    };

    std::shared_ptr<aura_i> make_aura(battle_actor_t&, const aura_t& params) override {
        auras.push_back(params);
        return std::make_shared<QuietAura>();
    }
    void show_conditions(battle_actor_t&, const std::vector<std::int32_t>& images) override {
        conditions.push_back(images);
    }

    std::vector<aura_t> auras;
    std::vector<std::vector<std::int32_t>> conditions;
};

class ActorWorld {
public:
    ActorWorld() {
        system.store = store;
        system.holder_makers.model = [this](const tavrin::puppet::model_holder_request_t& r) {
            made.push_back(u"M " + std::u16string(r.name.view()));
            return Holder();
        };
        system.holder_makers.sprite = [this](const tavrin::puppet::sprite_holder_request_t& r) {
            made.push_back(u"S " + std::u16string(r.name.view()));
            return Holder();
        };
        system.holder_makers.effect = [this](const tavrin::puppet::effect_request_t& r,
                                             tavrin::puppet::implement_t&) {
            effects.push_back(r);
            return Holder();
        };
    }

    // Writes the rows as "btActor" and reads them into a fresh table.
    void Rows(const std::vector<screen_kit::actor_row_t>& rows) {
        const std::vector<std::uint8_t> bytes = screen_kit::actor_table(rows);
        tree.Write("data/btActor.dat", std::string(bytes.begin(), bytes.end()));
        tables = std::make_unique<tavrin::info::game_tables_t>();
    }

    // The construction record of `init` for its row, with the battle's
    // parts of this world.
    actor_build_t Build(const unit_actor_init_t& init) {
        actor_build_t build =
            make_actor_build(&harness.state(), init, find_actorinf(tables->actor, init.actor_id));
        build.rows = &tables->actor;
        build.yaw_random = &yaw;
        build.puppets = &system;
        build.scene = &scene;
        build.marks = &marks;
        return build;
    }
    std::shared_ptr<battle_actor_t> Make(const unit_actor_init_t& init) {
        return make_actor(init, Build(init));
    }
    // An init record of unit 1 for row `actor_id` at cell (3, 4).
    static unit_actor_init_t Init(std::int32_t actor_id, std::int32_t category = 6) {
        return unit_actor_init_t(1, actor_id, category, 50.0, true, grid_cell_t{3, 4});
    }

    // The holder of an actor's puppet.
    static TestHolder& HolderOf(const battle_actor_t& actor) {
        return dynamic_cast<TestHolder&>(*actor.puppet->implement().holder);
    }
    // The name under which a puppet's definition is stored.
    std::u16string NameOf(const tavrin::puppet::puppet_t& puppet) {
        for (const auto& [kind, names] : store->kinds) {
            for (const auto& [name, definition] : names) {
                if (&definition == puppet.implement().entry)
                    return std::u16string(name.view());
            }
        }
        return u"?";
    }

    file_testing::FileTree tree{"en-US"};
    std::unique_ptr<tavrin::info::game_tables_t> tables;
    std::int32_t mip_map = 1;
    std::int32_t mip_levels = 1;
    tavrin::puppet::system_t system{GetReadKindTable(), mip_map, mip_levels};
    std::shared_ptr<tavrin::puppet::implement_t::shared_t> store =
        std::make_shared<tavrin::puppet::implement_t::shared_t>();
    tavrin::advancer::container_t nodes;
    tavrin::render::container_t render;
    tavrin::puppet::scene_t scene{&nodes, &render};
    // The holders' animations and their lengths in seconds.
    std::map<std::string, double> lengths = {
        {"STAND", 1.0}, {"BASIC", 1.0}, {"IDLE", 2.0}, {"HUNGRY", 1.5}, {"DAMAGE", 0.75}};
    // "M path" / "S path" of every model and sprite holder asked for.
    std::vector<std::u16string> made;
    std::vector<tavrin::puppet::effect_request_t> effects;
    tavrin::Xorshift::xorshift_t<64> yaw = tavrin::battle::derive_generator(
        {0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu, 0x4B5A6978u}, tavrin::battle::actor_yaw_recipe);
    battle_kit::step_harness_t harness;
    RecordingMarks marks;

private:
    std::unique_ptr<tavrin::puppet::holder_t> Holder() {
        return std::make_unique<TestHolder>(lengths);
    }
};

}  // namespace actor_testing
