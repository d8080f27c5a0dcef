#pragma once

// The player: one play of a prepared sequence. It copies the sequence's
// timeline, advances with the puppet's sub-steps, fires the events that
// come due and hands each part that comes due to the implement's part
// callback; at the end of the sequence it calls the callback with null, at
// every advance until it is replaced.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "puppet/definitions.h"
#include "puppet/implement.h"

namespace tavrin::puppet {

class event_t;

// What a play shows for its length: a shared owner token per accessory slot
// shown by its events, and the newest trail its events began.
struct implement_t::play_scope_t {
    std::vector<std::shared_ptr<void>> tokens;
    std::weak_ptr<locus_t> trail;
};

struct implement_t::player_t {
    // The part callback: returns a plaied value.
    using callback_t = std::int32_t (implement_t::*)(const anime_part_t* part);

    // A play of `sequence`: active (a play) when `active` is non-zero,
    // passive otherwise; it may end no earlier than `min_time` (NaN as 0).
    player_t(const anime_inf_t& sequence, std::int32_t active, bool random_start, bool restart,
             std::weak_ptr<passive_t> passive, double min_time);

    // Adds `dt`, fires the events due (earliest first, equal times in
    // definition order), hands the parts due to `callback`, and once no part
    // remains and the end time is reached calls it with null. True when a
    // part reported that it played. The callback may destroy the player:
    // after the end call the player touches nothing of its own.
    bool advance(double dt, puppet_t* owner, implement_t& implement, callback_t callback);

    // The play scope, made on first use.
    play_scope_t& play_scope();

    // Start time -> part; null is the end marker.
    std::map<double, const anime_part_t*> parts;
    std::multimap<double, const event_t*> events;
    double elapsed = 0.0;
    double end_time = 0.0;
    // Handed to the holder's play for the first animation part only.
    bool random_start = false;
    // Only an endless tail remains.
    bool ended = false;
    bool active = false;
    std::weak_ptr<passive_t> passive;
    bool restart = false;
    std::unique_ptr<play_scope_t> scope;
};

// A start offset and a count of passes brought into one pass of `length`:
// a length that is not positive and finite starts at 0; a start of DBL_MAX
// or more is the end (start `length`, no pass); else whole passes are taken
// off the start while passes remain; passes are at least 0.
struct normalised_start_t {
    double start = 0.0;
    std::int32_t passes = 0;
};
normalised_start_t normalise_start(double start, std::int32_t passes, double length);

}  // namespace tavrin::puppet
