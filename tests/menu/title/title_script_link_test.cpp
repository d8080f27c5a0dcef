// The title, gallery and staff-roll script functions on a real title screen
// and staff roll: a Lua state with the script API, the link installed as the
// title port, and the title's neighbours faked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lua.hpp>

#include "app/process.h"
#include "menu/title/staff_roll.h"
#include "menu/title/title_process.h"
#include "menu/title/title_script_link.h"
#include "script/api/script_api.h"
#include "title_fixture.h"

namespace {

using title_testing::Bytes;

// Puts a Lua state on top of the title fixture, so that a test can call the script functions by
// name and check the C++ objects behind them. The link refers to the screen and the staff roll,
// which therefore have to exist before it and outlive it.
class TitleScriptLinkTest : public title_testing::TitleScreenTest {
protected:
    void SetUp() override {
        TitleScreenTest::SetUp();
        StaffRollPorts p;
        // The staff roll gets a music clock that stands at 0 and a skip record that is never
        // found, so nothing outside the test affects it.
        p.music_ms = [] { return 0.0; };
        p.read_skip = [](std::uint32_t*) { return false; };
        p.write_skip = [](std::uint32_t) {};
        staff_.emplace(std::move(p));
        link_.emplace(*screen, *staff_);
        InstallPort<tavrin::api::TitleScriptPort>(&*link_);
        screen->Ports().capture_title_layer = [this] { ++title_captures; };
        // A label exists only if the test has put it in `defined`, which starts empty.
        screen->Ports().label_exists = [this](const std::u16string&, const std::string& label) {
            return std::find(defined.begin(), defined.end(), label) != defined.end();
        };
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        tolua_script_api_open(state_);
    }
    // Takes things down in the reverse order: the Lua state goes first so that no script can call
    // in, the port is withdrawn before the link it points to is destroyed, and the link goes
    // before the staff roll.
    void TearDown() override {
        lua_close(state_);
        InstallPort<tavrin::api::TitleScriptPort>(nullptr);
        link_.reset();
        staff_.reset();
        TitleScreenTest::TearDown();
    }
    // Runs `chunk` and gives its first result as text ("" for none, "error:
    // ..." when it failed).
    std::string Lua(const std::string& chunk) {
        // Load and call errors both leave their message on top of the stack, so one branch reads
        // either. The call asks for exactly one result, and Lua fills in nil when the chunk
        // returns none; that nil becomes the empty string.
        const int top = lua_gettop(state_);
        std::string out;
        if (luaL_loadstring(state_, chunk.c_str()) != 0 || lua_pcall(state_, 0, 1, 0) != 0) {
            out = std::string("error: ") + lua_tostring(state_, -1);
        } else if (!lua_isnil(state_, -1)) {
            lua_getglobal(state_, "tostring");
            // lua_call() expects the function below its argument, so `tostring` is moved under the
            // value. `return 5 > 3` therefore gives "true".
            lua_insert(state_, -2);
            lua_call(state_, 1, 1);
            out = lua_tostring(state_, -1);
        }
        // Drops the result or message, so repeated calls do not fill the Lua stack.
        lua_settop(state_, top);
        return out;
    }
    void WriteGallery(const std::vector<std::string>& entries) {
        WriteData("names", title_testing::NameFile(entries));
        WriteData("code", Bytes{1, 0, 0, 0});
    }

    std::optional<StaffRollScreen> staff_;
    std::optional<TitleScriptLink> link_;
    lua_State* state_ = nullptr;
    int title_captures = 0;
    std::vector<std::string> defined;
};

TEST_F(TitleScriptLinkTest, PagesModesAndTheirLimits) {
    WriteData("pages", WriteTitlePageRecords({3, 5, 7}));
    // Loading the page data puts the mode back to -1, whatever was set before. The three records
    // then give modes 0, 1 and 2 their page limits of 3, 5 and 7.
    EXPECT_EQ(Lua("SetTitleMode(2) return LoadTitlePageData('pages')"), "true");
    EXPECT_EQ(Lua("return GetTitleMode()"), "-1");
    for (int mode = 0; mode < 3; ++mode) {
        screen->SetTitleMode(mode);
        EXPECT_EQ(screen->GetTitlePageMax(), 3 + 2 * mode) << mode;
    }
    // The limit can also be set by hand for a mode without a record. Pages count from 1 and turn
    // round: after 5 comes 1, and back from 1 is 5. With mode -1 there is no page, and -1 is
    // returned.
    EXPECT_EQ(Lua("SetTitleMode(4) SetTitlePageMax(5) SetTitlePage(5) NextTitlePage() "
                  "return GetTitlePage()"),
              "1");
    EXPECT_EQ(Lua("BackTitlePage() return GetTitlePage()"), "5");
    EXPECT_EQ(Lua("SetTitleMode(-1) SetTitlePage(2) NextTitlePage() return GetTitlePage()"), "-1");
    EXPECT_EQ(Lua("return LoadTitlePageData('missing')"), "false");
    EXPECT_NE(Log().find("Title: LoadPage error."), std::string::npos);
}

TEST_F(TitleScriptLinkTest, AddedItemsFormatTheirNamesAndLongNamesFail) {
    WritePicture("cell.png", 200, 100, 0xFFFF0000u);
    TitleItemRecord r;
    r.images = {"cell.png", "*", "*"};
    r.cell_width = 10;
    r.cell_height = 10;
    r.script = r.label = "*";
    // Two files tell the names apart: "item3" holds one record and the literal "item%d" holds two,
    // so the item count shows which was read.
    WriteItems("item3", {r});
    WriteItems("item%d", {r, r});
    EXPECT_EQ(Lua("return _AddTitleItem('item%d', 3, 'anim%d')"), "false");  // no InitTitle yet
    EXPECT_EQ(Lua("InitTitle() BeginAddTitleItem() return _AddTitleItem('item%d', 3, 'anim%d')"),
              "true");
    EXPECT_EQ(State().items.size(), 1u);
    // With -1 the number is not put into the name, so the two records of "item%d" are added: 1 + 2
    // = 3.
    EXPECT_EQ(Lua("return _AddTitleItem('item%d', -1, '')"), "true");
    EXPECT_EQ(State().items.size(), 3u);
    // A name of 264 characters is refused both as item file and as animation. The second call
    // names a valid item file, and still the count stays at 3, so a refused call adds nothing.
    EXPECT_EQ(Lua("return _AddTitleItem(string.rep('n', 264), -1, '')"), "false");
    EXPECT_EQ(Lua("return _AddTitleItem('item3', -1, string.rep('n', 264))"), "false");
    EXPECT_NE(Log().find("Title: AddItem error."), std::string::npos);
    EXPECT_EQ(State().items.size(), 3u);
}

TEST_F(TitleScriptLinkTest, ProcessCaptureAndEndOfAddition) {
    EXPECT_EQ(Lua("CaptureTitle()"), "");
    EXPECT_EQ(title_captures, 0);  // no title screen object yet
    // The repeated _ExecTitle() must leave one title process and one setting of Result.
    EXPECT_EQ(Lua("InitTitle() _ExecTitle() _ExecTitle()"), "");
    int titles = 0;
    for (CProcess* p : CProcess::GetStack())
        titles += p->IsName("Title") ? 1 : 0;
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(vars, (std::vector<std::pair<std::string, std::int32_t>>{{"Result", 0}}));
    EXPECT_EQ(Lua("CaptureTitle()"), "");
    EXPECT_EQ(title_captures, 1);
    EXPECT_EQ(Lua("ExitTitle()"), "");
    // The script function only raises the request; no update runs here, so the title is still
    // there to be looked at.
    EXPECT_TRUE(State().exit_request);
}

// Four gallery entries cover the cases: two names, a single name, a first name marked with "*",
// and three names. Load() keeps to the order names, code, flags, because the flags cannot be read
// without the code.
class GalleryLinkTest : public TitleScriptLinkTest {
protected:
    void SetUp() override {
        TitleScriptLinkTest::SetUp();
        WriteGallery({"a.png+b.png", "c.png", "*star+d.png", "demo+x+y"});
    }
    void Load() {
        ASSERT_EQ(Lua("return LoadTitleNameData('names')"), "true");
        ASSERT_EQ(Lua("return LoadTitleScranbleData('code')"), "true");
        ASSERT_EQ(Lua("return LoadTitleFlagData(99)"), "true");
    }
};

TEST_F(GalleryLinkTest, FlagsBeforeTheCodeFailAndClear) {
    ASSERT_EQ(Lua("return LoadTitleNameData('names')"), "true");
    // The names alone are not enough: without the code the load fails and leaves no flags behind.
    EXPECT_EQ(Lua("return LoadTitleFlagData(99)"), "false");
    EXPECT_TRUE(screen->Gallery().Flags().empty());
    EXPECT_NE(Log().find("Title: LoadFlag error."), std::string::npos);
    EXPECT_EQ(Lua("return LoadTitleNameData('missing')"), "false");
    EXPECT_NE(Log().find("Title: LoadName error."), std::string::npos);
    EXPECT_EQ(Lua("return LoadTitleScranbleData('missing')"), "false");
    EXPECT_NE(Log().find("Title: LoadScranbleCode error."), std::string::npos);
}

TEST_F(GalleryLinkTest, FlagBytesAndSeenNames) {
    Load();
    EXPECT_EQ(Lua("return GetSave99Flag(-1)"), "0");
    // A flag is one byte, so 258 is cut to 258 - 256 = 2. That is bit 1, the second name of entry
    // 0, which is why b.png counts as seen below and a.png does not. Indexes outside the four
    // entries read as 0, and writing to them does nothing.
    EXPECT_EQ(Lua("SetSave99Flag(0, 258) return GetSave99Flag(0)"), "2");
    EXPECT_EQ(Lua("SetSave99Flag(9, 1) return GetSave99Flag(9)"), "0");
    EXPECT_EQ(Lua("return CheckFlag('b.png')"), "true");
    EXPECT_EQ(Lua("return CheckFlag('a.png')"), "false");
    EXPECT_EQ(Lua("return CheckFlag(nil)"), "false");
    EXPECT_EQ(Lua("return CheckFlag('*a')"), "false");
    EXPECT_EQ(Lua("return CheckFlag('unknown')"), "false");

    // `_SetMemory` marks and saves; a reload keeps the mark.
    EXPECT_EQ(Lua("_SetMemory('DEMO')"), "");
    // Set as DEMO and found as demo, so case does not matter. Only that name's bit is set: x, in
    // the same entry, stays unseen.
    EXPECT_EQ(Lua("return CheckFlag('demo')"), "true");
    EXPECT_EQ(Lua("return LoadTitleFlagData(99)"), "true");
    EXPECT_EQ(Lua("return CheckFlag('demo')"), "true");
    EXPECT_EQ(Lua("return CheckFlag('x')"), "false");
}

TEST_F(GalleryLinkTest, FullCompletion) {
    EXPECT_EQ(Lua("return CheckFullCompFlag()"), "false");  // no items
    Load();
    EXPECT_EQ(Lua("return CheckFullCompFlag()"), "false");
    // Every name but the "*" one is marked; it counts as seen.
    EXPECT_EQ(Lua("return SetFullCompFlag(false)"), "true");
    // Entry 2 is "*star+d.png": bit 0 stays clear for the "*" name and bit 1 is set for d.png,
    // which makes 2.
    EXPECT_EQ(screen->Gallery().GetSave99Flag(2), 2);
    EXPECT_EQ(Lua("return CheckFullCompFlag()"), "true");
    // Fewer flags than items: logged, false.
    screen->Gallery().SetAllFlagBytes();
    // With all bits set the first four entries pass, so the check reaches the fifth, index 4, for
    // which the four flag bytes have no place.
    screen->Gallery().SetTitleNames({"a.png", "b.png", "c.png", "d.png", "e.png"});
    EXPECT_EQ(Lua("return CheckFullCompFlag()"), "false");
    EXPECT_NE(Log().find("Title: CheckFullCompFlag error: 4 < 4"), std::string::npos) << Log();
    // An item of more than eight names.
    screen->Gallery().SetTitleNames({"1+2+3+4+5+6+7+8+9"});
    // A flag byte has eight bits, one for each name, so a ninth name cannot be recorded.
    EXPECT_EQ(Lua("return CheckFullCompFlag()"), "false");
    EXPECT_NE(Log().find("Title: CheckFullCompFlag error: item(\"1+2+3+4+5+6+7+8+9\") 8"),
              std::string::npos)
        << Log();
}

TEST_F(GalleryLinkTest, VisualsAndSceneCallsChooseTheirLabels) {
    Load();
    EXPECT_EQ(Lua("_CallVisual(0, nil, nil, nil)"), "");
    EXPECT_TRUE(labels.empty());  // "title_cg" has no "normal"
    defined = {"normal", "c.png"};
    // Entry 0 ends at the label "normal" and entry 1 at the label with its own name. Indexes 4 and
    // -1 are outside 0..3 and call nothing.
    EXPECT_EQ(Lua("_CallVisual(0, nil, nil, nil) _CallVisual(1, nil, nil, nil) "
                  "_CallVisual(4, nil, nil, nil) _CallVisual(-1, nil, nil, nil)"),
              "");
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].second, "normal");
    EXPECT_EQ(labels[1].second, "c.png");
    EXPECT_NE(labels[0].first.find(u"title_cg"), std::u16string::npos);

    labels.clear();
    EXPECT_EQ(Lua("_MeMenu(3, 'one', 'two', 'three', nil, nil, nil, nil, nil)"), "");
    EXPECT_EQ(link_->CurrentGalleryItem(), 3);
    EXPECT_EQ(screen->GetTitleMenuState().count, 3);
    // One of the three calls reaches a label: script x becomes a path ending in x.scb. The call
    // with a nil script is passed over without a Lua error.
    EXPECT_EQ(Lua("_MeCall(1, 'x') _MeCall(3, 'x') _MeCall(0, nil)"), "");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_NE(labels[0].first.find(u"script"), std::u16string::npos);
    EXPECT_EQ(labels[0].first.substr(labels[0].first.size() - 5), u"x.scb");
    EXPECT_EQ(labels[0].second, "x");
    // An item of one file shows no menu.
    screen->CloseTitleMenu();
    EXPECT_EQ(Lua("_MeMenu(1, 'one', nil, nil, nil, nil, nil, nil, nil)"), "");
    EXPECT_EQ(screen->GetTitleMenuState().count, 0);
}

// The second argument arrives as the dark setting, and the roll's process goes on top of the
// stack. A file that cannot be loaded gives false and a log line. The process is released at the
// end, before TearDown() destroys the staff roll.
TEST_F(TitleScriptLinkTest, StaffRollStartsThroughTheScript) {
    WriteData("roll", WriteStaffRecords({{0, 0, 'C', ""}, {1, 1000, 'C', ""}, {101, 10, 'C', ""}}));
    EXPECT_EQ(Lua("return _BeginStaffroll('roll', true)"), "true");
    ASSERT_NE(staff_->Process(), nullptr);
    EXPECT_TRUE(staff_->Dark());
    EXPECT_TRUE(CProcess::IsTop("Staffroll"));
    EXPECT_EQ(Lua("return _BeginStaffroll('missing', false)"), "false");
    EXPECT_NE(Log().find("staffroll begin error(new CStaffRoll)"), std::string::npos);
    staff_->ReleaseProcess();
}

}  // namespace
