#include "tlib/tdl_node.h"

#include "tlib/tdl_convert.h"
#include "tlib/tdl_format.h"
#include "tlib/tdl_text.h"

namespace tavrin::tdl {

node_t node_t::make_array(string_table_ptr table) {
    node_t n;
    n.array_ = new array_t();
    n.kind_or_end_ = array_word;
    n.table_ = std::move(table);
    return n;
}

node_t node_t::make_object(string_table_ptr table) {
    node_t n;
    n.object_ = new object_t();
    n.kind_or_end_ = object_word;
    n.table_ = std::move(table);
    return n;
}

node_t::node_t(const node_t& other) : kind_or_end_(other.kind_or_end_), table_(other.table_) {
    switch (other.kind()) {
        case kind_t::array:
            array_ = new array_t(*other.array_);
            break;
        case kind_t::object:
            object_ = new object_t(*other.object_);
            break;
        default:
            scalar_ = other.scalar_;
            break;
    }
}

node_t::node_t(node_t&& other) noexcept
    : scalar_(other.scalar_), kind_or_end_(other.kind_or_end_), table_(std::move(other.table_)) {
    other.scalar_ = nullptr;
    other.kind_or_end_ = empty_word;
}

node_t& node_t::operator=(const node_t& other) {
    if (this != &other) {
        node_t copy(other);
        *this = std::move(copy);
    }
    return *this;
}

node_t& node_t::operator=(node_t&& other) noexcept {
    if (this != &other) {
        release();
        scalar_ = other.scalar_;
        kind_or_end_ = other.kind_or_end_;
        table_ = std::move(other.table_);
        other.scalar_ = nullptr;
        other.kind_or_end_ = empty_word;
    }
    return *this;
}

void node_t::release() noexcept {
    if (kind_or_end_ == array_word) {
        delete array_;
    } else if (kind_or_end_ == object_word) {
        delete object_;
    }
    scalar_ = nullptr;
    kind_or_end_ = empty_word;
}

byte_range_t node_t::get_binary() const {
    const converted_t<byte_range_t> r = to_binary(value(), end(), table_.get());
    return r.ok ? r.value : byte_range_t{};
}

bool node_t::is_text() const {
    if (!is_scalar()) {
        return false;
    }
    const type_t t = type_of(*scalar_);
    return t == type_t::string || t == type_t::table_ref;
}

basic_string_t<char> node_t::to_ansi(bool* ok) const {
    char8_t scratch[detail::text_scratch_size];
    const detail::text_view_t t = detail::text_of(value(), end(), table_.get(), scratch);
    if (ok != nullptr) {
        *ok = !t.failed && t.ok;
    }
    return t.failed ? basic_string_t<char>() : detail::utf8_to_ansi(t.text);
}

basic_string_t<char16_t> node_t::to_wide(bool* ok) const {
    char8_t scratch[detail::text_scratch_size];
    const detail::text_view_t t = detail::text_of(value(), end(), table_.get(), scratch);
    if (ok != nullptr) {
        *ok = !t.failed && t.ok;
    }
    return t.failed ? basic_string_t<char16_t>() : detail::utf8_to_wide(t.text);
}

namespace {

// Spreads the string hash (FNV over sampled characters) over the index bits.
std::size_t slot_of(std::uint32_t hash, std::size_t mask) {
    std::uint32_t h = hash;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    return h & mask;
}

}  // namespace

object_t::iterator object_t::find(const key_type& key) noexcept {
    return find_hashed(key, key.hash());
}

object_t::iterator object_t::find_hashed(const key_type& key, std::uint32_t hash) noexcept {
    if (slots_.empty()) {
        for (value_type& member : members_) {
            if (member.first.hash() == hash && member.first == key) {
                return &member;
            }
        }
        return end();
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = slot_of(hash, mask);; i = (i + 1) & mask) {
        const std::uint32_t slot = slots_[i];
        if (slot == 0) {
            return end();
        }
        value_type& member = members_[slot - 1];
        if (member.first.hash() == hash && member.first == key) {
            return &member;
        }
    }
}

void object_t::index_member(std::size_t i, std::uint32_t hash) {
    if (slots_.empty()) {
        if (members_.size() > linear_limit) {
            rebuild_index(4 * linear_limit);
        }
        return;
    }
    // At most half the slots in use, so probes stay short and end.
    if (members_.size() * 2 > slots_.size()) {
        rebuild_index(slots_.size() * 2);
        return;
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = slot_of(hash, mask);
    while (slots_[s] != 0) {
        s = (s + 1) & mask;
    }
    slots_[s] = static_cast<std::uint32_t>(i + 1);
}

void object_t::rebuild_index(std::size_t slot_count) {
    slots_.assign(slot_count, 0);
    const std::size_t mask = slot_count - 1;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        std::size_t s = slot_of(members_[i].first.hash(), mask);
        while (slots_[s] != 0) {
            s = (s + 1) & mask;
        }
        slots_[s] = static_cast<std::uint32_t>(i + 1);
    }
}

}  // namespace tavrin::tdl
