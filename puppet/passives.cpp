// Passive requests: pushing them and selecting the one that plays.

#include <algorithm>
#include <utility>

#include "puppet/player.h"

namespace tavrin::puppet {

namespace {

// Keeps a list of passive requests and plays the first one that starts. push_passive returns a
// shared handle while the list holds only a weak one, so a requester withdraws its request by
// dropping the handle. select_passive drops expired entries, orders the rest by key when the list
// has changed, and either leaves an equal current play alone or starts a new player. Entries are
// compared by ownership, which still finds the right one after the list has shifted.
bool same_entry(const std::weak_ptr<passive_t>& entry, const std::shared_ptr<passive_t>& request) {
    return !entry.owner_before(request) && !request.owner_before(entry);
}

}  // namespace

// Two requests that carry an extra are never equivalent, even with equal extras; select_passive
// therefore tests for the very same request first.
bool equivalent(const passive_t& a, const passive_t& b) {
    return a.restart == b.restart && a.face.id == b.face.id && a.face.flag == b.face.flag &&
           a.key == b.key && a.random_start == b.random_start && a.name == b.name &&
           a.extra == nullptr && b.extra == nullptr;
}

std::shared_ptr<void> implement_t::push_passive(const basic_string_t<char>& name,
                                                const passive_extra_t* factory, std::int32_t key,
                                                bool loop, bool force_new, const face_ex& face) {
    if (name.empty()) {
        // An empty name gets a handle that is not null but never enters the list.
        return std::make_shared<std::int32_t>(0);
    }
    if (!force_new) {
        // Face and factory are not compared: a match hands back the earlier request with the face
        // and extra it already has.
        for (const std::weak_ptr<passive_t>& entry : passives) {
            std::shared_ptr<passive_t> request = entry.lock();
            if (request != nullptr && request->random_start == loop && request->key == key &&
                request->name == name) {
                return request;
            }
        }
    }
    auto request = std::make_shared<passive_t>();
    request->name = name;
    request->face = face;
    request->extra = factory != nullptr ? factory->clone() : nullptr;
    request->key = key;
    request->random_start = loop;
    request->restart = loop;
    passives.push_front(request);
    passives_dirty = true;
    // While a player is active the new entry only waits in the list, marked by passives_dirty, for
    // a later selection.
    if (player == nullptr || !player->active) {
        select_passive(false);
    }
    return request;
}

std::shared_ptr<void> implement_t::push_passive(const passive_t& request) {
    return push_passive(request.name, request.extra.get(), request.key, request.random_start, false,
                        request.face);
}

void implement_t::select_passive(bool restart) {
    if (player != nullptr) {
        player->active = false;
    }
    if (passives_dirty) {
        passives_dirty = false;
        // Expired entries must go before the sort, whose comparison uses lock() without a null
        // check.
        std::erase_if(passives, [](const std::weak_ptr<passive_t>& e) { return e.expired(); });
        // Larger keys first; among equal keys the newer request (nearer the
        // front) stays in front.
        std::stable_sort(passives.begin(), passives.end(),
                         [](const std::weak_ptr<passive_t>& a, const std::weak_ptr<passive_t>& b) {
                             return a.lock()->key > b.lock()->key;
                         });
    }
    const std::shared_ptr<passive_t> current = current_passive.lock();
    // There is no increment: each round returns or goes on to whatever now stands at this index.
    // An index is used because starting a player may change the list and invalidate iterators.
    for (std::size_t i = 0; i < passives.size();) {
        const std::shared_ptr<passive_t> request = passives[i].lock();
        if (request == nullptr) {
            passives.erase(passives.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (current != nullptr && !restart &&
            (request == current || equivalent(*request, *current))) {
            // The current play continues unchanged.
            return;
        }
        const anime_inf_t& sequence = anime_info(request->name, true);
        player = std::make_unique<player_t>(sequence, 0, request->random_start, request->restart,
                                            request, 0.0);
        // The former value is put back rather than false, so a nested selection does not clear the
        // flag of the outer one.
        const bool was_starting = std::exchange(starting_passive_, true);
        const bool started = start_player(sequence, request->face);
        starting_passive_ = was_starting;
        if (started) {
            current_passive = request;
            return;
        }
        // A request whose sequence does not start is not tried again (its
        // requester still holds it).
        const auto entry =
            std::find_if(passives.begin(), passives.end(),
                         [&](const std::weak_ptr<passive_t>& e) { return same_entry(e, request); });
        if (entry != passives.end()) {
            const auto at = static_cast<std::size_t>(entry - passives.begin());
            passives.erase(entry);
            // If the entry had moved nearer the front during the start, the search goes back to
            // that place so that no entry is skipped.
            i = std::min(i, at);
        }
    }
    // No request is left that starts, so the player goes and the holder stops.
    player.reset();
    holder->stop();
    current_passive.reset();
}

}  // namespace tavrin::puppet
