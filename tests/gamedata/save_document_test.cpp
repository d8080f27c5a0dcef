// The game-data document of a save file: the golden bytes of a new game,
// load and save round trips that keep untouched sections byte for byte,
// the loader's cases, documents that are not documents, and the running
// battle's member.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "gamedata/saves/reset.h"
#include "gamedata/saves/save_document.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/process_data.h"
#include "gamedata_test_util.h"
#include "platform/codepage.h"
#include "saved_state_reset.h"
#include "script/host/script_engine.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"

namespace {

namespace data = tavrin::data;
namespace tdl = tavrin::tdl;
using bytes_t = std::vector<std::uint8_t>;
using file_testing::LogLines;

// Taking int values lets characters and hex numbers stand in one list without narrowing errors;
// each value is cut to its low byte.
bytes_t B(std::initializer_list<int> values) {
    bytes_t out;
    for (const int v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

// `more` must be another vector than `out`, because inserting a vector's own range into itself is
// not allowed.
void append(bytes_t& out, const bytes_t& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// A text value of up to 15 bytes; `closing` sets the close bit.
void key(bytes_t& out, std::string_view text, bool closing = false) {
    // The tag is 0x17, or 0x97 with the close bit. The bit ends the container that was open before
    // this key, so no separate 0x80 is written for it.
    out.push_back(static_cast<std::uint8_t>((closing ? 0x80 : 0) | 0x17));
    out.push_back(static_cast<std::uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// A binary value of fewer than 256 bytes.
void bin(bytes_t& out, const bytes_t& blob) {
    out.push_back(0x1A);
    // The length takes one byte, so a longer blob would have its size cut and the expected
    // document would be wrong.
    out.push_back(static_cast<std::uint8_t>(blob.size()));
    append(out, blob);
}

// Replaces the random source, so that a new game's generators are the same in each run. The first
// two words make up the 64-bit value 0x1111111122222222 that the golden bytes hold.
RandomId128 fixed_id() {
    return {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};
}

// The members of a parsed document, in order.
struct parsed_t {
    bytes_t bytes;
    tdl::node_t root;
    // The document is moved into the object before parsing, so that the tree is made from bytes
    // which live as long as it does. The member order matters here: `bytes` is ready before `root`
    // is filled.
    explicit parsed_t(bytes_t document) : bytes(std::move(document)) {
        const std::uint8_t* cursor = bytes.data();
        root = tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
    }
    // The root must be an object; a failed save that left no document cannot be listed this way.
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const auto& [k, v] : *root.object()) {
            out.emplace_back(k.c_str(), k.length());
        }
        return out;
    }
    // Gives an empty vector both for a missing member and for one that is not binary, so a caller
    // that must tell these apart checks keys() as well.
    bytes_t blob(const char* k) const {
        const tdl::byte_range_t range = data::find_section_blob(root, k);
        return range.first != nullptr ? bytes_t(range.first, range.second) : bytes_t{};
    }
};

// The clock stands at `seconds` from here on.
double g_clock_ticks = 0;
// The counter function captures nothing and so reads its ticks from the global. They are put to 0
// for the first reading, which becomes the origin, and then moved ahead: at 1000000 ticks a
// second, 12.34 seconds are 12340000 ticks.
void fix_clock(double seconds) {
    g_clock_ticks = 0;
    HighResolutionClockSource source;
    source.frequency = 1000000;
    source.counter = [](std::int64_t& ticks) {
        ticks = static_cast<std::int64_t>(g_clock_ticks);
        return true;
    };
    SetHighResolutionClockSourceForTesting(source);
    (void)GetHighResolutionTime();  // the first reading is the origin
    g_clock_ticks = seconds * 1e6;
}

class FakeBattle : public data::battle_document_port_t {
public:
    bool exists = true;
    bool succeeds = true;
    int calls = 0;
    bool battle_exists() override { return exists; }
    // Writes a member even when it is going to report failure, so that a test can see whether the
    // half-made battle is kept out of the document.
    bool serialize(tdl::writer_t& writer) override {
        ++calls;
        writer.put_string("turn");
        writer.put_int(7);
        return succeeds;
    }
};

class SaveDocument : public testing::Test {
protected:
    void SetUp() override {
        // The tests store and read text bytes above 0x7F, whose meaning depends on the code page,
        // so it is fixed rather than taken from the machine.
        platform::set_ansi_code_page(1252);
        ShutdownScriptEngine();
        gamedata_test::ResetSavedState();
        data::saved_state().random_id_source = fixed_id;
        for (const data::reset_hook_t which :
             {data::reset_hook_t::mode_processes, data::reset_hook_t::hide_operation_guide,
              data::reset_hook_t::operation_guide_queue, data::reset_hook_t::item_selection,
              data::reset_hook_t::deviltry_cache, data::reset_hook_t::current_fieldinf,
              data::reset_hook_t::range_table, data::reset_hook_t::act_lookup_map,
              data::reset_hook_t::motion_table}) {
            // Resetting a game calls into these hooks; empty steps let it run without the parts of
            // the game they belong to.
            data::set_reset_hook(which, [] {});
        }
        // Loading advances two dungeon generators by the clock. At time 0 both advance by 0 steps,
        // which is why a load followed by a save can give equal bytes.
        fix_clock(0.0);
    }
    void TearDown() override {
        // The port may point to a FakeBattle in a finished test's frame, so it is taken out before
        // anything else can use it.
        InstallPort<data::battle_document_port_t>(nullptr);
        gamedata_test::ResetSavedState();
        data::saved_state().random_id_source = MakeRandomId128;
        // The hooks live in process data, outside the saved state, so resetting that state does
        // not clear them.
        for (auto& slot : data::process_data().reset_hooks) {
            slot.step = nullptr;
        }
        data::reset_dungeon_mode();
        ResetHighResolutionClockForTesting();
    }

    static bytes_t save() {
        bytes_t out;
        // A fatal assertion cannot be used in a function that returns a value, so a failed save is
        // recorded and the buffer is still returned.
        EXPECT_TRUE(data::save_game_data(out));
        return out;
    }
    // A new game saved at once.
    static bytes_t new_game() {
        data::reset_all();
        return save();
    }
    file_testing::FileTree tree_;
};

TEST_F(SaveDocument, NewGameHasTheGoldenBytes) {
    const bytes_t document = new_game();

    // The document is put together by hand and not with the game's writer, so a mistake in the
    // writer cannot appear on both sides of the comparison.
    bytes_t expected = B({0x09});
    key(expected, "inf");
    // The array is left open on purpose: the key \"ivalue\" after it carries the close bit. The
    // last four bytes are the game data version, low byte first.
    append(expected, B({0x08, 0x02, 0x04, 0x04, 0x04, 0x02, 0x35, 0x80, 0x02, 0x04, 0x00}));
    key(expected, "ivalue", true);
    // A new game sets variable 5 to 2 and variables 13 and 14 to 1; the unset ones before them are
    // stored as null to keep the positions.
    bin(expected, B({0x08, 0x01, 0x01, 0x01, 0x01, 0x01, 0x14, 0x02, 0x01, 0x01,
                     0x01, 0x01, 0x01, 0x01, 0x01, 0x14, 0x01, 0x14, 0x01, 0x80}));
    const bytes_t empty_array = B({0x08, 0x80});
    // The value from fixed_id in eight bytes, low byte first. The \"rdrp\" section holds it twice,
    // once in each half.
    const bytes_t generator = B({0x45, 0x22, 0x22, 0x22, 0x22, 0x11, 0x11, 0x11, 0x11});
    bytes_t rdrp = B({0x08, 0x02, 0x04});
    append(rdrp, generator);
    append(rdrp, B({0x02, 0x04}));
    append(rdrp, generator);
    rdrp.push_back(0x80);
    // Two rows of ten zero entries. The 0x88 between them closes the first row and opens the
    // second in one byte.
    bytes_t shortcut = B({0x08, 0x08});
    shortcut.insert(shortcut.end(), 10, 0x04);
    shortcut.push_back(0x88);
    shortcut.insert(shortcut.end(), 10, 0x04);
    append(shortcut, B({0x80, 0x80}));
    // The order is part of the format that is checked. A new game has no \"status\", \"dungeon\",
    // \"dung2\" or \"battle\" member, since those records do not exist yet.
    const std::vector<std::pair<std::string, bytes_t>> sections = {
        {"fvalue", empty_array},
        {"svalue", empty_array},
        {"pc", B({0x08, 0x14, 0x01, 0x14, 0x01, 0x04, 0x04, 0x80})},
        {"exist", empty_array},
        {"dvalet", B({0x08, 0x08, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x80, 0x80})},
        {"avalet", empty_array},
        {"cvalet", empty_array},
        {"vyriki", empty_array},
        {"ryriki", empty_array},
        {"rdrp", rdrp},
        {"items", B({0x08, 0x15, 0x03, 0x80})},
        {"strage", B({0x08, 0x05, 0x80})},
        {"delivery", B({0x08, 0x35, 0xFF, 0xFF, 0xFF, 0xFF, 0x80})},
        {"notimport", empty_array},
        {"build", B({0x09, 0x80})},
        {"shortcut", shortcut},
        {"kill", empty_array},
        {"bexp", empty_array},
        {"result", B({0x08, 0x14, 0xFF, 0x04, 0x05, 0x02, 0x80})},
    };
    for (const auto& [name, blob] : sections) {
        key(expected, name);
        bin(expected, blob);
    }
    expected.push_back(0x80);
    EXPECT_EQ(document, expected);
}

TEST_F(SaveDocument, SaveAppendsToWhatTheBufferHolds) {
    data::reset_all();
    bytes_t out = B({0xAA, 0xBB});
    ASSERT_TRUE(data::save_game_data(out));
    // Saving a second time without a change must give the same bytes, which also shows that the
    // first save altered nothing that is stored.
    const bytes_t alone = save();
    ASSERT_EQ(out.size(), alone.size() + 2);
    EXPECT_EQ(bytes_t(out.begin() + 2, out.end()), alone);
}

// A game with something in every section, the records included.
void fill_game() {
    // Meant to be called right after reset_all, since it sets single values and leaves the others
    // as the reset made them. The committed fixture is made from this game, so a change here
    // changes the fixture's bytes too.
    data::saved_state_t& s = data::saved_state();
    data::set_int_value(3, 12345);
    data::set_int_value(8, 77);
    data::set_real_value(1, 0.25);
    // The last byte is a letter outside ASCII, so the text has to pass through the code page when
    // it is saved and loaded.
    data::set_string_value(2, tavrin::basic_string_t<char>("caf\xE9"));
    s.pc.get_for_change() = {12, 15, 9000};
    s.exist.get_for_change() = {10, 20};
    s.dvalet.get_for_change()[100] = data::make_valet_record(100);
    s.avalet.get_for_change().insert(100);
    s.cvalet.get_for_change()[100] = 2;
    s.vyriki.get_for_change()[100] = 40;
    s.ryriki.get_for_change()[100] = 1;
    s.rdrp.get_for_change().b.count = 3;
    s.build.get_for_change()[7].youriki = 11;
    s.shortcut.get_for_change()[0][1] = {0x22000005, -1};
    s.kill.get_for_change().insert(300);
    s.bexp.get_for_change()[100] = 800;
    data::status_state_t& status = data::status_state();
    status.ensure_loaded();
    status.mp = 12;
    data::valet_state_t& valet = status.valets[100];
    valet.ensure_loaded();
    valet.hp = 33.5;
    // The fields above are written directly, which does not mark the records as changed. Without
    // clearing both flags, the save could take older bytes, and the valet's new values would not
    // reach the status section.
    valet.parts.blob_valid = 0;
    status.parts.blob_valid = 0;
    data::dungeon_state_for_change().music_number = 4;
    data::dungeon2_state().step_counter_a = 6;
    data::latest_result_for_change().result = 2;
    data::set_dungeon_mode(1, 2, 5, true);
}

TEST_F(SaveDocument, LoadThenSaveUntouchedGivesTheSameDocument) {
    data::reset_all();
    fill_game();
    const bytes_t first = save();
    // The clock still stands at 0, so the load moves no generator and the second save can be
    // compared as a whole.
    ASSERT_TRUE(data::load_game_data(first.data(), first.size()));
    const bytes_t second = save();
    EXPECT_EQ(second, first);
    const parsed_t parsed(second);
    // The list shows that each optional record but the battle is present, so the equality above
    // was not reached by leaving sections out.
    EXPECT_EQ(parsed.keys(), (std::vector<std::string>{
                                 "inf",    "ivalue", "fvalue",   "svalue",    "pc",     "exist",
                                 "dvalet", "avalet", "cvalet",   "vyriki",    "ryriki", "rdrp",
                                 "items",  "strage", "delivery", "notimport", "build",  "shortcut",
                                 "kill",   "bexp",   "status",   "dungeon",   "dung2",  "result"}));
    // The values came back.
    EXPECT_EQ(data::get_int_value(3), 12345);
    EXPECT_EQ(data::mode_values().mode, 1);
    EXPECT_EQ(data::mode_values().maze_rank, 2);
    EXPECT_EQ(data::mode_values().maze_parameter, 5);
    EXPECT_TRUE(data::mode_values().special_flag);
    data::status_state_t& status = data::status_state();
    // The fields are filled from the stored section on demand, so this call has to come before
    // they are read.
    status.ensure_loaded();
    EXPECT_EQ(status.mp, 12);
    EXPECT_EQ(data::dungeon2_state().step_counter_a, 6);
}

TEST_F(SaveDocument, StoredBytesThatTheWriterWouldNotMakeAreKept) {
    data::reset_all();
    bytes_t document = save();
    parsed_t parsed(document);
    // The same document with "kill" holding 5 in a 4-byte payload.
    const bytes_t odd_kill = B({0x08, 0x34, 0x05, 0x00, 0x00, 0x00, 0x80});
    tdl::writer_t w = tdl::writer_t::open_object();
    for (const std::string& k : parsed.keys()) {
        if (k == "inf") {
            w.put_string("inf");
            // The array closes when `inf` goes out of scope, here at the continue, before the next
            // key is written. The member has to be rebuilt by hand because blob() gives nothing
            // for a member that is not binary.
            auto inf = w.begin_array();
            w.put_bool(false);
            w.put_int(0);
            w.put_int(0);
            w.put_int(0);
            w.put_bool(false);
            // Size code 3 asks for a payload of four bytes, as in the golden document, whatever
            // the value would need.
            w.put_number(tdl::type_t::unsigned_int, 3, data::game_data_version);
            continue;
        }
        const bytes_t blob = k == "kill" ? odd_kill : parsed.blob(k.c_str());
        w.put_string(k.c_str());
        w.put_binary(blob.data(), blob.data() + blob.size());
    }
    const bytes_t input = w.finish();
    ASSERT_TRUE(data::load_game_data(input.data(), input.size()));
    EXPECT_EQ(save(), input);
    EXPECT_EQ(data::saved_state().kill.get(), (data::id_set_t{5}));
    // Reading the ids parses the section but does not change it, so the stored bytes must still be
    // written rather than the shorter form.
    EXPECT_EQ(save(), input);
}

// The committed document that "gametool savedoc" is tested on.
TEST_F(SaveDocument, WholeGameFixtureIsWhatTheWriterMakes) {
    data::reset_all();
    fill_game();
    (void)data::dungeon_state_for_change().claim(44);
    // Compares against a file kept with the sources, so a change of the format shows up even if
    // loading and saving still agree with each other.
    testing_support::check_committed_file(testing_support::test_source_dir() / "gamedata" /
                                              "fixtures" / "save_document" / "whole_game.bin",
                                          save(), "GAMEDATA_WRITE_FIXTURES");
}

TEST_F(SaveDocument, OneChangedVariableChangesOnlyIvalue) {
    data::reset_all();
    fill_game();
    const bytes_t first = save();
    ASSERT_TRUE(data::load_game_data(first.data(), first.size()));
    // Changes the value from 12345 to 1 after the load, so that the stored \"ivalue\" bytes can no
    // longer be used while the other sections still can.
    data::set_int_value(3, 1);
    const parsed_t before(first);
    const parsed_t after(save());
    ASSERT_EQ(after.keys(), before.keys());
    for (const std::string& k : before.keys()) {
        // Since \"inf\" is an array and not a binary member, blob() would return empty bytes for
        // both documents and compare nothing.
        if (k == "inf" || k == "dung2") {
            continue;
        }
        if (k == "ivalue") {
            EXPECT_NE(after.blob(k.c_str()), before.blob(k.c_str()));
        } else {
            EXPECT_EQ(after.blob(k.c_str()), before.blob(k.c_str())) << k;
        }
    }
    // The section was copied from its stored bytes, so the save had no need to read the values in
    // it.
    EXPECT_EQ(data::saved_state().fvalue.parts().loaded, 0u);  // never parsed
}

// A document of "inf" (when given: an array with its close) and binary
// members.
bytes_t document_of(const std::vector<std::pair<std::string, bytes_t>>& members,
                    const bytes_t* inf = nullptr) {
    // A member list may leave out sections, and the loader must cope with that; most tests here
    // give just the one they are about.
    bytes_t out = B({0x09});
    if (inf != nullptr) {
        key(out, "inf");
        append(out, *inf);
    }
    for (const auto& [name, blob] : members) {
        key(out, name);
        bin(out, blob);
    }
    out.push_back(0x80);
    return out;
}

TEST_F(SaveDocument, WithoutInfTheModeValuesStayReset) {
    // Sets values other than 0 beforehand, so that the zeros below show that the load reset them.
    data::set_dungeon_mode(2, 3, 4, true);
    const bytes_t doc = document_of({{"ivalue", B({0x08, 0x80})}});
    ASSERT_TRUE(data::load_game_data(doc.data(), doc.size()));
    const data::mode_values_t& mode = data::mode_values();
    EXPECT_EQ(mode.mode, 0);
    EXPECT_EQ(mode.maze_rank, 0);
    EXPECT_EQ(mode.maze_parameter, 0);
    EXPECT_FALSE(mode.special_flag);
}

TEST_F(SaveDocument, InfElementsWithTheirDefaults) {
    struct case_t {
        bytes_t inf;
        std::int32_t mode, rank, parameter;
        bool special;
    };
    // The elements are a flag, the parameter, the rank, the mode and the special flag. A missing
    // or null rank is taken from the first flag: [true, 9, null, 2] gives rank 1, while a stored
    // rank of 2 wins over false.
    const case_t cases[] = {
        {B({0x08, 0x03, 0x80}), 0, 1, 0, false},  // [true]
        {B({0x08, 0x02, 0x80}), 0, 0, 0, false},  // [false]
        {B({0x08, 0x03, 0x14, 0x09, 0x01, 0x14, 0x02, 0x80}), 2, 1, 9, false},
        {B({0x08, 0x02, 0x04, 0x14, 0x02, 0x14, 0x01, 0x03, 0x80}), 1, 2, 0, true},
        {B({0x08, 0x80}), 0, 0, 0, false},
    };
    for (const case_t& c : cases) {
        const bytes_t doc = document_of({{"kill", B({0x08, 0x80})}}, &c.inf);
        // The cases run one after another on the same state, so the empty array at the end also
        // shows that the values of the case before it are not carried over.
        ASSERT_TRUE(data::load_game_data(doc.data(), doc.size()));
        const data::mode_values_t& mode = data::mode_values();
        EXPECT_EQ(mode.mode, c.mode);
        EXPECT_EQ(mode.maze_rank, c.rank);
        EXPECT_EQ(mode.maze_parameter, c.parameter);
        EXPECT_EQ(mode.special_flag, c.special);
    }
}

TEST_F(SaveDocument, IntegerVariablesWithNullReadAsZeroAndSaveTheSame) {
    const bytes_t ivalue = B({0x08, 0x01, 0x14, 0x05, 0x80});
    const bytes_t doc = document_of({{"ivalue", ivalue}});
    ASSERT_TRUE(data::load_game_data(doc.data(), doc.size()));
    EXPECT_EQ(data::get_int_value(0), 0);
    EXPECT_EQ(data::get_int_value(1), 5);
    // Asking for write access counts as a change, so the next save builds the section from its
    // values instead of copying it. The zero must then come out as null again.
    data::saved_state().ivalue.get_for_change();
    EXPECT_EQ(parsed_t(save()).blob("ivalue"), ivalue);
}

TEST_F(SaveDocument, OneShortcutRowZeroesTheOther) {
    tdl::writer_t w = tdl::writer_t::open_array();
    {
        auto row = w.begin_array();
        // One entry is a single 64-bit number, with the id in the low half and the second value in
        // the high half: 0x0000000322000005 is id 0x22000005 with 3.
        w.put_int64(0x0000000322000005ll);
    }
    const bytes_t doc = document_of({{"shortcut", w.finish()}});
    ASSERT_TRUE(data::load_game_data(doc.data(), doc.size()));
    const data::shortcut_table_t& table = data::shortcuts();
    EXPECT_EQ(table[0][0], (data::shortcut_entry_t{0x22000005, 3}));
    EXPECT_EQ(table[0][1], data::shortcut_entry_t{});
    // The document has just one of the two rows; the missing one must be zero entries and not what
    // an earlier game had there.
    EXPECT_EQ(table[1], data::shortcut_table_t{}[1]);
}

TEST_F(SaveDocument, BooleanClaimsAreWrittenBackNegated) {
    tdl::writer_t claims = tdl::writer_t::open_array();
    // The list alternates id and claim. The boolean true reads as state 2 and false as state 1;
    // the smallest integer has no positive counterpart in 32 bits and reads as 0.
    claims.put_int(7);
    claims.put_bool(true);
    claims.put_int(8);
    claims.put_bool(false);
    claims.put_int(9);
    claims.put_int(-2147483647 - 1);  // its magnitude fits 64 bits only
    const bytes_t claim_blob = claims.finish();
    tdl::writer_t dungeon = tdl::writer_t::open_array();
    dungeon.put_uint(0);
    dungeon.put_binary(claim_blob.data(), claim_blob.data() + claim_blob.size());
    const bytes_t doc = document_of({{"dungeon", dungeon.finish()}});
    ASSERT_TRUE(data::load_game_data(doc.data(), doc.size()));
    data::dungeon_state_t& record = data::dungeon_state();
    EXPECT_EQ(record.claim_state(7), (data::claim_state_t{2, 1}));
    EXPECT_EQ(record.claim_state(8), (data::claim_state_t{1, 1}));
    EXPECT_EQ(record.claim_state(9), (data::claim_state_t{0, 1}));
    // Both marks are needed to have the claims written anew: write access to the map drops its
    // stored bytes, and clearing the flag does the same for the record around it.
    record.claim_map.get_for_change();
    record.parts.blob_valid = 0;
    const parsed_t saved(save());
    const bytes_t written = saved.blob("dungeon");
    const std::uint8_t* cursor = written.data();
    const tdl::node_t root = tdl::parse_tree(cursor, written.data() + written.size(), false);
    const tdl::byte_range_t nested = (*root.array())[1].get_binary();
    // State 2 is written as -2, the byte 0xFE, and state 1 as -1, the byte 0xFF, so the booleans
    // do not come back as booleans. State 0 is written as a plain zero.
    EXPECT_EQ(bytes_t(nested.first, nested.second),
              B({0x08, 0x14, 0x07, 0x14, 0xFE, 0x14, 0x08, 0x14, 0xFF, 0x14, 0x09, 0x04, 0x80}));
}

TEST_F(SaveDocument, RealsTakeTheirSmallestExactForm) {
    data::reset_all();
    data::set_real_value(0, 0.5);
    data::set_real_value(1, 3.0);
    data::set_real_value(2, 0.1);
    // 0.5 is exact as a 4-byte float, 3.0 is written as the integer 3 in one byte, and 0.1 would
    // lose digits as a float and so takes all eight bytes of a double.
    EXPECT_EQ(parsed_t(save()).blob("fvalue"),
              B({0x08, 0x36, 0x00, 0x00, 0x00, 0x3F, 0x14, 0x03, 0x46, 0x9A, 0x99, 0x99, 0x99, 0x99,
                 0x99, 0xB9, 0x3F, 0x80}));
}

TEST_F(SaveDocument, SecondDungeonRecordWithoutStatus) {
    data::reset_all();
    // Touching this record creates it, while the status and dungeon records stay absent. The save
    // must write it without the other two, and the load must not create a status record for it.
    data::dungeon2_state().value_p = 9;
    const bytes_t first = save();
    const parsed_t parsed(first);
    const std::vector<std::string> keys = parsed.keys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "dung2"), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "status"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "dungeon"), 0);
    ASSERT_TRUE(data::load_game_data(first.data(), first.size()));
    EXPECT_EQ(data::saved_state().status, nullptr);
    ASSERT_NE(data::saved_state().dungeon2, nullptr);
    EXPECT_EQ(data::saved_state().dungeon2->value_p, 9);
}

TEST_F(SaveDocument, ValetColumnsFollowTheAcceptedIds) {
    tdl::writer_t w = tdl::writer_t::open_array();
    // The first column holds the ids and the others their values. Id 0 is refused and uses up no
    // place in the other columns, so id 100 takes the first elements: 5, 7 and 70 for its level,
    // and 9 from the last column for youkon[3].
    const std::vector<std::vector<std::int32_t>> columns = {{0, 100, 110}, {5, 6}, {7, 8}, {70, 80},
                                                            {1, 2},        {3, 4}, {9, 10}};
    for (const auto& column : columns) {
        auto c = w.begin_array();
        for (const std::int32_t v : column) {
            w.put_int(v);
        }
    }
    const bytes_t doc = document_of({{"dvalet", w.finish()}});
    ASSERT_TRUE(data::load_game_data(doc.data(), doc.size()));
    const data::valet_map_t& valets = data::saved_state().dvalet.get();
    ASSERT_EQ(valets.size(), 2u);
    EXPECT_EQ(valets.at(100).level, (data::level_exp_t{5, 7, 70}));
    EXPECT_EQ(valets.at(100).youkon[3], 9);
    // The second accepted id takes the second elements.
    EXPECT_EQ(valets.at(110).level, (data::level_exp_t{6, 8, 80}));
}

TEST_F(SaveDocument, BuildKeysAreDecimalNumbersInRange) {
    tdl::writer_t w = tdl::writer_t::open_object();
    // The accepted keys are whole decimal numbers other than 0 that fit 32 bits. \"99999999999\"
    // is too large and \"12abc\" has trailing text, so both are left out without failing the load.
    for (const char* race : {"7", "0", "x", "99999999999", "-3", "12abc", "2147483647"}) {
        w.put_string(race);
        auto record = w.begin_array();
        w.put_int(11);
    }
    w.put_string("8");
    // A key that is fine by itself is still skipped when its value is no array, so race 8 must not
    // appear.
    w.put_int(5);  // not an array
    const bytes_t doc = document_of({{"build", w.finish()}});
    ASSERT_TRUE(data::load_game_data(doc.data(), doc.size()));
    const data::build_map_t& builds = data::saved_state().build.get();
    std::vector<std::int32_t> races;
    for (const auto& [race, record] : builds) {
        races.push_back(race);
        EXPECT_EQ(record.youriki, 11) << race;
    }
    EXPECT_EQ(races, (std::vector<std::int32_t>{-3, 7, 2147483647}));
}

TEST_F(SaveDocument, BytesThatAreNoGameDocumentGiveFalseAndAResetGame) {
    const std::vector<std::pair<const char*, bytes_t>> cases = {
        {"empty", {}},
        {"array root", B({0x08, 0x14, 0x05, 0x80})},
        {"scalar root", B({0x14, 0x05})},
        {"garbage", B({0xFF, 0x00, 0x12, 0x99})},
        {"cut off", B({0x09, 0x17, 0x03, 'i', 'n'})},
        {"not closed", B({0x09, 0x17, 0x03, 'i', 'n', 'f', 0x08})},
    };
    for (const auto& [name, bytes] : cases) {
        // The game is changed before each case, so that the checks below tell a reset game from
        // one that the failed load left untouched.
        data::set_int_value(3, 500);
        data::set_dungeon_mode(1, 1, 0, false);
        LogLines log;
        EXPECT_FALSE(data::load_game_data(bytes.data(), bytes.size())) << name;
        EXPECT_EQ(gamedata_test::lines_with(log, "deserialize.").size(), 1u) << name;
        EXPECT_EQ(data::get_int_value(3), 0) << name;
        // Variable 5 is 2 in a new game. This shows that a failed load leaves a properly reset
        // game and not one where the values are merely zero.
        EXPECT_EQ(data::get_int_value(5), 2) << name;
        EXPECT_EQ(data::mode_values().mode, 0) << name;
    }
    EXPECT_FALSE(data::load_game_data(nullptr, 0));
}

TEST_F(SaveDocument, LoadingAdvancesTwoGeneratorsByTheClock) {
    data::reset_all();
    data::dungeon_state_t& dungeon = data::dungeon_state_for_change();
    // The generators are read before the save, so these are the states that the document holds and
    // from which the load has to go on.
    const std::uint32_t g4 = dungeon.generator(4);
    const std::uint32_t g5 = dungeon.generator(5);
    const std::uint32_t g6 = dungeon.generator(6);
    const bytes_t document = save();
    fix_clock(12.34);  // t = 123: 123 mod 7 = 4, 123 mod 13 = 6
    ASSERT_TRUE(data::load_game_data(document.data(), document.size()));
    data::dungeon_state_t& loaded = data::dungeon_state();
    loaded.ensure_loaded();
    tavrin::Xorshift::xorshift_t<32> expect4(g4);
    // The time counts in tenths of a second, so 12.34 seconds give 123. Generator 4 moves by 123
    // mod 7 = 4 steps and generator 5 by 123 mod 13 = 6, while generator 6 keeps its saved state.
    expect4.discard(4);
    tavrin::Xorshift::xorshift_t<32> expect5(g5);
    expect5.discard(6);
    EXPECT_EQ(loaded.generator(4), expect4.state());
    EXPECT_EQ(loaded.generator(5), expect5.state());
    EXPECT_EQ(loaded.generator(6), g6);
}

TEST_F(SaveDocument, SecondDungeonIdListTupleWidth) {
    struct case_t {
        const char* name;
        std::int32_t width;
        std::size_t tuples;
    };
    // Five values follow the width, and a rest that fills no tuple is dropped: width 2 gives two
    // pairs and leaves 9 over, width 3 gives one triple. Widths of 1 or below and the largest
    // integer must give an empty list and still let the load succeed.
    const case_t cases[] = {
        {"pairs", 2, 2},     {"triples", 3, 1}, {"width 1", 1, 0}, {"largest", 2147483647, 0},
        {"negative", -2, 0},
    };
    for (const case_t& c : cases) {
        tdl::writer_t w = tdl::writer_t::open_object();
        w.put_string("dung2");
        {
            // Both arrays close at the end of this block, the inner one first because it was
            // opened last. The block has to end before finish() is called.
            auto record = w.begin_array();
            w.put_int(1);
            auto list = w.begin_array();
            w.put_int(c.width);
            for (const std::int32_t v : {5, 6, 7, 8, 9}) {
                w.put_int(v);
            }
        }
        const bytes_t doc = w.finish();
        ASSERT_TRUE(data::load_game_data(doc.data(), doc.size())) << c.name;
        ASSERT_NE(data::saved_state().dungeon2, nullptr) << c.name;
        EXPECT_EQ(data::saved_state().dungeon2->id_list.size(), c.tuples) << c.name;
    }
}

TEST_F(SaveDocument, TheBattleIsWrittenOnlyWhenItWritesItself) {
    FakeBattle battle;
    // The port points to a local object; TearDown takes it out again if the test ends early.
    InstallPort<data::battle_document_port_t>(&battle);
    data::reset_all();
    struct case_t {
        bool exists, succeeds, written;
    };
    // In the second case the battle has already written \"turn\" when it reports failure, so
    // nothing of that text may remain in the document.
    for (const case_t c :
         {case_t{true, true, true}, case_t{true, false, false}, case_t{false, true, false}}) {
        battle.exists = c.exists;
        battle.succeeds = c.succeeds;
        const parsed_t parsed(save());
        const std::vector<std::string> keys = parsed.keys();
        EXPECT_EQ(keys.back() == "battle", c.written);
        // \"result\" stays the last of the other sections, so it is the second to last key with a
        // battle and the last without one.
        EXPECT_EQ(keys[keys.size() - (c.written ? 2 : 1)], "result");
        if (c.written) {
            EXPECT_EQ(parsed.blob("battle"),
                      B({0x09, 0x17, 0x04, 't', 'u', 'r', 'n', 0x14, 0x07, 0x80}));
        }
    }
    // A loaded battle blob is kept for the battle's restore, and dropped by
    // the next reset.
    battle.exists = true;
    battle.succeeds = true;
    const bytes_t document = save();
    // The battle is taken away before the load, so the blob kept below can have come just from the
    // document.
    InstallPort<data::battle_document_port_t>(nullptr);
    ASSERT_TRUE(data::load_game_data(document.data(), document.size()));
    EXPECT_EQ(data::saved_state().battle_blob,
              B({0x09, 0x17, 0x04, 't', 'u', 'r', 'n', 0x14, 0x07, 0x80}));
    // The kept blob waits for the battle to be restored and is not copied into a new save; without
    // a running battle the document ends with \"result\" again.
    EXPECT_EQ(parsed_t(save()).keys().back(), "result");
    data::reset_all();
    EXPECT_TRUE(data::saved_state().battle_blob.empty());
}

TEST_F(SaveDocument, FindSectionBlobOnlyAnswersBinaryMembers) {
    data::reset_all();
    const parsed_t parsed(save());
    EXPECT_EQ(parsed.blob("pc"), B({0x08, 0x14, 0x01, 0x14, 0x01, 0x04, 0x04, 0x80}));
    // The member exists but is an array, and \"status\" on the next line does not exist at all;
    // both give the same empty answer.
    EXPECT_TRUE(parsed.blob("inf").empty());
    EXPECT_TRUE(parsed.blob("status").empty());
    const tdl::node_t not_object;
    // A default node is no object, so the search must answer with a null pointer instead of
    // looking for members in it.
    EXPECT_EQ(data::find_section_blob(not_object, "pc").first, nullptr);
}

TEST_F(SaveDocument, StringsOutsideTheCodePageAreLoggedAndStayStored) {
    tdl::writer_t w = tdl::writer_t::open_array();
    w.put_string(u8"ok");
    // Two Thai letters, which code page 1252 cannot hold. The empty string after them must not be
    // logged, so that a single line is expected.
    w.put_string(u8"\u0e01\u0e02");
    w.put_string(u8"");
    const bytes_t svalue = w.finish();
    const bytes_t doc = document_of({{"svalue", svalue}});
    ASSERT_TRUE(data::load_game_data(doc.data(), doc.size()));
    // Logging starts after the load because the strings are converted on first reading, not while
    // the document is loaded.
    LogLines log;
    EXPECT_EQ(data::get_string_value(0), tavrin::basic_string_t<char>("ok"));
    // Text that does not fit is read as an empty string, while the number in the log line, 1, is
    // the index of the variable.
    EXPECT_TRUE(data::get_string_value(1).empty());
    const std::vector<std::string> lines = gamedata_test::lines_with(log, "svalue:");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("does not fit the code page. no(1)"), std::string::npos) << lines[0];
    // Untouched, the section keeps the stored text.
    EXPECT_EQ(parsed_t(save()).blob("svalue"), svalue);
}

}  // namespace
