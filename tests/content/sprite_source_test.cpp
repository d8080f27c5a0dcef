// Sprite files built from their readable sources with the shared writer and
// loaded back the way the game loads them; the demo's message window and
// click-wait icon sources among them.

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/sprite/sprite.h"
#include "device/sprite/sprite_writer.h"
#include "device/sprite_fixture.h"
#include "support/source_tree.h"
#include "tools/content/sprite_source.h"

namespace sprite_source_test {

namespace {

struct SpriteDeleter {
    void operator()(ISprite* s) const { delete s; }
};
using SpritePtr = std::unique_ptr<ISprite, SpriteDeleter>;

// The points of `frame`'s list as (x, y) pairs.
std::vector<std::pair<int, int>> Points(const ISprite::SSharedData& d, int frame) {
    std::vector<std::pair<int, int>> out;
    if (frame < 0 || frame >= d.list_count)
        return out;
    const ISprite::SSharedData::SList& list = d.lists[static_cast<std::size_t>(frame)];
    for (std::int32_t i = 0; i < list.count; ++i) {
        out.emplace_back(static_cast<std::int16_t>(list.values[i] & 0xFFFFu),
                         static_cast<std::int16_t>(list.values[i] >> 16));
    }
    return out;
}

std::string ReadSource(const std::string& relative) {
    std::ifstream in(testing_support::test_source_dir().parent_path() / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SpriteSources : public sprite_testing::SpriteTest {
protected:
    // Builds `source` into "sprite/NAME.spr" and loads it.
    SpritePtr Build(const std::string& name, const std::string& source) {
        SpriteFileContent content;
        std::string why;
        EXPECT_TRUE(content::read_sprite_source(source, content, why)) << why;
        WriteFile("sprite/" + name + ".spr", SpriteFileBytes(content));
        return SpritePtr(ISprite::Create(std::u16string(name.begin(), name.end()).c_str(), 1));
    }
};

TEST_F(SpriteSources, ABuiltSpriteLoadsWithItsPartsPointsAndAnimations) {
    WriteImage("a.png");
    WriteImage("b.png");
    const SpritePtr s = Build("built", R"({
        // comments are allowed
        "textures": ["a.png", {"file": "b.png", "blend": 2}],
        "frames": [
          {"frame": 3, "points": [[1045, -17], [-5, 7]],
           "parts": [{"texture": "b.png", "source": [1, 2, 3, 4], "at": [-10, -20]},
                     {"texture": 0, "source": [0, 0, 16, 16],
                      "rotation": [0, 0, 0.5], "scale": [2, 3, 1]}]},
          {"frame": 1, "parts": [{"texture": "a.png", "source": [4, 4, 8, 8]}]}],
        "animations": {"Walk": "s40p1,3", "STAND": "p3"}})");
    ASSERT_NE(s, nullptr);
    const ISprite::SSharedData& d = *s->shared;
    EXPECT_EQ(d.texture_count, 2);
    EXPECT_EQ(d.texture_blend[1], 2);
    ASSERT_EQ(d.part_count, 3);
    // Parts frame by frame, in source order.
    EXPECT_EQ(d.parts[0].frame, 3);
    EXPECT_EQ(d.parts[0].texture, 1);
    EXPECT_EQ(d.parts[0].x, -10);
    EXPECT_EQ(d.parts[0].y, -20);
    EXPECT_EQ(d.parts[0].source.left, 1);
    EXPECT_EQ(d.parts[0].source.bottom, 2 + 4);
    EXPECT_FLOAT_EQ(d.parts[1].rotation[2], 0.5f);
    EXPECT_FLOAT_EQ(d.parts[1].scale[1], 3.0f);
    EXPECT_FLOAT_EQ(d.parts[0].scale[0], 1.0f);
    EXPECT_EQ(d.parts[2].frame, 1);
    // Lists up to the last frame with points; the others empty.
    EXPECT_EQ(d.list_count, 4);
    EXPECT_TRUE(Points(d, 1).empty());
    EXPECT_EQ(Points(d, 3), (std::vector<std::pair<int, int>>{{1045, -17}, {-5, 7}}));
    // Animations in source order, found by name.
    ASSERT_EQ(d.animation_count, 2);
    EXPECT_STREQ(d.animations[0].name, "Walk");
    EXPECT_EQ(d.animations[0].duration, 80u);
    EXPECT_EQ(s->FindAnimation("stand"), 1);
    ASSERT_TRUE(s->SetAnimation("walk", ISprite::kPlaying, 0.0));
    EXPECT_EQ(s->current_frame, 1);
    s->Advance(0.05);
    EXPECT_EQ(s->current_frame, 3);
}

TEST_F(SpriteSources, FaultySourcesAreRefusedNamingTheFault) {
    struct Case {
        const char* source;
        const char* fault;
    };
    const Case cases[] = {
        {"[1, 2]", "not an object"},
        {"{\"textures\": [\"a.png\"], \"colour\": 1}", "unknown key \"colour\""},
        {"{\"frames\": [{\"frame\": 1, \"parts\": [{\"texture\": \"x.png\", "
         "\"source\": [0, 0, 1, 1]}]}]}",
         "no texture \"x.png\""},
        {"{\"textures\": [\"a.png\"], \"frames\": [{\"frame\": 1, \"parts\": [{\"texture\": 1, "
         "\"source\": [0, 0, 1, 1]}]}]}",
         "texture is not a whole number from 0 to 0"},
        {"{\"textures\": [\"a.png\"], \"frames\": [{\"frame\": 1}, {\"frame\": 1}]}",
         "frame 1 appears twice"},
        {"{\"frames\": [{\"frame\": 65280}]}", "from 0 to 65279"},
        {"{\"frames\": [{\"frame\": 2, \"points\": [[40000, 0]]}]}", "frame 2: point"},
        {"{\"animations\": {\"a\": \"p1\", \"A\": \"p2\"}}", "named twice"},
        {"{\"animations\": {\"run\": \"p1n\"}}", "discards the animation"},
        {"{\"animations\": {\"run\": \"s20\"}}", "shows no frame"},
        {"{\"animations\": {\"a_name_longer_than_thirty_one_chars\": \"p1\"}}",
         "longer than 31 characters"},
        {"{\"textures\": [\"caf\\u00e9.png\"]}", "not printable US-ASCII"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        SpriteFileContent content;
        std::string why;
        EXPECT_FALSE(content::read_sprite_source(c.source, content, why));
        EXPECT_NE(why.find(c.fault), std::string::npos) << why;
    }
}

TEST_F(SpriteSources, TheMessageWindowHasItsFramePointsAndEveryButtonPicture) {
    WriteImage("message.png", 0xFFFFFFFFu, 1280, 288);
    const SpritePtr s = Build("message", ReadSource("data/sprite/message.sprite.json"));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->SetAnimation("FRAME", ISprite::kPlaying, 0.0));
    const std::vector<std::pair<int, int>> points = Points(*s->shared, s->current_frame);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0], (std::pair<int, int>{1045, -17}));  // click-wait icon
    EXPECT_EQ(points[1], (std::pair<int, int>{364, -159}));  // name plate centre
    EXPECT_EQ(points[2], (std::pair<int, int>{289, -133}));  // text origin
    EXPECT_EQ(points[3], (std::pair<int, int>{0, -190}));    // back picture
    // At the message font's 25 pixels (a line cell c of 27, glyphs with their
    // descenders 30 high, ruby 14 above its line): the name's line, centred on
    // point 1, lies inside the plate (rows 18 to 55 of the frame picture,
    // drawn from -196), and the first text line (half a line below point 2)
    // keeps its ruby below the plate.
    constexpr int kCell = 27;
    constexpr int kPlateTop = -196 + 18;
    constexpr int kPlateBottom = -196 + 56;
    const int name_top = points[1].second - kCell / 2;
    EXPECT_GE(name_top, kPlateTop + 2);
    EXPECT_LE(name_top + 30, kPlateBottom - 2);
    EXPECT_GE(points[2].second + kCell / 2 - 14, kPlateBottom + 2);
    // Each button picture shows one part of its own, inside the window's
    // band, right of where the text starts.
    std::set<std::int32_t> frames;
    for (const char* button : {"SKIP", "AUTO", "LOG", "MENU", "SAVE", "QSAVE", "LOAD", "QLOAD"}) {
        for (const char* state : {"ENABLE", "OVER", "DOWN", "DISABLE"}) {
            const std::string name = std::string(button) + "_" + state;
            SCOPED_TRACE(name);
            ASSERT_TRUE(s->SetAnimation(name.c_str(), ISprite::kPlaying, 0.0));
            EXPECT_TRUE(frames.insert(s->current_frame).second) << "a frame shared";
            int parts = 0;
            for (const ISprite::SSharedData::SPart& p : s->shared->parts) {
                if (p.frame != s->current_frame)
                    continue;
                ++parts;
                EXPECT_GE(p.y, -190);
                EXPECT_LE(p.y + (p.source.bottom - p.source.top), 0);
                EXPECT_GE(p.x, 262);
                EXPECT_LE(p.x + (p.source.right - p.source.left), 1280);
            }
            EXPECT_EQ(parts, 1);
        }
    }
}

TEST_F(SpriteSources, TheClickWaitIconHasItsModeAnimations) {
    WriteImage("dibo.png", 0xFFFFFFFFu, 144, 24);
    const SpritePtr s = Build("dibo", ReadSource("data/sprite/dibo.sprite.json"));
    ASSERT_NE(s, nullptr);
    for (const char* name :
         {"STANDARD", "AUTO_BEGIN", "AUTO", "AUTO_END", "SKIP_BEGIN", "SKIP", "SKIP_END"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(s->SetAnimation(name, ISprite::kPlaying, 0.0));
        EXPECT_GT(s->shared->animations[s->FindAnimation(name)].duration, 0u);
    }
    // The looping auto and skip pictures are not the same frames.
    const auto frames_of = [&](const char* name) {
        std::set<std::int32_t> frames;
        s->SetAnimation(name, ISprite::kPlaying | ISprite::kLooping, 0.0);
        for (int i = 0; i < 50; ++i) {
            frames.insert(s->current_frame);
            s->Advance(0.02);
        }
        return frames;
    };
    const std::set<std::int32_t> automatic = frames_of("AUTO");
    const std::set<std::int32_t> skip = frames_of("SKIP");
    EXPECT_GE(automatic.size(), 2u);
    EXPECT_GE(skip.size(), 2u);
    for (std::int32_t f : automatic)
        EXPECT_EQ(skip.count(f), 0u) << f;
}

}  // namespace

}  // namespace sprite_source_test
