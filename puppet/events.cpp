// What each event does when its play reaches it.

#include "puppet/events.h"

#include <string_view>

#include "device/effect_runtime_port.h"
#include "puppet/accessory.h"
#include "puppet/common/locater.h"
#include "puppet/definitions.h"
#include "puppet/player.h"
#include "puppet/system.h"

namespace tavrin::puppet {

namespace {

// Whether `slot` is one of the definition's accessory slots.
bool defined_slot(const implement_t& implement, std::int32_t slot) {
    const implement_t::definition_t* entry = implement.entry;
    // The sign is tested before the cast, because -1 as a size_t would be a huge index, and both
    // pointers are tested before the list's size is read.
    return slot >= 0 && entry != nullptr && entry->accessory_slots != nullptr &&
           static_cast<std::size_t>(slot) < entry->accessory_slots->size();
}

}  // namespace

void event_t::fire(puppet_t*, implement_t&) const {}

void sound_t::fire(puppet_t*, implement_t& implement) const {
    // Without a sound function the event passes silently.
    if (implement.system.sound) {
        implement.system.sound(name, volume);
    }
}

void smoke_t::fire(puppet_t*, implement_t& implement) const {
    std::unique_ptr<locater_t> point = implement.name_locater(this->point);
    if (point == nullptr || !implement.system.effects) {
        return;
    }
    // The position comes as a pointer, so its coordinates are copied into the arguments while the
    // locater is still held by `point`.
    const D3DXVECTOR3* at = point->position();
    if (at == nullptr) {
        return;
    }
    effect::named_spawn_t args;
    args.position[0] = at->x;
    args.position[1] = at->y;
    args.position[2] = at->z;
    // All three factors multiply: size 2 with hscale 1.5 and scale 0.5 spawns at 1.5.
    args.size = implement.scale * (implement.hscale * size);
    effect::runtime_port_t& effects = implement.system.effects();
    // Named so that it lives to the end of the function and covers the spawn; an unnamed temporary
    // would be gone before it.
    const effect::group2_scope_t group2(effects, true);
    effects.spawn_named(
        raised ? std::string_view("SpawnGreySmokeBurst") : std::string_view("SpawnGreySmokePuff"),
        args);
}

void show_accessory_t::fire(puppet_t*, implement_t& implement) const {
    // Mended: any slot of the document grew the play's token list to slot +
    // 1 entries (up to 2^31 - 1); slots outside the definition's accessory
    // list do nothing.
    if (!defined_slot(implement, slot) || implement.player == nullptr) {
        return;
    }
    implement_t::play_scope_t& scope = implement.player->play_scope();
    const auto index = static_cast<std::size_t>(slot);
    // The list grows only as far as needed: slot 3 in a list of one entry makes it four long, the
    // new entries being null.
    if (scope.tokens.size() <= index) {
        scope.tokens.resize(index + 1);
    }
    std::shared_ptr<void>& token = scope.tokens[index];
    // A slot shown twice in one play keeps its first token, and only its transform is set anew.
    // hide_accessory_t resets this entry, after which another show makes a fresh token.
    if (token == nullptr) {
        token = std::make_shared<int>(1);
    }
    if (implement_t::accessory_t* item = implement.accessory(slot)) {
        item->set_transform(translation, rotation, scale, token);
    }
}

void hide_accessory_t::fire(puppet_t*, implement_t& implement) const {
    // Unlike showing, hiding never grows the list: a slot beyond its end has no token in this
    // play, so there is nothing to drop.
    if (slot < 0 || implement.player == nullptr || implement.player->scope == nullptr) {
        return;
    }
    std::vector<std::shared_ptr<void>>& tokens = implement.player->scope->tokens;
    if (static_cast<std::size_t>(slot) < tokens.size()) {
        tokens[static_cast<std::size_t>(slot)].reset();
    }
}

void anime_accessory_t::fire(puppet_t*, implement_t& implement) const {
    // The slot goes on unchecked; here only a play with a scope is required.
    if (implement.player != nullptr && implement.player->scope != nullptr) {
        implement.animate_accessory(slot, animation, next);
    }
}

void begin_locus_t::fire(puppet_t*, implement_t& implement) const {
    implement.begin_locus(slot, param);
}

}  // namespace tavrin::puppet
