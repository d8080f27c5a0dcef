/*
 * Carries out the scenario's stand, face and speaker name commands. A stand is a layer entry of
 * kind 1 placed by kStandPositions; ShowStand moves one that is already there, or replaces or
 * creates one. A face is a plane held by a message slot, and its FollowWindow callback ties it to
 * the message window on every draw. Setting the speaker's name takes the face away, so a script
 * has to give the name before the face.
 */
#include "script/stage/scenario_stands.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/shell_state.h"
#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "base/math/math_helpers.h"
#include "device/texture/d3d_plane.h"
#include "script/layers/scenario_layers.h"
#include "script/message/message_text.h"
#include "script/state/choice_port.h"
#include "script/state/history_port.h"
#include "script/state/scenario_state.h"

namespace {

constexpr std::int32_t kPictureKind = 17;
constexpr double kFaceFadeSeconds = 0.2;

// Indexed by position - 2, so position 2 is the first row and 10 the last. x and y are fractions
// of the content rectangle: position 4 has x 0.25, which is pixel 320 when the rectangle runs from
// 0 to 1280.
constexpr std::array<StandPosition, 9> kStandPositions{{
    {0.5, 0.56, 1.0, 120},
    {0.5, 0.45, 0.8, 110},
    {0.25, 0.45, 0.8, 108},
    {0.75, 0.45, 0.8, 109},
    {0.5, 0.5, 0.6, 100},
    {0.2, 0.5, 0.6, 98},
    {0.8, 0.5, 0.6, 99},
    {0.2, 0.45, 0.8, 106},
    {0.8, 0.45, 0.8, 107},
}};

bool IsLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// A stand's layer name: 's' (either case) and '_'.
bool IsStandName(std::u16string_view name) {
    return name.size() >= 2 && (name[0] == u's' || name[0] == u'S') && name[1] == u'_';
}

std::size_t CommonPrefix(std::u16string_view a, std::u16string_view b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n])
        ++n;
    return n;
}

// The same character with another picture: the names agree up to a
// character that is not a letter, or up to a letter after a digit.
bool SameCharacter(std::u16string_view layer, std::u16string_view wanted) {
    // s_a1 and s_a2 part at a digit and match; s_a1b and s_a1c part at a letter that follows a
    // digit and match; s_ab and s_ac part at a letter after a letter and do not. An empty wanted
    // name shares nothing and fails the length test.
    const std::size_t k = CommonPrefix(layer, wanted);
    if (k < 2)
        return false;
    const char16_t next = k < wanted.size() ? wanted[k] : u'\0';
    return !IsLetter(next) || IsDigit(wanted[k - 1]);
}

// The face line of slot `n`: the game screen's bottom for slot 0; for
// slot 1 the top of the upper window, from the message line height.
float FaceLine(int n) {
    const RECT& r = Shell.ContentRect;
    if (n == 0)
        return static_cast<float>(r.bottom);
    // A font height of -20 gives m = 22 and k = 31 (31.9 cut off), so the line lies 124 + 15 - 11
    // + 66 = 194 pixels above the rectangle's top.
    const std::int32_t m = tavrin::SaturatingTruncate(-1.1 * Shell.InterfaceFontHeight);
    const std::int32_t k = tavrin::SaturatingTruncate(1.45 * m);
    return static_cast<float>(r.top - 4 * k - k / 2 + m / 2 - 3 * m);
}

struct FaceSlot {
    int slot;
    std::int32_t side;  // 0 left, 1 right
};

// The slots have static storage because a face plane keeps a pointer to its slot in user_data and
// reads it on every draw.
std::array<FaceSlot, 2>& FaceSlots() {
    static std::array<FaceSlot, 2> slots{{{0, 0}, {1, 0}}};
    return slots;
}

// Every draw of a face: it fades and slides out with its window.
std::int32_t FollowWindow(D3DPlane* plane, double, void* data) {
    const FaceSlot& face = *static_cast<const FaceSlot*>(data);
    const ScenarioState& s = Scenario();
    const bool shown = s.display.state[s.display.current & 1] == kDisplayShownCurrent;
    // f is 0 for a fully shown window and 1 for one that is gone. At 0.25 the alpha is 255 - 63 =
    // 192, and a face 400 pixels wide at screen scale 1 has slid out by 100 pixels.
    const double f = std::clamp(WindowFadeFraction(s.display.fade_time, shown), 0.0, 1.0);
    const RECT& r = Shell.ContentRect;
    const double slide = plane->width * f * Shell.ScreenScale;
    plane->color = (plane->color & 0x00FFFFFFu) |
                   static_cast<std::uint32_t>(std::clamp(255 - static_cast<int>(255.0 * f), 0, 255))
                       << 24;
    plane->position[0] = static_cast<float>(face.side == 0 ? r.left - slide : r.right + slide);
    plane->position[1] = FaceLine(face.slot);
    plane->flags |= D3DPlane::kTransformChanged | D3DPlane::kColorChanged;
    return 1;
}

void RemoveEntriesOfKind(std::int32_t kind) {
    ScenarioLayers().entries.remove_if([kind](const LayerEntry& e) { return e.kind == kind; });
}

bool PictureExists(const std::u16string& file) {
    const char16_t* path = CreateFileName(GetReadKindTable(), kPictureKind, file.c_str());
    return path && *path && FileExists(path, nullptr, nullptr);
}

}  // namespace

const StandPosition* FindStandPosition(std::int32_t position) {
    if (position < 2 || position > 10)
        return nullptr;
    return &kStandPositions[static_cast<std::size_t>(position - 2)];
}

void SetFace(const char16_t* name) {
    ScenarioState& s = Scenario();
    const int n = s.display.current & 1;
    MessageSlot& slot = s.slots[n];
    // The old face goes first, so an empty name, one beginning with '*' or a failed load leaves
    // the slot without a face.
    slot.face.reset();
    const std::u16string text = name ? name : u"";
    if (text.empty() || text[0] == u'*')
        return;
    const std::u16string file = u"face\\" + text;
    const char16_t* path = CreateFileName(GetReadKindTable(), kPictureKind, file.c_str());
    D3DPlane* made = nullptr;
    const HRESULT hr =
        D3D_CreatePlane(path ? path : u"", &made, true, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
    Ref<D3DPlane> plane = Ref<D3DPlane>::adopt(made);
    History().BacklogSetFace(text);
    if (FAILED(hr) || !plane || !plane->texture)
        return;
    const float scale = static_cast<float>(Shell.ScreenScale);
    plane->scale[0] = plane->scale[1] = scale;
    plane->filter = scale == 1.0f ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    FaceSlot& face = FaceSlots()[static_cast<std::size_t>(n)];
    face.side = GetSystemFlag(kFlagFaceRight) ? 1 : 0;
    // The pivot is the picture's bottom corner on its own side, so FollowWindow can put it
    // straight on the edge of the content rectangle.
    plane->pivot[0] = face.side == 0 ? 0.0f : static_cast<float>(plane->width);
    plane->pivot[1] = static_cast<float>(plane->height);
    plane->callback = FollowWindow;
    plane->user_data = &face;
    FollowWindow(plane.get(), 0.0, &face);
    slot.face = std::move(plane);
    slot.face_side = face.side;
}

void DrawSlotFaces() {
    for (MessageSlot& slot : Scenario().slots) {
        if (!slot.face)
            continue;
        slot.face->RunCallback(0.0);
        slot.face->Draw(true);
    }
}

// Position 1 names no fixed place: a layer already carrying the name stays where it is, another
// picture of the same character takes over the old one's place, and otherwise place 3 is used.
CLayer* ShowStand(std::u16string_view file, std::int32_t position, std::int32_t curve, double fade,
                  std::u16string_view name) {
    // Places outside the table would read past it.
    if (position != 1 && !FindStandPosition(position)) {
        LogPrintfW(u"warning: _stand: position %d is not 1 to 10; ignored", position);
        return nullptr;
    }
    const std::u16string layer_name(name.empty() ? file : name);
    if (!Settings.AdvEffectEnable)
        fade = 0.0;
    auto& entries = ScenarioLayers().entries;
    LayerEntry* old = nullptr;
    bool by_name = false;
    for (LayerEntry& e : entries) {
        if (!e.layer || !IsStandName(e.name))
            continue;
        // An empty name is no picture: it removes the stand at the place.
        if (!layer_name.empty() && CommonPrefix(e.name, layer_name) == layer_name.size()) {
            // The entry's name need only begin with layer_name, so s_a also finds s_a1. The layer
            // found keeps its picture and is at most moved.
            CLayer& layer = *e.layer;
            const StandPosition* to = FindStandPosition(position);
            if (to && position != layer.stand_position) {
                const RECT& r = Shell.ContentRect;
                const float x = static_cast<float>(to->x * (r.right - r.left) + r.left);
                const float y = static_cast<float>(to->y * (r.bottom - r.top) + r.top);
                RunLayerProgram(layer, -1.0);
                // The last alpha step of the old program is carried into the new one, shortened to
                // at most 0.3 seconds. The pointer leads into layer.items, so it has to be read
                // before SetLayerItems.
                const LayerItem* alpha = nullptr;
                for (const LayerItem& item : layer.items)
                    if (item.kind == 4)
                        alpha = &item;
                std::vector<LayerItem> items;
                items.emplace_back(2, curve, -fade, x, y);
                items.emplace_back(5, curve, fade, static_cast<float>(to->scale),
                                   static_cast<float>(to->scale));
                if (alpha)
                    items.emplace_back(4, curve, std::min(fade, 0.3), alpha->a, 0.0f);
                SetLayerItems(&layer, items, 0);
                layer.base_scale = static_cast<float>(Shell.ScreenScale);
                layer.stand_position = position;
                e.priority = to->priority;
            }
            return &layer;
        }
        // The first match is kept, and the loop goes on because a later entry may still carry the
        // wanted name itself.
        if (position == 1 && !old && SameCharacter(e.name, layer_name)) {
            old = &e;
            by_name = true;
        }
    }
    const std::int32_t place = position == 1 ? 3 : position;
    if (!old) {
        for (LayerEntry& e : entries)
            if (e.kind == 1 && e.layer && e.layer->stand_position == place) {
                old = &e;
                break;
            }
    }
    // Not null: position was checked above and 1 has become 3, so place is 2 to 10.
    const StandPosition& at = *FindStandPosition(place);
    const RECT& r = Shell.ContentRect;
    float point[2] = {static_cast<float>(at.x * (r.right - r.left) + r.left),
                      static_cast<float>(at.y * (r.bottom - r.top) + r.top)};
    float scale = static_cast<float>(at.scale * Shell.ScreenScale);
    std::int32_t priority = at.priority;
    std::int32_t stand_position = place;
    if (old && by_name) {
        // Read before the old layer is removed. Its scale already includes the screen scale, so it
        // is taken over as it is.
        point[0] = old->layer->position[0];
        point[1] = old->layer->position[1];
        scale = old->layer->scale[0];
        priority = old->priority;
        stand_position = old->layer->stand_position;
    }
    std::vector<LayerItem> fade_in;
    if (old) {
        // A copy is needed because RemoveLayers removes the entry that owns the name.
        const std::u16string old_name = old->name;
        // A replacement is covered by the screen fade and gets no fade_in. Without a new picture,
        // a fade runs on the old layer itself and its entry is not removed here.
        if (!file.empty()) {
            if (fade > 0.0)
                FadeOutScreen(fade);
            RemoveLayers(old_name.c_str());
        } else if (fade > 0.0) {
            std::vector<LayerItem> items;
            items.emplace_back(4, 0, fade, 0.0f, 0.0f);
            items.emplace_back(10, 0, 0.0);
            SetLayerItems(old->layer.get(), items, 0);
        } else {
            RemoveLayers(old_name.c_str());
        }
    } else if (!file.empty() && fade > 0.0) {
        fade_in.emplace_back(4, 0, 0.0, 0.0f, 0.0f);
        fade_in.emplace_back(4, 0, fade, 255.0f, 0.0f);
    }
    if (file.empty())
        return nullptr;
    std::u16string picture = u"stand\\" + std::u16string(file);
    // Without a plain picture, the side variant follows from where the stand will be: in a
    // rectangle from 0 to 1280, x 320 gives l and the middle, 640, gives r.
    if (!PictureExists(picture))
        picture += point[0] >= (r.left + r.right) / 2.0f ? u"r" : u"l";
    const HRESULT hr = CreatePictureLayer(1, layer_name, picture, priority, 1.0f, 1.0f, false);
    if (FAILED(hr)) {
        LogPrintfW(u"error: _stand: \"%s\" could not be loaded (%08x)", picture.c_str(),
                   static_cast<std::uint32_t>(hr));
        return nullptr;
    }
    CLayer* layer = FindLayer(layer_name);
    if (!layer)
        return nullptr;
    layer->position[0] = layer->base_position[0] = point[0];
    layer->position[1] = layer->base_position[1] = point[1];
    layer->scale[0] = layer->scale[1] = scale;
    layer->base_scale = static_cast<float>(Shell.ScreenScale);
    layer->stand_position = stand_position;
    layer->flags |= D3DPlane::kTransformChanged;
    if (!fade_in.empty())
        SetLayerItems(layer, fade_in, 0);
    return layer;
}

void ClearStands(double fade) {
    FadeOutScreen(fade);
    RemoveEntriesOfKind(1);
}

// A negative time asks for the default of 0.3 seconds, but switched-off effects, a replay or
// skipping come first and give 0.
double StandFade(double seconds) {
    if (!Settings.AdvEffectEnable || Choices().Replaying() || Scenario().Modes().skip_now)
        return 0.0;
    return seconds < 0.0 ? 0.3 : seconds;
}

CLayer* ScriptStand(std::u16string_view file, std::int32_t position, std::int32_t curve,
                    double fade) {
    const std::u16string text(file.substr(0, 259));
    fade = StandFade(fade);
    // An empty name clears every stand with position 1; with 2 to 10 ShowStand removes just the
    // stand at that place.
    if (text.empty() && position == 1) {
        ClearStands(fade);
        return nullptr;
    }
    CLayer* layer = ShowStand(text, position, curve, fade, text);
    ScenarioLayers().current_layer_name = text;
    return layer;
}

void ScriptFace(const char16_t* name) {
    SetFace(name);
}

void SetSpeakerName(std::u16string_view shown) {
    MessageSlot& slot = Scenario().Current();
    slot.speaker = std::u16string(shown);
    slot.page_counter = -1;
    if (slot.layers.texture)
        ClearMessageTexture(slot.layers);
    SetFace(nullptr);
}

void ScriptName(std::u16string_view name) {
    std::u16string shown;
    if (!name.empty() && name[0] == u'#') {
        std::int32_t n = 0;
        std::size_t i = 1;
        const bool negative = i < name.size() && name[i] == u'-';
        if (negative)
            ++i;
        // Digits are ignored once n exceeds 100000000, so it ends at 1000000009 at most and does
        // not overflow. "#-12" asks for word -12, and a bare "#" for word 0.
        for (; i < name.size() && IsDigit(name[i]); ++i)
            n = n > 100000000 ? n : n * 10 + (name[i] - u'0');
        shown = GetGlobalWord(negative ? -n : n);
    } else if (name.empty() || name[0] != u'*') {
        // A name beginning with '*' is no name: the history entry's name is
        // cleared too.
        shown = std::u16string(name);
    }
    SetSpeakerName(shown);
}

void ScriptL2dStand(std::u16string_view model, std::int32_t position, double fade) {
    if (model.empty() && position == 1) {
        FadeOutScreen(StandFade(fade));
        RemoveEntriesOfKind(3);
        return;
    }
    // No layer is made here, yet the model's name becomes the current layer name.
    LogMissingPortraitLibrary(u"_l2d_stand");
    ScenarioLayers().current_layer_name = std::u16string(model);
}
