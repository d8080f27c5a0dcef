/*
 * Checks the key bindings in KEYCFG: their defaults, how they fire, how they are saved and loaded,
 * which keys may be chosen and how they are named. Input tests put a KeyState in place of the
 * global input object, set keys or buttons, read a command through Poll and call Step to move on,
 * so the order of these calls decides what counts as a press or a release. Document tests compare
 * saved bytes with ones built by Document, or load ones that are damaged or incomplete. The
 * KeyConfigFile tests do the same through a real save folder, including one that cannot be
 * written.
 */
#include "gamedata/common/keycfg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>
#include <string>
#include <vector>

#include "base/files/file_kinds.h"
#include "base/lang/language_settings.h"
#include "device/input/input_devices.h"
#include "support/documents_folder.h"
#include "support/file_tree.h"
#include "support/temp_dir.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"

namespace {

using tavrin::data::KEYCFG;

// Points the input object at one of the test's own with settable snapshots.
class KeyState {
public:
    // The old pointer is stored in the initializer list, before the body replaces it. The
    // destructor puts it back, so the swap lasts as long as this object does.
    KeyState() : saved_(g_DIApplication) { g_DIApplication = &app_; }
    ~KeyState() { g_DIApplication = saved_; }
    // Ends a step: the current snapshot becomes the previous one.
    void Step() {
        // A press or release is a difference between the two snapshots. Until this copy is made, a
        // key that went down still counts as newly pressed on a further poll.
        std::copy(std::begin(app_.keys), std::end(app_.keys), app_.previous_keys);
        app_.previous_pad = app_.pad;
    }
    // 0x80 is the high bit that DirectInput sets for a key or button that is down.
    void Key(std::uint32_t vk, bool down) { app_.keys[vk] = down ? 0x80 : 0; }
    // Buttons count from 1 here and the array from 0, so button 2 sets rgbButtons[1]. Passing 0
    // would index outside the array.
    void Pad(std::uint32_t button, bool down) {
        app_.pad.joy.rgbButtons[button - 1] = down ? 0x80 : 0;
    }

private:
    DIApplication app_;
    DIApplication* saved_;
};

struct Fired {
    bool fired;
    bool held;
};

// The position is an index into commands, not a saved id. Polling also moves the state of shared
// input records on, so the order and number of calls matter even when the result is ignored.
Fired Poll(KEYCFG& config, int position, std::uint32_t enable) {
    KEYCFG::poll_result_t out;
    KEYCFG::command_t::poll(config.commands[position], out, 0, enable);
    return {out.fired, out.held};
}

// The expected name comes from the input object rather than a literal, so the tests hold whatever
// the system calls the key.
std::u16string Stripped(std::uint32_t vk) {
    std::u16string out;
    for (char16_t c : DIApplication::GetVirtualKeyName(vk))
        if (c != u' ')
            out.push_back(c);
    return out;
}

// Code 50 names the first direction key of setting -1, and code 54, four further on, the first of
// setting -2, because each setting packs four keys.
TEST(KeyConfig, DefaultsNameTheLeftKeyAndFireOnReturn) {
    KEYCFG config;
    std::u16string text;
    config.key_text(text, 1, 50);
    EXPECT_EQ(text, Stripped(VK_LEFT));
    config.key_text(text, 1, 0);
    EXPECT_EQ(text, u"");
    config.key_text(text, 1, 54);
    EXPECT_EQ(text, u"") << "setting -2 is empty by default";

    KeyState keys;
    keys.Key(VK_RETURN, true);
    EXPECT_TRUE(Poll(config, 1, KEYCFG::enable_keyboard).fired);
    EXPECT_FALSE(Poll(config, 1, KEYCFG::enable_pad).fired) << "keyboard not enabled";
    // Return stays down, but it is now down in both snapshots, so it is no longer a press.
    keys.Step();
    EXPECT_FALSE(Poll(config, 1, KEYCFG::enable_keyboard).fired) << "only on the press";
}

// Positions and saved ids differ: positions 0 to 5 have ids 1 to 6, position 6 shares id 6,
// positions 7 to 15 have their own number, and 16 to 25 have 100 to 109.
TEST(KeyConfig, DefaultLayoutAndOverlaps) {
    KEYCFG config;
    EXPECT_EQ(config.commands[0].key(), VK_LCONTROL);
    EXPECT_EQ(config.commands[0].button(), 2u);
    EXPECT_EQ(config.commands[16].key(), std::uint32_t{'1'});
    EXPECT_EQ(config.commands[25].key(), std::uint32_t{'0'});
    EXPECT_EQ(KEYCFG::saved_id(5), 6);
    EXPECT_EQ(KEYCFG::saved_id(6), 6);
    EXPECT_EQ(KEYCFG::saved_id(16), 100);
    // Space: positions 2 and 7; pad 2: positions 0 and 7; Tab and pad 4:
    // positions 5 and 6.
    EXPECT_EQ(config.commands[2].keyboard.size(), 1u);
    EXPECT_EQ(config.commands[7].keyboard.size(), 1u);
    // Both commands point at the same record. That is how one of them learns that the other has
    // used the key.
    EXPECT_EQ(config.commands[2].keyboard[0], config.commands[7].keyboard[0]);
    EXPECT_EQ(config.commands[0].pad.size(), 1u);
    EXPECT_EQ(config.commands[0].pad[0], config.commands[7].pad[0]);
    EXPECT_EQ(config.commands[5].keyboard.size(), 1u);
    // Return belongs to one command by default, so it needs no shared record.
    EXPECT_TRUE(config.commands[1].keyboard.empty());
}

// primary is the position that waits for the release. code is a virtual key, or a button counted
// from 1 when pad is true.
struct SharedInputCase {
    const char* name;
    std::uint32_t enable;
    int primary;
    bool pad;
    std::uint32_t code;
};

// A command that shares its input with position 7 cannot act on the press, since the press may be
// meant for position 7. It reports held and fires on the release, unless position 7 fired in
// between.
TEST(KeyConfig, SharedInputFiresOnReleaseOrIsSpent) {
    const SharedInputCase cases[] = {
        {"Space", KEYCFG::enable_keyboard, 2, false, VK_SPACE},
        {"pad 2", KEYCFG::enable_pad, 0, true, 2},
    };
    for (const SharedInputCase& c : cases) {
        SCOPED_TRACE(c.name);
        KEYCFG config;
        KeyState keys;
        auto set = [&](bool down) {
            if (c.pad)
                keys.Pad(c.code, down);
            else
                keys.Key(c.code, down);
        };
        // Press and release: fires on the release.
        set(true);
        Fired f = Poll(config, c.primary, c.enable);
        EXPECT_FALSE(f.fired);
        EXPECT_TRUE(f.held);
        keys.Step();
        f = Poll(config, c.primary, c.enable);
        EXPECT_FALSE(f.fired);
        EXPECT_TRUE(f.held);
        keys.Step();
        set(false);
        EXPECT_TRUE(Poll(config, c.primary, c.enable).fired);
        keys.Step();

        // Held while position 7 acts: spent, the release fires nothing.
        set(true);
        // The primary command is polled first, so the press is already pending when position 7
        // fires and spends it.
        EXPECT_FALSE(Poll(config, c.primary, c.enable).fired);
        EXPECT_TRUE(Poll(config, 7, c.enable).fired);
        keys.Step();
        f = Poll(config, c.primary, c.enable);
        // The key is still down, but the spent press no longer counts as held for the primary
        // command.
        EXPECT_FALSE(f.held);
        keys.Step();
        set(false);
        EXPECT_FALSE(Poll(config, c.primary, c.enable).fired);
        keys.Step();

        // Reset clears the states.
        set(true);
        // Polled only for its effect: the fresh press moves the shared record to state 1, which
        // gives reset something to clear.
        Poll(config, c.primary, c.enable);
        auto& records =
            c.pad ? config.commands[c.primary].pad : config.commands[c.primary].keyboard;
        EXPECT_EQ(records[0]->state, 1);
        config.commands[c.primary].reset();
        EXPECT_EQ(records[0]->state, 0);
    }
}

TEST(KeyConfig, KeysAcceptTheirPairedKey) {
    KEYCFG config;
    KeyState keys;
    keys.Key(VK_RSHIFT, true);
    EXPECT_TRUE(tavrin::data::key_pressed(VK_LSHIFT));
    EXPECT_TRUE(Poll(config, 4, KEYCFG::enable_keyboard).fired);
    // The press becomes the previous snapshot and no Step follows the key going up, so the release
    // is visible to the next check.
    keys.Step();
    keys.Key(VK_RSHIFT, false);
    EXPECT_TRUE(tavrin::data::key_released(VK_LSHIFT));
    EXPECT_FALSE(tavrin::data::pad_down(0));
    EXPECT_FALSE(tavrin::data::pad_down(128));
}

// The node must be an array. A cell that is not an integer becomes -999, so it shows up as a
// mismatch in the comparison.
std::vector<std::int32_t> Ints(const tavrin::tdl::node_t& node) {
    std::vector<std::int32_t> out;
    for (const auto& n : *node.array())
        out.push_back(tavrin::tdl::value_ref_t(n).get_int(-999));
    return out;
}

// Builds the saved form: an array holding ids, zeros and values. There are as many zeros as ids,
// while values may be given a different length.
std::vector<std::uint8_t> Document(const std::vector<std::int32_t>& ids,
                                   const std::vector<std::int32_t>& values) {
    auto w = tavrin::tdl::writer_t::open_array();
    {
        // The returned object keeps the inner array open until its block ends, so each array is
        // closed before the next begins and before finish.
        auto a = w.begin_array();
        for (auto id : ids)
            w.put_int(id);
    }
    {
        auto a = w.begin_array();
        for (std::size_t i = 0; i < ids.size(); ++i)
            w.put_uint(0);
    }
    {
        auto a = w.begin_array();
        for (auto v : values)
            w.put_int(v);
    }
    return w.finish();
}

// The two settings come first, then the 26 commands by position, so the command at position p is
// found at index p + 2.
TEST(KeyConfig, SavedDocumentKeepsTheOrderAndReloads) {
    KEYCFG config;
    config.commands[5].set_key('Q');
    config.commands[6].set_key('W');
    config.commands[3].set_key(VK_RSHIFT);
    config.commands[3].set_button(9);
    const std::vector<std::uint8_t> bytes = config.save_document();
    const std::uint8_t* cursor = bytes.data();
    const auto root = tavrin::tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
    ASSERT_TRUE(root.is_array());
    ASSERT_EQ(root.array()->size(), 3u);
    const std::vector<std::int32_t> ids = {-1,  -2,  1,   2,   3,   4,   5,   6,  6,   7,
                                           8,   9,   10,  11,  12,  13,  14,  15, 100, 101,
                                           102, 103, 104, 105, 106, 107, 108, 109};
    EXPECT_EQ(Ints((*root.array())[0]), ids);
    EXPECT_EQ(Ints((*root.array())[1]), std::vector<std::int32_t>(ids.size(), 0));
    const std::vector<std::int32_t> values = Ints((*root.array())[2]);
    ASSERT_EQ(values.size(), ids.size());
    // The first direction key is in the lowest byte: 0x25, 0x26, 0x27 and 0x28 give 0x28272625.
    EXPECT_EQ(values[0], VK_LEFT | VK_UP << 8 | VK_RIGHT << 16 | VK_DOWN << 24);
    EXPECT_EQ(values[1], 0);
    // A command keeps its key in the low byte and its button in the next: 0xA2 with button 2 gives
    // 0x2A2.
    EXPECT_EQ(values[2], static_cast<std::int32_t>(VK_LCONTROL | 2 << 8));
    EXPECT_EQ(values[5], static_cast<std::int32_t>(VK_LSHIFT | 9 << 8)) << "right Shift folded";
    // Only the key was changed, so the default button 4 remains: 0x51 with 4 gives 0x451.
    EXPECT_EQ(values[7], 'Q' | 4 << 8);
    EXPECT_EQ(values[8], 'W' | 4 << 8);
    EXPECT_EQ(bytes, Document(ids, values)) << "byte for byte";

    KEYCFG reloaded;
    ASSERT_TRUE(reloaded.load_document(bytes));
    EXPECT_EQ(reloaded.commands[3].key(), VK_LSHIFT);
    EXPECT_EQ(reloaded.commands[3].button(), 9u);
    // Both positions are saved under id 6 and the first entry with an id wins, so 'W' does not
    // come back.
    EXPECT_EQ(reloaded.commands[6].key(), std::uint32_t{'Q'}) << "position 6 takes position 5's";
    EXPECT_EQ(reloaded.commands[5].keyboard.size(), 1u) << "overlaps rebuilt";
}

TEST(KeyConfig, MalformedAndPartialDocuments) {
    {
        KEYCFG config;
        // A changed binding makes it visible that a failed load puts the defaults back.
        config.commands[1].set_key('P');
        // Id array longer than the value array: defaults.
        auto w = tavrin::tdl::writer_t::open_array();
        {
            auto a = w.begin_array();
            for (int id : {1, 2, 3})
                w.put_int(id);
        }
        {
            auto a = w.begin_array();
            for (int i = 0; i < 3; ++i)
                w.put_uint(0);
        }
        {
            auto a = w.begin_array();
            w.put_int(5);
        }
        EXPECT_FALSE(config.load_document(w.finish()));
        EXPECT_EQ(config.commands[1].key(), VK_RETURN);
        const std::vector<std::uint8_t> garbage = {1, 2, 3};
        EXPECT_FALSE(config.load_document(garbage));
        EXPECT_FALSE(config.load_document({}));
    }
    {
        // No entry for id 4: positions 6-15 and the shortcuts stay empty.
        KEYCFG config;
        ASSERT_TRUE(config.load_document(
            Document({1, 2, 3, 5, 6, 7, 100}, {'A', 'B', 'C', 'E', 'F', 'G', 'H'})));
        EXPECT_EQ(config.commands[0].key(), std::uint32_t{'A'});
        EXPECT_EQ(config.commands[3].key(), 0u);
        EXPECT_EQ(config.commands[5].key(), std::uint32_t{'F'});
        // The document does hold 'G' for id 7 and 'H' for id 100, so it is the gap at id 4 that
        // keeps them from being used.
        EXPECT_EQ(config.commands[7].key(), 0u);
        EXPECT_EQ(config.commands[16].key(), 0u);
        EXPECT_EQ(config.directions[0], 0) << "no setting entry: empty";
    }
    {
        // A repeated key keeps its first value; id 0 is skipped.
        KEYCFG config;
        ASSERT_TRUE(config.load_document(
            Document({0, 1, 1, 2, 3, 4, 5, 6, 7}, {'X', 'A', 'Z', 'B', 'C', 'D', 'E', 'F', 'G'})));
        EXPECT_EQ(config.commands[0].key(), std::uint32_t{'A'});
        EXPECT_EQ(config.commands[7].key(), std::uint32_t{'G'});
    }
}

// Conflicts are saved ids, or 50 for the left direction key: Space, held by position 2, is
// reported as 3. Right Control conflicts with id 1, which holds left Control. An empty list does
// not tell the codes apart, as 'K' for id 2 gives 1 and F1 for id 1 gives 0.
TEST(KeyConfig, CheckKey) {
    KEYCFG config;
    struct Case {
        int id;
        std::uint32_t key;
        int code;
        std::vector<int> conflicts;
    };
    const Case cases[] = {
        {1, 0, -1, {}},          {1, VK_F1, 0, {}},        {1, VK_ESCAPE, 0, {}},
        {100, VK_ESCAPE, 0, {}}, {100, VK_SPACE, 0, {}},   {100, VK_BACK, 0, {}},
        {1, VK_LEFT, 1, {50}},   {1, VK_SPACE, 1, {3}},    {7, VK_HOME, 1, {8}},
        {100, '2', 1, {101}},    {2, VK_RCONTROL, 1, {1}}, {2, 'K', 1, {}},
    };
    for (const Case& c : cases) {
        const KEYCFG::check_result_t r = config.check_key(c.id, c.key);
        EXPECT_EQ(r.code, c.code) << c.id << " " << c.key;
        EXPECT_EQ(r.conflicts, c.conflicts) << c.id << " " << c.key;
    }
    EXPECT_TRUE(KEYCFG::is_reserved(183));
    EXPECT_FALSE(KEYCFG::is_reserved(184));
}

TEST(KeyConfig, KeyNames) {
    EXPECT_EQ(tavrin::data::virtual_key_name(VK_SHIFT), Stripped(VK_LSHIFT));
    KEYCFG config;
    std::u16string text;
    config.key_text(text, config.commands[1], -1);
    EXPECT_EQ(text, Stripped(VK_RETURN) + u" / " + DIApplication::GetButtonName(0));
    config.key_text(text, config.commands[1], 1);
    EXPECT_EQ(text, Stripped(VK_RETURN));
    // With 2 as the first number the code is a pad button counted from 1, while GetButtonName
    // counts from 0.
    config.key_text(text, 2, 1);
    EXPECT_EQ(text, DIApplication::GetButtonName(0));
    config.key_text(text, 1, VK_F1);
    EXPECT_EQ(text, Stripped(VK_F1));
    // When the filter rejects the key, the separator goes with it.
    config.key_text(text, config.commands[1], -1, [](std::uint32_t) { return false; });
    EXPECT_EQ(text, DIApplication::GetButtonName(0)) << "the filter hides the key";
}

TEST(KeyConfig, SpacesGoUnlessTheLanguageKeepsThem) {
    // "Num 8" holds a space.
    const std::u16string system = DIApplication::GetVirtualKeyName(VK_NUMPAD8);
    ASSERT_NE(system.find(u' '), std::u16string::npos) << "fixture key has a space";
    const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
    // Without language information the spaces are removed, the same as for a language whose
    // worddivider is 0.
    const bool keep = info && info->worddivider != 0;
    EXPECT_EQ(tavrin::data::virtual_key_name(VK_NUMPAD8), keep ? system : Stripped(VK_NUMPAD8));
}

class KeyConfigFile : public ::testing::Test {
protected:
    // The folder need not exist yet. Tests that write into it directly create it or call save
    // first.
    std::filesystem::path Folder() const { return documents_.save_folder(); }

    testing_support::documents_folder documents_;
};

TEST_F(KeyConfigFile, SaveLeavesOnlyTheFileAndReloads) {
    KEYCFG config;
    config.commands[15].set_key('Y');
    ASSERT_TRUE(config.save());
    std::vector<std::string> names;
    // Listing the whole folder also shows that save leaves no helper file behind.
    for (const auto& e : std::filesystem::directory_iterator(Folder()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"save910.dat"});
    KEYCFG reloaded;
    reloaded.commands[15].set_key('Q');
    reloaded.load();
    EXPECT_EQ(reloaded.commands[15].key(), std::uint32_t{'Y'});
}

TEST_F(KeyConfigFile, MissingFileIsSilentMalformedIsLogged) {
    {
        file_testing::LogLines log;
        KEYCFG config;
        config.commands[1].set_key('P');
        // A missing file still resets the bindings to their defaults, only without a log line.
        config.load();
        EXPECT_EQ(config.commands[1].key(), VK_RETURN);
        EXPECT_TRUE(log.Lines().empty());
    }
    std::filesystem::create_directories(Folder());
    std::ofstream(Folder() / "save910.dat", std::ios::binary) << "not a document";
    file_testing::LogLines log;
    KEYCFG config;
    config.commands[1].set_key('P');
    config.load();
    EXPECT_EQ(config.commands[1].key(), VK_RETURN);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(KeyConfigFile, UnwritableFolderLogsAndKeepsTheOldFile) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    KEYCFG config;
    ASSERT_TRUE(config.save());
    std::ifstream in(Folder() / "save910.dat", std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), {});
    // Without write permission on the folder no file can be created or replaced in it, but the old
    // one can still be read.
    std::filesystem::permissions(
        Folder(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    file_testing::LogLines log;
    config.commands[1].set_key('P');
    // A failed EXPECT lets the test go on, so the permissions below are restored either way.
    EXPECT_FALSE(config.save());
    std::filesystem::permissions(Folder(), std::filesystem::perms::owner_all);
    EXPECT_FALSE(log.Lines().empty());
    // A failed save leaves the new binding in memory.
    EXPECT_EQ(config.commands[1].key(), std::uint32_t{'P'});
    std::ifstream again(Folder() / "save910.dat", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);
}

TEST_F(KeyConfigFile, BlockedFolderLogsAndKeepsTheBindings) {
    // A file where the save folder belongs: nothing can be written there.
    std::filesystem::create_directories(Folder().parent_path());
    std::ofstream(Folder(), std::ios::binary) << "x";
    file_testing::LogLines log;
    KEYCFG config;
    config.commands[1].set_key('P');
    EXPECT_FALSE(config.save());
    EXPECT_FALSE(log.Lines().empty());
    EXPECT_EQ(config.commands[1].key(), std::uint32_t{'P'});
    std::ifstream in(Folder(), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "x");
}

}  // namespace
