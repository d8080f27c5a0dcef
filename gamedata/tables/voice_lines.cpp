// Battle voice lines: the voice table and the order in which several
// requests are tried.

#include "gamedata/tables/voice_lines.h"

#include <algorithm>
#include <utility>

#include "base/math/random.h"

namespace tavrin::sound {

namespace {

// Constant initialisation makes the table object usable from other files' start-up code, whatever
// order their globals are built in.
constinit voice_table_t g_voice_table(u"btVoice");
// Without a sound cache there is nothing to empty.
class no_sound_cache_t final : public sound_cache_port_t {
public:
    void reset_cache() override {}
};

// Priorities by event byte (0..255); empty until built.
std::vector<std::int32_t>& PriorityTable() {
    // Emptiness is the only sign that the priorities are not built, so whatever empties this
    // vector also asks for a rebuild.
    static std::vector<std::int32_t> table;
    return table;
}

std::int16_t Load16(const unsigned char* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

constexpr std::uint8_t EventOf(std::uint32_t key) {
    return static_cast<std::uint8_t>(key >> 24);
}

// The table is sized by the largest event byte of all rows and indexed by
// the event byte as an unsigned number, so every row's event has an entry.
void BuildPriorities() {
    std::vector<std::int32_t>& table = PriorityTable();
    voice_table_t& rows = voice_table();
    std::size_t size = 0;
    for (const voiceinf_t& row : rows) {
        // One more than the largest event byte, so a highest event of 5 gives six entries, 0 to 5.
        size = std::max<std::size_t>(size, EventOf(row.key()) + 1u);
    }
    table.assign(size, 0);
    for (const voiceinf_t& row : rows) {
        // Only rows whose low 16 bits, the unit id, are 0 set a priority. The sub-key is not
        // tested: if several such rows share an event, the last one walked wins.
        if ((row.key() & 0xFFFFu) == 0) {
            table[EventOf(row.key())] = row.priority();
        }
    }
}

// A table kept from before a reload may lack a new row's event: priority 0.
std::int32_t PriorityOf(std::uint32_t key) {
    const std::vector<std::int32_t>& table = PriorityTable();
    const std::size_t event = EventOf(key);
    return event < table.size() ? table[event] : 0;
}

}  // namespace

std::uint32_t voice_t::key() const noexcept {
    // Each part is masked before it is shifted, so a negative or oversized field cannot spill into
    // its neighbours. Unit 5, sub-key 0 and event 2 give 0x02000005.
    return (static_cast<std::uint32_t>(unit_id) & 0xFFFFu) |
           (static_cast<std::uint32_t>(sub_key) & 0xFFu) << 16 |
           (static_cast<std::uint32_t>(event) & 0xFFu) << 24;
}

voice_t voice_t::from_key(std::uint32_t key) noexcept {
    // Building a key from the result gives the same key back, but a request that was too wide is
    // not restored: unit id 70000 returns as 4464.
    return {static_cast<std::int16_t>(key & 0xFFFFu), static_cast<std::int8_t>((key >> 16) & 0xFFu),
            static_cast<std::int8_t>(key >> 24)};
}

std::int16_t voiceinf_t::priority() const noexcept {
    return Load16(bytes + 4);
}

std::int16_t voiceinf_t::volume_percent() const noexcept {
    return Load16(bytes + 30);
}

std::u16string voiceinf_t::name(int variant) const {
    std::size_t offset = 0;
    std::size_t field = 0;
    switch (variant) {
        case 0:
            offset = 8;
            field = 22;
            break;
        case 1:
            offset = 32;
            field = 24;
            break;
        case 2:
            offset = 56;
            field = 24;
            break;
        default:
            return {};
    }
    std::u16string text;
    // The bound needs both bytes of a character inside the field, so a name without a zero stops
    // at the field's end: 11 characters for the base name, 12 for a variant.
    for (std::size_t at = offset; at + 1 < offset + field; at += 2) {
        const auto c = static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8);
        if (c == u'\0') {
            break;
        }
        text.push_back(c);
    }
    return text;
}

voice_table_t& voice_table() {
    return g_voice_table;
}

Xorshift::xorshift_t<32>& voice_random() {
    static Xorshift::xorshift_t<32> engine;
    return engine;
}

const voiceinf_t* find_voiceinf(std::uint32_t key) {
    voice_table_t& table = voice_table();
    table.ensure_loaded();
    // The binary search relies on the table being sorted by the same unsigned key comparison. It
    // lands on the first row not below the key, so a missing key shows up as the end or a row with
    // a larger key, and duplicates yield the first.
    const voiceinf_t* it =
        std::lower_bound(table.begin(), table.end(), key,
                         [](const voiceinf_t& row, std::uint32_t k) { return row.key() < k; });
    return it != table.end() && it->key() == key ? it : nullptr;
}

void order_by_priority(std::vector<const voiceinf_t*>& rows) {
    // With no voice rows the priority table stays empty, so the build simply runs again on the
    // next call.
    if (PriorityTable().empty()) {
        BuildPriorities();
    }
    // The shuffle must come before the sort, since it decides the order among equal priorities.
    // Position i may draw itself and stay put. A list of n rows takes n - 1 draws from the shared
    // generator; an empty or single-row list takes none.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::uint32_t j = voice_random().uniform_below(static_cast<std::uint32_t>(i + 1));
        std::swap(rows[i], rows[j]);
    }
    // Stability keeps the shuffled order within a priority: A(2), B(1), C(2) becomes B, A, C.
    std::stable_sort(rows.begin(), rows.end(), [](const voiceinf_t* a, const voiceinf_t* b) {
        return PriorityOf(a->key()) < PriorityOf(b->key());
    });
}

sound_cache_port_t& sound_cache_port_t::Plain() {
    static no_sound_cache_t port;
    return port;
}

void reset() {
    GetPort<sound_cache_port_t>().reset_cache();
    PriorityTable().clear();
    voice_table().invalidate();
}

std::vector<std::int32_t> event_priorities() {
    return PriorityTable();
}

}  // namespace tavrin::sound
