/*
 * Translates script calls on picture layers into the scenario's layer functions. Names are first
 * copied into strings of their own, so converting a second argument cannot disturb the first. Some
 * functions take a layer by name, while the anime page and play calls get the layer already looked
 * up. Argument order often differs between the script and the function called, so positions need
 * care when either changes.
 */
#include "script/api/layer_bindings.h"

#include <string_view>

#include "script/api/binding_frame.h"
#include "script/layers/scenario_layers.h"

namespace tavrin::api {

namespace {

// The picture layer of `name` (empty: the default layer name), or null.
CLayer* picture_layer(const std::u16string& name) {
    // An empty name is replaced before the lookup, so a script may omit the layer by passing nil
    // or "".
    return FindLayer(LayerNameOrDefault(name));
}

}  // namespace

std::u16string bytes_to_wide(const char* text) {
    std::u16string wide;
    if (text == nullptr) {
        return wide;
    }
    for (; *text != '\0'; ++text) {
        // Each byte becomes one UTF-16 unit with no UTF-8 decoding. The step through unsigned char
        // stops sign extension: byte 0xE9 gives 0x00E9, where a signed char would give 0xFFE9.
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
    }
    return wide;
}

void layer_body(binding_call_t& call) {
    const std::u16string picture = wide_arg(call, 1);
    const std::u16string name = wide_arg(call, 2);
    // The script gives the picture first, but ScriptLayer takes the layer name first.
    ScriptLayer(name, picture, call.int32(3), call.int32(4), call.int32(5), call.int32(6),
                call.int32(7), call.number(8), call.number(9));
}

void patch_body(binding_call_t& call) {
    const std::u16string picture = wide_arg(call, 1);
    const std::u16string layer = wide_arg(call, 2);
    ScriptPatch(picture, layer, call.int32(3), call.int32(4));
}

void preload_animepage_body(binding_call_t& call) {
    const std::u16string picture = wide_arg(call, 1);
    const std::u16string layer = wide_arg(call, 2);
    call.return_number(ScriptPreloadAnimePage(picture, layer, call.int32(3), call.int32(4)));
}

void apply_animepage_body(binding_call_t& call) {
    const std::int32_t page = call.int32(1);
    // The lookup can give null when no such layer exists, and that null is passed on as it is.
    ScriptApplyAnimePage(page, picture_layer(wide_arg(call, 2)));
}

void setanime_body(binding_call_t& call) {
    // The steps are widened byte by byte, unlike the layer name in argument 3, which is converted
    // from UTF-8.
    const std::u16string steps = bytes_to_wide(call.text(2));
    ScriptSetAnime(wide_arg(call, 3), bytes_arg(call, 1), steps);
}

void playanime_body(binding_call_t& call) {
    // bytes_arg only views Lua's own string, which holds while the argument stays on the stack
    // during this call.
    ScriptPlayAnime(bytes_arg(call, 1), picture_layer(wide_arg(call, 2)));
}

void sprite_body(binding_call_t& call) {
    const std::u16string file = wide_arg(call, 1);
    const std::u16string name = wide_arg(call, 2);
    ScriptSprite(file, name, call.number(3), call.number(4), bytes_arg(call, 5), call.flag(6));
}

void rename_body(binding_call_t& call) {
    const std::u16string old_name = wide_arg(call, 1);
    ScriptRename(old_name, wide_arg(call, 2));
}

void block_thumbnail_body(binding_call_t& call) {
    ScriptBlockThumbnail(wide_arg(call, 1), call.flag(2));
}

void trans_body(binding_call_t& call) {
    const std::u16string layer = wide_arg(call, 1);
    const std::u16string rule = wide_arg(call, 2);
    ScriptTrans(layer, rule, call.real32(3));
}

void capture_body(binding_call_t& call) {
    const std::u16string name = wide_arg(call, 1);
    const std::u16string source = wide_arg(call, 2);
    // Nil and "" both arrive as empty strings and are turned into null here. The pointers refer to
    // the two local strings, so they are good only until this body returns.
    ScriptCapture(name.empty() ? nullptr : name.c_str(), source.empty() ? nullptr : source.c_str(),
                  call.int32(3), call.real32(4), call.number(5));
}

void clear_body(binding_call_t& call) {
    const std::u16string name = wide_arg(call, 1);
    ScriptClear(name.empty() ? nullptr : name.c_str());
}

void priority_body(binding_call_t& call) {
    ScriptPriority(wide_arg(call, 1), call.int32(2));
}

}  // namespace tavrin::api
