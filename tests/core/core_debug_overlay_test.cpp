// The debug overlay of a core: the typed words with the Apps key, the
// switches, the suppliers and their lines, the band and the font on the
// recording back end, and a headless picture on the OpenGL back end.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/debug_overlay.h"
#include "core/debug_ports.h"
#include "core/typed_text.h"
#include "core_fixture.h"
#include "device/common/shell_values.h"
#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/present_rules.h"
#include "device/gfx/recording.h"
#include "device/text/d3d_font.h"
#include "platform/win32_input.h"

namespace {

using core_testing::stand_in_t;
using tavrin::debugdraw::implement_t;
using tavrin::debugdraw::text_draw_t;

// The typed-text buffer as the overlay sees it, noting its clears.
class fake_text_t : public tavrin::core::typed_text_i {
public:
    // The comparison is the program's own helper, so the fake differs from a real buffer only in
    // how it stores text.
    bool ends_with(std::u16string_view word) const override {
        return tavrin::core::ends_with_ignoring_case(text, word);
    }
    void clear() override {
        text.clear();
        // Counted so that a test can tell a buffer that was cleared from one that was empty
        // already.
        ++clears;
    }
    std::u16string text;
    int clears = 0;
};

// A switch that notes its show and hide calls.
class switch_t : public tavrin::debugdraw::node_t {
public:
    void show() override { calls.push_back("show"); }
    void hide() override { calls.push_back("hide"); }
    std::vector<std::string> calls;
};

// Lines from a list; "" stands for an empty line.
class lines_t : public tavrin::debugdraw::supplier_t {
public:
    explicit lines_t(std::vector<std::u16string> lines) : lines(std::move(lines)) {}
    // Null marks the end of the lines, while an empty string is still a line. The pointer goes
    // into the stored string, so it holds only until "lines" is changed.
    const char16_t* text(std::int32_t index) override {
        ++asks;
        if (index < 0 || static_cast<std::size_t>(index) >= lines.size())
            return nullptr;
        return lines[static_cast<std::size_t>(index)].c_str();
    }
    std::vector<std::u16string> lines;
    int asks = 0;
};

// The program's debug port over the test's typed text, noting the sounds
// and, unless told to make the program's font, failing to make one.
class debug_port_t final : public tavrin::debugdraw::program_debug_port_t {
public:
    debug_port_t(tavrin::core::typed_text_i* typed, std::vector<std::u16string>* sounds)
        : program_debug_port_t(typed), sounds_(sounds) {}

    // The flag is read on each call, so a test can take the buffer away without installing another
    // port.
    tavrin::core::typed_text_i* typed_text() override {
        return typed_missing ? nullptr : program_debug_port_t::typed_text();
    }
    void play_sound(const char16_t* name) override { sounds_->emplace_back(name); }
    D3DFont* make_font() override {
        // Counted before the outcome is decided, so failed attempts show up too and a test can see
        // the overlay retry.
        ++font_asks;
        return program_font ? program_debug_port_t::make_font() : nullptr;
    }

    bool typed_missing = false;
    bool program_font = false;
    int font_asks = 0;

private:
    std::vector<std::u16string>* sounds_;
};

class DebugOverlay : public core_testing::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Installed before a test makes its core, so the overlay finds this port from the start.
        InstallPort<tavrin::debugdraw::debug_port_t>(&port_);
    }
    void TearDown() override {
        // Cores first: the font list drops its fonts' references.
        cores_.clear();
        // Fonts are destroyed while GDI+ and the device application still exist, so none of them
        // outlives what it was made with.
        DestroyAllFonts();
        // The flag is set only after Initialize succeeded, which keeps start and shutdown paired.
        if (gdiplus_)
            GDIPLUS::Shutdown();
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
        DisplayScale = 1.0f;
        CoreTest::TearDown();
    }

    // The reference points into the core's overlay and is good only while the core lives.
    implement_t& Overlay(const std::shared_ptr<core_testing::test_core_t>& core) {
        return *core->debug_overlay()->implement();
    }

    // Types `text` and gives the overlay one step, with the window active
    // unless told otherwise.
    void Type(implement_t& overlay, std::u16string text, bool window_active = true) {
        // Text is added to what is already in the buffer. A call with an empty string therefore
        // gives one more step over the words left from before.
        typed_.text += text;
        tavrin::inputter::state_t state;
        state.window_active = window_active;
        overlay.input(state);
    }
    // The high bit of the byte means the key is down, as in a Win32 keyboard state array.
    void HoldApps(bool down) { App().keys[VK_APPS] = down ? 0x80 : 0; }

    // Returns a count rather than a yes or no, so a node entered twice would show as 2. An expired
    // entry locks to null and does not match a live node.
    std::uint32_t DrawContainerEntries(const std::shared_ptr<core_testing::test_core_t>& core,
                                       const tavrin::draw::node_t* node) {
        std::uint32_t found = 0;
        for (const auto& weak : core->draw_container().entries())
            found += weak.lock().get() == node;
        return found;
    }

    fake_text_t typed_;
    std::vector<std::u16string> sounds_;
    // Declared after the two members whose addresses it takes, since members are built in
    // declaration order.
    debug_port_t port_{&typed_, &sounds_};
    bool gdiplus_ = false;
    gfx::RecordingBackend recorder_;
};

// --- Words --------------------------------------------------------------------------------

TEST_F(DebugOverlay, StartsDisabledWithTheTextSwitchRegisteredButHidden) {
    auto core = MakeCore();
    implement_t& overlay = Overlay(core);
    // As a signed number this is -2147483647, one above the smallest 32-bit value.
    EXPECT_EQ(overlay.priority(), static_cast<std::int32_t>(0x80000001u));
    EXPECT_FALSE(overlay.enabled());
    ASSERT_EQ(overlay.switches().count('t'), 1u);
    EXPECT_EQ(overlay.switches().at('t').lock(), overlay.text());
    EXPECT_FALSE(overlay.text()->visible);
    // "on" is the switch's own setting and "visible" is what results from it. The text is on from
    // the start but stays hidden until the overlay is enabled.
    EXPECT_TRUE(overlay.text()->on);
    EXPECT_EQ(DrawContainerEntries(core, overlay.text().get()), 0u);
}

TEST_F(DebugOverlay, TheWordNeedsTheAppsKeyAndTheActiveWindow) {
    auto core = MakeCore();
    implement_t& overlay = Overlay(core);
    HoldApps(false);
    Type(overlay, u"debugdraw");
    EXPECT_FALSE(overlay.enabled());
    EXPECT_EQ(typed_.text, u"debugdraw");  // kept
    EXPECT_EQ(typed_.clears, 0);
    HoldApps(true);
    // Nothing new is typed; the word is still in the buffer and only the inactive window holds it
    // back. Because a refused word is kept, the later step with both conditions met can accept it.
    Type(overlay, u"", false);
    EXPECT_FALSE(overlay.enabled());
    EXPECT_EQ(typed_.text, u"debugdraw");
    EXPECT_TRUE(sounds_.empty());
    // Apps down, window active: now it counts.
    Type(overlay, u"");
    EXPECT_TRUE(overlay.enabled());
    EXPECT_TRUE(typed_.text.empty());
}

TEST_F(DebugOverlay, TheWordIgnoresCaseAndTogglesTheOverlayAndItsSwitches) {
    auto core = MakeCore();
    implement_t& overlay = Overlay(core);
    HoldApps(true);
    // Only the end of the buffer has to match, so the leading "xx" does no harm. Accepting the
    // word clears the buffer once, puts the text into the draw container and plays se001; the
    // second word undoes this with se002.
    Type(overlay, u"xxDebugDraw");
    EXPECT_TRUE(overlay.enabled());
    EXPECT_EQ(typed_.clears, 1);
    EXPECT_TRUE(overlay.text()->visible);
    EXPECT_EQ(DrawContainerEntries(core, overlay.text().get()), 1u);
    EXPECT_EQ(sounds_, (std::vector<std::u16string>{u"se001"}));

    Type(overlay, u"DEBUGDRAW");
    EXPECT_FALSE(overlay.enabled());
    EXPECT_FALSE(overlay.text()->visible);
    EXPECT_EQ(DrawContainerEntries(core, overlay.text().get()), 0u);
    EXPECT_EQ(sounds_, (std::vector<std::u16string>{u"se001", u"se002"}));
}

// The letter before "visible" picks the switch, here the one registered under 't'. While the
// overlay is disabled the word is neither obeyed nor cleared.
TEST_F(DebugOverlay, TVisibleTogglesTheTextOnlyWhileEnabled) {
    auto core = MakeCore();
    implement_t& overlay = Overlay(core);
    HoldApps(true);
    Type(overlay, u"tvisible");
    EXPECT_TRUE(overlay.text()->on);
    EXPECT_EQ(typed_.text, u"tvisible");  // disabled: nothing happens
    EXPECT_TRUE(sounds_.empty());

    typed_.text.clear();
    Type(overlay, u"debugdraw");
    sounds_.clear();
    Type(overlay, u"tVisible");
    EXPECT_FALSE(overlay.text()->on);
    EXPECT_FALSE(overlay.text()->visible);
    EXPECT_TRUE(typed_.text.empty());
    EXPECT_EQ(DrawContainerEntries(core, overlay.text().get()), 0u);
    EXPECT_EQ(sounds_, (std::vector<std::u16string>{u"se002"}));

    Type(overlay, u"tvisible");
    EXPECT_TRUE(overlay.text()->on);
    EXPECT_TRUE(overlay.text()->visible);
    EXPECT_EQ(DrawContainerEntries(core, overlay.text().get()), 1u);
    EXPECT_EQ(sounds_, (std::vector<std::u16string>{u"se002", u"se001"}));

    // Switched off, it stays hidden through a disable and enable.
    Type(overlay, u"tvisible");
    // The first word disables the overlay and the second enables it again. Enabling shows only
    // switches that are on, and the word above left this one off.
    Type(overlay, u"debugdraw");
    Type(overlay, u"debugdraw");
    EXPECT_TRUE(overlay.enabled());
    EXPECT_FALSE(overlay.text()->visible);
}

TEST_F(DebugOverlay, AVisibleWordWithoutASwitchClearsTheBufferAndTogglesNothing) {
    auto core = MakeCore();
    implement_t& overlay = Overlay(core);
    HoldApps(true);
    Type(overlay, u"debugdraw");
    sounds_.clear();
    // No switch is registered under 'x', and the second word has no letter before it because the
    // buffer is empty by then. Both are still consumed, without a sound.
    for (const std::u16string word : {u"xvisible", u"visible"}) {
        const int clears = typed_.clears;
        Type(overlay, word);
        EXPECT_TRUE(typed_.text.empty()) << std::string(word.begin(), word.end());
        EXPECT_EQ(typed_.clears, clears + 1);
        EXPECT_TRUE(overlay.text()->on);
        EXPECT_TRUE(sounds_.empty());
    }
    // A word that is not "visible" at the end leaves the buffer.
    Type(overlay, u"visibl");
    EXPECT_EQ(typed_.text, u"visibl");
}

TEST_F(DebugOverlay, SwitchesAreRegisteredInTheOverlaysStateAndPurgedWhenExpired) {
    auto core = MakeCore();
    implement_t& overlay = Overlay(core);
    auto a = std::make_shared<switch_t>();
    // The overlay is disabled, so the new switch is already in the right state and gets no hide
    // call.
    overlay.register_switch('a', a);
    EXPECT_FALSE(a->visible);
    EXPECT_TRUE(a->calls.empty());
    HoldApps(true);
    Type(overlay, u"debugdraw");
    EXPECT_TRUE(a->visible);
    EXPECT_EQ(a->calls, (std::vector<std::string>{"show"}));
    Type(overlay, u"avisible");
    EXPECT_FALSE(a->on);
    EXPECT_EQ(a->calls, (std::vector<std::string>{"show", "hide"}));
    EXPECT_TRUE(overlay.text()->visible);  // only the typed switch

    // Registered while enabled: shown at once, unless it is off.
    auto b = std::make_shared<switch_t>();
    overlay.register_switch('b', b);
    EXPECT_EQ(b->calls, (std::vector<std::string>{"show"}));
    // Dropping the last owner does not touch the map by itself. The expired entry under 'a' goes
    // when the next switch is registered.
    a.reset();
    auto c = std::make_shared<switch_t>();
    // Set before registering, so the enabled overlay has to respect it and make no show call.
    c->on = false;
    overlay.register_switch('c', c);
    EXPECT_TRUE(c->calls.empty());
    EXPECT_EQ(overlay.switches().count('a'), 0u);
    EXPECT_EQ(overlay.switches().size(), 3u);  // b, c, t
}

TEST_F(DebugOverlay, TheDebugKeyIsActiveOnlyWithAppsDownAndTheTextShown) {
    auto core = MakeCore();
    const tavrin::debugdraw::debug_t& debug = *core->debug_overlay();
    implement_t& overlay = Overlay(core);
    HoldApps(true);
    EXPECT_FALSE(tavrin::debugdraw::debug_key_active(debug));  // disabled
    Type(overlay, u"debugdraw");
    EXPECT_TRUE(tavrin::debugdraw::debug_key_active(debug));
    HoldApps(false);
    EXPECT_FALSE(tavrin::debugdraw::debug_key_active(debug));
    HoldApps(true);
    // This turns off the text but leaves the overlay enabled, which shows that the debug key
    // depends on the text being visible and not just on the overlay.
    Type(overlay, u"tvisible");
    EXPECT_TRUE(overlay.enabled());
    EXPECT_FALSE(tavrin::debugdraw::debug_key_active(debug));
}

TEST_F(DebugOverlay, AMissingTypedTextBufferIsLoggedOnce) {
    port_.typed_missing = true;
    auto core = MakeCore();
    HoldApps(true);
    // Two steps both find no buffer, yet only one line may reach the log; otherwise the message
    // would repeat at every step.
    Type(Overlay(core), u"");
    Type(Overlay(core), u"");
    int found = 0;
    for (const std::u16string& line : LogLines())
        found += line.find(u"error: debugdraw: the typed-text buffer is not installed") !=
                 std::u16string::npos;
    EXPECT_EQ(found, 1);
}

TEST(TypedTextBuffer, KeepsTheLast79CharactersAndComparesTheEndIgnoringCase) {
    tavrin::core::typed_text_buffer_t buffer;
    // Of 100 characters the first 21 fall out, so the front is index 21, the letter 'v'. The back
    // is index 99, and 99 % 26 is also 21, so it is 'v' as well.
    for (int i = 0; i < 100; ++i)
        buffer.append(static_cast<char16_t>(u'a' + i % 26));
    EXPECT_EQ(buffer.text().size(), 79u);
    EXPECT_EQ(buffer.text().back(), static_cast<char16_t>(u'a' + 99 % 26));
    EXPECT_EQ(buffer.text().front(), static_cast<char16_t>(u'a' + 21 % 26));
    buffer.clear();
    for (char16_t c : std::u16string(u"xDebugDraw"))
        buffer.append(c);
    // A zero character is ignored. If it were stored, the buffer would end in it and the
    // comparisons below would fail.
    buffer.append(0);
    EXPECT_TRUE(buffer.ends_with(u"debugdraw"));
    EXPECT_TRUE(buffer.ends_with(u"DRAW"));
    // As long as the text itself, so this fails on its first letter and not on its length.
    EXPECT_FALSE(buffer.ends_with(u"ydebugdraw"));
    EXPECT_FALSE(buffer.ends_with(u"zzxdebugdraw"));  // longer than the text
    EXPECT_TRUE(buffer.ends_with(u""));
}

// --- Suppliers -------------------------------------------------------------------------------

TEST_F(DebugOverlay, RawPushKeepsItsLineWhileTheCallerHoldsIt) {
    auto core = MakeCore();
    tavrin::debugdraw::debug_t& debug = *core->debug_overlay();
    text_draw_t& text = *Overlay(core).text();
    // An empty function adds no supplier, but the caller still gets a non-null pointer, here to an
    // integer 0.
    const std::shared_ptr<void> dummy = debug.raw_push({});
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(*static_cast<std::int32_t*>(dummy.get()), 0);
    EXPECT_EQ(text.supplier_count(), 0u);

    int fills = 0;
    std::shared_ptr<void> first = debug.raw_push([&](tavrin::basic_string_t<char16_t>& s) {
        ++fills;
        s = tavrin::basic_string_t<char16_t>(u"first");
    });
    std::shared_ptr<void> second = debug.raw_push([](tavrin::basic_string_t<char16_t>&) {});
    EXPECT_EQ(text.supplier_count(), 2u);
    // The cast from void is valid only because the pointer refers to the supplier_t itself.
    auto* supplier = static_cast<tavrin::debugdraw::supplier_t*>(first.get());
    EXPECT_EQ(std::u16string(supplier->text(0)), u"first");
    EXPECT_EQ(supplier->text(1), nullptr);
    EXPECT_EQ(fills, 1);
    auto* empty = static_cast<tavrin::debugdraw::supplier_t*>(second.get());
    EXPECT_EQ(std::u16string(empty->text(0)), u"");

    // Registration drops the expired ones, keeping order.
    first.reset();
    // Three were pushed and the first has expired, so this registration leaves the second and the
    // third.
    std::shared_ptr<void> third = debug.raw_push([](tavrin::basic_string_t<char16_t>&) {});
    EXPECT_EQ(text.supplier_count(), 2u);
}

class DebugOverlayDraw : public DebugOverlay {
protected:
    void SetUp() override {
        DebugOverlay::SetUp();
        MakeOwner(&recorder_, 1280, 720);
    }

    // The band is picked out by its vertex format together with the triangle fan, so other draws
    // made by the core are not counted.
    std::vector<gfx::RecordedCall> BandDraws() const {
        std::vector<gfx::RecordedCall> band;
        for (const gfx::RecordedCall& c : recorder_.Calls("DrawPrimitiveUP")) {
            if (c.fvf == 0x44 && c.args.at(0) == static_cast<std::uint32_t>(D3DPT_TRIANGLEFAN))
                band.push_back(c);
        }
        return band;
    }

    std::shared_ptr<core_testing::test_core_t> EnabledCore() {
        auto core = MakeCore();
        HoldApps(true);
        Type(Overlay(core), u"debugdraw");
        return core;
    }
};

TEST_F(DebugOverlayDraw, AFailingFontDrawsTheBandOnlyAndIsTriedAgain) {
    auto core = EnabledCore();
    text_draw_t& text = *Overlay(core).text();
    // The overlay does not keep suppliers alive, so the test has to hold both for as long as their
    // lines should appear.
    auto one = std::make_shared<lines_t>(std::vector<std::u16string>{u"one"});
    auto two = std::make_shared<lines_t>(std::vector<std::u16string>{u"two", u"three"});
    text.attach(one);
    text.attach(two);
    stand_in_t body("Camp");
    // Drops whatever was recorded during setup, so the counts below belong to this one draw.
    recorder_.ClearCalls();
    core->draw(&body);
    const auto band = BandDraws();
    ASSERT_EQ(band.size(), 1u);
    EXPECT_EQ(recorder_.Calls("DrawPrimitiveUP").size(), 1u);  // no text
    ASSERT_EQ(band[0].VertexCount(), 4u);
    EXPECT_EQ(band[0].stride, 20u);
    EXPECT_EQ(band[0].args.at(1), 2u);  // two triangles
    // Three lines of 14 pixels take 42, so the top edge is at 676.5. The bottom edge stays at
    // 719.5 whatever the number of lines.
    EXPECT_FLOAT_EQ(text.band()[0].y, 720.0f - 42.0f - 1.5f);
    EXPECT_FLOAT_EQ(text.band()[1].y, 720.0f - 42.0f - 1.5f);
    EXPECT_FLOAT_EQ(text.band()[2].y, 719.5f);
    EXPECT_FLOAT_EQ(text.band()[0].x, -0.5f);
    EXPECT_FLOAT_EQ(text.band()[2].x, 1279.5f);
    EXPECT_EQ(text.band()[0].colour, 0x80000000u);
    EXPECT_EQ(port_.font_asks, 1);
    // The band is sized from the lines, but the height stays 0 as long as no font could be made.
    EXPECT_EQ(text.height(), 0);
    EXPECT_FALSE(text.has_font());
    core->draw(&body);
    // A failure is not remembered: the second draw asks for the font again.
    EXPECT_EQ(port_.font_asks, 2);
    // The band was drawn under the overlay's FVF with no texture, and both
    // were put back.
    std::uint32_t fvf = 0;
    g_D3DApplication->device->GetFVF(&fvf);
    EXPECT_NE(fvf, 0x44u);
}

TEST_F(DebugOverlayDraw, EmptyLinesTakeNoRowAndNoLinesDrawNothing) {
    auto core = EnabledCore();
    text_draw_t& text = *Overlay(core).text();
    stand_in_t body("Camp");
    // No suppliers: nothing, height 0.
    core->draw(&body);
    EXPECT_TRUE(BandDraws().empty());
    // Without suppliers the draw stops before it needs a font, so none is asked for.
    EXPECT_EQ(port_.font_asks, 0);

    auto blank = std::make_shared<lines_t>(std::vector<std::u16string>{u"", u""});
    text.attach(blank);
    recorder_.ClearCalls();
    core->draw(&body);
    EXPECT_TRUE(BandDraws().empty());
    EXPECT_EQ(blank->asks, 3);  // 0, 1 and the null at 2

    // The same supplier now has one line with text among three. Only that one takes a row, which
    // puts the top edge at 720 - 14 - 1.5 = 704.5.
    blank->lines = {u"", u"line", u""};
    recorder_.ClearCalls();
    core->draw(&body);
    ASSERT_EQ(BandDraws().size(), 1u);
    EXPECT_FLOAT_EQ(text.band()[0].y, 720.0f - 14.0f - 1.5f);

    // A supplier whose owner let go leaves the next frame.
    blank.reset();
    recorder_.ClearCalls();
    core->draw(&body);
    EXPECT_TRUE(BandDraws().empty());
}

TEST_F(DebugOverlayDraw, LinesAreDrawnFromTheBottomUpWithAFontMadeOnce) {
    // GDI+ has to be running before the first draw, because that is when the font is made.
    ASSERT_TRUE(GDIPLUS::Initialize());
    gdiplus_ = true;
    port_.program_font = true;  // the monospace font
    auto core = EnabledCore();
    text_draw_t& text = *Overlay(core).text();
    auto one = std::make_shared<lines_t>(std::vector<std::u16string>{u"one"});
    auto two = std::make_shared<lines_t>(std::vector<std::u16string>{u"two", u"three"});
    text.attach(one);
    text.attach(two);
    stand_in_t body("Camp");
    core->draw(&body);
    EXPECT_TRUE(text.has_font());
    EXPECT_EQ(text.height(), 42);
    // Hidden: no font, no height, out of the draw container.
    HoldApps(true);
    Type(Overlay(core), u"tvisible");
    EXPECT_FALSE(text.has_font());
    EXPECT_EQ(text.height(), 0);
    // The overlay still owns the text node, so the reference stays valid although the node has
    // left the draw container.
    EXPECT_EQ(DrawContainerEntries(core, &text), 0u);
}

// --- A picture on the OpenGL back end -----------------------------------------------------

// Fills the virtual screen white before the overlay draws.
class white_t : public tavrin::draw::node_t {
public:
    // The low priority makes this draw before the text node, so the half-transparent band has a
    // known colour to blend with.
    white_t() : node_t(-10, 0.0f) {}
    void draw(const tavrin::draw::context_t&) override {
        gfx::Device* device = g_D3DApplication->device;
        struct vertex_t {
            float x, y, z, rhw;
            std::uint32_t colour;
        };
        // The corners are shifted by half a pixel so that the quad covers whole pixels from 0 to
        // 1279 and 0 to 719. Their order, across the top and then across the bottom, is what a
        // triangle strip needs.
        const vertex_t quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFFu},
                                  {1279.5f, -0.5f, 0, 1, 0xFFFFFFFFu},
                                  {-0.5f, 719.5f, 0, 1, 0xFFFFFFFFu},
                                  {1279.5f, 719.5f, 0, 1, 0xFFFFFFFFu}};
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(vertex_t));
    }
};

TEST_F(DebugOverlay, ThreeGreenLinesOverTheBandHeadless) {
    MakeOwner(nullptr, 1280, 720);
    ASSERT_TRUE(GDIPLUS::Initialize());
    gdiplus_ = true;
    port_.program_font = true;
    auto core = MakeCore();
    HoldApps(true);
    Type(Overlay(core), u"debugdraw");
    // The draw container does not own its nodes, so the returned pointer is held until the picture
    // has been checked.
    auto white = core->draw_container().push_back(std::make_shared<white_t>());
    text_draw_t& text = *Overlay(core).text();
    // The first line is the lowest: short, then longer, then longest.
    auto one = std::make_shared<lines_t>(std::vector<std::u16string>{u"MMM"});
    auto two = std::make_shared<lines_t>(
        std::vector<std::u16string>{u"MMMMMMMMMM", u"MMMMMMMMMMMMMMMMMMMMMMMMM"});
    text.attach(one);
    text.attach(two);
    stand_in_t body("Camp");
    gfx::Device* device = g_D3DApplication->device;
    // The picture is read back only after EndScene, when drawing is complete.
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    core->draw(&body);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    gfx::Image image;
    ASSERT_EQ(device->ReadBackBuffer(&image), D3D_OK);
    ASSERT_EQ(image.width, 1280u);
    ASSERT_EQ(image.height, 720u);
    // Shift 16 gives red, 8 gives green and 0 gives blue.
    auto channel = [&](std::uint32_t x, std::uint32_t y, int shift) {
        return static_cast<int>((image.At(x, y) >> shift) & 0xFF);
    };
    auto green = [&](std::uint32_t x, std::uint32_t y) {
        // The wide limits leave room for smoothed glyph edges, yet white and the grey of the band
        // both fail, as their red and blue are too high.
        return channel(x, y, 8) > 160 && channel(x, y, 16) < 100 && channel(x, y, 0) < 100;
    };
    // Above the band: white. The band's top edge is at 720 - 42 - 1.5.
    for (std::uint32_t x : {5u, 640u, 1270u})
        EXPECT_EQ(image.At(x, 670) & 0xFFFFFFu, 0xFFFFFFu) << x;
    // In the band, right of every line: white under half-transparent black.
    for (std::uint32_t y : {680u, 700u, 715u}) {
        // The band's alpha of 128 out of 255 over white leaves 255 - 128 = 127 in each channel.
        // The three heights fall into the three text rows, one in each.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(channel(1200, y, shift), 127, 8) << y;
    }
    // The right-most green pixel of each row of text.
    auto extent = [&](std::uint32_t top) {
        // Stays 0 when a row has no green pixel at all, so a result above 0 also shows that the
        // row was drawn.
        std::uint32_t right = 0;
        for (std::uint32_t y = top; y < top + 14; ++y) {
            for (std::uint32_t x = 0; x < 1280; ++x) {
                if (green(x, y))
                    right = std::max(right, x);
            }
        }
        return right;
    };
    // The rows start at 706, 692 and 678. The first supplier's line is expected in the lowest one
    // and the last line of the second supplier in the highest.
    const std::uint32_t lowest = extent(720 - 14);
    const std::uint32_t middle = extent(720 - 28);
    const std::uint32_t top = extent(720 - 42);
    EXPECT_GT(lowest, 0u);
    // Ten letters against three: the seven extra have to add more than 30 pixels. The row above
    // has fifteen more again and has to add more than 60, so rows in the wrong order would fail.
    EXPECT_GT(middle, lowest + 30);
    EXPECT_GT(top, middle + 60);
    // The text starts one pixel right of the game rectangle's left edge.
    EXPECT_LT(lowest, 60u);
    EXPECT_EQ(text.height(), 42);
    white.reset();
}

}  // namespace
