#pragma once

// Character pictures of the scenario: the face picture at the left or right
// end of the current message window, which slides and fades with the
// window, and the stands, full character pictures at nine fixed places of
// the screen kept as stand layers (kind 1) in the layer list
// (script/layers/scenario_layers.h). Showing a character at a new place moves its
// stand; a new picture of the same character cross-fades.

#include <cstdint>
#include <string_view>

class CLayer;
struct MessageSlot;
class D3DPlane;

// A stand place: x and y as fractions of the game screen, the picture's
// scale and the layer priority.
struct StandPosition {
    double x;
    double y;
    double scale;
    std::int32_t priority;
};

// Places 2..10; null for any other number. Place 1 means "where the
// character stands" (3 when it does not stand yet).
const StandPosition* FindStandPosition(std::int32_t position);

// Replaces the current slot's face: null, "" or a name beginning with '*'
// removes it; otherwise "face\NAME" is loaded at the side the face-side flag
// gives. A picture that cannot be loaded leaves no face. The pending history
// entry takes the name.
void SetFace(const char16_t* name);
// Draws the faces of both slots (their per-frame callbacks first).
void DrawSlotFaces();

// Shows, moves, replaces or removes a stand (see the layer name rules in
// the .cpp); the stand layer, or null when there is none afterwards or the
// picture could not be loaded. Places outside 1..10 are logged and ignored.
CLayer* ShowStand(std::u16string_view file, std::int32_t position, std::int32_t curve, double fade,
                  std::u16string_view name);
// Cross-fades the screen over `fade` seconds and removes every stand.
void ClearStands(double fade);

// The fade of `_stand` and `_l2d_stand`: 0 with "AdvEffectEnable" off,
// while replaying or skipping; 0.3 s when negative; else `seconds`.
double StandFade(double seconds);
// `_stand`: the fade is StandFade's. An empty file at place 1 clears the
// stands; anything else shows the stand and makes the file the last layer
// name.
CLayer* ScriptStand(std::u16string_view file, std::int32_t position, std::int32_t curve,
                    double fade);
// `_face`: null or "" removes the face.
void ScriptFace(const char16_t* name);
// The current slot's speaker becomes `shown` (the text to show, "" none);
// its page counter becomes -1, its message texture is cleared to opaque
// black and its face is removed.
void SetSpeakerName(std::u16string_view shown);
// `_name`: the current slot's speaker ("#N" a global word, "*..." an empty
// name), its page counter -1, its message texture cleared to opaque black
// and its face removed.
void ScriptName(std::u16string_view name);
// `_l2d_stand` (the fade is StandFade's): an empty model at place 1
// cross-fades the screen and removes every model stand (kind 3); anything
// else logs the missing model library and becomes the last layer name.
void ScriptL2dStand(std::u16string_view model, std::int32_t position, double fade);
