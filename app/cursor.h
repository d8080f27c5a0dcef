#pragma once

// The mouse cursor: the system cursor, the device's hardware cursor or a
// software cursor drawn by the frame, all from the cursor table
// ("mainCursor.dat"), with shapes, animation, and an automatic glide of the
// pointer to a target.
//
// Pointer positions here are in back-buffer pixels: the window layer's client
// positions mapped through the rectangle in which the device shows the back
// buffer (gfx::WindowToPicture, device/gfx/picture_point.h), which differ
// when the window shows the back buffer scaled. GetPointerPosition and
// SetPointerPosition read and move the main window's pointer that way.

#include <cstdint>
#include <vector>

#include "app/cursor_table.h"
#include "base/ref.h"
#include "device/gfx/d3d_records.h"
#include "platform/win32_types.h"

class D3DSurface;
class D3DTexture;

// Where the cursor code reads and moves the pointer, in back-buffer pixels.
class PointerPort {
public:
    virtual ~PointerPort() = default;
    // False when the pointer is not over the main window.
    virtual bool Position(POINT* at) = 0;
    virtual void MoveTo(POINT at) = 0;
};

// The glide of the pointer to a target, one step per 1/60 s. Other parts
// start a glide with StartCursorGlide.
struct CursorGlide {
    std::int32_t target_x = -1;  // -1: no glide
    std::int32_t target_y = -1;
    double x = -1.0;  // the glide's own position; -1: not started
    double y = -1.0;
    std::int32_t mismatches = 0;  // steps at which the user had moved the pointer
    double accumulator = 0.0;     // seconds not yet stepped
};

struct CursorState {
    std::vector<CursorRecord> table;
    std::int32_t image = 0;          // the current image ("CursorImage", kept inside the table)
    std::int32_t startup_image = 0;  // the image LoadCursorTable settled
    std::int32_t requested_shape = 4;
    std::int32_t applied_shape = 4;  // 4: must be applied again
    std::int32_t loaded_image = -1;  // the image of the loaded textures; -1 none
    std::int32_t failed_image = -1;  // an image whose picture could not be loaded
    double animation_time = 0.0;
    Ref<D3DTexture> image_texture;     // the whole cursor sheet
    Ref<D3DSurface> hardware_surface;  // "HW Cursor": one cell
    Ref<D3DTexture> software_texture;  // "SW Cursor": one cell
    bool hardware_wanted = false;      // the loaded image is used as a hardware cursor
    bool hardware_shown = false;
    CursorGlide glide;
    PointerPort* pointer = nullptr;  // null: the main window's pointer
};

// The one cursor state of the program.
CursorState& Cursor();
// Releases the textures and returns the state to program start (for tests
// and shut-down).
void ResetCursorState();

// The main window's pointer, converted as said above.
PointerPort& ShellPointer();
bool GetPointerPosition(POINT* at);
void SetPointerPosition(POINT at);
// Client pixels of the main window to back-buffer pixels and back (the
// screen size stands for the back buffer while there is no device).
POINT ClientToBackBuffer(POINT client);
POINT BackBufferToClient(POINT back_buffer);

// Reads "mainCursor.dat" (read kind 4) into the table and keeps "CursorImage"
// inside it: a value not below the count becomes count - 1; without records
// (or below 0) it is 0 and the system cursor shows.
void LoadCursorTable();

// Shape 4 marks the cursor for re-application and applies it at once; any
// other shape is requested for the next UpdateCursor.
void SetCursorShape(std::int32_t shape);
// Applies image, shape and animation frame; false when the pointer is
// outside the windowed game's window, without a device for an image cursor,
// or when a device call failed (logged; the cursor is released).
bool UpdateCursor(double step);
// The hardware cursor is shown when `show`, a table is loaded, the image is
// not the system cursor, it is used as a hardware cursor and the applied
// shape is not 0; the device is told only on a change or when `forced`.
HRESULT ShowHardwareCursor(bool show, bool forced);
// The current cursor image shows the system cursor (no table, the system
// record, or a picture that cannot be used).
bool UsingSystemCursor();
// "HWCursor" is on and the device has colour hardware cursors.
bool CanUseHardwareCursor();
// Releases the cursor's textures; shapes back to 4, no cursor shown.
void ReleaseCursor();
// The software cursor at the pointer, when it exists.
void DrawSoftwareCursor();

// "ShaderEnable", the device layer's shader permission and a shader version
// of at least 2.0.
bool CanUseVertexShaders();
bool CanUsePixelShaders();

// The glide: starts one to `target` (back-buffer pixels), or stops it.
void StartCursorGlide(POINT target);
void CancelCursorGlide();
// One frame of the glide: `enabled` is "CursorAutoMove", `speed` is
// "CursorSpeed" (each step covers 1/speed of the way left).
void CursorAutoMove(CursorGlide& glide, double step, bool enabled, std::int32_t speed,
                    PointerPort& pointer);
// The same with the settings and the shell's pointer.
void CursorAutoMove(double step);
