#pragma once

// The root of the field objects: a placed, tagged object of a field scene
// with its transform vectors, colour, flags and time scale. Its operations
// are virtual in a fixed order; the base ones store and return the values,
// and the kinds of object (sprite, model, field map, camera) override what
// they draw, load and animate.
//
// User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tavrin::morvel {

struct world_t;

// The kinds of object in the property block.
enum : std::int32_t {
    kKindPlain = 0,
    kKindSprite = 2,
    kKindModel = 3,
    kKindField = 5,
    kKindCamera = 6,
};

// The script-visible tags the effect test gives its objects.
inline constexpr std::int32_t TAG_Map = -1;
inline constexpr std::int32_t TAG_Player = -10;
inline constexpr std::int32_t TAG_Camera = -20;

struct property_t {
    std::int32_t reserved[2] = {0, 0};
    std::int32_t kind = kKindPlain;
    char16_t name[64] = {};        // kept empty
    char16_t short_name[32] = {};  // kept empty
    // How a sprite picks its view from its angle to the camera
    // (CSpriteObj): 1, 2, 4, 8, -8, -4, -2; others show view 0.
    std::int32_t direction_mode = 0;
    float base_scale = 1.0f;
    float radius_factor = 0.0f;
    float ground_offset = 0.0f;
    float lift = 0.0f;  // drawn this far above the position
    float height = 0.0f;
};

class CObject {
public:
    // Bits of `flags`.
    static constexpr std::uint32_t kEnabled = 1;  // updated
    static constexpr std::uint32_t kVisible = 2;  // drawn
    static constexpr std::uint32_t kDead = 4;     // removed from the list by its owner
    // Would hold a reference on a shadow texture; no operation loads one.
    static constexpr std::uint32_t kShadowTexture = 8;

    // `class_name` names the object in the loading line.
    CObject(world_t& world, const char* class_name = "morvel::CObject");
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // The operations in slot order.
    virtual ~CObject();     // 0
    virtual void Unload();  // 1
    // Logs "<class> Loading."; true.
    virtual bool Load(const char16_t* name);  // 2
    // (radius factor x base scale, height x base scale + lift, 0).
    virtual void GetSize(float out[3]) const;             // 3
    virtual void SetPosition(float x, float y, float z);  // 4
    virtual void SetPosition(const float v[3]);           // 5
    virtual void SetOffset(float x, float y, float z);    // 6
    virtual void SetOffset(const float v[3]);             // 7
    virtual void SetScale(float x, float y, float z);     // 8
    virtual void SetScale(const float v[3]);              // 9
    virtual void SetPivot(float x, float y, float z);     // 10
    virtual void SetPivot(const float v[3]);              // 11
    // Stored as (pitch, yaw, roll) through the form below.
    virtual void SetRotation(float yaw, float pitch, float roll);  // 12
    virtual void SetRotation(const float pitch_yaw_roll[3]);       // 13
    virtual void SetColor(float r, float g, float b, float a);     // 14
    virtual void SetColor(const float rgba[4]);                    // 15
    virtual const float* GetPosition() const;                      // 16
    virtual const float* GetOffset() const;                        // 17
    virtual const float* GetScale() const;                         // 18
    virtual const float* GetPivot() const;                         // 19
    virtual const float* GetRotation() const;                      // 20
    virtual const float* GetColor() const;                         // 21
    // SetRotation (angle, current pitch, current roll).
    virtual void SetHeading(float angle);  // 22
    // SetHeading (k pi/4), k = d modulo 8 (a negative d raised by whole
    // multiples of 8).
    virtual void SetDirection8(std::int32_t d);                            // 23
    virtual float GetHeading() const;                                      // 24
    virtual std::int32_t GetDirection8() const;                            // 25
    virtual void ClearAnimation();                                         // 26
    virtual void SetAnimation(const char* name, bool loop, double start);  // 27
    // Seconds; 0.
    virtual double GetAnimationLength(const char* name);  // 28
    virtual bool HasAnimation(const char* name);          // 29
    virtual void SetTimeScale(double scale);              // 30
    virtual double GetTimeScale() const;                  // 31
    // Only when enabled: t = dt x time scale (the keyframe step of a track,
    // which no operation creates).
    virtual void Update(double dt);                            // 32
    virtual void Draw(std::int32_t pass, std::int32_t layer);  // 33
    // Draws nothing: no operation loads the shadow texture.
    virtual void DrawShadow();    // 34
    virtual void SaveState();     // 35
    virtual void RestoreState();  // 36

    // The values: set by index, growing with zeros; 0 beyond the end.
    void SetValue(std::size_t index, std::int32_t value);
    std::int32_t GetValue(std::size_t index) const;

    world_t& world() const { return *world_; }
    const char* class_name() const { return class_name_; }

    property_t property;
    std::int32_t tag = 0;
    std::vector<std::int32_t> values;
    std::uint32_t flags = kEnabled | kVisible;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float offset[3] = {0.0f, 0.0f, 0.0f};
    float pivot[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f};  // pitch, yaw, roll
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    double time_scale = 1.0;

private:
    world_t* world_;
    const char* class_name_;
};

// Single-precision degrees per radian and 2 pi.
inline constexpr float kDegreesPerRadian = 57.295776f;
inline constexpr float kTurn = 6.2831855f;

// 0..7: the angle in degrees (radians x 57.295776) brought into [0, 360),
// then trunc((degrees + 22.5) / 45) modulo 8. NaN gives 0.
std::int32_t AngleToDirection8(float radians);

// x brought into [0, m): raised by whole multiples of m when negative, then
// the remainder.
float PositiveModulo(float x, float m);

}  // namespace tavrin::morvel
