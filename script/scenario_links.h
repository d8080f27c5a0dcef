#pragma once

// The scenario's clickable links: sprites (or, once their sprite has gone,
// layers of the same name) that a script declares with `_setlink` and opens
// as one choice with `_startlink`. While the choice is open the reader points
// at a link with the mouse or moves between links with the arrow keys, and
// chooses one with a click or RETURN, or cancels. The chosen link's code goes
// to the script variable "Code" and into the choice records, which a loaded
// game replays in order. The scenario waits while the choice is open and
// while a chosen link's animation plays (the pending count).
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ISprite;

// One `_setlink`.
struct LinkEntry {
    std::u16string name;  // the sprite (or layer) that shows the link
    std::int32_t code = 0;
    // State 0 normal, 1 pointed at, 2 chosen, 3 start of pointing, 4 end of
    // pointing, to a sprite animation name.
    std::map<std::int32_t, std::string> states;
};

struct ScenarioLinkState {
    std::vector<LinkEntry> links;  // in the order of declaration
    bool link_mode = false;        // a choice is open
    std::int32_t pointed = -1;     // index into links; -1 none
    bool cancellable = false;
    bool cancel_lock = false;  // ESC and SPACE do not cancel while set
    std::u16string cancel_name;
    std::int32_t pending = 0;  // the scenario waits while above 0
    // The sprites playing a chosen animation, each holding one count of
    // `pending` until its animation ends or the sprite goes.
    struct Chosen {
        const ISprite* sprite = nullptr;
        std::int32_t serial = 0;
    };
    std::vector<Chosen> chosen;
    // Plays a sound effect; empty: the sound device at full volume.
    std::function<void(const char16_t* name)> play_sound;
};

ScenarioLinkState& ScenarioLinks();
void ResetScenarioLinksForTesting();

// Sprite animation modes: once (states 2, 3, 4) and looping (states 0, 1).
inline constexpr std::uint32_t kLinkPlayOnce = 9;
inline constexpr std::uint32_t kLinkPlayLoop = 25;

// `_setlink`: `animations` are the names for states 0, 1, 2, ... up to the
// first empty one (at most five are read). Only a link whose sprite exists
// is added.
void ScriptSetLink(std::u16string_view name, std::int32_t code,
                   std::span<const std::string> animations);
// `_haslink`: with an empty name whether any link exists; otherwise whether
// a link's name is `name` as layer names compare (SameLayerName).
bool ScriptHasLink(std::u16string_view name);
// `_startlink`.
void ScriptStartLink(bool cancellable, std::u16string_view start_link,
                     std::u16string_view cancel_link);
// `_clearlink`, and wherever the links are cleared: link sprites lose their
// pointing callbacks, every entry goes. Link mode and the pending count stay.
void ClearLinks();
// Link mode off, not cancellable, no cancel lock or cancel link, nothing
// pointed.
void ResetLinkMode();

// The window messages the links take (mouse move, left and right button
// down, key down of RETURN, ESC, SPACE and the arrows): 0 when used, 1 when
// not.
int HandleLinkMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
// The pending count is above 0; chosen sprites that went before their
// animation ended give their count back first.
bool LinkSelectionPending();

// The arrow-key move: the cost of a candidate `dx`, `dy` away from the start
// point for a key whose direction is (`ux`, `uy`) (one of the four unit
// axes); negative when the candidate does not lie that way.
double LinkMoveCost(double dx, double dy, double ux, double uy);

class LinkPort;
// The scenario's link port: these links and the touch areas
// (script/scenario_touch.h).
LinkPort& ScenarioLinkPort();
// Installs the link port and the shut-down's reset of links and touch areas;
// InstallScenario runs it.
void InstallScenarioLinks();
