/*
 * Draws text at a pixel height that follows the vertical scale of the current transform, with an
 * optional edge made of offset copies beneath it. prepare measures the transform, picks a font of
 * the resulting height and works out the alignment offsets; draw runs it again if a revision has
 * moved on, then draws edge and text at a whole-pixel position. The texts share one data block
 * with the last measured matrix, weakly held fonts and scaled edge lists, so a font's flags,
 * colour and icon sheet are borrowed for a call and put back afterwards.
 */
#include "widget/font_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/log.h"
#include "base/math/math_helpers.h"
#include "device/common/shell_values.h"
#include "device/text/d3d_font.h"
#include "device/texture/graphic_guards.h"
#include "device/texture/graphic_scene.h"
#include "gamedata/tables/image_tables.h"
#include "menu/menu2/menu_font.h"

namespace tavrin::widget {

namespace {

// The order (-,-), (+,-), (-,+), (+,+) of a pair of magnitudes.
void add_quad(std::vector<D3DXVECTOR2>& out, float x, float y) {
    out.emplace_back(-x, -y);
    out.emplace_back(x, -y);
    out.emplace_back(-x, y);
    out.emplace_back(x, y);
}

}  // namespace

// The text is drawn once per offset, so the copies pile up; weight and power hold the sum down.
// With n offsets the power is sqrt(n) and the weight 1 / sqrt(n), or 1.5 / sqrt(n) for the small
// outline sets. The shadow has n = 5: weight 0.447, power 2.236.
edge_list_t edge_offsets(std::int32_t kind, std::int32_t height) {
    edge_list_t list;
    const bool large = height >= 25;
    switch (kind) {
        case edge_shadow:
            list.offsets = {
                {-0.75f, -0.75f}, {0.9f, 0.45f}, {0.45f, 0.9f}, {0.9f, 0.9f}, {1.5f, 1.5f}};
            list.weight = static_cast<float>(1.0 / std::sqrt(5.0));
            list.power = static_cast<float>(std::sqrt(5.0));
            break;
        case edge_outline:
            if (large) {
                // Eight points on a unit circle, 22.5 degrees off the axes (cos 0.92, sin 0.38).
                // The small set puts them on the axes and diagonals instead.
                add_quad(list.offsets, 0.92f, 0.38f);
                add_quad(list.offsets, 0.38f, 0.92f);
                list.weight = static_cast<float>(1.0 / std::sqrt(8.0));
            } else {
                list.offsets = {{0.0f, -1.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}};
                add_quad(list.offsets, 0.71f, 0.71f);
                list.weight = static_cast<float>(1.5 / std::sqrt(8.0));
            }
            list.power = static_cast<float>(std::sqrt(8.0));
            break;
        case edge_thick_outline:
            if (large) {
                // Rings of radius 1.67, 2.33, 3 and 3.67; r = 4.33 ends the loop. A ring's point
                // count is its circumference over the spacing d, which grows by a tenth per ring:
                // 8, 10, 12 and 13 points, 43 in all.
                double r = 5.0 / 3.0;
                double d = 1.3089970;
                while (r <= 4.0) {
                    const auto n = static_cast<int>(std::nearbyint(2.0 * std::numbers::pi * r / d));
                    const double s = 2.0 * std::numbers::pi / n;
                    for (int k = 0; k < n; ++k) {
                        // Starting half a step below zero makes the points straddle the x axis:
                        // with n = 8 the first two lie at -22.5 and 22.5 degrees.
                        const double a = -s / 2.0 + k * s;
                        list.offsets.emplace_back(static_cast<float>(r * std::cos(a)),
                                                  static_cast<float>(r * std::sin(a)));
                    }
                    r += 2.0 / 3.0;
                    d *= 1.1;
                }
                const auto count = static_cast<double>(list.offsets.size());
                list.weight = static_cast<float>(1.0 / std::sqrt(count));
                list.power = static_cast<float>(std::sqrt(count));
            } else {
                list.offsets = {{0.0f, -1.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}};
                add_quad(list.offsets, 0.71f, 0.71f);
                add_quad(list.offsets, 1.61f, 0.665f);
                add_quad(list.offsets, 0.665f, 1.61f);
                list.weight = 1.5f / 4.0f;
                list.power = 4.0f;
            }
            break;
        default:
            break;
    }
    return list;
}

namespace {

// The height in units where 24 pixels make 20, so 36 gives 30. It feeds both the cache key and the
// lower bound of the edge scale.
std::int32_t edge_key(std::int32_t height) {
    return round_even_int(std::max(height, 1) / 24.0 * 20.0);
}

}  // namespace

float edge_scale(std::int32_t height) {
    // Small fonts get wider offsets: height 20 or less gives 2, 22 gives 1.5, 24 gives 1. Above
    // that the second term takes over, so 36 gives 30 / 20 = 1.5.
    const std::int32_t h = std::max(height, 1);
    const double factor = std::clamp(2.0 - (h - 20) * 0.25, 1.0, 2.0);
    return static_cast<float>(std::max(factor, edge_key(h) / 20.0));
}

std::int32_t edge_alpha(std::int32_t a, float weight, float power) {
    // The edge fades faster than the text. With the shadow's weight and power, a = 255 gives 114
    // but a = 128 gives only 12.
    const double base = a / 255.0;
    const double p = a == 255 ? 1.0 : power;
    return std::clamp(SaturatingTruncate(a * std::pow(base, p) * weight), 0, 255);
}

std::shared_ptr<D3DFont_UserIcon> make_user_icon(std::int32_t id) {
    const imageinf_t* record = find_imageinf(id);
    if (!record)
        return {};
    const std::u16string path = image_file_path(*record);
    const std::int32_t cell = SaturatingTruncate(record->right() - record->left());
    // A record whose edges span less than one whole pixel has no usable cell, so it yields null
    // just like an unknown id, but with a log line.
    if (path.empty() || cell <= 0) {
        LogPrintf("image %d: no icon sheet (file name or cell size unusable)", id);
        return {};
    }
    return std::make_shared<D3DFont_UserIcon>(path.c_str(), static_cast<std::uint32_t>(cell));
}

// --- shared data --------------------------------------------------------------------------

font_text_t::data_t::data_t() : matrix(graphic::identity_matrix()) {}

const edge_list_t& font_text_t::data_t::scaled_edges(std::int32_t kind, std::int32_t height) {
    // The low bit keeps the small and large point sets apart: height 24 gives 20 * 2 = 40, height
    // 36 gives 30 * 2 + 1 = 61.
    const std::pair<std::int32_t, std::int32_t> key{kind, edge_key(height) * 2 + (height >= 25)};
    for (const auto& r : recent)
        if (r.second && r.first == key)
            return *r.second;
    auto found = edges.find(key);
    if (found == edges.end()) {
        edge_list_t list = edge_offsets(kind, height);
        const float f = edge_scale(height);
        for (D3DXVECTOR2& o : list.offsets)
            o *= f;
        found = edges.emplace(key, std::move(list)).first;
    }
    // A key gets here only when neither recent slot holds it, so the slots never hold the same key
    // twice. The raw pointers stay valid because std::map does not move its elements on insertion
    // and nothing is erased from edges.
    recent[1] = recent[0];
    recent[0] = {key, &found->second};
    return found->second;
}

std::shared_ptr<font_text_t::data_t> font_text_t::shared_data() {
    // Held weakly: the data lives exactly as long as some font text holds it.
    static std::weak_ptr<data_t> weak;
    std::shared_ptr<data_t> data = weak.lock();
    if (!data) {
        data = std::make_shared<data_t>();
        weak = data;
    }
    return data;
}

// --- font_text_t ----------------------------------------------------------------------------

font_text_t::font_text_t(std::uint32_t s, D3DXVECTOR2 p, std::uint32_t c, double a)
    : draw::node_t(0, 0.0f), data(shared_data()), size(s) {
    position = p;
    colour = c;
    opacity = a;
    horizontal = 0;
    vertical = 0;
    // One behind the current revisions, so the first prepare finds both stale and measures the
    // text.
    cached_geometry_revision = geometry_revision - 1;
    cached_content_revision = content_revision - 1;
}

font_text_t::~font_text_t() = default;

font_text_t& font_text_t::set_text(const std::u16string& t) {
    // Equal text leaves the revision alone, which spares the next prepare a new measurement.
    if (t != text) {
        text = t;
        ++content_revision;
    }
    return *this;
}

font_text_t& font_text_t::take_text(std::u16string&& t) {
    // When the text is equal, the argument is not moved from and keeps its contents.
    if (t != text) {
        text = std::move(t);
        ++content_revision;
    }
    return *this;
}

std::int32_t font_text_t::style_index(std::int32_t s) {
    switch (s) {
        case 1:
            return 1;
        case 2:
            return 3;
        case 3:
            return 5;
        case 4:
            return 6;
        case 5:
            return 7;
        case 6:
            return 8;
        case 7:
            return 9;
        default:
            return 2;
    }
}

void font_text_t::measure_transform(const draw::context_t& context) {
    // A missing context matrix counts as identity. Equal pointers settle the comparison cheaply;
    // otherwise the matrix bytes decide, so a new object with the same values costs no
    // decomposition.
    const std::shared_ptr<const D3DXMATRIXA16> m =
        context.matrix ? context.matrix : graphic::identity_matrix();
    const bool same =
        m == data->matrix ||
        (data->matrix &&
         std::memcmp(static_cast<const D3DXMATRIX*>(m.get()),
                     static_cast<const D3DXMATRIX*>(data->matrix.get()), sizeof(D3DXMATRIX)) == 0);
    if (same && !first_prepare)
        return;
    first_prepare = false;
    // A text's first prepare can reuse what another text measured. Only while nothing has been
    // decomposed yet does the initial identity matrix go on to be measured.
    if (same && data->decompositions > 0)
        return;
    data->matrix = m;
    // Set before decomposing, so a matrix that cannot be decomposed leaves a scale of 1. As the
    // matrix is already stored, the attempt is not repeated until a different one arrives.
    data->vertical_scale = 1.0f;
    ++data->decompositions;
    if (!graphic::decompose(m, &data->scale, &data->rotation, &data->translation))
        return;
    D3DXQuaternionNormalize(&data->rotation, &data->rotation);
    const D3DXQUATERNION& q = data->rotation;
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f) {
        data->vertical_scale = data->scale.y;
        return;
    }
    // Under a rotation, the scale vector is turned back by the inverse rotation and its y taken. A
    // quarter turn about z with scale (2, 3, 1) gives -2; prepare drops the sign.
    D3DXQUATERNION inverse;
    D3DXQuaternionConjugate(&inverse, &q);
    D3DXMATRIX rotate;
    D3DXMatrixRotationQuaternion(&rotate, &inverse);
    D3DXVECTOR3 v;
    D3DXVec3TransformNormal(&v, &data->scale, &rotate);
    data->vertical_scale = v.y;
}

// Returns true whenever the font was looked up anew, even if creation failed and font is null. A
// null font fails the test below, so the next prepare tries again.
bool font_text_t::choose_font(std::int32_t h) {
    if (font && font_height == h)
        return false;
    font.reset();
    font_height = h;
    auto& slots = data->fonts[h][style];
    // The slot is weak: texts of the same height, style and boldness share one font, which goes
    // away with its last holder.
    std::weak_ptr<D3DFont>& slot = slots[bold ? 1 : 0];
    font = slot.lock();
    if (font)
        return true;
    menu2::SFontRequest request;
    request.height = h;
    request.kind = style_index(style);
    request.variantA = bold;
    request.variantB = true;
    request.creationValue = DisplayScale < 1.35f ? 512 : 1024;
    request.flags = 0;
    font = menu2::CreateSharedFont(request);
    if (font)
        slot = font;
    return true;
}

void font_text_t::prepare(const draw::context_t& context) {
    measure_transform(context);
    // Rounding comes before truncation so that 23.9999 becomes 24, not 23. Size 24 at scale 1.5
    // gives 36; NaN and zero end up as height 1.
    const double scaled =
        std::fabs(std::nearbyint(static_cast<double>(size) * data->vertical_scale));
    const std::int32_t h = std::isnan(scaled) ? 1 : std::max(SaturatingTruncate(scaled), 1);
    const bool new_font = choose_font(h);
    if (!new_font && cached_geometry_revision == geometry_revision &&
        cached_content_revision == content_revision)
        return;
    cached_geometry_revision = geometry_revision;
    cached_content_revision = content_revision;
    std::int32_t w = 0;
    std::int32_t t = 0;
    // Without a usable font both extents stay 0, and so do the offsets. The font may serve other
    // texts, so this text's icon sheet is lent to it just for the measurement.
    if (font && font->shared) {
        const std::shared_ptr<D3DFont_UserIcon> saved = font->user_icon;
        font->user_icon = icon_sheet;
        D3DFont::GetTextExtent(font->shared.get(), text.data(), text.data() + text.size(),
                               &font->scale, format_flags & ~7u, &w, &t, nullptr);
        font->user_icon = saved;
    }
    const float fw = static_cast<float>(w);
    const float ft = static_cast<float>(t);
    // For a text 100 wide and 40 high, horizontal -1, 0 and other values give 0, -50 and -100;
    // vertical -1, 0, 1 and other values give 0, -18, -32 and -40. These are already screen
    // pixels, since the font height includes the scale.
    offset_x = horizontal == -1 ? 0.0f : horizontal == 0 ? -fw / 2.0f : -fw;
    offset_y = vertical == -1  ? 0.0f
               : vertical == 0 ? -0.45f * ft
               : vertical == 1 ? -0.8f * ft
                               : -ft;
    offset_x = round_even(offset_x);
    offset_y = round_even(offset_y);
}

void font_text_t::draw(const draw::context_t& context) {
    // Only the revisions are checked here. A changed transform alone does not trigger this, so
    // prepare must have run under the transform being drawn with.
    if (first_prepare || cached_geometry_revision != geometry_revision ||
        cached_content_revision != content_revision)
        prepare(context);
    const std::uint32_t c = multiply_alpha(context.alpha, opacity, colour);
    const std::int32_t a = static_cast<std::int32_t>(c >> 24);
    if (a == 0 || !font || !font->shared)
        return;
    graphic::texture_guard_t texture(0);
    const graphic::fvf_guard_t fvf(textured_vertex_fvf);
    const std::shared_ptr<D3DFont_UserIcon> saved_icons = font->user_icon;
    font->user_icon = icon_sheet;

    // Only the anchor goes through the transform. The pixel offsets are added afterwards, or they
    // would be scaled twice, and the sum is rounded to a whole pixel.
    D3DXVECTOR3 p(position.x, position.y, 0.0f);
    if (!is_identity(context))
        D3DXVec3TransformCoord(&p, &p, context.matrix.get());
    const std::int32_t x = round_even_int(static_cast<double>(p.x) + offset_x);
    const std::int32_t y = round_even_int(static_cast<double>(p.y) + offset_y);

    if (!text.empty()) {
        const std::uint32_t saved_flags = font->flags;
        const D3DCOLOR saved_colour = font->colour;
        const char16_t* begin = text.data();
        const char16_t* end = begin + text.size();
        // The edge goes first so that the text covers it. The edge colour's own alpha is only
        // tested for zero; the alpha drawn is derived from the text's.
        if (edge_kind != edge_none && (edge_colour >> 24) != 0) {
            const edge_list_t& edge = data->scaled_edges(edge_kind, font_height);
            const std::int32_t ea = edge_alpha(a, edge.weight, edge.power);
            if (ea != 0 && !edge.offsets.empty()) {
                font->flags = (format_flags & ~7u) | 0x300u;
                font->colour = (edge_colour & 0x00FFFFFFu) | (static_cast<std::uint32_t>(ea) << 24);
                D3DFont::Draw(font->shared.get(), x, y, edge.offsets.data(),
                              static_cast<std::uint32_t>(edge.offsets.size()), begin, end,
                              &font->scale, font->flags, font->colour, &font->pending_colour,
                              &font->current_colour, &font->user_icon);
            }
        }
        font->flags = format_flags & ~7u;
        font->colour = c;
        D3DFont::Draw(font->shared.get(), x, y, nullptr, 0, begin, end, &font->scale, font->flags,
                      font->colour, &font->pending_colour, &font->current_colour, &font->user_icon);
        // The shared font gets back its earlier flags and colour, and below its icon sheet, so the
        // next text using it does not inherit this one's.
        font->flags = saved_flags;
        font->colour = saved_colour;
    }
    font->user_icon = saved_icons;
}

}  // namespace tavrin::widget
