/*
 * Keeps one small picture of the game view together with the page text and decides when a new one
 * is taken. Triggers and UpdateSnapshotState set the due flag, and UpdateSaveSnapshot, reached
 * from the overlay step or a script call, clears it, copies the back buffer and answers queued
 * slots. All steps share the one state object from SaveSnapshots. UpdateSnapshotState has to run
 * before the picture is taken, because its pending mark decides whether the queue is answered.
 */
#include "script/layers/save_snapshot.h"

#include <algorithm>

#include "base/hresult.h"
#include "device/common/game_view.h"
#include "device/gfx/back_buffer.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_texture.h"
#include "script/layers/scenario_layers.h"
#include "script/state/scenario_state.h"
#include "script/state/system_window_port.h"

namespace {

// A layer entry whose flag byte has this bit takes no part in the
// animation test.
constexpr std::uint8_t kEntryExcluded = 0x1;
// In seconds. Longer items, such as a slow pan of 5 s, do not count as animation, so they cannot
// hold a snapshot back for their whole length.
constexpr double kLongestCountedItem = 3.0;

bool DisableSavePoint() {
    return GetSystemFlag(kFlagDisableSavePoint);
}

bool ProgramAnimates(const std::vector<LayerItem>& items) {
    return std::any_of(items.begin(), items.end(), [](const LayerItem& item) {
        return item.Active() && item.duration > 0.0 && item.duration <= kLongestCountedItem;
    });
}

bool SceneAnimates() {
    for (const LayerEntry& entry : ScenarioLayers().entries) {
        if (entry.flags & kEntryExcluded)
            continue;
        if (entry.layer) {
            if (ProgramAnimates(entry.layer->items))
                return true;
        } else if (entry.sprite && ProgramAnimates(entry.sprite->items)) {
            return true;
        }
    }
    const SaveSnapshotState& s = SaveSnapshots();
    // An empty function counts as no capture running.
    return s.title_capture_running && s.title_capture_running();
}

// Whether the device can render into textures of `format`. Asked first, so
// that a refused format is passed over quietly rather than logged as a failed
// creation each time a snapshot is taken.
bool OffersRenderTarget(D3DFORMAT format) {
    const D3DApplication* app = g_D3DApplication;
    // With no format named or no Direct3D object to ask, the answer is yes and the creation itself
    // decides.
    if (format == D3DFMT_UNKNOWN || !app || !app->d3d)
        return true;
    return SUCCEEDED(app->d3d->CheckDeviceFormat(app->adapter, D3DDEVTYPE_HAL,
                                                 app->present_parameters.BackBufferFormat,
                                                 D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format));
}

// A work texture of the current size: X1R5G5B5 first when the device renders
// into it, else the device's default format.
Ref<D3DTexture> MakeWorkTexture(bool mosaic) {
    const std::uint32_t w = mosaic ? kMosaicSnapshotWidth : kSnapshotWidth;
    const std::uint32_t h = mosaic ? kMosaicSnapshotHeight : kSnapshotHeight;
    for (D3DFORMAT format : {D3DFMT_X1R5G5B5, D3DFMT_UNKNOWN}) {
        if (!OffersRenderTarget(format))
            continue;
        Ref<D3DTexture> texture = Ref<D3DTexture>::adopt(new D3DTexture);
        if (SUCCEEDED(texture->Create(w, h, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT)) &&
            texture->texture2d())
            return texture;
    }
    return {};
}

}  // namespace

SaveSnapshotState& SaveSnapshots() {
    static SaveSnapshotState state;
    return state;
}

void ClearSaveSnapshot() {
    SaveSnapshotState& s = SaveSnapshots();
    s.text.clear();
    Scenario().page_text.clear();
    s.picture.reset();
    s.work.reset();
    s.requests.clear();
}

void ResetSaveSnapshotForTesting() {
    SaveSnapshotState& s = SaveSnapshots();
    // Needed besides the assignment below, because it also empties the scenario's page text, which
    // lies outside this state.
    ClearSaveSnapshot();
    s = SaveSnapshotState{};
}

bool TakeSnapshotPicture() {
    SaveSnapshotState& s = SaveSnapshots();
    const bool mosaic = GetSystemFlag(kFlagThumbnailMosaic);
    // Dropped before anything can fail, so a false return never leaves an older picture in place.
    s.picture.reset();
    // The two kinds differ in size, so a changed mosaic flag calls for a new work texture.
    if (s.work && s.work_mosaic != mosaic)
        s.work.reset();
    if (!s.work) {
        s.work = MakeWorkTexture(mosaic);
        s.work_mosaic = mosaic;
        if (!s.work)
            return false;
    }
    gfx::Device* d = g_D3DApplication ? g_D3DApplication->device : nullptr;
    if (!d)
        return false;
    gfx::BackBuffer back;
    if (FAILED(gfx::GrabBackBuffer(d, back)))
        return false;
    const auto bw = static_cast<std::int32_t>(back.width);
    const auto bh = static_cast<std::int32_t>(back.height);
    const RECT source{std::clamp<std::int32_t>(GameViewRect.left, 0, bw),
                      std::clamp<std::int32_t>(GameViewRect.top, 0, bh),
                      std::clamp<std::int32_t>(GameViewRect.right, 0, bw),
                      std::clamp<std::int32_t>(GameViewRect.bottom, 0, bh)};
    if (source.right <= source.left || source.bottom <= source.top)
        return false;
    const auto tw = static_cast<std::int32_t>(s.work->texture_width);
    const auto th = static_cast<std::int32_t>(s.work->texture_height);
    // The largest 16:9 area from the top-left corner. A 256 x 144 texture is filled; one of 256 x
    // 256 would be used down to row 144.
    const RECT destination{0, 0, std::min(tw, th * 1280 / 720), std::min(th, tw * 720 / 1280)};
    // A device reset (a screen-mode switch) leaves the work picture without
    // its texture until it is made again: no snapshot this time.
    gfx::Texture* work = s.work->texture2d();
    Ref<gfx::Surface> target;
    if (!work || FAILED(work->GetSurfaceLevel(0, target.out())) || !target)
        return false;
    if (FAILED(
            d->StretchRect(back.surface.get(), &source, target.get(), &destination, D3DTEXF_NONE)))
        return false;
    // Both references now name one texture, so the next copy overwrites the pixels for whoever
    // still holds this picture.
    s.picture = s.work;
    s.picture_mosaic = s.work_mosaic;
    return true;
}

void UpdateSnapshotState() {
    SaveSnapshotState& s = SaveSnapshots();
    s.animating = SceneAnimates();
    const std::uint32_t request = s.request;
    s.request = 0;
    // A wait request keeps this update from marking a snapshot. The starting value of the request
    // word has these bits set too, so the first update also only clears it.
    if ((request >> 16) != 0) {
        s.pending = false;
        return;
    }
    s.pending = !s.animating && !SystemWindows().SystemWindowOpen();
    if (s.pending && (s.last_save_point || !DisableSavePoint()))
        s.due = true;
}

void UpdateSaveSnapshot() {
    SaveSnapshotState& s = SaveSnapshots();
    ScenarioState& scenario = Scenario();
    // Cleared before the attempt, so a failed copy is not repeated on the following frames.
    s.due = false;
    s.text = scenario.page_text;
    scenario.page_text_reset = true;
    TakeSnapshotPicture();
    // The queued requests stay for a later snapshot when none was pending.
    if (!s.pending)
        return;
    s.pending = false;
    std::vector<std::int32_t> requests;
    // Swapped out first, so a request queued from within an answer goes into the fresh list and
    // not into the one being walked.
    requests.swap(s.requests);
    if (!s.answer)
        return;
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
        s.answer(*it, s.picture.get(), s.picture_mosaic, s.text);
}

bool SaveSnapshotTrigger() {
    SaveSnapshotState& s = SaveSnapshots();
    const bool off = !DisableSavePoint();
    // The first trigger after the flag goes on still passes, because the last one saw it off; the
    // second finds both false and leaves the due flag alone.
    const bool held = s.last_save_point || off;
    if (held)
        s.due = true;
    s.last_save_point = off;
    return held && s.due;
}

void RequestSnapshotForSave(bool force) {
    SaveSnapshotState& s = SaveSnapshots();
    if (force) {
        s.due = true;
        s.last_save_point = true;
        return;
    }
    SaveSnapshotTrigger();
}

void SnapshotForSave(bool now) {
    SaveSnapshotState& s = SaveSnapshots();
    if (!now) {
        if (s.due)
            UpdateSaveSnapshot();
        return;
    }
    // The old value is kept and put back at the end, so the script's own setting survives the
    // call.
    const bool old = SetSystemFlag(kFlagDisableSavePoint, false);
    s.due = true;
    s.last_save_point = true;
    UpdateSnapshotState();
    UpdateSaveSnapshot();
    SetSystemFlag(kFlagDisableSavePoint, old);
}

void WaitForSnapshot() {
    SaveSnapshots().request |= kSnapshotWaitRequest;
    Scenario().page_text.clear();
}

void QueueSnapshotRequest(std::int32_t slot) {
    SaveSnapshots().requests.push_back(slot);
}

void DrawSnapshotOverlay() {
    if (SaveSnapshots().due)
        UpdateSaveSnapshot();
}
