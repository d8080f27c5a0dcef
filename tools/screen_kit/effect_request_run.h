#pragma once

// Effects by number on the fixed-step driver, as "gametool effect trace"
// and "gametool effect shot" run them and the factory's tests check them:
// one request to the effect factory on a runtime of its own (seeded with
// the driver's words, its camera at (0, 5, -10) looking at the origin with
// a 45° field of view on a 1280 x 720 screen), then the driver's steps. An
// effect handed back inactive is activated (slot reuse) so that the steps
// show it, as puppets do.
//
// The trace (trace_text.h, effect_trace.h): a header line, the effect,
// billboard and model lines after the spawn (step 0), the line
//   result: null | result: CLASS active | result: CLASS inactive
// then the "se" lines as sounds start, and after the last step (when there
// are steps) the effect, billboard and model lines and the random words.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "device/effect_request.h"
#include "effect/runtime/call_record.h"
#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/shot.h"

template <class Row>
class FileKindTable;
struct ReadKind;
using ReadKindTable = FileKindTable<ReadKind>;

namespace tavrin::effect {
class runtime_t;
}

namespace screen_kit {

// Whether `name` is a request option: "--pos X,Y,Z", "--target X,Y,Z",
// "--rot A[,B,C]", "--scale S", "--variant V", "--param1 F",
// "--param1-int I", "--param2 F", "--time T".
bool is_request_option(std::string_view name);
// Sets the request option `name` from `value`. False, with the reason, for
// another name or a value that is not one (or three) numbers, or not a
// whole 32-bit number for --variant and --param1-int. The number is
// "--number"-free: it is the verbs' first argument.
bool set_request_option(std::string_view name, const std::string& value,
                        tavrin::effect::EffectRequest& request, std::string& error);

// The trace of the request over the driver's steps. `kinds` names the
// effect textures (null: none loads, every texture traces as "none").
// With `calls`, the calls the number's case made directly follow the
// result line (call_lines).
std::string trace_effect_request(const tavrin::effect::EffectRequest& request,
                                 const driver_options_t& options, const ReadKindTable* kinds,
                                 bool calls = false);

// The lines of a call record, one per call in call order:
//   call NAME ARG ARG ...      (ARG: (x,y,z), 0xAARRGGBB, "text", a number,
//                               request, or ? for another kind)
//   se "KEY" VOLUME DELAY      (PlaySE)
std::string call_lines(const tavrin::effect::call_log_t& log);

// What one request makes, as "gametool effect cover" reports it: the
// effects, billboards and models registered by the spawn, the sounds its
// case plays, the result, whether a default smoke mark was made, and
// whether any trace value (after the spawn or the driver's steps) is not
// a number.
struct effect_cover_t {
    std::int32_t effects = 0;
    std::int32_t billboards = 0;
    std::int32_t models = 0;
    std::int32_t sounds = 0;
    std::string result;        // "none", "active" or "inactive"
    std::string result_class;  // the returned effect's class
    bool smoke_mark = false;
    bool nan = false;
    tavrin::effect::call_log_t log;
};
void cover_effect_request(const tavrin::effect::EffectRequest& request,
                          const driver_options_t& options, const ReadKindTable* kinds,
                          effect_cover_t& cover);

// Runs the request for `frame` steps (1 or more) on a drawing device opened
// for it (closed after) and reads that frame: layers 0 to 2 blended over,
// 3 to 8 added. False, with the reason, when no device opens or reads.
bool shot_effect_request(const tavrin::effect::EffectRequest& request,
                         const driver_options_t& options, std::int32_t frame,
                         const ReadKindTable* kinds, shot_t& shot, std::string& error);
// The same for a scene that `build` makes on the stage's runtime (its
// camera and words as above), drawn every step, for effects whose drawing
// moves them on; the last step's frame is read.
bool shot_effect_scene(const std::function<void(tavrin::effect::runtime_t&)>& build,
                       const driver_options_t& options, std::int32_t frame,
                       const ReadKindTable* kinds, shot_t& shot, std::string& error);

}  // namespace screen_kit
