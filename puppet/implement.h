#pragma once

// The puppet implementation: what one puppet (a battle actor, a portrait, an
// effect shown as a puppet) is made of. Its definitions come from the
// document "btPuppet": the types below are declared with it and defined in
// puppet/definitions.h (the store, one puppet's definition, the animations
// as read) and puppet/events.h (the trail parameters of events).

namespace tavrin::puppet {

class implement_t {
public:
    // The definitions store, shared by every puppet of one generation.
    struct shared_t;
    // One puppet's definition: animations, frame names, slots, trail, faces.
    struct definition_t;
    // An animation as read (raw) and as the puppet plays it.
    struct anime_def_t;
    struct anime_inf_t;
    // The trail of a definition, and the parameters of a trail event.
    struct locus_def_t;
    struct locus_param_t;
    // The face table and its animated faces.
    struct face_table_t;
    struct face_anime_t;
};

}  // namespace tavrin::puppet
