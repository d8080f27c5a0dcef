#pragma once

// The debug overlay of a core: lines of green text over a half-transparent
// black band at the bottom of the game rectangle, and the switches that the
// camp and the battle consult before they take their debug keys. It is off
// until a developer, holding the Apps key, types "debugdraw"; a switch's key
// letter followed by "visible" toggles that switch. Other parts supply the
// lines through suppliers, which stay on the overlay while their owner keeps
// them.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/noncopyable.h"
#include "base/ref.h"
#include "base/string.h"
#include "core/debug_ports.h"
#include "core/draw_node.h"
#include "core/inputter.h"
#include "platform/win32_types.h"

class D3DFont;

namespace tavrin::debugdraw {

// A switchable thing. `visible` is `enabled && on` once registered; show and
// hide are called when it changes.
class node_t : private tavrin::noncopyable {
public:
    virtual ~node_t() = default;
    virtual void show() {}
    virtual void hide() {}

    bool visible = false;
    bool on = true;
};

// Supplies overlay lines: `text` with index 0, 1, 2, ... until the first
// null; an empty line takes no row.
class supplier_t : private tavrin::noncopyable {
public:
    virtual ~supplier_t() = default;
    virtual const char16_t* text(std::int32_t index) = 0;
};

// The overlay text. Shown, it is in its draw container; hidden, it is out
// of it and has no lines, height or font.
class text_draw_t : public node_t,
                    public draw::node_t,
                    public std::enable_shared_from_this<text_draw_t> {
public:
    static constexpr std::uint32_t kBandColour = 0x80000000u;
    static constexpr std::uint32_t kTextColour = 0xFF00FF00u;
    static constexpr std::int32_t kLineHeight = 14;

    // The band spans `game` (the game rectangle); its top moves with the
    // number of lines.
    text_draw_t(draw::container_t& container, const RECT& game);
    ~text_draw_t() override;

    void show() override;
    void hide() override;
    // Ignores the context: the overlay draws in back-buffer pixels.
    void draw(const draw::context_t& context) override;

    // Drops the expired suppliers (keeping order), then appends `supplier`.
    void attach(std::weak_ptr<supplier_t> supplier);

    std::int32_t height() const { return height_; }
    std::size_t supplier_count() const { return suppliers_.size(); }
    bool has_font() const { return font_.get() != nullptr; }

    struct vertex_t {
        float x, y, z, rhw;
        std::uint32_t colour;
    };
    const vertex_t* band() const { return band_; }

private:
    draw::container_t& container_;
    std::int32_t height_ = 0;
    std::vector<std::weak_ptr<supplier_t>> suppliers_;
    std::vector<const char16_t*> lines_;
    Ref<D3DFont> font_;
    vertex_t band_[4];
};

// The overlay's input node and switch table.
class implement_t : public inputter::node_t {
public:
    static constexpr std::int32_t kPriority = static_cast<std::int32_t>(0x80000001u);

    // Makes the text node and registers it under 't'.
    implement_t(draw::container_t& container);

    // The step's words; only while the window is active and Apps is down.
    void input(inputter::state_t& state) override;

    // Drops the expired entries, brings `node` to `enabled && on` and files
    // it under `key` (replacing an entry with that key).
    void register_switch(char key, const std::shared_ptr<debugdraw::node_t>& node);

    bool enabled() const { return enabled_; }
    const std::shared_ptr<text_draw_t>& text() const { return text_; }
    const std::map<char, std::weak_ptr<debugdraw::node_t>>& switches() const { return switches_; }

private:
    std::shared_ptr<text_draw_t> text_;
    std::map<char, std::weak_ptr<debugdraw::node_t>> switches_;
    bool enabled_ = false;
};

class debug_t : private tavrin::noncopyable {
public:
    explicit debug_t(std::shared_ptr<implement_t> implement);

    // Makes an overlay drawing into `container`; it reads the debug port
    // (core/debug_ports.h) whenever it takes input, plays or makes its font.
    static std::shared_ptr<debug_t> create(draw::container_t& container);

    // Registers a supplier of one line, which `fill` writes into its cache
    // at every draw; the line stays while the caller keeps the result. An
    // empty `fill` registers nothing and gives a harmless dummy.
    std::shared_ptr<void> raw_push(std::function<void(basic_string_t<char16_t>&)> fill);

    const std::shared_ptr<implement_t>& holder() const { return holder_; }
    implement_t* implement() const { return implement_; }

private:
    std::shared_ptr<implement_t> holder_;
    implement_t* implement_;
};

// The Apps key is down and the switch under 't' lives and is visible: the
// camp and the battle take their debug keys only then.
bool debug_key_active(const debug_t& debug);

}  // namespace tavrin::debugdraw
