// Key configuration.
//
// Polling, per input type of a command: a command without records of the type
// fires on the press. A primary command with records moves them to state 1
// on the press, reports held while the input stays down, and fires on the
// release only when a record is still 1. A secondary command that fires
// spends the shared records (state 2); a primary command that sees its input
// down without having seen the press spends them too.

#include "gamedata/common/keycfg.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/lang/language_settings.h"
#include "base/log.h"
#include "base/store/save_file.h"
#include "platform/format.h"
#include "platform/input_keymap.h"
#include "platform/win32_input.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"

namespace tavrin::data {
namespace {

// Keeps one binding per command, with the key in byte 0 and the pad button in byte 1, and derives
// press, hold and release answers from the installed input's current and previous states.
// instance() loads the saved document on first use, with the defaults as fallback. Loading and
// resetting both end in rebuild_overlaps, which ties a primary and a secondary command with the
// same code to one shared record. poll reads and changes these records, so the order in which
// commands are polled matters. Saving, naming and conflict checks work from the same bindings.
constexpr int kSavedFileNumber = 910;
constexpr int kDisplayFirst = 50;  // 50..53 setting -1, 54..57 setting -2

struct default_t {
    std::uint32_t key;
    std::int32_t button;
};

// Indexed by command position; 0 means no key or no button. Some codes are shared on purpose of
// the overlap records: positions 5 and 6 both have Tab and button 4.
constexpr default_t kDefaults[KEYCFG::command_count] = {
    {VK_LCONTROL, 2}, {VK_RETURN, 1}, {VK_SPACE, 3}, {0, 0},      {VK_LSHIFT, 5}, {VK_TAB, 4},
    {VK_TAB, 4},      {VK_SPACE, 2},  {VK_HOME, 0},  {VK_END, 6}, {VK_PRIOR, 7},  {VK_NEXT, 0},
    {VK_INSERT, 0},   {VK_DELETE, 0}, {0, 0},        {'Z', 8},    {'1', 0},       {'2', 0},
    {'3', 0},         {'4', 0},       {'5', 0},      {'6', 0},    {'7', 0},       {'8', 0},
    {'9', 0},         {'0', 0}};

// The keys a command may not take, sorted.
const std::vector<std::uint32_t>& reserved_keys() {
    static const std::vector<std::uint32_t> keys = [] {
        std::vector<std::uint32_t> k = {
            VK_ESCAPE, VK_CAPITAL, VK_SNAPSHOT, VK_SCROLL,  VK_PAUSE,    VK_NUMLOCK,
            VK_APPS,   VK_MENU,    VK_LMENU,    VK_RMENU,   VK_LWIN,     VK_RWIN,
            VK_SLEEP,  VK_LBUTTON, VK_RBUTTON,  VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};
        for (std::uint32_t c = 21; c <= 26; ++c)  // input-method keys
            k.push_back(c);
        k.push_back(30);
        k.push_back(31);
        // The end is exclusive, so this reserves F1 to F15.
        for (std::uint32_t c = VK_F1; c < VK_F1 + 15; ++c)
            k.push_back(c);
        for (std::uint32_t c = 166; c <= 183; ++c)  // browser and media keys
            k.push_back(c);
        // is_reserved uses a binary search, so sorting must stay after the last addition.
        std::sort(k.begin(), k.end());
        k.erase(std::unique(k.begin(), k.end()), k.end());
        return k;
    }();
    return keys;
}

std::int32_t bytes_to_int(const std::array<std::uint8_t, 4>& b) {
    std::int32_t v;
    // The bytes {65, 2, 0, 0} give 577, that is 65 + 2 * 256.
    std::memcpy(&v, b.data(), 4);  // little-endian layout of the saved value
    return v;
}
std::array<std::uint8_t, 4> int_to_bytes(std::int32_t v) {
    std::array<std::uint8_t, 4> b;
    std::memcpy(b.data(), &v, 4);
    return b;
}

// The installed input; null, logged once, without one.
const key_input_t* installed_input() {
    const key_input_t* input = FindPort<key_input_t>();
    if (input == nullptr && FirstAbsentUse(key_input_t::kPortId))
        WriteLogText(u"KEYCFG: no input installed: no key is down and keys have no names", true);
    return input;
}

const std::uint8_t* key_snapshot(bool previous) {
    const key_input_t* input = installed_input();
    return input ? input->keys(previous) : nullptr;
}

bool one_key_down(std::uint32_t vk, bool previous) {
    const std::uint8_t* keys = key_snapshot(previous);
    // The high bit of a key's byte marks it as down; the range test keeps the index inside the
    // 256-entry snapshot.
    return keys && vk < 256 && (keys[vk] & 0x80) != 0;
}
bool key_down_at(std::uint32_t vk, bool previous) {
    if (one_key_down(vk, previous))
        return true;
    // Bindings hold a folded key code, so the partner key has to be looked at too for either of
    // the two to work the command.
    const std::uint32_t pair = platform::input::paired_key(vk);
    return pair != 0 && one_key_down(pair, previous);
}
bool pad_down_at(std::uint32_t button, bool previous) {
    const key_input_t* input = installed_input();
    // Buttons count from 1; 0 stands for none.
    if (!input || button < 1 || button > 127)
        return false;
    return input->pad_button_down(button, previous);
}

void log_line(const std::u16string& text) {
    WriteLogText(text.c_str(), true);
}

// One input type of a command.
bool poll_type(KEYCFG::command_t& command, std::vector<KEYCFG::overlap_ptr>& records,
               std::uint32_t code, bool (*down)(std::uint32_t, bool), KEYCFG::poll_result_t& out) {
    if (code == 0)
        return false;
    // Edges come from comparing the two states, so an input that is down in both is neither
    // pressed nor released.
    const bool now = down(code, false);
    const bool before = down(code, true);
    const bool pressed = now && !before;
    const bool released = !now && before;
    if (records.empty() || !command.primary) {
        if (!pressed)
            return false;
        // This relies on the primary command being polled first: it sets the record to 1, this
        // sets it to 2, and the release then fires nothing. Polled the other way round, the
        // primary's press would put the record back to 1 and both commands would fire.
        for (const KEYCFG::overlap_ptr& r : records)
            r->state = 2;  // the input serves this secondary command
        out.fired = true;
        return true;
    }
    bool fired = false;
    // There is one record for each secondary command with this code, and one left at 1 is enough
    // to fire. With two such commands, the release stays silent only if both have spent their
    // records.
    for (const KEYCFG::overlap_ptr& r : records) {
        if (pressed) {
            r->state = 1;
        } else if (now) {
            if (r->state == 0)
                r->state = 2;  // down without the press seen here: spent
        } else if (released) {
            if (r->state == 1)
                fired = true;
            // Cleared whether or not it was spent, so the next press starts afresh.
            r->state = 0;
        }
        // Tested after the state change, so held is already reported on the poll that sees the
        // press.
        if (now && r->state == 1)
            out.held = true;
    }
    if (fired)
        out.fired = true;
    return fired;
}

}  // namespace

bool key_down(std::uint32_t vk) {
    return key_down_at(vk, false);
}
bool key_pressed(std::uint32_t vk) {
    // Each key of a pair is compared with its own previous state, so pressing one while the other
    // is held counts as a press. poll_type joins the pair before comparing and sees no press
    // there.
    const std::uint32_t pair = platform::input::paired_key(vk);
    auto one = [](std::uint32_t k) { return one_key_down(k, false) && !one_key_down(k, true); };
    return one(vk) || (pair != 0 && one(pair));
}
bool key_released(std::uint32_t vk) {
    // As in key_pressed, the pair is tested key by key: letting go of one counts as a release even
    // while the other stays down.
    const std::uint32_t pair = platform::input::paired_key(vk);
    auto one = [](std::uint32_t k) { return !one_key_down(k, false) && one_key_down(k, true); };
    return one(vk) || (pair != 0 && one(pair));
}
bool pad_down(std::uint32_t button) {
    return pad_down_at(button, false);
}
bool pad_pressed(std::uint32_t button) {
    return pad_down_at(button, false) && !pad_down_at(button, true);
}
bool pad_released(std::uint32_t button) {
    return !pad_down_at(button, false) && pad_down_at(button, true);
}

std::u16string virtual_key_name(std::uint32_t vk) {
    const key_input_t* input = installed_input();
    std::u16string name = input ? input->key_name(vk) : std::u16string();
    const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
    // With a nonzero worddivider the name stays as it is. Otherwise, or without language settings,
    // its white space is removed, so a name such as "Page Up" becomes "PageUp".
    if (info && info->worddivider != 0)
        return name;
    std::u16string out;
    out.reserve(name.size());
    for (char16_t c : name)
        if (!u_isUWhiteSpace(c))
            out.push_back(c);
    return out;
}

// --- Commands -----------------------------------------------------------------

void KEYCFG::command_t::set_key(std::uint32_t vk) {
    // Changes the binding only. The overlap records still reflect the old key until
    // rebuild_overlaps runs; the same goes for set_button and set_word.
    platform::input::fold_to_left_key(binding[0], vk);
}
void KEYCFG::command_t::set_button(std::int32_t button) {
    // Anything outside 1 to 127 becomes 0, no button, which matches the range pad_down_at accepts.
    binding[1] = static_cast<std::uint8_t>(button > 0 && button <= 127 ? button : 0);
}
std::int32_t KEYCFG::command_t::word() const {
    return bytes_to_int(binding);
}
void KEYCFG::command_t::set_word(std::int32_t word) {
    // Only the two low bytes are used: 0x0241 gives key 0x41 and button 2. The key passes through
    // set_key so that a loaded code is folded like a newly chosen one.
    const std::array<std::uint8_t, 4> b = int_to_bytes(word);
    binding = {};
    set_key(b[0]);
    binding[1] = b[1];
}

void KEYCFG::command_t::reset() {
    // The records are shared, so this also clears them for the commands at their other end.
    for (const overlap_ptr& r : keyboard)
        r->state = 0;
    for (const overlap_ptr& r : pad)
        r->state = 0;
}

bool KEYCFG::command_t::poll(command_t& command, poll_result_t& out, std::uint32_t flags,
                             std::uint32_t enable) {
    out = {};
    if (flags & poll_reset)
        command.reset();
    // Both input types are polled even if the first one fires, because each has records of its own
    // to move on. Either can set out.fired.
    if (enable & enable_keyboard)
        poll_type(command, command.keyboard, command.key(), key_down_at, out);
    if (enable & enable_pad)
        poll_type(command, command.pad, command.button(), pad_down_at, out);
    return out.fired;
}

// --- The configuration --------------------------------------------------------

int KEYCFG::saved_id(int position) {
    // The 0 for a position out of range cannot match a stored entry, since load_document skips id
    // 0.
    if (position < 0 || position >= command_count)
        return 0;
    if (position >= first_shortcut)
        return 100 + position - first_shortcut;
    // Positions 0 to 5 give ids 1 to 6, and from position 6 on the id equals the position.
    // Positions 5 and 6 therefore both give 6.
    return position <= 5 ? position + 1 : position;
}

KEYCFG::KEYCFG() {
    // Loading and resetting leave this flag alone, so it is set once here.
    for (int i = 0; i < command_count; ++i)
        commands[i].primary = i < primary_count;
    set_defaults();
}

KEYCFG& KEYCFG::instance() {
    // Initialised on the first call only, so later calls do not read the file again.
    static KEYCFG config = [] {
        KEYCFG c;
        c.load();
        return c;
    }();
    return config;
}

void KEYCFG::set_defaults() {
    for (int i = 0; i < command_count; ++i) {
        commands[i].binding = {};
        commands[i].set_key(kDefaults[i].key);
        commands[i].set_button(kDefaults[i].button);
    }
    // The order left, up, right, down is what display codes 50 to 53 refer to in key_text and
    // check_key.
    directions = {static_cast<std::uint8_t>(VK_LEFT), static_cast<std::uint8_t>(VK_UP),
                  static_cast<std::uint8_t>(VK_RIGHT), static_cast<std::uint8_t>(VK_DOWN)};
    extra_keys = {};
    rebuild_overlaps();
}

// Builds one record for each primary and secondary pair with the same nonzero code, separately for
// keyboard and pad, and stores the same pointer on both sides. By default, positions 2 and 7 share
// a Space record and positions 0 and 7 share one for button 2. All lists are cleared first, so no
// command keeps a record its partner has lost. Two commands of the same kind get no record. A
// press under way is forgotten, because the new records know nothing of it.
void KEYCFG::rebuild_overlaps() {
    for (command_t& c : commands) {
        c.keyboard.clear();
        c.pad.clear();
    }
    for (int p = 0; p < primary_count; ++p) {
        for (int type = 0; type < 2; ++type) {
            const std::uint32_t code = type == 0 ? commands[p].key() : commands[p].button();
            if (code == 0)
                continue;
            for (int s = primary_count; s < command_count; ++s) {
                const std::uint32_t other = type == 0 ? commands[s].key() : commands[s].button();
                if (other != code)
                    continue;
                auto record = std::make_shared<overlapable_t::overlap_t>();
                record->code = code;
                (type == 0 ? commands[p].keyboard : commands[p].pad).push_back(record);
                (type == 0 ? commands[s].keyboard : commands[s].pad).push_back(record);
            }
        }
    }
}

std::u16string KEYCFG::file_path() {
    return CreateWriteFileName(GetWriteKindTable(), 1, kSavedFileNumber);
}

void KEYCFG::load() {
    const std::u16string path = file_path();
    // A file that does not exist is the normal first start, so the defaults apply without a log
    // line.
    if (path.empty() || !FileExists(path.c_str(), nullptr, nullptr)) {
        set_defaults();
        return;
    }
    platform::local_buffer buffer = ReadWholeFileOwned(path.c_str());
    const auto* data = reinterpret_cast<const std::uint8_t*>(buffer.data());
    // load_document sets the defaults itself before returning false. If no data could be read it
    // is not called, and the bindings stay as they were; in instance() those are the constructor's
    // defaults.
    if (!data || !load_document({data, buffer.size()}))
        log_line(u"KEYCFG: malformed key configuration, using the defaults: " + path);
}

bool KEYCFG::load_document(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* cursor = bytes.data();
    const tdl::node_t root = tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
    const tdl::array_t* top = root.array();
    // The document is three parallel arrays: ids, indexes and values. The loop below uses
    // positions from the ids array in all three, so the other two may be longer but not shorter.
    if (!top || top->size() < 3 || !(*top)[0].is_array() || !(*top)[1].is_array() ||
        !(*top)[2].is_array() || (*top)[1].array()->size() < (*top)[0].array()->size() ||
        (*top)[2].array()->size() < (*top)[0].array()->size()) {
        set_defaults();
        return false;
    }
    const tdl::array_t& ids = *(*top)[0].array();
    const tdl::array_t& indexes = *(*top)[1].array();
    const tdl::array_t& values = *(*top)[2].array();
    std::map<std::pair<std::int32_t, std::uint32_t>, std::int32_t> entries;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::int32_t id = tdl::value_ref_t(ids[i]).get_int(0);
        if (id == 0)
            continue;
        // emplace keeps the first entry for a repeated id and index. As save_document writes id 6
        // for position 5 and then for position 6, both positions load the word of position 5.
        entries.emplace(std::make_pair(id, tdl::value_ref_t(indexes[i]).get_uint(0)),
                        tdl::value_ref_t(values[i]).get_int(0));
    }
    auto find = [&](std::int32_t id, std::int32_t& out) {
        // Only entries with index 0 are looked up, the index save_document writes throughout.
        const auto it = entries.find({id, 0u});
        if (it == entries.end())
            return false;
        out = it->second;
        return true;
    };
    // Cleared before reading, so whatever the document does not name ends up unbound instead of
    // keeping an earlier binding.
    for (command_t& c : commands)
        c.binding = {};
    directions = {};
    extra_keys = {};
    std::int32_t v = 0;
    if (find(-1, v))
        directions = int_to_bytes(v);
    if (find(-2, v))
        extra_keys = int_to_bytes(v);
    // The remaining commands are read only if all six primary ones are present. A document without
    // id 3 still loads the other five and returns true, but leaves positions 6 and up unbound.
    bool all = true;
    for (int p = 0; p <= 5; ++p) {
        if (find(saved_id(p), v))
            commands[p].set_word(v);
        else
            all = false;
    }
    if (all) {
        for (int p = 6; p < command_count; ++p)
            if (find(saved_id(p), v))
                commands[p].set_word(v);
    }
    // Has to follow the last set_word, since the records are made from the final codes.
    rebuild_overlaps();
    return true;
}

std::vector<std::uint8_t> KEYCFG::save_document() const {
    std::vector<std::int32_t> ids;
    std::vector<std::int32_t> values;
    ids.push_back(-1);
    values.push_back(bytes_to_int(directions));
    ids.push_back(-2);
    values.push_back(bytes_to_int(extra_keys));
    for (int p = 0; p < command_count; ++p) {
        ids.push_back(saved_id(p));
        values.push_back(commands[p].word());
    }
    // The arrays must come in the order ids, indexes, values that load_document expects. Each
    // block ends the life of one array handle before the next array begins.
    auto w = tdl::writer_t::open_array();
    {
        auto a = w.begin_array();
        for (std::int32_t id : ids)
            w.put_int(id);
    }
    {
        auto a = w.begin_array();
        for (std::size_t i = 0; i < ids.size(); ++i)
            w.put_uint(0);
    }
    {
        auto a = w.begin_array();
        for (std::int32_t value : values)
            w.put_int(value);
    }
    return w.finish();
}

bool KEYCFG::save() const {
    const std::u16string path = file_path();
    const std::vector<std::uint8_t> bytes = save_document();
    // The path is tested first, so SaveBuffer is not called with an empty one.
    if (path.empty() ||
        !SaveBuffer(path, bytes.data(), static_cast<std::uint32_t>(bytes.size()), true)) {
        log_line(u"KEYCFG: the key configuration could not be saved: " + path);
        return false;
    }
    return true;
}

bool KEYCFG::is_reserved(std::uint32_t key) {
    const std::vector<std::uint32_t>& keys = reserved_keys();
    return std::binary_search(keys.begin(), keys.end(), key);
}

void KEYCFG::key_text(std::u16string& out, int type, int code,
                      const std::function<bool(std::uint32_t)>& filter) const {
    // Cleared up front, so every early return leaves an empty text.
    out.clear();
    if (code <= 0)
        return;
    if (type == 2) {
        const key_input_t* input = installed_input();
        // Codes count from 1 and button_name from 0, so code 1 asks for button 0.
        if (code <= 127 && input)
            out = input->button_name(code - 1);
        return;
    }
    if (type != 1 || code > 255)
        return;
    std::uint32_t key = static_cast<std::uint32_t>(code);
    // Codes 50 to 57 name the direction and extra slots: 52 is directions[2], by default the right
    // arrow, and 55 is extra_keys[1]. They are also the virtual-key codes of '2' to '9', so a
    // digit key cannot be named by code here; the overload for a command names its key directly.
    if (code >= kDisplayFirst && code < kDisplayFirst + 8) {
        const int i = code - kDisplayFirst;
        key = i < 4 ? directions[i] : extra_keys[i - 4];
    }
    if (key != 0 && (!filter || filter(key)))
        out = virtual_key_name(key);
}

void KEYCFG::key_text(std::u16string& out, const command_t& command, int device,
                      const std::function<bool(std::uint32_t)>& filter) const {
    std::u16string key_name;
    std::u16string pad_name;
    // Device 1 is the keyboard, 2 the pad and -1 both. The filter applies to the key only.
    if (device == 1 || device == -1) {
        if (command.key() != 0 && (!filter || filter(command.key())))
            key_name = virtual_key_name(command.key());
    }
    if (device == 2 || device == -1)
        key_text(pad_name, 2, static_cast<int>(command.button()));
    // The two names are joined only when both exist; if neither does, the text is empty.
    if (!key_name.empty() && !pad_name.empty())
        out = platform::format(u"%s / %s", key_name, pad_name);
    else
        out = key_name.empty() ? pad_name : key_name;
}

KEYCFG::check_result_t KEYCFG::check_key(int command_id, std::uint32_t key) const {
    check_result_t result;
    // A code of -1 means no key was given, 1 that the key can be taken, perhaps with conflicts
    // listed. A refused key returns the result as it was constructed.
    if (key == 0) {
        result.code = -1;
        return result;
    }
    if (is_reserved(key))
        return result;
    const bool shortcut = command_id >= 100 && command_id <= 109;
    if (shortcut && (key == VK_BACK || key == VK_ESCAPE || key == VK_SPACE))
        return result;
    // Stored bindings are folded, so the candidate must be folded the same way before it is
    // compared with them.
    std::uint8_t folded = 0;
    platform::input::fold_to_left_key(folded, key);
    result.code = 1;
    for (int i = 0; i < 8; ++i) {
        const std::uint8_t k = i < 4 ? directions[i] : extra_keys[i - 4];
        // Reported as display codes 50 to 57, which key_text can turn into names.
        if (k == folded)
            result.conflicts.push_back(kDisplayFirst + i);
    }
    // Groups: the primary commands (ids 1..6), the secondary commands (ids
    // 7..15; id 6 names the primary position 5) and the shortcuts.
    auto group_of = [](int position) {
        return position < primary_count ? 0 : position < first_shortcut ? 1 : 2;
    };
    int own = -1;
    for (int p = 0; p < command_count; ++p)
        if (saved_id(p) == command_id) {
            // Stops at the first match, so id 6 means position 5.
            own = p;
            break;
        }
    // An id that belongs to no command gets only the direction and extra-key conflicts.
    if (own < 0)
        return result;
    for (int p = 0; p < command_count; ++p) {
        // The same key in another group is no conflict: by default Space serves primary position 2
        // and secondary position 7, and their shared record decides which of them fires.
        if (p == own || group_of(p) != group_of(own) || commands[p].key() != folded)
            continue;
        result.conflicts.push_back(saved_id(p));
    }
    return result;
}

}  // namespace tavrin::data
