// The radar's frame: the floor's map, then every marker and ping ring as
// quads of the marker atlas in one indexed draw.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "battle/screen/hud/radar/radar.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx.h"
#include "device/texture/file_texture.h"
#include "device/texture/graphic_guards.h"
#include "field/floor/grid.h"
#include "field/render/radar_map.h"

namespace tavrin::Interface {
namespace {

// XYZRHW positions are already in window pixels and pass no transform, so the quads are computed
// in pixels below. vertex_t's field order has to follow this format.
constexpr std::uint32_t kVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// Four floats of position, one 32-bit colour and two texture floats: 16 + 4 + 8 = 28 bytes. The
// draw steps through the vertices by this size.
static_assert(sizeof(radar_t::vertex_t) == 28, "the vertex format's stride");

// Whether a radar hider of the actor lives; expired ones are dropped from
// the back until a live one or none is left.
bool hidden_from_radar(const radar_body_t& body) {
    // No list at all means nothing can hide the actor.
    if (body.hiders == nullptr)
        return false;
    std::vector<std::weak_ptr<const void>>& hiders = *body.hiders;
    // Only the back is trimmed: an expired handle beneath a live one stays until that one goes
    // too. The list is reached through the body's pointer, so the trimming outlasts this frame.
    while (!hiders.empty() && hiders.back().expired())
        hiders.pop_back();
    return !hiders.empty();
}

// The point's cell coordinates on a W x H floor.
struct cell_point_t {
    float x;
    float y;
};
cell_point_t cell_point(const D3DXVECTOR3& p, std::int32_t width, std::int32_t height) {
    // World x gives the column and world z the row; the height p.y plays no part.
    return {stratum::world_to_grid(p.x, static_cast<std::uint32_t>(width), false),
            stratum::world_to_grid(p.z, static_cast<std::uint32_t>(height), true)};
}

}  // namespace

// Follows the source pointers on each call, so a changed scale or window rectangle takes effect on
// the next frame.
field::radar_screen_t radar_t::screen() const {
    field::radar_screen_t screen;
    if (screen_.scale != nullptr)
        screen.scale = *screen_.scale;
    if (screen_.rect != nullptr)
        screen.rect = *screen_.rect;
    return screen;
}

void radar_t::add_quad(float left, float top, float right, float bottom, std::uint32_t colour,
                       const shape_t& shape) {
    // Indices are 16 bits wide, so one frame can address 65536 vertices, or 16384 quads.
    const auto base = static_cast<std::uint16_t>(vertices.size());
    // Corners run top-left, top-right, bottom-left, bottom-right, the order of shape_t::uv;
    // changing one without the other would twist the picture.
    const float xs[4] = {left, right, left, right};
    const float ys[4] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i)
        vertices.push_back({xs[i], ys[i], 0.0f, 1.0f, colour, shape.uv[i][0], shape.uv[i][1]});
    // The two triangles share the diagonal from top-left to bottom-right but wind in opposite
    // directions, so the draw must keep culling off or half of each quad would vanish.
    for (std::uint16_t offset : {0, 1, 3, 0, 2, 3})
        indices.push_back(static_cast<std::uint16_t>(base + offset));
}

// Takes its layout from the map that draw() has just drawn, so that the markers fall on the map's
// cells.
void radar_t::build_quads() {
    field::radar_map_t* map = source_->radar_map();
    if (map == nullptr)
        return;
    const std::int32_t width = source_->floor_width();
    const std::int32_t height = source_->floor_height();
    // 2.
    const field::radar_screen_t screen = this->screen();
    // Dividing the spare space by 2 centres the map, by 1 pushes it to the right and bottom edges.
    // In a 1280 wide rectangle a 400 wide map starts 440 or 880 pixels from the left.
    const float parts = map->centred() ? 2.0f : 1.0f;
    const float origin_x =
        static_cast<float>(screen.rect.left) +
        (static_cast<float>(screen.rect.right - screen.rect.left) - map->drawn_width()) / parts;
    const float origin_y =
        static_cast<float>(screen.rect.top) +
        (static_cast<float>(screen.rect.bottom - screen.rect.top) - map->drawn_height()) / parts;
    // The side of one cell in window pixels; marker and ring sizes are multiples of it.
    const float c = static_cast<float>(map->cell_size()) * map->scale();
    const auto centre = [&](const D3DXVECTOR3& p) {
        // The half cell moves the point from the cell's corner to its middle: grid coordinate 3
        // with c = 10 lands 35 pixels from the origin.
        const cell_point_t cell = cell_point(p, width, height);
        return cell_point_t{(cell.x + 0.5f) * c + origin_x, (cell.y + 0.5f) * c + origin_y};
    };
    // 3.
    vertices.clear();
    indices.clear();
    // 4. An expired actor, or one the radar cannot read, sorts as kind 0.
    if (const std::map<unit_t, std::shared_ptr<actor_t>>* registry = source_->registry();
        registry != nullptr && source_->generation() != registry_stamp) {
        // The list is rebuilt only when the registry changes. An actor that changes kind in
        // between keeps its place in the order, though its marker follows at once because step 6
        // reads the kind anew.
        registry_stamp = source_->generation();
        actors.clear();
        std::vector<std::pair<std::int32_t, std::weak_ptr<actor_t>>> sorted;
        for (const auto& entry : *registry) {
            radar_body_t body;
            const bool read = entry.second != nullptr && source_->body(*entry.second, body);
            sorted.emplace_back(read ? body.kind : 0, entry.second);
        }
        // Later quads cover earlier ones, so higher kinds end up on top. The stable sort leaves
        // actors of one kind in the registry's unit order.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& entry : sorted)
            actors.push_back(std::move(entry.second));
    }
    // 5.
    bool pulse = false;
    // The phase starts at 10, so the first frame drawn pulses at once. Resetting it here gives one
    // pulse per period however many frames are drawn while time stands still.
    if (pulse_phase >= 1.0) {
        pulse_phase = 0.0;
        pulse = true;
    }
    // 6.
    for (const std::weak_ptr<actor_t>& weak : actors) {
        const std::shared_ptr<actor_t> actor = weak.lock();
        radar_body_t body;
        if (actor == nullptr || !source_->body(*actor, body) || !body.shown ||
            hidden_from_radar(body))
            continue;
        const std::int32_t kind = body.kind;
        // Kind 0 has no shape and kinds past 13 have no record: such an
        // actor is left off the radar rather than read past the table.
        if (kind < 1 || kind >= kRadarKinds)
            continue;
        const mark_t& mark = kMarks[static_cast<std::size_t>(kind)];
        const D3DXVECTOR3 p = body.position;
        const cell_point_t s = centre(p);
        std::uint32_t colour = mark.colour;
        if (mark.blink) {
            // Opacity swings with |cos(3 x clock)|, from full to nothing and back in about 1.05 of
            // the clock's units. At clock 0.2 an alpha of 255 becomes 210. The clock is shared, so
            // blinking markers stay in step.
            const double alpha =
                std::trunc(static_cast<double>(colour >> 24) * std::fabs(std::cos(3.0 * clock)));
            colour = (static_cast<std::uint32_t>(std::clamp(alpha, 0.0, 255.0)) << 24) |
                     (colour & 0x00FFFFFFu);
        }
        // Half the marker's side, rounded to whole pixels: scale 1 with c = 16 gives 11.6, so 12,
        // and a marker 24 pixels wide.
        const auto h = static_cast<float>(
            std::nearbyint(static_cast<double>(mark.scale) * 0.725 * static_cast<double>(c)));
        // The shape is used without a null test, so each record from kind 1 on must have one.
        add_quad(s.x - h, s.y - h, s.x + h, s.y + h, colour, *mark.shape);
        // The count belongs to the kind, not the actor. With a limit of 3 and two such actors, the
        // first pulse starts two pings, the second one, and later pulses none.
        if (pulse && mark.ping_limit != 0 &&
            ping_counts[static_cast<std::size_t>(kind)] < mark.ping_limit) {
            if (mark.ping_limit != kUnlimitedPings)
                ++ping_counts[static_cast<std::size_t>(kind)];
            // The mark points into the static table and so outlives the ping. The new ring is
            // drawn in this same frame, at age 0.
            pings.push_back({weak, 0.0, p, &mark});
        }
    }
    // 7.
    for (auto ping = pings.begin(); ping != pings.end();) {
        if (ping->age >= 1.0) {
            ping = pings.erase(ping);
            continue;
        }
        // The ring follows its actor while that lives and finishes at the last known position
        // afterwards. Being hidden does not cut it short.
        if (const std::shared_ptr<actor_t> actor = ping->actor.lock()) {
            radar_body_t body;
            if (source_->body(*actor, body))
                ping->position = body.position;
        }
        const double a = ping->age;
        // Fades from 192 towards 32, slowly at first: 152 at age 0.5. The age test above keeps the
        // value within a byte.
        const auto alpha = static_cast<std::uint32_t>(std::trunc(192.0 - 160.0 * a * a));
        const std::uint32_t colour = alpha << 24 | (ping->mark->colour & 0x00FFFFFFu);
        // The side in cells grows from 1.1 to 4.5 times the mark's scale; at age 0.5 it is 2.8
        // times.
        const double side = (1.1 + 3.4 * a) * static_cast<double>(ping->mark->scale);
        const cell_point_t s = centre(ping->position);
        const double half = side * 0.5 * static_cast<double>(c);
        const double left = std::floor(s.x - half);
        const double top = std::floor(s.y - half);
        // The large map rounds the far edges outwards, the small one down. With centre 100 and
        // half 14.3 the ring spans 85 to 114 when small and 85 to 115 when large.
        const double right = mode == 2 ? std::floor(s.x + half) : std::ceil(s.x + half);
        const double bottom = mode == 2 ? std::floor(s.y + half) : std::ceil(s.y + half);
        // Direct3D 9 has pixel centres at whole coordinates, so the half pixel shift puts the
        // quad's edges on pixel borders.
        add_quad(static_cast<float>(left - 0.5), static_cast<float>(top - 0.5),
                 static_cast<float>(right - 0.5), static_cast<float>(bottom - 0.5), colour, kRing);
        ++ping;
    }
}

void radar_t::draw(const tavrin::draw::context_t&) {
    if (frozen || mode == 1)
        return;
    // 1.
    field::radar_map_t* map = source_->radar_map();
    if (map == nullptr)
        return;
    // The map goes first, since the markers are laid over it.
    map->Draw(size, mode == 3, screen());
    // 2 to 8.
    build_quads();
    // 9. Nothing to draw makes no call.
    gfx::Device* device = D3D_CurrentDevice();
    if (device == nullptr || vertices.empty())
        return;
    // The guards are named locals so that they live through the draw call; unnamed temporaries
    // would end on their own lines.
    const graphic::fvf_guard_t fvf(kVertexFormat);
    const graphic::filter_guard_t filter(D3DTEXF_LINEAR);
    const graphic::render_state_guard_t alpha_test(D3DRS_ALPHATESTENABLE, 0);
    const graphic::render_state_guard_t blending(D3DRS_ALPHABLENDENABLE, 1);
    const graphic::render_state_guard_t culling(D3DRS_CULLMODE, D3DCULL_NONE);
    // Samples the top level only; in smaller levels the quarters of the atlas would run into each
    // other.
    const graphic::sampler_state_guard_t mips(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    const graphic::sampler_state_guard_t address_u(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    const graphic::sampler_state_guard_t address_v(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    graphic::texture_guard_t bound(0);
    bound.set(texture.get());
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0,
                                   static_cast<std::uint32_t>(vertices.size()),
                                   static_cast<std::uint32_t>(indices.size() / 3), indices.data(),
                                   D3DFMT_INDEX16, vertices.data(), sizeof(vertex_t));
}

}  // namespace tavrin::Interface
