// The message font record of stored "MessageFont" bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "script/state/message_font.h"

namespace {

// The height -25, weight 400 and scale 1.5 differ from what Stored writes by default, so a test
// can tell from a field's value whether it came from the defaults or from the stored bytes.
FontSpec Defaults(std::uint32_t flags) {
    FontSpec d{};
    d.logfont.lfHeight = -25;
    d.logfont.lfWeight = 400;
    d.flags = flags;
    d.scale = 1.5f;
    const std::u16string face = u"Sans Proportional";
    // u16string::copy writes no terminator. The 17 units end properly because the
    // value-initialised record left the rest of the 32-unit face field zero.
    face.copy(d.logfont.lfFaceName, face.size());
    return d;
}

// Lays out the raw 92 bytes of a LOGFONTW. Height -40 and width 12 are non-zero on purpose: the
// record must come out with 0 in both, which would prove nothing if the input held 0 already.
std::vector<std::byte> Stored(const std::u16string& face, std::int32_t weight) {
    LOGFONTW font{};
    font.lfHeight = -40;
    font.lfWidth = 12;
    font.lfWeight = weight;
    font.lfItalic = 1;
    // A 32-unit face fills the field and leaves no terminator, which the last test depends on.
    face.copy(font.lfFaceName, std::min<std::size_t>(face.size(), LF_FACESIZE));
    std::vector<std::byte> bytes(sizeof font);
    std::memcpy(bytes.data(), &font, sizeof font);
    return bytes;
}

TEST(MessageFontRecord, TheModeFollowsTheWeightAndTheStepWidthFaces) {
    const FontFaceSet monostep = {u"Mono Step"};
    const struct {
        const char* what;
        std::u16string face;
        std::int32_t weight;
        std::uint32_t default_flags;
        // At weight 700 the default's 2 stays. At 400 a face outside the set gives 0 even though
        // the default is 2, and a face inside it gives 4, unless the default already has bit 2.
        std::uint32_t mode;
    } cases[] = {
        {"another weight", u"Mono Step", 700, 2, 2},
        {"a proportional face", u"Serif", 400, 2, 0},
        {"a step-width face", u"Mono Step", 400, 0, 4},
        {"a step-width face, default bit 2", u"Mono Step", 400, 2, 2},
    };
    for (const auto& c : cases) {
        const std::vector<std::byte> bytes = Stored(c.face, c.weight);
        const FontSpec r =
            MessageFontRecordOf(bytes.data(), bytes.size(), Defaults(c.default_flags), monostep);
        EXPECT_EQ(r.flags, c.mode) << c.what;
        EXPECT_EQ(r.logfont.lfHeight, 0) << c.what;
        EXPECT_EQ(r.logfont.lfWidth, 0) << c.what;
        EXPECT_EQ(r.logfont.lfWeight, c.weight) << c.what;
        EXPECT_EQ(r.logfont.lfItalic, 1) << c.what << ": the stored bytes are kept";
        EXPECT_EQ(std::u16string(r.logfont.lfFaceName), c.face) << c.what;
        EXPECT_EQ(r.scale, 1.5f) << c.what << ": the word after the mode is the default's";
    }
}

TEST(MessageFontRecord, AnotherSizeIsTheDefaultAndAFaceEndsInItsField) {
    const FontSpec defaults = Defaults(2);
    const std::vector<std::byte> bytes = Stored(u"Serif", 700);
    // 91 and 93 sit on either side of the one accepted size, 92.
    for (std::size_t size : {std::size_t{0}, std::size_t{91}, std::size_t{93}, std::size_t{100}}) {
        std::vector<std::byte> sized(size);
        // The smaller count stops the copy at the 92 source bytes; for 93 and 100 the tail stays
        // zero.
        std::copy_n(bytes.begin(), std::min(size, bytes.size()), sized.begin());
        const FontSpec r = MessageFontRecordOf(sized.data(), size, defaults, {});
        EXPECT_EQ(std::memcmp(&r, &defaults, sizeof r), 0) << size;
    }
    // The size is right here, so it is the null pointer alone that selects the defaults.
    const FontSpec none = MessageFontRecordOf(nullptr, 92, defaults, {});
    EXPECT_EQ(none.logfont.lfWeight, 400);

    // 26 capitals and 6 small letters make 32 units; the expected face has 31, since the final f
    // is overwritten by the terminator.
    const std::vector<std::byte> full = Stored(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef", 400);
    const FontSpec r = MessageFontRecordOf(full.data(), full.size(), defaults, {});
    EXPECT_EQ(std::u16string(r.logfont.lfFaceName), u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde")
        << "32 units without an end: the last gives way to it";
}

}  // namespace
