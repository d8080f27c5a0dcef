#pragma once

// The lazy sections of the saved game state. A section keeps its live
// container beside its serialised form, a byte vector holding one complete
// value-format document, with two flags:
//
//   state    loaded  blob-valid   meaning
//   unset      0        0         empty; the first get yields the empty container
//   stored     0        1         the blob is the value; the container is stale
//   clean      1        1         container and blob agree
//   dirty      1        0         the container is the value; the blob is stale
//
// get: stored -> clean, unset -> dirty (an empty container, no blob).
// get_for_change: any state -> dirty. blob: dirty or unset -> clean.
// set_blob: any state -> stored. reset: any state -> dirty with the reset
// value.
//
// A section untouched since it was stored is saved by copying its blob, byte
// for byte. Each section plugs in its reader and writer (a codec). User-
// interface thread only; nothing is locked.

#include <cstdint>
#include <exception>
#include <span>
#include <string_view>
#include <vector>

#include "tlib/tdl_node.h"
#include "tlib/tdl_writer.h"

namespace tavrin::data {

using blob_t = std::vector<std::uint8_t>;

// The kind of root value a section's document has.
enum class root_kind_t { array, object };

// The flags and the blob of one section or record.
struct section_parts_t {
    std::uint32_t loaded = 0;
    blob_t blob;
    std::uint32_t blob_valid = 0;

    // The loader's step: the bytes become the blob (stored state).
    void set_blob(std::span<const std::uint8_t> bytes) {
        blob.assign(bytes.begin(), bytes.end());
        blob_valid = 1;
        loaded = 0;
    }
};

// Throws std::runtime_error naming the first fault when [first, last) is not
// a well-formed value-format document: an unknown type code, a size class
// that the type does not allow, a field, payload or string-table entry cut
// off by the end, a table reference past the table, a close without an open
// container, or a root container not closed before the end. An empty range
// is a well-formed (empty) document; bytes after the root's close are
// ignored, as the reader ignores them.
void check_document(const std::uint8_t* first, const std::uint8_t* last);

// The first-use read of a section's blob: parses `blob` and, when its root
// is of `kind`, hands the root to `read`. A blob that is not a well-formed
// document is not read: one log line (LogDeserializeError with `key`) and
// the caller keeps its empty container. Returns whether `read` ran.
template <class Read>
bool read_document(std::u16string_view key, std::span<const std::uint8_t> blob, root_kind_t kind,
                   Read&& read);

// A section's reader and writer.
template <class T>
struct section_codec_t {
    // Puts the container into its reset (empty) value.
    void (*reset)(T& container);
    // Fills a container in its reset value from the document's root.
    void (*read)(T& container, const tdl::node_t& root);
    // Writes the container into a writer opened with a root of `kind`.
    void (*write)(const T& container, tdl::writer_t& writer);
    root_kind_t kind;
};

// One section: a save key, a live container (its own, or one that another
// folder keeps) and the section parts.
template <class T>
class lazy_section_t {
public:
    lazy_section_t(std::u16string_view key, const section_codec_t<T>& codec)
        : key_(key), codec_(&codec), live_(&own_) {}
    // A section whose live container is `external` (kept elsewhere, living
    // as long as the section).
    lazy_section_t(std::u16string_view key, const section_codec_t<T>& codec, T& external)
        : key_(key), codec_(&codec), live_(&external) {}
    lazy_section_t(const lazy_section_t&) = delete;
    lazy_section_t& operator=(const lazy_section_t&) = delete;

    std::u16string_view key() const { return key_; }

    // The live container after the first-use load.
    T& get() {
        ensure_loaded();
        return *live_;
    }
    // The same, marking the blob stale.
    T& get_for_change() {
        ensure_loaded();
        parts_.blob_valid = 0;
        return *live_;
    }
    // The blob, serialising the live container first when the blob is stale.
    const blob_t& blob() {
        if (parts_.blob_valid == 0) {
            const T& container = get();
            tdl::writer_t writer = codec_->kind == root_kind_t::array
                                       ? tdl::writer_t::open_array()
                                       : tdl::writer_t::open_object();
            codec_->write(container, writer);
            parts_.blob = writer.finish();
            parts_.blob_valid = 1;
        }
        return parts_.blob;
    }
    // The loader's step: the bytes become the blob (stored state).
    void set_blob(std::span<const std::uint8_t> bytes) { parts_.set_blob(bytes); }
    // The reset value, dirty.
    void reset() {
        codec_->reset(*live_);
        parts_.blob.clear();
        parts_.loaded = 1;
        parts_.blob_valid = 0;
    }
    // Loads the live container from the blob when it is stale.
    void ensure_loaded() {
        if (parts_.loaded != 0) {
            return;
        }
        codec_->reset(*live_);
        if (parts_.blob_valid != 0) {
            T& live = *live_;
            read_document(key_, parts_.blob, codec_->kind,
                          [&](const tdl::node_t& root) { codec_->read(live, root); });
        }
        parts_.loaded = 1;
    }

    // The container without the first-use load, and the section parts.
    T& storage() { return *live_; }
    const section_parts_t& parts() const { return parts_; }
    section_parts_t& parts() { return parts_; }

private:
    std::u16string_view key_;
    const section_codec_t<T>* codec_;
    T own_{};
    T* live_;
    section_parts_t parts_;
};

namespace section_detail {
// Parses a checked document and returns its root (empty for an empty one);
// the root's scalars point into `blob`.
tdl::node_t parse_root(std::span<const std::uint8_t> blob);
// LogDeserializeError for the section `key`.
void log_bad_document(std::u16string_view key, const std::exception& caught);
}  // namespace section_detail

template <class Read>
bool read_document(std::u16string_view key, std::span<const std::uint8_t> blob, root_kind_t kind,
                   Read&& read) {
    tdl::node_t root;
    try {
        check_document(blob.data(), blob.data() + blob.size());
        root = section_detail::parse_root(blob);
    } catch (const std::exception& e) {
        // A malformed blob is logged and read as empty; it stays valid, so a
        // save writes it back unchanged.
        section_detail::log_bad_document(key, e);
        return false;
    }
    const bool matches = kind == root_kind_t::array ? root.is_array() : root.is_object();
    if (!matches) {
        return false;
    }
    read(root);
    return true;
}

}  // namespace tavrin::data
