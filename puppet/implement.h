#pragma once

// The puppet implementation: the engine object of one puppet (a battle
// actor, a portrait, an effect shown as a puppet). It lives in one scene as
// an advancer node (advanced every sub-step) and a render node, drives
// exactly one holder (puppet/holder.h), plays the named sequences of its
// definition (puppet/definitions.h) and falls back to its passive requests
// between plays. The front object that callers hold is puppet_t
// (puppet/puppet.h).
//
// The implement is always owned by shared pointers; the scene's containers
// hold it weakly. Everything runs on the user-interface thread.

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

#include "base/driver/advancer.h"
#include "base/math/d3dx_math.h"
#include "base/string.h"
#include "device/model/model_instance.h"
#include "device/render_container.h"
#include "puppet/common/passive.h"
#include "puppet/common/render_param.h"
#include "puppet/holder.h"

class D3DTexture;

namespace tavrin::graphic {
class auto_invert_texture01_t;
struct view_t;
}  // namespace tavrin::graphic

namespace tavrin::core::SHADOW {
class shadow_t;
}

namespace tavrin::puppet {

class face_texture_t;
class locater_t;
class puppet_t;
struct anime_part_t;
struct system_t;

// The scene a puppet is made in: the advancer container that advances it
// and the render container that draws it (none: the puppet is not drawn).
// A new shadow batch is registered weakly in the scene's shadow list (none:
// it is drawn by whichever scene registered it).
struct scene_t {
    advancer::container_t* nodes = nullptr;
    render::container_t* render = nullptr;
    std::vector<std::weak_ptr<core::SHADOW::shadow_t>>* shadows = nullptr;
};

// Values that several requesters influence at once: each holds a shared
// value whose weak pointer sits in the list; the counter counts the adds
// (from 1, skipping 0).
template <class T>
struct factor_list_t {
    std::vector<std::weak_ptr<T>> values;
    std::uint32_t counter = 1;
};

// What the puppet's render callback hears of one model subset: the
// owner, whether the subset carries a second object, its kind and the two
// further values of the model's record.
struct render_callback_param_t {
    virtual ~render_callback_param_t() = default;
    puppet_t* owner = nullptr;
};
struct model_render_callback_param_t : render_callback_param_t {
    bool second = false;
    std::int32_t kind = 0;
    std::uint32_t values[2] = {0, 0};
};

// The drawing of a puppet published for other drawers.
struct published_t {
    float y_offset = 0.0f;
    float hscale = 1.0f;
    float vscale = 1.0f;
    float position[3] = {0.0f, 0.0f, 0.0f};
};

class implement_t : public advancer::node_t,
                    public render::node_t,
                    public render_param_t,
                    public std::enable_shared_from_this<implement_t> {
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
    // One play of a sequence, and what it shows for the play's length.
    struct player_t;
    struct play_scope_t;
    // A passive request (puppet/common/passive.h).
    using passive_t = puppet::passive_t;
    // A trail, the list of the puppet's trails, the blob shadow and the
    // accessory slots.
    class locus_t;
    struct trail_list_t;
    struct shadow_t;
    class accessory_t;
    struct accessory_list_t;
    // An accessory to set: its slot, its model's name and whether the model
    // is loaded as its own copy.
    struct accessory_request_t {
        std::int32_t slot = 0;
        basic_string_t<char16_t> path;
        bool flag = false;
    };
    // What a trail is drawn with: its texture (may be empty), how the
    // texture runs along it (0-3) and how often it repeats.
    struct locus_texture_t {
        std::shared_ptr<D3DTexture> texture;
        std::uint32_t mode = 0;
        float factor = 1.0f;
    };

    // What a part callback reports of one part: 1 played, 0 not played; 2
    // skips the player's bookkeeping of the part.
    enum plaied : std::int32_t { not_played = 0, played = 1, skip = 2 };

    static constexpr std::int32_t kAdvancePriority = 2147483642;
    static constexpr float kDepthKey = 1.0f;
    // The keys of the two default passive requests, the lowest of all.
    static constexpr std::int32_t kBasicKey = std::numeric_limits<std::int32_t>::min();
    static constexpr std::int32_t kStandKey = std::numeric_limits<std::int32_t>::min() + 1;

    // A model or sprite puppet (kind 'M' or 'S', any other kind a sprite
    // holder without a sprite): the definition of (kind, name) from the
    // shared store, a holder for it, then the default passives "BASIC" and
    // "STAND" (which starts at once when it can).
    implement_t(system_t& system, puppet_t* owner, scene_t* scene, std::int32_t kind,
                const basic_string_t<char16_t>& name, float scale, bool fast_turn);
    // An effect puppet: its holder made from `request`, no default passives.
    implement_t(system_t& system, puppet_t* owner, scene_t* scene, std::int32_t kind,
                const basic_string_t<char16_t>& name, float scale, const effect_request_t& request);
    // The copy of `source` over the holder copy `holder` (clone): the same
    // passive requests, colours and drawing fields; no owner, player, face,
    // trails or render callback; it starts its top passive afresh.
    implement_t(const implement_t& source, std::unique_ptr<holder_t> holder);
    implement_t& operator=(const implement_t&) = delete;
    ~implement_t() override;

    // --- The engine loop ----------------------------------------------------------

    // Advancer node: re-poses the holder only while the step does not
    // advance; else the pull, then the step split into sub-steps no longer
    // than one frame of the holder's rate (raised to a live trail's sample
    // rate; at most 1000 a second).
    void advance(const advancer::state_t& state) override;
    // One sub-step: the player, the passive selection when the front request
    // expired, then the holder and what hangs on it.
    void sub_step(const advancer::state_t* state, double dt);
    // The holder advanced by max(dt, 0), its child nodes with the step (its
    // time replaced by max(dt, 0)), then the trails.
    void update_holder(const advancer::state_t* state, double dt);

    // Render node: the drawing parameters of the frame, then the holder
    // draws with the last opacity.
    void prepare(const graphic::view_t& view) override;
    void render(const render::context_t& pass) override;
    // Published placement and colour inversion.
    bool has_params() override;
    void get_params(float (&position)[3], float& hscale, float& vscale) override;
    bool is_inverted() override;

    // --- Drawing parameters (puppet/implement_draw.cpp) ------------------------------

    // Influence handles: each makes a shared value, appends its weak pointer
    // to its list (made on first add) and counts the add where the list
    // counts; the influence ends at the next evaluation after the handle is
    // dropped.
    std::shared_ptr<double> add_alpha(double initial);
    std::shared_ptr<D3DXCOLOR> add_colour(const D3DXCOLOR& initial);
    std::shared_ptr<float> add_brightness(float initial);
    std::shared_ptr<float> add_pull_override(float initial);
    std::shared_ptr<float> add_pull_offset(float initial);
    // The base pull (NaN: unchanged) and the published pull (NaN: 0).
    void set_pull(float base, float published);
    // A colour-inversion request (an empty pointer is not added).
    void add_invert(std::weak_ptr<bool> request);
    // The live inversion requests, in order.
    std::vector<std::shared_ptr<bool>> invert_handles();
    // Appends the live requests of `other`; with `dedupe` keeps only the
    // first of each distinct request and only live ones.
    void merge_inverts(const std::vector<std::weak_ptr<bool>>& other, bool dedupe);
    // Stores the render callback and tells the holder.
    void set_render_callback(render_callback_t callback);
    // The frame's drawing values from the influences, handed to the holder.
    void prepare_render(const graphic::view_t& view);
    // The model's per-subset render callback; `record.user` is the
    // implement.
    static bool model_render_callback(const ModelRenderRecord& record);

    // --- Sequences ------------------------------------------------------------------

    // The prepared sequence `name` of this puppet: its own animation (taking
    // the kind-wide definition's parts when it has none), else a one-part
    // sequence playing the holder animation of that name once or looping.
    anime_inf_t& anime_info(const basic_string_t<char>& name, bool loop);
    // Installs nothing: starts the player already installed (face, sequence
    // pull, an advance by 0); true when its first part played.
    bool start_player(const anime_inf_t& sequence, const face_ex& face);
    // The part callback of every player: starts the part's animation on the
    // holder; null is the end of the sequence.
    std::int32_t play_part(const anime_part_t* part);
    // The pull from the overrides and offsets (puppet/implement_draw.cpp).
    void update_pull();

    // --- Passives -------------------------------------------------------------------

    // A passive request (puppet/common/passive.h); an empty name gives a handle to
    // a shared 0 and changes nothing.
    std::shared_ptr<void> push_passive(const basic_string_t<char>& name,
                                       const passive_extra_t* factory, std::int32_t key, bool loop,
                                       bool force_new, const face_ex& face);
    // The copy of `request` pushed into this puppet.
    std::shared_ptr<void> push_passive(const passive_t& request);
    // Ends an active play and plays the first live request that starts;
    // with `restart` the current request starts again from its beginning.
    void select_passive(bool restart);

    // --- Shadow and named points (puppet/implement_shadow.cpp) ------------------------

    // A blob shadow of `size` (none when size is not above 0 or the puppet
    // is in no scene) following the frames of the definition's shadow
    // frame list, darkened by `opacity_percent`, moved by `offset`.
    void set_shadow(float size, float opacity_percent, const float (&offset)[3]);
    // A shadow like `source`'s (none when it has none); run once the copy
    // is owned by a shared pointer, which its frame locaters hold weakly.
    void copy_shadow(const implement_t& source);
    // Moves the shadow by `offset` from now on (none when a component is
    // NaN or all are 0); nothing without a shadow.
    void set_shadow_offset(const float (&offset)[3]);
    // A ground level for the shadow while the caller keeps the handle: the
    // shadow lies on the largest live level (0.2 above it), and on the floor
    // (0.2 above 0) while none lives.
    std::shared_ptr<float> add_shadow_ground_level(float level);
    // The largest live ground level (expired ones are dropped); -FLT_MAX
    // when none lives.
    float shadow_ground_level();
    // The holder's locater of the named point, holding this implement
    // weakly; empty for an empty name, without a holder or an owner.
    std::unique_ptr<locater_t> locater(const basic_string_t<char>& name);
    // `locater` of the definition's name list entry `index`; empty outside
    // the list.
    std::unique_ptr<locater_t> name_locater(std::int64_t index);

    // --- Accessories and trails (puppet/accessory.cpp, puppet/implement_locus.cpp) ------

    // A new accessory in the slot when the path is not empty and the slot's
    // attachment name (the ".a" list into ".l") has a locater; otherwise the
    // slot is cleared.
    void set_accessory(const accessory_request_t& request);
    void remove_accessory(std::int32_t slot);
    // A new accessory in `slot` like `source`, on a copy of its locater.
    void copy_accessory(std::int32_t slot, accessory_t& source);
    // The accessory of a slot, or null.
    accessory_t* accessory(std::int32_t slot) const;
    // Plays `name` on the slot's accessory model (none or a missing one:
    // `next` at once), then `next` each time the animation ends.
    void animate_accessory(std::int32_t slot, const basic_string_t<char>& name,
                           const basic_string_t<char>& next);
    // A handle that keeps one reference to each accessory's model.
    void collect_models(std::vector<std::shared_ptr<void>>& keep) const;
    // Begins a trail of the definition's trail between two points of the
    // accessory in slot `index` (-1: of the body) for the running play.
    void begin_locus(std::int32_t index, const std::shared_ptr<const locus_param_t>& param);

    // --- Fields, in order -----------------------------------------------------------

    system_t& system;
    scene_t* scene;
    advancer::container_t* scene_nodes;
    std::int32_t kind;
    puppet_t* owner;
    render_callback_t render_callback;
    std::unique_ptr<graphic::auto_invert_texture01_t> invert_state;
    std::shared_ptr<shared_t> definitions;
    definition_t* entry;
    std::unique_ptr<holder_t> holder;
    // The shadow, accessories and face come with their own parts; owned
    // alone, held by shared pointers (which destroy through the deleter
    // they were made with).
    std::shared_ptr<shadow_t> shadow;
    std::vector<std::weak_ptr<float>> shadow_ground_levels;
    std::shared_ptr<accessory_list_t> accessories;
    std::shared_ptr<face_texture_t> face;
    std::unique_ptr<trail_list_t> trails;
    bool visible = false;
    std::unique_ptr<player_t> player;
    std::weak_ptr<passive_t> current_passive;
    // Newest first.
    std::deque<std::weak_ptr<passive_t>> passives;
    bool passives_dirty = false;
    std::uint32_t colour = 0xFFFFFFFFu;
    float brightness = 1.0f;
    float alpha = 1.0f;
    std::unique_ptr<factor_list_t<D3DXCOLOR>> colour_factors;
    std::unique_ptr<factor_list_t<float>> brightness_factors;
    std::unique_ptr<factor_list_t<double>> alpha_factors;
    std::int32_t alpha_byte = 0;
    std::vector<std::weak_ptr<bool>> inverts;
    std::uint32_t inverts_counter = 1;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float origin[3] = {0.0f, 0.0f, 0.0f};
    float world_position[3] = {0.0f, 0.0f, 0.0f};
    float scale;
    float hscale = 1.0f;
    float vscale = 1.0f;
    float eff_hscale = 1.0f;
    float eff_vscale = 1.0f;
    float tilt = 0.0f;
    float tilt_height = 0.0f;
    float pull = 1.0f;
    std::unique_ptr<std::vector<std::weak_ptr<float>>> pull_overrides;
    std::unique_ptr<std::vector<std::weak_ptr<float>>> pull_offsets;
    float base_pull_effective = 1.0f;
    float base_pull = 1.0f;
    float sequence_pull = std::numeric_limits<float>::quiet_NaN();
    float published_pull = 0.0f;
    std::unique_ptr<published_t> published;
    float holder_extra = std::numeric_limits<float>::quiet_NaN();
    std::shared_ptr<void> stand;
    std::shared_ptr<void> basic;

private:
    // Set while the passive selection starts a request's player: an end
    // that arrives inside that start is not a restart.
    bool starting_passive_ = false;
    // The camera eye of the last prepared frame, which the published
    // placement is pulled toward.
    D3DXVECTOR3 eye_{0.0f, 0.0f, 0.0f};
};

// An effect puppet without a front object unless `owner` is given, made
// together with its count in one allocation.
std::shared_ptr<implement_t> make_implement(system_t& system, puppet_t* owner, scene_t* scene,
                                            std::int32_t kind, const basic_string_t<char16_t>& name,
                                            float scale, const effect_request_t& request);

}  // namespace tavrin::puppet
