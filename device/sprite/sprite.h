#pragma once

// Sprites: 2D animations made of rectangular parts cut from textures,
// grouped into numbered frames and played by small animation scripts.
//
// A sprite file ("sprite\NAME.spr") is loaded once per name into an
// `ISprite::SSharedData` that every `ISprite` of that name shares (the
// sprite registry); its scripts are compiled into the compact code that
// `ISprite::Advance` plays. Screen-family files ("SPA") move the sprite's
// screen position; world-family files ("SPX") accumulate a 3D offset used by
// world drawing.
//
// Sprites live on the user-interface thread: the global sprite list, the
// registry and the run-start flag have no locks.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/math/d3dx_math.h"
#include "device/gfx/d3d_constants.h"
#include "device/sprite/sprite_ref.h"
#include "platform/win32_types.h"

class D3DTexture;
class DSSound;

class ISprite {
public:
    // Flag bits.
    static constexpr std::uint32_t kShown = 0x1;        // drawn by the automatic pass
    static constexpr std::uint32_t kMirrorX = 0x2;      // mirrored horizontally
    static constexpr std::uint32_t kMirrorY = 0x4;      // mirrored vertically
    static constexpr std::uint32_t kPlaying = 0x8;      // cleared when a run ends without looping
    static constexpr std::uint32_t kLooping = 0x10;     // the code restarts at its end
    static constexpr std::uint32_t kLean = 0x400;       // world drawing as a leaning quad
    static constexpr std::uint32_t kLit = 0x800;        // world drawing lit by the device's lights
    static constexpr std::uint32_t kPointMip = 0x1000;  // point, not linear, mip filtering
    static constexpr std::uint32_t kNoDepthRange = 0x10000;  // world: no depth range test
    static constexpr std::uint32_t kScreenDepth = 0x20000;   // screen: position z is the depth
    // Screen drawing at sub-pixel positions; in world drawing, a leaning
    // quad whose bottom is clamped to the ground plane.
    static constexpr std::uint32_t kSubPixel = 0x40000;

    // The blend override that keeps each texture's own mode.
    static constexpr std::int32_t kOwnBlend = 5;

    // The compiled code's words.
    static constexpr std::uint16_t kOpEnd = 0xFFFF;
    static constexpr std::uint16_t kOpDuration = 0xFFFE;
    static constexpr std::uint16_t kOpList = 0xFFFD;
    static constexpr std::uint16_t kOpMove = 0xFFFC;
    static constexpr std::uint16_t kListEnd = 0xFF01;
    static constexpr std::uint16_t kListLabel = 0xFF03;
    static constexpr std::uint16_t kListSound = 0xFF04;
    // Frame numbers stay below this; list markers begin here.
    static constexpr std::uint16_t kFirstMarker = 0xFF00;

    static constexpr int kTextureSlots = 256;
    static constexpr int kSoundSlots = 64;

    // The loaded form of one sprite file, shared by every sprite of its name.
    struct SSharedData {
        struct SList {
            std::int32_t count = 0;
            const std::uint32_t* values = nullptr;  // packed points: x low 16 bits, y high
        };
        struct SPart {
            std::uint16_t frame = 0;
            std::int32_t texture = 0;
            std::int32_t x = 0;
            std::int32_t y = 0;
            RECT source{};                           // in texture pixels; right = left + width
            float rotation[3] = {0.0f, 0.0f, 0.0f};  // radians about x, y, z
            float scale[3] = {1.0f, 1.0f, 1.0f};
        };
        struct SAnimation {
            const char* name = nullptr;  // inside its code block
            std::uint32_t block = 0;     // word index of the block's length word in `code`
            std::uint32_t duration = 0;  // milliseconds of all frames of one run
            std::uint32_t frame_count = 0;
            // A frame of positive duration is in the code: a run takes time.
            bool timed = false;
        };

        SSharedData();
        ~SSharedData();
        SSharedData(const SSharedData&) = delete;
        SSharedData& operator=(const SSharedData&) = delete;

        // Reads and checks the sprite file at `path` into this object, which
        // must be empty; the textures load with `mipLevels` levels. Nonzero on
        // success. A malformed file is rejected with one log line naming it.
        int LoadFile(const char16_t* path, std::int32_t mipLevels, const char16_t* name);
        // Drops one reference; the last one frees everything and deletes the
        // object.
        void Release();
        // Takes the name and registers this object under it (every earlier
        // entry of this object is removed first).
        void SetName(const char16_t* name);

        // Word index of the first opcode of animation `index`.
        std::uint32_t FirstOpcode(std::int32_t index) const;

        std::int32_t reference_count = 1;
        std::u16string name;
        std::int32_t texture_count = 0;
        std::int32_t part_count = 0;
        std::int32_t list_count = 0;
        std::int32_t animation_count = 0;
        std::int32_t sound_count = 0;
        std::uint32_t world = 0;  // 1 for the "SPX" family
        std::vector<SList> lists;
        std::vector<std::uint32_t> list_values;
        std::array<D3DTexture*, kTextureSlots> textures{};
        std::array<std::int32_t, kTextureSlots> texture_blend{};
        std::array<DSSound*, kSoundSlots> sounds{};
        std::vector<SPart> parts;
        std::vector<std::uint16_t> code;
        std::vector<SAnimation> animations;
        std::map<std::string, std::int32_t> name_map;  // upper-cased name -> animation
    };

    using AdvanceCallback = std::int32_t (*)(ISprite* sprite, double step, void* user);
    using EndCallback = std::int32_t (*)(ISprite* sprite, double left, void* user);
    using LabelCallback = std::int32_t (*)(ISprite* sprite, std::int32_t label, void* user);

    ISprite();
    virtual ~ISprite();
    ISprite(const ISprite&) = delete;
    ISprite& operator=(const ISprite&) = delete;

    // A new sprite bound to `name`; null (nothing left behind) when the sprite
    // cannot be loaded.
    static ISprite* Create(const char16_t* name, std::int32_t mipLevels);
    // Binds to the shared data of `name`, loading it on first use. True when
    // bound.
    bool Load(const char16_t* name, std::int32_t mipLevels);

    // Takes over `source`'s state: its shared data (one more reference; the
    // data bound before is released), its run, flags, placement, colour and
    // callbacks. The serial and the list entry stay this sprite's own.
    void CopyFrom(const ISprite& source);

    // Index of the animation whose upper-cased name equals the upper-cased
    // `name` (`length` -1: NUL-terminated; at most 255 characters); -1 when
    // unknown, null or unbound.
    std::int32_t FindAnimation(const char* name, std::int32_t length = -1) const;
    const SSharedData::SAnimation* FindAnimationEntry(const std::string& name) const;
    const SSharedData::SAnimation* FindAnimationEntry(const char* name, std::int32_t length) const;
    // Starts a run with `flags` as the whole flags word, advanced by
    // `startTime` seconds. 0 when unbound or `entry` is null.
    std::int32_t StartAnimation(const SSharedData::SAnimation* entry, std::uint32_t flags,
                                double startTime);
    std::int32_t SetAnimation(const char* name, std::uint32_t flags, double startTime);
    // Plays `dt` seconds of the run. 0 when unbound or when a callback
    // stopped it (a label callback's 0 has deleted the sprite then).
    std::int32_t Advance(double dt);
    // Advances every sprite of the global list that its owner does not
    // drive; a zero step only clears their drawn flags.
    static void UpdateAll(double dt);
    // The frame function's automatic pass: draws every bound, shown sprite
    // that is not owner-driven and not drawn since its last advance.
    static void DrawAll();

    // Draws the current frame in screen space; with `setBlend` the blend
    // factors of each part's mode are set (and left set).
    void Draw(bool setBlend);
    // Draws the current frame's parts of blend pass `pass` into the 3D scene.
    void DrawInWorld(std::int32_t pass);
    // The screen rectangles (left, top, right, bottom) of the current frame's
    // parts of `pass` whose anchor is in the visible depth range; returns the
    // largest anchor depth among them (0 when none).
    float GetWorldPartRects(std::int32_t pass, std::vector<std::array<float, 4>>& out) const;
    // The last screen drawing's rectangle; (0, 0, -1, -1) when unbound.
    void GetBounds(RECT* rect) const;
    bool NeedsFiltering() const;

    // The process-wide list of live sprites, in creation order.
    static std::vector<ISprite*>& List();

    SSharedData* shared = nullptr;
    std::uint32_t flags = 0;
    D3DXVECTOR3 offset;
    D3DXVECTOR3 position;
    D3DXVECTOR3 move_step;
    float angle = 0.0f;
    float pivot_height;  // NaN: the middle of the first drawn part
    double animation_time = 0.0;
    double step_duration = 0.0;
    double step_time = 0.0;
    std::int32_t current_frame = -1;
    std::uint32_t frame_duration = 20;
    double frame_time = 0.0;
    std::uint32_t move_total = 0;
    std::uint32_t move_done = 0;
    std::uint32_t in_list = 0;
    std::string animation_name;
    // Word indices into the shared code; kNoCode before the first run.
    static constexpr std::uint32_t kNoCode = 0xFFFFFFFFu;
    std::uint32_t animation_start = kNoCode;
    std::uint32_t list_cursor = kNoCode;
    std::uint32_t code_cursor = kNoCode;
    RECT bounds{};
    std::uint32_t drawn = 0;
    std::int32_t blend_override = kOwnBlend;
    D3DXVECTOR3 scale;
    D3DCOLOR color = 0;
    float brightness = 1.0f;
    float speed = 1.0f;
    std::int32_t texture_filter = 0;
    std::uint32_t owner_driven = 0;
    float pixels_per_unit = 64.0f;
    float depth_scale = 1.0f;
    std::int32_t sound_count = 0;
    AdvanceCallback advance_callback = nullptr;
    void* advance_user = nullptr;
    EndCallback end_callback = nullptr;
    void* end_user = nullptr;
    LabelCallback label_callback = nullptr;
    void* label_user = nullptr;
    std::int32_t serial = 0;

private:
    // One move step (`count` steps at once).
    void ApplyMove(std::uint32_t count);
    // The code word at `at`; the end word past the code.
    std::uint16_t Word(std::uint32_t at) const;
    // Reads a list or move step at the code cursor (after any duration and
    // end words); 0 or 1 when the advance ends with that result, -1 when a
    // step began.
    std::int32_t ReadStep();
    // Plays a list marker (a label or a sound); false when a label callback
    // deleted the sprite.
    bool PlayMarker(std::uint16_t word, std::uint16_t operand);

    // The run's code has a frame of positive duration: a looping run that
    // has none ends each advance at its restart rather than spinning.
    bool timed_run_ = false;
};

// The registry key of a sprite name: upper-cased, empty for null or "".
std::u16string MakeSpriteKey(const char16_t* name);

// The effective blend mode of a texture mode under a blend override.
std::int32_t SpriteBlendMode(std::int32_t textureMode, std::int32_t blendOverride);
