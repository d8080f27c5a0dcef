#pragma once

// The scenario's layers: every picture, colour field, screen capture and
// animated sprite that the scenario shows apart from its message window.
// Each sits in one entry of the layer list, drawn in list order after a
// stable sort (ascending priority; of two layers of equal priority, the one
// further right is drawn first, below the other). Each layer and sprite
// carries a small animation program (`LayerItem`s), a layer may follow a
// named page animation, and a transition draws a layer's next change as a
// wipe through a grey rule picture.
//
// The list and the names below live in the scenario's layer state
// (`ScenarioLayers()`), on the user-interface thread.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/ref.h"
#include "device/sprite/sprite.h"
#include "device/texture/d3d_plane.h"

class D3DEffect;
class D3DTexture;
struct ScenarioEffectStep;

// One step of a layer or sprite program. Kinds: 1 centre, 2 position to,
// 3 position by, 4 alpha, 5 zoom, 6 rotation, 8 shake, 9 mode or blend,
// 10 stop, 11 sprite animation, 12 rewind, 13 priority, 14 texture scroll,
// 15 sound, 16 colour, 17 label, 18 voice; 0 and 7 do nothing.
struct LayerItem {
    static constexpr std::uint32_t kActive = 0x1;
    static constexpr std::uint32_t kBlocking = 0x2;

    LayerItem() = default;
    // Active; a `duration` above 0 makes the item blocking; a negative one is
    // used as its magnitude, not blocking.
    LayerItem(std::int32_t kind, std::int32_t curve, double duration, float a, float b);
    LayerItem(std::int32_t kind, std::int32_t a, double duration);
    // A queued `_effect` step as it stands (its flags, values and colour).
    explicit LayerItem(const ScenarioEffectStep& step);

    std::uint32_t state = kActive;
    std::int32_t kind = 0;
    float a = 0.0f;
    float b = 0.0f;
    std::uint32_t colour = 0;  // kind 16
    double duration = 0.0;     // seconds, never negative
    std::int32_t curve = 0;
    std::u16string text;
    float start[2] = {0.0f, 0.0f};  // captured when the item starts
    std::uint32_t start_colour = 0;
    bool started = false;
    double elapsed = 0.0;

    bool Active() const { return (state & kActive) != 0; }
    bool Blocking() const { return (state & kBlocking) != 0; }
    // Not started, elapsed 0.
    void ResetProgress() {
        started = false;
        elapsed = 0.0;
    }
};

// One step of a named layer animation (`_setanime`).
struct LayerAnimeStep {
    enum Kind : std::int32_t { kPage = 0, kWait = 1, kAction = 2 };
    Kind kind = kPage;
    double duration = 0.1;  // seconds
    std::int32_t page = 0;
    double minimum = 0.0;  // wait steps, seconds
    double maximum = 0.0;
    std::vector<std::string> names;  // action steps
};

// A picture, colour field or capture: a plane with its program, tiling,
// shake, texture scroll, copy-of-screen mode, system-memory copy and named
// page animations.
class CLayer : public D3DPlane {
public:
    CLayer();
    ~CLayer() override;

    std::vector<LayerItem> items;
    float repeat[2] = {1.0f, 1.0f};
    float shake[2] = {0.0f, 0.0f};          // amplitude in pixels
    float base_position[2] = {0.0f, 0.0f};  // where shaking returns to
    double shake_clock = 0.0;
    float scroll[2] = {0.0f, 0.0f};  // texture coordinates per second
    // Above 0 asks the drawing to fit the second texture set to the rule
    // texture; -1 once it did.
    std::int32_t rebuild_request = 0;
    // 0 and 1 draw the plane; 2 and above copy the screen under the layer.
    std::int32_t mode = 0;
    float size[2] = {0.0f, 0.0f};  // colour and copy layers, pixels
    Ref<D3DTexture> system_copy;   // uploaded into the texture when drawn
    bool upload_pending = false;
    bool upload_failed = false;
    std::map<std::string, std::vector<LayerAnimeStep>> animations;
    std::string anime;  // the animation played; empty: none
    std::int32_t anime_page = -1;
    double anime_clock = 0.0;
    std::vector<LayerAnimeStep> anime_steps;  // the copy being played
    std::int32_t stand_position = 0;
    float base_scale = 1.0f;
    bool transition_ready = false;
    // A layer that stands for a clickable link: 3.0 while pointed at, 0.5
    // otherwise (script/scenario_links.h).
    float highlight[2] = {0.5f, 0.5f};
};

// A sprite on its own layer entry, with its program and shake.
class CSprite : public ISprite {
public:
    CSprite() = default;
    ~CSprite() override = default;

    std::u16string name;
    std::vector<LayerItem> items;
    float base_position[2] = {0.0f, 0.0f};
    float shake[2] = {0.0f, 0.0f};
    double shake_clock = 0.0;
};

struct LayerEntry {
    LayerEntry();
    ~LayerEntry();
    LayerEntry(LayerEntry&&) noexcept;
    LayerEntry& operator=(LayerEntry&&) noexcept;

    std::int32_t kind = 0;  // 0 picture or colour, 1 stand, 2 sprite
    std::int32_t priority = 0;
    std::u16string name;  // compared without regard to case
    Ref<CLayer> layer;
    std::unique_ptr<CSprite> sprite;
    std::uint8_t flags = 0;
    bool thumbnail = true;  // drawn into save thumbnails
    // The transition: effect and technique, rule texture, smoothing (below
    // 0: no rule texture is applied) and time.
    Ref<D3DEffect> effect;
    const char* technique = nullptr;
    Ref<D3DTexture> rule;
    float smooth = -1.0f;
    float transition_time = 0.0f;
};

// The scenario's layer state.
struct ScenarioLayerState {
    std::list<LayerEntry> entries;
    // The name of the last layer a command made or chose (`_layer`,
    // `_capture`, `_sprite`, `_l2d_layer`): the default layer of the commands
    // given an empty name.
    std::u16string current_layer_name;
    // The capture refresh (`_capture` with an interval).
    std::u16string refresh_target;
    double refresh_interval = 0.0;
    double refresh_accumulator = 0.0;
    std::int32_t sprite_counter = 0;  // of the names "sp%04d"
};

ScenarioLayerState& ScenarioLayers();

// Lookups (names without regard to case).
// Whether two layer names are equal as the lookups compare them (ASCII
// letters without regard to case).
bool SameLayerName(std::u16string_view a, std::u16string_view b);
CLayer* FindLayer(std::u16string_view name);
CSprite* FindSprite(std::u16string_view name);
LayerEntry* FindLayerEntry(std::u16string_view name);
LayerEntry* FindLayerEntryByPrefix(std::u16string_view prefix);
LayerEntry* FindLayerEntryByLayer(const CLayer* layer);
// The name, or the default layer name when it is empty.
std::u16string LayerNameOrDefault(std::u16string_view name);

// Null removes every entry; "*X" every entry not named X; any other name
// the entries of that name.
void RemoveLayers(const char16_t* name);
// Sorts the list into drawing order.
void SortLayers();

HRESULT CreateColorLayer(std::u16string_view name, std::uint32_t colour, std::int32_t priority,
                         float width, float height);
// `file` is a path, or "#NAME" to copy layer NAME.
HRESULT CreatePictureLayer(std::int32_t kind, std::u16string_view name, std::u16string_view file,
                           std::int32_t priority, float repeat_x, float repeat_y, bool system_copy);
// `file` is a sprite name, or "#NAME" to copy the sprite of entry NAME.
CSprite* CreateSpriteLayer(std::u16string_view name, std::u16string_view file);

// Mode 0 replaces the items, 1 puts the given ones first, 2 appends them;
// `items` is emptied.
void SetLayerItems(CLayer* layer, std::vector<LayerItem>& items, std::int32_t mode);
void AddLayerItems(CLayer* layer, std::vector<LayerItem>& items, std::int32_t mode);

// The device-reset callback: uploads every layer's system copy again.
void RestoreLayerTextures();

// `_layer`: an empty file makes a colour field, "#NAME" a copy, anything
// else a picture. Width and height (or the repeat factors) below 0 take
// their defaults.
HRESULT ScriptLayer(std::u16string_view name, std::u16string_view file, std::int32_t alpha,
                    std::int32_t red, std::int32_t green, std::int32_t blue, std::int32_t priority,
                    double width, double height);
// The largest side of a colour layer that `_layer` makes, in pixels.
inline constexpr double kMaxColourLayerSide = 16384.0;
// `_clear`: null removes every layer and sets the background colour to
// opaque black.
void ScriptClear(const char16_t* name);
// `_rename`: the first entry whose name begins with `old_name` takes
// `new_name`, which becomes the default layer name.
void ScriptRename(std::u16string_view old_name, std::u16string_view new_name);
// `_block_thumbnail`: the first entry whose name begins with `name` (empty:
// the default layer name) is left out of save thumbnails when `block`; its
// whole name becomes the default layer name.
void ScriptBlockThumbnail(std::u16string_view name, bool block);
// `_priority`: the first entry whose name begins with `name` takes a
// `priority` of 0 or more (a negative one changes nothing); `name` as written
// becomes the default layer name.
void ScriptPriority(std::u16string_view name, std::int32_t priority);

// --- Programs -------------------------------------------------------------

// The progress of `item` after `dt` more seconds, 0..1; `skip` is the skip
// state of this frame.
double EvaluateItem(LayerItem& item, double dt, bool skip);
// False when a stop item was reached.
bool RunLayerProgram(CLayer& layer, double dt);
bool RunSpriteProgram(CSprite& sprite, double dt);
// Runs every entry's program once; entries whose program stopped go.
void RunLayerPrograms(double dt);
// `_skip`: fast-forwards the effects, the mode below and the programs.
void ScriptSkip(double seconds);
// `_effect` kind 0: commits the pending steps to the first entry whose name
// begins with `name` (empty: the default layer name). Mode 0 replaces the
// entry's program, 1 puts the steps first, 2 appends them; any other mode
// discards them. The program then runs once; a stop step removes the layers
// of the entry's name. The pending steps are emptied in every case.
void StartLayerAnimation(std::u16string_view name, std::int32_t mode);

// --- Drawing --------------------------------------------------------------

// Draws the frame's scenario; `scale` multiplies the game screen rectangle of
// the background clear.
void DrawScenarioLayers(double scale);
// A new layer `name` (null: "BG") from the back buffer or the texture of
// layer `source`, scaled by `scale`, replacing the layers of that name (null:
// every layer). 1 when the source layer is missing.
HRESULT CaptureScreenLayer(const char16_t* name, const char16_t* source, std::int32_t priority,
                           double scale);
HRESULT CopyBackBufferToLayer(CLayer* layer);
// `_capture`: a negative priority is 1; an `interval` above 0 sets the
// capture refresh.
HRESULT ScriptCapture(const char16_t* name, const char16_t* source, std::int32_t priority,
                      double scale, double interval);
// The capture refresh: copies the screen into its layer once per interval.
void RunPeriodicLayerStep();
// `FADE`: the screen as it is now fades out over `seconds` above whatever is
// built below it. False when the capture failed.
bool FadeOutScreen(double seconds);

// --- Transitions, sprites, animations, patches ----------------------------

void ScriptTrans(std::u16string_view layer, std::u16string_view rule, double seconds);
void ScriptSprite(std::u16string_view file, std::u16string_view name, double x, double y,
                  std::string_view animation, bool loop);
void ScriptSetAnime(std::u16string_view layer, std::string_view animation,
                    std::u16string_view steps);
void ScriptPlayAnime(std::string_view animation, CLayer* layer);
// Reads a step text into `steps` (appending). The longest animation is
// capped at kMaxAnimeSteps steps.
inline constexpr std::size_t kMaxAnimeSteps = 65536;
void ParseAnimeSteps(std::u16string_view text, std::vector<LayerAnimeStep>& steps);
// The named animation's per-frame run at the start of a layer's program.
void RunLayerAnime(CLayer& layer, double dt);

void ScriptPatch(std::u16string_view file, std::u16string_view layer, std::int32_t x,
                 std::int32_t y);
std::int32_t ScriptPreloadAnimePage(std::u16string_view file, std::u16string_view layer,
                                    std::int32_t x, std::int32_t y);
void ScriptApplyAnimePage(std::int32_t index, CLayer* layer);
void ScriptL2dLayer(std::u16string_view model, std::u16string_view layer);
// The line a portrait command ("_l2d_layer", "_l2d_stand") logs for the
// absent portrait library, written in the thread's ANSI code page while
// logging is on.
void LogMissingPortraitLibrary(std::u16string_view command);
// The picture path of the patch commands: "..\NAME" is NAME, anything else
// "visual\NAME".
std::u16string PatchPicturePath(std::u16string_view file);
// The marker file written while a paste runs.
std::u16string PasteMarkerPath();
// Writes the marker (the 32-bit value 1, written through), lets the device
// evict its managed resources, runs `paste`, yields the processor once and
// deletes the marker.
void RunWithPasteMarker(const std::function<void()>& paste);

// The layer port's implementation, the layers' device-reset callback and the
// transition effect; InstallScenario installs them.
void InstallScenarioLayers();
// Registers the program of the "transition" effect file.
void RegisterTransitionEffect();
