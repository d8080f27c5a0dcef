// The layer list: entries, lookups, removal, the layers that `_layer` makes
// (colour fields, pictures, copies), sprite layers, program hand-over and
// the upload of system copies after a device reset.

#include "script/layers/scenario_layers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "app/shell_state.h"
#include "base/files/file_kinds.h"
#include "base/hresult.h"
#include "base/log.h"
#include "base/math/math_helpers.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3d_texture.h"
#include "script/layers/layer_local.h"
#include "script/state/scenario_state.h"
#include "script/state/system_window_port.h"

// `state` begins as kActive through its default initialiser, so the blocking bit is added to an
// active item. A duration of 0.5 is stored as 0.5 and blocks, -0.5 is stored as 0.5 without
// blocking, and 0 does not block.
LayerItem::LayerItem(std::int32_t k, std::int32_t c, double d, float va, float vb)
    : kind(k), a(va), b(vb), curve(c) {
    if (d > 0.0)
        state |= kBlocking;
    duration = d < 0.0 ? -d : d;
}

// Delegates with curve 0 and no second value, so the sign rule for the duration is applied in one
// place.
LayerItem::LayerItem(std::int32_t k, std::int32_t va, double d)
    : LayerItem(k, 0, d, static_cast<float>(va), 0.0f) {}

// The flags replace the default state, so this item is active or blocking only if the step says
// so. Unlike in the constructors above, the sign of the duration decides nothing here and only its
// magnitude is kept.
LayerItem::LayerItem(const ScenarioEffectStep& step)
    : state(step.flags),
      kind(step.kind),
      a(step.values[0]),
      b(step.values[1]),
      colour(step.colour),
      duration(step.duration < 0.0 ? -step.duration : step.duration),
      curve(step.curve),
      text(step.name) {}

// The header only forward-declares D3DTexture and D3DEffect. The special members of CLayer and
// LayerEntry are therefore defined here, where both classes' headers are included.
CLayer::CLayer() = default;
CLayer::~CLayer() = default;

LayerEntry::LayerEntry() = default;
LayerEntry::~LayerEntry() = default;
// Entries can be moved but not copied: the declared move operations suppress the copies, and the
// sprite has a single owner.
LayerEntry::LayerEntry(LayerEntry&&) noexcept = default;
LayerEntry& LayerEntry::operator=(LayerEntry&&) noexcept = default;

// The state is made on the first call and belongs to the scenario, which frees it through the
// stored deleter. The returned reference must not be kept beyond the scenario's layer state.
ScenarioLayerState& ScenarioLayers() {
    ScenarioState& s = Scenario();
    if (!s.layer_state) {
        s.layer_state = {new ScenarioLayerState(), [](ScenarioLayerState* state) { delete state; }};
    }
    return *s.layer_state;
}

namespace layer_detail {

// Folds ASCII letters only, by a fixed offset, so name matching does not depend on the locale; an
// accented letter matches only itself.
char16_t Fold(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}

gfx::Device* Device() {
    return D3D_CurrentDevice();
}

// One vertex takes 28 bytes: x, y, 0 and 1 in bytes 0 to 15, the colour in 16 to 19, u and v in 20
// to 27. This must agree with kFvfTex1 and with the stride that MakeQuad uses. The bytes are
// copied because `out` has no guaranteed alignment.
void WriteVertex(std::uint8_t* out, float x, float y, std::uint32_t colour, float u, float v) {
    const float fields[4] = {x, y, 0.0f, 1.0f};
    std::memcpy(out, fields, 16);
    std::memcpy(out + 16, &colour, 4);
    const float uv[2] = {u, v};
    std::memcpy(out + 20, uv, 8);
}

HRESULT MakeQuad(CLayer& layer, float width, float height, std::uint32_t colour, float u, float v) {
    // Pre-transformed pixel centres lie on integers: the quad's edges lie
    // half a pixel before them, so that a picture drawn 1:1 samples each
    // texel at its centre (at the texel's edge the point filter picks either
    // neighbour, doubling some columns and rows and dropping others).
    constexpr float kEdge = -0.5f;
    std::uint8_t quad[4 * 28];
    // Strip order is top left, top right, bottom left, bottom right; another order would fold the
    // two triangles over each other. A width of 100 runs from -0.5 to 99.5.
    WriteVertex(quad, kEdge, kEdge, colour, 0.0f, 0.0f);
    WriteVertex(quad + 28, width + kEdge, kEdge, colour, u, 0.0f);
    WriteVertex(quad + 56, kEdge, height + kEdge, colour, 0.0f, v);
    WriteVertex(quad + 84, width + kEdge, height + kEdge, colour, u, v);
    return layer.CreateVB(D3DPT_TRIANGLESTRIP, D3DPlane::kFvfTex1, quad, 4, 0, D3DPOOL_SYSTEMMEM);
}

// Does not look for an entry of the same name; the creating functions call RemoveLayers first. The
// entry goes to the end of the list whatever its priority, and reaches its drawing place only with
// SortLayers.
void AppendEntry(std::int32_t kind, std::u16string_view name, Ref<CLayer> layer,
                 std::int32_t priority) {
    LayerEntry entry;
    entry.kind = kind;
    entry.name = name;
    entry.priority = priority;
    // The layer carries the entry's name as well, and it has to be set before the reference is
    // moved into the entry.
    if (layer)
        layer->name = std::u16string(name);
    entry.layer = std::move(layer);
    ScenarioLayers().entries.push_back(std::move(entry));
}

}  // namespace layer_detail

using layer_detail::SameName;

namespace {

// Drawing order: ascending priority; of two layers of equal priority the one
// further right first. Not a strict weak ordering once sprites sit between
// layers of one priority, so the sort is a plain stable insertion that never
// relies on one.
bool DrawnBefore(const LayerEntry& a, const LayerEntry& b) {
    // The result is strict: equal entries give false both ways, which is what lets SortLayers keep
    // their order.
    if (a.priority != b.priority)
        return a.priority < b.priority;
    if (a.layer && b.layer)
        return a.layer->position[0] > b.layer->position[0];
    // A sprite has no position to compare here, so at equal priority it keeps its place in the
    // list relative to its neighbours.
    return false;
}

Ref<CLayer> NewLayer() {
    return Ref<CLayer>::adopt(new CLayer());
}

// The source layer's look and program, for a copy ('#').
void CopyLayerFrom(CLayer& to, const CLayer& from) {
    // The texture is shared with the source, not duplicated. The system copy and its upload flags
    // are not taken over, so RestoreLayerTextures refills the shared texture through the source's
    // entry alone.
    to.texture = from.texture;
    if (to.texture)
        to.flags |= D3DPlane::kHasTexture;
    else
        to.flags &= ~D3DPlane::kHasTexture;
    to.width = from.width;
    to.height = from.height;
    to.pivot[0] = from.pivot[0];
    to.pivot[1] = from.pivot[1];
    to.position[0] = from.position[0];
    to.position[1] = from.position[1];
    to.position[2] = 0.0f;
    to.scale[0] = from.scale[0];
    to.scale[1] = from.scale[1];
    to.angle = from.angle;
    to.color = from.color;
    to.filter = from.filter;
    to.source_blend = from.source_blend;
    to.destination_blend = from.destination_blend;
    // Items are copied with their progress (`started`, `elapsed`, start values), so the copy goes
    // on from the point the source's program has reached.
    to.items = from.items;
    to.repeat[0] = from.repeat[0];
    to.repeat[1] = from.repeat[1];
    to.shake[0] = from.shake[0];
    to.shake[1] = from.shake[1];
    // The resting position and the clock go along with the amplitude, so that the copy shakes
    // about the same point and in step with the source.
    to.base_position[0] = from.base_position[0];
    to.base_position[1] = from.base_position[1];
    to.shake_clock = from.shake_clock;
    to.scroll[0] = from.scroll[0];
    to.scroll[1] = from.scroll[1];
    to.animations = from.animations;
    to.anime = from.anime;
    to.anime_page = from.anime_page;
    to.anime_clock = from.anime_clock;
    // The steps being played are copied together with the page and clock, which would mean nothing
    // without them.
    to.anime_steps = from.anime_steps;
    to.base_scale = from.base_scale;
    to.size[0] = from.size[0];
    to.size[1] = from.size[1];
    // The quad is rebuilt from the source's CPU-side vertices into a buffer of the copy's own, so
    // later changes to one layer's vertices leave the other's alone.
    if (!from.vertex_copy.empty() && from.vertex_buffer) {
        to.CreateVB(from.primitive_type, from.fvf, from.vertex_copy.data(), from.vertex_count, 0,
                    D3DPOOL_SYSTEMMEM);
        to.flags |= D3DPlane::kColorChanged | D3DPlane::kTransformChanged;
    }
}

// The picture through a system-memory copy and a drawing texture of its size
// named "%s(Tmp)"; the copy uploads at the next draw.
HRESULT LoadThroughSystemCopy(CLayer& layer, const char16_t* path) {
    // The copy is loaded afresh and kept out of the name registry, so that a
    // later plain load of the picture never receives a texture it cannot
    // draw with.
    Ref<D3DTexture> copy;
    HRESULT hr = D3D_LoadTexture(path, copy.out(), 1, 0, D3DFMT_UNKNOWN, D3DPOOL_SYSTEMMEM);
    if (FAILED(hr))
        return hr;
    // Success alone is not enough: UpdateTexture needs a system-memory source and a default-pool
    // target, so the pool really obtained is checked here and again for the drawing texture.
    if (!copy || !copy->texture2d() || copy->pool != D3DPOOL_SYSTEMMEM)
        return E_FAIL;
    copy->Unregister();
    Ref<D3DTexture> drawn;
    // Side lengths and format repeat those of the copy because UpdateTexture does not convert or
    // scale.
    hr = D3D_CreateTexture(copy->texture_width, drawn.out(), copy->texture_height, 0, copy->format,
                           D3DPOOL_DEFAULT);
    if (FAILED(hr))
        return hr;
    if (!drawn || drawn->pool != D3DPOOL_DEFAULT)
        return E_FAIL;
    // The new texture knows only its own side lengths. CreatePictureLayer works out the quad and
    // texture coordinates from the image size, so the sizes have to be carried over.
    drawn->used_width = copy->used_width;
    drawn->used_height = copy->used_height;
    drawn->image_width = copy->image_width;
    drawn->image_height = copy->image_height;
    drawn->SetName((std::u16string(path) + u"(Tmp)").c_str());
    // UpdateTexture transfers only dirty regions; a null rectangle marks the whole picture.
    hr = copy->texture2d()->AddDirtyRect(nullptr);
    if (FAILED(hr))
        return hr;
    // The layer is changed only from here on, after every step that can fail.
    layer.texture = std::move(drawn);
    layer.flags |= D3DPlane::kHasTexture;
    layer.system_copy = std::move(copy);
    layer.upload_pending = true;
    return S_OK;
}

// The managed pool keeps its own backing copy across a device reset, so a layer loaded this way
// needs no system copy and RestoreLayerTextures passes it over. A null or empty path gives E_FAIL.
HRESULT LoadPlain(CLayer& layer, std::u16string_view file) {
    const char16_t* path = CreateFileName(GetReadKindTable(), 17, std::u16string(file).c_str());
    if (!path || !*path)
        return E_FAIL;
    return layer.LoadTexture(path, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
}

}  // namespace

// Entries that hold only a sprite are passed over even when their name matches. The first match in
// list order wins. The pointer adds no reference, so it must not outlive the entry unless the
// caller holds one.
CLayer* FindLayer(std::u16string_view name) {
    for (LayerEntry& e : ScenarioLayers().entries)
        if (e.layer && SameName(e.name, name))
            return e.layer.get();
    return nullptr;
}

bool SameLayerName(std::u16string_view a, std::u16string_view b) {
    return SameName(a, b);
}

CSprite* FindSprite(std::u16string_view name) {
    for (LayerEntry& e : ScenarioLayers().entries)
        if (e.sprite && SameName(e.name, name))
            return e.sprite.get();
    return nullptr;
}

// Unlike FindLayer and FindSprite, this finds an entry whatever it holds. Entries are list nodes,
// so the pointer survives appending and sorting and ends only with the entry's removal.
LayerEntry* FindLayerEntry(std::u16string_view name) {
    for (LayerEntry& e : ScenarioLayers().entries)
        if (SameName(e.name, name))
            return &e;
    return nullptr;
}

// The first match in list order wins, not the closest: "BG" finds "BG2" if that comes earlier. An
// empty prefix matches the first entry.
LayerEntry* FindLayerEntryByPrefix(std::u16string_view prefix) {
    for (LayerEntry& e : ScenarioLayers().entries) {
        if (e.name.size() >= prefix.size() &&
            SameName(std::u16string_view(e.name).substr(0, prefix.size()), prefix))
            return &e;
    }
    return nullptr;
}

LayerEntry* FindLayerEntryByLayer(const CLayer* layer) {
    // Entries that hold only a sprite have a null layer, so without this test a null argument
    // would find one of them.
    if (!layer)
        return nullptr;
    for (LayerEntry& e : ScenarioLayers().entries)
        if (e.layer.get() == layer)
            return &e;
    return nullptr;
}

std::u16string LayerNameOrDefault(std::u16string_view name) {
    return name.empty() ? ScenarioLayers().current_layer_name : std::u16string(name);
}

// Removing an entry destroys its sprite and drops its references to layer, effect and rule, so
// pointers from the lookups must be fetched again afterwards. "*BG" keeps each entry named BG, in
// any letter case, and removes the rest.
void RemoveLayers(const char16_t* name) {
    auto& entries = ScenarioLayers().entries;
    if (!name) {
        entries.clear();
        return;
    }
    const std::u16string_view n(name);
    const bool except = !n.empty() && n[0] == u'*';
    const std::u16string_view kept = except ? n.substr(1) : n;
    entries.remove_if([&](const LayerEntry& e) {
        return except ? !SameName(e.name, kept) : SameName(e.name, n);
    });
}

// Each entry is taken from the front and walks back from the end of the sorted list past those it
// is drawn before. Priorities 2, 1, 2 become 1, 2, 2 with the two equal ones in their old order.
// An entry stops at the first one it does not precede: with equal priorities, a layer at x 100, a
// sprite and a layer at x 300 stay as they are.
void SortLayers() {
    auto& entries = ScenarioLayers().entries;
    std::list<LayerEntry> sorted;
    while (!entries.empty()) {
        auto it = entries.begin();
        // After every entry it is not drawn before: stable.
        auto at = sorted.end();
        while (at != sorted.begin() && DrawnBefore(*it, *std::prev(at)))
            --at;
        // Splicing relinks the node instead of moving the entry, so pointers to entries stay valid
        // through a sort.
        sorted.splice(at, entries, it);
    }
    entries.swap(sorted);
}

HRESULT CreateColorLayer(std::u16string_view name, std::uint32_t colour, std::int32_t priority,
                         float width, float height) {
    Ref<CLayer> layer = NewLayer();
    // The old layers of this name go before the new one is built, so they are gone even when the
    // creation fails. The view is copied into a string because RemoveLayers needs a terminated
    // one.
    RemoveLayers(std::u16string(name).c_str());
    const float scale = static_cast<float>(Shell.ScreenScale);
    // Sizes arrive in unscaled units: a width of 1280 at a screen scale of 1.5 gives a quad 1920
    // pixels wide.
    const float w = width * scale;
    const float h = height * scale;
    layer->color = colour;
    const HRESULT hr = layer_detail::MakeQuad(*layer, w, h, colour, 0.0f, 0.0f);
    if (FAILED(hr))
        return hr;
    layer->size[0] = w;
    layer->size[1] = h;
    // The base position is set alike, as shaking returns the layer to it.
    layer->position[0] = layer->base_position[0] = static_cast<float>(Shell.ContentRect.left);
    layer->position[1] = layer->base_position[1] = static_cast<float>(Shell.ContentRect.top);
    layer->flags |= D3DPlane::kTransformChanged;
    layer_detail::AppendEntry(0, name, std::move(layer), priority);
    return S_OK;
}

HRESULT CreatePictureLayer(std::int32_t kind, std::u16string_view name, std::u16string_view file,
                           std::int32_t priority, float repeat_x, float repeat_y,
                           bool system_copy) {
    Ref<CLayer> layer = NewLayer();
    // Removal comes before the source lookup, so a layer cannot be made as a copy of itself: "#A"
    // for the name A finds nothing unless another entry supplies it, and the call returns E_FAIL.
    RemoveLayers(std::u16string(name).c_str());
    if (!file.empty() && file[0] == u'#') {
        CLayer* source = FindLayer(file.substr(1));
        if (!source)
            return E_FAIL;
        // The copy takes the source's size, position and tiling; the repeat factors passed in are
        // not used on this path.
        CopyLayerFrom(*layer, *source);
        layer->rebuild_request = 0;
        layer_detail::AppendEntry(kind, name, std::move(layer), priority);
        return S_OK;
    }
    // Starting from failure sends both cases to the plain load below: no system copy wanted, or
    // one that could not be made.
    HRESULT hr = E_FAIL;
    if (system_copy) {
        const char16_t* path = CreateFileName(GetReadKindTable(), 17, std::u16string(file).c_str());
        if (path && *path)
            hr = LoadThroughSystemCopy(*layer, std::u16string(path).c_str());
        if (FAILED(hr))
            layer = NewLayer();  // a fresh layer loads it the plain way
    }
    if (FAILED(hr)) {
        hr = LoadPlain(*layer, file);
        if (FAILED(hr))
            return hr;
    }
    D3DTexture* texture = layer->texture.get();
    // The texture sides are divisors below, so a zero must be turned away here.
    if (!texture || texture->image_width == 0 || texture->texture_width == 0 ||
        texture->texture_height == 0)
        return E_FAIL;
    const float w = static_cast<float>(texture->image_width);
    const float h = static_cast<float>(texture->image_height);
    // Kind 1, a stand, keeps its own pixel size in the quad; other kinds are enlarged by the
    // screen scale.
    const float scale = kind == 1 ? 1.0f : static_cast<float>(Shell.ScreenScale);
    // The image may fill only part of its texture. An image 800 wide in a texture 1024 wide gives
    // u = 0.78125 at one repeat, so the quad ends at the image's edge and not in the padding.
    const float u = w / static_cast<float>(texture->texture_width) * repeat_x;
    const float v = h / static_cast<float>(texture->texture_height) * repeat_y;
    hr = layer_detail::MakeQuad(*layer, w * repeat_x * scale, h * repeat_y * scale, layer->color, u,
                                v);
    if (FAILED(hr))
        return hr;
    // Width, height and pivot describe one unscaled tile, without repeat factors or screen scale.
    // An 800 by 600 image has its pivot at (400, 300), and the position is the content corner plus
    // the same half size.
    layer->width = static_cast<std::uint32_t>(w);
    layer->height = static_cast<std::uint32_t>(h);
    layer->pivot[0] = w / 2.0f;
    layer->pivot[1] = h / 2.0f;
    layer->position[0] = layer->base_position[0] = Shell.ContentRect.left + w / 2.0f;
    layer->position[1] = layer->base_position[1] = Shell.ContentRect.top + h / 2.0f;
    layer->flags |= D3DPlane::kTransformChanged;
    layer->repeat[0] = repeat_x;
    layer->repeat[1] = repeat_y;
    layer_detail::AppendEntry(kind, name, std::move(layer), priority);
    return S_OK;
}

CSprite* CreateSpriteLayer(std::u16string_view name, std::u16string_view file) {
    auto sprite = std::make_unique<CSprite>();
    RemoveLayers(std::u16string(name).c_str());
    bool loaded = false;
    if (!file.empty() && file[0] == u'#') {
        // A copy loads the source's sprite data again by its shared name and starts afresh;
        // program, position and colour of the source are not taken over. The removal above has
        // already run, so the source must be under another name.
        const CSprite* source = FindSprite(file.substr(1));
        loaded = source && source->shared && sprite->Load(source->shared->name.c_str(), 1);
    } else {
        loaded = sprite->Load(std::u16string(file).c_str(), 1);
    }
    if (!loaded)
        return nullptr;
    const float scale = static_cast<float>(Shell.ScreenScale);
    sprite->scale.x = sprite->scale.y = scale;
    // Forces full opacity and keeps the colour: 0x00123456 becomes 0xFF123456.
    sprite->color = (sprite->color & 0x00FFFFFFu) | 0xFF000000u;
    sprite->brightness = 1.0f;
    // Gives 2 when the sprite needs filtering and 1 otherwise, the values of D3DTEXF_LINEAR and
    // D3DTEXF_POINT.
    sprite->texture_filter = (sprite->NeedsFiltering() ? 1 : 0) + 1;
    sprite->base_position[0] = sprite->position.x;
    sprite->base_position[1] = sprite->position.y;
    sprite->name = name;
    LayerEntry entry;
    entry.kind = 2;
    entry.priority = 110;
    entry.name = name;
    // Taken before ownership moves into the entry. The sprite itself stays where it is, so the
    // pointer is good until the entry is removed.
    CSprite* made = sprite.get();
    entry.sprite = std::move(sprite);
    ScenarioLayers().entries.push_back(std::move(entry));
    return made;
}

// With items A, B in the layer and C given, mode 0 leaves C, mode 1 gives C, A, B, and any other
// mode A, B, C. `items` must not be the layer's own vector. A null layer returns early and leaves
// `items` filled.
void SetLayerItems(CLayer* layer, std::vector<LayerItem>& items, std::int32_t mode) {
    if (!layer)
        return;
    switch (mode) {
        case 0:
            layer->items = std::move(items);
            break;
        case 1:
            layer->items.insert(layer->items.begin(), std::make_move_iterator(items.begin()),
                                std::make_move_iterator(items.end()));
            break;
        default:
            layer->items.insert(layer->items.end(), std::make_move_iterator(items.begin()),
                                std::make_move_iterator(items.end()));
            break;
    }
    // Moving from the elements leaves them in the vector as hollow items, so it is emptied
    // explicitly.
    items.clear();
}

void AddLayerItems(CLayer* layer, std::vector<LayerItem>& items, std::int32_t mode) {
    if (!layer)
        return;
    // The scan has to come first, since SetLayerItems empties the vector. A position item of kind
    // 2 or 3 sets the mark, and nothing here takes it back, even in mode 0.
    for (const LayerItem& item : items)
        if (item.kind == 2 || item.kind == 3)
            layer->stand_position = 1;
    SetLayerItems(layer, items, mode);
}

// A default-pool texture loses its contents in a device reset, so the picture is sent again from
// system memory. AfterReset calls this in phase 1; layers without a system copy are skipped.
void RestoreLayerTextures() {
    gfx::Device* device = layer_detail::Device();
    for (LayerEntry& e : ScenarioLayers().entries) {
        CLayer* layer = e.layer.get();
        if (!layer || !layer->system_copy)
            continue;
        layer->upload_failed = false;
        gfx::Texture* source = layer->system_copy->texture2d();
        gfx::Texture* target = layer->texture ? layer->texture->texture2d() : nullptr;
        // Stays in force when the device or either texture is missing, so that such a layer is
        // marked as failed too.
        HRESULT hr = E_INVALIDARG;
        if (device && source && target) {
            // An earlier upload has cleared the dirty regions; without marking the whole texture
            // again, UpdateTexture would have nothing to copy.
            source->AddDirtyRect(nullptr);
            hr = device->UpdateTexture(source, target);
        }
        layer->upload_failed = FAILED(hr);
    }
}

namespace {

// A colour layer's side from a script: negative takes `fallback`; other values
// are truncated as unsigned integers and held to the largest texture side
// (a script's 1e9 would otherwise ask for gigabytes of drawing).
float ColourLayerSide(double value, float fallback) {
    if (value < 0.0)
        return fallback;
    double side = std::isnan(value) ? 0.0 : std::trunc(value);
    if (side > kMaxColourLayerSide) {
        LogPrintf("_layer: a colour layer side of %.0f is held to %u pixels", side,
                  static_cast<unsigned>(kMaxColourLayerSide));
        side = kMaxColourLayerSide;
    }
    return static_cast<float>(side);
}

}  // namespace

HRESULT ScriptLayer(std::u16string_view name_in, std::u16string_view file, std::int32_t alpha,
                    std::int32_t red, std::int32_t green, std::int32_t blue, std::int32_t priority,
                    double width, double height) {
    const std::u16string name = name_in.empty() ? std::u16string(u"BG") : std::u16string(name_in);
    // An unset priority puts the background at 0, beneath the other layers, which default to 1.
    if (priority < 0)
        priority = name == u"BG" ? 0 : 1;
    HRESULT hr;
    if (file.empty()) {
        // Alpha needs no mask because the shift drops its higher bits. Alpha 255, red 16, green 32
        // and blue 48 give 0xFF102030.
        const std::uint32_t colour = static_cast<std::uint32_t>(alpha) << 24 |
                                     (static_cast<std::uint32_t>(red) & 0xFFu) << 16 |
                                     (static_cast<std::uint32_t>(green) & 0xFFu) << 8 |
                                     (static_cast<std::uint32_t>(blue) & 0xFFu);
        const float w = ColourLayerSide(width, 1280.0f);
        const float h = ColourLayerSide(height, 720.0f);
        hr = CreateColorLayer(name, colour, priority, w, h);
    } else {
        std::u16string path;
        bool system_copy = true;
        if (file[0] == u'#') {
            // A lone "#" copies the background layer.
            path = file.size() == 1 ? std::u16string(u"#BG") : std::u16string(file);
            system_copy = false;
        } else {
            SystemWindows().SetMeFlag(file);
            // "..\face\a" becomes "face\a", while "a" becomes "visual\a".
            if (file.substr(0, 3) == u"..\\")
                path = file.substr(3);
            else
                path = u"visual\\" + std::u16string(file);
        }
        // For pictures, width and height are repeat factors and not pixels; a negative one means a
        // single tile.
        const float rx = width < 0.0 ? 1.0f : static_cast<float>(width);
        const float ry = height < 0.0 ? 1.0f : static_cast<float>(height);
        // The count is raised for this load only. The result is kept in `hr` and not returned at
        // once, so the count comes down again after a failure as well.
        ++D3D_ImageCacheBypass;
        hr = CreatePictureLayer(0, name, path, priority, rx, ry, system_copy);
        --D3D_ImageCacheBypass;
    }
    // The name becomes the default layer even when the creation failed.
    ScenarioLayers().current_layer_name = name;
    return hr;
}

// Only the null form touches the background colour; a name, or "*" with a name, just removes
// entries.
void ScriptClear(const char16_t* name) {
    if (!name)
        Scenario().background = 0xFF000000u;
    RemoveLayers(name);
}

void ScriptRename(std::u16string_view old_name, std::u16string_view new_name) {
    LayerEntry* entry = FindLayerEntryByPrefix(old_name);
    if (!entry)
        return;
    entry->name = new_name;
    // Entry and layer each hold the name, as AppendEntry set them, and have to change together.
    // When no entry matches, the default layer name stays as it was.
    if (entry->layer)
        entry->layer->name = std::u16string(new_name);
    ScenarioLayers().current_layer_name = new_name;
}

void ScriptBlockThumbnail(std::u16string_view name, bool block) {
    // The name is resolved first, because an empty prefix would match whatever entry is first in
    // the list.
    LayerEntry* entry = FindLayerEntryByPrefix(LayerNameOrDefault(name));
    if (!entry)
        return;
    entry->thumbnail = !block;
    ScenarioLayers().current_layer_name = entry->name;
}

void ScriptPriority(std::u16string_view name, std::int32_t priority) {
    LayerEntry* entry = FindLayerEntryByPrefix(name);
    if (!entry)
        return;
    // Only the number changes here; the entry moves to its new place in the list at the next
    // SortLayers.
    if (priority >= 0)
        entry->priority = priority;
    ScenarioLayers().current_layer_name = name;
}
