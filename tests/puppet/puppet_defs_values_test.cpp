// The value readers of the puppet definitions: the cursor readers with their
// defaults, the appenders, the text pieces, the string writer under the
// wide-text conversion, and the strip draw of trails.

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/trans_code.h"
#include "base/tstring_writer.h"
#include "device/gfx/recording.h"
#include "device/recording_device.h"
#include "platform/codepage.h"
#include "puppet/common/strip.h"
#include "puppet/common/value_readers.h"
#include "puppet_document.h"
#include "tlib/tdl_reader.h"

namespace puppet_defs_values_test {

using namespace tavrin::puppet;
using puppet_testing::json;
using tavrin::basic_string_t;

// The parsed array of `elements`, kept with its document.
struct parsed_array_t {
    // The document is written into `bytes` first, because the parse in the body walks that buffer
    // from start to end. `bytes` stays a member so that the buffer lives as long as the tree read
    // from it.
    explicit parsed_array_t(const json& elements) : bytes(puppet_testing::Document(elements)) {
        const std::uint8_t* cursor = bytes.data();
        root = tavrin::tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
    }
    // Starts a fresh walk at the first element. The walk is over this object's own `root`, so keep
    // the object alive while a cursor is in use.
    array_iterator_t cursor() const { return tavrin::tdl::iterate_array(root); }
    const tavrin::tdl::node_t& at(std::size_t i) const { return (*root.array())[i]; }

    std::vector<std::uint8_t> bytes;
    tavrin::tdl::node_t root;
};

TEST(PuppetValueReaders, AtTheEndEveryReaderGivesItsDefaultAndStays) {
    const parsed_array_t empty(json::array());
    array_iterator_t cursor = empty.cursor();
    EXPECT_EQ(take_value(cursor, 2.5), 2.5);
    // NaN equals nothing, itself included, so this default has to be tested with isnan. The int32
    // reader below falls back to -1 when the caller names no default.
    EXPECT_TRUE(std::isnan(take_value<double>(cursor)));
    EXPECT_EQ(take_value(cursor, std::uint32_t{7}), 7u);
    EXPECT_EQ(take_value(cursor, 1.5f), 1.5f);
    EXPECT_EQ(take_value(cursor, std::int32_t{-3}), -3);
    EXPECT_EQ(take_value<std::int32_t>(cursor), -1);
    EXPECT_EQ(take_value(cursor, basic_string_t<char>("dflt")), "dflt");

    const parsed_array_t one(json::array({5}));
    cursor = one.cursor();
    EXPECT_EQ(take_value(cursor, std::int32_t{0}), 5);
    // Taken after the one element 5 was read, so this is the end position. Three further reads
    // have to return their default without moving past it.
    const auto* end = cursor.current;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(take_value(cursor, 9.0), 9.0);
        EXPECT_EQ(cursor.current, end) << "the cursor stays at the end";
    }
}

TEST(PuppetValueReaders, AnUnconvertibleElementIsPassedWithTheDefault) {
    // Six elements meet six reads in this order. A failed conversion still uses up its element; if
    // it did not, the reads after it would meet the wrong values.
    const parsed_array_t values(json::array({nullptr, "12", json::array({1}), true, 3.75, -2}));
    array_iterator_t cursor = values.cursor();
    EXPECT_EQ(take_value(cursor, 1.0), 1.0) << "null";
    EXPECT_EQ(take_value(cursor, std::uint32_t{4}), 4u) << "text is no number";
    EXPECT_EQ(take_value<std::int32_t>(cursor), -1) << "an array";
    EXPECT_TRUE(std::isnan(take_value<double>(cursor))) << "a boolean";
    EXPECT_EQ(take_value(cursor, std::int32_t{0}), 3) << "reals truncate toward zero";
    // The conversion succeeds, so the default 0 is not used: -2 wraps to 2^32 - 2 = 4294967294.
    EXPECT_EQ(take_value(cursor, std::uint32_t{0}), 0xFFFFFFFEu) << "-2 as unsigned";
    EXPECT_EQ(cursor.current, cursor.end);
}

TEST(PuppetValueReaders, TheTextReaderTakesTextValuesOnly) {
    const parsed_array_t values(json::array({7, "seven", nullptr, ""}));
    array_iterator_t cursor = values.cursor();
    EXPECT_EQ(take_value(cursor, basic_string_t<char>("d")), "d") << "a number is no text";
    EXPECT_EQ(take_value(cursor, basic_string_t<char>("d")), "seven");
    EXPECT_EQ(take_value(cursor, basic_string_t<char>("d")), "d") << "null is no text";
    // The default is "d", so an empty result can come from the element alone: empty text counts as
    // a value, unlike null.
    EXPECT_TRUE(take_value(cursor, basic_string_t<char>("d")).empty()) << "the empty text";
}

TEST(PuppetValueReaders, AppendersAddWhatConverts) {
    const parsed_array_t values(json::array({"a", 12, nullptr, json::array(), -1, 2.5}));
    text_list_t texts;
    wide_text_list_t wide;
    number_list_t numbers;
    number_list_t slots;
    // The same six elements go through four appenders. Three of them skip what they cannot
    // convert, so their lists come out shorter; push_slot adds one entry per element and puts the
    // fallback 99 where there is no number, which keeps an entry's index equal to its element's.
    for (std::size_t i = 0; i < 6; ++i) {
        push_text(texts, values.at(i));
        push_wide_text(wide, values.at(i));
        push_number(numbers, values.at(i));
        EXPECT_TRUE(push_slot(slots, values.at(i), 99));
    }
    // Every scalar has a text; the array has none.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "a");
    EXPECT_EQ(texts[1], "12");
    EXPECT_EQ(texts[2], "null");
    EXPECT_EQ(texts[3], "-1");
    EXPECT_EQ(wide.size(), 5u);
    EXPECT_EQ(wide[0], u"a");
    EXPECT_EQ(numbers, (number_list_t{12, 0xFFFFFFFFu, 2}));
    EXPECT_EQ(slots, (number_list_t{99, 12, 99, 99, 0xFFFFFFFFu, 2}));
}

TEST(PuppetValueReaders, ReadIntTakesTheNumberAndZeroForContainers) {
    const parsed_array_t values(json::array({-7, 3.9, "42x", json::array({1}), nullptr}));
    EXPECT_EQ(read_int(values.at(0)), -7);
    EXPECT_EQ(read_int(values.at(1)), 3);
    // Differs from take_value, which gives its default for the text "12".
    EXPECT_EQ(read_int(values.at(2)), 42) << "a text gives the number it starts with";
    EXPECT_EQ(read_int(values.at(3)), 0);
    EXPECT_EQ(read_int(values.at(4)), 0);
    EXPECT_EQ(read_int(tavrin::tdl::node_t()), 0);
}

TEST(PuppetValueReaders, TextFromRangeCopiesTheRange) {
    const char text[] = "frame";
    EXPECT_EQ(text_from_range(text, text + 3), "fra");
    EXPECT_TRUE(text_from_range(text, text).empty());
    EXPECT_TRUE(text_from_range(nullptr, text + 3).empty());
}

TEST(PuppetStringWriter, ReserveZeroThenCommitZeroLeavesTheEmptyString) {
    basic_string_t<char16_t> target(u"old");
    tavrin::string_detail::TStringWriter<char16_t> writer(target);
    const TRANS_CODE::WriterBuffer<char16_t> buffer = writer.Reserve(0);
    EXPECT_EQ(buffer.capacity, 0);
    // The capacity leaves out the terminator's place: with a capacity of 0, data[0] can still be
    // read and holds the nul.
    ASSERT_NE(buffer.data, nullptr) << "room for one character";
    EXPECT_EQ(buffer.data[0], u'\0');
    writer.Commit(0);
    EXPECT_TRUE(target.empty());
}

TEST(PuppetStringWriter, CommitMinusOneStopsAtTheNul) {
    basic_string_t<char16_t> target;
    tavrin::string_detail::TStringWriter<char16_t> writer(target);
    const TRANS_CODE::WriterBuffer<char16_t> buffer = writer.Reserve(6);
    // Six units with the literal's own terminator: a, b, nul, c, d, nul. They fill the reserved
    // block, and Commit(-1) measures to the first nul, so 2 are kept and "cd" is dropped.
    const char16_t text[] = u"ab\0cd";
    std::copy(text, text + 6, buffer.data);
    writer.Commit(-1);
    EXPECT_EQ(target.size(), 2u);
    EXPECT_EQ(target, u"ab");

    const TRANS_CODE::WriterBuffer<char16_t> again = writer.Reserve(3);
    std::copy(u"xyz", u"xyz" + 3, again.data);
    writer.Commit(10);
    EXPECT_EQ(target, u"xyz") << "a count past the block keeps its length";
}

TEST(PuppetWideText, EmptyTextGivesTheEmptyString) {
    EXPECT_TRUE(to_wide_text(basic_string_t<char>()).empty());
    EXPECT_TRUE(to_wide_text(basic_string_t<char>("")).empty());
}

TEST(PuppetWideText, TextOfTheAnsiCodePageBecomesWide) {
    const unsigned saved = platform::ansi_code_page();
    platform::set_ansi_code_page(932);
    TRANS_CODE::ClearThreadAnsiCodePage();
    // In code page 932 the bytes 82 A0 are one character, U+3042, so three bytes become two wide
    // units. The hex escape ends before the x, which is no hex digit.
    EXPECT_EQ(to_wide_text(basic_string_t<char>("\x82\xA0x")), u"\u3042x");
    platform::set_ansi_code_page(saved);
    TRANS_CODE::ClearThreadAnsiCodePage();
    EXPECT_EQ(to_wide_text(basic_string_t<char>("trail")), u"trail");
}

TEST(PuppetStrip, DrawsCountMinusTwoTrianglesTwentyFourBytesApart) {
    gfx::RecordingBackend backend;
    gfx::Direct3D* d3d = nullptr;
    gfx::Device* device = nullptr;
    ASSERT_NO_FATAL_FAILURE(device_testing::MakeRecordingDevice(backend, 64, 64, &d3d, &device));
    ASSERT_EQ(device->SetFVF(strip_vertex_t::fvf), D3D_OK);
    std::vector<strip_vertex_t> vertices(5);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].x = static_cast<float>(i);
        vertices[i].colour = 0xFF000000u | static_cast<std::uint32_t>(i);
    }
    // Drops what the set-up recorded, so that the calls counted below come from draw_strip.
    backend.ClearCalls();
    EXPECT_EQ(draw_strip(*device, vertices), D3D_OK);
    // Fewer than three vertices make no triangle and draw nothing.
    EXPECT_EQ(draw_strip(*device, std::span<const strip_vertex_t>(vertices).first(2)), D3D_OK);
    // In unsigned arithmetic 0 - 2 would wrap to a huge triangle count, so a short span has to be
    // turned away before such a count is used.
    EXPECT_EQ(draw_strip(*device, std::span<const strip_vertex_t>()), D3D_OK);
    const std::vector<gfx::RecordedCall> draws = backend.Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args.at(0), static_cast<std::uint32_t>(D3DPT_TRIANGLESTRIP));
    // The first three of the 5 vertices make one triangle and each later one adds another: 5 - 2 =
    // 3.
    EXPECT_EQ(draws[0].args.at(1), 3u);
    EXPECT_EQ(draws[0].stride, 24u);
    EXPECT_EQ(draws[0].VertexCount(), 5u);
    device_testing::ReleaseRecordingDevice(d3d, device);
}

}  // namespace puppet_defs_values_test
