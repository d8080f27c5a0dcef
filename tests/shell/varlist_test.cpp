// The script variable list (template 129): the index file "_variable.esc"
// and its encodings, the list's rows, columns and place, the values read
// again at each refresh, its closing and opening again, and its size.

#include <string>
#include <vector>

#include "base/files/file_kinds.h"
#include "base/trans_code.h"
#include "dialog_shell_fixture.h"
#include "gamedata/common/script_variables.h"
#include "platform/codepage.h"
#include "shell/variable_dialog.h"
#include "shell/variable_index.h"
#include "support/pak_fixture.h"

namespace varlist_test {

using namespace shell_dialog_testing;

// The parser skips what comes before this text and gives no entries without it, so the index texts
// below that expect rows spell it just so.
constexpr char16_t kMarker[] = u"Global variable index";

struct Row {
    std::string name;
    std::u16string comment;
    friend bool operator==(const Row&, const Row&) = default;
};

std::vector<Row> Rows(std::u16string_view text) {
    std::vector<Row> rows;
    for (const shell::VariableIndexEntry& e : shell::ParseVariableIndex(text, kMarker))
        rows.push_back({e.name, e.comment});
    return rows;
}

// Drops each carriage return, which turns CRLF into LF and lets one text serve for both kinds of
// line end.
std::u16string WithLf(std::u16string text) {
    std::u16string out;
    for (char16_t c : text) {
        if (c != u'\r')
            out.push_back(c);
    }
    return out;
}

TEST(VariableIndex, EntriesFollowTheMarkerWithTheirComments) {
    const std::u16string text =
        u"// the game's variables\r\n"
        u"Result // before the marker\r\n"
        u"Global variable index\r\n"
        u"// Battle\r\n"
        u"BtlResult\t// the battle's outcome\r\n"
        u"a  // two words\r\n"
        u"\r\n"
        u"flag_2 //  /spaced/ //\r\n"
        u"end\r\n"
        u"Later // not shown\r\n";
    // For flag_2 the blanks and slashes in front of the comment's first other character are
    // dropped, so "//  /spaced/ //" leaves "spaced/ //"; slashes further on stay.
    const std::vector<Row> expected = {
        {"BtlResult", u"the battle's outcome"}, {"a", u"two words"}, {"flag_2", u"spaced/ //"}};
    EXPECT_EQ(Rows(text), expected);
    EXPECT_EQ(Rows(WithLf(text)), expected) << "LF line ends read the same";
}

TEST(VariableIndex, EdgeCases) {
    struct Case {
        const char* what;
        std::u16string text;
        std::vector<Row> rows;
    };
    // Names may start on the marker's own line, as y does after a tab. In "12 -x3" the digits and
    // the minus sign are passed over and the name begins at x. It takes the whole word end to
    // close the list early, so ends and _end are names like others.
    const std::vector<Case> cases = {
        {"no marker", u"Result // r\r\n", {}},
        {"the marker is a whole word", u"Global variable index extra\r\nx // x\r\n", {}},
        {"the marker inside a line of tabs",
         u"x\tGlobal variable index\ty // why\r\n",
         {{"y", u"why"}}},
        {"a name without a comment keeps the next name",
         u"Global variable index\r\nalone\r\nnext // n\r\n",
         {{"alone", u""}, {"next", u"n"}}},
        {"the same with LF",
         u"Global variable index\nalone\nnext // n\n",
         {{"alone", u""}, {"next", u"n"}}},
        {"no final line end", u"Global variable index\r\nlast // the end", {{"last", u"the end"}}},
        {"a name at the very end", u"Global variable index\r\nlast", {{"last", u""}}},
        {"a slash at the very end", u"Global variable index\r\nlast /", {{"last", u""}}},
        {"digits and signs start no name",
         u"Global variable index\r\n12 -x3 // c\r\n",
         {{"x3", u"c"}}},
        {"end inside a longer name",
         u"Global variable index\r\nends // e\r\n_end // u\r\n",
         {{"ends", u"e"}, {"_end", u"u"}}},
        {"nothing after the marker", u"Global variable index", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Rows(c.text), c.rows);
    }
}

// Runs the way from bytes on disk to rows: Write puts the index file into folder_, and ReadRows
// decodes and parses it.
class VariableFile : public ::testing::Test {
protected:
    void SetUp() override { InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial"); }
    void Write(const std::string& bytes) {
        folder_.Write("script/_variable.esc", pak_testing::Bytes(bytes.begin(), bytes.end()));
    }
    std::vector<Row> ReadRows() { return Rows(shell::ReadVariableIndexText()); }
    pak_testing::ProgramFolder folder_;
};

TEST_F(VariableFile, AMarkOrACodePageLineDecidesTheEncoding) {
    // FF FE is the byte order mark of little-endian UTF-16, so the loop writes the low byte of
    // each unit first: U+3042 becomes 42 30.
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : std::u16string(u"Global variable index\r\nk // \u3042\u3044\r\n")) {
        utf16.push_back(static_cast<char>(c & 0xFF));
        utf16.push_back(static_cast<char>(c >> 8));
    }
    Write(utf16);
    EXPECT_EQ(ReadRows(), (std::vector<Row>{{"k", u"\u3042\u3044"}}));

    // In code page 932 the bytes 82 A0 82 A2 are U+3042 U+3044, the same comment as in the UTF-16
    // file; the code-page line stands before the marker and so gives no row itself.
    Write("// codepage 932\r\nGlobal variable index\r\nflag // \x82\xa0\x82\xa2\r\n");
    EXPECT_EQ(ReadRows(), (std::vector<Row>{{"flag", u"\u3042\u3044"}}));

    Write("Global variable index\r\nv // plain\r\n");
    EXPECT_EQ(ReadRows(), (std::vector<Row>{{"v", u"plain"}})) << "no code-page line";
    Write("Global variable index\r\nv // caf\xe9\r\n");
    // What byte E9 means depends on the code page in use, so the expected text is converted here
    // instead of written out; where the conversion gives nothing the check is left out.
    const auto cafe = platform::to_utf16(TRANS_CODE::GetThreadAnsiCodePage(), "caf\xe9", true);
    if (cafe) {
        EXPECT_EQ(ReadRows(), (std::vector<Row>{{"v", *cafe}})) << "the language's code page";
    }
}

// A missing file reads as empty text, which holds no marker, so parsing it gives no entries.
TEST_F(VariableFile, AMissingFileGivesNoRows) {
    EXPECT_TRUE(shell::ReadVariableIndexText().empty());
    EXPECT_TRUE(ReadRows().empty());
}

// --- The dialog -------------------------------------------------------------------------------

// The list's window belongs to its back end, as in the game: it goes when the
// list drops the back end, while the list that handles its messages lives.
class OwningBackend final : public dlg::backend {
public:
    // `shown` refers to the fixture's window_, which must outlive this back end because the
    // destructor reads it and may write it.
    OwningBackend(void*& shown, void* window, dlg::size size)
        : shown_(shown), window_(window), inner_(window, size) {}
    // Clears the fixture's handle only if it still names this window; when a newer window has
    // taken its place, that handle stays. inner_ is destroyed after this body, so it still exists
    // while the window goes.
    ~OwningBackend() override {
        if (shown_ == window_)
            shown_ = nullptr;
        platform::window::destroy_window(window_);
    }
    void* input_window() override { return inner_.input_window(); }
    dlg::point to_screen(dlg::point client) override { return inner_.to_screen(client); }
    dlg::size screen_size() override { return inner_.screen_size(); }
    void present(dlg::dialog_system& system) override { inner_.present(system); }

private:
    void*& shown_;
    void* window_;
    dlg::headless_backend inner_;
};

// Runs the dialog on a headless window: the config's callbacks record what the list asks for in
// the members below, and Dispatch sends window messages back to it.
class VariableList : public ShellDialogTest {
protected:
    void SetUp() override {
        ShellDialogTest::SetUp();
        InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial");
        // The script variables live in one table shared by the tests, so values left by an earlier
        // test are dropped before and after each one.
        GetScriptVariableTable().clear();
        shell::VariableDialogConfig config;
        config.template_font = [](float points) {
            return dlg::dialog_font::create(
                platform::font_request{u"", dlg::points_to_pixels(points), 400, false, 1});
        };
        config.dpi_scale = [] { return 1.0f; };
        config.make_window = [this](const std::u16string& title, dlg::size size, dlg::point at,
                                    auto procedure) -> std::unique_ptr<dlg::backend> {
            ++windows_;
            title_ = title;
            size_ = size;
            at_ = at;
            // The window gets the list's own message procedure, so a message sent by Dispatch is
            // handled by the list. The handle is kept in window_ for that, and the returned back
            // end destroys the window.
            window_ = platform::window::create_message_window(std::move(procedure));
            return std::make_unique<OwningBackend>(window_, window_, size);
        };
        config.work_area = [] { return dlg::rect{0, 0, 1280, 720}; };
        config.activate_main_window = [this](dlg::backend&) { ++activations_; };
        config.value_of = [](const std::string& name) { return GetScriptVar(name); };
        list_ = std::make_unique<shell::VariableDialog>(config);
    }
    void TearDown() override {
        // window_ is declared after list_ and so would be gone first if the members were left to
        // their destructors; resetting here lets the back end clear it while it still exists.
        list_.reset();
        GetScriptVariableTable().clear();
        ShellDialogTest::TearDown();
    }
    void WriteIndex(const std::string& text) {
        folder_.Write("script/_variable.esc", pak_testing::Bytes(text.begin(), text.end()));
    }
    // Only for an open list: system() is null once the window has closed.
    dlg::dialog_system& Sys() { return *list_->system(); }
    dlg::handle List() { return Sys().item(list_->dialog(), shell::kVariableList); }
    std::u16string Cell(int row, int column) { return Sys().list_text(List(), row, column); }
    // A message to the list's window, as the game's loop dispatches it.
    void Dispatch(std::uint32_t message, std::uintptr_t wparam = 0, std::intptr_t lparam = 0) {
        // Posts and then empties the queue, so the message and those it leads to have been handled
        // when this returns. window_ must name an open window.
        platform::window::post_message(window_, message, wparam, lparam);
        platform::window::message m;
        while (platform::window::peek_message(&m, true))
            platform::window::dispatch_message(m);
    }

    pak_testing::ProgramFolder folder_;
    std::unique_ptr<shell::VariableDialog> list_;
    void* window_ = nullptr;
    int windows_ = 0;
    int activations_ = 0;
    std::u16string title_;
    dlg::size size_;
    dlg::point at_;
};

TEST_F(VariableList, OneRowPerNameWithValuesAndCommentsAtTheLowerRight) {
    WriteIndex("Global variable index\r\nResult // outcome\r\nBtlParam // set before\r\nend\r\n");
    SetScriptVar("Result", 12);
    // 0x1A2B is 6699 in decimal, so the Dec and Hex cells show different digits, and the hex cell
    // is padded to eight of them.
    SetScriptVar("BtlParam", 0x1A2B);
    list_->OpenVariableDialog();
    ASSERT_TRUE(list_->VariableDialogOpen());
    EXPECT_EQ(title_, u"Value List");
    EXPECT_EQ(Sys().text(list_->dialog()), u"Value List");
    // The window sits 8 pixels in from the right and bottom edges of the work area: one 400 pixels
    // wide would start at 1280 - 8 - 400 = 872.
    EXPECT_EQ(at_.x, 1280 - 8 - size_.width);
    EXPECT_EQ(at_.y, 720 - 8 - size_.height);
    EXPECT_EQ(activations_, 1) << "the game keeps the activation";
    EXPECT_TRUE(Sys().is_visible(list_->dialog()));

    ASSERT_EQ(Sys().list_column_count(List()), 5);
    // The number column has width 0, so it takes no room though its cells are still filled.
    const std::vector<std::pair<std::u16string, int>> columns = {
        {u"No.", 0}, {u"Name", 120}, {u"Dec", 40}, {u"Hex", 80}, {u"Comment", 200}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Sys().list_column_at(List(), i)->text,
                  columns[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(Sys().list_column_at(List(), i)->width,
                  columns[static_cast<std::size_t>(i)].second);
    }
    ASSERT_EQ(Sys().list_row_count(List()), 2);
    const std::vector<std::u16string> first = {u"0", u"Result", u"12", u"0000000c", u"outcome"};
    const std::vector<std::u16string> second = {u"1", u"BtlParam", u"6699", u"00001a2b",
                                                u"set before"};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(Cell(0, c), first[static_cast<std::size_t>(c)]);
        EXPECT_EQ(Cell(1, c), second[static_cast<std::size_t>(c)]);
    }
    // The list fills the dialog.
    EXPECT_EQ(Sys().client_rect(List()), Sys().client_rect(list_->dialog()));
}

TEST_F(VariableList, ARefreshReadsTheValuesAgain) {
    WriteIndex("Global variable index\r\na // the a\r\n");
    list_->OpenVariableDialog();
    EXPECT_EQ(Cell(0, 2), u"0");
    SetScriptVar("a", -1);
    EXPECT_EQ(Cell(0, 2), u"0") << "until the next refresh";
    list_->RefreshVariableDialog();
    EXPECT_EQ(Cell(0, 2), u"-1");
    // The value is shown as 32 bits in two's complement, where -1 has all bits set.
    EXPECT_EQ(Cell(0, 3), u"ffffffff");
}

TEST_F(VariableList, OpensOnceAndAgainAfterItsWindowClosed) {
    WriteIndex("Global variable index\r\na // the a\r\n");
    list_->OpenVariableDialog();
    list_->OpenVariableDialog();
    EXPECT_EQ(windows_, 1) << "open already";
    Dispatch(WM_CLOSE);
    EXPECT_FALSE(list_->VariableDialogOpen());
    EXPECT_EQ(list_->system(), nullptr) << "the closed list went with its window";
    list_->RefreshVariableDialog();  // nothing to refresh
    list_->OpenVariableDialog();
    EXPECT_TRUE(list_->VariableDialogOpen());
    EXPECT_EQ(windows_, 2);
    // One row, not two: the second opening fills the list afresh instead of adding to what the
    // first one read.
    EXPECT_EQ(Sys().list_row_count(List()), 1);
}

TEST_F(VariableList, WithoutTheMarkerTheListIsEmptyButOpen) {
    WriteIndex("a // the a\r\n");
    list_->OpenVariableDialog();
    ASSERT_TRUE(list_->VariableDialogOpen());
    EXPECT_EQ(Sys().list_row_count(List()), 0);
    EXPECT_EQ(Sys().list_column_count(List()), 5);
}

TEST_F(VariableList, ItsWindowsSizeSizesTheDialogAndTheList) {
    WriteIndex("Global variable index\r\na // the a\r\n");
    list_->OpenVariableDialog();
    // The headless window keeps its size; the list follows the dialog.
    Sys().size_window(list_->dialog(), {300, 200});
    EXPECT_EQ(Sys().client_rect(List()), (dlg::rect{0, 0, 300, 200}));
    // The message carries a size of 0 by 0, so the dialog's new size cannot come from it: it is
    // the window's size_ less 2 pixels each way. The list, 300 by 200 before, follows.
    Dispatch(WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_EQ(Sys().client_rect(list_->dialog()),
              (dlg::rect{0, 0, size_.width - 2, size_.height - 2}));
    EXPECT_EQ(Sys().client_rect(List()), Sys().client_rect(list_->dialog()));
}

TEST_F(VariableList, DestroyingEmptiesTheNames) {
    WriteIndex("Global variable index\r\na // the a\r\nb // bee\r\n");
    list_->OpenVariableDialog();
    EXPECT_EQ(list_->entries().size(), 2u);
    list_->Close();
    EXPECT_TRUE(list_->entries().empty());
    EXPECT_FALSE(list_->VariableDialogOpen());
}

}  // namespace varlist_test
