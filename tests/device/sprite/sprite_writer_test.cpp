// The sprite file writer's check: contents the loader would not take whole
// are refused with the fault named; the rest is written as the loader reads
// it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/sprite/sprite_writer.h"

namespace {

// Builds one content record that passes the writer's check, and the tests below either write it or
// damage it. The first test checks it, writes it to bytes and reads fixed positions back. The
// second takes a fresh copy per table row, lets the row's function spoil it, and expects
// CheckSpriteFileContent to return false with a reason that holds the row's text. A new rule in
// the checker needs a row there, and Valid must keep passing or the rows no longer show which
// fault was caught.
SpriteFileContent Valid() {
    SpriteFileContent c;
    c.textures = {{"a.png", 0}};
    c.lists = {{PackSpritePoint(1, -2)}};
    c.parts = {{0, 0, 0, 0, 8, 8, 0, -8}};
    c.animations = {{"STAND", "p0"}};
    return c;
}

TEST(SpriteWriter, AValidContentPassesAndIsWrittenAsVersionFive) {
    std::string why;
    EXPECT_TRUE(CheckSpriteFileContent(Valid(), &why)) << why;
    const std::vector<std::uint8_t> bytes = SpriteFileBytes(Valid());
    // The fixed offsets read below end at byte 16, so this length check must stop the test before
    // a short buffer is indexed.
    ASSERT_GE(bytes.size(), 36u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "SPA5");
    // The section table: its length, then the texture section right after it.
    EXPECT_EQ(bytes[12], 24);
    // The header takes 12 bytes and the table 24, so the first section starts at 12 + 24 = 36.
    // Only the low byte of the field is compared.
    EXPECT_EQ(bytes[16], 36);
    // The script text ends the file.
    EXPECT_EQ(std::string(bytes.end() - 2, bytes.end()), "p0");
}

TEST(SpriteWriter, ContentsTheLoaderWouldNotTakeWholeAreRefused) {
    struct Case {
        const char* fault;
        void (*spoil)(SpriteFileContent&);
    };
    const Case cases[] = {
        {"unknown sprite file magic", [](SpriteFileContent& c) { c.magic = "SPA6"; }},
        {"textures (at most 256)",
         [](SpriteFileContent& c) {
             // One entry past the limit of 256 named in the fault text.
             c.textures.resize(257, {"a.png", 0});
         }},
        {"is empty or longer than 251", [](SpriteFileContent& c) { c.textures[0].name = ""; }},
        {"is empty or longer than 251",
         [](SpriteFileContent& c) { c.textures[0].name = std::string(252, 'a'); }},
        {"not printable US-ASCII", [](SpriteFileContent& c) { c.textures[0].name = "a\tb.png"; }},
        {"part 0 names texture 1 of 1", [](SpriteFileContent& c) { c.parts[0].texture = 1; }},
        {"longer than 31 characters",
         [](SpriteFileContent& c) { c.animations[0].name = std::string(32, 'A'); }},
        {"holds a NUL",
         [](SpriteFileContent& c) { c.animations[0].name = std::string("A\0B", 3); }},
        {"SPA2 files have no point lists", [](SpriteFileContent& c) { c.magic = "SPA2"; }},
        {"SPA4 files have no part attributes",
         [](SpriteFileContent& c) {
             c.magic = "SPA4";
             c.attributes = {{0, 0}};
         }},
        {"at most two points",
         [](SpriteFileContent& c) {
             c.magic = "SPA3";
             c.lists = {{1, 2, 3}};
         }},
        {"ends a list early",
         [](SpriteFileContent& c) {
             c.magic = "SPA3";
             c.lists = {{PackSpritePoint(32767, 32767)}};
         }},
        // Script offsets are 16 bits: 4100 parts push the first one past them.
        {"would start past offset 65535",
         [](SpriteFileContent& c) { c.parts.resize(4100, c.parts[0]); }},
        {"longer than 65535 bytes",
         [](SpriteFileContent& c) { c.animations[0].script = std::string(65536, ' '); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fault);
        // A new copy per row keeps one row's damage out of the next.
        SpriteFileContent c = Valid();
        k.spoil(c);
        std::string why;
        EXPECT_FALSE(CheckSpriteFileContent(c, &why));
        // The text must match too; a refusal for some other reason would otherwise pass as this
        // one.
        EXPECT_NE(why.find(k.fault), std::string::npos) << why;
    }
}

}  // namespace
