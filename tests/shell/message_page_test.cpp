// The "Message" page: the automatic feed's speeds, the text preview on the
// test's clock, the colour and switches, the font chooser with its hook and
// the stored values, driven by pointer and keys through the main window.

#include <cstring>
#include <string>
#include <vector>

#include "app/settings.h"
#include "base/store/registry.h"
#include "dialog_shell_fixture.h"
#include "script/state/message_font.h"
#include "shell/dialog_utilities.h"
#include "shell/font_chooser.h"
#include "shell/message_page.h"

namespace message_page_test {

using namespace shell_dialog_testing;

TEST(AutoFeedPresets, TheIndexOfAUnitIsTheFirstPresetAtMostIt) {
    const struct {
        std::int32_t unit;
        // Units fall as the index rises. For 50 the preset with 60 is too large and the one with
        // 35 fits, giving 3; 79 passes the first two and stops at 60, giving 2. 5 lies below the
        // smallest preset, so no entry matches and the answer is 2, the "Normal" speed.
        int index;
    } cases[] = {{50, 3}, {5, 2}, {100, 0}, {1000, 0}, {60, 2}, {35, 3}, {10, 4}, {79, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(shell::FindAutoFeedPresetIndex(c.unit), c.index) << c.unit;
    EXPECT_EQ(std::u16string(shell::ApplicationText(shell::GetAutoFeedPreset(3).name_text)),
              u"Fast");
    EXPECT_EQ(shell::GetAutoFeedPreset(-4).unit, 100) << "held to 0..4";
    // 9 is held to the last index, 4, whose interval is 300.
    EXPECT_EQ(shell::GetAutoFeedPreset(9).interval, 300);
    EXPECT_EQ(&shell::GetAutoFeedPresets(), &shell::GetAutoFeedPresets()) << "made once";
}

// The sample's length in graphemes ("This Is a Sample Message Display.").
constexpr int kSampleLength = 33;

class MessagePage : public ShellDialogTest {
protected:
    void SetUp() override {
        ShellDialogTest::SetUp();
        // The message font is one record for the whole program, so it is put back to the default
        // before and after each test here; otherwise a bold font from one test would show up in
        // the next.
        ResetMessageFontForTesting();
        shell_->templates().add(shell::MessagePageTemplate());
        shell::MessagePageSources sources;
        sources.settings = &settings_;
        sources.colour_changed = [this] { ++colour_changes_; };
        sources.beep = [this] { ++beeps_; };
        // The list is read when the font chooser asks for it, not here, so it may be filled
        // further down in SetUp. The check makes sure that only scalable fonts are requested.
        sources.font_families = [this](bool scalable_only) {
            EXPECT_TRUE(scalable_only);
            return families_;
        };
        // Replaces the shell's page with one built from the test's sources. They are captured by
        // copy because the local variable is gone when the page is made, whereas settings and
        // counters are reached through the fixture.
        shell_->pages()[1] = {137,
                              [this, sources] { return shell::MakeMessagePage(*shell_, sources); }};
        // The language's face with the usual styles, and another family.
        const LOGFONTW& defaults = DefaultMessageFont().logfont;
        default_face_ = defaults.lfFaceName;
        default_weight_ = defaults.lfWeight;
        // The first family has upright and slanted styles at the default weight, so choosing by
        // weight alone would be ambiguous until the slanted ones are filtered out. The second lets
        // a test change the face and see whether the style survives.
        families_ = {
            {default_face_,
             {{u"Regular", default_weight_, false},
              {u"Italic", default_weight_, true},
              {u"Oblique", default_weight_, true},
              {u"Bold", 700, false},
              {u"Bold Italic", 700, true}}},
            {u"Zz Other Sans",
             {{u"Regular", 400, false}, {u"Bold", 700, false}, {u"Bold Oblique", 700, true}}},
        };
    }
    void TearDown() override {
        ResetMessageFontForTesting();
        ShellDialogTest::TearDown();
    }

    std::u16string Preview(dlg::handle page) {
        return System().item_text(page, shell::kTextPreview);
    }
    // Cutting by UTF-16 units is the same as cutting by graphemes here, because the sample is
    // plain ASCII.
    static std::u16string Sample(int graphemes) {
        return std::u16string(u"This Is a Sample Message Display.").substr(0, graphemes);
    }
    // The clock moves on and the preview's timer fires.
    void Tick(dlg::handle page, double seconds) {
        // The time moves first and the timer message follows, so the page sees the new time when
        // it works out how much to show. No real time passes, which makes the steps exact.
        clock_ += seconds;
        System().send_message(page, WM_TIMER, shell::kPreviewTimer, 0);
    }

    dlg::handle Chooser() { return System().find_dialog(shell::kFontChooserTemplate); }
    std::vector<std::u16string> ComboItems(dlg::handle box) {
        std::vector<std::u16string> items;
        for (int i = 0; i < System().combo_count(box); ++i)
            items.push_back(System().combo_item(box, i));
        return items;
    }
    std::u16string Selected(dlg::handle box) {
        // Without a selection the index is negative; an empty text is returned instead of asking
        // for an item that does not exist.
        const int i = System().combo_selection(box);
        return i < 0 ? u"" : System().combo_item(box, i);
    }
    // Picks an item as the list does: selected, then CBN_SELCHANGE.
    void Pick(dlg::handle dialog, std::int32_t id, const std::u16string& text) {
        const dlg::handle box = System().item(dialog, id);
        for (int i = 0; i < System().combo_count(box); ++i) {
            if (System().combo_item(box, i) == text) {
                // Selecting by code is followed by the notification a user's choice would send,
                // with the code in the high word and the control's id in the low word. The dialog
                // reacts to that message.
                System().combo_select(box, i);
                System().send_message(dialog, WM_COMMAND,
                                      static_cast<std::uintptr_t>(CBN_SELCHANGE) << 16 |
                                          static_cast<std::uintptr_t>(id),
                                      reinterpret_cast<std::intptr_t>(box));
                return;
            }
        }
        ADD_FAILURE() << "no item of that text in " << id;
    }
    // The chooser once its hook has filtered the styles.
    bool ChooserFiltered() {
        // False while the chooser is closed or still lists a slanted style, so it can be polled as
        // a step's condition. An empty list also passes, which is why the steps compare the list's
        // contents as well.
        const dlg::handle chooser = Chooser();
        if (!chooser)
            return false;
        for (const std::u16string& s : ComboItems(System().item(chooser, shell::kFontStyleBox))) {
            if (s.find(u"Italic") != std::u16string::npos ||
                s.find(u"Oblique") != std::u16string::npos)
                return false;
        }
        return true;
    }
    std::optional<std::vector<std::uint8_t>> StoredBytes(const char16_t* name) {
        // The first call passes no buffer and only asks for the size; the second fetches the
        // bytes. No result means that the value does not exist, which differs from a value that is
        // empty.
        std::uint32_t size = 0;
        if (!RegReadValue(u"main", name, nullptr, 0, &size))
            return std::nullopt;
        std::vector<std::uint8_t> bytes(size);
        if (!RegReadValue(u"main", name, bytes.data(), size, &size))
            return std::nullopt;
        return bytes;
    }

    int colour_changes_ = 0;
    int beeps_ = 0;
    std::u16string default_face_;
    std::int32_t default_weight_ = 400;
    std::vector<platform::font_family_entry> families_;
};

// The values this page stores. The tests go through the list to prove that an untouched page
// writes none of them and that a reset deletes them, so only names listed here are covered.
constexpr const char16_t* kPageValues[] = {
    u"MsgSkipUnseen",   u"MsgSkipLowCancel", u"MsgUseRuby",           u"TextSpeed",
    u"MsgAutoInterval", u"MsgAutoUnit",      u"MsgAutoNoVoiceToSkip", u"MsgAlreadyColor",
    u"MsgBtnAutoHide",  u"WndColor",         u"WndColorHSV",          u"MessageFont"};

TEST_F(MessagePage, AtTheFastestSpeedTheWholeSampleShowsAtOnce) {
    // 12 is the top of the slider, where the text has no delay; the same position is reached by
    // dragging in the slider test.
    settings_.TextSpeed = 12;
    WithPage(41013, {{"shown", Always, [&](dlg::handle page) {
                          EXPECT_EQ(Preview(page), Sample(kSampleLength));
                          Tick(page, 0.5);
                          EXPECT_EQ(Preview(page), Sample(kSampleLength)) << "and stays";
                      }}});
}

TEST_F(MessagePage, AtTheSlowestSpeedAGraphemeComesEveryStepAndTheSampleRestartsAfterAPause) {
    settings_.TextSpeed = 0;
    WithPage(41013, {{"started", Always, [&](dlg::handle page) {
                          EXPECT_EQ(Preview(page), u"") << "no time counts at the start";
                          // A grapheme takes 0.115 seconds at speed 0. 0.1 is too short and shows
                          // nothing, but it is not lost: 0.015 more completes the first step. 0.23
                          // is then two steps at once, which makes three graphemes.
                          Tick(page, 0.1);
                          EXPECT_EQ(Preview(page), u"");
                          Tick(page, 0.015);
                          EXPECT_EQ(Preview(page), Sample(1));
                          Tick(page, 0.23);
                          EXPECT_EQ(Preview(page), Sample(3));
                          // Thirty more steps, from 3 up to the full 33.
                          for (int i = 3; i < kSampleLength; ++i)
                              Tick(page, 0.115);
                          EXPECT_EQ(Preview(page), Sample(kSampleLength));
                          // The pause before the restart is half a second, reached here in two
                          // halves. The first must still show the whole sample.
                          Tick(page, 0.25);
                          EXPECT_EQ(Preview(page), Sample(kSampleLength)) << "a pause";
                          Tick(page, 0.25);
                          EXPECT_EQ(Preview(page), u"") << "half a second after the last";
                          Tick(page, 0.115);
                          EXPECT_EQ(Preview(page), Sample(1));
                      }}});
}

TEST_F(MessagePage, AnUntouchedPageWritesNothing) {
    // No steps: the page is opened and closed again, so any value found afterwards was written by
    // closing alone.
    WithPage(41013, {});
    for (const char16_t* name : kPageValues)
        EXPECT_FALSE(StoredBytes(name)) << "closing wrote a default";
    EXPECT_EQ(colour_changes_, 0);
}

TEST_F(MessagePage, TheColourActsAtOnceAndTheSwitchesWhenThePageCloses) {
    WithPage(41013,
             {{"density", Always,
               [&](dlg::handle page) {
                   EXPECT_EQ(System().item_text(page, shell::kColourControls[3].field), u"153");
                   // The field holds "153", three characters, so End and three Backspaces empty it
                   // before "64" is typed. Going through keys tests the live path from the field
                   // to the settings.
                   Click(Item(page, shell::kColourControls[3].field));
                   Key("End");
                   Key("Backspace");
                   Key("Backspace");
                   Key("Backspace");
                   Type("64");
                   Click(Item(page, shell::kMsgSkipUnseenBox));
                   Click(Item(page, shell::kMsgUseRubyBox));
               }},
              {"typed", [&](dlg::handle) { return settings_.WndColorHSV.alpha == 64; },
               [&](dlg::handle page) {
                   // 64 is 0x40 and lands in the top byte of the colour; the other three bytes
                   // stay white.
                   EXPECT_EQ(settings_.WndColor, 0x40FFFFFFu);
                   EXPECT_GT(colour_changes_, 0);
                   EXPECT_EQ(System().slider_position(Item(page, shell::kColourControls[3].slider)),
                             64);
                   EXPECT_EQ(System().is_checked(page, shell::kMsgSkipUnseenBox), BST_CHECKED);
                   EXPECT_EQ(settings_.MsgSkipUnseen, 0) << "switches act when the page closes";
                   EXPECT_EQ(settings_.MsgUseRuby, 1);
                   // The field still says "64", so a 9 at its end makes 649, beyond the range of
                   // one byte.
                   Click(Item(page, shell::kColourControls[3].field));
                   Key("End");
                   Type("9");
               }},
              {"held", [&](dlg::handle) { return settings_.WndColorHSV.alpha == 255; },
               [&](dlg::handle page) {
                   EXPECT_EQ(System().item_text(page, shell::kColourControls[3].field), u"255")
                       << "649 is held to 255";
                   EXPECT_EQ(settings_.WndColor, 0xFFFFFFFFu);
               }}});
    EXPECT_EQ(settings_.MsgSkipUnseen, 1);
    EXPECT_EQ(settings_.MsgUseRuby, 0);
    EXPECT_EQ(StoredDword(u"main", u"MsgSkipUnseen"), 1u);
    EXPECT_EQ(StoredDword(u"main", u"MsgUseRuby"), 0u);
    EXPECT_EQ(StoredDword(u"main", u"WndColor"), 0xFFFFFFFFu);
    const auto hsv = StoredBytes(u"WndColorHSV");
    ASSERT_TRUE(hsv);
    // Four 32-bit numbers, lowest byte first: hue 0, saturation 0, value 255 and density 255. The
    // byte order matters because the value is stored as raw binary.
    EXPECT_EQ(*hsv,
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}));
    // The speed was not touched, so closing the page writes no value for it, even though the
    // switches were saved.
    EXPECT_FALSE(StoredDword(u"main", u"TextSpeed"));
}

TEST_F(MessagePage, TheSpeedSlidersActAtOnce) {
    WithPage(
        41013,
        {{"sliders", Always,
          [&](dlg::handle page) {
              // Three quarters along a slider with the positions 0 to 4 is index 3, the "Fast"
              // preset, which sets the unit to 35 and the interval to 700 together.
              const dlg::point feed = SliderPoint(Item(page, shell::kAutoFeedSlider), 0.75);
              Press(feed);
              Release(feed);
              const dlg::point speed = SliderPoint(Item(page, shell::kTextSpeedSlider), 1.0);
              Press(speed);
              Release(speed);
          }},
         {"moved",
          [&](dlg::handle) { return settings_.TextSpeed == 12 && settings_.MsgAutoUnit == 35; },
          [&](dlg::handle page) {
              EXPECT_EQ(settings_.MsgAutoInterval, 700);
              EXPECT_EQ(System().item_text(page, shell::kAutoFeedLabel), u"Speed(Fast)");
          }},
         {"whole sample", [&](dlg::handle page) { return Preview(page) == Sample(kSampleLength); },
          [](dlg::handle) {}}});
    EXPECT_EQ(StoredDword(u"main", u"MsgAutoUnit"), 35u);
    EXPECT_EQ(StoredDword(u"main", u"MsgAutoInterval"), 700u);
    EXPECT_EQ(StoredDword(u"main", u"TextSpeed"), 12u);
}

TEST_F(MessagePage, ResetRestoresTheDefaultsAndDeletesEveryValue) {
    // Settings, registry and font record are all moved away from their defaults first, so a reset
    // that missed one of them would show up below.
    settings_.TextSpeed = 2;
    settings_.MsgBtnAutoHide = 1;
    settings_.MsgAutoUnit = 10;
    settings_.MsgAutoInterval = 300;
    settings_.WndColorHSV = {120, 255, 255, 200};
    settings_.WndColor = HsvToArgb(settings_.WndColorHSV);
    RegWriteDword(2, u"main", u"TextSpeed");
    RegWriteDword(1, u"main", u"MsgBtnAutoHide");
    RegWriteDword(settings_.WndColor, u"main", u"WndColor");
    // The stored form of the colour set above, {120, 255, 255, 200}, as four 32-bit numbers with
    // the lowest byte first.
    const std::uint8_t hsv[16] = {120, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 200, 0, 0, 0};
    RegWriteValue(u"main", u"WndColorHSV", REG_BINARY, hsv, sizeof hsv);
    LOGFONTW bold = DefaultMessageFont().logfont;
    bold.lfWeight = 700;
    RegWriteValue(u"main", u"MessageFont", REG_BINARY, &bold, sizeof bold);
    LoadMessageFont();
    // Guards the test itself: if the bold font had not been loaded, the check for the default
    // weight after the reset would prove nothing.
    ASSERT_EQ(MessageFontRecord().logfont.lfWeight, 700);
    // The reset asks for confirmation in a message box, and the answer has to be ready before the
    // button is clicked.
    platform::window::script_message_box_answers({IDYES});
    WithPage(41013,
             {{"reset", Always, [&](dlg::handle page) { Click(Item(page, shell::kMessageReset)); }},
              {"reset done", [&](dlg::handle) { return settings_.TextSpeed == 8; },
               [&](dlg::handle page) {
                   EXPECT_EQ(settings_.WndColor, 0x99FFFFFFu);
                   // 0x99 is 153, the number the density field shows again further down.
                   EXPECT_EQ(settings_.WndColorHSV, (WindowColorHsv{0, 0, 255, 0x99}));
                   EXPECT_EQ(settings_.MsgAutoUnit, 60);
                   EXPECT_EQ(settings_.MsgAutoInterval, 1000);
                   EXPECT_EQ(settings_.MsgBtnAutoHide, 0);
                   EXPECT_EQ(System().is_checked(page, shell::kMsgBtnAutoHideBox), BST_UNCHECKED);
                   EXPECT_EQ(System().slider_position(Item(page, shell::kTextSpeedSlider)), 8);
                   EXPECT_EQ(System().item_text(page, shell::kColourControls[3].field), u"153");
                   EXPECT_EQ(System().item_text(page, shell::kAutoFeedLabel), u"Speed(Normal)");
                   EXPECT_EQ(MessageFontRecord().logfont.lfWeight, default_weight_);
                   EXPECT_EQ(System().item_text(page, shell::kFontName), default_face_);
                   // Checked while the page is still open, so the reset itself must delete the
                   // values. The loop after the run shows that closing does not bring them back.
                   for (const char16_t* name : kPageValues)
                       EXPECT_FALSE(StoredBytes(name)) << "deleted";
               }}});
    for (const char16_t* name : kPageValues)
        EXPECT_FALSE(StoredBytes(name)) << "closing after a reset writes nothing";
}

TEST_F(MessagePage, TheChooserOffersUprightStylesAndKeepsTheOneChosen) {
    WithPage(
        41013,
        {{"change", Always, [&](dlg::handle page) { Click(Item(page, shell::kFontChange)); }},
         {"filtered", [&](dlg::handle) { return ChooserFiltered(); },
          [&](dlg::handle) {
              const dlg::handle chooser = Chooser();
              EXPECT_EQ(Selected(System().item(chooser, shell::kFontFaceBox)), default_face_);
              const dlg::handle styles = System().item(chooser, shell::kFontStyleBox);
              // Of the five styles of this family the three with "Italic" or "Oblique" are gone.
              EXPECT_EQ(ComboItems(styles), (std::vector<std::u16string>{u"Regular", u"Bold"}));
              EXPECT_EQ(Selected(styles), u"Regular");
              // Only face and style can be chosen here, so the size and script boxes are locked.
              EXPECT_FALSE(System().is_enabled(System().item(chooser, shell::kFontSizeBox)));
              EXPECT_FALSE(System().is_enabled(System().item(chooser, shell::kFontScriptBox)));
              // Bold is picked before the face changes on purpose: the new family refills the
              // style list, and the choice has to survive both the refill and the filter.
              Pick(chooser, shell::kFontStyleBox, u"Bold");
              Pick(chooser, shell::kFontFaceBox, u"Zz Other Sans");
          }},
         {"other face",
          [&](dlg::handle) {
              // The new family starts with three styles, and the filter runs again after the face
              // changes. Waiting for two entries and the new face avoids reading the list of the
              // old one.
              return ChooserFiltered() &&
                     ComboItems(System().item(Chooser(), shell::kFontStyleBox)).size() == 2 &&
                     Selected(System().item(Chooser(), shell::kFontFaceBox)) == u"Zz Other Sans";
          },
          [&](dlg::handle) {
              EXPECT_EQ(Selected(System().item(Chooser(), shell::kFontStyleBox)), u"Bold")
                  << "\"Bold Oblique\" went and \"Bold\" is chosen again";
              Click(System().item(Chooser(), IDCANCEL));
          }},
         {"cancelled", [&](dlg::handle) { return Chooser() == nullptr; }, [](dlg::handle) {}}});
    EXPECT_FALSE(StoredBytes(u"MessageFont")) << "a cancelled chooser changes nothing";
    EXPECT_EQ(beeps_, 0);
}

TEST_F(MessagePage, TheDefaultFaceAndWeightDeleteTheFontAndBoldStoresIt) {
    // 92 bytes is the size of a LOGFONTW: 20 for five numbers, 8 single bytes and 64 for the face
    // name. The value only has to exist, so that its deletion can be seen.
    const std::uint8_t old_bytes[92] = {};
    RegWriteValue(u"main", u"MessageFont", REG_BINARY, old_bytes, sizeof old_bytes);
    // Builds the steps for one pass through the chooser. The style is captured by copy because the
    // steps run after this function has returned, when its parameter may be gone.
    const auto choose = [&](const std::u16string& style) {
        return std::vector<Step>{
            {"change", Always, [&](dlg::handle page) { Click(Item(page, shell::kFontChange)); }},
            {"filtered", [&](dlg::handle) { return ChooserFiltered(); },
             [&, style](dlg::handle) {
                 // The face comes first: picking it refills the style list, which would disturb a
                 // style picked earlier.
                 Pick(Chooser(), shell::kFontFaceBox, default_face_);
                 Pick(Chooser(), shell::kFontStyleBox, style);
                 Click(System().item(Chooser(), IDOK));
             }},
            {"chosen", [&](dlg::handle) { return Chooser() == nullptr; },
             [&](dlg::handle page) {
                 EXPECT_EQ(System().item_text(page, shell::kFontName), default_face_);
             }}};
    };
    WithPage(41013, choose(u"Regular"));
    EXPECT_FALSE(StoredBytes(u"MessageFont")) << "the default face and weight delete the value";
    EXPECT_EQ(MessageFontRecord().logfont.lfWeight, default_weight_);

    WithPage(41013, choose(u"Bold"));
    const auto stored = StoredBytes(u"MessageFont");
    ASSERT_TRUE(stored);
    // The size must be right before the copy below, which reads exactly as many bytes as a
    // LOGFONTW has.
    ASSERT_EQ(stored->size(), 92u);
    LOGFONTW font{};
    std::memcpy(&font, stored->data(), sizeof font);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_EQ(font.lfUnderline, 0);
    EXPECT_EQ(std::u16string(font.lfFaceName), default_face_);
    EXPECT_EQ(MessageFontRecord().logfont.lfWeight, 700) << "the record follows at once";
    EXPECT_EQ(MessageFontRecord().flags, 2u);
    // The chosen font carries no height of its own, in keeping with the locked size box.
    EXPECT_EQ(MessageFontRecord().logfont.lfHeight, 0);
    EXPECT_EQ(beeps_, 0);
}

TEST_F(MessagePage, AStoredFontOfAnotherSizeIsTheDefault) {
    LOGFONTW bold = DefaultMessageFont().logfont;
    bold.lfWeight = 700;
    // One byte short of the full 92. The weight 700 lies inside the stored bytes, yet the default
    // is loaded, so the size alone decides and no part of a short value is used.
    RegWriteValue(u"main", u"MessageFont", REG_BINARY, &bold, 91);
    LoadMessageFont();
    EXPECT_EQ(MessageFontRecord().logfont.lfWeight, default_weight_);
    EXPECT_EQ(MessageFontRecord().logfont.lfHeight, DefaultMessageFont().logfont.lfHeight);
    // The same font at its full size is accepted, which shows that the refusal above came from the
    // length and not from the contents.
    RegWriteValue(u"main", u"MessageFont", REG_BINARY, &bold, sizeof bold);
    LoadMessageFont();
    EXPECT_EQ(MessageFontRecord().logfont.lfWeight, 700);
}

}  // namespace message_page_test
