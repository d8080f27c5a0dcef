// The "Voice" page (template 148) and its per-character volume window
// (template 149).

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "app/settings.h"
#include "base/files/file_kinds.h"
#include "base/ref.h"
#include "base/store/registry.h"
#include "base/text/dialog_texts.h"
#include "device/sound/character_voice.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "device/sound/sound_levels.h"
#include "device/sound/sound_volume.h"
#include "platform/format.h"
#include "platform/window.h"
#include "shell/dialog_framework.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_templates.h"
#include "shell/dialog_utilities.h"
#include "shell/options_sheet.h"
#include "shell/sound_pages.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_system;
using platform::dialog::units;
namespace style = platform::dialog::style;

// Bit 16 of a character's setting word marks the voice as switched off, and the low 16 bits hold
// the volume in percent. 0x10050 is a voice at 80 that is switched off, 0x50 the same volume
// switched on.
constexpr std::uint32_t kCharacterOff = 1u << 16;
constexpr std::int32_t kVoiceCategory = 2;

// None means that nothing is stored for the row. ShowCharacterRow then falls back on 100, while
// WriteWordIfStored leaves the row unstored.
std::optional<std::uint32_t> StoredWord(const CharacterVoiceRow& row) {
    return RegReadDword(kVoiceSection, row.key);
}

// A missing value counts as on, so Reset can switch both groups on by deleting their values.
bool StoredGroupSwitch(const char16_t* name) {
    return RegReadDword(kVoiceSection, name).value_or(1) != 0;
}

// The cast to 16 bits drops the off bit and keeps the sign: 0x10050 gives 80, 0xFFFF gives -1.
std::int32_t VolumeOf(std::uint32_t word) {
    return static_cast<std::int16_t>(word & 0xFFFFu);
}

int CheckState(bool on) {
    return on ? BST_CHECKED : BST_UNCHECKED;
}

// The field's number held to 0..100 (a leading '-' reads as 0); none for
// an empty or other text.
std::optional<std::int32_t> PopupNumber(std::u16string_view text) {
    std::size_t i = 0;
    if (!text.empty() && text[0] == u'-')
        i = 1;
    if (i == text.size())
        return std::nullopt;
    // The running value is capped at 1000, so a long row of digits cannot overflow. "250" ends as
    // 100; "99999" stops at 1000 on the fourth digit and also ends as 100.
    std::int32_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        value = std::min(value * 10 + (text[i] - u'0'), 1000);
    }
    return text[0] == u'-' ? 0 : std::min(value, 100);
}

// The procedure of the voice page. Init builds a volume button beside each character's check box,
// and Command sends clicks to the group, row, volume and reset handlers. A change goes to the
// running voice setting first, then to the registry, and ShowCharacterRow then draws the row from
// the registry word. Keep that order, or the row shows the old value. The skip box has no click
// handler: its state is taken over in Destroy.
class VoicePage {
public:
    explicit VoicePage(SoundPages& pages) : pages_(pages), state_(std::make_shared<State>()) {}

    // Returns 1 for a message it has dealt with and 0 for the rest, also when the shell has no
    // dialog system.
    std::intptr_t operator()(handle page, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
        dialog_system* system = pages_.shell().system();
        if (!system)
            return 0;
        switch (message) {
            case WM_INITDIALOG:
                Init(*system, page);
                return 1;
            case WM_COMMAND:
                return Command(*system, page, static_cast<std::int32_t>(wparam & 0xFFFF),
                               static_cast<std::uint16_t>((wparam >> 16) & 0xFFFF));
            case WM_DESTROY:
                Destroy(*system, page);
                return 1;
            default:
                if (message == kPageDpiChanged) {
                    if (state_->font)
                        state_->font->apply_size(wparam, true, lparam != 0);
                    // The two group boxes are fitted to their captions again after the font size
                    // has been applied, since the width of the text depends on it.
                    for (std::int32_t id : {kVoiceMale, kVoiceFemale})
                        FitControlToText(*system, system->item(page, id));
                    return 1;
                }
                return 0;
        }
    }

private:
    struct State {
        std::unique_ptr<DialogFontHolder> font;
    };

    ShellSettings& Values() { return *pages_.sources().settings; }

    // The row's display name: the language's name of its control, else the
    // check box's caption.
    std::u16string RowName(dialog_system& system, handle page, const CharacterVoiceRow& row) {
        if (const std::u16string* name = pages_.VoiceNames().texts.Find(row.id))
            return *name;
        return system.item_text(page, row.id);
    }

    // Draws one row from its stored word. The group boxes must already show their state, because
    // the row reads its group switch from them and not from the settings.
    void ShowCharacterRow(dialog_system& system, handle page, std::size_t index) {
        const CharacterVoiceRow& row = CharacterVoiceRows()[index];
        // 100 as a whole word means full volume with the off bit clear, so a row that was never
        // stored shows as checked with "100 %".
        const std::uint32_t word = StoredWord(row).value_or(100);
        if (const std::u16string* name = pages_.VoiceNames().texts.Find(row.id))
            system.set_item_text(page, row.id, *name);
        const bool group_on =
            system.is_checked(page, row.female ? kVoiceFemale : kVoiceMale) == BST_CHECKED;
        const bool on = (word & kCharacterOff) == 0;
        system.enable(system.item(page, row.id), group_on);
        system.check_button(page, row.id, CheckState(on));
        const handle button =
            system.item(page, kVoiceButtonBase + static_cast<std::int32_t>(index));
        system.set_text(button, platform::format(u"%d %%", VolumeOf(word)));
        // The volume button needs both switches, while the row's check box needs just the group's.
        // A row that is off can therefore still be switched on again.
        system.enable(button, group_on && on);
    }

    // The order matters: the names are loaded before the tooltips that use them, the buttons exist
    // before the page font is applied, and the group boxes are set before ShowCharacterRow reads
    // them.
    void Init(dialog_system& system, handle page) {
        DialogShell& shell = pages_.shell();
        AttachPageToSheet(shell, page);
        pages_.VoiceNames() = DialogTextInfo{};
        LoadDialogText("product", true, pages_.VoiceNames(), "voice_name");
        const float scale = system.dpi_scale();
        const auto rows = CharacterVoiceRows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const handle box = system.item(page, rows[i].id);
            const platform::dialog::window_state* s = system.state(box);
            // A row whose check box is not on the page gets no button and no tooltip.
            if (!s)
                continue;
            const std::u16string name = RowName(system, page, rows[i]);
            // Mend: the language's texts go through the typed formatter, so
            // a text with other conversions cannot read past the name.
            AttachDialogTooltip(shell, box, platform::format(ApplicationText(147), name));
            const platform::dialog::rect r = s->bounds;
            // The check box gives up 76 units at its right and the button takes 72 of them, which
            // leaves a gap of 4. At scale 1 a box from 0 to 200 shrinks to 0 to 124 and the button
            // runs from 128 to 200; at scale 1.5 the numbers are 114, 108 and 6.
            const int narrower = static_cast<int>(76.0f * scale);
            const int button_width = static_cast<int>(72.0f * scale);
            system.size_window(box, {std::max(0, r.width() - narrower), r.height()});
            // The button's id is the base plus the row index. Command and ShowCharacterRow find
            // the button by the same sum, so the three must stay in step.
            const handle button = system.create_control(
                page, control_kind::button, kVoiceButtonBase + static_cast<std::int32_t>(i),
                style::visible | style::tab_stop,
                platform::dialog::rect{r.right - button_width, r.top, r.right, r.bottom}, u"", box);
            AttachDialogTooltip(shell, button, platform::format(ApplicationText(202), name));
        }
        DialogTarget target(system, page);
        const FontSpec description = ApplyDialogText(&target, "148");
        state_->font = std::make_unique<DialogFontHolder>(system);
        state_->font->apply(page, description, false, true);
        system.check_button(page, kVoiceSkipBox, CheckState(Values().VoiceSkip != 0));
        system.check_button(page, kVoiceMale, CheckState(StoredGroupSwitch(u"male")));
        system.check_button(page, kVoiceFemale, CheckState(StoredGroupSwitch(u"female")));
        AttachExplanations(
            shell, page,
            shell.Explanations(148, {{kVoiceMale, 76},
                                     {kVoiceFemale, 77},
                                     {kVoiceSkipBox, 32},
                                     {kVoiceReset, 198},
                                     {kVoiceSampleNote, 222},
                                     {kExplanationEndControl, kExplanationEndText}}));
        for (std::size_t i = 0; i < rows.size(); ++i)
            ShowCharacterRow(system, page, i);
        // Posted, not called, so that the group boxes are fitted to their texts once this
        // initialisation has returned.
        system.post_message(page, kPageDpiChanged, 0, 0);
    }

    // Brings a stored word up to date with the running setting but never creates one. Group
    // changes and resets thus leave rows without a stored word on the default of 100.
    void WriteWordIfStored(std::size_t index) {
        const CharacterVoiceRow& row = CharacterVoiceRows()[index];
        if (StoredWord(row))
            RegWriteDword(GetCharacterVoiceSetting(index), kVoiceSection, row.key);
    }

    // Handles a click on either group box. Both switches are saved each time, but just the rows of
    // the clicked group are updated and redrawn.
    void GroupChanged(dialog_system& system, handle page, bool female) {
        const bool male_on = system.is_checked(page, kVoiceMale) == BST_CHECKED;
        const bool female_on = system.is_checked(page, kVoiceFemale) == BST_CHECKED;
        // The second number, 1, is the value that StoredGroupSwitch assumes when nothing is
        // stored. The two must agree.
        RegWriteDwordUnlessDefault({male_on ? 1u : 0u, 1u}, kVoiceSection, u"male");
        RegWriteDwordUnlessDefault({female_on ? 1u : 0u, 1u}, kVoiceSection, u"female");
        Values().VoiceMale = male_on ? 1 : 0;
        Values().VoiceFemale = female_on ? 1 : 0;
        const bool on = female ? female_on : male_on;
        const auto rows = CharacterVoiceRows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].female != female)
                continue;
            SetCharacterGroupOff(i, !on);
            WriteWordIfStored(i);
            ShowCharacterRow(system, page, i);
        }
    }

    // Changes the switch and keeps the volume: the current percentage is read from the word and
    // handed back with the new state. The word is written even if the row had none, so
    // WriteWordIfStored will keep it up to date from then on.
    void RowToggled(dialog_system& system, handle page, std::size_t index) {
        const CharacterVoiceRow& row = CharacterVoiceRows()[index];
        const bool on = system.is_checked(page, row.id) == BST_CHECKED;
        SetCharacterVoiceSetting(row.id, VolumeOf(GetCharacterVoiceSetting(index)), on);
        RegWriteDword(GetCharacterVoiceSetting(index), kVoiceSection, row.key);
        ShowCharacterRow(system, page, index);
    }

    // Runs the volume window on a copy of the row's setting. The window changes the copy while the
    // user drags or types, so leaving it without OK needs no undoing: the copy is dropped.
    void AskVolume(dialog_system& system, handle page, std::size_t index) {
        const CharacterVoiceRow& row = CharacterVoiceRows()[index];
        const std::uint32_t word = GetCharacterVoiceSetting(index);
        // The window holds a pointer to this local record, which is valid because RunModal returns
        // only after the window has ended.
        CharacterVolumeRecord record;
        record.page = page;
        record.row = static_cast<std::int32_t>(index);
        // The window does not change this flag. It is carried along so that the setting can be
        // written back whole.
        record.on = (word & kCharacterOff) == 0;
        record.volume = VolumeOf(word);
        const std::intptr_t result = pages_.shell().RunModal(
            149, page, pages_.MakeCharacterVolumePopup(), reinterpret_cast<std::intptr_t>(&record));
        // The page itself may have been closed while the window was open; its controls must not be
        // touched then.
        if (result != 1 || !system.is_window(page))
            return;
        SetCharacterVoiceSetting(row.id, record.volume, record.on);
        RegWriteDword(GetCharacterVoiceSetting(index), kVoiceSection, row.key);
        ShowCharacterRow(system, page, index);
    }

    // Puts the page back to its defaults once the user has agreed: skipping off, both groups on,
    // each character on at 100.
    void Reset(dialog_system& system, handle page) {
        if (!AskResetPage(page))
            return;
        Values().VoiceSkip = 0;
        // The box has to be cleared along with the setting, because Destroy reads the box and
        // would otherwise bring the old value back.
        system.check_button(page, kVoiceSkipBox, BST_UNCHECKED);
        RegDeleteSetting(kMainSection, u"VoiceSkip");
        RegDeleteSetting(kVoiceSection, u"male");
        RegDeleteSetting(kVoiceSection, u"female");
        Values().VoiceMale = 1;
        Values().VoiceFemale = 1;
        // Both group boxes are checked before the loop, since ShowCharacterRow enables the rows by
        // them.
        system.check_button(page, kVoiceMale, BST_CHECKED);
        system.check_button(page, kVoiceFemale, BST_CHECKED);
        const auto rows = CharacterVoiceRows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SetCharacterVoiceSetting(rows[i].id, 100, true);
            WriteWordIfStored(i);
            ShowCharacterRow(system, page, i);
        }
    }

    // Only button clicks are handled. The ids of the rows and their volume buttons are looked up
    // in the row table, so a new row needs no case of its own here.
    std::intptr_t Command(dialog_system& system, handle page, std::int32_t id, std::uint16_t code) {
        if (code != BN_CLICKED)
            return 0;
        if (id == kVoiceMale || id == kVoiceFemale) {
            GroupChanged(system, page, id == kVoiceFemale);
            return 1;
        }
        if (id == kVoiceReset) {
            Reset(system, page);
            return 1;
        }
        const auto rows = CharacterVoiceRows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (id == rows[i].id) {
                RowToggled(system, page, i);
                return 1;
            }
            if (id == kVoiceButtonBase + static_cast<std::int32_t>(i)) {
                AskVolume(system, page, i);
                return 1;
            }
        }
        return 0;
    }

    // The skip box is saved here and not when it is clicked, so its change takes effect when the
    // page goes away. The box must still exist at this point to be read.
    void Destroy(dialog_system& system, handle page) {
        Values().VoiceSkip = system.is_checked(page, kVoiceSkipBox) == BST_CHECKED ? 1 : 0;
        RegWriteDwordUnlessDefault({static_cast<std::uint32_t>(Values().VoiceSkip), 0u},
                                   kMainSection, u"VoiceSkip");
        if (state_->font)
            state_->font->reset();
        pages_.VoiceNames() = DialogTextInfo{};
    }

    SoundPages& pages_;
    // Shared: the dialog system copies the procedure.
    std::shared_ptr<State> state_;
};

// The procedure of the small volume window. Slider and field both write to the caller's record,
// each brings the other up to date, and both set the level of the sample that plays while the
// slider is dragged. The result is 1 for OK and 0 for cancel or close; the caller keeps the
// record's volume only on 1.
class CharacterVolumePopup {
public:
    explicit CharacterVolumePopup(SoundPages& pages)
        : pages_(pages), state_(std::make_shared<State>()) {}

    std::intptr_t operator()(handle popup, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
        dialog_system* system = pages_.shell().system();
        if (!system)
            return 0;
        switch (message) {
            case WM_INITDIALOG:
                // The record belongs to the caller. Init reads it for the start volume and the
                // caption, so it must be set first.
                state_->record = reinterpret_cast<CharacterVolumeRecord*>(lparam);
                Init(*system, popup);
                return 1;
            case WM_HSCROLL:
                Scroll(*system, popup, static_cast<std::uint16_t>(wparam & 0xFFFF));
                return 1;
            case WM_COMMAND: {
                const auto id = static_cast<std::int32_t>(wparam & 0xFFFF);
                const auto code = static_cast<std::uint16_t>((wparam >> 16) & 0xFFFF);
                if (id == IDOK) {
                    system->end_dialog(popup, 1);
                    return 1;
                }
                if (id == IDCANCEL) {
                    system->end_dialog(popup, 0);
                    return 1;
                }
                if (id == kPopupField && code == EN_UPDATE) {
                    FieldChanged(*system, popup);
                    return 1;
                }
                return 0;
            }
            case WM_CLOSE:
                system->end_dialog(popup, 0);
                return 1;
            case WM_DPICHANGED:
                if (state_->font)
                    state_->font->apply_size(wparam, true, false);
                return 1;
            case WM_DESTROY:
                // Lets go of the sample when the window is closed in the middle of a drag.
                state_->sample.reset();
                if (state_->font)
                    state_->font->reset();
                return 1;
            default:
                return 0;
        }
    }

private:
    struct State {
        CharacterVolumeRecord* record = nullptr;
        std::unique_ptr<DialogFontHolder> font;
        Ref<DSSound> sample;
    };

    void Init(dialog_system& system, handle popup) {
        DialogTarget target(system, popup);
        const FontSpec description = ApplyDialogText(&target, "149");
        state_->font = std::make_unique<DialogFontHolder>(system);
        state_->font->apply(popup, description, false, true);
        CharacterVolumeRecord* record = state_->record;
        const handle slider = system.item(popup, kPopupSlider);
        const handle field = system.item(popup, kPopupField);
        system.slider_set_range(slider, 0, 100);
        system.slider_set_tick_frequency(slider, 10);
        system.set_text_limit(field, 3);
        // Without a record the controls show 100, and Scroll and FieldChanged do nothing.
        const std::int32_t volume = record ? record->volume : 100;
        system.slider_set_position(slider, volume);
        system.set_text(field, platform::format(u"%d", volume));
        // Centred on the pointer.
        const platform::dialog::point at = system.pointer();
        const platform::dialog::rect client = system.client_rect(popup);
        // Half the client size is taken off the pointer position: a client area of 300 by 80 with
        // the pointer at (500, 400) puts the window at (350, 360).
        system.move_window(popup, {at.x - client.width() / 2, at.y - client.height() / 2});
        std::u16string caption;
        // The caption is the text of the row's check box on the page, so it matches the name shown
        // there. A row index outside the table leaves it empty.
        if (record && record->row >= 0 &&
            static_cast<std::size_t>(record->row) < CharacterVoiceRows().size()) {
            caption = system.item_text(
                record->page, CharacterVoiceRows()[static_cast<std::size_t>(record->row)].id);
        }
        if (caption.size() > 256)
            caption.resize(256);
        system.set_text(popup, caption);
        const std::u16string explanation = platform::format(ApplicationText(202), caption);
        AttachDialogTooltip(pages_.shell(), slider, explanation);
        AttachDialogTooltip(pages_.shell(), field, explanation);
    }

    // Sets the sample to the voice level scaled by the row's percentage. It does nothing until a
    // sample exists, so it can be called after each change.
    void ApplySampleLevel() {
        if (!state_->sample || !state_->record)
            return;
        // The level is stored with 10000 added: 10000 is DirectSound's full volume of 0, and 9000
        // is -1000, which is 10 dB quieter.
        const std::int32_t full = pages_.sources().levels->voice - 10000;
        const std::int32_t volume = state_->record->volume;
        // DirectSound volumes are logarithmic, so the percentage is applied to the linear value:
        // at 50 the amplitude is halved. At 100 the level is used as it is, without a conversion
        // there and back.
        const std::int32_t attenuation =
            volume < 100 ? LinearToDSVolume(DSVolumeToLinear(full) * volume / 100.0) : full;
        state_->sample->SetVolume(attenuation);
    }

    // The voice the row's slider plays: the character's last one heard,
    // else the sample voice for a named character, nothing for the "*"
    // rows.
    std::u16string SampleName() const {
        const CharacterVoiceRow& row =
            CharacterVoiceRows()[static_cast<std::size_t>(state_->record->row)];
        std::u16string last = GetCharacterLastVoice(row.code);
        if (!last.empty())
            return last;
        if (row.marker != nullptr)
            return {};
        return kVoiceSampleName;
    }

    // Called for each tracking step of a drag; a sample that already exists is left playing. No
    // sound device, no name, no path or a failed load just means that the slider stays silent.
    void StartSample() {
        if (state_->sample || !state_->record || g_DirectSound == nullptr ||
            !g_DirectSound->device) {
            return;
        }
        const std::u16string name = SampleName();
        if (name.empty())
            return;
        const char16_t* built = CreateFileName(GetReadKindTable(), kVoiceFileKind, name.c_str());
        if (!built || !*built)
            return;
        const std::u16string path = built;
        // The gain is fixed when the buffer is made, so a sample keeps the one it started with.
        const float gain =
            pages_.sources().settings->VoicePower != 0 ? VoiceAmplificationFactor.load() : 1.0f;
        DSSound* made = nullptr;
        if (FAILED(DirectSound::CreateWaveBuffer(path.c_str(), &made, 128, 0, gain)) || !made)
            return;
        // Takes over the reference that CreateWaveBuffer handed out; resetting the Ref gives it
        // back.
        state_->sample = Ref<DSSound>::adopt(made);
        state_->sample->category = kVoiceCategory;
        // The sample loops, so it lasts as long as the drag does.
        state_->sample->Play(true);
    }

    // The slider sends the tracking code while it is dragged and the position code when it is let
    // go. The first starts the sample and the second drops it. Other moves, such as by keyboard,
    // change the volume without starting a sound.
    void Scroll(dialog_system& system, handle popup, std::uint16_t code) {
        if (!state_->record)
            return;
        const handle slider = system.item(popup, kPopupSlider);
        state_->record->volume = std::clamp(system.slider_position(slider), 0, 100);
        system.set_text(system.item(popup, kPopupField),
                        platform::format(u"%d", state_->record->volume));
        if (code == TB_THUMBPOSITION)
            state_->sample.reset();
        else if (code == TB_THUMBTRACK)
            StartSample();
        // Comes after StartSample so that a sample made just now gets the row's level too.
        ApplySampleLevel();
    }

    void FieldChanged(dialog_system& system, handle popup) {
        if (!state_->record)
            return;
        const std::optional<std::int32_t> value = PopupNumber(system.item_text(popup, kPopupField));
        // An empty or unreadable field leaves the last good volume in the record, so the user can
        // clear the field and type a new number.
        if (!value)
            return;
        state_->record->volume = *value;
        system.slider_set_position(system.item(popup, kPopupSlider), *value);
        ApplySampleLevel();
    }

    SoundPages& pages_;
    // Shared among the copies of the procedure, so that the record, font and sample set through
    // one copy are seen by the others.
    std::shared_ptr<State> state_;
};

}  // namespace

platform::dialog::procedure_fn SoundPages::MakeVoicePage() {
    return VoicePage(*this);
}

platform::dialog::procedure_fn SoundPages::MakeCharacterVolumePopup() {
    return CharacterVolumePopup(*this);
}

// The template has no volume buttons: Init adds them at run time, in space taken from the right
// end of the rows' check boxes.
platform::dialog::dialog_template VoicePageTemplate() {
    platform::dialog::dialog_template t;
    t.number = 148;
    t.units = kOptionsPageUnits;
    t.style = style::child | style::visible;
    constexpr std::uint32_t kShown = style::visible;
    constexpr std::uint32_t kStop = style::visible | style::tab_stop;
    const auto box = [&](std::int32_t id, const char16_t* text, int x, int y, int w) {
        return control_template{id, control_kind::check_box, units(x, y, w, 12), kStop, text};
    };
    // The ids tie these boxes to the character rows. Init finds a row's box by its id and skips
    // the row if there is none.
    t.controls = {
        box(kVoiceMale, u"Male", 14, 8, 60),
        box(1191, u"Others (Male)", 28, 22, 190),
        box(kVoiceFemale, u"Female", 14, 42, 60),
        box(1030, u"Mirelle", 28, 56, 190),
        box(1014, u"Tavisha", 28, 72, 190),
        box(1192, u"Others (Female)", 28, 88, 190),
        control_template{kVoiceSampleNote, control_kind::label, units(14, 110, 330, 9), kShown,
                         u"Dragging a volume slider plays a sample of the voice."},
        box(kVoiceSkipBox, u"Pause Audio When Advancing Messages", 14, 130, 250),
        control_template{1000, control_kind::label, units(260, 8, 40, 9), 0, u""},
        control_template{1001, control_kind::label, units(260, 20, 40, 9), 0, u""},
        control_template{kVoiceReset, control_kind::button, units(184, 192, 160, 14), kStop,
                         u"Reset This Page to Default Settings"},
    };
    return t;
}

// There is no cancel button. The window is left without a change by its close box, which ends it
// with 0.
platform::dialog::dialog_template CharacterVolumeTemplate() {
    platform::dialog::dialog_template t;
    t.number = 149;
    t.units = units(0, 0, 160, 42);
    t.style = style::visible | style::caption | style::system_menu;
    constexpr std::uint32_t kStop = style::visible | style::tab_stop;
    t.controls = {
        control_template{kPopupSlider, control_kind::slider, units(7, 6, 108, 15), kStop, u""},
        control_template{kPopupField, control_kind::edit, units(118, 7, 22, 12),
                         kStop | style::digits_only, u""},
        control_template{kPopupUnit, control_kind::label, units(142, 9, 10, 9), style::visible,
                         u"%"},
        control_template{IDOK, control_kind::button, units(103, 24, 50, 14),
                         kStop | style::default_button, u"OK"},
    };
    return t;
}

}  // namespace shell
