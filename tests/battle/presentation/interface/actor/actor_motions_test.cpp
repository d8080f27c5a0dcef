// Actor motions: lengths and timing marks of an actor's animations, of a
// figure made for one query, and motions played by id.

#include <gtest/gtest.h>

#include "actor_world.h"
#include "battle/presentation/interface/actor/motions.h"

namespace actor_motions_test {

using namespace actor_testing;
using tavrin::puppet::implement_t;

// Checks the motion queries and motion playback on figures built from two table rows, with one
// animation record planted straight into the definition store. A length query is answered from
// that record when the definition has the name, otherwise from the holder's own length table, and
// comes to zero when neither knows it. Playback leaves a request on the puppet that is owned by
// the handle given back, so the tests watch requests appear and vanish through the puppet's weak
// list.
class ActorMotions : public ::testing::Test {
protected:
    void SetUp() override {
        world.Rows({{.id = 1, .kind = 'M', .model = "slime"}, {.id = 2, .kind = 'S', .number = 3}});
        // "ATTACK" of the slime's definition, laid out already.
        auto attack = tavrin::puppet::make_anime_inf();
        attack->def.reset();
        attack->lead_time = 0.25;
        attack->hold_time = 0.5;
        attack->end_time = 1.25;
        attack->length = 1.5;
        attack->window = true;
        attack->parts.emplace(0.0, tavrin::puppet::anime_part_t{});
        // The key must be the path to which row 1's model "slime" leads. Under another key the
        // actor would find no record, and since the holder's length table has no "ATTACK" either,
        // its length would come out as 0 instead of 1.5.
        world.store->definition('M', basic_string_t<char16_t>(u"ENEMY\\SLIME"))
            .animations[tavrin::puppet::upper_string_t(basic_string_t<char>("ATTACK"))] = attack;
    }
    ActorWorld world;
};

TEST_F(ActorMotions, MotionTimeIsTheAnimationsLengthOrExactlyZero) {
    const auto actor = world.Make(ActorWorld::Init(1));
    EXPECT_EQ(motion_time(actor.get(), basic_string_t<char>("ATTACK")), 1.5);
    EXPECT_EQ(motion_time(actor.get(), basic_string_t<char>("MISSING")), 0.0);
    // A name the definition lacks takes the holder's animation.
    EXPECT_EQ(motion_time(actor.get(), basic_string_t<char>("DAMAGE")), 0.75);
    EXPECT_EQ(motion_time(nullptr, basic_string_t<char>("ATTACK")), 0.0);
}

TEST_F(ActorMotions, MotionPointsAreTheFiveMarksOrZeros) {
    const auto actor = world.Make(ActorWorld::Init(1));
    // The lower-case name finds the record stored as "ATTACK". The marks come in the order lead,
    // hold, end and length, and the fifth is the window flag turned into a number, true giving
    // 1.0.
    EXPECT_EQ(animation_record(actor.get(), basic_string_t<char>("attack")),
              (motion_points_t{0.25, 0.5, 1.25, 1.5, 1.0}));
    EXPECT_EQ(animation_record(actor.get(), basic_string_t<char>("MISSING")), motion_points_t{});
    EXPECT_EQ(animation_record(nullptr, basic_string_t<char>("ATTACK")), motion_points_t{});
}

TEST_F(ActorMotions, PreloadedRecordsComeFromAFigureMadeForTheQueryAlone) {
    EXPECT_EQ(preloaded_animation_record(world.system, &world.scene, world.tables->actor, 1,
                                         basic_string_t<char>("ATTACK")),
              (motion_points_t{0.25, 0.5, 1.25, 1.5, 1.0}));
    // The table has no row 99, so no figure can be made and the answer is the zeroed record.
    EXPECT_EQ(preloaded_animation_record(world.system, &world.scene, world.tables->actor, 99,
                                         basic_string_t<char>("ATTACK")),
              motion_points_t{});
    // Nothing stays: the figure was never registered and is gone.
    EXPECT_EQ(world.nodes.size(), 0u);
}

TEST_F(ActorMotions, PreloadedFiguresAreNeverSeen) {
    const auto figure = make_preloaded(world.system, &world.scene, world.tables->actor, 2);
    ASSERT_TRUE(figure);
    ASSERT_TRUE(figure->first);
    ASSERT_TRUE(figure->second);
    EXPECT_EQ(*figure->second, 0.0);
    const implement_t& impl = figure->first->implement();
    // This is the smallest positive normal float: the figure shrinks to nothing visible while its
    // scale stays above zero. The origin far down the second axis keeps it out of sight as well.
    EXPECT_EQ(impl.scale, 1.17549435e-38f);
    EXPECT_EQ(impl.origin[1], -1000.0f);
    EXPECT_EQ(world.nodes.size(), 0u);
    EXPECT_EQ(world.render.size(), 0u);
    EXPECT_FALSE(make_preloaded(world.system, &world.scene, world.tables->actor, 99));
}

TEST_F(ActorMotions, PlayingAMotionByIdRequestsItsAnimation) {
    const auto actor = world.Make(ActorWorld::Init(2));
    std::shared_ptr<void> handle = play_motion(*actor->puppet, 2, 2, true, false);
    ASSERT_TRUE(handle);
    // The puppet lists its requests weakly, so entries whose handle is gone fail to lock and are
    // passed over. That is why a null result can stand for an ended request.
    const auto find = [&](std::string_view name) -> std::shared_ptr<implement_t::passive_t> {
        for (const auto& entry : actor->puppet->implement().passives) {
            if (auto live = entry.lock(); live && live->name.view() == name)
                return live;
        }
        return nullptr;
    };
    const auto request = find("HUNGRY");
    ASSERT_TRUE(request);
    // The handle is the request itself, not a wrapper around it, so whoever holds the handle keeps
    // the request alive.
    EXPECT_EQ(request.get(), handle.get());
    EXPECT_EQ(request->key, 2);
    EXPECT_EQ(request->face.id, 7);  // motion 2's play mode
    EXPECT_FALSE(request->face.flag);
    EXPECT_TRUE(request->restart);
    // Motion 6 plays "DAMAGE" once, and only while its handle lives.
    std::shared_ptr<void> damage = play_motion(*actor->puppet, 6, 6, false, false);
    EXPECT_TRUE(find("DAMAGE")->face.flag);
    EXPECT_FALSE(find("DAMAGE")->restart);
    damage.reset();
    EXPECT_FALSE(find("DAMAGE"));
}

}  // namespace actor_motions_test
