// The effect test's controls: the hand-back to the script, walking and
// facing, the camera under the mouse and the keys, the action animations and
// the typed code.

#include <cmath>

#include "app/process.h"
#include "app/typed_chars.h"
#include "base/log.h"
#include "device/input/input_devices.h"
#include "effect/morvel/morvel_camera.h"
#include "effect/morvel/morvel_efftest.h"
#include "effect/morvel/morvel_field.h"
#include "effect/morvel/morvel_sprite.h"
#include "effect/morvel/morvel_world.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"

namespace tavrin::morvel {

namespace {

// Turns one frame of mouse, keyboard and pad state into walking, facing, camera movement and
// animation for the effect test. Control leads: it may end early while it waits for idle input or
// when a cancel input arrives, then it works out a walking direction, lets the camera controls
// edit the environment's camera, and passes the direction to WalkAndAnimate. Camera steering comes
// before the walk because it can cancel it. What lasts between frames is the press point, the
// right-button latch, the drag, the action timer and the requested animation index.
constexpr std::int32_t kDeadZone = 500;
constexpr std::int32_t kKeyInput = 1000;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kKeyPitchSpeed = 0.43633232f;  // 25 degrees per second
constexpr float kKeyYawSpeed = 1.5707964f;     // a quarter turn per second
constexpr float kKeyZoomSpeed = 100.0f;
constexpr float kWheelNotchZoom = 5.0f;
constexpr float kWheelZoomSpeed = 100.0f;
constexpr std::int32_t kWheelNotch = 120;
constexpr double kWalkSpeed = 24.0;
constexpr std::int32_t kHandBackSlack = 2;
constexpr std::uint32_t kKeypadEnter = 0xC3;
constexpr const char* kTypedCode = "quabrint";

// The input bytes carry the held state in their top bit.
bool Held(std::uint8_t byte) {
    return (byte & 0x80) != 0;
}

bool KeyHeld(const DIApplication& di, std::uint32_t vk) {
    return Held(di.keys[vk]);
}

// True in the frame where the key goes down and false while it stays down, as long as the previous
// state is one frame old.
bool KeyPressed(const DIApplication& di, std::uint32_t vk) {
    return Held(di.keys[vk]) && !Held(di.previous_keys[vk]);
}

bool ButtonHeld(const DIApplication& di, int button) {
    return Held(di.mouse_state.buttons[button]);
}

bool ButtonPressed(const DIApplication& di, int button) {
    return Held(di.mouse_state.buttons[button]) && !Held(di.previous_mouse_state.buttons[button]);
}

bool ButtonReleased(const DIApplication& di, int button) {
    return !Held(di.mouse_state.buttons[button]) && Held(di.previous_mouse_state.buttons[button]);
}

bool PadPresent(const DIApplication& di) {
    return di.pad_device != nullptr || di.xinput != nullptr;
}

// Without a pad the stored button bytes are not consulted.
bool PadButtonPressed(const DIApplication& di, int button) {
    return PadPresent(di) && Held(di.pad.joy.rgbButtons[button]) &&
           !Held(di.previous_pad.joy.rgbButtons[button]);
}

// The keys whose holding makes a frame not idle.
constexpr std::uint32_t kActiveKeys[] = {
    VK_UP,      VK_DOWN,    VK_LEFT,    VK_RIGHT,   VK_RETURN,    VK_ESCAPE,
    VK_BACK,    VK_SPACE,   VK_TAB,     VK_NEXT,    VK_PRIOR,     VK_HOME,
    VK_END,     VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD4,   VK_NUMPAD5,
    VK_NUMPAD6, VK_NUMPAD7, VK_NUMPAD8, VK_NUMPAD9, kKeypadEnter,
};

// Shift, Ctrl, the letters and the digits are not in the key list, so holding them still counts as
// idle. So does a stick below 500 on both axes.
bool FrameIdle(const DIApplication& di) {
    if (!IsInputIdle(di))
        return false;
    for (const std::uint32_t vk : kActiveKeys) {
        if (KeyHeld(di, vk))
            return false;
    }
    if (PadPresent(di)) {
        if (std::abs(di.pad.stick_x) >= kDeadZone || std::abs(di.pad.stick_y) >= kDeadZone)
            return false;
        for (const std::uint8_t button : di.pad.joy.rgbButtons) {
            if (Held(button))
                return false;
        }
    }
    return true;
}

// `v` turned about the y axis by -atan2(V31, V11) of `view`, y cleared.
D3DXVECTOR3 TurnByView(const D3DXVECTOR3& v, const D3DXMATRIX& view) {
    D3DXMATRIX turn;
    // For a camera turned by a yaw of t, the view holds cos t in _11 and -sin t in _31, so the
    // negated angle is t itself and a direction given relative to the camera becomes one in the
    // world. An identity view leaves the vector as it is.
    D3DXMatrixRotationY(&turn, -std::atan2(view._31, view._11));
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &v, &turn);
    out.y = 0.0f;
    return out;
}

// `v` normalised; false for a vector without length (or with a NaN).
bool Normalised(D3DXVECTOR3& v) {
    const float length_sq = v.x * v.x + v.y * v.y + v.z * v.z;
    // The negated comparison also catches a NaN, and the second test a square that overflowed to
    // infinity. The vector is left unchanged when this returns false.
    if (!(length_sq > 0.0f) || !std::isfinite(length_sq))
        return false;
    D3DXVec3Normalize(&v, &v);
    return true;
}

bool IsZero(const D3DXVECTOR3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

}  // namespace

// Mouse movement alone does not end idleness. Without a mouse the result is true, and FrameIdle
// still checks the keys and the pad.
bool IsInputIdle(const DIApplication& di) {
    if (!di.mouse)
        return true;
    if (di.mouse_state.wheel != 0)
        return false;
    for (const std::uint8_t button : di.mouse_state.buttons) {
        if (Held(button))
            return false;
    }
    return true;
}

POINT ReadMoveInput(const DIApplication& di) {
    POINT input{0, 0};
    if (PadPresent(di)) {
        input = POINT{di.pad.stick_x, di.pad.stick_y};
        // The stick is dropped when both axes are small: (400, 499) becomes zero, while (600, 40)
        // keeps its 40.
        if (std::abs(input.x) < kDeadZone && std::abs(input.y) < kDeadZone)
            input = POINT{0, 0};
    }
    struct key_step_t {
        std::uint32_t vk;
        std::int32_t dx;
        std::int32_t dy;
    };
    // Held keys add up: Up with Right gives (1000, -1000), and Left with Right cancel out. Keypad
    // 5 acts as a second Down key.
    static constexpr key_step_t kSteps[] = {
        {VK_DOWN, 0, 1},     {VK_UP, 0, -1},      {VK_RIGHT, 1, 0},    {VK_LEFT, -1, 0},
        {VK_NUMPAD8, 0, -1}, {VK_NUMPAD9, 1, -1}, {VK_NUMPAD6, 1, 0},  {VK_NUMPAD3, 1, 1},
        {VK_NUMPAD2, 0, 1},  {VK_NUMPAD1, -1, 1}, {VK_NUMPAD4, -1, 0}, {VK_NUMPAD7, -1, -1},
        {VK_NUMPAD5, 0, 1},
    };
    for (const key_step_t& s : kSteps) {
        if (KeyHeld(di, s.vk)) {
            input.x += s.dx * kKeyInput;
            input.y += s.dy * kKeyInput;
        }
    }
    return input;
}

// The pitch scales the vertical input, so that the direction on the ground follows the direction
// on the screen. Up is (0, -1000); at a pitch of 45 degrees the depth is about -1000 and the
// result points away from the viewer. At pitch 0 the depth is 0, so Up or Down alone gives no
// direction.
D3DXVECTOR3 InputToGroundDirection(POINT input, float pitch, const D3DXMATRIX& view) {
    if (input.x == 0 && input.y == 0)
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // Mended: at a vertical pitch the product leaves the integer range; the
    // conversion saturates (NaN gives 0).
    const std::int32_t depth =
        effect::SaturateToInt32(std::trunc(std::tan(static_cast<double>(pitch)) * input.y));
    D3DXVECTOR3 v(static_cast<float>(input.x), 0.0f, -static_cast<float>(depth));
    // Mended: a vector without length was normalised; it gives no
    // direction.
    if (!Normalised(v))
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return TurnByView(v, view);
}

D3DXVECTOR3 PickMoveDirection(const D3DXVECTOR3& player, POINT cursor, POINT client,
                              const D3DVIEWPORT9& viewport, const D3DXMATRIX& view,
                              const D3DXMATRIX& projection) {
    // Mended: a client of no size divided by zero; it gives no direction.
    if (client.x <= 0 || client.y <= 0)
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // Brings the cursor to the 1280 x 720 scale: in a 640 x 360 client, (320, 180) becomes (640,
    // 360).
    const float x = static_cast<float>(cursor.x) * 1280.0f / static_cast<float>(client.x);
    const float y = static_cast<float>(cursor.y) * 720.0f / static_cast<float>(client.y);
    D3DXVECTOR3 projected;
    D3DXVec3Project(&projected, &player, &viewport, &projection, &view, nullptr);
    // Screen y grows downwards, so the difference is reversed: with the player at (640, 360) and
    // the cursor at (640, 260), d is (0, 0, 100), away from the viewer.
    D3DXVECTOR3 d(x - projected.x, 0.0f, projected.y - y);
    // Mended: the cursor on the player gave a vector without length to
    // normalise; it gives no direction.
    if (!Normalised(d))
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return TurnByView(d, view);
}

bool MouseCameraControl(camera_drag_t& drag, const DIApplication& di, std::optional<POINT> cursor,
                        POINT client, float& yaw, float& pitch, float& distance, double step) {
    // Kept to tell at the end whether anything changed; movements that cancel out within the frame
    // count as no change.
    const float yaw0 = yaw;
    const float pitch0 = pitch;
    const float distance0 = distance;
    if (!di.mouse)
        return false;
    const bool left = ButtonHeld(di, 0);
    const bool right = ButtonHeld(di, 1);
    const bool middle = ButtonHeld(di, 2);
    bool pressed = false;
    for (int b = 0; b < 8; ++b)
        pressed = pressed || ButtonPressed(di, b);
    // A drag starts only from a press inside the client area, though it goes on when the pointer
    // later leaves it.
    if (pressed && cursor && cursor->x >= 0 && cursor->y >= 0 && cursor->x < client.x &&
        cursor->y < client.y) {
        drag.armed = true;
        drag.last = *cursor;
    }
    bool any_held = false;
    for (int b = 0; b < 8; ++b)
        any_held = any_held || ButtonHeld(di, b);
    // Letting go of the right button ends the drag even while another button is held.
    if (ButtonReleased(di, 1) || !any_held)
        drag.armed = false;
    if (drag.armed && cursor) {
        const float dx = static_cast<float>(cursor->x - drag.last.x);
        const float dy = static_cast<float>(cursor->y - drag.last.y);
        // Updated even when the held buttons steer nothing, so that changing buttons in mid-drag
        // does not make the camera jump.
        drag.last = *cursor;
        if (right && !left) {
            // 40 pixels sideways turn the yaw by 10 degrees, and 40 pixels down change the pitch
            // by 5.
            yaw += dx * 0.25f * kRadiansPerDegree;
            pitch += dy * 0.125f * kRadiansPerDegree;
        }
        // Dragging 10 pixels down adds about 11.2 to the distance.
        if (middle || (left && right))
            distance += dy * kRadiansPerDegree * 64.0f;
    }
    // The wheel: a notch towards the user zooms out by 5, paid out at up to
    // 100 per second.
    if (di.mouse_state.wheel != 0) {
        drag.pending_zoom -= static_cast<float>(di.mouse_state.wheel) /
                             static_cast<float>(kWheelNotch) * kWheelNotchZoom;
    }
    if (drag.pending_zoom != 0.0f) {
        const float most = kWheelZoomSpeed * static_cast<float>(step);
        // With a step of 0.02 s the limit is 2, so one notch of 5 is paid out as 2, 2 and 1. The
        // last part equals the remainder, which brings it to exactly 0. copysign keeps the
        // direction of the zoom.
        const float amount = std::fabs(drag.pending_zoom) <= most
                                 ? drag.pending_zoom
                                 : std::copysign(most, drag.pending_zoom);
        distance += amount;
        drag.pending_zoom -= amount;
    }
    return yaw != yaw0 || pitch != pitch0 || distance != distance0;
}

// Reports a held key and not a changed value: opposite keys cancel out but still return true,
// unlike in MouseCameraControl.
bool KeyCameraControl(const DIApplication& di, bool rotate, bool zoom, float& yaw, float& pitch,
                      float& distance, double step) {
    const float s = static_cast<float>(step);
    bool changed = false;
    if (rotate) {
        if (KeyHeld(di, VK_DOWN)) {
            pitch -= kKeyPitchSpeed * s;
            changed = true;
        }
        if (KeyHeld(di, VK_UP)) {
            pitch += kKeyPitchSpeed * s;
            changed = true;
        }
        if (KeyHeld(di, VK_RIGHT)) {
            yaw -= kKeyYawSpeed * s;
            changed = true;
        }
        if (KeyHeld(di, VK_LEFT)) {
            yaw += kKeyYawSpeed * s;
            changed = true;
        }
    }
    if (zoom) {
        if (KeyHeld(di, VK_PRIOR)) {
            distance -= kKeyZoomSpeed * s;
            changed = true;
        }
        if (KeyHeld(di, VK_NEXT)) {
            distance += kKeyZoomSpeed * s;
            changed = true;
        }
    }
    return changed;
}

// Update calls this while the scene is on top with input enabled, before the objects advance.
// Without an input object or a player nothing happens, and a pending wait for idle input stays
// pending.
void CEffTest::Control(double step) {
    DIApplication* const input = env_.input ? env_.input() : nullptr;
    if (input == nullptr || !player)
        return;
    const DIApplication& di = *input;

    // 1. Idle input; after losing the top the controls wait for it.
    idle = FrameIdle(di) ? 1 : 0;
    if (wait_for_idle) {
        if (!idle)
            return;
        wait_for_idle = 0;
    }

    // 2. Modifiers and the hover value from the frame request.
    const bool shift = KeyHeld(di, VK_LSHIFT) || KeyHeld(di, VK_RSHIFT);
    const bool ctrl = KeyHeld(di, VK_LCONTROL) || KeyHeld(di, VK_RCONTROL);
    // A request of 2 gives hover 1 in an idle frame and 2 otherwise, and another non-zero request
    // gives 1. The steps below may set it back to 0 before it is handed on as the cursor shape.
    const std::uint8_t request = di.changed;
    std::int32_t hover = 0;
    if (request == 2)
        hover = idle ? 1 : 2;
    else if (request != 0)
        hover = 1;

    const std::optional<POINT> cursor = env_.cursor ? env_.cursor() : std::nullopt;
    // A missing pointer reads as (-1, -1), the same value that press has when no press is
    // recorded.
    const POINT at = cursor.value_or(POINT{-1, -1});
    const POINT client = env_.client_size ? env_.client_size() : POINT{0, 0};
    const bool sprite = player->property.kind == kKindSprite;

    // 3. The hand-back to the script.
    const bool escape = KeyPressed(di, VK_ESCAPE);
    const bool pad_back = PadButtonPressed(di, 1);
    // Escape and the pad button set the press point and pass the release test in the same frame,
    // so their distance is 0 and they work without a pointer.
    if (ButtonPressed(di, 1) || escape || pad_back)
        press = at;
    if (ButtonReleased(di, 1) || escape || pad_back) {
        // Tells a right click from a camera drag: pressed at (100, 100), a release at (102, 99)
        // hands back, and one at (103, 100) does not. A held left button blocks the hand-back,
        // since both buttons together zoom.
        if (!ButtonHeld(di, 0) && std::abs(at.x - press.x) <= kHandBackSlack &&
            std::abs(at.y - press.y) <= kHandBackSlack) {
            const CProcess::Position script = CProcess::Find("Script");
            // Raises the process just before the script's in the stack. When the script's is the
            // first entry there is none before it, and the order stays.
            if (script != CProcess::GetStack().begin())
                CProcess::BringToTop(*(script - 1));
            if (env_.set_script_var)
                env_.set_script_var("Result", 1);
            effect::PlaySE(world_->runtime, u"se001", 100, 0.0);
        }
        // Reached after a drag as well, so each release of the right button puts the player in its
        // standing animation and skips the rest of the frame's controls.
        player->SetAnimation(sprite ? "STAND_%d" : "STAND", true, 0.0);
        return;
    }

    // The current view for the directions.
    // Without a device owner: the identity and the virtual screen.
    effect::device_camera_t view_camera;
    D3DXMatrixIdentity(&view_camera.view);
    D3DXMatrixIdentity(&view_camera.projection);
    D3DVIEWPORT9 viewport{0, 0, 1280, 720, 0.0f, 1.0f};
    if (effect::effect_device_t* const device = world_->runtime.device()) {
        device->camera(view_camera);
        device->viewport(viewport);
    }
    const D3DXVECTOR3 position(player->GetPosition());
    auto pick = [&] {
        return cursor ? PickMoveDirection(position, *cursor, client, viewport, view_camera.view,
                                          view_camera.projection)
                      : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    };

    // 4. Walking and facing.
    D3DXVECTOR3 walk(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 facing(0.0f, 0.0f, 0.0f);
    // A reference into the environment: the camera steps below write through it, and Update copies
    // the result to the camera object later in the same frame.
    SFieldCamera& camera_values = world_->environment.camera;
    if (!shift) {
        const bool left = ButtonHeld(di, 0);
        const bool right = ButtonHeld(di, 1);
        // Once the right button has been down, the left one does not walk until both are up. After
        // a zoom with both, letting go of the right one first would otherwise send the player off
        // towards the cursor.
        if (right)
            right_latch = 1;
        else if (!left)
            right_latch = 0;
        if (left && !right_latch) {
            walk = pick();
            facing = walk;
        } else if (!left) {
            // The keys and the pad count only while the left button is up, so the two ways of
            // walking never add up.
            const POINT move = ReadMoveInput(di);
            if (move.x != 0 || move.y != 0) {
                walk = InputToGroundDirection(move, camera_values.pitch, view_camera.view);
                facing = walk;
                hover = 0;
            } else if (hover != 0 && di.mouse_state.x != 0 && di.mouse_state.y != 0) {
                // Turns the player towards the cursor without walking, because walk stays zero.
                facing = pick();
            }
        }
    }

    // 5. The camera under the mouse and the keys.
    if (!ctrl) {
        const bool by_mouse = MouseCameraControl(drag, di, cursor, client, camera_values.yaw,
                                                 camera_values.pitch, camera_values.distance, step);
        // Shift hands the arrow keys to the camera; the walking step above is skipped while it is
        // held.
        const bool by_keys = KeyCameraControl(di, shift, shift, camera_values.yaw,
                                              camera_values.pitch, camera_values.distance, step);
        // Steering the camera stops the walk but leaves facing, so the player may still turn in
        // this frame.
        if (by_mouse || by_keys)
            walk = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        if (by_keys)
            hover = 0;
    }

    // 6. The number keys pick an action animation.
    if (shift) {
        static constexpr std::uint32_t kNumberKeys[10] = {'1', '2', '3', '4', '5',
                                                          '6', '7', '8', '9', '0'};
        bool picked = false;
        // There is no early exit: with several number keys pressed in one frame the highest index
        // wins. The '0' key stands last and gives index 10.
        for (std::int32_t i = 0; i < 10; ++i) {
            if (KeyPressed(di, kNumberKeys[i])) {
                env_.anim_index = i + 1;
                picked = true;
            }
        }
        // Z is looked at only together with a new pick; otherwise the looping choice stays as it
        // was.
        if (picked)
            env_.anim_loop = KeyHeld(di, 'Z') ? 1 : 0;
    }

    // 7. Walking cancels a looping action.
    const bool walking = !IsZero(walk);
    // A one-shot request is kept, so it can still start in a frame in which the player walks.
    if (walking && env_.anim_loop)
        env_.anim_index = 0;

    // 8. Moving, facing and the animation.
    if (action_timer <= 0.0)
        WalkAndAnimate(walk, facing, walking, step);

    // 9. The cursor shape.
    if (env_.set_cursor_shape)
        env_.set_cursor_shape(hover);

    // 10. The typed code.
    TypedCode();
}

// Not called while a one-shot action is running, so the player neither moves nor turns until the
// timer reaches 0. An index picked meanwhile waits in env_.anim_index, unless it is a looping one
// and a walk clears it.
void CEffTest::WalkAndAnimate(const D3DXVECTOR3& walk, const D3DXVECTOR3& facing, bool walking,
                              double step) {
    CObject& p = *player;
    if (walking) {
        // The walking direction has length 1, so this is the distance for the frame: 24 x 1 x 0.05
        // s gives 1.2 units.
        const float scale = static_cast<float>(kWalkSpeed * speed * step);
        const D3DXVECTOR3 movement(walk.x * scale, walk.y * scale, walk.z * scale);
        const DIApplication* const di = env_.input ? env_.input() : nullptr;
        // Holding C walks without collision.
        const bool free_walk = di != nullptr && KeyHeld(*di, 'C');
        if (collision_ && !free_walk) {
            // A free walk moves the player but not the mover. The mover is set down at the player
            // again before it collides, or the player would jump back to where the free walk
            // began.
            if (moved_freely) {
                Collision_Place(collision_.get(), &mover, D3DXVECTOR3(p.GetPosition()));
                moved_freely = 0;
            }
            // The mesh decides where the move ends, and the player takes its position from the
            // mover.
            Collision_Move(collision_.get(), &mover, movement);
            p.SetPosition(mover.position.x, mover.position.y, mover.position.z);
        } else {
            const float* const at = p.GetPosition();
            p.SetPosition(at[0] + movement.x, at[1] + movement.y, at[2] + movement.z);
            if (collision_)
                moved_freely = 1;
        }
    }
    // Heading 0 looks along +z, and (1, 0, 0) gives a quarter turn. With no facing the last
    // heading stays.
    if (facing.x != 0.0f || facing.z != 0.0f)
        p.SetHeading(std::atan2(facing.x, facing.z));

    const bool sprite = p.property.kind == kKindSprite;
    const bool action = env_.anim_index != 0;
    const char* name = nullptr;
    if (action)
        name = ActionAnimationName(sprite, env_.anim_index);
    else if (walking)
        name = sprite ? "RUN_%d" : "MOVE";
    else
        name = sprite ? "STAND_%d" : "STAND";
    if (name != nullptr) {
        // A name with a view number is filled in for view 1 to look the animation up and to
        // measure its length; SetAnimation still gets the unfilled name.
        const std::string tried = NamesView(name) ? ViewName(name, 1) : std::string(name);
        if (p.HasAnimation(tried.c_str())) {
            if (action)
                p.ClearAnimation();
            // Walking and standing loop regardless of anim_loop, which applies to actions alone.
            const bool loop = !action || env_.anim_loop != 0;
            p.SetAnimation(name, loop, 0.0);
            // A looping action leaves the timer alone, so it does not hold back the controls.
            if (action && !loop) {
                action_timer = p.GetAnimationLength(tried.c_str());
                LogPrintf("Animation : %s : %f", tried.c_str(), action_timer);
            }
        }
    }
    // The request is used up here even when it has no name for this kind of player or the player
    // lacks the animation, so it is not tried again.
    env_.anim_index = 0;
}

void CEffTest::TypedCode() {
    if (!env_.typed_chars.EndsWith(std::string_view(kTypedCode)))
        return;
    // Cleared so that one typing toggles the flag once; with the text left in place the ending
    // would match again in the next frame.
    env_.typed_chars.Clear();
    env_.flag = env_.flag ? 0 : 1;
    effect::PlaySEFile(world_->runtime, env_.flag ? u"se001" : u"se002");
}

}  // namespace tavrin::morvel
