/*
 * Reads the arguments of one part entry and builds the part object they describe. make_part calls
 * construct_part, which picks the class by type number; the class constructor then pulls its
 * arguments through part_args_t, one element per read, so the order of reads in a constructor is
 * the layout of the entry. The new part is filed in the list by anchor and offset, and its traits
 * are merged into the motion's summary flags.
 */
#include "battle/presentation/motion/part.h"

#include <memory>

#include "base/string_cast.h"
#include "battle/presentation/motion/parts.h"
#include "tlib/tdl_convert.h"

namespace tavrin::battle::act {

part_t::~part_t() = default;

// The default leaves the stage, act and timing untouched, so a kind without preparation need not
// override it.
void part_t::prepare(stage_t&, action_t&, double, timing_t&) const {}

bool convert_int(const tdl::node_t& node, std::int32_t& out) {
    if (!node.is_scalar())
        return false;
    // out is written only on success, so a caller can preset it with a default and ignore the
    // result, as read_int does.
    const auto converted = tdl::to_int32(node.value(), node.end(), node.table().get());
    if (converted.ok)
        out = converted.value;
    return converted.ok;
}

const tdl::node_t* part_args_t::take() {
    if (elements_ == nullptr || next_ >= elements_->size())
        return nullptr;
    // The position moves on before the element is checked, so a container uses up its place and
    // later arguments stay aligned. For an entry [word, [1], 5], the first read_int gives its
    // fallback and the second gives 5.
    const tdl::node_t* node = &(*elements_)[next_++];
    return node->is_scalar() ? node : nullptr;
}

std::int32_t part_args_t::read_int(std::int32_t fallback) {
    const tdl::node_t* node = take();
    std::int32_t value = fallback;
    if (node != nullptr)
        convert_int(*node, value);
    return value;
}

float part_args_t::read_float(float fallback) {
    const tdl::node_t* node = take();
    if (node == nullptr)
        return fallback;
    const auto converted = tdl::to_float(node->value(), node->end(), node->table().get());
    return converted.ok ? converted.value : fallback;
}

double part_args_t::read_double(double fallback) {
    const tdl::node_t* node = take();
    if (node == nullptr)
        return fallback;
    const auto converted = tdl::to_double(node->value(), node->end(), node->table().get());
    return converted.ok ? converted.value : fallback;
}

bool part_args_t::read_bool(bool fallback) {
    const tdl::node_t* node = take();
    if (node == nullptr)
        return fallback;
    const auto converted = tdl::to_bool(node->value(), node->end(), node->table().get());
    return converted.ok ? converted.value : fallback;
}

basic_string_t<char> part_args_t::read_text(const basic_string_t<char>& fallback) {
    const tdl::node_t* node = take();
    if (node == nullptr)
        return fallback;
    // When the conversion fails, the text that came back with it is discarded.
    bool ok = false;
    basic_string_t<char> text = node->to_ansi(&ok);
    return ok ? text : fallback;
}

basic_string_t<char16_t> part_args_t::read_wide(const basic_string_t<char16_t>& fallback) {
    const tdl::node_t* node = take();
    if (node == nullptr)
        return fallback;
    bool ok = false;
    basic_string_t<char16_t> text = node->to_wide(&ok);
    return ok ? text : fallback;
}

namespace {

template <class T>
part_ptr make_motion_part_of(part_args_t& args) {
    // Each class needs a constructor taking part_args_t&, even one that reads nothing.
    return std::make_shared<const T>(args);
}

}  // namespace

part_ptr construct_part(std::int32_t type, part_args_t& args) {
    switch (type) {
        case step_t::kType:
            return make_motion_part_of<step_t>(args);
        case damage_t::kType:
            return make_motion_part_of<damage_t>(args);
        case se_t::kType:
            return make_motion_part_of<se_t>(args);
        case hitmark_t::kType:
            return make_motion_part_of<hitmark_t>(args);
        case effect_t::kType:
            return make_motion_part_of<effect_t>(args);
        case shake_t::kType:
            return make_motion_part_of<shake_t>(args);
        case warp_t::kType:
            return make_motion_part_of<warp_t>(args);
        case user_move_t::kType:
            return make_motion_part_of<user_move_t>(args);
        case voice_t::kType:
            return make_motion_part_of<voice_t>(args);
        case blow_t::kType:
            return make_motion_part_of<blow_t>(args);
        case singly_t::kType:
            return make_motion_part_of<singly_t>(args);
        case alpha_t::kType:
            return make_motion_part_of<alpha_t>(args);
        case valets_flash_t::kType:
            return make_motion_part_of<valets_flash_t>(args);
        case recipro_t::kType:
            return make_motion_part_of<recipro_t>(args);
        case scale_t::kType:
            return make_motion_part_of<scale_t>(args);
        case end_regard_t::kType:
            return make_motion_part_of<end_regard_t>(args);
        case resume_music_t::kType:
            return make_motion_part_of<resume_music_t>(args);
        case dark_t::kType:
            return make_motion_part_of<dark_t>(args);
        case support_t::kType:
            return make_motion_part_of<support_t>(args);
        case passive_anime_t::kType:
            return make_motion_part_of<passive_anime_t>(args);
        case pause_bogey_t::kType:
            return make_motion_part_of<pause_bogey_t>(args);
        case rise_t::kType:
            return make_motion_part_of<rise_t>(args);
        case fall_t::kType:
            return make_motion_part_of<fall_t>(args);
        case toss_t::kType:
            return make_motion_part_of<toss_t>(args);
        case preload_t::kType:
            return make_motion_part_of<preload_t>(args);
        default:
            return nullptr;
    }
}

bool make_part(part_list_t& list, std::int32_t type, std::int32_t anchor, double offset,
               part_args_t args, motion_t& motion) {
    // Built before the list is touched, so an unknown type leaves no empty anchor or offset slot
    // behind.
    part_ptr part = construct_part(type, args);
    if (part == nullptr)
        return false;
    // The flags only go from false to true, so they cover the parts of all the motion's lists.
    // They are read here because part is empty after the move below.
    motion.needs_prepare = motion.needs_prepare || part->needs_prepare();
    motion.has_damage = motion.has_damage || part->is_damage();
    motion.has_valets_flash = motion.has_valets_flash || part->is_valets_flash();
    // Missing anchor and offset levels are created on the way. Two parts at anchor 0x100 and
    // offset 0.5 share one sequence, in the order they were made. The caller must keep NaN offsets
    // out.
    list[anchor][offset].push_back(std::move(part));
    return true;
}

}  // namespace tavrin::battle::act
