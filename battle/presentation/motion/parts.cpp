/*
 * Defines how each kind of motion part takes its fields from an entry and how it writes them out
 * as text. A constructor passes a field's current value as the fallback, so an argument that is
 * missing or does not convert leaves the default. Target and mode flags taken from option bits use
 * up no argument. describe_part calls the virtual describe, which names the class and then adds
 * its fields through the field_text overloads, so the text shows the values after defaults have
 * been applied.
 */
#include "battle/presentation/motion/parts.h"

#include <charconv>
#include <cmath>
#include <string>

#include "base/log.h"
#include "base/string_cast.h"

namespace tavrin::battle::act {

namespace {

// The overloads share one form, a leading space and then name=value, so a description is built by
// plain appending.
void field_text(std::string& out, const char* name, std::int32_t value) {
    out += ' ';
    out += name;
    out += '=';
    out += std::to_string(value);
}

template <class F>
void motion_float_text(std::string& out, const char* name, F value) {
    out += ' ';
    out += name;
    out += '=';
    // Written by hand because to_chars may add a sign or a payload to NaN; this way each NaN gives
    // the same text.
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    char buffer[64];
    // Called with the field's own type, so the shortest text depends on its width: a float 0.1
    // gives 0.1, while the same value widened to double gives 0.10000000149011612. The longest
    // result fits well within 64 characters. The buffer is not terminated, hence the append by end
    // pointer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void field_text(std::string& out, const char* name, float value) {
    motion_float_text(out, name, value);
}

void field_text(std::string& out, const char* name, double value) {
    motion_float_text(out, name, value);
}

void field_text(std::string& out, const char* name, bool value) {
    out += ' ';
    out += name;
    out += value ? "=true" : "=false";
}

void field_text(std::string& out, const char* name, const basic_string_t<char>& value) {
    out += ' ';
    out += name;
    out += "=\"";
    // The bytes go in unchanged, in the ANSI form read_text gives, whereas wide texts below are
    // converted to UTF-8.
    out += value.empty() ? std::string() : std::string(value.c_str(), value.size());
    out += '"';
}

void field_text(std::string& out, const char* name, const basic_string_t<char16_t>& value) {
    const basic_string_t<char8_t> utf8 = string_cast<char8_t>(value);
    out += ' ';
    out += name;
    out += "=\"";
    if (!utf8.empty())
        out.append(reinterpret_cast<const char*>(utf8.c_str()), utf8.size());
    out += '"';
}

}  // namespace

step_t::step_t(part_args_t& args) {
    // The seven arguments are told apart by position alone, so swapping two of these lines would
    // change the meaning of existing documents.
    height = args.read_float(height);
    back_height = args.read_float(back_height);
    go_time = args.read_double(go_time);
    back_time = args.read_double(back_time);
    hold_delay = args.read_double(hold_delay);
    hold_anchor = args.read_int(hold_anchor);
    distance = args.read_float(distance);
    self = args.option(21);
    others = args.option(22);
    // Bits 26 and 16 count only together with bit 22. In read_motion_array the same bits also send
    // the entry to the supported and graded lists, so a step with struck set comes from an entry
    // that is filed under graded.
    supported = others && args.option(26);
    struck = others && args.option(16);
    toward_user = args.option(23);
    fixed_distance = args.option(27);
    // With bits 21 and 22 both clear, self is the default, and bit 16 or 26 alone does not change
    // that. For option bits 0x10000, struck stays false because others is false, and self becomes
    // true.
    if (!self && !others && !supported && !struck)
        self = true;
}

damage_t::damage_t(part_args_t& args) {
    mode = args.read_int(mode);
    variant = args.read_int(variant);
}

se_t::se_t(part_args_t& args) {
    name = args.read_wide(name);
    volume = args.read_float(volume);
    special = args.read_bool(special);
}

hitmark_t::hitmark_t(part_args_t& args) {
    singly = args.read_int(singly);
    at_user = args.option(21);
}

effect_t::effect_t(part_args_t& args) {
    effect = args.read_int(effect);
    target = args.read_int(target);
    timed = args.read_bool(timed);
    at_aim = args.option(18);
    follow_user = args.option(24);
}

shake_t::shake_t(part_args_t& args) {
    amplitude = args.read_float(amplitude);
    duration = args.read_double(duration);
}

warp_t::warp_t(part_args_t& args) {
    phase = args.read_int(phase);
}

user_move_t::user_move_t(part_args_t& args) {
    // This anchor is the part's own argument, separate from the anchor word under which the part
    // is filed.
    anchor = args.read_int(anchor);
    delay = args.read_double(delay);
    height = args.read_float(height);
    trail = args.read_bool(trail);
}

voice_t::voice_t(part_args_t& args) {
    voice = args.read_int(voice);
    speaker = args.read_int(speaker);
}

blow_t::blow_t(part_args_t& args) {
    // The field is a double but the argument is read as a float, so it carries float precision:
    // 0.1 is stored as 0.10000000149011612. The default goes through the same narrowing when the
    // argument is missing. Reading it as a double would slightly change stored values.
    cell_time = static_cast<double>(args.read_float(static_cast<float>(cell_time)));
    face = args.read_bool(face);
    cube_root = args.read_bool(cube_root);
}

singly_t::singly_t(part_args_t& args) {
    singly = args.read_int(singly);
}

alpha_t::alpha_t(part_args_t& args) {
    alpha = static_cast<double>(args.read_float(static_cast<float>(alpha)));
    end = static_cast<double>(args.read_float(static_cast<float>(end)));
    fade_in = static_cast<double>(args.read_float(static_cast<float>(fade_in)));
    fade_out = static_cast<double>(args.read_float(static_cast<float>(fade_out)));
    self = args.option(21);
    others = args.option(22);
    supported = others && args.option(26);
    struck = others && args.option(16);
    // Unlike step_t, which falls back to self, no target bit here means all four targets. Since
    // supported and struck need bit 22, an entry with just bit 16 or 26 also ends up with all four
    // set.
    if (!self && !others && !supported && !struck)
        self = others = supported = struck = true;
}

// Takes no arguments; the parameter is there because construct_part builds each kind in the same
// way.
valets_flash_t::valets_flash_t(part_args_t& args) {
    (void)args;
}

recipro_t::recipro_t(part_args_t& args) {
    target = args.read_int(target);
    go_end = args.read_double(go_end);
    stay_end = args.read_double(stay_end);
    back_end = args.read_double(back_end);
    offset_x = args.read_float(offset_x);
    offset_y = args.read_float(offset_y);
}

scale_t::scale_t(part_args_t& args) {
    scale = args.read_float(scale);
    duration = static_cast<double>(args.read_float(static_cast<float>(duration)));
    grow = static_cast<double>(args.read_float(static_cast<float>(grow)));
    shrink = static_cast<double>(args.read_float(static_cast<float>(shrink)));
    self = args.option(21);
    others = args.option(22);
    supported = others && args.option(26);
    struck = others && args.option(16);
    // Same default as in alpha_t: option bits 0x400000 set others alone, while no bits at all set
    // all four.
    if (!self && !others && !supported && !struck)
        self = others = supported = struck = true;
}

end_regard_t::end_regard_t(part_args_t& args) {
    (void)args;
}

resume_music_t::resume_music_t(part_args_t& args) {
    mode = args.read_int(mode);
}

dark_t::dark_t(part_args_t& args) {
    brightness = static_cast<double>(args.read_float(static_cast<float>(brightness)));
    duration = static_cast<double>(args.read_float(static_cast<float>(duration)));
}

support_t::support_t(part_args_t& args) {
    race = args.read_int(race);
    // A text here, so even a number in this place is kept, in its rendered form. passive_anime_t
    // reads its motion as an integer and keeps its default when it meets a text.
    motion = args.read_text(motion);
    length = static_cast<double>(args.read_float(static_cast<float>(length)));
    fade_in = static_cast<double>(args.read_float(static_cast<float>(fade_in)));
    fade_out = static_cast<double>(args.read_float(static_cast<float>(fade_out)));
}

passive_anime_t::passive_anime_t(part_args_t& args) {
    motion = args.read_int(motion);
    duration = args.read_double(duration);
}

pause_bogey_t::pause_bogey_t(part_args_t& args) {
    duration = args.read_double(duration);
}

rise_t::rise_t(part_args_t& args) {
    duration = args.read_double(duration);
}

fall_t::fall_t(part_args_t& args) {
    descent = args.read_double(descent);
    pause = args.read_double(pause);
    slide_time = args.read_double(slide_time);
    slide_height = args.read_float(slide_height);
}

toss_t::toss_t(part_args_t& args) {
    height = args.read_float(height);
    duration = args.read_double(duration);
    span = args.read_double(span);
    // Read last, so an entry may end after span without affecting the other fields.
    unused_a = args.read_float(unused_a);
    unused_b = args.read_float(unused_b);
}

preload_t::preload_t(part_args_t& args) {
    (void)args;
}

std::string describe_part(const part_t& part) {
    std::string out;
    part.describe(out);
    return out;
}

// Serves a kind that does not override describe. Like the overrides, it assigns to out, so text
// put there earlier is lost.
void part_t::describe(std::string& out) const {
    out = "part";
}

void step_t::describe(std::string& out) const {
    out = "step_t";
    field_text(out, "height", height);
    field_text(out, "back_height", back_height);
    field_text(out, "go_time", go_time);
    field_text(out, "back_time", back_time);
    field_text(out, "hold_delay", hold_delay);
    field_text(out, "hold_anchor", hold_anchor);
    field_text(out, "distance", distance);
    // The targets appear as the constructor resolved them, not as raw option bits: an entry with
    // no option bits prints self=true and the other three false.
    field_text(out, "self", self);
    field_text(out, "others", others);
    field_text(out, "supported", supported);
    field_text(out, "struck", struck);
    field_text(out, "toward_user", toward_user);
    field_text(out, "fixed_distance", fixed_distance);
}

void damage_t::describe(std::string& out) const {
    out = "damage_t";
    field_text(out, "mode", mode);
    field_text(out, "variant", variant);
}

void se_t::describe(std::string& out) const {
    out = "se_t";
    field_text(out, "name", name);
    field_text(out, "volume", volume);
    field_text(out, "special", special);
}

void hitmark_t::describe(std::string& out) const {
    out = "hitmark_t";
    field_text(out, "singly", singly);
    field_text(out, "at_user", at_user);
}

void effect_t::describe(std::string& out) const {
    out = "effect_t";
    field_text(out, "effect", effect);
    field_text(out, "target", target);
    field_text(out, "timed", timed);
    field_text(out, "at_aim", at_aim);
    field_text(out, "follow_user", follow_user);
}

void shake_t::describe(std::string& out) const {
    out = "shake_t";
    field_text(out, "amplitude", amplitude);
    field_text(out, "duration", duration);
}

void warp_t::describe(std::string& out) const {
    out = "warp_t";
    field_text(out, "phase", phase);
}

void user_move_t::describe(std::string& out) const {
    out = "user_move_t";
    field_text(out, "anchor", anchor);
    field_text(out, "delay", delay);
    field_text(out, "height", height);
    field_text(out, "trail", trail);
}

void voice_t::describe(std::string& out) const {
    out = "voice_t";
    field_text(out, "voice", voice);
    field_text(out, "speaker", speaker);
}

void blow_t::describe(std::string& out) const {
    out = "blow_t";
    field_text(out, "cell_time", cell_time);
    field_text(out, "face", face);
    field_text(out, "cube_root", cube_root);
    // bump and impact_pause are not read from the entry; they show what the class itself gives
    // them.
    field_text(out, "bump", bump);
    field_text(out, "impact_pause", impact_pause);
}

void singly_t::describe(std::string& out) const {
    out = "singly_t";
    field_text(out, "singly", singly);
}

void alpha_t::describe(std::string& out) const {
    out = "alpha_t";
    field_text(out, "alpha", alpha);
    field_text(out, "end", end);
    field_text(out, "fade_in", fade_in);
    field_text(out, "fade_out", fade_out);
    field_text(out, "self", self);
    field_text(out, "others", others);
    field_text(out, "supported", supported);
    field_text(out, "struck", struck);
}

void valets_flash_t::describe(std::string& out) const {
    out = "valets_flash_t";
}

void recipro_t::describe(std::string& out) const {
    out = "recipro_t";
    field_text(out, "target", target);
    field_text(out, "go_end", go_end);
    field_text(out, "stay_end", stay_end);
    field_text(out, "back_end", back_end);
    field_text(out, "offset_x", offset_x);
    field_text(out, "offset_y", offset_y);
}

void scale_t::describe(std::string& out) const {
    out = "scale_t";
    field_text(out, "scale", scale);
    field_text(out, "duration", duration);
    field_text(out, "grow", grow);
    field_text(out, "shrink", shrink);
    field_text(out, "self", self);
    field_text(out, "others", others);
    field_text(out, "supported", supported);
    field_text(out, "struck", struck);
}

void end_regard_t::describe(std::string& out) const {
    out = "end_regard_t";
}

void resume_music_t::describe(std::string& out) const {
    out = "resume_music_t";
    field_text(out, "mode", mode);
}

void dark_t::describe(std::string& out) const {
    out = "dark_t";
    field_text(out, "brightness", brightness);
    field_text(out, "duration", duration);
}

void support_t::describe(std::string& out) const {
    out = "support_t";
    field_text(out, "race", race);
    field_text(out, "motion", motion);
    // face stands between motion and length in the text but is not an entry argument, so the
    // printed fields do not match the argument positions one to one here.
    field_text(out, "face", face);
    field_text(out, "length", length);
    field_text(out, "fade_in", fade_in);
    field_text(out, "fade_out", fade_out);
}

void passive_anime_t::describe(std::string& out) const {
    out = "passive_anime_t";
    // An integer here, so it prints without quotes, unlike the motion of support_t.
    field_text(out, "motion", motion);
    field_text(out, "duration", duration);
}

void pause_bogey_t::describe(std::string& out) const {
    out = "pause_bogey_t";
    field_text(out, "duration", duration);
}

void rise_t::describe(std::string& out) const {
    out = "rise_t";
    field_text(out, "duration", duration);
}

void fall_t::describe(std::string& out) const {
    out = "fall_t";
    field_text(out, "descent", descent);
    field_text(out, "pause", pause);
    field_text(out, "slide_time", slide_time);
    field_text(out, "slide_height", slide_height);
}

void toss_t::describe(std::string& out) const {
    out = "toss_t";
    field_text(out, "height", height);
    field_text(out, "duration", duration);
    field_text(out, "span", span);
    field_text(out, "unused_a", unused_a);
    field_text(out, "unused_b", unused_b);
}

void preload_t::describe(std::string& out) const {
    // No fields follow, as for valets_flash_t and end_regard_t, so the name is the whole
    // description.
    out = "preload_t";
}

}  // namespace tavrin::battle::act
