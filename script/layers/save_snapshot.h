#pragma once

// The save snapshot: while the scenario runs it keeps a small picture of the
// game screen and the message text of the moment, which the save code stores
// with a save and with the thumbnails of its slots. A trigger at every page
// end, choice, link and message box makes a snapshot due; the frame function
// then takes it once the scene stands still. System flag 11
// (`DisableSavePoint`) holds the snapshots back, except for the first
// trigger after it was switched on. User-interface thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/ref.h"

class D3DTexture;

// The work texture's sizes: the normal picture and the mosaic one (system
// flag 25, `ThumbnailMosaic`).
inline constexpr std::uint32_t kSnapshotWidth = 256;
inline constexpr std::uint32_t kSnapshotHeight = 144;
inline constexpr std::uint32_t kMosaicSnapshotWidth = 32;
inline constexpr std::uint32_t kMosaicSnapshotHeight = 18;
// The request word's bit that a wait for the snapshot sets.
inline constexpr std::uint32_t kSnapshotWaitRequest = 0x10000u;

struct SaveSnapshotState {
    Ref<D3DTexture> picture;  // the current snapshot; shared with the save code
    bool picture_mosaic = false;
    Ref<D3DTexture> work;  // the texture the next picture goes into
    bool work_mosaic = false;
    std::u16string text;          // the page text taken with the picture
    bool due = false;             // a snapshot is to be taken by the frame function
    bool last_save_point = true;  // `DisableSavePoint` was off at the last trigger
    std::uint32_t request = 0xFFFFFFFFu;
    bool animating = false;
    bool pending = false;
    // The save code's pending requests (autosave slots waiting for a
    // thumbnail), oldest first.
    std::vector<std::int32_t> requests;
    // Answers one request with the picture, its mosaic flag and the text;
    // empty: the requests are dropped.
    std::function<void(std::int32_t slot, D3DTexture* picture, bool mosaic,
                       const std::u16string& text)>
        answer;
    // Whether the title's screen capture is still running; empty: none is.
    std::function<bool()> title_capture_running;
};

SaveSnapshotState& SaveSnapshots();

// Drops the text copies, the page text, both pictures and the request queue
// (the scenario's shut-down).
void ClearSaveSnapshot();
// The state of program start (tests).
void ResetSaveSnapshotForTesting();

// Stretches the game screen area of the back buffer, clamped to it, into
// the work texture at 16:9 without filtering; the work texture becomes the
// current picture. False (and no picture) when no texture can be made or
// the copy fails.
bool TakeSnapshotPicture();
// Every update of the scenario process: whether the scene animates, the
// request word read and cleared, the pending mark and the due flag.
void UpdateSnapshotState();
// Takes the due snapshot: the page text as the snapshot text, the picture,
// and when a snapshot was pending the queued requests answered, newest
// first.
void UpdateSaveSnapshot();
// The trigger of a page end, a choice, a link or a message box: a snapshot
// becomes due unless `DisableSavePoint` was on at the last trigger and is on
// now. Returns the due flag when it was set by this call, else false.
bool SaveSnapshotTrigger();
// `_request_snapshot_for_save`: true makes a snapshot due whatever the flag
// says; false runs the trigger.
void RequestSnapshotForSave(bool force);
// `_snapshot_for_save`: true takes a snapshot at once with
// `DisableSavePoint` off for the call; false takes a due one.
void SnapshotForSave(bool now);
// `_wait` with its snapshot argument: sets the wait bit of the request word
// and empties the page text.
void WaitForSnapshot();
// Queues an autosave slot for a thumbnail from the next snapshot.
void QueueSnapshotRequest(std::int32_t slot);
// The frame function's overlay step: takes the snapshot while one is due.
void DrawSnapshotOverlay();
