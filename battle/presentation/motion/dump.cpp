/*
 * Turns motions into lines of text, a header line for each motion followed by one line per part.
 * dump_motion_table walks the table and appends what dump_motion returns for each key, so the
 * order of motions is that of the table. Small helpers fix the spelling of numbers, which keeps
 * equal values equal in the text.
 */
#include "battle/presentation/motion/dump.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "battle/presentation/motion/part.h"

namespace tavrin::battle::act {

namespace {

std::string motion_number_text(double value) {
    // Gives every NaN one spelling, whatever its sign or payload.
    if (std::isnan(value))
        return "nan";
    char buffer[64];
    // The shortest form of a double needs far fewer than 64 characters, so the error code is not
    // looked at. No terminator is written; result.ptr marks the end.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string motion_hex_text(std::uint32_t value) {
    char buffer[16];
    // The longest result, 0xFFFFFFFF, takes 11 bytes with its terminator.
    std::snprintf(buffer, sizeof buffer, "0x%X", value);
    return buffer;
}

void dump_motion_list(std::vector<std::string>& out, const char* name, const part_list_t& list) {
    for (const auto& [anchor, offsets] : list) {
        for (const auto& [offset, parts] : offsets) {
            // Each part is dereferenced, so the lists must hold no null pointers. An empty list
            // adds no line.
            for (const part_ptr& part : parts) {
                out.push_back(std::string("  ") + name + " " +
                              motion_hex_text(static_cast<std::uint32_t>(anchor)) + " " +
                              motion_number_text(offset) + " " + describe_part(*part));
            }
        }
    }
}

}  // namespace

std::vector<std::string> dump_motion(std::int32_t id, std::int32_t variant,
                                     const motion_t& motion) {
    std::vector<std::string> out;
    const std::string name =
        motion.name.empty() ? std::string() : std::string(motion.name.c_str(), motion.name.size());
    // The anchor is cast to unsigned for the hex text, so -1 would read 0xFFFFFFFF.
    out.push_back("motion " + std::to_string(id) + " variant " + std::to_string(variant) +
                  " name=\"" + name + "\" options=" + std::to_string(motion.options) +
                  " own=" + motion_hex_text(static_cast<std::uint32_t>(motion.anchor)) + "/" +
                  motion_number_text(motion.offset) +
                  " list_flags=" + motion_hex_text(motion.list_flags) +
                  " prepare=" + (motion.needs_prepare ? "1" : "0") +
                  " damage=" + (motion.has_damage ? "1" : "0") +
                  " flash=" + (motion.has_valets_flash ? "1" : "0"));
    dump_motion_list(out, "always", motion.always);
    dump_motion_list(out, "graded", motion.graded);
    dump_motion_list(out, "supported", motion.supported);
    dump_motion_list(out, "nothing", motion.nothing);
    dump_motion_list(out, "moved", motion.moved);
    dump_motion_list(out, "stayed", motion.stayed);
    return out;
}

std::vector<std::string> dump_motion_table(const motion_table_t& table) {
    std::vector<std::string> out;
    for (const auto& [key, motion] : table.motions) {
        std::vector<std::string> lines = dump_motion(key.id, key.variant, motion);
        out.insert(out.end(), lines.begin(), lines.end());
    }
    return out;
}

}  // namespace tavrin::battle::act
