/*
 * Turns the text a script queues into drawn message pages, and sets up the waits and effect steps
 * that follow them. Text gathers in the current slot's queue until a page end shows it, which
 * draws each entry, appends it to the backlog and moves the page's clock times forward. The page
 * end then derives its auto-advance wait from those times and raises the page wait, which the
 * scenario process counts down or clears. Effect requests become scaled steps on the shared
 * scenario state. That state carries everything between the calls, so a page must end after its
 * texts are queued.
 */
#include "script/scenario_page.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/settings.h"
#include "app/shell_state.h"
#include "base/lang/language_settings.h"
#include "base/log.h"
#include "base/math/math_helpers.h"
#include "base/text/font_descriptions.h"
#include "base/text/localized_text.h"
#include "device/sound/sound_levels.h"
#include "device/sprite/sprite.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_plane.h"
#include "script/host/scenario_link.h"
#include "script/host/script_engine.h"
#include "script/host/script_run.h"
#include "script/layers/scenario_layers.h"
#include "script/message/message_text.h"
#include "script/scenario_process.h"
#include "script/stage/scenario_stands.h"
#include "script/stage/speaker_names.h"
#include "script/state/choice_port.h"
#include "script/state/click_wait_icon.h"
#include "script/state/history_port.h"
#include "script/state/layer_port.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"
#include "script/state/snapshot_port.h"
#include "script/state/voice_port.h"

namespace {

using tavrin::SaturatingTruncate;

// A missing text gives an empty string, so the line-breaking rules built from it are empty instead
// of reading through a null pointer.
std::u16string TextOf(std::uint32_t id) {
    const char16_t* text = LocalizedTextTable::get(TextTable::system, id);
    return text ? std::u16string(text) : std::u16string();
}

// Gathered afresh for each text, because the read mark, the playing voices and the skip state can
// differ between two texts of one page.
MessageShowOptions ShowOptions(bool layers_ready) {
    ScenarioState& s = Scenario();
    MessageShowOptions o;
    o.message_font_size = MessageFontSize();
    o.message_read = Snapshots().MessageWasRead();
    o.has_voice = Voices().VoicesPlaying();
    o.backlog_exists = History().BacklogShown();
    o.skip_or_wheel = s.Modes().skip_now || s.bar->IsWheelAdvance();
    o.layers_ready = layers_ready;
    o.text_speed = Settings.TextSpeed;
    o.already_colour = Settings.MsgAlreadyColor != 0;
    o.use_ruby = Settings.MsgUseRuby != 0;
    // The clamp comes before the cast: a setting of -1 would otherwise turn into an interval of
    // 4294967295.
    o.auto_interval = static_cast<std::uint32_t>(std::max(0, Settings.MsgAutoInterval));
    o.auto_unit = Settings.MsgAutoUnit;
    o.auto_no_voice_to_skip = Settings.MsgAutoNoVoiceToSkip != 0;
    // Without localisation data, density, wrap and worddivider keep the defaults of
    // MessageShowOptions.
    if (const auto* info = GetLocalizeInfo()) {
        o.density = info->density;
        o.rules.wrap = info->wrap;
        o.rules.worddivider = info->worddivider != 0;
    }
    o.rules.glued = TextOf(10);
    o.rules.openers = TextOf(11);
    o.rules.indent = TextOf(223);
    return o;
}

// The slot's points and its layers' corner share one coordinate system, while drawing is relative
// to the layers: a text point at x 300 with the corner at 100 gives an origin of 200. The page
// counter is a copy, which ShowOneText writes back.
MessageSlotText SlotText(MessageSlot& slot) {
    MessageSlotText t;
    t.font = slot.font.get();
    t.ruby_font = slot.ruby_font.get();
    t.colour = slot.text_colour;
    t.text_origin_x = slot.points[2].x - slot.layers.top_left.x;
    t.text_top_offset = slot.points[2].y - slot.layers.top_left.y;
    t.face_on_right = SlotShowsFaceOnRight(slot);
    t.page_counter = slot.page_counter;
    return t;
}

// The speaker's name plate, centred on the slot's name position.
void DrawNamePlate(MessageSlot& slot, D3DFont* font) {
    VoicePort::SpeakerStyle style = Voices().Speaker(slot.speaker);
    // The format comes from a data file: only a checked one is applied, and
    // the shown name is cut to its 255 characters.
    const std::u16string name = FormatSpeakerName(style.format, slot.speaker);
    D3DFontMetrics metrics(font);
    const std::int32_t width = metrics.TextWidth(name);
    const double shift = style.line_offset * 1.1 * Shell.InterfaceFontHeight;
    // Half the measured width is taken off so that the name's middle lands on the point. With the
    // point at 500, the layers' corner at 100, a width of 80 and no line offset, the pen starts at
    // 360.
    POINT pen{SaturatingTruncate(slot.points[1].x - slot.layers.top_left.x - width / 2.0 + shift),
              slot.points[1].y - slot.layers.top_left.y};
    DrawMessageString(font, slot.text_colour, pen, name, 0, slot.layers.half_height);
    // Marks the plate as drawn. Later texts of the same page then neither draw it again nor set
    // the backlog's speaker, until EndPage clears the name.
    slot.speaker = u"*";
}

// Shows one queued text on the current slot's page; false when it could
// not be shown.
bool ShowOneText(const std::u16string& t) {
    ScenarioState& s = Scenario();
    MessageSlot& slot = s.Current();
    // The backlog, the page text and the drawing all use the expanded form; the warning at the end
    // logs the text as it was queued.
    const std::u16string expanded = ExpandGlobalWords(t);
    const bool backlog = History().BacklogShown();
    // Text shown while the backlog is open is not recorded in it. The speaker has to be handed
    // over here, before DrawNamePlate replaces it with the mark.
    if (!backlog) {
        if (slot.speaker.empty() || slot.speaker[0] != u'*')
            History().BacklogSetSpeaker(slot.speaker);
        History().BacklogAppendLine(expanded);
    }
    // During a replay the page text restarts with each entry, so it holds only the latest one
    // instead of the whole page.
    if (s.page_text_reset || Choices().Replaying()) {
        s.page_text.clear();
        s.page_text_reset = false;
    }
    s.page_text += expanded;
    EnsureSlotFont();
    D3DFont* font = slot.font.get();
    if (font && !backlog)
        History().BacklogSetStyle(font->shared ? font->shared->description : slot.font_desc);
    // The wait the page had before this text, against which its increase is measured below. A slot
    // that holds no page starts from the plain interval.
    const std::uint32_t base =
        slot.HoldsPage() ? s.page.auto_wait
                         : static_cast<std::uint32_t>(std::max(0, Settings.MsgAutoInterval));
    // If creation fails the font stays null, the text is still shown, and the next text tries
    // again.
    if (!slot.ruby_font && font) {
        // The condensed interface font at the ruby height, once per slot.
        FontSpec ruby = (*GetCondensedFontSpec())[0];
        ruby.logfont.lfHeight = RubyHeightFor(SlotFontHeight());
        Ref<D3DFont> made;
        if (SUCCEEDED(D3D_CreateFont(ruby, made.out(), 0)))
            slot.ruby_font = std::move(made);
    }
    bool shown = false;
    if (PrepareCurrentLayers()) {
        MessageSlotText text = SlotText(slot);
        if (!slot.speaker.empty() && slot.speaker[0] != u'*' && font) {
            // The page is begun before the plate is drawn, with the same text description that
            // ShowMessageText receives afterwards.
            BeginMessagePage(s.page, text, slot.layers,
                             static_cast<std::uint32_t>(std::max(0, Settings.MsgAutoInterval)));
            DrawNamePlate(slot, font);
        }
        // 0x7FFFFFFF in text_draw_x is the value for no draw point set.
        s.page.has_draw_point = s.text_draw_x != 0x7FFFFFFF;
        shown = ShowMessageText(s.page, text, slot.layers, expanded, font, ShowOptions(true));
        slot.page_counter = text.page_counter;
        // EndPage reads this time to work out how long the text takes to appear.
        s.text_clock = s.page.next_due;
        if (s.page.auto_wait > base) {
            // A text that lengthens the wait must add at least the interval, and never less than
            // 200 ms. With a base of 1000, an interval of 100 and a new wait of 1050, the increase
            // of 50 is too small and the wait becomes 1200.
            const std::uint32_t least =
                static_cast<std::uint32_t>(std::max(200, Settings.MsgAutoInterval));
            if (s.page.auto_wait - base < least)
                s.page.auto_wait = base + least;
        }
    }
    if (!shown) {
        if (LogEnabled.load())
            LogPrintfW(u"");
        LogPrintfW(u"%s:%s: warning. %s", u"script", u"_text", t.c_str());
        History().DumpBacklog();
        if (LogEnabled.load())
            LogPrintfW(u"");
    }
    return shown;
}

// Where an entry's label is recorded.
const ScriptStackEntry* TopEntry() {
    ScriptEngine* engine = GetScriptEngine();
    return engine && !engine->stack.empty() ? &engine->stack.back() : nullptr;
}

float ToFloat(double v) {
    return static_cast<float>(v);
}

}  // namespace

bool QueueMessageText(std::u16string_view text) {
    Scenario().Current().queue.emplace_back(text);
    return true;
}

void ShowQueuedTexts() {
    MessageSlot& slot = Scenario().Current();
    // The queue is taken out before anything is drawn, so the loop does not depend on the slot's
    // own vector. A text that fails is logged by ShowOneText and dropped; the ones after it are
    // still shown.
    std::vector<std::u16string> queue;
    queue.swap(slot.queue);
    for (const std::u16string& t : queue)
        ShowOneText(t);
}

double TextDelaySeconds() {
    return MessageCharacterDelay(Scenario().page.draw_time, Settings.TextSpeed);
}

void EndPage(std::int32_t position, bool record, double seconds) {
    ScenarioState& s = Scenario();
    WindowBarState& m = s.Modes();
    Choices().CountPage();
    if (record) {
        if (const ScriptStackEntry* top = TopEntry()) {
            const ScriptEngine* engine = GetScriptEngine();
            // The depth is the index of the top entry: with three entries on the stack it is 2.
            // TopEntry has already ruled out a missing engine and an empty stack.
            Snapshots().RecordReadPosition(top->label, position,
                                           static_cast<std::int32_t>(engine->stack.size()) - 1);
        }
    }
    ShowQueuedTexts();
    Snapshots().SaveSnapshotTrigger();
    s.page_ready = true;
    // Must follow ShowQueuedTexts, which needs the name for the plate and the backlog. Clearing it
    // also removes the drawn mark, so the next page can show a plate again.
    s.Current().speaker.clear();
    if (s.error != 0)
        s.error = -1;
    m.auto_wait = 0;
    s.deadline = 0.0;
    // Holds the script in WaitsAndScriptStep until the reader advances, a countdown ends, skip
    // passes over the page or a cancel input arrives.
    m.page_wait = true;
    m.remembered_page_wait = true;
    RefreshButtonEnabled();
    StartModeAnimation();
    SetClickWaitReady(true);

    // The milliseconds the text needs to appear, less one character delay. With a text clock of
    // 3.25 s and a delay of 0.25 s this is 3000; an immediate text cannot go below 0.
    const double d = TextDelaySeconds();
    const double t_ms = std::max(0.0, (s.text_clock - d) * 1000.0);
    const auto t = static_cast<std::uint32_t>(t_ms);
    if (seconds > 0.0) {
        s.page_wait_seconds = seconds;
        // The page's own time starts when its text is complete: 3000 ms of text and 2 seconds give
        // 5000. The seconds are kept as well, so that Advance can restart the wait when the reader
        // completes the text early.
        m.auto_wait = t + static_cast<std::uint32_t>(seconds * 1000.0);
    } else if (m.auto_mode) {
        const auto interval = static_cast<std::uint32_t>(std::max(0, Settings.MsgAutoInterval));
        // While the first voice plays, the interval alone is enough, since WaitsAndScriptStep does
        // not count it down until the voices end. Otherwise VoiceWait applies, raised to the text
        // time plus the interval unless MsgAutoNoVoiceToSkip is set: 3000 ms of text, an interval
        // of 500 and a voice wait of 2000 give 3500.
        std::uint32_t wait = interval;
        if (!Voices().FirstVoicePlays()) {
            wait = Voices().VoiceWait();
            if (!Settings.MsgAutoNoVoiceToSkip)
                wait = std::max(wait, t + interval);
        }
        s.remembered_auto_wait = wait;
        m.auto_remembered = true;
        m.auto_wait = wait;
    }
    if (ShowMessageWindowNow(s.display))
        RefreshMessagePlanes();
    SetClickWaitReady(!GetSystemFlag(kFlagDisableInput) && s.Current().HoldsPage());
}

void SetMessageFrame(std::u16string_view frame, std::u16string_view back, bool force) {
    ScenarioState& s = Scenario();
    MessageSlot& current = s.Current();
    // An unchanged frame returns early, which keeps the loaded planes and the window buttons.
    if (!force && current.frame_name == frame && current.back_name == back)
        return;
    current.frame_name = frame;
    current.back_name = back;
    // Only the current slot gets the new names, but every slot loses its planes and positions. The
    // zero in points[0].x is also what makes CScriptProcess::Update prepare the frame before it
    // creates the click-wait icon.
    for (MessageSlot& slot : s.slots) {
        slot.frame.reset();
        slot.failed_frame.clear();
        slot.back_plane.reset();
        slot.base_x = slot.base_y = 0;
        for (int i = 0; i < 3; ++i)
            slot.points[i] = POINT{0, 0};
        slot.points[3] = POINT{-1, -1};
    }
    DestroyWindowButtons();
}

void QueueEffect(const EffectRequest& r) {
    ScenarioState& s = Scenario();
    // With effects off the step is still queued, with no duration, so its values are not lost.
    double duration = Settings.AdvEffectEnable ? r.duration : 0.0;
    if (r.kind == 0) {
        // The commit mode: 0 below 1 (and for NaN), else truncated.
        const std::int32_t mode = r.x >= 1.0 ? SaturatingTruncate(r.x) : 0;
        Layers().StartLayerAnimation(r.name, mode);
        return;
    }
    ScenarioEffectStep step;
    step.kind = r.kind;
    const double scale = Shell.ScreenScale;
    switch (r.kind) {
        case 1:
        case 3:
            // Kinds 1 and 3 give fractions of a 1280 by 720 area: x 0.5 at a screen scale of 1.5
            // becomes 960. Kind 2 does the same and adds the content area's corner.
            step.values[0] = ToFloat(r.x * 1280.0 * scale);
            step.values[1] = ToFloat(r.y * 720.0 * scale);
            break;
        case 2:
            step.values[0] = ToFloat(r.x * 1280.0 * scale + Shell.ContentRect.left);
            step.values[1] = ToFloat(r.y * 720.0 * scale + Shell.ContentRect.top);
            break;
        case 4:
            // Fractions are cut, not rounded: 0.5 becomes 127.
            step.values[0] = ToFloat(std::trunc(r.x * 255.0));
            break;
        case 5:
        case 14:
            step.values[0] = ToFloat(r.x);
            step.values[1] = ToFloat(r.y);
            break;
        case 6:
            step.values[0] = ToFloat(r.x * 360.0);
            break;
        case 8:
            step.values[0] = ToFloat(r.x * scale);
            step.values[1] = ToFloat(r.y * scale);
            break;
        case 9:
            step.values[0] = ToFloat(SaturatingTruncate(r.x));
            step.values[1] = ToFloat(SaturatingTruncate(r.y));
            break;
        case 13:
            step.values[0] = ToFloat(SaturatingTruncate(r.x));
            break;
        case 11:
            step.name = r.name;
            step.values[0] = ToFloat(SaturatingTruncate(r.x));
            break;
        case 12:
        case 17:
        case 18:
            step.name = r.name;
            break;
        case 15: {
            // The sound-effect level after the master lowering, scaled by a
            // percentage; a script's percentage cannot leave 0..10000.
            step.name = r.name;
            // With a lowered level of 8000, 50 percent gives 4000, while 150 percent gives 12000
            // and is held at 10000.
            const double level = std::trunc(ApplyMasterVolume(EffectVolumeLevel.load()) *
                                            static_cast<double>(SaturatingTruncate(r.x)) / 100.0);
            step.values[0] = ToFloat(std::clamp(level, 0.0, 10000.0));
            break;
        }
        case 16: {
            auto channel = [](double v) {
                return static_cast<std::uint32_t>(SaturatingTruncate(v)) & 0xFFu;
            };
            // Packs the colour with alpha in the top byte: alpha 255, red 16, green 32 and blue 48
            // give 0xFF102030. The mask keeps an out-of-range colour channel from spilling into
            // its neighbour.
            step.colour = static_cast<std::uint32_t>(SaturatingTruncate(r.alpha)) * 16777216u +
                          (channel(r.red) << 16) + (channel(r.green) << 8) + channel(r.blue);
            break;
        }
        default:
            break;
    }
    if (duration == 1000.0)
        duration = 0.0;
    // A positive duration adds flag 2, a negative one is stored as its size without it: 0.5 gives
    // flags 3, -0.5 gives flags 1, both with 0.5. A duration of 1000 counts as 0.
    step.flags = 1;
    if (duration > 0.0) {
        step.flags |= 2;
    } else if (duration < 0.0) {
        duration = -duration;
    }
    step.duration = duration;
    step.curve = r.curve == 1000 ? 0 : r.curve;
    s.steps.push_back(step);
    // Uses the duration after its sign was removed, so a negative one also moves the replay's time
    // forward. ScriptWait adds to the same total in seconds.
    if (Choices().Replaying() && !GetSystemFlag(kFlagCancelLoadSkip))
        s.step_time += duration;
}

std::uint32_t ScriptWait(std::u16string_view layer, double seconds, bool drop) {
    ScenarioState& s = Scenario();
    WindowBarState& m = s.Modes();
    if (drop) {
        s.page_text.clear();
        s.page_text_reset = true;
    }
    HideScenarioWindow(true);
    m.auto_remembered = false;
    s.remembered_auto_wait = 0;
    const bool replaying = Choices().Replaying();
    // A negative or NaN time waits nothing (not the unsigned maximum).
    if (Settings.AdvEffectEnable == 0 || replaying || !(seconds > 0.0))
        seconds = 0.0;
    // A named layer is only looked up, pictures before sprites; the seconds are not used and no
    // wait is set.
    if (!layer.empty()) {
        const std::vector<LayerItem>* items = nullptr;
        if (CLayer* picture = FindLayer(layer))
            items = &picture->items;
        else if (CSprite* sprite = FindSprite(layer))
            items = &sprite->items;
        if (!items)
            return 0;
        return items->empty() ? 1 : 2;
    }
    // Keeps the conversion within 32 bits: 5000000 seconds would be 5000000000 ms and are held at
    // 4294967295.
    const double ms = std::min(seconds * 1000.0, 4294967295.0);
    m.auto_wait = m.skip_now ? 1u : static_cast<std::uint32_t>(ms);
    if (replaying)
        s.step_time += m.auto_wait / 1000.0;
    return 0;
}

void ScriptStrictWait(double deadline, bool early) {
    ScenarioState& s = Scenario();
    HideScenarioWindow(true);
    s.Modes().auto_remembered = false;
    s.remembered_auto_wait = 0;
    const bool replaying = Choices().Replaying();
    if (Settings.AdvEffectEnable == 0 || replaying || std::isnan(deadline))
        deadline = 0.0;
    // The order decides who wins: skip mode replaces the zero that switched-off effects gave, and
    // the test after it lets a replay set zero again.
    if (s.Modes().skip_now)
        deadline = GetScenarioClock() + 0.0001;
    if (deadline < 0.0 || replaying)
        deadline = 0.0;
    s.deadline = deadline;
    s.error = !early ? 0 : (deadline != 0.0 ? 1 : -1);
}
