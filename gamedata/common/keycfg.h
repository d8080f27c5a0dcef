#pragma once

// The key configuration: the commands of the battle screen and the menus,
// each with one keyboard key and one pad button, the two direction-key
// settings, the overlap records of commands that share an input, and the
// saved file "save\save910.dat" of the save folder.
//
// Used on the user-interface thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/ports.h"

namespace tavrin::data {

// What the key configuration reads of the input devices: the key and pad
// snapshots of this step and of the one before, and the names of keys and
// pad buttons. The input layer installs it as a resident port
// (base/ports.h) while the program starts (device/input/input_devices.cpp);
// without one no key or button is down and keys and buttons have no names
// (logged once).
class key_input_t {
public:
    static constexpr PortId kPortId = PortId::kKeyInput;

    virtual ~key_input_t() = default;
    // The 256-byte key snapshot (0x80: down), of this step or of the one
    // before; null without an input object.
    virtual const std::uint8_t* keys(bool previous) const = 0;
    // Whether pad button `button` (1..127) is down in that snapshot; false
    // without an input object.
    virtual bool pad_button_down(std::uint32_t button, bool previous) const = 0;
    // The system's name of virtual key `vk`.
    virtual std::u16string key_name(std::uint32_t vk) const = 0;
    // The name of pad button `index` (counted from 0).
    virtual std::u16string button_name(std::int32_t index) const = 0;
};

// A key's display name (Shift, Control and Alt name their left-hand keys);
// white space is removed unless the language keeps spaces between words.
std::u16string virtual_key_name(std::uint32_t vk);

class KEYCFG {
public:
    struct overlapable_t {
        // Shared by a primary command and one secondary command using the
        // same input. state: 0 free, 1 pressed for the primary, 2 spent.
        struct overlap_t {
            std::uint32_t code = 0;
            std::uint16_t state = 0;
        };
    };
    using overlap_ptr = std::shared_ptr<overlapable_t::overlap_t>;

    struct poll_result_t {
        bool fired = false;
        bool held = false;
    };

    // Input-type bits of poll's enable flags.
    static constexpr std::uint32_t enable_keyboard = 1;
    static constexpr std::uint32_t enable_pad = 2;
    // poll flag: reset the command's records before looking at the inputs.
    static constexpr std::uint32_t poll_reset = 1;

    struct command_t {
        // Byte 0 the key (left-hand code, 0 none), byte 1 the pad button
        // counted from 1 (0 or negative none), bytes 2 and 3 zero.
        std::array<std::uint8_t, 4> binding{};
        std::vector<overlap_ptr> keyboard;
        std::vector<overlap_ptr> pad;
        bool primary = false;

        std::uint32_t key() const { return binding[0]; }
        // The pad button (1..127), or 0 for none.
        std::uint32_t button() const {
            const auto b = static_cast<std::int8_t>(binding[1]);
            return b > 0 ? static_cast<std::uint32_t>(b) : 0;
        }
        void set_key(std::uint32_t vk);
        void set_button(std::int32_t button);
        std::int32_t word() const;
        void set_word(std::int32_t word);

        // Whether the command fired in this step; see the header of keycfg.cpp.
        static bool poll(command_t& command, poll_result_t& out, std::uint32_t flags,
                         std::uint32_t enable);
        // Sets every record of the command to 0.
        void reset();
    };

    static constexpr int command_count = 26;
    static constexpr int primary_count = 6;
    static constexpr int first_shortcut = 16;

    // The saved id of each position (positions 5 and 6 share id 6).
    static int saved_id(int position);

    struct check_result_t {
        // -1 refused (key 0), 0 not assignable, 1 assignable.
        int code = 0;
        // Display codes 50..57 of setting keys and ids of the commands of the
        // same group that hold the key.
        std::vector<int> conflicts;
    };

    KEYCFG();  // the defaults, not loaded

    // The process-wide configuration, loaded on first call.
    static KEYCFG& instance();

    // Reads the saved file, or builds the defaults when it is missing or
    // malformed (a malformed file is logged).
    void load();
    // Loads from a document's bytes; false (and the defaults) when the
    // document does not have the saved form.
    bool load_document(std::span<const std::uint8_t> bytes);
    // The saved document's bytes.
    std::vector<std::uint8_t> save_document() const;
    // Writes the saved file atomically; false, logged, with the old file
    // left, when it cannot.
    bool save() const;
    static std::u16string file_path();

    void set_defaults();
    // Rebuilds the overlap records; after every change of a binding.
    void rebuild_overlaps();

    // Display text of one input: `type` 1 keyboard (a virtual key; codes
    // 50..57 name the setting keys), 2 pad (a button counted from 1). Code 0
    // gives "". `filter` (may be empty) decides which keys are shown.
    void key_text(std::u16string& out, int type, int code,
                  const std::function<bool(std::uint32_t)>& filter = {}) const;
    // A command's inputs for `device` 1 keyboard, 2 pad or -1 both, two
    // names joined as "%s / %s".
    void key_text(std::u16string& out, const command_t& command, int device,
                  const std::function<bool(std::uint32_t)>& filter = {}) const;

    check_result_t check_key(int command_id, std::uint32_t key) const;

    static bool is_reserved(std::uint32_t key);

    std::array<command_t, command_count> commands;
    // Setting -1 (Left, Up, Right, Down: display codes 50..53) and -2
    // (54..57).
    std::array<std::uint8_t, 4> directions{};
    std::array<std::uint8_t, 4> extra_keys{};
};

// Input tests on the current and previous snapshots; false without an input
// object. Keys 0..255 (each also by its paired left/right key), pad
// buttons 1..127.
bool key_down(std::uint32_t vk);
bool key_pressed(std::uint32_t vk);
bool key_released(std::uint32_t vk);
bool pad_down(std::uint32_t button);
bool pad_pressed(std::uint32_t button);
bool pad_released(std::uint32_t button);

}  // namespace tavrin::data
