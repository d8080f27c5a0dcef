// Sprite files: every version's layout, the script compiler, the sprite
// registry and the rejection of damaged files.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "device/sound/sound_levels.h"
#include "device/sound_fixtures.h"
#include "device/sprite/sprite.h"
#include "device/sprite/sprite_script.h"
#include "device/sprite_fixture.h"
#include "platform/timer_queue.h"

namespace {

using sprite_testing::AnimationRecord;
using sprite_testing::Point;
using sprite_testing::SpriteFile;
using Words = std::vector<std::uint16_t>;

using sprite_testing::SpritePtr;

class SpriteFiles : public sprite_testing::SpriteTest {};

// The words of animation `index` after its name, up to the end word.
Words Opcodes(const ISprite::SSharedData& d, int index) {
    Words out;
    // Stops at the first word equal to kOpEnd and checks no other bound, so it relies on the
    // compiler having closed the animation's code with that word.
    for (std::uint32_t at = d.FirstOpcode(index); d.code[at] != ISprite::kOpEnd; ++at)
        out.push_back(d.code[at]);
    return out;
}

// Writes the same sections under eight magics and reads the shared data back. Versions differ in
// their file layout, yet the loaded result must be the same except for the world flag and the
// lists.
TEST_F(SpriteFiles, EveryVersionLoadsItsSections) {
    for (const char* magic : {"SPA2", "SPA3", "SPA4", "SPA5", "SPX0", "SPX3", "SPX4", "SPX5"}) {
        SCOPED_TRACE(magic);
        WriteImage("a.png");
        WriteImage("b.png");
        SpriteFile f;
        f.magic = magic;
        f.textures = {{"a.png", 0}, {"b.png", 2}};
        // Given for every version, although the loaded sprite is expected to hold them only where
        // the version has a list section.
        f.lists = {{Point(3, -4)}, {Point(1, 2), Point(-7, 9)}};
        f.parts = {{0, 1, 2, 3, 10, 12, -5, -6}, {1, 2, 0, 0, 4, 4, 1, 1}};
        f.animations = {{"Walk", "p1-2"}};
        WriteSprite("v", f);
        SpritePtr s(ISprite::Create(u"v", 1));
        ASSERT_NE(s, nullptr);
        const ISprite::SSharedData& d = *s->shared;
        // The fourth character is the version digit. Versions 2 and 0 load without lists; 3, 4 and
        // 5 load with them.
        const bool lists = magic[3] != '2' && magic[3] != '0';
        // An X as the third character marks a world sprite, an A a screen sprite.
        EXPECT_EQ(d.world, magic[2] == 'X' ? 1u : 0u);
        EXPECT_EQ(d.texture_count, 2);
        EXPECT_EQ(d.part_count, 2);
        EXPECT_EQ(d.animation_count, 1);
        EXPECT_EQ(d.texture_blend[1], 2);
        ASSERT_NE(d.textures[1], nullptr);
        ASSERT_EQ(d.parts.size(), 2u);
        EXPECT_EQ(d.parts[0].frame, 1);
        EXPECT_EQ(d.parts[0].source.left, 2);
        // The record holds left, top, width and height, while the loaded source is a rectangle:
        // right is 2 + 10 = 12 and bottom is 3 + 12 = 15.
        EXPECT_EQ(d.parts[0].source.right, 12);
        EXPECT_EQ(d.parts[0].source.bottom, 15);
        EXPECT_EQ(d.parts[0].x, -5);
        EXPECT_EQ(d.parts[0].y, -6);
        EXPECT_EQ(d.parts[1].texture, 1);
        // A part without an attribute record gets a scale of 1, so it is drawn at its own size
        // instead of vanishing.
        EXPECT_EQ(d.parts[1].scale[0], 1.0f);
        if (lists) {
            ASSERT_EQ(d.lists.size(), 2u);
            EXPECT_EQ(d.lists[0].count, 1);
            EXPECT_EQ(d.lists[0].values[0], Point(3, -4));
            EXPECT_EQ(d.lists[1].count, 2);
            EXPECT_EQ(d.lists[1].values[1], Point(-7, 9));
        } else {
            EXPECT_TRUE(d.lists.empty());
        }
        EXPECT_EQ(Opcodes(d, 0), (Words{ISprite::kOpList, 1, 2, ISprite::kListEnd}));
        EXPECT_STREQ(d.animations[0].name, "Walk");
        // Two frames at the default 20 ms each.
        EXPECT_EQ(d.animations[0].duration, 40u);
        // The block's length word counts the whole block in bytes.
        EXPECT_EQ(d.code[d.animations[0].block], 2u * (1 + 3 + 4 + 1));
    }
}

// 0x7FFF7FFF is the end point of a version 3 list. It cuts the list where it stands and is not
// counted itself.
TEST_F(SpriteFiles, VersionThreeListEndsAtTheEndPoint) {
    WriteImage("a.png");
    SpriteFile f = Simple({}, "SPA3");
    // The first list has the end point in front, so the point after it is ignored; the second
    // keeps one point; the third has no end point and keeps its full length of two.
    f.lists = {{0x7FFF7FFFu, Point(1, 1)}, {Point(5, 6), 0x7FFF7FFFu}, {Point(1, 2), Point(3, 4)}};
    WriteSprite("v3", f);
    SpritePtr s(ISprite::Create(u"v3", 1));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->shared->lists.size(), 3u);
    EXPECT_EQ(s->shared->lists[0].count, 0);
    EXPECT_EQ(s->shared->lists[1].count, 1);
    EXPECT_EQ(s->shared->lists[2].count, 2);
}

// An attribute record names a frame and a zero-based occurrence among the parts of that frame, not
// an index into the part table.
TEST_F(SpriteFiles, PartAttributesFindTheirPartByOccurrence) {
    WriteImage("a.png");
    SpriteFile f = Simple({}, "SPX5");
    // Frame 2 has two parts, at indices 1 and 2. Occurrence 1 of frame 2 is therefore part 2, and
    // part 1 must keep its defaults.
    f.parts = {{0, 1}, {0, 2}, {0, 2}, {0, 3}};
    sprite_testing::AttributeRecord second{2, 1, {0.5f, 0.25f, 1.5f}, {2.0f, 3.0f, 4.0f}};
    // Frame 3 has a single part, so its occurrence 1 does not exist. The record is dropped without
    // failing the load, and part 3 keeps a scale of 1.
    sprite_testing::AttributeRecord past{3, 1, {9.0f, 9.0f, 9.0f}, {9.0f, 9.0f, 9.0f}};
    f.attributes = {second, past};
    WriteSprite("attr", f);
    SpritePtr s(ISprite::Create(u"attr", 1));
    ASSERT_NE(s, nullptr);
    const auto& parts = s->shared->parts;
    EXPECT_EQ(parts[1].rotation[2], 0.0f);
    EXPECT_EQ(parts[2].rotation[0], 0.5f);
    EXPECT_EQ(parts[2].rotation[2], 1.5f);
    EXPECT_EQ(parts[2].scale[1], 3.0f);
    EXPECT_EQ(parts[3].scale[0], 1.0f);
}

// One script with the code, total milliseconds and frame count it must compile to.
struct ScriptCase {
    const char* script;
    Words code;
    std::uint32_t duration;
    std::uint32_t frames;
};

// Runs the compiler without a sprite file and compares code, duration and frame count, including
// scripts whose code is thrown away without an error.
TEST(SpriteScript, CompilesFramesRangesDurationsAndLabels) {
    constexpr std::uint16_t L = ISprite::kOpList, E = ISprite::kListEnd, S = ISprite::kOpDuration,
                            M = ISprite::kOpMove, B = ISprite::kListLabel;
    // A frame lasts 20 ms until an s item changes it, so "p1,2s10p3" takes 20 + 20 + 10 = 50. A
    // range without a start begins at 1, a label letter is stored as its distance from a, so z is
    // 25, and a negative move is stored in two's complement, -4 as 0xFFFC.
    const ScriptCase cases[] = {
        {"p1-4", {L, 1, 2, 3, 4, E}, 80, 4},
        {"p-3", {L, 1, 2, 3, E}, 60, 3},
        {"p5,3-4", {L, 5, 3, 4, E}, 60, 3},
        {"p1,2s10p3", {L, 1, 2, E, S, 10, L, 3, E}, 50, 3},
        {"P2 S5 p 7", {L, 2, E, S, 5, L, 7, E}, 25, 2},
        {"pb1z", {L, B, 1, 1, B, 25, E}, 20, 1},
        {"p1--2", {L, 1, E}, 20, 1},
        {"s12.5p1", {S, 12, L, 1, E}, 12, 1},
        {"m10,-4p1", {M, 10, 0xFFFC, L, 1, E}, 20, 1},
        // A blank after the letter: duration 0, then the digit discards.
        {"s 10", {}, 0, 0},
        {"p1b", {L, 1, B, 1, E}, 20, 1},
        // Discarded code keeps what it counted.
        {"p1,2 !", {}, 40, 2},
        {"p1n", {}, 20, 1},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.script);
        // Fresh for each case, so code left by one script cannot show up in the comparison for the
        // next.
        std::vector<std::uint16_t> code;
        std::int32_t sounds = 0;
        DSSound* slots[ISprite::kSoundSlots] = {};
        // The second member selects world moves. It is false here, so an m item takes two whole
        // numbers of one word each.
        const SpriteScriptTarget target{&code, false, slots, &sounds};
        const SpriteScriptResult r = CompileSpriteScript(c.script, target, 0);
        // Holds for the discarded scripts too: a bad character empties the code but is not
        // reported as an error, unlike the script faults in the damaged file cases below.
        EXPECT_EQ(r.error, nullptr);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(r.duration, c.duration);
        EXPECT_EQ(r.frame_count, c.frames);
    }
}

// In a world script an m item stores its three values as floats, so fractions survive, and blanks
// after a comma are skipped.
TEST(SpriteScript, WorldMovesAreThreeFloats) {
    std::vector<std::uint16_t> code;
    std::int32_t sounds = 0;
    DSSound* slots[ISprite::kSoundSlots] = {};
    const SpriteScriptTarget target{&code, true, slots, &sounds};
    ASSERT_EQ(CompileSpriteScript("p1m0.25, -2,12.5", target, 0).error, nullptr);
    // Three words for the frame list (opcode, 1, list end), one for the move opcode and two for
    // each of the three floats.
    ASSERT_EQ(code.size(), 3u + 1 + 6);
    float f[3];
    for (int k = 0; k < 3; ++k) {
        // Each float is split into two words, the low half first. The first pair sits at indices 4
        // and 5, after the list and the move opcode.
        const std::uint32_t bits = code[4 + 2 * k] | (code[5 + 2 * k] << 16);
        std::memcpy(&f[k], &bits, 4);
    }
    EXPECT_EQ(f[0], 0.25f);
    EXPECT_EQ(f[1], -2.0f);
    EXPECT_EQ(f[2], 12.5f);
}

// The timed result tells whether playing the code uses up any time. Playback depends on it to
// avoid restarting a loop that can never consume its step, as the playback tests check with these
// same kinds of script.
TEST(SpriteScript, ZeroDurationsLeaveTheRunUntimed) {
    std::vector<std::uint16_t> code;
    std::int32_t sounds = 0;
    DSSound* slots[ISprite::kSoundSlots] = {};
    const SpriteScriptTarget target{&code, false, slots, &sounds};
    EXPECT_FALSE(CompileSpriteScript("s0p1-3", target, 0).timed);
    // A duration alone does not count: without a frame to apply it to, the 10 ms are never spent.
    EXPECT_FALSE(CompileSpriteScript("s10", target, 0).timed);
    // A single frame with a nonzero duration is enough, even after frames of zero length.
    EXPECT_TRUE(CompileSpriteScript("s0p1s1p2", target, 0).timed);
    // The frame had 20 ms, but its code is discarded, so nothing is left to take time.
    EXPECT_FALSE(CompileSpriteScript("p1!", target, 0).timed);
}

// Lookup ignores case, and when two names fold to the same key the lower index wins. The second
// such animation cannot be reached by name.
TEST_F(SpriteFiles, NameMapFindsTheFirstOfTwoNamesThatDifferInCase) {
    WriteImage("a.png");
    WriteSprite("case", Simple({{"Walk", "p1"}, {"WALK", "p2"}, {"run", "p3"}}));
    SpritePtr s(ISprite::Create(u"case", 1));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->FindAnimation("wAlK"), 0);
    EXPECT_EQ(s->FindAnimation("RUN"), 2);
    // The length limits the comparison to "run", so the name passed in need not end there.
    EXPECT_EQ(s->FindAnimation("runs", 3), 2);
    EXPECT_EQ(s->FindAnimation("jump"), -1);
    EXPECT_EQ(s->FindAnimation(nullptr), -1);
    // An unknown name makes SetAnimation return 0, where the playback tests get 1 for a name that
    // exists.
    EXPECT_EQ(s->SetAnimation("jump", ISprite::kPlaying, 0.0), 0);
}

// The registry looks sprites up by an upper-cased key, so "hero" and "HERO" reach the same shared
// data, which counts the sprites that use it.
TEST_F(SpriteFiles, SpritesOfOneNameShareOneLoadedCopy) {
    WriteImage("a.png");
    WriteSprite("hero", Simple({{"stand", "p1"}}));
    SpritePtr a(ISprite::Create(u"hero", 1));
    SpritePtr b(ISprite::Create(u"HERO", 1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->shared, b->shared);
    EXPECT_EQ(a->shared->reference_count, 2);
    // The spelling of the first request is kept; the key is folded, not the stored name.
    EXPECT_EQ(a->shared->name, u"hero");
    // Defaults of a new sprite: opaque white, which leaves the texture's colours unchanged, and
    // filter 1.
    EXPECT_EQ(b->color, 0xFFFFFFFFu);
    EXPECT_EQ(b->texture_filter, 1);
    EXPECT_EQ(MakeSpriteKey(u"hero"), u"HERO");
    // A null name gives an empty key and is not an error.
    EXPECT_EQ(MakeSpriteKey(nullptr), u"");
    a.reset();
    // Destroying one sprite gives back one reference, and the other still holds usable data.
    EXPECT_EQ(b->shared->reference_count, 1);
}

// Both a missing sprite file and a missing texture named by a good file make Create return null.
TEST_F(SpriteFiles, AMissingFileOrTextureLeavesNothingBehind) {
    EXPECT_EQ(ISprite::Create(u"absent", 1), nullptr);
    WriteSprite("notex", Simple({{"stand", "p1"}}));  // no a.png
    EXPECT_EQ(ISprite::Create(u"notex", 1), nullptr);
    // A sprite built without Create has no shared data. Its queries must cope with that: the
    // bounds come back empty, with right and bottom at -1, and no animation is found.
    ISprite unbound;
    RECT r{};
    unbound.GetBounds(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, -1);
    EXPECT_EQ(r.bottom, -1);
    EXPECT_EQ(unbound.FindAnimation("stand"), -1);
}

// A named way to spoil a file. The function takes its SpriteFile by value, so each case edits a
// copy and the good file stays intact for the next one.
struct Damage {
    const char* what;
    std::vector<std::uint8_t> (*make)(SpriteFile f);
};

std::vector<std::uint8_t> Bytes(const SpriteFile& f) {
    return sprite_testing::SpriteBytes(f);
}

// Each case spoils one thing in a file that is otherwise loadable. Create must return null and
// write exactly one log line that names the loader and the file.
TEST_F(SpriteFiles, DamagedFilesAreRejectedWithALogLine) {
    const Damage cases[] = {
        {"unknown version",
         [](SpriteFile f) {
             f.magic = "SPA6";
             return Bytes(f);
         }},
        {"unknown family",
         [](SpriteFile f) {
             f.magic = "SPB2";
             return Bytes(f);
         }},
        {"short header",
         [](SpriteFile f) {
             auto b = Bytes(f);
             // Leaves the four-byte magic whole but cuts the file off inside the header.
             b.resize(9);
             return b;
         }},
        {"part count past the end",
         [](SpriteFile f) {
             // Replaces only the count in the header; a single part record is still written, so 40
             // records would reach beyond the data.
             f.part_count = 40;
             return Bytes(f);
         }},
        {"texture count past the end",
         [](SpriteFile f) {
             f.texture_count = 3;
             return Bytes(f);
         }},
        {"more than 256 textures",
         [](SpriteFile f) {
             // Fails on the limit of 256 itself, besides being more than the file holds.
             f.texture_count = 300;
             return Bytes(f);
         }},
        {"negative count",
         [](SpriteFile f) {
             // Counts are signed in the file, so a negative one must be refused before it is used
             // as a size.
             f.animation_count = -1;
             return Bytes(f);
         }},
        {"texture index",
         [](SpriteFile f) {
             // The file has one texture, index 0, so 1 is the first index out of range.
             f.parts[0].texture = 1;
             return Bytes(f);
         }},
        {"list count past the end",
         [](SpriteFile f) {
             f.magic = "SPA4";
             f.lists = {{Point(1, 1)}};
             f.list_count = 90;
             return Bytes(f);
         }},
        {"list value count past the end",
         [](SpriteFile f) {
             f.magic = "SPX4";
             f.lists = {{Point(1, 1)}};
             auto b = Bytes(f);
             // The first list's count follows the texture record.
             b[12 + 256] = 0x7F;
             return b;
         }},
        {"section offset past the end",
         [](SpriteFile f) {
             f.magic = "SPA5";
             auto b = Bytes(f);
             // Version 5 finds its sections through offsets in the header. The one stored from
             // byte 24 becomes at least 65535, far beyond this small file.
             b[24] = 0xFF;
             b[25] = 0xFF;
             return b;
         }},
        {"script past the end",
         [](SpriteFile f) {
             auto b = Bytes(f);
             // The script lies at the end of the file, so dropping one byte leaves its stated
             // length unsatisfied.
             b.resize(b.size() - 1);
             return b;
         }},
        {"sound without ')'",
         [](SpriteFile f) {
             // An unclosed sound name rejects the whole file, whereas an unknown character merely
             // discards that animation's code.
             f.animations[0].script = "p1(se";
             return Bytes(f);
         }},
        {"long sound name",
         [](SpriteFile f) {
             f.animations[0].script = "p1(" + std::string(64, 'x') + ")";
             return Bytes(f);
         }},
        {"frame 65280",
         [](SpriteFile f) {
             // 65280 is 0xFF00. Frame numbers and markers such as kListEnd share the words of a
             // list, so a frame this high could be mistaken for a marker.
             f.animations[0].script = "p65280";
             return Bytes(f);
         }},
        {"range into the markers",
         [](SpriteFile f) {
             // The range starts at a valid frame and runs past what a word can hold, so the end
             // has to be tested as well as the start.
             f.animations[0].script = "p0-70000";
             return Bytes(f);
         }},
        {"code past 64 KiB",
         [](SpriteFile f) {
             // Each script needs a little over 40000 bytes, which would fit alone. Together they
             // pass 65536, so the limit is on the code of the whole sprite.
             f.animations = {{"a", "p1-20000"}, {"b", "p1-20000"}};
             return Bytes(f);
         }},
        {"animation name without terminator",
         [](SpriteFile f) {
             // Fills the 32-byte name field completely, leaving no room for the terminating zero.
             f.animations[0].name = std::string(32, 'n');
             return Bytes(f);
         }},
        {"texture name without terminator",
         [](SpriteFile f) {
             // The name field is 252 bytes of the 256-byte texture record, so this too leaves no
             // terminator.
             f.textures[0].name = std::string(252, 't');
             return Bytes(f);
         }},
    };
    // With the texture present, the damage is the only thing that can make a load fail.
    WriteImage("a.png");
    SpriteFile good = Simple({{"stand", "p1"}});
    // One part, so that the texture index case has a record to spoil.
    good.parts = {{0, 1}};
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is removed before each case so that the line count below belongs to this case
        // alone.
        std::filesystem::remove(log_path_);
        // All cases use one file name. This works only because a failed load leaves no entry in
        // the registry that would answer the next request for it.
        WriteFile("sprite/bad.spr", c.make(good));
        EXPECT_EQ(ISprite::Create(u"bad", 1), nullptr);
        const std::vector<std::string> lines = Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("error: ISprite::SSharedData::LoadFile: "), std::string::npos)
            << lines[0];
        EXPECT_NE(lines[0].find("bad.spr\""), std::string::npos) << lines[0];
    }
    // The same file undamaged loads.
    WriteFile("sprite/bad.spr", Bytes(good));
    // Proves that the cases failed because of their damage, and that the many failures under this
    // name do not block a later good load.
    SpritePtr s(ISprite::Create(u"bad", 1));
    EXPECT_NE(s, nullptr);
}

// Sound items need the sound device.
class SpriteSounds : public sprite_testing::SpriteTest {
protected:
    // One queue for all tests of the class, with a clock that stands at 0, so no timer falls due
    // through real time passing.
    static platform::timer_queue& Timers() {
        static platform::timer_queue queue([] { return std::uint64_t{0}; });
        return queue;
    }
    // The base fixture comes first because the sound file is written into the tree it sets up. The
    // offline device needs no audio hardware.
    void SetUp() override {
        SpriteTest::SetUp();
        ASSERT_EQ(DirectSound::InitializeOffline(Timers()), S_OK);
        const std::vector<std::int16_t> samples(64, 1000);
        const std::string wav = sound_fixtures::WavFile(sound_fixtures::PcmFormat(1, 44100),
                                                        sound_fixtures::Bytes(samples));
        WriteFile("sound/se.wav", image_testing::Bytes(wav.begin(), wav.end()));
    }
    void TearDown() override {
        // gtest calls TearDown even after a failed assertion in SetUp, so there may be no device
        // to shut down. It goes before the base fixture, in the reverse of the order of SetUp.
        if (g_DirectSound)
            g_DirectSound->Shutdown();
        SpriteTest::TearDown();
    }
};

// A sprite has 64 sound slots. An item past the last slot is still parsed but leaves no words in
// the code, and the frames after it are kept.
TEST_F(SpriteSounds, TheSixtyFifthSoundIsConsumedWithoutEffect) {
    WriteImage("a.png");
    std::string script = "p1";
    // Repeating one name does not share a slot; each item takes its own, so 65 of them overflow
    // the table by one.
    for (int i = 0; i < 65; ++i)
        script += "(se)";
    // This name has no sound file. It must also disappear from the code without failing the load.
    script += "2(missing)3";
    WriteSprite("loud", Simple({{"a", script}}));
    SpritePtr s(ISprite::Create(u"loud", 1));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->shared->sound_count, 64);
    EXPECT_EQ(s->sound_count, 64);
    const Words code = Opcodes(*s->shared, 0);
    // List opcode, frame 1, a marker and slot number for each of 64 sounds, frames 2 and 3, and
    // the list end: 133 words.
    ASSERT_EQ(code.size(), 1u + 1 + 64 * 2 + 2 + 1);
    EXPECT_EQ(code[2], ISprite::kListSound);
    // The last sound that fits uses slot 63. Its slot number is followed directly by frame 2, so
    // the 65th item left no trace.
    EXPECT_EQ(code[2 + 2 * 63 + 1], 63);
    EXPECT_EQ(code[2 + 2 * 64], 2);
    EXPECT_EQ(code[3 + 2 * 64], 3);
}

// The sound item stands between frames 1 and 2, so it waits out the 20 ms of frame 1 and starts
// together with frame 2.
TEST_F(SpriteSounds, ASoundItemPlaysAtTheEffectLevelWhenItsFrameComes) {
    WriteImage("a.png");
    WriteSprite("step", Simple({{"walk", "p1(se)2"}}));
    SpritePtr s(ISprite::Create(u"step", 1));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->shared->sound_count, 1);
    DSSound* sound = s->shared->sounds[0];
    // Set before the item is reached, because the level is applied when the sound plays. Full
    // level is 10000, so 9000 gives 9000 - 10000 = -1000 in DirectSound's hundredths of a decibel.
    EffectVolumeLevel = 9000;
    s->SetAnimation("walk", ISprite::kPlaying, 0.0);
    EXPECT_EQ(sound->GetStatus() & DSBSTATUS_PLAYING, 0u);
    s->Advance(0.03);
    EXPECT_EQ(s->current_frame, 2);
    EXPECT_NE(sound->GetStatus() & DSBSTATUS_PLAYING, 0u);
    EXPECT_EQ(sound->volume, -1000);
    // The level is a global. The checks after it was changed are EXPECTs, so a failing one still
    // reaches this reset and later tests see the default.
    ResetSoundLevelsForTesting();
}

}  // namespace
