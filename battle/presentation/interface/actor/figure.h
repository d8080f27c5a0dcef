#pragma once

// The figure of an actor-table row: the path of its model or sprite (or the
// name of its effect figure) and the puppet made from it, with the opacity
// factor the figure starts with. Shared by the actor's construction, its
// change of appearance and the preloaded figures.

#include <cstdint>
#include <memory>

#include "base/string.h"
#include "gamedata/tables/tables.h"

namespace tavrin::puppet {
class puppet_t;
struct scene_t;
struct system_t;
}  // namespace tavrin::puppet

namespace tavrin::Interface {

// Narrow text of the thread's ANSI code page as wide text in a work buffer
// (valid until the work buffers are recycled). A null text counts as empty,
// `length` -1 means up to the NUL; a failed conversion gives "".
const char16_t* to_wide_work(const char* text, int length);

// What the puppet is made from: the kind letter handed to the puppets ('E',
// 'M' or 'S') and the path or effect name.
struct figure_path_t {
    std::int32_t kind = 'S';
    basic_string_t<char16_t> path;
};

// 'E': ".EFFECT_%d" of the number. 'M': "%s\%s" of "ENEMY" (param1 >= 0 or
// NaN) or "OBJ" (param1 < 0) and the model name, at most 259 characters; a
// name beginning with ".." is canonicalised (leading separators skipped,
// kept unless nothing is left); upper-cased. 'S' with number -1:
// "BATTLE\ITEM". Any other row: "UNIT\CH%03d" of the number.
figure_path_t figure_path(const actorinf_t& row);

struct figure_request_t {
    const actorinf_t& row;
    bool prewarm = true;
    float size = 1.0f;
    float opacity = 1.0f;
    bool puppet_option = false;
    // Registered in the scene's containers for advancing and drawing.
    bool registered = true;
};

// The puppet of the row, and (when `opacity` is not 1.0) its opacity factor.
struct figure_t {
    std::shared_ptr<puppet::puppet_t> puppet;
    std::shared_ptr<double> opacity;
};

// Makes the figure in `scene`: 'E' through the effect-figure maker (number,
// own group = prewarm, 0, param1, param2); the others from the path ('M' or
// 'S'), turning fast unless `puppet_option`. Scale: row scale x size. An 'M'
// row's flags2 0x08 asks its model holder to draw it unlit while the puppet
// lives; flags2 0x01 loads the faces from the model's folder when the
// definition has a face table and the model loaded.
figure_t make_figure(puppet::system_t& system, puppet::scene_t* scene,
                     const figure_request_t& request);

}  // namespace tavrin::Interface
