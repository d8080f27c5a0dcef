// The title screen's data files, the frame metrics file, the speaker name
// table and the cursor table written from their readable sources and read back by the game's own
// readers; the demo's sources among them.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cursor_table.h"
#include "menu/title/title_records.h"
#include "script/menus/main_frame.h"
#include "script/stage/speaker_names.h"
#include "support/log_capture.h"
#include "support/source_tree.h"
#include "tools/content/screen_data_source.h"

namespace screen_data_test {

namespace {

// Feeds small JSON sources to content::build_screen_data, which turns each into the bytes of one
// data file, and hands those bytes to the matching reader, so that writer and reader are checked
// against each other. Build does the conversion and reports a refusal with the builder's own
// message; the Read and Parse functions then give records to compare with the expected ones. A
// source holds a single kind, named by its one top-level key. Two tests go the other way and
// expect a refusal with a certain message, and the last one converts the sources in the data
// folder, a sibling of the test source folder.
std::filesystem::path DataFolder() {
    return testing_support::test_source_dir().parent_path() / "data";
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string and no failure here, so the fault is left for the checks that follow.
std::string ReadSource(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The check does not stop the test, because a fatal gtest assertion cannot be used in a function
// that returns a value. After a refusal the caller goes on with whatever the vector holds, so a
// test that indexes records should first assert their number.
std::vector<std::uint8_t> Build(const std::string& source) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    EXPECT_TRUE(content::build_screen_data(source, bytes, why)) << why;
    return bytes;
}

TEST(ScreenData, AnItemWithEveryKeyReadsBackAsWritten) {
    const std::vector<std::uint8_t> bytes = Build(R"({"items": [
      {"id": 7, "images": ["a.png", "b.png", "c.png"], "layer": 15,
       "style": ["shadow", "dimmed"], "cells": [3, 2], "max_cells": 4, "order": 2,
       "cell": [100, 50], "step": [110, -60], "at": [-5, 9],
       "sources": [[1, 2], [3, 4], [5, 6]], "script": "gallery", "label": "open",
       "left": 1001, "right": 12, "gallery": 2, "page": -2}]})");
    // One item makes exactly one record, with no header or padding around it. The size and count
    // checks are fatal because read[0] is used below.
    ASSERT_EQ(bytes.size(), kTitleItemRecordSize);
    const std::vector<TitleItemRecord> read = ReadTitleItemRecords(bytes.data(), bytes.size());
    ASSERT_EQ(read.size(), 1u);
    TitleItemRecord want;
    want.id = 7;
    want.images = {"a.png", "b.png", "c.png"};
    want.layer = 15;
    // The style words are bits joined together: "shadow" is 1 and "dimmed" is 4, so the field
    // holds 5.
    want.style = 1 | 4;
    want.cells_x = 3;
    want.cells_y = 2;
    // The 3 by 2 grid has 6 cells, which is what a missing "max_cells" would give; the 4 shows
    // that a written value wins.
    want.max_cells = 4;
    want.order = 2;
    want.cell_width = 100;
    want.cell_height = 50;
    want.step_x = 110;
    want.step_y = -60;
    want.offset_x = -5;
    want.offset_y = 9;
    // The pairs of "sources" are split by axis: [1, 2], [3, 4], [5, 6] become 1, 3, 5 across and
    // 2, 4, 6 down.
    want.source_x = {1, 3, 5};
    want.source_y = {2, 4, 6};
    want.script = "gallery";
    want.label = "open";
    want.left_result = 1001;
    want.right_result = 12;
    want.gallery_condition = 2;
    want.page_condition = -2;
    EXPECT_EQ(read[0], want);
}

TEST(ScreenData, AnItemOfOnlyItsIdAndCellTakesTheDefaults) {
    const std::vector<std::uint8_t> bytes = Build(
        R"({"items": [{"id": 1, "cell": [4, 3]}, {"id": 2, "cell": [1, 1], "cells": [2, 3]}]})");
    const std::vector<TitleItemRecord> read = ReadTitleItemRecords(bytes.data(), bytes.size());
    ASSERT_EQ(read.size(), 2u);
    const TitleItemRecord& r = read[0];
    // A name left out is stored as "*", in all three image slots and in the script and label
    // below.
    EXPECT_EQ(r.images, (std::array<std::string, 3>{"*", "*", "*"}));
    EXPECT_EQ(r.layer, 0);
    EXPECT_EQ(r.style, 0);
    // The limit follows the grid instead of being fixed: this item has no "cells" and gets 1,
    // while the second one's 2 by 3 grid gives 6.
    EXPECT_EQ(r.max_cells, 1);
    EXPECT_EQ(r.order, 1);
    EXPECT_EQ(r.script, "*");
    EXPECT_EQ(r.label, "*");
    EXPECT_EQ(r.left_result, -1);
    EXPECT_EQ(r.right_result, -1);
    EXPECT_EQ(r.gallery_condition, -1);
    // The two conditions differ in their unset value: 0 for the page, -1 for the gallery.
    EXPECT_EQ(r.page_condition, 0);
    EXPECT_EQ(read[1].max_cells, 6) << "every cell of the grid";
}

TEST(ScreenData, AnimationsPagesAndTheFrameReadBackAsWritten) {
    std::vector<std::uint8_t> bytes = Build(R"({"animations": [
      {"id": 3, "type": "colour", "apply": ["normal", "pressed"], "delay": 0.5,
       "duration": 2, "curve": 22, "reverse": true, "p": [1, 0.5, 1, 0]},
      {"id": 4, "type": "rotate", "duration": 0}]})");
    const std::vector<TitleAnimRecord> anims = ReadTitleAnimRecords(bytes.data(), bytes.size());
    ASSERT_EQ(anims.size(), 2u);
    EXPECT_EQ(anims[0].id, 3);
    EXPECT_EQ(anims[0].type, kTitleAnimColour);
    // "normal" is bit 1 and "pressed" is bit 2, so naming both gives 3.
    EXPECT_EQ(anims[0].flags, 3u);
    EXPECT_FLOAT_EQ(anims[0].delay, 0.5f);
    EXPECT_FLOAT_EQ(anims[0].duration, 2.0f);
    // No key sets the elapsed time; the record starts at 0 whatever the delay is.
    EXPECT_FLOAT_EQ(anims[0].elapsed, 0.0f);
    EXPECT_EQ(anims[0].curve, 22);
    EXPECT_EQ(anims[0].reverse, 1);
    EXPECT_EQ(anims[0].p, (std::array<float, 4>{1.0f, 0.5f, 1.0f, 0.0f}));
    // This animation has no more than its id, type and duration, so the checks after it are of
    // defaults. Its duration of 0 is accepted; only a negative one is refused, as the fault cases
    // below show.
    EXPECT_EQ(anims[1].type, kTitleAnimRotate);
    EXPECT_EQ(anims[1].flags, 1u) << "the normal drawing by default";
    EXPECT_EQ(anims[1].curve, 1);
    EXPECT_EQ(anims[1].p, (std::array<float, 4>{}));

    bytes = Build(R"({"pages": [3, 1, 0]})");
    // Counts keep their source order, and a page count of 0 is allowed.
    EXPECT_EQ(ReadTitlePageRecords(bytes.data(), bytes.size()),
              (std::vector<std::int32_t>{3, 1, 0}));

    bytes = Build(R"({"frame": {"edge": [16, 12], "insets": [1, 2, 3, 4], "thumb": [5, 6],
                     "right": [-7, 8]}})");
    // The capture has to exist before the parse, or a message logged by it would be missed by the
    // last check.
    testing_support::log_capture log;
    const menu2::SMainFrame frame = menu2::ParseMainFrame(bytes);
    // The file is sixteen 32-bit numbers. "edge" fills slots 0 and 1, "insets" 2 to 5, "thumb" 6
    // and 7, and "right" the last two, 14 and 15; slots 8 to 13 have no key in this source and
    // read as 0.
    EXPECT_EQ(frame.values,
              (std::array<std::int32_t, 16>{16, 12, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, -7, 8}));
    EXPECT_FALSE(log.has("mainFrame")) << "a whole 64-byte file";
}

TEST(ScreenData, SpeakersReadBackAsWrittenWithTheirDefaults) {
    const std::vector<std::uint8_t> bytes = Build(R"({"speakers": [
      {"name": "*", "format": "%s"},
      {"name": "Mira", "format": "[%s]", "indent": -2, "colour": "#80C0FF"},
      {"name": "灯", "colour": "#7F102030"}]})");
    ASSERT_EQ(bytes.size(), 3 * kSpeakerNameRecordSize);
    // A missing format becomes an empty text, not "%s", and a missing colour becomes opaque white.
    // Six colour digits get a full alpha in front, so #80C0FF reads as 0xFF80C0FF, while eight
    // digits bring their own, here 7F. The last name is three bytes of UTF-8 in the source and
    // must come back as one UTF-16 unit.
    const std::vector<SpeakerName> want = {
        {u"*", u"%s", 0, 0xFFFFFFFFu},
        {u"Mira", u"[%s]", -2, 0xFF80C0FFu},
        {u"\u706f", u"", 0, 0x7F102030u},
    };
    EXPECT_EQ(ParseSpeakerNames(bytes), want);
}

TEST(ScreenData, CursorsReadBackAsWrittenWithTheirDefaults) {
    const std::vector<std::uint8_t> bytes = Build(R"({"cursors": [
      {"name": "Standard", "image": "*"},
      {"name": "Lamp", "image": "lamp_cursor", "cell": [32, 32], "hot": [[1, 2], [3, 4]],
       "animation": [[0, 0], [4, 120]]}]})");
    ASSERT_EQ(bytes.size(), 2 * kCursorRecordSize);
    const std::vector<CursorRecord> records = ParseCursorTable(bytes);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].display_name, u"Standard");
    // An image of "*" is what makes a record a system cursor; its cell may then be left out and
    // reads as 0.
    EXPECT_TRUE(records[0].IsSystemCursor());
    EXPECT_EQ(records[0].cell_width, 0);
    EXPECT_EQ(records[1].image_name, u"lamp_cursor");
    EXPECT_EQ(records[1].cell_height, 32);
    EXPECT_EQ(records[1].hot_spots[1].x, 3);
    EXPECT_EQ(records[1].hot_spots[1].y, 4);
    // Only two hot spots were written, so the third reads as zero.
    EXPECT_EQ(records[1].hot_spots[2].x, 0);
    // An animation pair is the frame count followed by the time of a frame in milliseconds.
    EXPECT_EQ(records[1].animations[1].frame_count, 4);
    EXPECT_EQ(records[1].animations[1].frame_time_ms, 120u);
}

TEST(ScreenData, FaultySourcesAreRefusedNamingTheFault) {
    struct Case {
        const char* source;
        const char* fault;  // a part of the error
    };
    // Several cases sit one step past a limit: layer 16 and curve 23, where 15 and 22 are accepted
    // above; a label of 32 letters against 31 bytes; a cursor image of 16 against 15; and
    // 2147483648, one more than a signed 32-bit number holds. The duration 1e300 is a valid JSON
    // number but too large for a float. The source with both "items" and "pages" must be refused
    // for its two kinds, before its empty list is looked at.
    const Case cases[] = {
        {"{\"items\": [", "not valid JSON"},
        {"[]", "one of \"items\""},
        {R"({"items": [], "pages": [1]})", "one of \"items\""},
        {R"({"tables": [1]})", "unknown kind \"tables\""},
        {R"({"items": []})", "\"items\" is not a list of records"},
        {R"({"items": [{"cell": [1, 1]}]})", "item 0: no \"id\""},
        {R"({"items": [{"id": 1}]})", "item 0: no \"cell\""},
        {R"({"items": [{"id": 1, "cell": [0, 5]}]})", "item 0: \"cell\" item"},
        {R"({"items": [{"id": 1, "cell": [1, 1]}, {"id": 2, "cell": [1, 1], "colour": 1}]})",
         "item 1: unknown key \"colour\""},
        {R"({"items": [{"id": 1, "cell": [1, 1], "layer": 16}]})", "\"layer\" is not a whole"},
        {R"({"items": [{"id": 1, "cell": [1, 1], "gallery": 0}]})",
         "\"gallery\" is not -1, 1 or 2"},
        {R"({"items": [{"id": 1, "cell": [1, 1], "style": ["glow"]}]})", "unknown word \"glow\""},
        {R"({"items": [{"id": 1, "cell": [1, 1], "images": ["a", "b", "c", "d"]}]})",
         "\"images\" is not a list of 1 to 3 names"},
        {R"({"items": [{"id": 1, "cell": [1, 1], "label": "abcdefghijklmnopqrstuvwxyz012345"}]})",
         "longer than 31 bytes"},
        {R"({"items": [{"id": 1, "cell": [1, 1], "script": ""}]})", "is empty"},
        {R"({"items": [{"id": 1, "cell": [1, 1], "left": 2147483648}]})",
         "\"left\" is not a whole"},
        {R"({"animations": [{"id": 1, "duration": 1}]})", "no \"type\""},
        {R"({"animations": [{"id": 1, "type": "spin", "duration": 1}]})", "unknown \"type\""},
        {R"({"animations": [{"id": 1, "type": "move"}]})", "no \"duration\""},
        {R"({"animations": [{"id": 1, "type": "move", "duration": -1}]})", "not negative"},
        {R"({"animations": [{"id": 1, "type": "move", "duration": 1, "curve": 23}]})",
         "\"curve\" is not a whole"},
        {R"({"animations": [{"id": 1, "type": "move", "duration": 1, "p": [1, 2, 3, 4, 5]}]})",
         "up to 4 numbers"},
        {R"({"animations": [{"id": 1, "type": "move", "duration": 1e300}]})", "not a number"},
        {R"({"pages": []})", "not a list of page counts"},
        {R"({"pages": [-1]})", "page count 0"},
        {R"({"frame": {"insets": [1, 2]}})", "\"insets\" is not a list of 4 numbers"},
        {R"({"frame": {"corner": [1, 2]}})", "unknown key \"corner\""},
        {R"({"speakers": []})", "\"speakers\" is not a list of records"},
        {R"({"speakers": [{"format": "%s"}]})", "speaker 0: no \"name\""},
        {R"({"speakers": [{"name": ""}]})", "\"name\" is empty"},
        {R"({"speakers": [{"name": "abcdefghijklmnopqrstuvwxyz012345"}]})",
         "is not 1 to 31 characters"},
        {R"({"speakers": [{"name": "*", "format": "%s%s"}]})", "more than the one name"},
        {R"({"speakers": [{"name": "*", "format": "%d"}]})", "more than the one name"},
        {R"({"speakers": [{"name": "*", "colour": "#12345"}]})", "is not a colour"},
        {R"({"speakers": [{"name": "*", "colour": 255}]})", "is not a colour"},
        {R"({"speakers": [{"name": "*", "indent": 1.5}]})", "\"indent\" is not a whole"},
        {R"({"speakers": [{"name": "*", "voice": 1}]})", "unknown key \"voice\""},
        {R"({"cursors": [{"name": "Standard"}]})", "cursor 0: \"image\" is not a text"},
        {R"({"cursors": [{"name": "S", "image": "abcdefghijklmnop"}]})", "is not 1 to 15"},
        {R"({"cursors": [{"name": "S", "image": "*", "hot": [[1, 2, 3]]}]})", "is not 2 numbers"},
        {R"({"cursors": [{"name": "S", "image": "*", "cell": [-1, 0]}]})", "\"cell\" item"},
    };
    for (const Case& c : cases) {
        // Both outputs are new for each case, so a message left from an earlier one cannot satisfy
        // the search.
        std::vector<std::uint8_t> bytes;
        std::string why;
        EXPECT_FALSE(content::build_screen_data(c.source, bytes, why)) << c.source;
        EXPECT_NE(why.find(c.fault), std::string::npos) << c.source << " gave: " << why;
    }
}

TEST(ScreenData, FaultsQuoteAShortExcerptNotTheWholeSource) {
    // This is 1048576 letters, the number that the label's message below must give as the length.
    const std::string huge(1u << 20, 'n');  // a name of a megabyte
    struct Case {
        // An owned string, since some sources are joined at run time and a pointer to the joined
        // text would dangle.
        std::string source;
        const char* fault;  // a part of the error
    };
    // Lines and columns count from 1: on the third line the stray x is the 19th character. The
    // source cut off after 11 characters is reported at column 12, just past its end.
    const Case cases[] = {
        // A syntax error: where, and the parser's reason without its own
        // prefix or the text it read.
        {"{\"items\": [\n  {\"id\": 1,\n   \"cell\": [1, 1] x}]}",
         "not valid JSON at line 3, column 19: syntax error while parsing object"},
        {"{\"items\": [", "not valid JSON at line 1, column 12:"},
        {"{\"pages\": [1, \"" + huge, "not valid JSON at line 1, column "},
        {R"({"items": [{"id": 1, "cell": [1, 1], "label": ")" + huge + "\"}]}",
         "item 0: \"label\" \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn... (1048576 bytes)\" is "
         "longer than 31 bytes"},
        {R"({"items": [{"id": 1, "cell": [1, 1], ")" + huge + "\": 1}]}",
         "item 0: unknown key \"nnnn"},
        {R"({"animations": [{"id": 1, "type": ")" + huge + "\", \"duration\": 1}]}",
         "animation 0: unknown \"type\" \"nnnn"},
        {"{\"" + huge + "\": [1]}", "unknown kind \"nnnn"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes;
        std::string why;
        EXPECT_FALSE(content::build_screen_data(c.source, bytes, why)) << c.fault;
        // The output is cut to 400 characters so that a message holding the whole source would not
        // flood the test log.
        EXPECT_NE(why.find(c.fault), std::string::npos) << why.substr(0, 400);
        EXPECT_LT(why.size(), 240u) << why.substr(0, 400);
        EXPECT_EQ(why.find("json.exception"), std::string::npos) << why.substr(0, 400);
        // The JSON library ends its message with the text it last read. For the unfinished string
        // above that would be the whole megabyte.
        EXPECT_EQ(why.find("last read"), std::string::npos) << why.substr(0, 400);
    }
}

// The demo's own sources: the title's items name pictures the data build
// draws, the animations animate existing items, and the frame metrics file
// is whole.
TEST(ScreenData, TheDemoSourcesMakeFilesTheGameReads) {
    const std::filesystem::path screen = DataFolder() / "screen";

    std::vector<std::uint8_t> bytes = Build(ReadSource(screen / "title_item.json"));
    const std::vector<TitleItemRecord> items = ReadTitleItemRecords(bytes.data(), bytes.size());
    // The byte count is compared with the records read, so bytes that the reader passed over would
    // show.
    ASSERT_EQ(bytes.size(), items.size() * kTitleItemRecordSize);
    // The ids are kept for the animations further down, which refer to items by id.
    std::set<std::int32_t> ids;
    std::vector<std::string> labels;
    for (const TitleItemRecord& item : items) {
        ids.insert(item.id);
        for (const std::string& image : item.images) {
            if (image[0] == '*')
                continue;
            // Only the last extension is replaced: "button.png" would be looked for as
            // "button.picture.json". The check is for the picture's source, so the drawn image
            // need not exist yet.
            const std::string stem = image.substr(0, image.rfind('.'));
            EXPECT_TRUE(
                std::filesystem::exists(DataFolder() / "bmp" / "title" / (stem + ".picture.json")))
                << image;
        }
        // Items that give no result hold -1 and are not buttons. The labels are gathered in file
        // order, which the comparison below depends on.
        if (item.left_result >= 0)
            labels.push_back(item.label);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"newgame", "load", "exit"}))
        << "the three buttons, results 0 to 2 in order";
    const auto button = std::find_if(items.begin(), items.end(),
                                     [](const TitleItemRecord& r) { return r.label == "newgame"; });
    // Fatal, because the iterator is dereferenced next.
    ASSERT_NE(button, items.end());
    EXPECT_EQ(button->left_result, 0);
    EXPECT_EQ(button->script, "*") << "the labels of the script \"title\"";

    bytes = Build(ReadSource(screen / "title_anim.json"));
    const std::vector<TitleAnimRecord> anims = ReadTitleAnimRecords(bytes.data(), bytes.size());
    // Without this an empty list would pass the loop below with nothing checked.
    ASSERT_FALSE(anims.empty());
    for (const TitleAnimRecord& a : anims)
        EXPECT_TRUE(ids.count(a.id)) << "animation of no item " << a.id;

    bytes = Build(ReadSource(screen / "title_page.json"));
    EXPECT_EQ(ReadTitlePageRecords(bytes.data(), bytes.size()), (std::vector<std::int32_t>{1}));

    bytes = Build(ReadSource(screen / "mainFrame.json"));
    EXPECT_EQ(bytes.size(), menu2::kMainFrameSize);
    // Slot 0 is the first number of "edge".
    EXPECT_EQ(menu2::ParseMainFrame(bytes).values[0], 16);

    // The story's two speakers have records of their own after the default.
    bytes = Build(ReadSource(screen / "mainName.json"));
    const std::vector<SpeakerName> speakers = ParseSpeakerNames(bytes);
    // Fatal, because the three records are indexed below.
    ASSERT_EQ(speakers.size(), 3u);
    EXPECT_EQ(speakers[0], DefaultSpeakerName());
    EXPECT_EQ(speakers[1].name, u"Mira");
    EXPECT_EQ(speakers[2].name, u"Teo");

    // One cursor image, the system's arrow.
    bytes = Build(ReadSource(screen / "mainCursor.json"));
    const std::vector<CursorRecord> cursors = ParseCursorTable(bytes);
    ASSERT_EQ(cursors.size(), 1u);
    EXPECT_TRUE(cursors[0].IsSystemCursor());
}

}  // namespace

}  // namespace screen_data_test
