#pragma once

// The motion parts: one small presentation step of a motion (a step, a
// sound, an effect, a shake ...), made from one part entry of the motion
// document and shared by every act that plays the motion. Preparing and
// performing never change a part.
//
// An entry's arguments are read in order, each from the entry's next
// element; an element that is absent, a container, or does not convert
// leaves the field's default:
//   int    signed and unsigned integers (a 64-bit value keeps its low 32
//          bits), floating values truncated toward zero; not texts (even
//          numeric ones), truth values, null or binaries
//   float, double   integers and floating values
//   bool   true and false, and numbers
//   text   any scalar, as the value reader renders it
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "base/noncopyable.h"
#include "base/string.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/motion/motion.h"
#include "tlib/tdl_node.h"

namespace tavrin::battle::act {

class stage_t;
class action_t;
struct timing_t;

// The two wait nodes of a part's time: the first holder's (the units'
// chains) and the second's (the general one).
using part_nodes_t = std::pair<push_ptr, push_ptr>;

// The entry's remaining elements and its option bits (bits 16-27 of the
// flags word, as they stand).
class part_args_t {
public:
    part_args_t(const tdl::array_t* elements, std::size_t first, std::uint32_t flags)
        : elements_(elements), next_(first), flags_(flags) {}

    bool option(unsigned bit) const { return ((flags_ >> bit) & 1u) != 0; }
    std::uint32_t flags() const { return flags_; }

    // Each reads the next element (consumed even when it does not convert).
    std::int32_t read_int(std::int32_t fallback);
    float read_float(float fallback);
    double read_double(double fallback);
    bool read_bool(bool fallback);
    // Any scalar as narrow text (ANSI); `fallback` for containers and none.
    basic_string_t<char> read_text(const basic_string_t<char>& fallback);
    // A text is taken as it stands; other scalars as the reader renders them.
    basic_string_t<char16_t> read_wide(const basic_string_t<char16_t>& fallback);

private:
    const tdl::node_t* take();

    const tdl::array_t* elements_;
    std::size_t next_;
    std::uint32_t flags_;
};

// Reads one scalar by the int rule; `ok` false leaves the caller's default.
bool convert_int(const tdl::node_t& node, std::int32_t& out);

class part_t : private tavrin::noncopyable {
public:
    virtual ~part_t();
    virtual bool is_damage() const { return false; }
    virtual bool is_valets_flash() const { return false; }
    virtual bool needs_prepare() const { return false; }
    virtual void prepare(stage_t& stage, action_t& act, double time, timing_t& timing) const;
    // Presents the part at `time` of the act.
    virtual void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time,
                         timing_t& timing, const motion_t& motion, bool skip) const = 0;
    // Writes the kind's class name and its fields, "name field=value ...".
    virtual void describe(std::string& out) const;
};

// Makes the part of `type` from `args`; on success updates the motion's
// three summary flags and appends the part to `list` under (anchor,
// offset). Types 0, 6, 7, 8, 10, 11, 13 and above 31 make nothing (false).
bool make_part(part_list_t& list, std::int32_t type, std::int32_t anchor, double offset,
               part_args_t args, motion_t& motion);
// The part alone, or null for a type without a part class.
part_ptr construct_part(std::int32_t type, part_args_t& args);

// The kind's class name and its fields, "name field=value ..." (doubles
// and floats shortest round-trip, texts quoted).
std::string describe_part(const part_t& part);

}  // namespace tavrin::battle::act
