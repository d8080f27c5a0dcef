// The information page: its address, the design size read from "back.jpg",
// the zoom rules, and both pages over stand-in hosts inside the start-up
// dialog (what they ask of the host, and what its events make them do).

#include "shell/info_page.h"

#include <cmath>
#include <fstream>

#include "app/net/info_request.h"
#include "app/settings.h"
#include "base/files/file_access.h"
#include "base/text/product_info.h"
#include "platform/codepage.h"
#include "platform/image_writers.h"
#include "platform/win32_input.h"
#include "startup_dialog_fixture.h"
#include "support/pak_fixture.h"

namespace info_page_test {

using namespace startup_dialog_testing;
using Mode = web_fakes::FakeProvider::Mode;

// Each byte becomes one UTF-16 unit with no decoding, so this is right only for ASCII text such as
// the query strings compared here.
std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// For failure messages only: when the conversion gives no value, "?" is printed in its place, so a
// bad address still yields a readable report.
std::string Utf8(const std::u16string& text) {
    return platform::utf16_to_utf8(text).value_or("?");
}

// A baseline JPEG of our own writer, read back as bytes.
std::vector<std::uint8_t> Jpeg(std::uint32_t width, std::uint32_t height) {
    // The folder is declared first and so destroyed last: the stream opened below is closed before
    // the temporary folder goes, and the bytes have been copied into the returned vector by then.
    testing_support::temp_dir dir;
    const std::filesystem::path file = dir.path() / "back.jpg";
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xFF336699u);
    // A function that returns a value cannot use ASSERT_TRUE, so a failed write is reported here
    // and the reading goes on; the caller then gets empty or short bytes.
    EXPECT_TRUE(platform::write_jpeg(file, width, height, pixels, 80));
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// --- The address ------------------------------------------------------------------------------

TEST(InfoUrl, WithTheNetworkItIsTheServerAndTheEncodedQuery) {
    shell::InfoUrlSources sources;
    sources.connect_network = true;
    sources.server = "https://info.test/news/";
    // Records the argument of each call of the query source. The comparison with {true} at the end
    // proves two things at once: the query is built exactly once, and the web-view flag reaches it
    // unchanged.
    std::vector<bool> flags;
    sources.query = [&](bool utf8) {
        flags.push_back(utf8);
        return BuildInfoQuery(EncodingFlag(utf8));
    };
    const std::u16string url = shell::BuildInfoURL(sources, true);
    // The expected query comes from the same builder, so this check holds whatever fields the
    // query carries. The two checks after it pin the product field at the front and the encoding
    // at the end.
    EXPECT_EQ(url, u"https://info.test/news/?" + Widen(BuildInfoQuery("utf-8")));
    EXPECT_TRUE(url.starts_with(u"https://info.test/news/?product=orbelle_4&")) << Utf8(url);
    EXPECT_TRUE(url.ends_with(u"&encoding=utf-8"));
    EXPECT_EQ(flags, std::vector<bool>{true});
}

TEST(InfoUrl, WithoutTheNetworkItIsTheNoticePageInTheLanguageFolderFirst) {
    pak_testing::ProgramFolder folder;
    InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial");
    folder.Write("doc/index.html", {'n'});
    folder.Write("doc/lang_en-US/index.html", {'l'});
    // Settings is shared by the whole test program. The old value is put back straight after the
    // one call that needs the change, ahead of the ASSERT below, so an early exit cannot leave the
    // network switched off for later tests.
    const std::int32_t saved = Settings.ConnectNetwork;
    Settings.ConnectNetwork = 0;
    const std::u16string url = shell::BuildInfoURL(shell::ProgramInfoUrlSources(), true);
    Settings.ConnectNetwork = saved;

    std::vector<char16_t> title(256, u'\0');
    ASSERT_TRUE(EscapeUrlText(title.data(), title.size(), GetProductInfo().c_str()));
    EXPECT_TRUE(url.starts_with(u"file:///")) << Utf8(url);
    EXPECT_FALSE(url.starts_with(u"file:////"));
    EXPECT_NE(url.find(u"/doc/lang_en-US/index.html?product=orbelle_4&"), std::u16string::npos)
        << Utf8(url);
    // The notice page is a local file and its query has no encoding field, unlike the server
    // address in the test above.
    EXPECT_EQ(url.find(u"encoding="), std::u16string::npos);
    EXPECT_TRUE(url.ends_with(u"&title=" + std::u16string(title.data())));
}

TEST(InfoUrl, TheWebViewFlagEscapesThePathAndAFailedEscapeDropsTheTitle) {
    shell::InfoUrlSources sources;
    // connect_network is left at its default here, and the results below show that this leads to
    // the file address. The query source ignores its flag, so the differences between the
    // addresses come from the path and the title alone.
    sources.query = [](bool) { return std::string("product=p"); };
    sources.index_path = [] { return std::u16string(u"\\games\\my game\\doc\\index.html"); };
    sources.product_name = u"Orbelle Trial";
    // With the flag set, the blank in "my game" becomes %20. With it clear, in the next check, the
    // path keeps its blank, while the title is escaped in both cases. Backslashes turn into
    // slashes either way.
    EXPECT_EQ(shell::BuildInfoURL(sources, true),
              u"file:///games/my%20game/doc/index.html?product=p&title=Orbelle%20Trial");
    EXPECT_EQ(shell::BuildInfoURL(sources, false),
              u"file:///games/my game/doc/index.html?product=p&title=Orbelle%20Trial");
    // 0xD800 is the first half of a surrogate pair with no second half, so it has no UTF-8 form
    // and cannot be escaped. The whole "&title=" field is then left out, not sent empty or cut
    // short.
    sources.product_name = std::u16string(u"Orbelle") + char16_t(0xD800);
    EXPECT_EQ(shell::BuildInfoURL(sources, true),
              u"file:///games/my%20game/doc/index.html?product=p");
}

// --- The design size --------------------------------------------------------------------------

TEST(InfoPageSize, TheHeaderGivesTheSizeAndBadBytesNone) {
    const std::vector<std::uint8_t> jpeg = Jpeg(64, 36);
    EXPECT_EQ(shell::ReadDesignSize(jpeg), (shell::PageSize{64, 36}));
    EXPECT_FALSE(shell::ReadDesignSize({}));
    // Four bytes end before the frame header, which holds the size, so a cut-off file must give no
    // size instead of reading past the span.
    EXPECT_FALSE(shell::ReadDesignSize(std::span(jpeg).first(4)));
    // 0xFF opens a JPEG marker and may also be repeated as filler before one, so in this block no
    // marker code ever follows. The search has to stop at the end of the data.
    const std::vector<std::uint8_t> noise(300, 0xFF);
    EXPECT_FALSE(shell::ReadDesignSize(noise));
    // A frame header that says 0 rows.
    std::vector<std::uint8_t> flat = jpeg;
    // Looks for the baseline frame marker FF C0. After it come two length bytes, one precision
    // byte, then the height at offsets 5 and 6 and the width at 7 and 8. The bound "at + 8" keeps
    // that whole header inside the vector. For the 64 x 36 picture the height bytes 00 24 become
    // 00 00.
    for (std::size_t at = 0; at + 8 < flat.size(); ++at) {
        if (flat[at] == 0xFF && flat[at + 1] == 0xC0) {
            flat[at + 5] = 0;
            flat[at + 6] = 0;
            // Only the first match is changed; the same two bytes further on could belong to other
            // data.
            break;
        }
    }
    EXPECT_FALSE(shell::ReadDesignSize(flat));
}

TEST(InfoPageSize, IsReadOncePerRunEvenWhenItFails) {
    int reads = 0;
    // The source counts its calls and returns no bytes, so there is never a size. One read for two
    // Get calls shows that a failure is remembered just as a size would be.
    shell::InfoPageSize missing([&] {
        ++reads;
        return std::vector<std::uint8_t>{};
    });
    EXPECT_FALSE(missing.Get());
    EXPECT_FALSE(missing.Get());
    EXPECT_EQ(reads, 1);
}

TEST(InfoPageSize, TheProgramReadsBackJpgOfTheDocFolder) {
    pak_testing::ProgramFolder folder;
    InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial");
    const std::vector<std::uint8_t> jpeg = Jpeg(1280, 720);
    // The picture has to be in the doc folder before the size is asked for: the result of the
    // first read is kept, so a file that arrives later would not be seen.
    folder.Write("doc/back.jpg", pak_testing::Bytes(jpeg.begin(), jpeg.end()));
    shell::InfoPageSize size(shell::ReadProgramDesignPicture);
    EXPECT_EQ(size.Get(), (shell::PageSize{1280, 720}));
}

// --- Zoom -------------------------------------------------------------------------------------

struct ZoomCase {
    // Used for both axes in the table test; a ratio that differs between the axes is checked
    // separately after the loop.
    float dpi;
    std::optional<shell::PageSize> design;
    double expected;
};

TEST(InfoPageZoom, TheWebViewFitsTheDesignIntoTheClient) {
    const shell::PageSize design{1280, 720};
    // The client is 640 x 360, so both axes give 640 / 1280 = 360 / 720 = 0.5. That is divided by
    // the DPI factor: 0.5 / 1.5 = 1/3. Without a design size, or with a DPI factor of 0 on both
    // axes, the zoom stays 1.
    const ZoomCase cases[] = {
        {1.0f, design, 0.5},
        {1.5f, design, 1.0 / 3.0},
        {1.0f, std::nullopt, 1.0},
        {0.0f, design, 1.0},  // neither ratio can be had
    };
    for (const ZoomCase& c : cases) {
        EXPECT_NEAR(shell::WebViewZoom({640, 360}, {c.dpi, c.dpi}, c.design), c.expected, 1e-9)
            << "dpi " << c.dpi;
    }
    // One ratio that cannot be had is left out.
    EXPECT_NEAR(shell::WebViewZoom({640, 360}, {0.0f, 1.0f}, design), 0.5, 1e-9);
}

TEST(InfoPageZoom, TheBrowserZoomIsAWholePercentRoundedDown) {
    const shell::PageSize design{1280, 720};
    // The arguments are the factor the control already has, the client size, the design size and
    // the DPI factor. Here 640 / 1280 = 0.5 gives 50 percent.
    EXPECT_EQ(shell::BrowserOpticalZoom(1.0f, {640, 360}, design, 1.0f), 50);
    // Without a design size there is nothing to fit, and the DPI factor alone decides: 1.25 gives
    // 125 percent.
    EXPECT_EQ(shell::BrowserOpticalZoom(1.0f, {640, 360}, std::nullopt, 1.25f), 125);
    // The smaller ratio wins: 1000 / 1280 = 0.78125 against 720 / 720 = 1. Times the control's
    // factor 0.8 this is 62.5 percent, which must become 62 and not 63.
    EXPECT_EQ(shell::BrowserOpticalZoom(0.8f, {1000, 720}, design, 1.0f), 62) << "78.125 x 0.8";
    // The width limits again: 333 / 1280 = 0.2601 against 999 / 720 = 1.3875.
    EXPECT_EQ(shell::BrowserOpticalZoom(1.0f, {333, 999}, design, 1.0f), 26) << "26.01...";
}

TEST(InfoPageZoom, StatusTextsAreTheWebErrorTable) {
    EXPECT_EQ(std::u16string(shell::WebErrorStatusText(6)), u"Server unreachable.");
    EXPECT_EQ(std::u16string(shell::WebErrorStatusText(0)), u"Unknown.");
    EXPECT_EQ(std::u16string(shell::WebErrorStatusText(18)),
              u"Valid proxy authentication required.");
    // Outside 0 to 18 the answer is null, not "Unknown.", so a caller can tell a status without a
    // text from status 0. The page's log entry for status 99 adds the number for that reason.
    EXPECT_EQ(shell::WebErrorStatusText(19), nullptr);
    EXPECT_EQ(shell::WebErrorStatusText(-1), nullptr);
}

// --- The web-view page ------------------------------------------------------------------------

class InfoWebViewPage : public StartupDialogTest {
protected:
    web_fakes::FakeController& Controller() { return *provider_.environment->controller; }
    web_fakes::FakeView& View() { return *Controller().view; }
    // Tests act only once both hold: the second tab exists and the page has sent its first
    // address. Events fired earlier could find no handlers.
    bool Shown() { return System().tab_count(Tabs()) == 2 && !View().navigations.empty(); }

    // The log lines from the first "[Infomation Navigate error]" on.
    std::vector<std::u16string> ErrorEntry() {
        // Start-up may write lines of its own, so the log is cut at the first entry. If there is
        // none, find returns the end and the result is an empty list, which then fails the
        // comparison.
        std::vector<std::u16string> lines = LogLines();
        const auto first = std::find(lines.begin(), lines.end(), u"[Infomation Navigate error]");
        return std::vector<std::u16string>(first, lines.end());
    }
};

TEST_F(InfoWebViewPage, TheControllerGetsTheTabTheZoomAndTheAddress) {
    // Design size and DPI must be set before Run, which opens the dialog and returns only when it
    // has closed.
    design_ = shell::PageSize{1280, 720};
    dpi_ = {1.5f, 1.5f};
    // Taken while the dialog is up, because the page's window no longer exists when the checks
    // below run.
    dlg::rect client;
    Run({When([&] { return Shown(); }, [&] { client = System().client_rect(Page()); })});
    EXPECT_EQ(provider_.environment->parents.size(), 1u);
    EXPECT_EQ(Controller().bounds, client);
    ASSERT_FALSE(Controller().zooms.empty());
    // The expected zoom is worked out from the real client size, so the test does not depend on
    // the dialog's layout in pixels.
    EXPECT_DOUBLE_EQ(Controller().zooms[0],
                     shell::WebViewZoom({client.width(), client.height()}, dpi_, design_));
    // flag=1 shows that the address was asked for with the web-view flag set; the browser page's
    // test expects flag=0.
    EXPECT_EQ(View().navigations, std::vector<std::u16string>{u"https://info.test/page?flag=1"});
    EXPECT_TRUE(View().scripts_on && View().script_dialogs_on && View().web_messages_on);
    // The page went with the dialog: every handler is gone, the view closed.
    EXPECT_EQ(View().new_window.size() + View().starting.size() + View().completed.size() +
                  Controller().keys.size(),
              0u);
    EXPECT_EQ(Controller().closes, 1);
}

TEST_F(InfoWebViewPage, EscapeInThePageEndsTheDialogWithTwo) {
    bool handled = false;
    // The result 2 is IDCANCEL: Escape pressed inside the web content has to end the dialog just
    // as Escape in the dialog would. The page learns of it only through the controller's key
    // event, which is fired here directly.
    EXPECT_EQ(Run({When([&] { return Shown(); },
                        [&] {
                            shell::WebAcceleratorKeyArgs key;
                            key.virtual_key = VK_ESCAPE;
                            Controller().keys.Fire(key);
                            // The arguments live only inside this step, so the answer is copied
                            // out for the check after the run.
                            handled = key.handled;
                        }),
                   When(After(2000), [] {})}),
              2);
    EXPECT_TRUE(handled);
}

TEST_F(InfoWebViewPage, WebAddressesOfNewWindowsGoToTheDesktopBrowser) {
    std::vector<bool> handled;
    // Sends one new-window request through the page's handler and notes whether the page took it
    // over. The four answers are compared in order further down.
    const auto ask = [&](const char16_t* uri) {
        shell::WebNewWindowArgs args;
        args.uri = uri;
        View().new_window.Fire(args);
        handled.push_back(args.handled);
    };
    Run({When([&] { return Shown(); },
              [&] {
                  ask(u"https://a");
                  ask(u"file:///x");
                  ask(u"http://b\nc");
                  // From here on opening an address answers 2. The address is still passed to the
                  // opener, as the second entry of opened_ shows, but the request is not marked as
                  // handled. The file address and the one with a line break never get that far.
                  open_answer_ = 2;
                  ask(u"http://c");
              })});
    EXPECT_EQ(handled, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(opened_, (std::vector<std::u16string>{u"https://a", u"http://c"}));
}

TEST_F(InfoWebViewPage, NavigationsColourThePageAndFailuresWriteOneEntry) {
    shell::WebNavigationCompletedArgs ok;
    ok.success = true;
    shell::WebNavigationCompletedArgs unreachable;
    unreachable.web_error_status = 6;
    Run({When([&] { return Shown(); },
              [&] {
                  View().Load(1, u"https://info.test/page?flag=1", ok);
                  View().Load(2, u"https://info.test/down", unreachable);
              })});
    // One script for each navigation, in order: black after the success, white after the failure.
    // The log check that follows shows that the successful one leaves no entry.
    EXPECT_EQ(View().scripts,
              (std::vector<std::u16string>{u"document.body.style.backgroundColor = 'black';",
                                           u"document.body.style.backgroundColor = 'white';"}));
    EXPECT_EQ(ErrorEntry(), (std::vector<std::u16string>{u"[Infomation Navigate error]",
                                                         u"URL   : https://info.test/down",
                                                         u"Status: Server unreachable.", u""}));
}

TEST_F(InfoWebViewPage, AnUnknownStatusAndAFailedQueryAreLoggedAsSuch) {
    shell::WebNavigationCompletedArgs odd;
    // 99 lies outside the status table, so the entry says "Unknown." and adds the number in
    // brackets.
    odd.web_error_status = 99;
    shell::WebNavigationCompletedArgs unasked;
    // The call that asks for the success flag fails itself, so the flag set on the next line must
    // not be believed. The entry then carries the error code 0x80004005 (E_FAIL) in the place of
    // an address.
    unasked.success_query = E_FAIL;
    unasked.success = true;
    Run({When([&] { return Shown(); },
              [&] {
                  View().Load(1, u"https://a", odd);
                  // A navigation whose start was never seen has no address.
                  unasked.navigation_id = 5;
                  View().completed.Fire(unasked);
              })});
    EXPECT_EQ(ErrorEntry(), (std::vector<std::u16string>{
                                u"[Infomation Navigate error]", u"URL   : https://a",
                                u"Status: Unknown. (99)", u"", u"[Infomation Navigate error]",
                                u"Code  : 0x80004005", u"Status: Unknown.", u""}));
}

TEST_F(InfoWebViewPage, AFailedControllerLeavesThePageEmpty) {
    provider_.environment->fail = true;
    std::int32_t page = 0;
    // Shown() would never come true here, since it waits for a navigation and none is made without
    // a controller. The tab count alone is awaited; the page stays open, just without content.
    Run({When([&] { return System().tab_count(Tabs()) == 2; }, [&] { page = PageNumber(); })});
    EXPECT_EQ(page, 236);
    EXPECT_TRUE(View().navigations.empty());
}

// --- The browser page -------------------------------------------------------------------------

class InfoBrowserPage : public StartupDialogTest {
protected:
    void SetUp() override {
        StartupDialogTest::SetUp();
        // With a web-view provider that fails, the page falls back to the browser control, so
        // these tests exercise the second kind of host.
        provider_.mode = Mode::failure;
    }
    bool Shown() { return !browser_->navigations.empty(); }
    // The parameters are a copy, so one test can pass the same values again. The return value is 1
    // when the page cancelled the event, as it does for a window it opens outside.
    std::int32_t Fire(std::int32_t id, shell::BrowserEventParams params = {}) {
        browser_->Fire(id, params);
        return params.cancel ? 1 : 0;
    }
    dlg::size HostSize() {
        const dlg::rect r = System().client_rect(System().item(Page(), shell::kInfoBrowserHost));
        return {r.width(), r.height()};
    }
};

TEST_F(InfoBrowserPage, NavigationsZoomThePageAndColourItOnceLoaded) {
    design_ = shell::PageSize{1280, 720};
    // With this switch on, the page navigates to the address source's result and not to a local
    // page.
    switches_.ConnectNetwork = 1;
    dlg::size host;
    std::vector<std::int32_t> after_before;
    Run({When([&] { return Shown(); },
              [&] {
                  host = HostSize();
                  browser_->zoom = 80;  // the player zoomed in the control
                  Fire(shell::kDispBeforeNavigate2);
                  // A snapshot between the two events: the start of a navigation only sets the
                  // control back to 100. The fitted zoom must come later, as the second entry.
                  after_before = browser_->zooms;
                  browser_->busy = true;
                  Fire(shell::kDispNavigateComplete2);
              }),
         When(After(100), [&] { EXPECT_TRUE(browser_->backgrounds.empty()) << "still busy"; }),
         Act([&] { browser_->busy = false; }),
         When([&] { return !browser_->backgrounds.empty(); }, [] {})});
    EXPECT_EQ(browser_hosts_.size(), 1u);
    EXPECT_EQ(browser_->navigations, std::vector<std::u16string>{u"https://info.test/page?flag=0"});
    EXPECT_EQ(after_before, std::vector<std::int32_t>{100});
    ASSERT_EQ(browser_->zooms.size(), 2u);
    // The first argument is 1.0 and not 0.8: the player's 80 was replaced by 100 before the factor
    // was read. Otherwise the old zoom would shrink the page again at each navigation.
    EXPECT_EQ(browser_->zooms[1], shell::BrowserOpticalZoom(1.0f, host, design_, 1.0f))
        << "the factor read back from the control after it was set to 100";
    // Colour 0 is black, the same background the web-view page gives after a success.
    EXPECT_EQ(browser_->backgrounds, std::vector<std::uint32_t>{0});
    EXPECT_EQ(browser_->disconnected, std::vector<std::uint32_t>{7}) << "the sink let go";
}

TEST_F(InfoBrowserPage, ErrorsAreLoggedAndWebWindowsOpenOutside) {
    dpi_ = {1.25f, 1.25f};
    std::vector<std::int32_t> cancels;
    Run({When([&] { return Shown(); },
              [&] {
                  shell::BrowserEventParams error;
                  error.status_code = 404;
                  error.url = u"http://info.test/gone";
                  Fire(shell::kDispNavigateError, error);
                  shell::BrowserEventParams web;
                  web.url = u"https://a";
                  cancels.push_back(Fire(shell::kDispNewWindow3, web));
                  shell::BrowserEventParams other;
                  other.url = u"ftp://b";
                  cancels.push_back(Fire(shell::kDispNewWindow3, other));
                  // No result is expected from this id; the exact lists of zooms and opened
                  // addresses below would show one.
                  Fire(999);
              })});
    EXPECT_EQ(browser_->zooms, std::vector<std::int32_t>{125}) << "no design size: the DPI";
    EXPECT_EQ(cancels, (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(opened_, std::vector<std::u16string>{u"https://a"});
    std::vector<std::u16string> lines = LogLines();
    const auto first = std::find(lines.begin(), lines.end(), u"[Infomation Navigate error]");
    ASSERT_NE(first, lines.end());
    EXPECT_EQ(std::vector<std::u16string>(first, std::min(first + 4, lines.end())),
              (std::vector<std::u16string>{u"[Infomation Navigate error]", u"Status code: 404",
                                           u"URL        : http://info.test/gone", u""}));
}

TEST_F(InfoBrowserPage, AnExceptionInsideAnEventIsLogged) {
    // The start of a navigation sets the zoom, which now throws. The exception must be caught
    // inside the event handler and end up in the log, not leave through the control that called
    // it.
    browser_->throw_on_zoom = true;
    Run({When([&] { return Shown(); }, [&] { Fire(shell::kDispBeforeNavigate); })});
    EXPECT_TRUE(LogHas(u"exception zoom refused"));
}

TEST_F(InfoBrowserPage, ADpiChangeReZoomsOnceAtTheNextTick) {
    Run({When([&] { return Shown(); },
              [&] {
                  // The message is sent twice in a row before a timer can run, so both changes
                  // must be merged. The next step waits long enough for the tick that does the one
                  // zoom.
                  System().send_message(Page(), shell::kPageDpiChanged, 0, 0);
                  System().send_message(Page(), shell::kPageDpiChanged, 0, 0);
              }),
         When(After(200), [] {})});
    EXPECT_EQ(browser_->zooms.size(), 1u) << "one re-zoom for two changes";
}

}  // namespace info_page_test
