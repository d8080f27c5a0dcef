/*
 * Each UpdateCursor call finds the table record of the current image, works out the sheet cell
 * from the shape and the animation time, and copies that cell into a one-cell surface or texture
 * when something changed. The sheet, the copies and the applied values live in the single
 * CursorState that the cursor functions share. LoadCursorTable has to run before an image cursor
 * can show, since an empty table means the system cursor. A failed device call ends in
 * ReleaseCursor, which leaves nothing marked as loaded, so the next update starts over.
 * DrawSoftwareCursor draws the software copy at the pointer, while the device itself shows the
 * hardware one.
 */
#include "app/cursor.h"

#include <algorithm>
#include <cmath>

#include "app/screen_mode.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/hresult.h"
#include "base/log.h"
#include "device/common/shell_values.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/picture_point.h"
#include "device/model/d3d_mesh.h"
#include "device/texture/d3d_surface.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/d3dx_texture.h"
#include "platform/window.h"

namespace {

// The two methods are inverses and convert in opposite order: Position goes from client to screen
// (fullscreen on the first adapter) and then to the back buffer, MoveTo goes back through the same
// stages. A change to one needs the matching change in the other, or a moved pointer reads back at
// a different place.
class MainWindowPointer final : public PointerPort {
public:
    bool Position(POINT* at) override {
        platform::window::point p{};
        // On failure `at` keeps the caller's value.
        if (!Shell.MainWindow || !platform::window::pointer_position(Shell.MainWindow, &p))
            return false;
        if (IsFullscreenOnFirstAdapter())
            p = platform::window::client_to_screen(Shell.MainWindow, p);
        *at = ClientToBackBuffer(POINT{p.x, p.y});
        return true;
    }
    void MoveTo(POINT at) override {
        if (!Shell.MainWindow)
            return;
        const POINT client = BackBufferToClient(at);
        platform::window::point p{client.x, client.y};
        if (IsFullscreenOnFirstAdapter())
            p = platform::window::screen_to_client(Shell.MainWindow, p);
        platform::window::warp_pointer(Shell.MainWindow, p);
    }
};

// The port in the state is a plain pointer that nothing here deletes, so whoever sets it must keep
// it alive while it is set.
PointerPort& PointerOf(CursorState& c) {
    return c.pointer ? *c.pointer : ShellPointer();
}

bool DisguiseUp() {
    // The hook may be unset, which counts as no disguise.
    const auto& up = ShellHooks().frame.disguise_up;
    return up && up();
}

// Null stands for an index outside the table, which includes index 0 of an empty table. The result
// points into the table, so it goes stale once LoadCursorTable refills it.
const CursorRecord* CurrentRecord(const CursorState& c) {
    if (c.image < 0 || static_cast<std::size_t>(c.image) >= c.table.size())
        return nullptr;
    return &c.table[static_cast<std::size_t>(c.image)];
}

// A record whose cells cannot be cut from a sheet shows the system cursor.
bool HasUsableCells(const CursorRecord& r) {
    // Sides from 1 to 256 pass. The lower bound also keeps the later casts to unsigned from
    // turning a negative size into a huge one.
    return r.cell_width > 0 && r.cell_height > 0 && r.cell_width <= 256 && r.cell_height <= 256;
}

bool UsesSystemCursor(const CursorState& c) {
    const CursorRecord* r = CurrentRecord(c);
    // A picture that failed to load once shows the system cursor rather than
    // being read (and logged) again every frame.
    return !r || r->IsSystemCursor() || !HasUsableCells(*r) || c.image == c.failed_image;
}

// Table shapes do not carry over to the system cursor: 0 and 4 hide it and any other number gives
// the arrow.
void ApplySystemCursor(std::int32_t shape) {
    platform::window::set_system_cursor(shape == 0 || shape == 4
                                            ? platform::window::system_cursor::none
                                            : platform::window::system_cursor::arrow);
}

// The result is false in every case, so callers can return it directly. They must leave at once,
// because the sheet and both copies are gone from the state afterwards.
bool DeviceFailed(const char16_t* operation, HRESULT hr) {
    LogPrintfW(u"%s: %s", operation, GetHResultText(hr));
    ReleaseCursor();
    return false;
}

// The cell of `column` and `frame` as a rectangle of the sheet; false when
// it does not lie inside the sheet's image.
bool CellRect(const CursorRecord& r, const D3DTexture& sheet, std::int32_t column,
              std::int32_t frame, RECT* cell) {
    // With 32 by 32 cells, column 3 and frame 2 give left 96, top 64, right 128 and bottom 96. The
    // products are 64-bit because the frame number depends on a count from the file: 256 times
    // frame 10,000,000 is already beyond 32 signed bits.
    const std::int64_t left = static_cast<std::int64_t>(r.cell_width) * column;
    const std::int64_t top = static_cast<std::int64_t>(r.cell_height) * frame;
    const std::int64_t right = left + r.cell_width;
    const std::int64_t bottom = top + r.cell_height;
    // The smaller of picture and texture size is the limit. With a picture 100 wide in a texture
    // 128 wide, a cell that ends at 128 is refused. Right and bottom are exclusive, so a cell that
    // ends exactly at the limit fits.
    const std::int64_t width = std::min(sheet.image_width, sheet.texture_width);
    const std::int64_t height = std::min(sheet.image_height, sheet.texture_height);
    if (right > width || bottom > height)
        return false;
    *cell = RECT{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                 static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
    return true;
}

// Copies `cell` of the sheet into the hardware cursor's surface (made once)
// and makes it the device's cursor.
bool ApplyHardwareCell(CursorState& c, gfx::Device* device, const CursorRecord& r, const RECT& cell,
                       std::int32_t shape) {
    // The surface gets the size of this record's cell and is reused for later cells. That holds
    // because UpdateCursor releases it when the image changes.
    if (!c.hardware_surface) {
        Ref<gfx::Surface> made;
        const HRESULT hr = device->CreateOffscreenPlainSurface(
            static_cast<std::uint32_t>(r.cell_width), static_cast<std::uint32_t>(r.cell_height),
            D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, made.out());
        if (FAILED(hr))
            return DeviceFailed(u"CreateOffscreenPlainSurface", hr);
        Ref<D3DSurface> holder = Ref<D3DSurface>::adopt(new D3DSurface());
        holder->name = u"HW Cursor";
        // The description has to be read before the surface is moved out of `made`.
        made->GetDesc(&holder->description);
        holder->surface = std::move(made);
        c.hardware_surface = std::move(holder);
    }
    Ref<gfx::Surface> sheet_level;
    HRESULT hr = c.image_texture->texture2d()->GetSurfaceLevel(0, sheet_level.out());
    if (FAILED(hr))
        return DeviceFailed(u"GetSurfaceLevel", hr);
    // Source cell and target have the same size, so D3DX_FILTER_NONE copies pixel for pixel, and
    // the final 0 turns colour keying off.
    hr = D3DXLoadSurfaceFromSurface(c.hardware_surface->surface.get(), nullptr, nullptr,
                                    sheet_level.get(), nullptr, &cell, D3DX_FILTER_NONE, 0);
    if (FAILED(hr))
        return DeviceFailed(u"D3DXLoadSurfaceFromSurface", hr);
    const CursorHotSpot hot = r.hot_spots[CursorShapeIndex(shape)];
    // The device takes the hot spot as unsigned numbers, so a negative value from the table
    // becomes 0 instead of wrapping to a huge one.
    hr = device->SetCursorProperties(static_cast<std::uint32_t>(std::max(0, hot.x)),
                                     static_cast<std::uint32_t>(std::max(0, hot.y)),
                                     c.hardware_surface->surface.get());
    if (FAILED(hr))
        return DeviceFailed(u"SetCursorProperties", hr);
    return true;
}

// Copies `cell` of the sheet into the software cursor's texture (made once).
bool ApplySoftwareCell(CursorState& c, const CursorRecord& r, const RECT& cell) {
    if (!c.software_texture) {
        Ref<D3DTexture> made = Ref<D3DTexture>::adopt(new D3DTexture());
        // The format matches the one UpdateCursor loads the sheet in when no hardware cursor is
        // wanted. Its single alpha bit makes each pixel either opaque or fully transparent.
        const HRESULT hr = made->Create(static_cast<std::uint32_t>(r.cell_width),
                                        static_cast<std::uint32_t>(r.cell_height), 0,
                                        D3DFMT_A1R5G5B5, D3DPOOL_MANAGED);
        if (FAILED(hr))
            return DeviceFailed(u"D3DTexture::Create", hr);
        made->SetName(u"SW Cursor");
        c.software_texture = std::move(made);
    }
    gfx::Texture* target = c.software_texture->texture2d();
    gfx::Texture* sheet = c.image_texture->texture2d();
    // A missing 2D texture brings no HRESULT of its own, so E_FAIL is what gets logged.
    if (!target || !sheet)
        return DeviceFailed(u"UpdateCursor", E_FAIL);
    Ref<gfx::Surface> to;
    Ref<gfx::Surface> from;
    // The second level is fetched only after the first succeeded, so one check below covers both
    // calls.
    HRESULT hr = target->GetSurfaceLevel(0, to.out());
    if (SUCCEEDED(hr))
        hr = sheet->GetSurfaceLevel(0, from.out());
    if (FAILED(hr))
        return DeviceFailed(u"GetSurfaceLevel", hr);
    hr = D3DXLoadSurfaceFromSurface(to.get(), nullptr, nullptr, from.get(), nullptr, &cell,
                                    D3DX_FILTER_NONE, 0);
    if (FAILED(hr))
        return DeviceFailed(u"D3DXLoadSurfaceFromSurface", hr);
    return true;
}

}  // namespace

CursorState& Cursor() {
    static CursorState state;
    return state;
}

void ResetCursorState() {
    // The release comes first: a fresh state would forget `hardware_shown`, and the device would
    // never be told to hide its cursor. The assignment then also drops the table, the glide and a
    // replaced pointer port.
    ReleaseCursor();
    Cursor() = CursorState{};
}

PointerPort& ShellPointer() {
    static MainWindowPointer pointer;
    return pointer;
}

POINT ClientToBackBuffer(POINT client) {
    return gfx::WindowToPicture(Shell.MainWindow, client,
                                gfx::PictureSize{Shell.ScreenWidth, Shell.ScreenHeight});
}

POINT BackBufferToClient(POINT back_buffer) {
    return gfx::PictureToWindow(Shell.MainWindow, back_buffer,
                                gfx::PictureSize{Shell.ScreenWidth, Shell.ScreenHeight});
}

bool GetPointerPosition(POINT* at) {
    // A null `at` gives false before the port is asked.
    return at && PointerOf(Cursor()).Position(at);
}

void SetPointerPosition(POINT at) {
    PointerOf(Cursor()).MoveTo(at);
}

void LoadCursorTable() {
    CursorState& c = Cursor();
    const platform::local_buffer bytes =
        LoadLocalizedFileOwned(CreateFileName(GetReadKindTable(), 4, u"mainCursor"));
    // Clearing before the test means a file that cannot be read leaves an empty table, not the
    // previous one.
    c.table.clear();
    if (bytes) {
        c.table = ParseCursorTable(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    // Without records there is no last image: the first index and the system
    // cursor.
    const auto count = static_cast<std::int32_t>(c.table.size());
    // The corrected index is written back to the settings. With 5 records a setting of 7 becomes
    // 4; with none, 0 becomes -1 here and the next test makes it 0 again.
    if (Settings.CursorImage >= count)
        Settings.CursorImage = count - 1;
    if (Settings.CursorImage < 0)
        Settings.CursorImage = 0;
    c.image = Settings.CursorImage;
    c.startup_image = c.image;
    // Forgetting the failed image lets its picture be tried again after a reload.
    c.failed_image = -1;
}

void SetCursorShape(std::int32_t shape) {
    CursorState& c = Cursor();
    // Shape 4 does not replace the requested shape. If shape 2 was requested, marking the applied
    // shape as 4 defeats the early return in UpdateCursor, and shape 2 is applied again at once.
    // The step of 0.0 keeps the animation where it is.
    if (shape == 4) {
        c.applied_shape = 4;
        UpdateCursor(0.0);
        return;
    }
    c.requested_shape = shape;
}

// The order matters: a changed image is released first, then shape and frame are settled, and only
// a difference from what is already applied reaches the device. `step` is in seconds and moves the
// animation on.
bool UpdateCursor(double step) {
    CursorState& c = Cursor();
    // Leaving here comes before the animation time advances, so the animation stands still while
    // the pointer is outside the window.
    if (Shell.WindowedFlag && Shell.MainWindow) {
        POINT at{};
        if (!PointerOf(c).Position(&at))
            return false;
    }
    // ReleaseCursor works on the same state object and sets the requested shape to 4, so the
    // request is saved around it. It also sets the animation time to 0, which starts a new image
    // at its first frame.
    if (c.loaded_image != c.image) {
        const std::int32_t requested = c.requested_shape;
        ReleaseCursor();
        c.requested_shape = requested;
    }
    // A disguise overrides the shape for this update without touching the request, so the
    // requested shape returns once the disguise is down.
    const std::int32_t shape = DisguiseUp() ? 0 : c.requested_shape;
    // Shape 4 is a marker for re-application, so it takes its picture from column 0.
    const std::int32_t column = shape == 4 ? 0 : CursorShapeIndex(shape);
    const CursorRecord* record = CurrentRecord(c);
    const bool system = UsesSystemCursor(c);

    std::int32_t frame = 0;
    std::int32_t frame_before = 0;
    // Comparing the frames before and after the step shows whether a new cell is due. At 100 ms a
    // frame, going from 0.09 s to 0.11 s moves from frame 0 to frame 1. The record is non-null
    // here, because a null one counts as the system cursor.
    if (!system) {
        frame_before = CursorAnimationFrame(*record, shape, c.animation_time);
        frame = CursorAnimationFrame(*record, shape, c.animation_time + step);
    }
    c.animation_time += step;

    // Nothing is copied when image, shape and frame all match what is applied. An applied shape of
    // 4 never passes, which is how SetCursorShape(4) forces the work.
    if (c.loaded_image == c.image && c.applied_shape != 4 && c.applied_shape == shape &&
        frame == frame_before) {
        return true;
    }

    if (system) {
        ApplySystemCursor(shape);
    } else {
        D3DApplication* app = g_D3DApplication;
        gfx::Device* device = app ? app->device : nullptr;
        if (!device)
            return false;
        if (!c.image_texture) {
            // The choice is made when the sheet is loaded and kept with it, because the sheet's
            // format depends on it. A changed setting takes effect after the next release.
            c.hardware_wanted = CanUseHardwareCursor();
            const D3DFORMAT format = c.hardware_wanted ? D3DFMT_A8R8G8B8 : D3DFMT_A1R5G5B5;
            D3DTexture* loaded = nullptr;
            const char16_t* path =
                CreateFileName(GetReadKindTable(), 17, record->image_name.c_str());
            const HRESULT hr = D3D_LoadTexture(path, &loaded, 0, 0, format, D3DPOOL_MANAGED);
            // The state takes ownership before the result is checked, so a texture handed out
            // despite a failure is still released.
            c.image_texture = Ref<D3DTexture>::adopt(loaded);
            if (FAILED(hr) || !c.image_texture || !c.image_texture->texture2d()) {
                c.image_texture.reset();
                // The next update tries image 0 instead. If image 0 was the one that failed, it
                // now equals `failed_image` and the system cursor shows.
                c.failed_image = c.image;
                c.image = 0;
                return false;
            }
        }
        RECT cell{};
        // This case still records shape and image below, so the message is not logged again until
        // the shape, frame or image changes.
        if (!CellRect(*record, *c.image_texture, column, frame, &cell)) {
            // A cell outside the sheet: the table is wrong, the system's cursor shows.
            LogPrintfW(u"UpdateCursor: the cell of shape %d frame %d lies outside \"%s\"", shape,
                       frame, record->image_name);
            ApplySystemCursor(shape);
        } else if (c.hardware_wanted) {
            if (!ApplyHardwareCell(c, device, *record, cell, shape))
                return false;
        } else if (!ApplySoftwareCell(c, *record, cell)) {
            return false;
        }
    }
    // Both values must be stored before ShowHardwareCursor runs, since it reads the applied shape.
    c.applied_shape = shape;
    c.loaded_image = c.image;
    ShowHardwareCursor(true, false);
    return true;
}

HRESULT ShowHardwareCursor(bool show, bool forced) {
    CursorState& c = Cursor();
    const bool visible = show && !c.table.empty() && !UsesSystemCursor(c) && c.hardware_wanted &&
                         c.hardware_surface && c.applied_shape != 0;
    if (visible == c.hardware_shown && !forced)
        return S_OK;
    // The state is recorded even when there is no device to tell.
    c.hardware_shown = visible;
    if (g_D3DApplication && g_D3DApplication->device)
        g_D3DApplication->device->ShowCursor(visible);
    return S_OK;
}

bool UsingSystemCursor() {
    return UsesSystemCursor(Cursor());
}

bool CanUseHardwareCursor() {
    return Settings.HWCursor != 0 && g_D3DApplication &&
           (g_D3DApplication->caps.CursorCaps & D3DCURSORCAPS_COLOR) != 0;
}

// The image index, the table and `failed_image` stay. Since `loaded_image` becomes -1, the next
// UpdateCursor that gets past its pointer check treats the image as changed and loads it again.
void ReleaseCursor() {
    CursorState& c = Cursor();
    c.software_texture.reset();
    c.hardware_surface.reset();
    c.image_texture.reset();
    c.requested_shape = 4;
    c.applied_shape = 4;
    c.loaded_image = -1;
    c.animation_time = 0.0;
    // The device is told only if its cursor was showing, so the flag must be read before it is
    // cleared.
    if (c.hardware_shown && g_D3DApplication && g_D3DApplication->device)
        g_D3DApplication->device->ShowCursor(false);
    c.hardware_shown = false;
    platform::window::set_system_cursor(platform::window::system_cursor::none);
}

void DrawSoftwareCursor() {
    CursorState& c = Cursor();
    if (!c.software_texture || Shell.DialogModeFlag != 0)
        return;
    POINT at{};
    // A pointer left of or above the back buffer draws nothing.
    if (!PointerOf(c).Position(&at) || at.x < 0 || at.y < 0)
        return;
    const CursorRecord* record = CurrentRecord(c);
    const CursorHotSpot hot =
        record ? record->hot_spots[CursorShapeIndex(c.requested_shape)] : CursorHotSpot{};
    if (gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr) {
        // These blend states are set on each draw and not restored, so drawing that follows cannot
        // count on the earlier ones.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    // The hot spot is the pixel of the cell that lies on the pointer. With the pointer at (100,
    // 80) and a hot spot of (4, 2), a 32 by 32 cell covers (96, 78) to (128, 110).
    const std::int32_t left = at.x - hot.x;
    const std::int32_t top = at.y - hot.y;
    const RECT destination{left, top,
                           left + static_cast<std::int32_t>(c.software_texture->image_width),
                           top + static_cast<std::int32_t>(c.software_texture->image_height)};
    c.software_texture->DrawRect(destination, nullptr, 0xFFFFFFFFu, 0.0f);
}

bool CanUseVertexShaders() {
    // The application pointer is tested before its caps are read. Shader version words hold the
    // major number above the minor one, so a plain comparison puts 3.0 above 2.0.
    return D3D_ShaderEnableSetting != 0 && ShaderPermission != 0 && g_D3DApplication &&
           g_D3DApplication->caps.VertexShaderVersion >= D3DVS_VERSION(2, 0);
}

bool CanUsePixelShaders() {
    // Pixel shader words carry a different prefix from vertex shader words, so each must be
    // compared with its own macro.
    return D3D_ShaderEnableSetting != 0 && ShaderPermission != 0 && g_D3DApplication &&
           g_D3DApplication->caps.PixelShaderVersion >= D3DPS_VERSION(2, 0);
}
