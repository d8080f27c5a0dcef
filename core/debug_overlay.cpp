/*
 * Keeps the on-screen debug text and the typed words that switch it. A caller's fill function is
 * wrapped in a supplier that the text node knows only weakly, and each draw asks the live
 * suppliers for their lines and stacks them upward over the band. Input flips the enabled flag or
 * one switch's own flag, and both paths go through SetVisible, which puts the text node into its
 * draw container or takes it out. debug_key_active reads the same switch table, so other code
 * follows the state that input left there.
 */
#include "core/debug_overlay.h"

#include <algorithm>
#include <string_view>

#include "base/log.h"
#include "core/typed_text.h"
#include "device/common/game_view.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/input/input_devices.h"
#include "device/text/d3d_font.h"
#include "device/texture/graphic_guards.h"
#include "platform/win32_input.h"

namespace tavrin::debugdraw {
namespace {

constexpr std::uint32_t kBandFvf = 0x44;  // XYZRHW | DIFFUSE

// The hooks run only on a real change. Without the early return, a repeated call would push the
// text node into its draw container a second time.
void SetVisible(node_t& node, bool visible) {
    if (node.visible == visible)
        return;
    node.visible = visible;
    if (visible)
        node.show();
    else
        node.hide();
}

debug_port_t& Port() {
    return GetPort<debug_port_t>();
}

// A missing application counts as the key being up. The high bit of the key's state byte means it
// is held down.
bool AppsDown() {
    const DIApplication* app = g_DIApplication;
    return app && (app->keys[VK_APPS] & 0x80) != 0;
}

// The push supplier of raw_push: one line, refilled at every ask.
class push_supplier_t : public supplier_t {
public:
    explicit push_supplier_t(std::function<void(basic_string_t<char16_t>&)> fill)
        : fill_(std::move(fill)) {}

    const char16_t* text(std::int32_t index) override {
        // Index 1 ends the caller's loop, so fill_ runs once per draw. The returned pointer holds
        // until the next ask, which rewrites cache_.
        if (index != 0)
            return nullptr;
        fill_(cache_);
        return cache_.c_str();
    }

private:
    std::function<void(basic_string_t<char16_t>&)> fill_;
    basic_string_t<char16_t> cache_;
};

}  // namespace

// --- The text node ------------------------------------------------------------------

text_draw_t::text_draw_t(draw::container_t& container, const RECT& game)
    : draw::node_t(0, 0.0f), container_(container) {
    // Direct3D 9 puts pixel centres on whole coordinates, so pre-transformed edges are moved by
    // half a pixel to cover whole pixels: a left edge of 0 becomes -0.5. The corners run clockwise
    // from the top left, and draw later changes only the y of the first two.
    const float l = static_cast<float>(game.left) - 0.5f;
    const float t = static_cast<float>(game.top) - 0.5f;
    const float r = static_cast<float>(game.right) - 0.5f;
    const float b = static_cast<float>(game.bottom) - 0.5f;
    band_[0] = {l, t, 0.0f, 1.0f, kBandColour};
    band_[1] = {r, t, 0.0f, 1.0f, kBandColour};
    band_[2] = {r, b, 0.0f, 1.0f, kBandColour};
    band_[3] = {l, b, 0.0f, 1.0f, kBandColour};
}

text_draw_t::~text_draw_t() = default;

void text_draw_t::show() {
    // shared_from_this needs a node that a shared pointer already owns, so this cannot be called
    // from the constructor.
    container_.push_back(shared_from_this());
}

void text_draw_t::hide() {
    container_.remove(this);
    height_ = 0;
    lines_ = {};
    font_.reset();
}

void text_draw_t::attach(std::weak_ptr<supplier_t> supplier) {
    // Draw merely skips dead suppliers, so this is where they leave the list and it stops growing.
    std::erase_if(suppliers_, [](const std::weak_ptr<supplier_t>& s) { return s.expired(); });
    suppliers_.push_back(std::move(supplier));
}

void text_draw_t::draw(const draw::context_t&) {
    if (suppliers_.empty()) {
        height_ = 0;
        return;
    }
    // The suppliers stay locked until the lines are drawn: the lines point
    // into their caches.
    std::vector<std::shared_ptr<supplier_t>> live;
    // These are raw pointers from the previous draw, whose caches may have been refilled or freed
    // since, so they go before anything reads the list.
    lines_.clear();
    for (const std::weak_ptr<supplier_t>& weak : suppliers_) {
        std::shared_ptr<supplier_t> supplier = weak.lock();
        if (!supplier)
            continue;
        for (std::int32_t i = 0;; ++i) {
            const char16_t* line = supplier->text(i);
            if (!line)
                break;
            if (*line)
                lines_.push_back(line);
        }
        live.push_back(std::move(supplier));
    }
    if (lines_.empty())
        return;

    const RECT& game = GameViewRect;
    const std::int32_t n = static_cast<std::int32_t>(lines_.size());
    // With a bottom of 720 and three lines the top is 720 - 42 - 1.5 = 676.5, which leaves one row
    // of band above the highest line.
    const float top = static_cast<float>(game.bottom - kLineHeight * n) - 1.5f;
    band_[0].y = top;
    band_[1].y = top;
    // Without a device only the band is skipped. The guards are scoped to this block, so their
    // settings do not reach the font drawing below.
    if (gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr) {
        const graphic::texture_guard_t texture(0);
        const graphic::fvf_guard_t fvf(kBandFvf);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, band_, sizeof(vertex_t));
    }

    if (!font_) {
        // adopt takes over the single reference that make_font hands out. The font is then kept
        // until hide drops it.
        font_ = Ref<D3DFont>::adopt(Port().make_font());
        if (!font_)
            return;  // tried again at the next draw
        font_->colour = kTextColour;
    }
    D3DFont* font = font_.get();
    // The first line sits lowest and later ones climb: with a bottom of 720, two lines are drawn
    // at 706 and 692, and the height becomes 28.
    std::int32_t y = game.bottom;
    for (const char16_t* line : lines_) {
        y -= kLineHeight;
        const std::u16string_view text(line);
        font->pending_colour = 0;
        D3DFont::Draw(font->shared.get(), game.left + 1, y, nullptr, 0, text.data(),
                      text.data() + text.size(), &font->scale, font->flags, font->colour,
                      &font->pending_colour, &font->current_colour, &font->user_icon);
    }
    height_ = std::max(0, static_cast<std::int32_t>(game.bottom) - y);
}

// --- The switches and the input -------------------------------------------------------

implement_t::implement_t(draw::container_t& container)
    : inputter::node_t(kPriority), text_(std::make_shared<text_draw_t>(container, GameViewRect)) {
    // enabled_ is still false here, so the text node starts hidden. Its own flag defaults to true,
    // so the first "debugdraw" shows it.
    register_switch('t', text_);
}

void implement_t::register_switch(char key, const std::shared_ptr<debugdraw::node_t>& node) {
    std::erase_if(switches_, [](const auto& entry) { return entry.second.expired(); });
    if (node)
        SetVisible(*node, enabled_ && node->on);
    // A null node files an empty weak pointer. Lookups treat it as a dead switch, and the next
    // registration erases it.
    switches_[key] = node;
}

void implement_t::input(inputter::state_t& state) {
    if (!state.window_active || !AppsDown())
        return;
    debug_port_t& port = Port();
    core::typed_text_i* typed = port.typed_text();
    if (!typed) {
        if (FirstAbsentUse(debug_port_t::kPortId))
            LogPrintfW(u"error: debugdraw: the typed-text buffer is not installed");
        return;
    }
    // Only the end of the buffer is compared, so earlier typing does not matter. The buffer is
    // cleared on a match, or the same word would flip the overlay back at the next step.
    if (typed->ends_with(u"debugdraw")) {
        typed->clear();
        enabled_ = !enabled_;
        // A copy: show and hide may register further switches.
        const auto switches = switches_;
        // Each node keeps its own flag while the overlay is off, so enabling it again brings back
        // the same selection.
        for (const auto& [key, weak] : switches) {
            if (const std::shared_ptr<debugdraw::node_t> node = weak.lock())
                SetVisible(*node, enabled_ && node->on);
        }
        port.play_sound(enabled_ ? u"se001" : u"se002");
    }
    if (!enabled_ || !typed->ends_with(u"visible"))
        return;
    const auto switches = switches_;
    for (const auto& [key, weak] : switches) {
        std::u16string word = u"_visible";
        // The placeholder becomes the switch's letter, so 't' gives "tvisible". Going through
        // unsigned char stops a negative char from being sign-extended: 0xE9 becomes 0x00E9, not
        // 0xFFE9.
        word[0] = static_cast<char16_t>(static_cast<unsigned char>(key));
        if (!typed->ends_with(word))
            continue;
        // The word is used up even when the switch's node is dead; then nothing toggles and no
        // sound plays.
        typed->clear();
        if (const std::shared_ptr<debugdraw::node_t> node = weak.lock()) {
            node->on = !node->on;
            port.play_sound(node->on ? u"se001" : u"se002");
            SetVisible(*node, enabled_ && node->on);
        }
        return;
    }
    // No switch has this letter. Clearing the buffer keeps the unknown word from being searched
    // for again at every step.
    typed->clear();
}

// --- The overlay -------------------------------------------------------------------------

debug_t::debug_t(std::shared_ptr<implement_t> implement)
    : holder_(std::move(implement)), implement_(holder_.get()) {}

std::shared_ptr<debug_t> debug_t::create(draw::container_t& container) {
    return std::make_shared<debug_t>(std::make_shared<implement_t>(container));
}

std::shared_ptr<void> debug_t::raw_push(std::function<void(basic_string_t<char16_t>&)> fill) {
    // Calling an empty std::function throws, so one must never reach the draw loop. The dummy is
    // non-null, so callers can hold either result alike.
    if (!fill)
        return std::make_shared<std::int32_t>(0);
    auto supplier = std::make_shared<push_supplier_t>(std::move(fill));
    implement_->text()->attach(supplier);
    // This is the only strong reference left. shared_ptr<void> keeps the original deleter, so
    // letting go of it destroys the supplier and its line is gone at the next draw.
    return supplier;
}

bool debug_key_active(const debug_t& debug) {
    if (!AppsDown())
        return false;
    const auto& switches = debug.implement()->switches();
    const auto it = switches.find('t');
    if (it == switches.end())
        return false;
    const std::shared_ptr<node_t> node = it->second.lock();
    // visible is tested rather than on, because on can stay true while the whole overlay is
    // disabled.
    return node && node->visible;
}

}  // namespace tavrin::debugdraw
