// Sequences: a puppet's animation laid out on a timeline once, and the
// player that runs one play of it.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>

#include "puppet/definitions.h"
#include "puppet/events.h"
#include "puppet/faces.h"
#include "puppet/player.h"

namespace tavrin::puppet {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::uint32_t kEndMarker = 0x80000000u;
// Flags of a part that lasts as a plain pause only while all are clear.
constexpr std::uint32_t kPauseFlags = 0xFFFF0000u;

double above(double t) {
    return std::nextafter(t, kInfinity);
}

// Mended: a NaN duration or offset from the document would put a NaN key
// into the ordered timeline; both count as 0.
double number_or_zero(double value) {
    return std::isnan(value) ? 0.0 : value;
}

// Seconds of `passes` passes of the part's animation, from its offset when
// it has one.
double part_length(const anime_part_t& part, std::int32_t passes, holder_t& holder) {
    const double a = number_or_zero(holder.anime_length(part.name.str()));
    if ((part.flags & anime_part_t::offset) == 0) {
        return passes * a;
    }
    const normalised_start_t start = normalise_start(number_or_zero(part.b), passes, a);
    if (start.passes < 1) {
        return 0.0;
    }
    return (start.passes - 1) * a + (a - start.start);
}

// How long a part other than the last one lasts on the timeline.
double part_duration(const anime_part_t& part, holder_t& holder) {
    if ((part.flags & anime_part_t::timed) != 0) {
        return number_or_zero(part.a());
    }
    if ((part.flags & anime_part_t::animation) != 0) {
        const bool counted = (part.flags & anime_part_t::counted) != 0;
        return part_length(part, counted ? part.a_count() : 1, holder);
    }
    return (part.flags & kPauseFlags) == 0 ? 0.5 : 0.0;
}

// Lays the raw definition out on the timeline and consumes it.
void lay_out(implement_t::anime_inf_t& sequence, holder_t& holder) {
    std::unique_ptr<implement_t::anime_def_t> def = std::move(sequence.def);
    const std::vector<anime_part_t>* parts = def->parts.get();
    if (parts != nullptr && !parts->empty()) {
        // Each entry after the previous one, however short the parts: the
        // definition's order is kept. An entry that lands where an endless
        // one already stands (+infinity) would never come due; it is left
        // out.
        bool first = true;
        double previous = 0.0;
        const auto place = [&](double time, const anime_part_t& part) {
            if (!first && !(time > previous)) {
                time = above(previous);
            }
            first = false;
            previous = time;
            sequence.parts.emplace(time, part);
        };
        double t = 0.0;
        for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
            place(t, (*parts)[i]);
            t += part_duration((*parts)[i], holder);
        }
        const anime_part_t& last = parts->back();
        place(t, last);
        if ((last.flags & anime_part_t::timed) != 0) {
            t += number_or_zero(last.a());
        } else if ((last.flags & anime_part_t::counted) != 0 &&
                   (last.flags & anime_part_t::animation) != 0) {
            t += part_length(last, last.a_count(), holder);
        }
        if ((last.flags & (anime_part_t::timed | anime_part_t::counted)) == 0) {
            t = kInfinity;
        }
        anime_part_t end;
        end.flags = kEndMarker;
        place(t, end);
    }
    sequence.length = sequence.parts.empty() ? 0.0 : sequence.parts.rbegin()->first;
    sequence.lead_time = def->lead_time;
    sequence.hold_time = def->hold_time;
    sequence.window = def->window;
    sequence.end_time =
        std::isnan(def->end_time) ? def->hold_time : std::max(def->end_time, above(def->hold_time));
}

const implement_t::definition_t* find_kind_wide(const implement_t::shared_t& store,
                                                std::int32_t kind) {
    const auto names = store.kinds.find(kind);
    if (names == store.kinds.end()) {
        return nullptr;
    }
    const auto found = names->second.find(basic_string_t<char16_t>());
    return found == names->second.end() ? nullptr : &found->second;
}

}  // namespace

normalised_start_t normalise_start(double start, std::int32_t passes, double length) {
    if (!(length > 0.0) || !std::isfinite(length)) {
        start = 0.0;
    } else if (start >= DBL_MAX) {
        start = length;
        passes = 0;
    } else if (passes >= 1 && start >= length) {
        // Mended: taking a huge start off one pass at a time could run for
        // billions of rounds; the whole passes go at once, then single
        // passes settle what rounding leaves.
        const double whole = std::floor(start / length);
        const std::int32_t taken =
            whole >= passes ? passes
                            : std::max<std::int32_t>(0, static_cast<std::int32_t>(whole) - 1);
        start -= taken * length;
        passes -= taken;
        while (passes >= 1 && start >= length) {
            start -= length;
            passes -= 1;
        }
    }
    return {start, std::max<std::int32_t>(passes, 0)};
}

implement_t::anime_inf_t& implement_t::anime_info(const basic_string_t<char>& name, bool loop) {
    const upper_string_t key(name);
    definition_t::anime_map_t& own = entry->animations;
    auto found = own.find(key);
    const bool lacking = found == own.end() || found->second == nullptr ||
                         (found->second->def != nullptr && found->second->def->parts == nullptr);
    if (lacking) {
        // The kind-wide definition's parts, while they are still unprepared.
        if (const definition_t* wide = find_kind_wide(*definitions, kind)) {
            const auto shared = wide->animations.find(key);
            if (shared != wide->animations.end() && shared->second != nullptr &&
                shared->second->def != nullptr) {
                const std::shared_ptr<std::vector<anime_part_t>> parts = shared->second->def->parts;
                std::shared_ptr<anime_inf_t>& slot = own[key];
                if (slot == nullptr) {
                    slot = make_anime_inf();
                }
                if (slot->def != nullptr) {
                    slot->def->parts = parts;
                }
            }
        }
        found = own.find(key);
    }
    std::shared_ptr<anime_inf_t> sequence;
    if (found != own.end() && found->second != nullptr) {
        sequence = found->second;
    } else {
        // A name the definition lacks plays the holder animation of that
        // name once, or endlessly.
        std::shared_ptr<anime_inf_t>& cached = entry->default_sequences[loop ? 1 : 0][key];
        if (cached == nullptr) {
            cached = make_anime_inf();
            anime_part_t part;
            if (loop) {
                part.flags = anime_part_t::animation;
                part.set_a(0.0);
            } else {
                part.flags = anime_part_t::counted | anime_part_t::animation;
                part.set_a_count(1);
            }
            part.name = key;
            cached->def->parts = std::make_shared<std::vector<anime_part_t>>(1, part);
        }
        sequence = cached;
    }
    if (sequence->def != nullptr) {
        lay_out(*sequence, *holder);
    }
    return *sequence;
}

implement_t::player_t::player_t(const anime_inf_t& sequence, std::int32_t active, bool random_start,
                                bool restart, std::weak_ptr<passive_t> passive, double min_time)
    : end_time(std::max(number_or_zero(sequence.length), number_or_zero(min_time))),
      random_start(random_start),
      active(active != 0),
      passive(std::move(passive)),
      restart(restart) {
    for (const auto& [time, part] : sequence.parts) {
        parts.emplace(time, (part.flags & kEndMarker) != 0 ? nullptr : &part);
    }
    for (const auto& [time, event] : sequence.events) {
        if (event != nullptr) {
            events.emplace(time, event.get());
        }
    }
    // The first part, and every event at 0 or earlier, come due at the first
    // advance, even one of 0 seconds.
    elapsed = parts.empty() ? 0.0 : above(std::max(0.0, parts.begin()->first));
}

bool implement_t::player_t::advance(double dt, puppet_t* owner, implement_t& implement,
                                    callback_t callback) {
    elapsed += dt;
    while (!events.empty() && events.begin()->first <= elapsed) {
        const event_t* event = events.begin()->second;
        events.erase(events.begin());
        event->fire(owner, implement);
    }
    bool result = false;
    while (!parts.empty()) {
        if (elapsed < parts.begin()->first) {
            return result;
        }
        const anime_part_t* part = parts.begin()->second;
        parts.erase(parts.begin());
        if (part != nullptr) {
            const std::int32_t outcome = (implement.*callback)(part);
            if (outcome == played) {
                result = true;
            } else if (outcome == skip) {
                continue;
            }
        }
        ended = parts.empty() || (parts.size() == 1 && parts.begin()->first >= DBL_MAX);
        random_start = false;
    }
    if (elapsed >= end_time) {
        // The callback may replace or destroy this player.
        (implement.*callback)(nullptr);
    }
    return result;
}

implement_t::play_scope_t& implement_t::player_t::play_scope() {
    if (scope == nullptr) {
        scope = std::make_unique<play_scope_t>();
    }
    return *scope;
}

std::int32_t implement_t::play_part(const anime_part_t* part) {
    if (part == nullptr) {
        if (player == nullptr) {
            return not_played;
        }
        if (player->active) {
            select_passive(false);
            return not_played;
        }
        if (player->restart) {
            // A passive sequence that ends as soon as the selection starts
            // it (an empty timeline) would restart itself from inside its own
            // start without end: it counts as a request that did not start.
            if (!starting_passive_) {
                select_passive(true);
            }
            return not_played;
        }
        player.reset();
        holder->stop();
        return not_played;
    }
    if ((part->flags & anime_part_t::animation) == 0) {
        holder->stop();
        return played;
    }
    const basic_string_t<char>& name = part->name.str();
    bool ok = false;
    if ((part->flags & anime_part_t::counted) != 0) {
        const double start = (part->flags & anime_part_t::offset) != 0 ? part->b : 0.0;
        ok = holder->play_passes(name, part->c, start, part->a_count());
    } else if ((part->flags & anime_part_t::offset) != 0) {
        ok = holder->play_from(name, part->c, part->b);
    } else {
        ok = holder->play(name, part->c, player != nullptr && player->random_start);
    }
    return ok ? played : not_played;
}

bool implement_t::start_player(const anime_inf_t& sequence, const face_ex& asked) {
    // The same face again leaves the face alone (an animated one goes on).
    if (face != nullptr && (face->requested != asked.id || face->flag != asked.flag)) {
        face->requested = asked.id;
        face->flag = asked.flag;
        face->select();
    }
    sequence_pull = sequence.pull;
    const float base = std::isnan(sequence_pull) ? base_pull : sequence_pull;
    if (base != base_pull_effective) {
        base_pull_effective = base;
        update_pull();
    }
    if (player == nullptr) {
        return false;
    }
    return player->advance(0.0, owner, *this, &implement_t::play_part);
}

}  // namespace tavrin::puppet
