/*
 * Runs one effect request, or a scene the caller builds, on a private runtime with a fixed camera
 * and seed, and gives back a text trace, a set of counts or a picture. Both run_trace and
 * shot_stage build a frame driver and a stage, spawn first, then refresh the view and update the
 * effects once per driver step. cover_effect_request reads its counts back out of the text
 * run_trace returns, so a change to the line formats reaches it too. The same stage serves runs
 * with and without a drawing device, because its device class asks for the current one at each
 * use.
 */
#include "tools/screen_kit/effect_request_run.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <sstream>
#include <vector>

#include "base/math/d3dx_math.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "effect/factory/factory.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/effect_draw.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "platform/codepage.h"
#include "tools/screen_kit/effect_trace.h"
#include "tools/screen_kit/trace_text.h"

namespace screen_kit {
namespace {

using tavrin::effect::CEffect;
using tavrin::effect::EffectHandle;
using tavrin::effect::EffectRequest;
using tavrin::effect::runtime_t;

// The stage's camera, and the drawing device when one is open.
class stage_device_t final : public tavrin::effect::effect_device_t {
public:
    // Only the stored matrices are computed here and nothing is sent to a device, so shot_stage
    // has to hand them over itself. The eye is about 11.2 units from the origin (the root of 25 +
    // 100), well inside the depth range of 1 to 100.
    stage_device_t() {
        camera_.eye = D3DXVECTOR3(0.0f, 5.0f, -10.0f);
        camera_.look_at = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        camera_.up = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&camera_.view, &camera_.eye, &camera_.look_at, &camera_.up);
        D3DXMatrixPerspectiveFovLH(&camera_.projection, std::numbers::pi_v<float> / 4.0f,
                                   1280.0f / 720.0f, 1.0f, 100.0f);
    }

    bool camera(tavrin::effect::device_camera_t& out) override {
        out = camera_;
        return true;
    }
    bool viewport(D3DVIEWPORT9& out) override {
        out = D3DVIEWPORT9{0, 0, 1280, 720, 0.0f, 1.0f};
        return true;
    }
    // Without an open device this returns false and leaves `value` alone, as happens in a plain
    // trace.
    bool render_state(D3DRENDERSTATETYPE state, std::uint32_t& value) override {
        gfx::Device* const device = D3D_CurrentDevice();
        return device != nullptr && SUCCEEDED(device->GetRenderState(state, &value));
    }
    // The view matrix is rebuilt from the same three vectors that are stored, so both stay in step
    // for whoever reads camera() next.
    void set_camera(const D3DXVECTOR3& eye, const D3DXVECTOR3& look_at,
                    const D3DXVECTOR3& up) override {
        camera_.eye = eye;
        camera_.look_at = look_at;
        camera_.up = up;
        D3DXMatrixLookAtLH(&camera_.view, &eye, &look_at, &up);
    }
    gfx::Device* draw_device() override { return D3D_CurrentDevice(); }
    void set_world(const D3DXMATRIX& world) override {
        if (D3D_CurrentDevice() != nullptr)
            D3D_SetTransform(D3DTS_WORLD, &world);
    }
    // The world matrix is the identity whatever set_world was given, since the stage keeps no copy
    // of it; view and projection come from the stored camera.
    bool transforms(tavrin::effect::device_transforms_t& out) override {
        D3DXMatrixIdentity(&out.world);
        out.view = camera_.view;
        out.projection = camera_.projection;
        return true;
    }
    // View and projection are stored even when no device is open, so camera() and transforms()
    // report them in a trace as well. Other matrix types go to the device only.
    void set_transform(D3DTRANSFORMSTATETYPE type, const D3DXMATRIX& matrix) override {
        if (type == D3DTS_VIEW)
            camera_.view = matrix;
        else if (type == D3DTS_PROJECTION)
            camera_.projection = matrix;
        if (D3D_CurrentDevice() != nullptr)
            D3D_SetTransform(type, &matrix);
    }
    void set_projection(float fov, float aspect, float near_plane, float far_plane) override {
        D3DXMatrixPerspectiveFovLH(&camera_.projection, fov, aspect, near_plane, far_plane);
        if (D3D_CurrentDevice() != nullptr)
            D3D_SetTransform(D3DTS_PROJECTION, &camera_.projection);
    }

    const tavrin::effect::device_camera_t& state() const { return camera_; }

private:
    tavrin::effect::device_camera_t camera_;
};

// The request's effects on a runtime of the stage's.
struct stage_t {
    // The runtime gets the address of `device`, and the view is refreshed here so that effects
    // already find the stage's camera while they are being spawned.
    stage_t(const driver_options_t& options, const ReadKindTable* kinds)
        : runtime(&device, tavrin::effect::sound_env_t{}, options.seed) {
        runtime.file_kinds = kinds;
        runtime.view.Refresh(device);
    }
    ~stage_t() { tavrin::effect::ClearAllEffects(runtime); }

    // Spawns the request; an inactive result is activated. The result line.
    std::string spawn(const EffectRequest& request, tavrin::effect::call_log_t* log = nullptr) {
        return spawn_on(runtime, request, log);
    }
    // Static, so that shot_effect_request can spawn on a runtime it is handed without having the
    // stage itself. The log is attached only around SpawnEffect: calls made by the activation
    // below or by later steps are not recorded.
    static std::string spawn_on(runtime_t& runtime, const EffectRequest& request,
                                tavrin::effect::call_log_t* log = nullptr) {
        runtime.call_log = log;
        EffectHandle handle = tavrin::effect::SpawnEffect(runtime, request);
        runtime.call_log = nullptr;
        if (!handle)
            return "result: null";
        // Class name and ownership are read before Activate, so the line tells what the factory
        // handed back and not the state after activation.
        const std::string name = effect_class_name(*handle.get());
        const bool inactive = handle.owned();
        (void)handle.Activate(1);
        return "result: " + name + (inactive ? " inactive" : " active");
    }

    // Members are built in the order of declaration, so `device` must stay above `runtime`, which
    // is constructed with its address.
    stage_device_t device;
    runtime_t runtime;
};

// Splits at commas and needs a number in every part: "1,2,3" gives three values, while "1,,3",
// "1,2," and the empty string fail on an empty part. On failure `out` may hold the parts read so
// far, so callers look at the result first.
bool parse_numbers(const std::string& value, std::vector<float>& out) {
    out.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(',', start);
        const std::string part =
            value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        const double number = std::strtod(part.c_str(), &end);
        // strtod stops at the first character it cannot use, so "5x" leaves `end` on the x and is
        // refused.
        if (part.empty() || *end != '\0')
            return false;
        out.push_back(static_cast<float>(number));
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

bool parse_int32(const std::string& value, std::int32_t& out) {
    char* end = nullptr;
    const long long number = std::strtoll(value.c_str(), &end, 10);
    // strtoll clamps an overflowing text to the limits of long long, which lie outside the 32-bit
    // range, so the range test refuses huge values too.
    if (value.empty() || *end != '\0' || number < INT32_MIN || number > INT32_MAX)
        return false;
    out = static_cast<std::int32_t>(number);
    return true;
}

void trace_state(effect_trace_t& trace, const runtime_t& runtime) {
    trace.registry(runtime);
    trace.billboards(runtime);
    trace.models(runtime);
}

}  // namespace

// These names have to match the branches of set_request_option; a name added only here would be
// accepted as an option and then end in that function's last error.
bool is_request_option(std::string_view name) {
    return name == "--pos" || name == "--target" || name == "--rot" || name == "--scale" ||
           name == "--variant" || name == "--param1" || name == "--param1-int" ||
           name == "--param2" || name == "--time";
}

bool set_request_option(std::string_view name, const std::string& value, EffectRequest& request,
                        std::string& error) {
    std::vector<float> numbers;
    // The target is written only after all the numbers have parsed, so a refused value leaves the
    // request as it was.
    const auto three = [&](float* out) {
        if (!parse_numbers(value, numbers) || numbers.size() != 3) {
            error = std::string(name) + " \"" + value + "\" is not three numbers X,Y,Z";
            return false;
        }
        for (int i = 0; i < 3; ++i)
            out[i] = numbers[static_cast<std::size_t>(i)];
        return true;
    };
    const auto one = [&](float& out) {
        if (!parse_numbers(value, numbers) || numbers.size() != 1) {
            error = std::string(name) + " \"" + value + "\" is not a number";
            return false;
        }
        out = numbers[0];
        return true;
    };
    if (name == "--pos")
        return three(request.position);
    if (name == "--target")
        return three(request.target);
    if (name == "--rot") {
        if (!parse_numbers(value, numbers) || (numbers.size() != 1 && numbers.size() != 3)) {
            error = "--rot \"" + value + "\" is not one number or three A,B,C";
            return false;
        }
        // A single number sets rotation[0] alone; the other two keep what the request already
        // held.
        for (std::size_t i = 0; i < numbers.size(); ++i)
            request.rotation[i] = numbers[i];
        return true;
    }
    if (name == "--scale")
        return one(request.scale[0]);
    if (name == "--param2")
        return one(request.param2);
    if (name == "--param1") {
        float p = 0.0f;
        if (!one(p))
            return false;
        request.set_param1(p);
        return true;
    }
    // Read directly as a double, because parse_numbers would narrow the seconds to float.
    if (name == "--time") {
        char* end = nullptr;
        const double t = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0') {
            error = "--time \"" + value + "\" is not a number of seconds";
            return false;
        }
        request.time = t;
        return true;
    }
    std::int32_t whole = 0;
    if (name == "--variant" || name == "--param1-int") {
        if (!parse_int32(value, whole)) {
            error = std::string(name) + " \"" + value + "\" is not a whole 32-bit number";
            return false;
        }
        if (name == "--variant")
            request.variant = whole;
        else
            request.set_param1_int(whole);
        return true;
    }
    error = "\"" + std::string(name) + "\" is not a request option";
    return false;
}

std::string call_lines(const tavrin::effect::call_log_t& log) {
    using role_t = tavrin::effect::call_arg_t::role_t;
    std::string out;
    for (const tavrin::effect::call_entry_t& call : log.calls) {
        // A sound is printed as "se" without its call name; its arguments then follow in the same
        // way as those of any other call.
        const bool se = call.name == "PlaySE";
        out += se ? "se" : (call.field ? "field " : "call ") + call.name;
        for (const tavrin::effect::call_arg_t& arg : call.args) {
            out += ' ';
            switch (arg.role) {
                case role_t::position:
                    out += "(" + number_text(arg.position[0]) + "," + number_text(arg.position[1]) +
                           "," + number_text(arg.position[2]) + ")";
                    break;
                case role_t::colour:
                    out += colour_text(static_cast<std::uint32_t>(arg.number));
                    break;
                case role_t::text:
                    out += "\"" + platform::utf16_to_utf8(arg.text).value_or(std::string()) + "\"";
                    break;
                case role_t::number:
                    out += number_text(arg.number);
                    break;
                case role_t::request:
                    out += "request";
                    break;
                case role_t::other:
                    out += "?";
                    break;
            }
        }
        out += '\n';
    }
    return out;
}

namespace {

// The trace of trace_effect_request; `log` (may be null) records the
// case's calls, `result` takes the result line.
std::string run_trace(const EffectRequest& request, const driver_options_t& options,
                      const ReadKindTable* kinds, tavrin::effect::call_log_t* log,
                      std::string& result) {
    // This text takes what is traced up to and including the spawn. The steps get a second one
    // further down, because the result line and the call lines stand between the two.
    trace_text_t text;
    frame_driver_t driver(options);
    stage_t stage(options, kinds);
    effect_trace_t trace(text, &driver);
    // The listener has to be in place before the spawn, or sounds started by the spawn itself
    // would be missed.
    stage.runtime.se_listener = trace.se_listener();
    const RandomState128& seed = options.seed;
    std::ostringstream header;
    header << "effect " << request.number << ": " << options.steps << " steps of "
           << number_text(options.dt) << " s, seed " << seed[0] << "," << seed[1] << "," << seed[2]
           << "," << seed[3];
    std::string out = header.str() + "\n";
    result = stage.spawn(request, log);
    trace_state(trace, stage.runtime);
    out += text.text() + result + "\n";
    if (log != nullptr)
        out += call_lines(*log);
    // From here on sounds go to the second text, so they land after the result and the call lines.
    trace_text_t rest;
    effect_trace_t after(rest, &driver);
    stage.runtime.se_listener = after.se_listener();
    while (driver.step() < options.steps) {
        const step_t step = driver.advance();
        // The view is refreshed before each update, so the effects work with the camera as the
        // previous step left it.
        stage.runtime.view.Refresh(stage.device);
        tavrin::effect::UpdateAllEffects(stage.runtime, step.dt);
    }
    // With 0 steps the spawn state is already in the first text, and writing it again would only
    // repeat it.
    if (options.steps > 0) {
        trace_state(after, stage.runtime);
        after.random_words(stage.runtime);
    }
    return out + rest.text();
}

bool starts_with(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

// Whether a trace value is not a number: "=nan", "(nan", ",inf" and the
// like.
bool has_nan(std::string_view text) {
    // Both words have three letters, which is what the `at + 3` below relies on.
    for (const std::string_view word : {"nan", "inf"}) {
        for (std::size_t at = text.find(word); at != std::string_view::npos;
             at = text.find(word, at + 1)) {
            // Steps back over a minus sign so that "(-nan," is judged by the bracket before it.
            std::size_t before = at;
            if (before > 0 && text[before - 1] == '-')
                --before;
            const char prev = before > 0 ? text[before - 1] : ' ';
            const char next = at + 3 < text.size() ? text[at + 3] : ' ';
            // The word must fill the whole value: "=inf " counts, but "=info" does not, since an o
            // follows, and neither does a name with the letters inside it.
            if ((prev == '=' || prev == '(' || prev == ',') &&
                (next == ' ' || next == ',' || next == ')' || next == '\n'))
                return true;
        }
    }
    return false;
}

}  // namespace

std::string trace_effect_request(const EffectRequest& request, const driver_options_t& options,
                                 const ReadKindTable* kinds, bool calls) {
    tavrin::effect::call_log_t log;
    std::string result;
    // A null log does two things: the spawn records nothing, and run_trace leaves out the call
    // lines.
    return run_trace(request, options, kinds, calls ? &log : nullptr, result);
}

void cover_effect_request(const EffectRequest& request, const driver_options_t& options,
                          const ReadKindTable* kinds, effect_cover_t& cover) {
    // Starts from a fresh record, so counts and log entries of an earlier request cannot add to
    // this one.
    cover = effect_cover_t{};
    std::string result;
    const std::string text = run_trace(request, options, kinds, &cover.log, result);
    cover.result = result == "result: null"        ? "none"
                   : result.ends_with(" inactive") ? "inactive"
                                                   : "active";
    // "result: " is 8 characters long and the state follows the last space: in "result: CFoo
    // active" that space is at 12, so 4 characters from 8 on give "CFoo".
    if (cover.result != "none")
        cover.result_class = result.substr(8, result.rfind(' ') - 8);
    std::size_t start = 0;
    bool after_result = false;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        // Only lines above the result line describe the spawn; the same kinds of line come again
        // after the last step and must not be counted twice.
        if (line == result)
            after_result = true;
        if (after_result)
            continue;
        // The word "step" is needed here, because the header line also begins with "effect " but
        // goes on with the request's number.
        if (starts_with(line, "effect step"))
            ++cover.effects;
        else if (starts_with(line, "billboard "))
            ++cover.billboards;
        else if (starts_with(line, "model "))
            ++cover.models;
        if (line.find("class=\"CSmokeTest\"") != std::string_view::npos)
            cover.smoke_mark = true;
    }
    // Sounds are counted from the call record, so only those the number's case played directly are
    // included, not ones started in later steps.
    for (const tavrin::effect::call_entry_t& call : cover.log.calls) {
        if (call.name == "PlaySE")
            ++cover.sounds;
    }
    // Searches the whole text, so the call arguments and the state after the last step count as
    // well as the spawn.
    cover.nan = has_nan(text);
}

namespace {

// The stage's frame: cleared to black, layers 0 to 2 blended over, 3 to 8
// added.
void draw_stage_frame(gfx::Device* d, runtime_t& runtime) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    d->BeginScene();
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    for (std::int32_t layer = 0; layer <= 8; ++layer) {
        // The source is weighted by its alpha in both cases. A grey of 0.4 at alpha 0.5 over 0.6
        // gives 0.2 + 0.3 = 0.5 in layers 0 to 2, and 0.2 + 0.6 = 0.8 in layers 3 to 8.
        d->SetRenderState(D3DRS_DESTBLEND, layer <= 2 ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
        tavrin::effect::DrawEffectLayer(runtime, layer, 0xFFFFFFFFu);
    }
    d->EndScene();
}

// Runs `frame` steps on a drawing device opened for them (closed after):
// `spawn` builds the effects, then each step is updated and, with
// `every_frame`, drawn; the last frame is drawn and read.
bool shot_stage(const driver_options_t& options, std::int32_t frame, const ReadKindTable* kinds,
                const std::function<void(runtime_t&)>& spawn, bool every_frame, shot_t& shot,
                std::string& error) {
    if (frame < 1) {
        error = "a shot is of frame 1 or later";
        return false;
    }
    if (!open_drawing_device(kShotWidth, kShotHeight, false, true)) {
        error = "no drawing device";
        delete g_D3DApplication;
        return false;
    }
    bool ok = false;
    {
        // Driver and stage live in an inner block so that the stage clears its effects while the
        // device is still there; the application is deleted only after the block ends.
        frame_driver_t driver(options);
        stage_t stage(options, kinds);
        gfx::Device* const d = g_D3DApplication->device;
        // The stage's constructor only stored these matrices, so the device gets them here before
        // anything is drawn.
        d->SetTransform(D3DTS_VIEW, &stage.device.state().view);
        d->SetTransform(D3DTS_PROJECTION, &stage.device.state().projection);
        // Without culling a flat picture shows from both sides, and without lighting its own
        // colours are used, as no light is set up here.
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_LIGHTING, 0);
        stage.runtime.view.Refresh(stage.device);
        spawn(stage.runtime);
        while (driver.step() < frame) {
            const step_t step = driver.advance();
            stage.runtime.view.Refresh(stage.device);
            tavrin::effect::UpdateAllEffects(stage.runtime, step.dt);
            // The last step is left to the draw below, so no frame is drawn twice: with `frame` 3
            // and `every_frame`, steps 1 and 2 are drawn here and step 3 after the loop.
            if (every_frame && driver.step() < frame)
                draw_stage_frame(d, stage.runtime);
        }
        draw_stage_frame(d, stage.runtime);
        ok = read_shot(shot, error);
    }
    delete g_D3DApplication;
    return ok;
}

}  // namespace

bool shot_effect_request(const EffectRequest& request, const driver_options_t& options,
                         std::int32_t frame, const ReadKindTable* kinds, shot_t& shot,
                         std::string& error) {
    // The result line is dropped: a request that returns null is no error here and still yields a
    // picture.
    return shot_stage(
        options, frame, kinds,
        [&request](runtime_t& runtime) { stage_t::spawn_on(runtime, request); }, false, shot,
        error);
}

bool shot_effect_scene(const std::function<void(tavrin::effect::runtime_t&)>& build,
                       const driver_options_t& options, std::int32_t frame,
                       const ReadKindTable* kinds, shot_t& shot, std::string& error) {
    // `build` runs once, before the first step. Unlike the request path nothing is activated for
    // it, so `build` has to activate whatever should show.
    return shot_stage(options, frame, kinds, build, true, shot, error);
}

}  // namespace screen_kit
