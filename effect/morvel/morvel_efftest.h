#pragma once

// The effect test mode: a field map with one player character that the user
// walks with the keyboard, the mouse or a pad, under a camera the user turns
// and zooms, while the character plays its animations on request. It runs as
// the process "EffTest" (morvel_efftest_proc.h) below the script process
// until the script brings it to the top; a right click or Escape hands
// control back to the script.
//
// What the mode reaches of the program comes through its owner,
// `efftest_env_t`: the shell's typed characters and content rectangle, the
// input object, the pointer and the client size, the cursor shape, the
// script variables and the maker of its scene's world. The installation
// (effect_morvel_install.cpp) makes the program's one.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/math/d3dx_math.h"
#include "device/model/collision_mesh.h"
#include "platform/win32_types.h"

class CProcess;
class DIApplication;
class TypedCharacters;

namespace tavrin::morvel {

struct world_t;
class CObject;
class CEffFieldObj;
class CCameraObj;
class CEffTest;
template <class Game>
class CGameProc;

// The owner of the effect test: what the mode is handed and the values the
// script operations and the controls share.
struct efftest_env_t {
    efftest_env_t(TypedCharacters& typed_chars, const RECT& content_rect)
        : typed_chars(typed_chars), content_rect(content_rect) {}
    efftest_env_t(const efftest_env_t&) = delete;
    efftest_env_t& operator=(const efftest_env_t&) = delete;

    // The shell's typed characters ("quabrint") and the game screen
    // rectangle the scene is drawn in.
    TypedCharacters& typed_chars;
    const RECT& content_rect;
    // The owner of a new scene's objects; null: no scene (the test object is
    // not made).
    std::function<std::unique_ptr<world_t>()> make_world;
    // The input object; null: none.
    std::function<DIApplication*()> input;
    // The pointer in client coordinates; nullopt when it is not over the
    // window.
    std::function<std::optional<POINT>()> cursor;
    // The client area's width and height.
    std::function<POINT()> client_size;
    // The shell's cursor shape.
    std::function<void(std::int32_t)> set_cursor_shape;
    // An integer script variable.
    std::function<void(std::string_view, std::int32_t)> set_script_var;

    // The current process (`g_effTestProcess`), or null; it holds one of
    // the process's references.
    CGameProc<CEffTest>* process = nullptr;
    // The requested action animation 0..10 (0 none), whether it loops, and
    // the flag the typed code toggles.
    std::int32_t anim_index = 0;
    std::uint8_t anim_loop = 0;
    std::uint8_t flag = 0;
};

// The base of a scene run by a game process.
class CGameMain {
public:
    explicit CGameMain(std::string name) : name_(std::move(name)) {}
    virtual ~CGameMain() = default;
    CGameMain(const CGameMain&) = delete;
    CGameMain& operator=(const CGameMain&) = delete;

    virtual void Begin() {}
    virtual void Update(double seconds) = 0;
    virtual void Draw() = 0;
    // 1: not consumed.
    virtual int HandleMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                              std::intptr_t lparam);
    // Called before every update, draw and message.
    virtual void Prepare() {}
    virtual void OnActivate() {}
    virtual void OnProcessHook() {}

    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// The mouse's hold on the camera: whether a drag is armed, the cursor
// position it last saw, and the wheel zoom not yet applied.
struct camera_drag_t {
    bool armed = false;
    POINT last{0, 0};
    float pending_zoom = 0.0f;
};

// The action animation names of the sprite and the model player by index
// 1..10; null for an index without a name.
const char* ActionAnimationName(bool sprite, std::int32_t index);

class CEffTest : public CGameMain {
public:
    static constexpr const char* kName = "EffTest";
    // The look-at point's lift above the player.
    static constexpr float kLookAtLift = 2.6666667f;

    explicit CEffTest(efftest_env_t& env, std::unique_ptr<world_t> world);
    // The objects released, every effect cleared, the collision mesh
    // released.
    ~CEffTest() override;

    // Loads the map (with its environment and its "wayB" collision), the
    // player and the camera, and runs the scene for one second. False, with
    // "error: is not 3d-data. %p %p" logged, when the map or the player did
    // not load.
    bool Create(const char16_t* map_name, const char16_t* player_name);
    // A further map placed by scaling, the yaw-pitch-roll rotation and the
    // translation. Whether it was added.
    bool AddObject(const char16_t* name, float x, float y, float z, float sx, float sy, float sz,
                   float pitch, float yaw, float roll);

    void Update(double seconds) override;
    void Draw() override;
    int HandleMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                      std::intptr_t lparam) override;
    void Control(double step);

    bool OnTop() const;

    world_t& world() const { return *world_; }
    efftest_env_t& env() const { return env_; }
    CollisionMesh* collision() const { return collision_.get(); }

    // The fields the controls keep.
    POINT press{-1, -1};
    std::uint8_t right_latch = 0;
    std::uint8_t input_enabled = 1;
    std::uint8_t idle = 0;
    std::uint8_t wait_for_idle = 0;
    double action_timer = 0.0;
    CollisionBody mover;
    std::uint8_t moved_freely = 0;
    std::shared_ptr<CEffFieldObj> map;
    std::shared_ptr<CObject> player;
    std::shared_ptr<CCameraObj> camera;
    double speed = 1.0;
    camera_drag_t drag;

private:
    void WalkAndAnimate(const D3DXVECTOR3& walk, const D3DXVECTOR3& facing, bool walking,
                        double step);
    void TypedCode();

    efftest_env_t& env_;
    std::unique_ptr<world_t> world_;
    std::unique_ptr<CollisionMesh> collision_;
};

// --- The controls' helpers ---------------------------------------------------

// No mouse, or no wheel movement pending and none of the eight buttons held.
bool IsInputIdle(const DIApplication& di);
// The pad stick (zero inside 500) plus 1000 per held walking key.
POINT ReadMoveInput(const DIApplication& di);
// The walking direction on the ground for stick-like input: (ix, 0,
// -trunc(tan(pitch) x iy)) normalised and turned by the view's yaw. Zero
// for (0, 0); the conversion saturates at a vertical pitch.
D3DXVECTOR3 InputToGroundDirection(POINT input, float pitch, const D3DXMATRIX& view);
// The direction on the ground from the projected player towards the cursor
// (client coordinates scaled to 1280 x 720). Zero when the cursor is on the
// player or the client has no size.
D3DXVECTOR3 PickMoveDirection(const D3DXVECTOR3& player, POINT cursor, POINT client,
                              const D3DVIEWPORT9& viewport, const D3DXMATRIX& view,
                              const D3DXMATRIX& projection);
// The environment camera steered by the mouse; whether it changed.
bool MouseCameraControl(camera_drag_t& drag, const DIApplication& di, std::optional<POINT> cursor,
                        POINT client, float& yaw, float& pitch, float& distance, double step);
// The environment camera steered by the keys; whether it changed.
bool KeyCameraControl(const DIApplication& di, bool rotate, bool zoom, float& yaw, float& pitch,
                      float& distance, double step);

}  // namespace tavrin::morvel
