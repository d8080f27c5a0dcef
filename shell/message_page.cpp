/*
 * Runs the message settings page, dialog 137, and the hook that trims the style list of its font
 * chooser. The page loads the shared settings into its controls. Slider and number changes go
 * straight back to those settings, with a callback telling the program of a new window colour,
 * while the check boxes are read when the page is destroyed and the values are then written to the
 * registry. A timer plays a sample text at the current speed through TextPreview. The font takes
 * another path: it is stored at once, then loaded again and its name shown from the loaded record.
 */
#include "shell/message_page.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "app/settings.h"
#include "app/shell_state.h"
#include "base/log.h"
#include "base/store/registry.h"
#include "base/text/dialog_texts.h"
#include "base/text/grapheme.h"
#include "base/text/text_regex.h"
#include "device/texture/d3d_plane.h"
#include "platform/format.h"
#include "platform/window.h"
#include "script/message/message_text.h"
#include "script/state/message_font.h"
#include "script/state/scenario_state.h"
#include "shell/dialog_framework.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_templates.h"
#include "shell/dialog_utilities.h"
#include "shell/font_chooser.h"
#include "shell/options_sheet.h"
#include "shell/sound_pages.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_system;
using platform::dialog::units;
namespace style = platform::dialog::style;

// Message 1025 (WM_USER + 1) that the font chooser's hook posts itself.
constexpr std::uint32_t kFilterStyles = 0x0400 + 1;
// Both are numbers of application texts: 182 is the line the speed preview types out, 214 is the
// regular expression that picks the style names to drop.
constexpr std::uint32_t kSampleText = 182;
constexpr std::uint32_t kSlantedStyles = 214;

// Both constants describe the same white at alpha 0x99, once as HSV and once as ARGB. Reset stores
// them side by side without converting, so a change to one needs the matching change to the other.
constexpr WindowColorHsv kDefaultColour{0, 0, 255, 0x99};
constexpr std::uint32_t kDefaultWndColor = 0x99FFFFFF;

// The six switches with their settings and defaults.
struct MessageSwitch {
    // Pairs a check box with the member it stands for, so that Init, Reset and Destroy can walk
    // one table. The member counts as on for any non-zero number and is written back as 0 or 1.
    std::int32_t control;
    std::int32_t ShellSettings::*value;
};
// A switch added here also needs a row in kMessageValues to be saved, a name in
// kMessageResetDeletes and an assignment in Reset.
constexpr MessageSwitch kMessageSwitches[] = {
    {kMsgSkipUnseenBox, &ShellSettings::MsgSkipUnseen},
    {kMsgSkipLowCancelBox, &ShellSettings::MsgSkipLowCancel},
    {kMsgUseRubyBox, &ShellSettings::MsgUseRuby},
    {kMsgAutoNoVoiceBox, &ShellSettings::MsgAutoNoVoiceToSkip},
    {kMsgAlreadyColorBox, &ShellSettings::MsgAlreadyColor},
    {kMsgBtnAutoHideBox, &ShellSettings::MsgBtnAutoHide},
};

// The DWORD values written on close, with their defaults.
struct MessageValue {
    // The name is the registry value in the main section. The default goes to the write call
    // together with the current number.
    const char16_t* name;
    std::int32_t ShellSettings::*value;
    std::int32_t default_value;
};
// The defaults are repeated as plain numbers in Reset and have to agree with it. The interval 1000
// and the unit 60 belong together: they are the middle row of GetAutoFeedPresets.
constexpr MessageValue kMessageValues[] = {
    {u"MsgSkipUnseen", &ShellSettings::MsgSkipUnseen, 0},
    {u"MsgSkipLowCancel", &ShellSettings::MsgSkipLowCancel, 0},
    {u"MsgUseRuby", &ShellSettings::MsgUseRuby, 1},
    {u"TextSpeed", &ShellSettings::TextSpeed, 8},
    {u"MsgAutoInterval", &ShellSettings::MsgAutoInterval, 1000},
    {u"MsgAutoUnit", &ShellSettings::MsgAutoUnit, 60},
    {u"MsgAutoNoVoiceToSkip", &ShellSettings::MsgAutoNoVoiceToSkip, 0},
    {u"MsgAlreadyColor", &ShellSettings::MsgAlreadyColor, 0},
    {u"MsgBtnAutoHide", &ShellSettings::MsgBtnAutoHide, 0},
};

// The values reset deletes, in its order.
constexpr const char16_t* kMessageResetDeletes[] = {
    u"MsgSkipUnseen",   u"MsgSkipLowCancel", u"MsgUseRuby",           u"TextSpeed",
    u"MsgAutoInterval", u"MsgAutoUnit",      u"MsgAutoNoVoiceToSkip", u"MsgAlreadyColor",
    u"MsgBtnAutoHide",  u"WndColor",         u"WndColorHSV"};

// The order must match kColourControls, because one index selects both the member and its
// controls. Index 0 is the hue with its own range of 0 to 359, and index 3 is the alpha, shown as
// the density.
std::int32_t WindowColorHsv::*const kColourComponents[4] = {
    &WindowColorHsv::hue, &WindowColorHsv::saturation, &WindowColorHsv::value,
    &WindowColorHsv::alpha};

// The number a field holds, as the window system reads a field of digits:
// the leading digits, 0 when there are none.
int FieldNumber(std::u16string_view text) {
    // The sum is kept in 64 bits and capped at 0x7FFFFFFF after each digit, so a long run of
    // digits cannot overflow. "12a4" gives 12, while "-5" and an empty text give 0.
    long long n = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            break;
        n = std::min<long long>(n * 10 + (c - u'0'), 0x7FFFFFFF);
    }
    return static_cast<int>(n);
}

// The search for the terminator stops at LF_FACESIZE, so a name that fills the whole array is not
// read past its end.
std::u16string FaceName(const LOGFONTW& font) {
    std::size_t n = 0;
    while (n < LF_FACESIZE && font.lfFaceName[n] != u'\0')
        ++n;
    return std::u16string(font.lfFaceName, n);
}

// The sample's graphemes as (begin, end) pairs.
std::vector<std::pair<int, int>> Graphemes(const std::u16string& text) {
    // The offsets count UTF-16 units from the start of the text, so the end of a pair can serve
    // directly as a substring length.
    std::vector<std::pair<int, int>> segments;
    if (text.empty())
        return segments;
    GRAPHEME::ForEachSegment(text.data(), static_cast<int>(text.size()),
                             [&](const GRAPHEME::SSEGMENT& s) {
                                 segments.emplace_back(s.begin, s.end);
                                 return true;
                             });
    return segments;
}

// The density picture: the window colour from clear to solid over a
// checkerboard, left to right.
std::shared_ptr<const platform::image> DensityPicture() {
    // Built on the first call and shared by later draws; the picture is const, so no caller can
    // alter it for another.
    static const std::shared_ptr<const platform::image> picture = [] {
        auto image = std::make_shared<platform::image>();
        image->width = 128;
        image->height = 8;
        image->argb.resize(std::size_t{128} * 8);
        for (std::uint32_t y = 0; y < 8; ++y) {
            for (std::uint32_t x = 0; x < 128; ++x) {
                // The squares are 4 pixels wide and high, and they alternate because the sum of
                // the two square numbers is odd or even.
                const std::uint32_t back = ((x / 4 + y / 4) & 1) ? 0x60 : 0xA0;
                // Dividing by 127 instead of 128 makes the last column reach exactly 255, so the
                // right edge is fully solid.
                const std::uint32_t a = x * 255 / 127;
                // Mixes the square's grey with white by weight a. At x = 64, y = 0 the square is
                // 0xA0 (160) and a is 128, which gives (160 * 127 + 255 * 128) / 255 = 207.
                const std::uint32_t v = (back * (255 - a) + 0xFF * a) / 255;
                image->argb[std::size_t{y} * 128 + x] = 0xFF000000u | v << 16 | v << 8 | v;
            }
        }
        return std::shared_ptr<const platform::image>(std::move(image));
    }();
    return picture;
}

// The page's procedure as a callable object. It holds a reference to the shell, which must outlive
// it and its copies, and keeps everything that changes in the shared State.
class MessagePage {
public:
    MessagePage(DialogShell& shell, MessagePageSources sources)
        : shell_(shell), state_(std::make_shared<State>()) {
        state_->sources = std::move(sources);
    }

    // Returns 1 for a message the page has dealt with and 0 for one it leaves alone; without a
    // dialog system nothing is handled.
    std::intptr_t operator()(handle page, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
        dialog_system* system = shell_.system();
        if (!system)
            return 0;
        switch (message) {
            case WM_INITDIALOG:
                Init(*system, page);
                return 1;
            case WM_TIMER:
                if (wparam == kPreviewTimer) {
                    PreviewStep(*system, page);
                    return 1;
                }
                return 0;
            case WM_HSCROLL:
                Scroll(*system, page, reinterpret_cast<handle>(lparam));
                return 1;
            case WM_COMMAND:
                return Command(*system, page, static_cast<std::int32_t>(wparam & 0xFFFF),
                               static_cast<std::uint16_t>((wparam >> 16) & 0xFFFF));
            case WM_DRAWITEM: {
                const auto* item =
                    reinterpret_cast<const platform::dialog::draw_item_info*>(lparam);
                if (!item || item->control_id != kDensityPicture || !item->target)
                    return 0;
                item->target->clear();
                item->target->draw_image(DensityPicture(), item->item_rect, true);
                return 1;
            }
            case WM_DESTROY:
                Destroy(*system, page);
                return 1;
            default:
                // The font holder does not exist until Init has run, so before that the message is
                // accepted without effect. Init also posts this message itself, with both
                // parameters zero.
                if (message == kPageDpiChanged) {
                    if (state_->font)
                        state_->font->apply_size(wparam, true, lparam != 0);
                    return 1;
                }
                return 0;
        }
    }

private:
    // The working colour is the page's own HSV copy. SetComponent compares against it to tell a
    // real change from a control that merely repeats its value.
    struct State {
        MessagePageSources sources;
        std::unique_ptr<DialogFontHolder> font;
        WindowColorHsv working;
        TextPreview preview;
        std::uint32_t last_tick = 0;
    };

    // The settings pointer is used without a check, so the sources must carry one. The beep and
    // colour callbacks may be empty.
    ShellSettings& Values() { return *state_->sources.settings; }
    // The count wraps after about 49.7 days. PreviewStep subtracts two such values as unsigned
    // 32-bit numbers, so an interval across the wrap still comes out right.
    std::uint32_t NowMs() const {
        return static_cast<std::uint32_t>(std::llround(shell_.Now() * 1000.0));
    }
    void Beep() {
        if (state_->sources.beep)
            state_->sources.beep();
    }

    void Init(dialog_system& system, handle page) {
        AttachPageToSheet(shell_, page);
        DialogTarget target(system, page);
        const FontSpec description = ApplyDialogText(&target, "137");
        state_->font = std::make_unique<DialogFontHolder>(system);
        state_->font->apply(page, description, false, true);

        // Loaded before the fields are filled: should filling one raise EN_UPDATE, SetComponent
        // finds the same number here and leaves the settings untouched.
        state_->working = Values().WndColorHSV;
        for (std::size_t i = 0; i < kColourControls.size(); ++i) {
            const handle slider = system.item(page, kColourControls[i].slider);
            // These limits must stay the same as the clamp in SetComponent. Three digits are
            // enough for either range.
            system.slider_set_range(slider, 0, i == 0 ? 359 : 255);
            system.slider_set_position(slider, state_->working.*kColourComponents[i]);
            const handle field = system.item(page, kColourControls[i].field);
            system.set_text_limit(field, 3);
            system.set_text(field, platform::format(u"%d", state_->working.*kColourComponents[i]));
        }
        for (const MessageSwitch& s : kMessageSwitches)
            system.check_button(page, s.control,
                                Values().*s.value != 0 ? BST_CHECKED : BST_UNCHECKED);

        const handle speed = system.item(page, kTextSpeedSlider);
        system.slider_set_tick_frequency(speed, 1);
        system.slider_set_range(speed, 0, 12);
        system.slider_set_position(speed, Values().TextSpeed);
        // The tick is taken just before the first step, so that step sees almost no elapsed time
        // instead of everything since the clock began.
        state_->preview = TextPreview{};
        state_->last_tick = NowMs();
        PreviewStep(system, page);
        system.set_timer(page, kPreviewTimer, kPreviewIntervalMs);

        const handle feed = system.item(page, kAutoFeedSlider);
        system.slider_set_tick_frequency(feed, 1);
        system.slider_set_range(feed, 0, static_cast<int>(kAutoFeedPresetCount) - 1);
        // The slider's position is an index into the presets. It is found from the unit alone; the
        // stored interval plays no part.
        const int preset = FindAutoFeedPresetIndex(Values().MsgAutoUnit);
        system.slider_set_position(feed, preset);
        ShowFeedLabel(system, page, preset);
        ShowFontName(system, page);

        const handle picture = system.item(page, kDensityPicture);
        const handle density = system.item(page, kColourControls[3].slider);
        if (picture && density) {
            const platform::dialog::rect p = system.state(picture)->bounds;
            const platform::dialog::rect d = system.state(density)->bounds;
            // Gives the density picture the width of its slider and scales the height to keep its
            // shape: 280 by 12 beside a slider of 292 becomes 292 by 13, as 12.51 is rounded. The
            // test for a positive width keeps the division from dividing by zero.
            if (p.width() != d.width() && p.width() > 0) {
                const int height = static_cast<int>(
                    std::lround(static_cast<double>(p.height()) * d.width() / p.width()));
                system.size_window(picture, {d.width(), height});
            }
        }

        AttachExplanations(
            shell_, page,
            shell_.Explanations(137, {{kMsgSkipUnseenBox, 35},
                                      {kMsgSkipLowCancelBox, 29},
                                      {kMsgUseRubyBox, 34},
                                      {kTextSpeedSlider, 181},
                                      {kAutoFeedSlider, 33},
                                      {kMsgAutoNoVoiceBox, 36},
                                      {kColourControls[0].slider, 25},
                                      {kColourControls[0].field, 25},
                                      {kColourControls[1].slider, 26},
                                      {kColourControls[1].field, 26},
                                      {kColourControls[2].slider, 27},
                                      {kColourControls[2].field, 27},
                                      {kColourControls[3].slider, 28},
                                      {kColourControls[3].field, 28},
                                      {kMessageReset, 198},
                                      {kMsgAlreadyColorBox, 183},
                                      {kMsgBtnAutoHideBox, 180},
                                      {kFontChange, 203},
                                      {kFontDefault, 204},
                                      {kExplanationEndControl, kExplanationEndText}}));
        // Posted instead of called, so the size is applied once this initialisation is over and
        // the font holder is in place.
        system.post_message(page, kPageDpiChanged, 0, 0);
    }

    // Text 20 is a format that takes the preset's name. The index needs no check here because
    // GetAutoFeedPreset clamps it.
    void ShowFeedLabel(dialog_system& system, handle page, int index) {
        const char16_t* name = ApplicationText(GetAutoFeedPreset(index).name_text);
        system.set_item_text(page, kAutoFeedLabel, platform::format(ApplicationText(20), name));
    }

    // Shows the loaded record and not the stored value, so LoadMessageFont has to run first after
    // the stored font changes.
    void ShowFontName(dialog_system& system, handle page) {
        system.set_item_text(page, kFontName, FaceName(MessageFontRecord().logfont));
    }

    void PreviewStep(dialog_system& system, handle page) {
        const std::uint32_t now = NowMs();
        const double dt = static_cast<double>(now - state_->last_tick) / 1000.0;
        state_->last_tick = now;
        const std::u16string sample = ApplicationText(kSampleText);
        const std::vector<std::pair<int, int>> graphemes = Graphemes(sample);
        const int total = static_cast<int>(graphemes.size());
        // The delay is worked out anew on each tick from the current setting, so moving the speed
        // slider changes the running preview without restarting it.
        state_->preview.Step(dt, total, TextSpeedDelay(Values().TextSpeed));
        const int shown = std::clamp(state_->preview.shown, 0, total);
        // Cuts at the end of the last shown grapheme, so a surrogate pair or a combined character
        // is never split. With pairs (0,1) and (1,3), two shown graphemes give a length of 3.
        const std::size_t length =
            shown == 0
                ? 0
                : static_cast<std::size_t>(graphemes[static_cast<std::size_t>(shown - 1)].second);
        const std::u16string text = sample.substr(0, length);
        // Most ticks may leave the text as it is; comparing first avoids setting the field again
        // for nothing.
        if (system.item_text(page, kTextPreview) != text)
            system.set_item_text(page, kTextPreview, text);
    }

    // One colour component: held to its range, shown by its slider and
    // field, and taken by the game when it changed.
    void SetComponent(dialog_system& system, handle page, std::size_t which, int value) {
        // Typing 300 into the saturation field gives 255 here: the slider moves to 255, the field
        // is rewritten, and the new colour is applied if it differs from the working one.
        value = std::clamp(value, 0, which == 0 ? 359 : 255);
        const handle slider = system.item(page, kColourControls[which].slider);
        if (slider && system.slider_position(slider) != value)
            system.slider_set_position(slider, value);
        const handle field = system.item(page, kColourControls[which].field);
        // Compares numbers, not texts. An emptied field reads as 0, so when the value is 0 it
        // stays empty and the user can go on typing.
        if (field && value != FieldNumber(system.text(field))) {
            system.set_text(field, platform::format(u"%d", value));
            // The whole number selected; a non-zero one with the caret after
            // it (the toolkit's fields have a caret and no selection).
            system.edit_set_caret(field, value != 0 ? -1 : 0);
        }
        // Stops a repeated value from announcing the colour again. Scroll relies on this when it
        // passes in all the colour sliders although one has moved.
        if (state_->working.*kColourComponents[which] == value)
            return;
        state_->working.*kColourComponents[which] = value;
        ApplyColour();
    }

    // Keeps the HSV and ARGB forms in step. Both are stored before the callback, which may read
    // them; the program's own callback takes WndColor from the settings.
    void ApplyColour() {
        Values().WndColorHSV = state_->working;
        Values().WndColor = HsvToArgb(state_->working);
        if (state_->sources.colour_changed)
            state_->sources.colour_changed();
    }

    void Scroll(dialog_system& system, handle page, handle slider) {
        const std::int32_t id = system.id_of(slider);
        if (id == kTextSpeedSlider) {
            // No call is needed to update the preview, since its next timer step reads this
            // setting.
            Values().TextSpeed = system.slider_position(slider);
            return;
        }
        if (id == kAutoFeedSlider) {
            const int index = system.slider_position(slider);
            // The unit and the interval are taken from one preset and must change together,
            // because Init later finds the preset again by its unit.
            const AutoFeedPreset& preset = GetAutoFeedPreset(index);
            Values().MsgAutoUnit = preset.unit;
            Values().MsgAutoInterval = preset.interval;
            ShowFeedLabel(system, page, index);
            return;
        }
        // The moved slider is not looked up; each colour slider that exists is read again. A
        // component without a slider is skipped and keeps its stored number.
        for (std::size_t i = 0; i < kColourControls.size(); ++i) {
            if (const handle s = system.item(page, kColourControls[i].slider))
                SetComponent(system, page, i, system.slider_position(s));
        }
    }

    std::intptr_t Command(dialog_system& system, handle page, std::int32_t id, std::uint16_t code) {
        // EN_UPDATE is tested first and ends here for any control, so the code below sees other
        // notifications only. The check boxes have no branch because their state is read in
        // Destroy.
        if (code == EN_UPDATE) {
            for (std::size_t i = 0; i < kColourControls.size(); ++i) {
                if (id == kColourControls[i].field) {
                    SetComponent(system, page, i, FieldNumber(system.item_text(page, id)));
                    return 1;
                }
            }
            return 0;
        }
        if (id == kMessageReset && code == BN_CLICKED) {
            if (AskResetPage(page))
                Reset(system, page);
            return 1;
        }
        if (id == kFontChange && code == BN_CLICKED) {
            ChooseMessageFont(system, page);
            return 1;
        }
        return 0;
    }

    void Reset(dialog_system& system, handle page) {
        Values().WndColor = kDefaultWndColor;
        Values().WndColorHSV = kDefaultColour;
        // Set before the controls, so that a text update raised while they are filled matches the
        // working colour and the callback below is the one announcement of the change.
        state_->working = kDefaultColour;
        for (std::size_t i = 0; i < kColourControls.size(); ++i) {
            const int value = kDefaultColour.*kColourComponents[i];
            system.slider_set_position(system.item(page, kColourControls[i].slider), value);
            system.set_item_text(page, kColourControls[i].field, platform::format(u"%d", value));
        }
        if (state_->sources.colour_changed)
            state_->sources.colour_changed();
        // These numbers repeat the defaults in kMessageValues. The controls are then set from the
        // settings, not from the numbers again.
        ShellSettings& v = Values();
        v.MsgUseRuby = 1;
        v.MsgSkipUnseen = 0;
        v.MsgSkipLowCancel = 0;
        v.TextSpeed = 8;
        v.MsgAutoUnit = 60;
        v.MsgAutoInterval = 1000;
        v.MsgAutoNoVoiceToSkip = 0;
        v.MsgAlreadyColor = 0;
        v.MsgBtnAutoHide = 0;
        for (const MessageSwitch& s : kMessageSwitches)
            system.check_button(page, s.control, v.*s.value != 0 ? BST_CHECKED : BST_UNCHECKED);
        system.slider_set_position(system.item(page, kTextSpeedSlider), v.TextSpeed);
        const int preset = FindAutoFeedPresetIndex(v.MsgAutoUnit);
        system.slider_set_position(system.item(page, kAutoFeedSlider), preset);
        ShowFeedLabel(system, page, preset);
        // The stored font is deleted before loading, so that the load no longer finds it; the name
        // is shown last, from the new record.
        RegDeleteSetting(kMainSection, u"MessageFont");
        LoadMessageFont();
        ShowFontName(system, page);
        // With WndColorHSV gone and the colour at its default, Destroy finds no reason to write
        // that value again, unless the user changes the colour first.
        for (const char16_t* name : kMessageResetDeletes)
            RegDeleteSetting(kMainSection, name);
    }

    void ChooseMessageFont(dialog_system& system, handle page) {
        const FontSpec& defaults = DefaultMessageFont();
        FontChooserRequest request;
        // Starts from the default font and takes just the face and the weight from the current
        // one, so the size and the other fields begin at their defaults.
        request.font = defaults.logfont;
        const LOGFONTW& current = MessageFontRecord().logfont;
        std::copy(std::begin(current.lfFaceName), std::end(current.lfFaceName),
                  request.font.lfFaceName);
        request.font.lfWeight = current.lfWeight;
        request.flags = choose_font::kScreenFonts | choose_font::kEnableHook |
                        choose_font::kInitToLogFont | choose_font::kForceFontExist |
                        choose_font::kScalableOnly | choose_font::kTrueTypeOnly |
                        choose_font::kSelectScript | choose_font::kNoVerticalFonts;
        request.hook = MakeMessageFontHook(shell_);
        request.families = state_->sources.font_families;
        const std::intptr_t result = ChooseFont(shell_, page, request);
        // Zero ends without a change or a sound, a negative result is a failure and beeps, and a
        // positive one goes on to store the choice.
        if (result == 0)
            return;
        if (result < 0) {
            Beep();
            return;
        }
        LOGFONTW chosen = request.font;
        chosen.lfItalic = 0;
        chosen.lfUnderline = 0;
        // Weight and face alone decide whether this is the default font. The faces are compared up
        // to their terminators, so leftover characters behind them do not matter.
        const bool is_default = chosen.lfWeight == defaults.logfont.lfWeight &&
                                FaceName(chosen) == FaceName(defaults.logfont);
        // Choosing the default removes the stored value instead of writing a copy of it. Either
        // way a failure beeps and leaves the loaded font as it was.
        const bool stored = is_default ? RegDeleteSetting(kMainSection, u"MessageFont")
                                       : RegWriteValue(kMainSection, u"MessageFont", REG_BINARY,
                                                       &chosen, sizeof chosen);
        if (!stored) {
            Beep();
            return;
        }
        LoadMessageFont();
        ShowFontName(system, page);
    }

    void Destroy(dialog_system& system, handle page) {
        // The timer is stopped first, as the page's controls are about to go and a further preview
        // step would have nothing to draw into.
        system.kill_timer(page, kPreviewTimer);
        ShellSettings& v = Values();
        for (const MessageSwitch& s : kMessageSwitches) {
            // Mend: a switch whose box the layout lacks keeps its value.
            if (system.item(page, s.control))
                v.*s.value = system.is_checked(page, s.control) == BST_CHECKED ? 1 : 0;
        }
        for (const MessageValue& s : kMessageValues) {
            RegWriteDwordUnlessDefault({static_cast<std::uint32_t>(v.*s.value),
                                        static_cast<std::uint32_t>(s.default_value)},
                                       kMainSection, s.name);
        }
        RegWriteDwordUnlessDefault({v.WndColor, kDefaultWndColor}, kMainSection, u"WndColor");
        // Asks with no buffer, just to learn whether the value exists. If it does, it is rewritten
        // even for the default colour, since the old colour would otherwise stay stored; if it
        // does not, a default colour leaves nothing behind.
        std::uint32_t size = 0;
        const bool stored = RegReadValue(kMainSection, u"WndColorHSV", nullptr, 0, &size);
        if (stored || !(v.WndColorHSV == kDefaultColour)) {
            // Four 32-bit numbers, lowest byte first, in the order hue, saturation, value, alpha.
            // Writing byte by byte fixes this layout whatever the machine's byte order: an alpha
            // of 0x99 becomes 99 00 00 00 in bytes 12 to 15.
            std::uint8_t bytes[16];
            const std::int32_t fields[4] = {v.WndColorHSV.hue, v.WndColorHSV.saturation,
                                            v.WndColorHSV.value, v.WndColorHSV.alpha};
            for (int i = 0; i < 4; ++i) {
                const auto u = static_cast<std::uint32_t>(fields[i]);
                for (int b = 0; b < 4; ++b)
                    bytes[i * 4 + b] = static_cast<std::uint8_t>(u >> (8 * b));
            }
            RegWriteValue(kMainSection, u"WndColorHSV", REG_BINARY, bytes, sizeof bytes);
        }
        if (state_->font)
            state_->font->reset();
    }

    DialogShell& shell_;
    // Shared: the dialog system copies the procedure.
    std::shared_ptr<State> state_;
};

// The chooser's hook.
class MessageFontHook {
public:
    // Holds nothing but the shell reference, so copies of the hook are interchangeable as long as
    // the shell lives.
    explicit MessageFontHook(DialogShell& shell) : shell_(shell) {}

    std::intptr_t operator()(handle chooser, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t) {
        dialog_system* system = shell_.system();
        if (!system)
            return 0;
        if (message == WM_INITDIALOG) {
            // Script and size are not for the user to pick here; ChooseMessageFont supplies them
            // from the default font.
            system->enable(system->item(chooser, kFontScriptBox), false);
            system->enable(system->item(chooser, kFontSizeBox), false);
            system->post_message(chooser, kFilterStyles, 0, 0);
            return 0;
        }
        if (message == WM_COMMAND &&
            (wparam & 0xFFFF) == static_cast<std::uintptr_t>(kFontFaceBox) &&
            ((wparam >> 16) & 0xFFFF) == CBN_SELCHANGE) {
            // Posted instead of filtered at once, so that the current message is finished before
            // the style box is read and rebuilt.
            system->post_message(chooser, kFilterStyles, 0, 0);
            return 0;
        }
        if (message == kFilterStyles) {
            FilterStyles(*system, chooser);
            return 1;
        }
        return 0;
    }

private:
    // Slanted styles out of the style box, from the last to the first; the
    // style chosen before chosen again, exactly or else by its beginning.
    void FilterStyles(dialog_system& system, handle chooser) {
        const handle styles = system.item(chooser, kFontStyleBox);
        if (!styles)
            return;
        try {
            // Compiled on first use and kept. If the pattern is invalid the constructor throws,
            // the style box has not been touched yet, and the next call tries again.
            static const TextRegex slanted(ApplicationText(kSlantedStyles));
            const int before = system.combo_selection(styles);
            const std::u16string kept = before < 0 ? u"" : system.combo_item(styles, before);
            // Text and attached data are both copied out, because the box is emptied below and
            // each style must get its data back when it is added again.
            std::vector<std::pair<std::u16string, std::intptr_t>> items;
            for (int i = 0; i < system.combo_count(styles); ++i)
                items.emplace_back(system.combo_item(styles, i), system.combo_item_data(styles, i));
            // Running backwards means an erased entry shifts only those already examined. Testing
            // i before lowering it ends the loop at 0 without the unsigned index wrapping.
            for (std::size_t i = items.size(); i-- > 0;) {
                if (slanted.Search(items[i].first))
                    items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            }
            system.combo_reset(styles);
            int exact = -1;
            int prefix = -1;
            for (const auto& [text, data] : items) {
                const int item = system.combo_add(styles, text);
                system.combo_set_item_data(styles, item, data);
                if (exact < 0 && !kept.empty() && text == kept)
                    exact = item;
                if (prefix < 0 && !kept.empty() && text.starts_with(kept))
                    prefix = item;
            }
            // An exact match wins even when a longer name comes first: with "Bold" chosen before
            // and the items "Bold Condensed" and "Bold", the second is selected. If the old style
            // was filtered out and no other begins with its name, -1 is passed.
            system.combo_select(styles, exact >= 0 ? exact : prefix);
        } catch (const TextRegexError&) {
            // The chooser keeps its styles.
        }
    }

    DialogShell& shell_;
};

}  // namespace

// Advances the preview by dt seconds. A delay of zero or less shows the whole text at once and
// leaves the collected time alone.
void TextPreview::Step(double dt, int total, double delay) {
    if (delay <= 0.0) {
        shown = total;
        return;
    }
    // A negative count marks a preview that has not begun; this step only shows the empty text and
    // does not count its time.
    if (shown < 0) {
        shown = 0;
        return;
    }
    time += dt;
    if (shown >= total) {
        // Once the text is complete the same clock measures the pause before it starts over.
        // Subtracting the pause instead of clearing the clock carries any excess into the next
        // run.
        if (time >= kPreviewRestart) {
            shown = 0;
            time -= kPreviewRestart;
        }
        return;
    }
    // One late tick can show several graphemes: with a delay of 0.25 and 0.625 seconds collected,
    // two appear and 0.125 is kept for the next step.
    while (shown < total && time >= delay) {
        ++shown;
        time -= delay;
    }
}

const std::array<AutoFeedPreset, kAutoFeedPresetCount>& GetAutoFeedPresets() {
    // Each row is the name's text number, the interval and the unit. The units must keep falling
    // from row to row, because FindAutoFeedPresetIndex takes the first one that is not above the
    // wanted unit.
    static const std::array<AutoFeedPreset, kAutoFeedPresetCount> presets = {
        AutoFeedPreset{37, 2000, 100},
        {38, 1500, 80},
        {39, 1000, 60},
        {40, 700, 35},
        {41, 300, 10}};
    return presets;
}

// An index outside the table gives the nearest end, so a slider position can be passed in
// unchecked.
const AutoFeedPreset& GetAutoFeedPreset(int index) {
    return GetAutoFeedPresets()[static_cast<std::size_t>(
        std::clamp(index, 0, static_cast<int>(kAutoFeedPresetCount) - 1))];
}

int FindAutoFeedPresetIndex(std::int32_t unit) {
    const auto& presets = GetAutoFeedPresets();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        // Picks the nearest preset at or below the unit: 100 and above give index 0, 90 gives
        // index 1 (unit 80) and 60 gives index 2.
        if (presets[i].unit <= unit)
            return static_cast<int>(i);
    }
    // A unit below the smallest preset, such as 5, falls back to the preset of 60 and not to the
    // quickest one. The middle index after this serves only a table without a 60.
    for (std::size_t i = 0; i < presets.size(); ++i) {
        if (presets[i].unit == 60)
            return static_cast<int>(i);
    }
    return static_cast<int>(presets.size() / 2);
}

MessagePageSources ProgramMessageSources() {
    MessagePageSources sources;
    // Points at the program's global settings, so the page edits them in place.
    sources.settings = &Settings;
    sources.colour_changed = [] {
        for (MessageSlot& slot : Scenario().slots) {
            // A slot without a back plane is passed over. The others get the new colour together
            // with the flag that marks it as changed.
            if (D3DPlane* plane = slot.back_plane.get()) {
                plane->color = Settings.WndColor;
                plane->flags |= D3DPlane::kColorChanged;
            }
        }
        // The main window draws a frame, which shows behind the sheet.
        platform::window::post_message(Shell.MainWindow, WM_PAINT, 0, 0);
    };
    sources.beep = [] { LogPrintfW(u"%s", u"MessagePage: beep (MB_ICONHAND)"); };
    return sources;
}

platform::dialog::procedure_fn MakeMessagePage(DialogShell& shell, MessagePageSources sources) {
    return MessagePage(shell, std::move(sources));
}

platform::dialog::procedure_fn MakeMessageFontHook(DialogShell& shell) {
    return MessageFontHook(shell);
}

platform::dialog::dialog_template MessagePageTemplate() {
    platform::dialog::dialog_template t;
    // The same number selects the dialog's texts and its explanations in Init.
    t.number = 137;
    t.units = kOptionsPageUnits;
    t.style = style::child | style::visible;
    constexpr std::uint32_t kShown = style::visible;
    // Controls the user operates can be reached with the Tab key; labels, frames, the picture and
    // the read-only fields use kShown and are left out.
    constexpr std::uint32_t kStop = style::visible | style::tab_stop;
    const auto label = [](const char16_t* text, int x, int y, int w) {
        return control_template{-1, control_kind::label, units(x, y, w, 9), kShown, text};
    };
    const auto box = [](std::int32_t id, const char16_t* text, int x, int y, int w) {
        return control_template{id, control_kind::check_box, units(x, y, w, 10), kStop, text};
    };
    // Of the four colour components only index 3, the density, has a slider and a field in this
    // layout. Code that looks up the other three must be ready for a missing control, as Scroll
    // and SetComponent are.
    t.controls = {
        control_template{-1, control_kind::group_box, units(7, 3, 337, 42), kShown,
                         u"Message Window"},
        label(u"Density", 14, 25, 78),
        control_template{kDensityPicture, control_kind::image_view, units(98, 13, 140, 6), kShown,
                         u""},
        control_template{kColourControls[3].slider, control_kind::slider, units(96, 21, 146, 15),
                         kStop, u""},
        control_template{kColourControls[3].field, control_kind::edit, units(246, 23, 24, 12),
                         kStop | style::digits_only, u""},
        control_template{-1, control_kind::group_box, units(7, 48, 337, 72), kShown, u"Text"},
        label(u"Text Speed", 14, 61, 78),
        control_template{kTextSpeedSlider, control_kind::slider, units(96, 58, 96, 15), kStop, u""},
        control_template{kTextPreview, control_kind::edit, units(196, 59, 141, 12),
                         kShown | style::read_only, u""},
        control_template{kAutoFeedLabel, control_kind::label, units(14, 81, 80, 9), kShown,
                         u"Speed(Normal)"},
        control_template{kAutoFeedSlider, control_kind::slider, units(96, 78, 96, 15), kStop, u""},
        label(u"Font", 14, 101, 78),
        control_template{kFontName, control_kind::edit, units(96, 99, 180, 12),
                         kShown | style::read_only, u""},
        control_template{kFontChange, control_kind::button, units(280, 98, 57, 14), kStop,
                         u"Change"},
        box(kMsgSkipUnseenBox, u"Fast Forward Unread Messages", 14, 127, 186),
        box(kMsgSkipLowCancelBox, u"Do Not Fast Forward as Much as Possible", 14, 141, 186),
        box(kMsgAlreadyColorBox, u"Display Read Messages in a Different Color", 14, 155, 186),
        box(kMsgUseRubyBox, u"Display Ruby Characters", 204, 127, 140),
        box(kMsgAutoNoVoiceBox, u"Skip Everything but Dialogue", 204, 141, 140),
        box(kMsgBtnAutoHideBox, u"Hide Buttons Automatically", 204, 155, 140),
        control_template{kMessageReset, control_kind::button, units(184, 192, 160, 14), kStop,
                         u"Reset This Page to Default Settings"},
    };
    return t;
}

}  // namespace shell
