// The layer commands beside `_layer`: transitions (`_trans`), sprites
// (`_sprite`), named page animations (`_setanime`, `_playanime` and their
// per-frame run), picture patches and animation pages, and `_l2d_layer`.

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "app/settings.h"
#include "app/shell_state.h"
#include "base/files/file_kinds.h"
#include "base/lock.h"
#include "base/log.h"
#include "base/math/random.h"
#include "base/store/save_file.h"
#include "base/trans_code.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/d3dx_effect.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/format.h"
#include "script/layers/layer_local.h"
#include "script/layers/scenario_layers.h"
#include "script/state/scenario_effects.h"
#include "script/state/system_window_port.h"

namespace {

// UTF-16 to UTF-8 for the narrow names of animations and actions; an
// unpaired surrogate becomes U+FFFD.
std::string Narrow(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits above the 0x10000 base: D83D DE00 gives 0xF400 + 0x200 +
            // 0x10000 = 0x1F600, written below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// False as well while no application object exists, so callers need no check of their own.
bool ShadersUsable() {
    const D3DApplication* app = g_D3DApplication;
    return D3D_ShaderEnableSetting != 0 && app &&
           app->caps.PixelShaderVersion >= D3DPS_VERSION(2, 0);
}

// The step text reader. Digit runs are read in 64 bits and saturate, so a
// run of any length gives a number in range.
class StepReader {
public:
    // Keeps only a view, so the text must outlive the reader. Peek and Take fold ASCII letters to
    // lower case and give 0 at the end, while Name returns the text in its original case.
    explicit StepReader(std::u16string_view text) : text_(text) {}

    bool Done() const { return at_ >= text_.size(); }
    char16_t Peek() const { return Done() ? u'\0' : Lower(text_[at_]); }
    char16_t Take() { return Done() ? u'\0' : Lower(text_[at_++]); }
    // A digit run, or false (nothing taken) when none follows.
    bool Number(std::int64_t& out) {
        if (Done() || text_[at_] < u'0' || text_[at_] > u'9')
            return false;
        std::int64_t n = 0;
        while (!Done() && text_[at_] >= u'0' && text_[at_] <= u'9') {
            const int digit = text_[at_++] - u'0';
            // The test asks whether n * 10 + digit would pass the limit without computing it.
            // After 922337203685477580 a 7 gives exactly the limit, and an 8 saturates. Once
            // there, further digits leave the value at the limit.
            n = n > (kLimit - digit) / 10 ? kLimit : n * 10 + digit;
        }
        out = n;
        return true;
    }
    // The text up to "," or "]" (not taken).
    std::u16string_view Name() {
        // The result may be empty. The separator stays in place so that the caller's Take can tell
        // "," from the end of the list.
        const std::size_t start = at_;
        while (!Done() && text_[at_] != u',' && text_[at_] != u']')
            ++at_;
        return text_.substr(start, at_ - start);
    }

private:
    static constexpr std::int64_t kLimit = 0x7FFFFFFFFFFFFFFFll;
    static char16_t Lower(char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    }
    std::u16string_view text_;
    std::size_t at_ = 0;
};

// Only the upper bound needs a clamp, because Number reads no sign: 3000000000 becomes 2147483647.
std::int32_t ToPage(std::int64_t n) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(n, 0x7FFFFFFF));
}

// Appends `step` unless the animation is full; false (logged once per text)
// when it is.
bool Append(std::vector<LayerAnimeStep>& steps, LayerAnimeStep step, bool& warned) {
    // The limit counts the whole vector, including steps that earlier texts added to the same
    // animation.
    if (steps.size() >= kMaxAnimeSteps) {
        if (!warned)
            LogPrintfW(u"_setanime: an animation holds at most %d steps; the rest is left out",
                       static_cast<std::int32_t>(kMaxAnimeSteps));
        warned = true;
        return false;
    }
    steps.push_back(std::move(step));
    return true;
}

// Looks back past waits and actions, also into steps that were there before the current text. The
// pointer is valid only until the next step is appended.
const LayerAnimeStep* LastPage(const std::vector<LayerAnimeStep>& steps) {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (it->kind == LayerAnimeStep::kPage)
            return &*it;
    return nullptr;
}

// Prefers the system-memory copy when the layer has one; whoever draws into it must set
// `upload_pending`. Null when the layer has neither.
D3DTexture* PasteTarget(CLayer& layer) {
    return layer.system_copy ? layer.system_copy.get() : layer.texture.get();
}

// The limit looks at the position alone, not at the picture's size: (511, 511) passes and (512, 0)
// is refused.
bool PasteAllowed(std::int32_t x, std::int32_t y) {
    return Settings.LimitDifferenceCG == 0 || (x < 512 && y < 512);
}

}  // namespace

// The marker file exists exactly around the paste, so a process that dies inside `paste` leaves it
// on disk. Calls must not be nested: the path is fixed, and the inner call would delete the outer
// one's marker.
void RunWithPasteMarker(const std::function<void()>& paste) {
    const std::u16string marker = PasteMarkerPath();
    const std::int32_t one = 1;
    SaveBuffer(marker, &one, sizeof one, true);
    // Direct3D drops its video-memory copies of managed resources here, which frees room before
    // the paste; they are loaded again from system memory when used.
    if (gfx::Device* d = layer_detail::Device())
        d->EvictManagedResources();
    paste();
    sched_yield();  // a zero-length sleep
    platform::delete_file(marker);
}

// "..\face\a.png" gives "face\a.png", and "a.png" gives "visual\a.png". Only one leading "..\" is
// removed.
std::u16string PatchPicturePath(std::u16string_view file) {
    if (file.substr(0, 3) == u"..\\")
        return std::u16string(file.substr(3));
    return u"visual\\" + std::u16string(file);
}

std::u16string PasteMarkerPath() {
    return CreateWriteFileName(GetWriteKindTable(), 0, u"LimitDifferenceCGCheck.dat");
}

void ScriptTrans(std::u16string_view layer, std::u16string_view rule, double seconds) {
    LayerEntry* entry = FindLayerEntry(LayerNameOrDefault(layer));
    if (!entry)
        return;
    // The effect is needed only for a rule transition that takes time. In the other cases a kept
    // effect is released, together with its technique.
    if (!rule.empty() && seconds > 0.0 && ShadersUsable()) {
        if (!entry->effect) {
            const char16_t* path = CreateFileName(GetReadKindTable(), 12, u"transition");
            const std::u16string p = path ? path : u"";
            // A found effect belongs to someone else, so a reference is added before `adopt` takes
            // it over. A created one already comes with its reference, and adding another would
            // keep it alive for good.
            if (D3DEffect* loaded = D3D_FindEffect(p.c_str())) {
                loaded->AddRef();
                entry->effect = Ref<D3DEffect>::adopt(loaded);
            } else {
                D3DEffect* made = nullptr;
                if (SUCCEEDED(D3D_CreateEffect(&made, p.c_str())))
                    entry->effect = Ref<D3DEffect>::adopt(made);
            }
        }
        // The technique handle belongs to the effect, so it is cleared first and stays null when
        // the effect could not be loaded.
        entry->technique = nullptr;
        if (entry->effect && entry->effect->effect)
            entry->technique = entry->effect->effect->GetTechniqueByName("universal");
    } else {
        entry->effect.reset();
        entry->technique = nullptr;
    }
    // Released before the load, so a rule that fails to load does not leave the previous one in
    // use. The rule picture is loaded even without shaders or with a time of 0.
    entry->rule.reset();
    if (!rule.empty()) {
        const std::u16string name = u"trans\\" + std::u16string(rule);
        const char16_t* path = CreateFileName(GetReadKindTable(), 17, name.c_str());
        if (path && *path &&
            SUCCEEDED(
                D3D_LoadTexture(path, entry->rule.out(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)) &&
            entry->rule && entry->layer) {
            // The transition reads the rule through a second texture set.
            entry->layer->ConvertToTex2();
            entry->layer->rebuild_request = 1;
            entry->layer->transition_ready = true;
        }
    }
    // Stored in every case that reaches this point, also when the rule picture failed to load.
    entry->transition_time = static_cast<float>(seconds);
}

void ScriptSprite(std::u16string_view file, std::u16string_view name_in, double x, double y,
                  std::string_view animation, bool loop) {
    std::u16string upper(file);
    for (char16_t& c : upper)
        c = layer_detail::Fold(c);
    ScenarioLayerState& state = ScenarioLayers();
    std::u16string name(name_in);
    // The counter moves only for unnamed sprites: at 7 the name is "sp0007", and the next unnamed
    // one is "sp0008".
    if (name.empty()) {
        name = platform::format(u"sp%04d", state.sprite_counter++);
    }
    if (CSprite* sprite = CreateSpriteLayer(name, upper)) {
        const double scale = Shell.ScreenScale;
        // Positions are fractions of a 1280 x 720 picture. With x = 0.5, a scale of 1.5 and a
        // content edge at 100, the result is 640 * 1.5 + 100 = 1060; the edge itself is not
        // scaled.
        sprite->position.x = static_cast<float>(x * 1280.0 * scale + Shell.ContentRect.left);
        sprite->position.y = static_cast<float>(y * 720.0 * scale + Shell.ContentRect.top);
        sprite->base_position[0] = sprite->position.x;
        sprite->base_position[1] = sprite->position.y;
        // The copy supplies the terminating zero that a string_view need not have.
        if (!animation.empty())
            sprite->SetAnimation(std::string(animation).c_str(), loop ? 24u : 8u, 0.0);
    }
    // Set even when no sprite could be created.
    state.current_layer_name = name;
}

void ParseAnimeSteps(std::u16string_view text, std::vector<LayerAnimeStep>& steps) {
    StepReader r(text);
    // These values last across commands: a page time holds until the next "s", and a "w" without a
    // number repeats the previous wait.
    double time = 0.1;
    double wait_min = 0.0;
    double wait_max = 0.0;
    bool warned = false;
    while (!r.Done()) {
        const char16_t c = r.Take();
        std::int64_t n = 0;
        if (c == u's') {
            if (r.Number(n))
                time = static_cast<double>(n) / 1000.0;
        } else if (c == u'p') {
            for (;;) {
                if (r.Number(n)) {
                    LayerAnimeStep step;
                    step.duration = time;
                    step.page = ToPage(n);
                    if (!Append(steps, step, warned))
                        return;
                }
                if (r.Peek() == u'-') {
                    r.Take();
                    std::int64_t m = 0;
                    // A range with no page before it has nothing to count from.
                    const LayerAnimeStep* last = LastPage(steps);
                    // Number stands first in the condition so that the digits are consumed even
                    // when there is no page to count from.
                    if (r.Number(m) && last) {
                        const std::int64_t to = ToPage(m);
                        // Copied before the loop, because Append may move the vector's storage and
                        // leave `last` dangling.
                        std::int64_t page = last->page;
                        const std::int64_t dir = to >= page ? 1 : -1;
                        // The start page is already a step, so counting begins with its neighbour:
                        // "p5-3" adds 4 and 3 after 5. A huge range ends when Append reports the
                        // animation full.
                        while (page != to) {
                            page += dir;
                            LayerAnimeStep step;
                            step.duration = time;
                            step.page = static_cast<std::int32_t>(page);
                            if (!Append(steps, step, warned))
                                return;
                        }
                    }
                }
                if (r.Peek() != u',')
                    break;
                r.Take();
            }
        } else if (c == u'w') {
            std::int64_t a = 0;
            if (r.Number(a)) {
                // Both bounds are set at once, so "w200" is a fixed wait and "w200-" without a
                // second number stays one.
                wait_min = wait_max = static_cast<double>(a) / 1000.0;
                std::int64_t b = 0;
                if (r.Peek() == u'-') {
                    r.Take();
                    if (r.Number(b))
                        wait_max = static_cast<double>(b) / 1000.0;
                }
            }
            LayerAnimeStep step;
            step.kind = LayerAnimeStep::kWait;
            step.minimum = wait_min;
            step.maximum = wait_max;
            // The middle value stands in until ScriptPlayAnime draws a length between the bounds.
            step.duration = (wait_min + wait_max) / 2.0;
            if (!Append(steps, step, warned))
                return;
        } else if (c == u'a') {
            if (r.Peek() != u'[')
                continue;
            r.Take();
            std::vector<std::string> names;
            for (;;) {
                const std::u16string_view name = r.Name();
                if (!name.empty())
                    names.push_back(Narrow(name));
                // Anything but a comma ends the list, the end of the text included, so a list
                // without its closing bracket still counts.
                const char16_t end = r.Take();
                if (end != u',')
                    break;
            }
            // "a[]" adds nothing: an action step without names could not
            // choose one.
            if (names.empty())
                continue;
            // Neighbouring lists join into one choice: "a[x]a[y]" equals "a[x,y]". No step is
            // added, so the step limit plays no part.
            if (!steps.empty() && steps.back().kind == LayerAnimeStep::kAction &&
                !steps.back().names.empty()) {
                auto& to = steps.back().names;
                to.insert(to.end(), names.begin(), names.end());
            } else {
                LayerAnimeStep step;
                step.kind = LayerAnimeStep::kAction;
                step.duration = 0.1;
                step.names = std::move(names);
                if (!Append(steps, step, warned))
                    return;
            }
        }
    }
}

// A second call with the same name extends the animation instead of replacing it. A playback
// already running walks its own copy and is not affected.
void ScriptSetAnime(std::u16string_view layer, std::string_view animation,
                    std::u16string_view steps) {
    CLayer* target = FindLayer(LayerNameOrDefault(layer));
    if (!target)
        return;
    ParseAnimeSteps(steps, target->animations[std::string(animation)]);
}

void ScriptPlayAnime(std::string_view animation, CLayer* layer) {
    if (!layer)
        return;
    layer->anime = animation;
    // Page numbers from step texts are not negative, so -1 makes the first page step count as a
    // change and be applied.
    layer->anime_page = -1;
    layer->anime_clock = 0.0;
    layer->anime_steps.clear();
    const auto it = layer->animations.find(std::string(animation));
    // An unknown name leaves the layer with no steps, which ends any animation that was running.
    if (it == layer->animations.end())
        return;
    // Wait lengths are drawn in a copy, so every start gets new ones while the stored animation
    // keeps its bounds.
    std::vector<LayerAnimeStep> copy = it->second;
    for (LayerAnimeStep& step : copy)
        if (step.kind == LayerAnimeStep::kWait)
            step.duration = Effects().random_real_range(step.minimum, step.maximum);
    layer->anime_steps = std::move(copy);
}

// Runs only the step under the clock; a large `dt` passes over the steps between. The clock stops
// at the total, so the last step stays selected. An animation repeats when it ends in an action
// naming itself: ScriptPlayAnime then sets the clock back to 0.
void RunLayerAnime(CLayer& layer, double dt) {
    double total = 0.0;
    for (const LayerAnimeStep& step : layer.anime_steps)
        total += step.duration;
    const double clock = layer.anime_clock + dt;
    layer.anime_clock = std::isfinite(clock) ? std::clamp(clock, 0.0, total) : total;
    double start = 0.0;
    for (std::size_t i = 0; i < layer.anime_steps.size(); ++i) {
        const LayerAnimeStep& step = layer.anime_steps[i];
        // Both ends belong to a step, and the earlier one wins on a shared border. `start` adds up
        // in the same order as `total`, so a clock resting at the total still falls within the
        // last step.
        if (layer.anime_clock < start || layer.anime_clock > start + step.duration) {
            start += step.duration;
            continue;
        }
        if (step.kind == LayerAnimeStep::kPage) {
            // Avoids a paste on every frame. The number is stored before the page is applied, so a
            // page that is refused is not tried again each frame.
            if (step.page != layer.anime_page) {
                layer.anime_page = step.page;
                ScriptApplyAnimePage(step.page, &layer);
            }
        } else if (step.kind == LayerAnimeStep::kAction && !step.names.empty()) {
            // The unsigned value keeps the remainder a valid index even for a negative draw: -1
            // becomes 4294967295, which gives 0 with three names.
            const auto roll = static_cast<std::uint32_t>(RandomRange({0, -1}));
            // Must be a copy: ScriptPlayAnime clears the steps that own this string while still
            // using the name.
            const std::string name = step.names[roll % step.names.size()];
            ScriptPlayAnime(name, &layer);  // replaces the steps being walked
        }
        return;
    }
}

void ScriptPatch(std::u16string_view file, std::u16string_view layer, std::int32_t x,
                 std::int32_t y) {
    // Done before the checks, so it happens even when the paste is then refused.
    SystemWindows().SetMeFlag(file);
    const std::u16string picture = PatchPicturePath(file);
    const char16_t* found = CreateFileName(GetReadKindTable(), 17, picture.c_str());
    const std::u16string path = found ? found : u"";
    CLayer* target = FindLayer(LayerNameOrDefault(layer));
    if (!PasteAllowed(x, y) || !target || !PasteTarget(*target))
        return;
    RunWithPasteMarker([&] {
        D3DTexture* texture = PasteTarget(*target);
        // Only a successful draw into the system copy needs an upload; a draw into the texture
        // itself is already in place.
        if (SUCCEEDED(texture->LoadFileAt(path.c_str(), x, y)) && target->system_copy)
            target->upload_pending = true;
    });
}

std::int32_t ScriptPreloadAnimePage(std::u16string_view file, std::u16string_view layer,
                                    std::int32_t x, std::int32_t y) {
    const std::u16string picture = PatchPicturePath(file);
    const char16_t* found = CreateFileName(GetReadKindTable(), 17, picture.c_str());
    const std::u16string path = found ? found : u"";
    CLayer* target = FindLayer(LayerNameOrDefault(layer));
    if (!target)
        return -1;
    D3DTexture* texture = PasteTarget(*target);
    if (!texture)
        return -1;
    texture->DecodeAnimationPage(path.c_str(), x, y);
    // The last index of the list that page numbers in step texts refer to, or -1 when that list is
    // empty.
    return static_cast<std::int32_t>(texture->animation_pages.size()) - 1;
}

void ScriptApplyAnimePage(std::int32_t index, CLayer* layer) {
    if (!layer)
        return;
    D3DTexture* texture = PasteTarget(*layer);
    // Step texts may name pages that do not exist; those are ignored without a log line.
    if (!texture || index < 0 || static_cast<std::size_t>(index) >= texture->animation_pages.size())
        return;
    const D3DAnimationPage& page = texture->animation_pages[static_cast<std::size_t>(index)];
    if (!PasteAllowed(page.x, page.y))
        return;
    RunWithPasteMarker([&] {
        HRESULT hr;
        {
            // The lock covers only the work on the texture and is released before
            // RunWithPasteMarker deletes the marker file.
            CCriticalSectionScope lock(D3DResourceLock);
            hr = texture->ApplyAnimationPage(static_cast<std::size_t>(index));
        }
        if (SUCCEEDED(hr) && layer->system_copy)
            layer->upload_pending = true;
    });
}

// Loads no model: it logs the command as unavailable and makes the layer current, "BG" when none
// is given. A name starting with "#" is not passed to SetMeFlag.
void ScriptL2dLayer(std::u16string_view model, std::u16string_view layer) {
    if (model.empty() || model[0] != u'#') {
        SystemWindows().SetMeFlag(model);
    }
    LogMissingPortraitLibrary(u"_l2d_layer");
    ScenarioLayers().current_layer_name =
        layer.empty() ? std::u16string(u"BG") : std::u16string(layer);
}

void LogMissingPortraitLibrary(std::u16string_view command) {
    // Leaves early so that the text is not built and converted when logging is off.
    if (LogEnabled.load() == 0)
        return;
    std::u16string line = u"エラー：Live2がリンクされていないため ";
    line += command;
    line += u" は未実装です。";
    // Characters the code page lacks become its default character.
    const std::string bytes =
        platform::from_utf16(TRANS_CODE::GetThreadAnsiCodePage(), line).value_or(std::string());
    LogLineA(bytes.c_str());
}
