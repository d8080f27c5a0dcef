#pragma once

// The root of everything that stands on a battle floor: the units and the
// floor objects. Objects are made by the battle system, owned by shared
// pointers (the system's maps and lists) and reached elsewhere through
// shared or weak pointers; an object hands out shared pointers to itself
// once a shared pointer owns it.
//
// The virtual operations, in the order every class answers them:
//    1 destructor
//    2 serialize       the object's saved record
//    3 relink          links saved as serials, re-established after a restore
//    4 attach_actor    hands actor_attachment to the object's on-screen actor
//    5 name            battle text group 1 of the current record's id
//    6 detail_name     a second name form (name here)
//    7 display_name    name, or "R(%d)" of the origin record's id
//    8 collect_voices  the voice entries of an event, in a new list
//    9 append_voices   appends them to a list
//   10 can_voice       whether the object may voice an event (true here)
//   11 area            the cells the object covers
//   12 is_targetable   true here
// Missing data never fails: a missing text gives an empty name, a null
// attachment or a missing actor leaves the attachment where it is.
//
// User-interface thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/math/horizontal.h"
#include "base/noncopyable.h"
#include "base/string.h"
#include "battle/rules/unit/battle_ref.h"

namespace tavrin::tdl {
class writer_t;
}

namespace tavrin::info {
struct unitinf_t;
}

namespace tavrin::Interface {
class interface_t;
}

namespace tavrin::battle {
class state_t;
}  // namespace tavrin::battle

namespace tavrin::battle::unit {

using cell_pos_t = horizontal_t<std::int32_t>;
using cell_rect_t = h_rect_t<std::int32_t>;
using wide_text_t = basic_string_t<char16_t>;

// One voice entry: the speaking record's id, 0 and the event.
struct voice_entry_t {
    std::int32_t id = 0;
    std::int32_t reserved = 0;
    std::int32_t event = 0;

    friend bool operator==(const voice_entry_t&, const voice_entry_t&) = default;
};
using voice_list_t = std::vector<voice_entry_t>;

// The serial maps of a restore: saved serial to new serial, and back.
using serial_map_t = std::map<std::int32_t, std::int32_t>;

class object_t : private tavrin::noncopyable, public std::enable_shared_from_this<object_t> {
public:
    // `record` becomes both the origin and the current record.
    object_t(battle_ref_t battle, std::uint32_t serial, std::shared_ptr<void> actor_attachment,
             const info::unitinf_t* record);
    virtual ~object_t();

    // Writes "unit" (the serial) and "race" (the origin record's id) into
    // the writer's open object.
    virtual void serialize(tdl::writer_t& writer) const;
    // Nothing here.
    virtual void relink(const serial_map_t& old_to_new, const serial_map_t& new_to_old);
    // Runs prepare_actor, then, with an attachment, appends it to the
    // attachments of the actor that the battle's facade holds under this
    // object's serial (none: nothing). Returns the facade, null without one.
    // With the unit kinds (battle/rules/unit/kinds/object_actor.cpp), which
    // reach the facade through the actor link port.
    Interface::interface_t* attach_actor();
    // What a kind does first when its actor is attached: nothing here.
    virtual void prepare_actor();
    // The group-1 battle text of the current record's id, converted once and
    // kept with the text; empty without one.
    virtual wide_text_t name() const;
    virtual wide_text_t detail_name() const;
    // name, or "R(%d)" of the origin record's id when name is empty.
    virtual wide_text_t display_name() const;
    // What append_voices adds to an empty list.
    virtual voice_list_t collect_voices(std::int32_t event, std::int32_t extra) const;
    // Appends {current record id, 0, event} when the current record allows
    // voices (flag byte 70, bit 0x20) and can_voice(event) holds.
    virtual void append_voices(voice_list_t& list, std::int32_t event, std::int32_t extra) const;
    virtual bool can_voice(std::int32_t event) const;
    // The cells the object covers (exclusive ends).
    virtual cell_rect_t area() const = 0;
    virtual bool is_targetable() const;

    // The state of the battle the object belongs to, under both names
    // (the rules' older and newer one); not owned.
    state_t* system;
    state_t* battle_state;
    // 0x20000000 | a 24-bit count (battle/rules/unit/init_record.h): the key of the
    // object in the battle and of its on-screen actor.
    std::uint32_t serial;
    // Handed to the on-screen actor by attach_actor (the hide marker of a
    // unit out of sight); carried over to a unit that replaces this one.
    std::shared_ptr<void> actor_attachment;
    // The unit record the object was made with; never changes.
    const info::unitinf_t* origin_record;
    // The current unit record (a transformation switches it).
    const info::unitinf_t* record;
};

}  // namespace tavrin::battle::unit
