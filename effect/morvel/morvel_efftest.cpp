// The effect test's scene: its set-up, added maps, frame step, drawing and
// messages. The controls are in morvel_efftest_control.cpp.

#include "effect/morvel/morvel_efftest.h"

#include <algorithm>

#include "app/process.h"
#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "device/gfx/gfx.h"
#include "device/input/input_devices.h"
#include "device/texture/d3d_render_target.h"
#include "effect/morvel/morvel_camera.h"
#include "effect/morvel/morvel_field.h"
#include "effect/morvel/morvel_world.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"

namespace tavrin::morvel {

namespace {

// Builds and runs a small playable scene. Create loads the map, its collision mesh, the player and
// the camera, then steps the scene with input off so that it has settled before the user takes
// over. Each Update limits the time step, lets Control move the player and steer the environment's
// camera, advances the objects, and then aims that camera at the player and copies it into the
// camera object. The order matters: the camera is read after the player has moved, and the check
// for a lost top place needs the state from before Control.
constexpr double kPreRunStep = 1.0 / 30.0;
constexpr int kPreRunSteps = 30;
constexpr double kLongestStep = 1.0 / 12.0;
constexpr float kMoverRadius = 0.1f;
constexpr float kMoverHeight = 4.0f;
constexpr float kPlayerHeight = 8.0f;

struct action_name_t {
    const char* sprite;
    const char* model;
};

// Row 0 belongs to index 1. The model names stop after eight rows, so indices 9 and 10 give null
// for a model.
constexpr action_name_t kActionNames[10] = {
    {"ATTACK0_%d", "ATTACK01"}, {"ATTACK10_%d", "ATTACK02"}, {"CAST0_%d", "ATTACK03"},
    {"CAST1_%d", "ATTACK04"},   {"DAMAGE_%d", "CAST"},       {"DEFENSE_%d", "DAMAGE"},
    {"JUMP0_%d", "DEATH"},      {"JUMP1_%d", "THROW"},       {"FAINT_%d", nullptr},
    {"BASIC_%d", nullptr},
};

CollisionBody InitialMover() {
    CollisionBody body;
    body.position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    body.contact = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    body.radius = kMoverRadius;
    body.height = kMoverHeight;
    return body;
}

}  // namespace

int CGameMain::HandleMessage(void*, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 1;
}

// Index 5 reads row 4: "DAMAGE_%d" for a sprite, "CAST" for a model. Index 0, meaning no action,
// also gives null.
const char* ActionAnimationName(bool sprite, std::int32_t index) {
    if (index < 1 || index > 10)
        return nullptr;
    const action_name_t& row = kActionNames[index - 1];
    return sprite ? row.sprite : row.model;
}

CEffTest::CEffTest(efftest_env_t& env, std::unique_ptr<world_t> world)
    : CGameMain(kName), mover(InitialMover()), env_(env), world_(std::move(world)) {}

CEffTest::~CEffTest() {
    world_->objects.clear();
    effect::ClearAllEffects(world_->runtime);
    // The mesh leaves the process's list; the one loaded before it (or
    // none) becomes current again.
    collision_.reset();
    // These members are declared before world_, so left to themselves they would be destroyed
    // after it. Resetting them here releases the objects while the world they refer to still
    // exists.
    map.reset();
    player.reset();
    camera.reset();
}

// A part that fails to load does not stop the steps after it; the result is decided at the end
// from the map and the player. A missing collision mesh is no failure, and walking then ignores
// collision.
bool CEffTest::Create(const char16_t* map_name, const char16_t* player_name) {
    world_t& w = *world_;
    // 1. The map with its environment.
    auto field = std::make_shared<CEffFieldObj>(w);
    // Runs before the map loads and also for a null name, so the environment is set up even when
    // no map object follows.
    LoadFieldEnvironment(w, map_name);
    if (map_name != nullptr && field->Load(map_name)) {
        field->tag = TAG_Map;
        w.objects.push_back(field);
        map = field;
    }

    // 2. The collision mesh "<map>wayB" with the mover placed on it.
    if (map_name != nullptr) {
        // A map named u"abc" looks for the mesh u"abcwayB".
        const std::u16string way = std::u16string(map_name) + u"wayB";
        const char16_t* const path = CreateFileName(w.kinds, kMeshFileKind, way.c_str());
        CollisionMesh* loaded = nullptr;
        if (SUCCEEDED(Collision_Load(&loaded, path)) && loaded != nullptr) {
            collision_.reset(loaded);
            // Placing has to come before step 3, because the player starts at the mover's
            // position.
            mover = InitialMover();
            Collision_Place(collision_.get(), &mover, mover.position);
        }
    }

    // 3. The player: a sprite when its sprite file exists, else a model.
    if (player_name != nullptr) {
        const char16_t* const sprite_path = CreateFileName(w.kinds, kSpriteFileKind, player_name);
        const bool sprite = sprite_path != nullptr && FileExists(sprite_path, nullptr, nullptr);
        player = CreateCharacterObject(w, sprite ? kKindSprite : kKindModel, player_name);
        if (player) {
            CObject& p = *player;
            p.tag = TAG_Player;
            p.property.direction_mode = sprite ? 4 : 0;
            p.property.radius_factor = sprite ? 2.0f : 1.0f;
            p.property.height = kPlayerHeight;
            if (collision_)
                p.SetPosition(mover.position.x, mover.position.y, mover.position.z);
            else
                p.SetPosition(0.0f, 0.0f, 0.0f);
            p.SetScale(1.0f, 1.0f, 1.0f);
            p.SetDirection8(4);
            p.SetAnimation(sprite ? "STAND_%d" : "STAND", true, 0.0);
        }
    }

    // 4. The camera following the player.
    camera = std::static_pointer_cast<CCameraObj>(CreateCameraObject(w));
    camera->tag = TAG_Camera;
    camera->SetFollowTag(TAG_Player);

    // 5. One second of the scene without input.
    input_enabled = 0;
    for (int i = 0; i < kPreRunSteps; ++i)
        Update(kPreRunStep);
    input_enabled = 1;

    if (map && player)
        return true;
    LogPrintf("error: is not 3d-data. %p %p", static_cast<const void*>(player.get()),
              static_cast<const void*>(map.get()));
    return false;
}

bool CEffTest::AddObject(const char16_t* name, float x, float y, float z, float sx, float sy,
                         float sz, float pitch, float yaw, float roll) {
    if (!map || name == nullptr)
        return false;
    const D3DXVECTOR3 scaling(sx, sy, sz);
    const D3DXVECTOR3 translation(x, y, z);
    D3DXQUATERNION rotation;
    // The library takes yaw first, while this method's parameters start with pitch.
    D3DXQuaternionRotationYawPitchRoll(&rotation, yaw, pitch, roll);
    D3DXMATRIX transform;
    // The null arguments leave out the scaling centre, scaling rotation and rotation centre, so
    // the map is scaled and turned about its own origin and then moved.
    D3DXMatrixTransformation(&transform, nullptr, nullptr, &scaling, nullptr, &rotation,
                             &translation);
    return static_cast<bool>(map->AddMap(name, transform));
}

// Compares names, so a process on top that carries the scene's name counts as this one.
bool CEffTest::OnTop() const {
    const CProcess* const top = CProcess::Top();
    return top != nullptr && top->Name() == name();
}

void CEffTest::Update(double seconds) {
    world_t& w = *world_;
    // Taken before Control, which may bring another process to the top; the comparison near the
    // end of the method depends on it.
    const bool was_on_top = OnTop();
    if (input_enabled) {
        const DIApplication* const di = env_.input ? env_.input() : nullptr;
        bool fast = false;
        if (di != nullptr) {
            // Either Ctrl key or the third pad button.
            fast = (di->keys[VK_LCONTROL] & 0x80) != 0 || (di->keys[VK_RCONTROL] & 0x80) != 0 ||
                   (di->pad.joy.rgbButtons[2] & 0x80) != 0;
        }
        if (fast)
            seconds *= 4.0;
    }
    const double step = std::min(seconds, kLongestStep);
    if (was_on_top && input_enabled)
        Control(step);

    // Every object but the cameras advances; the player at its speed.
    const std::vector<std::shared_ptr<CObject>> objects = w.objects;
    for (const std::shared_ptr<CObject>& object : objects) {
        if (object->property.kind == kKindCamera)
            continue;
        object->Update(object == player ? step * speed : step);
    }

    // The camera follows its object.
    std::shared_ptr<CObject> followed;
    if (camera) {
        const std::int32_t tag = camera->GetFollowTag();
        // Tag 0 means that nothing is followed.
        if (tag != 0)
            followed = FindObjectByTag(w, tag);
    } else {
        followed = player;
    }
    // Following works for the player alone; a tag that finds another object leaves the camera
    // where it is.
    if (followed && followed == player) {
        const float* const at = player->GetPosition();
        SFieldCamera& c = w.environment.camera;
        c.target_x = at[0];
        c.target_y = at[1] + kLookAtLift;
        c.target_z = at[2];
        // Also carries over the yaw, pitch and distance that Control wrote to the environment this
        // frame.
        if (camera)
            camera->TakeEnvironmentCamera();
    }

    // Counts down by the limited step and stops at exactly 0, which lets WalkAndAnimate run again:
    // 0.1 s at steps of 0.04 goes to 0.06, 0.02 and 0.
    if (input_enabled && action_timer > 0.0)
        action_timer = std::max(0.0, action_timer - step);

    // The top was lost during this frame. Forgetting the press and waiting for idle input keeps a
    // button or listed key that is still held from acting when the scene returns to the top.
    if (was_on_top && !OnTop()) {
        press = POINT{-1, -1};
        wait_for_idle = 1;
    }
    w.remove_dead();
}

void CEffTest::Draw() {
    effect::effect_device_t* const owner = world_->runtime.device();
    gfx::Device* const device = owner != nullptr ? owner->draw_device() : nullptr;
    if (device == nullptr)
        return;
    D3D_SetRenderTarget(nullptr);
    // Clears to opaque black and to the farthest depth.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    if (map)
        map->Render(&env_.content_rect, 0);
}

int CEffTest::HandleMessage(void*, std::uint32_t message, std::uintptr_t, std::intptr_t) {
    if (message == WM_MOUSEMOVE && OnTop()) {
        if (DIApplication* const di = env_.input ? env_.input() : nullptr) {
            // Raises 0 to 1 and leaves other values alone, so a pending request of 2 still reaches
            // Control.
            if (di->changed == 0)
                di->changed = 1;
        }
    }
    return 1;
}

}  // namespace tavrin::morvel
