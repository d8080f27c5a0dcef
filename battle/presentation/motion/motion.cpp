/*
 * Turns a parsed document into a table of motion records keyed by (id, variant) and looks records
 * up in it. motion_table fills a slot once: it loads the file and hands the bytes to
 * load_motion_table, which parses them into a tree, checks that the document is complete and lets
 * read_motion_table walk the two object levels. The inner arrays go to read_motion_array, which
 * fills one motion_t and calls make_part for its part entries. Entries must be read in document
 * order, because a time entry sets the anchor and offset for the parts after it.
 */
#include "battle/presentation/motion/motion.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "battle/presentation/motion/part.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_document.h"
#include "tlib/tdl_format.h"
#include "tlib/tdl_reader.h"

namespace tavrin::battle::act {

namespace {

constexpr std::int32_t kMotionDataKind = 4;

std::string_view motion_key_view(const basic_string_t<char>& key) {
    return key.empty() ? std::string_view() : std::string_view(key.c_str(), key.size());
}

bool is_number_scalar(const tdl::node_t& node) {
    if (!node.is_scalar())
        return false;
    const tdl::type_t type = tdl::type_of(*node.value());
    return type == tdl::type_t::signed_int || type == tdl::type_t::unsigned_int ||
           type == tdl::type_t::floating;
}

bool is_null_scalar(const tdl::node_t& node) {
    return node.is_scalar() && tdl::type_of(*node.value()) == tdl::type_t::null;
}

// ASCII letters only: the names are puppet motion names in the ANSI code
// page, whose other bytes stay as they are.
basic_string_t<char> upper_ascii(const basic_string_t<char>& text) {
    if (text.empty())
        return text;
    std::string out(text.c_str(), text.size());
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return basic_string_t<char>(out.c_str());
}

// The key numbers of one member; false (with one log line) for a key that
// is no number at all.
bool motion_key_of(const basic_string_t<char>& key, const char* what, std::int32_t& out) {
    bool ok = false;
    // out is written even when the key is rejected, so callers use it only after a true result.
    out = motion_key_number(motion_key_view(key), &ok);
    if (!ok) {
        // Mended: such a key used to become 0 silently and could overwrite
        // the real motion 0; it is skipped (a real "0" still reads as 0).
        LogPrintf("error: btMotion: %s key \"%s\" is not a number; skipped", what,
                  std::string(motion_key_view(key)).c_str());
    }
    return ok;
}

void read_motion_array(motion_t& motion, const tdl::array_t& elements) {
    std::size_t i = 0;
    if (i < elements.size() && is_number_scalar(elements[i])) {
        convert_int(elements[i], motion.options);
        ++i;
    }
    // Whatever stands here is taken as the name unless it is null, so a nameless motion holds a
    // null in this place. The null is not stepped over; the loop below passes it by because it is
    // no array.
    if (i < elements.size() && !is_null_scalar(elements[i])) {
        bool ok = false;
        const basic_string_t<char> name = elements[i].to_ansi(&ok);
        motion.name = upper_ascii(name);
        ++i;
    }
    std::int32_t anchor = 0x100;
    double offset = 0.0;
    for (; i < elements.size(); ++i) {
        const tdl::array_t* entry = elements[i].array();
        if (entry == nullptr || entry->empty())
            continue;
        std::int32_t word = 0;
        convert_int((*entry)[0], word);
        const auto flags = static_cast<std::uint32_t>(word);
        // Anchor bits are tested before the type, so a word holding both is a time entry and its
        // type byte is ignored. For example, [0x200, 1.5] puts the following parts at anchor
        // 0x200, offset 1.5, until the next time entry.
        if ((flags & kPartAnchorMask) != 0) {
            anchor = static_cast<std::int32_t>(flags & kPartAnchorMask);
            // Reset first, so that a missing or unconvertible offset means 0 and not the previous
            // time entry's offset.
            offset = 0.0;
            if (entry->size() > 1 && (*entry)[1].is_scalar()) {
                const tdl::node_t& value = (*entry)[1];
                const auto converted =
                    tdl::to_double(value.value(), value.end(), value.table().get());
                if (converted.ok)
                    offset = converted.value;
            }
            if (std::isnan(offset)) {
                // Mended: a NaN offset would key the part map by NaN, which
                // breaks its order; the entry counts as offset 0.
                LogPrintf("error: btMotion: a time entry's offset is not a number; 0 is used");
                offset = 0.0;
            }
            continue;
        }
        // The motion's own time takes the anchor and offset in force at this point, so its place
        // among the time entries matters.
        if ((flags & kPartTypeMask) == kMotionTimeEntry) {
            motion.anchor = anchor;
            motion.offset = offset;
            motion.list_flags = flags & kPartOptionMask;
            continue;
        }
        const auto type = static_cast<std::int32_t>(flags & kPartTypeMask);
        // Each call builds a new part_args_t starting at element 1, just past the flags word. An
        // entry that goes into two lists is therefore read twice and yields two separate part
        // objects.
        const auto make = [&](part_list_t& list) {
            make_part(list, type, anchor, offset, part_args_t(entry, 1, flags), motion);
        };
        // These three bits can be combined. The word 0x30005 has type 5 and sets graded and
        // nothing, so both of those lists get a part.
        const bool graded = (flags & kListGraded) != 0;
        const bool supported = (flags & kListSupportedOnly) != 0;
        const bool nothing = (flags & kListNothing) != 0;
        if (graded)
            make(motion.graded);
        if (supported)
            make(motion.supported);
        if (nothing)
            make(motion.nothing);
        // The moved and stayed bits count only when none of the three bits above is set, and moved
        // wins when both are.
        if (graded || supported || nothing)
            continue;
        if ((flags & kListMoved) != 0)
            make(motion.moved);
        else if ((flags & kListStayed) != 0)
            make(motion.stayed);
        else
            make(motion.always);
    }
}

// Whether the document's root container closes before its bytes end: the
// reader keeps what a cut-off document holds without saying so.
bool motion_document_closed(const std::uint8_t* cursor, const std::uint8_t* end) {
    const tdl::string_table_ptr table = tdl::read_string_table(cursor, end);
    const tdl::string_table_t* table_data = table.get();
    if (cursor >= end || !(tdl::type_of(*cursor) == tdl::type_t::array ||
                           tdl::type_of(*cursor) == tdl::type_t::object))
        return false;
    // Per open container: whether it is an object, and whether its next
    // value is a member's value (the key read).
    struct open_t {
        bool object;
        bool value_next;
    };
    std::vector<open_t> open{{tdl::type_of(*cursor) == tdl::type_t::object, false}};
    ++cursor;
    while (cursor < end) {
        const std::uint8_t b = *cursor;
        open_t& top = open.back();
        if (tdl::has_close(b) && !top.value_next) {
            open.pop_back();
            if (open.empty())
                return true;
            // A byte of unknown type is only a close and is consumed here. Otherwise the same byte
            // also starts the next value of the enclosing container, so the cursor stays and the
            // code below handles it.
            if (tdl::type_of(b) == tdl::type_t::unknown) {
                tdl::skip_value(cursor, end, table_data);
                continue;
            }
        }
        // Fetched again because top may refer to the container that was just popped.
        open_t& current = open.back();
        const tdl::type_t type = tdl::type_of(*cursor);
        if (current.object && !current.value_next) {
            tdl::skip_value(cursor, end, table_data);
            current.value_next = true;
            continue;
        }
        // Cleared before a nested container is pushed, so that its parent object expects a key
        // again once it closes. After the push, current may dangle.
        current.value_next = false;
        if (type == tdl::type_t::array || type == tdl::type_t::object) {
            open.push_back({type == tdl::type_t::object, false});
            ++cursor;
            continue;
        }
        tdl::skip_value(cursor, end, table_data);
    }
    return false;
}

}  // namespace

std::int32_t motion_key_number(std::string_view text, bool* ok) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0)
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        // Clamped at each digit to 2147483648, one above the int32 maximum, so value * 10 cannot
        // overflow however long the text is. The extra one lets "-2147483648" come out exact;
        // without the minus sign the final clamp gives 2147483647.
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'),
                                       std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1);
    }
    if (ok != nullptr)
        *ok = digits;
    if (negative)
        value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void read_motion_table(motion_table_t& table, const tdl::node_t& root) {
    const tdl::object_t* ids = root.object();
    if (ids == nullptr)
        return;
    for (const auto& [id_key, variants_node] : *ids) {
        const tdl::object_t* variants = variants_node.object();
        if (variants == nullptr)
            continue;
        std::int32_t id = 0;
        // A bad motion key drops all variants under it, while a bad variant key below drops just
        // that variant.
        if (!motion_key_of(id_key, "motion", id))
            continue;
        for (const auto& [variant_key, array_node] : *variants) {
            const tdl::array_t* elements = array_node.array();
            if (elements == nullptr || elements->empty())
                continue;
            std::int32_t variant = 0;
            if (!motion_key_of(variant_key, "variant", variant))
                continue;
            read_motion_array(table.motions[motion_key_t{id, variant}], *elements);
        }
    }
}

void load_motion_table(motion_table_t& table, std::span<const std::uint8_t> bytes,
                       std::u16string_view name) {
    if (bytes.empty())
        return;
    const std::uint8_t* cursor = bytes.data();
    const std::uint8_t* const end = bytes.data() + bytes.size();
    try {
        const tdl::node_t root = tdl::parse_tree(cursor, end, false);
        // The check starts again from the first byte, independent of cursor. A cut-off document is
        // reported, but what the tree holds is still read.
        if (!motion_document_closed(bytes.data(), end)) {
            LogDeserializeError(name, std::runtime_error("the document is cut off"));
        }
        read_motion_table(table, root);
    } catch (const std::exception& caught) {
        // Mended: an exception of the value reader or of a text conversion
        // used to leave the loader (and end the first act that looked a
        // motion up); what was read before it stays.
        LogDeserializeError(name, caught);
    }
}

motion_table_t& motion_table(std::shared_ptr<motion_table_t>& slot) {
    if (slot != nullptr)
        return *slot;
    // Stored before loading, so that each return below hands out a valid table.
    slot = std::make_shared<motion_table_t>();
    const char16_t* path = CreateFileName(GetReadKindTable(), kMotionDataKind, u"btMotion");
    platform::local_buffer buffer = LoadLocalizedFileOwned(path);
    if (!buffer)
        return *slot;
    load_motion_table(
        *slot, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                                             buffer.size()));
    return *slot;
}

const motion_t* find_motion(const motion_table_t& table, std::int32_t id, std::int32_t variant) {
    // With variant 0 this lookup would be the same as the fallback. For (7, 3) the key {7, 3} is
    // tried first, then {7, 0}.
    if (variant != 0) {
        const auto found = table.motions.find(motion_key_t{id, variant});
        if (found != table.motions.end())
            return &found->second;
    }
    const auto found = table.motions.find(motion_key_t{id, 0});
    return found != table.motions.end() ? &found->second : nullptr;
}

}  // namespace tavrin::battle::act
