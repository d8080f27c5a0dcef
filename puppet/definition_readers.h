#pragma once

// The readers of one definition of btPuppet (puppet/definitions.h), each
// given the definition and the value of its key. None reports anything:
// values of the wrong type give the defaults and "none" entries below.
// Numbers, texts and wide texts are those of puppet/common/value_readers.h;
// 0xFFFFFFFF, written -1, is "none" among unsigned numbers.
//
// Animations (an animation object's keys count when they are two characters
// long, by their second character):
//   ".A" read_parts: [part, ...] with part = [flags, values of the flags
//        that are set, in the order 1, 2, 16, 4, 8]: [9, 0.25, n] plays n
//        for 0.25 s, [10, 3, n] three times, [8, n] once, [12, 0.2, n] once
//        from 0.2 s in, [1, 0.5] waits 0.5 s. Bit 31 of the flags is
//        cleared; a part whose head is no number, an empty part and a
//        scalar are skipped; a value that is read but is no number still
//        counts as read. A list that yields no part changes nothing.
//   ".L" ".H" ".D" ".P": lead, hold and end time, pull; integer, unsigned
//        or real scalars only (anything else changes nothing); the hold and
//        end times also set the window flag.
//   ".E" build_events: [[kind, time, arguments...], ...] (puppet/events.h):
//        kinds 0-7 but 3; a time that is missing or does not convert skips
//        the event; equal times keep the list's order; a list that yields
//        no event keeps the events the animation had.
//   After an animation object's keys: a positive lead time is added to the
//   hold and end times (which are then written relative to it); a negative
//   one becomes its absolute value (the others are then absolute).
//
// Properties:
//   ".l" the texts of a scalar or of an array's scalars, appended.
//   ".a" an array's unsigned numbers (non-numbers as none), or a scalar's
//        unless it is none; trailing nones trimmed; an empty list clears
//        the slots.
//   ".s" an array's unsigned numbers (non-numbers skipped), or a scalar's;
//        appended.
//   ".r" [first, second, texture, mode, factor]: the first two as unsigned
//        numbers (non-numbers as none), trailing nones trimmed; fewer than
//        two left (or no array) clears the trail. Only with more than two
//        elements are the texture (a text value only), mode (default 0) and
//        factor (default 1.0) read.
//   ".f" [face part, face 0, face 1, ...] (a non-empty array): an array of
//        two or more elements is an animated face [images, steps] (none
//        without steps), null or a shorter array none, any other value its
//        text as one image (none when empty).

#include <unordered_set>

#include "base/string.h"
#include "puppet/common/value_readers.h"
#include "puppet/definitions.h"
#include "tlib/tdl_node.h"

namespace tavrin::puppet {

// The name pools of one reading: every upper-cased name (animations and the
// animations of parts) and every puppet name passes through one, so that
// equal names share one string.
class name_pools_t {
public:
    upper_string_t upper(const basic_string_t<char>& text);
    // The puppet name of an object key: the key's text (ANSI code page) as a
    // wide string. A conversion error (std::length_error, std::bad_alloc)
    // leaves the pools as they were.
    basic_string_t<char16_t> puppet(const basic_string_t<char>& key);

private:
    std::unordered_set<upper_string_t> upper_;
    std::unordered_set<basic_string_t<char16_t>> puppets_;
};

// The raw definition of the animation `name`, the animation and its raw
// definition being created when missing; null for an animation already
// prepared.
implement_t::anime_def_t* fetch_anime_def(definition_t& definition, const upper_string_t& name);
// The animation `name`, created when missing.
implement_t::anime_inf_t& fetch_anime(definition_t& definition, const upper_string_t& name);

// An animation object: its keys, then the timing adjustment.
void read_anime(definition_t& definition, const upper_string_t& name, const tdl::node_t& object,
                name_pools_t& pools);
void read_parts(definition_t& definition, const upper_string_t& name, const tdl::node_t& value,
                name_pools_t& pools);
void read_lead_time(definition_t& definition, const upper_string_t& name, const tdl::node_t& value);
void read_hold_time(definition_t& definition, const upper_string_t& name, const tdl::node_t& value);
void read_end_time(definition_t& definition, const upper_string_t& name, const tdl::node_t& value);
void read_pull(definition_t& definition, const upper_string_t& name, const tdl::node_t& value);
void build_events(definition_t& definition, const upper_string_t& name, const tdl::node_t& value);
// The trail parameters of a kind-7 event from the cursor on (duration,
// colour, alpha, fade curve and time, grow curve and time, width, sample
// rate, texture, then an optional mode (its low two bits) and factor, each
// taken only when it is a number); the colour's alpha byte becomes
// clamp(trunc(alpha x 255 + 0.5), 0, 255) and a sample rate of 0 or less 1.
void read_locus_param(array_iterator_t& cursor, implement_t::locus_param_t& param);

void read_name_list(definition_t& definition, const tdl::node_t& value);
void read_accessory_slots(definition_t& definition, const tdl::node_t& value);
void read_shadow_frames(definition_t& definition, const tdl::node_t& value);
void read_locus_def(definition_t& definition, const tdl::node_t& value);
void read_face_table(definition_t& definition, const tdl::node_t& value);
// [images, steps]: images a wide text or an array of them; steps
// [[duration, image, image, ...], ...], one step per image of an entry whose
// duration is above 0.
void read_face_anime(implement_t::face_anime_t& face, const tdl::node_t& value);

}  // namespace tavrin::puppet
