#pragma once

// The battle screen's mini-map: the floor's radar map (field/render's
// radar_map_t, reached through the battle's floor) with one coloured marker
// for every battle actor shown on the radar, and expanding ping rings that
// call attention to some kinds of actor. The cockpit makes it on first use
// and owns it (the containers hold it weakly); the battle screen switches
// its mode (1 hidden, 2 small, 3 large) and freezes it for good in its
// closing sequence. It reads the actor registry and the actors' radar
// fields and never changes them.
//
// Frame thread only.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "base/driver/advancer.h"
#include "base/math/d3dx_math.h"
#include "battle/presentation/interface/values.h"
#include "core/draw_node.h"
#include "platform/win32_types.h"

namespace tavrin::graphic {
class file_texture_t;
}

namespace tavrin::field {
class radar_map_t;
struct radar_screen_t;
}  // namespace tavrin::field

namespace tavrin::Interface {

class implement_t;
class actor_t;

// The markers' texture, a 2 x 2 atlas (its mip level count).
inline constexpr const char16_t* kRadarTexture = u"battle\\radar";
inline constexpr std::int32_t kRadarTextureMips = 4;
// The marker kinds 0..13.
inline constexpr std::int32_t kRadarKinds = 14;
// The ping limit that is never counted.
inline constexpr std::int32_t kUnlimitedPings = 0x7FFFFFFF;

// The settings cells of "btConfig" and their defaults.
struct radar_settings_t {
    float small_size = 5.0f;    // cell 73
    float large_cap = 8.0f;     // cell 75
    float large_ratio = 0.75f;  // cell 74
};
radar_settings_t read_radar_settings();

// Where the radar draws: the display's scale and the game rectangle in
// window pixels; null reads 1 and {0, 0, 1280, 720}.
struct radar_screen_source_t {
    const double* scale = nullptr;
    const RECT* rect = nullptr;
};

// The pixels per cell of the large mode on a W x H floor: the smallest of
// 1280 / W x ratio, 720 / H x ratio and the cap, rounded half to even. A
// floor without cells takes the cap.
float large_radar_size(std::int32_t width, std::int32_t height, const radar_settings_t& settings);

// What the radar reads of one actor: its marker kind, whether it is shown
// on the radar, the handles that hide it while any lives (newest at the
// back; the radar drops expired ones from the back) and its displayed
// position.
struct radar_body_t {
    std::int32_t kind = 0;
    bool shown = false;
    std::vector<std::weak_ptr<const void>>* hiders = nullptr;
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
};

// Where the radar reads the battle: the actor registry with its change
// count, each actor's radar fields, and the floor (its size in cells and
// its radar map).
class radar_source_t {
public:
    virtual ~radar_source_t() = default;
    // The registry's change count and actors; null without a registry.
    virtual std::int32_t generation() = 0;
    virtual const std::map<unit_t, std::shared_ptr<actor_t>>* registry() = 0;
    // False for an actor the radar cannot read.
    virtual bool body(actor_t& actor, radar_body_t& out) = 0;
    // The floor's radar map (null without one) and size in cells (0
    // without a floor).
    virtual field::radar_map_t* radar_map() = 0;
    virtual std::int32_t floor_width() = 0;
    virtual std::int32_t floor_height() = 0;
    // Redraws the floor's radar map from its cells.
    virtual void repaint() = 0;
};

// The battle's own: the presentation state's actor registry and battle
// actors, and the floor its state holds.
std::unique_ptr<radar_source_t> make_battle_radar_source(implement_t* state);

class radar_t : public tavrin::draw::node_t, public tavrin::advancer::node_t {
public:
    // One textured corner of a quad (FVF XYZRHW | DIFFUSE | TEX1).
    struct vertex_t {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        float rhw = 1.0f;
        std::uint32_t colour = 0;
        float u = 0.0f;
        float v = 0.0f;
        friend bool operator==(const vertex_t&, const vertex_t&) = default;
    };
    // A quarter of the atlas: u, v of the corners top-left, top-right,
    // bottom-left, bottom-right.
    struct shape_t {
        float uv[4][2];
    };
    // One marker kind.
    struct mark_t {
        std::uint32_t colour;
        float scale;              // in cells
        std::int32_t ping_limit;  // 0 none, kUnlimitedPings never counted
        const shape_t* shape;     // null: no shape
        bool blink;
    };
    struct ping_t {
        std::weak_ptr<actor_t> actor;
        double age = 0.0;
        D3DXVECTOR3 position;
        const mark_t* mark = nullptr;
    };

    static const shape_t kRing;
    static const shape_t kShapeA;
    static const shape_t kShapeB;
    static const shape_t kShapeC;
    // Indexed by marker kind 0..13.
    static const std::array<mark_t, kRadarKinds> kMarks;

    // `source`'s actors and floor are shown; `priority` is the draw
    // priority (depth 1.0); `texture` the markers' atlas (null: drawn
    // untextured).
    radar_t(std::unique_ptr<radar_source_t> source, std::int32_t priority,
            const radar_settings_t& settings, radar_screen_source_t screen,
            std::shared_ptr<graphic::file_texture_t> texture);
    ~radar_t() override;

    // Not frozen and the step running: the pulse phase, the pings' ages and
    // the clock move on by the step's time.
    void advance(const tavrin::advancer::state_t& step) override;
    // Not frozen and not hidden: the floor's map, then the markers and
    // pings in one draw.
    void draw(const tavrin::draw::context_t& context) override;

    radar_source_t& source() const { return *source_; }

    bool frozen = false;
    std::int32_t mode = 1;
    float size = 0.0f;
    double pulse_phase = 10.0;
    double clock = 0.0;
    radar_settings_t settings;
    std::array<std::int32_t, kRadarKinds> ping_counts{};
    std::shared_ptr<graphic::file_texture_t> texture;
    std::int32_t registry_stamp = 0;
    std::vector<std::weak_ptr<actor_t>> actors;
    std::deque<ping_t> pings;
    std::vector<vertex_t> vertices;
    std::vector<std::uint16_t> indices;

    // The screen as the sources give it now.
    field::radar_screen_t screen() const;

private:
    // Steps 2 to 8 of the draw: the quads of this frame.
    void build_quads();
    void add_quad(float left, float top, float right, float bottom, std::uint32_t colour,
                  const shape_t& shape);

    std::unique_ptr<radar_source_t> source_;
    radar_screen_source_t screen_;
};

}  // namespace tavrin::Interface
